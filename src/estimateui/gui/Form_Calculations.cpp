/*
 * Shows the calculations of one chosen object, contract or customer as a tree and runs the actions
 * on its focused row. List holds the calculation objects and DataSet the rows the tree displays;
 * the focused row's id leads back to the object in List. An action gives a copy of that object to
 * a dialog or an editor, and its callback stores by id, then reloads the list or redraws the row.
 * These callbacks hold a QPointer to the window and do nothing once it is gone. Open editors are
 * kept with their copies by entry id, and closing the window closes them first.
 */
#include "Form_Calculations.h"

#include "Datamodule.h"
#include "FDtaLayouts.h"
#include "FSlotGuard.h"
#include "Form_CalcPicker.h"
#include "Form_MsgW.h"
#include "Form_OBL.h"
#include "TextFormat.h"
#include "UApp_Options.h"
#include "UCalcWindows.h"
#include "UInterfaceHelpers.h"
#include "ULogStrings.h"
#include "UPrivilegedUsers.h"

#include <QAction>
#include <QCloseEvent>
#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QShortcut>
#include <QToolBar>
#include <QToolButton>
#include <QTreeView>
#include <QVBoxLayout>

using namespace CalcListRules;

namespace {

// Saving and restoring the tree's layout share this key; a changed name would no longer find the
// layouts stored under the old one.
const QString kTreeLayout = QStringLiteral("TCalculations_Tree");

// The array is created on the first call, so an opener can be registered at any point of the
// start-up. A slot nobody filled holds an empty function, which keeps its menu item disabled.
std::array<TRefBookOpener, RefBookCount> &refBookOpeners() {
  static std::array<TRefBookOpener, RefBookCount> openers;
  return openers;
}

// The captions are narrow literals that the callers decode with fromUtf8. The empty string is
// reached only by a value outside the enumeration.
const char *refBookCaption(TRefBook Book) {
  switch (Book) {
  case TRefBook::ConstrObjects:
    return "Объекты строительства";
  case TRefBook::Customers:
    return "Заказчики";
  case TRefBook::Contracts:
    return "Договоры";
  case TRefBook::Performers:
    return "Исполнители";
  case TRefBook::UserGroups:
    return "Группы пользователей";
  case TRefBook::DevGroups:
    return "Группы разработчиков";
  case TRefBook::Departments:
    return "Структурные подразделения";
  case TRefBook::Positions:
    return "Должности сотрудников";
  case TRefBook::ObjectDir:
    return "Справочник объектов строительства";
  }
  return "";
}

int currentUser() {
  return App_Options ? App_Options->Act_User.ID : 0;
}

// UpdateActions calls this with no entry when a calculation or a node is focused, and then gets
// default rights.
TRights rightsOf(const TPCalcData *Item) {
  return Item ? TRights{Item->canView, Item->canEdit} : TRights{};
}

// The tree's texts: totals as money, the lock holder by name.
class TCalcTreeModel : public TMemTreeModel {
public:
  TCalcTreeModel(TMemTable *Table, QObject *Parent)
      : TMemTreeModel(Table, QStringLiteral("ID"), QStringLiteral("PARENT_ID"), Parent) {
    // Rows whose PARENT_ID is 0 stand at the top level of the tree.
    SetRootValue(0);
  }
  QVariant data(const QModelIndex &index, int role) const override {
    // Only the displayed text is replaced; the other roles keep the base model's answer.
    if (role != Qt::DisplayRole)
      return TMemTreeModel::data(index, role);
    TMemTable *t = Table();
    const int row = TableRowOf(index);
    // An index without a row in the table goes to the base model before any cell is read.
    if (t == nullptr || row < 0 || row >= t->RecordCount())
      return TMemTreeModel::data(index, role);
    const QVariant v = t->CellValue(row, index.column());
    const TFieldType type = t->FieldKind(index.column());
    if (index.column() == t->FindFieldIndex(QStringLiteral("INUSE"))) {
      // Null and 0 both mean that nobody holds the row, so the cell stays blank instead of showing
      // a 0.
      if (v.isNull() || v.toInt() == 0)
        return QVariant();
      const VString fio = TPCalcData::UserFIO(VInteger(v.toInt()));
      // When no name is found for the holder, the raw user id is shown, so a locked row never
      // looks free.
      return fio.ASSIGN ? fio.VALUE : v.toString();
    }
    // A null total gives a blank cell, while a stored zero is formatted as a number; the two stay
    // distinguishable.
    if (type == TFieldType::Float)
      return v.isNull() ? QVariant() : QVariant(TextFormat::formatFloat(u",0.00", v.toDouble()));
    return TMemTreeModel::data(index, role);
  }
};

} // namespace

// A later registration for the same book replaces the earlier one. The menu item of a window
// already open changes at its next UpdateActions, not here.
void SetRefBookOpener(TRefBook Book, TRefBookOpener Opener) {
  refBookOpeners()[std::size_t(Book)] = std::move(Opener);
}

CalculationsWindow::CalculationsWindow(QWidget *AOwner) : TBase_Form(AOwner) {
  setObjectName(QStringLiteral("CalculationsWindow"));
  setWindowTitle(QStringLiteral("Тесвар: Расчеты"));
  setWindowFlag(Qt::WindowMinMaxButtonsHint, true);
  // The fields have to exist before buildWindow puts a model over DataSet and setupColumns looks
  // them up by name.
  TPCalcData::LayoutDataSet(DataSet);
  buildWindow();
  setupColumns();
  if (DTA) {
    DtaLayouts::RestoreFormPos(*DTA, this);
    // Restored after setupColumns, so that a stored layout is applied over the default order and
    // widths.
    DtaLayouts::RestoreTreeLayout(*DTA, Tree, kTreeLayout);
  }
  UpdateActions();
}

CalculationsWindow::~CalculationsWindow() {
  // The editors go before the copies they work on.
  std::map<int, TEditor> editors;
  // Deleting an editor emits destroyed, whose handler erases from m_editors. With the map swapped
  // out that handler finds nothing, and the loop below runs over a map nobody changes. The copies
  // are freed when the local map ends, after their windows.
  editors.swap(m_editors);
  for (auto &[id, editor] : editors)
    delete editor.Window.data();
}

void CalculationsWindow::buildWindow() {
  resize(1100, 650);
  auto *layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);

  MenuBar = new QMenuBar(this);
  MenuBar->setObjectName(QStringLiteral("MenuBar"));
  layout->setMenuBar(MenuBar);
  RefBooks = MenuBar->addMenu(QStringLiteral("Справочники"));
  RefBooks->setObjectName(QStringLiteral("RefBooks"));
  for (int i = 0; i < RefBookCount; ++i) {
    // The loop index is the enumeration value, so RefBookCount must equal the number of books. A
    // tenth book with the count left at 9 would get no menu item, and its opener would be written
    // past the end of the array.
    const auto book = TRefBook(i);
    QAction *a = RefBooks->addAction(QString::fromUtf8(refBookCaption(book)));
    a->setObjectName(QStringLiteral("acRefBook%1").arg(i));
    m_refBookActions[std::size_t(i)] = a;
    GuardedConnect(a, &QAction::triggered, this, QString::fromUtf8(refBookCaption(book)),
                   [this, book] { OpenRefBook(book); });
  }

  auto *filterRow = new QHBoxLayout;
  filterRow->setContentsMargins(6, 6, 6, 0);
  cbFilter = new QComboBox(this);
  cbFilter->setObjectName(QStringLiteral("cbFilter"));
  // The filter kind is stored as item data, and the rest of the code finds items by that value,
  // not by their position in the box.
  for (TCalcListFilter f : {clfObject, clfContract, clfCustomer})
    cbFilter->addItem(TCalcPicker::FilterCaption(f), int(f));
  edFilter = new QLineEdit(this);
  edFilter->setObjectName(QStringLiteral("edFilter"));
  edFilter->setReadOnly(true);
  edFilter->setPlaceholderText(QStringLiteral("не выбрано"));
  btnPick = new QToolButton(this);
  btnPick->setObjectName(QStringLiteral("btnPick"));
  btnPick->setText(QStringLiteral("..."));
  filterRow->addWidget(cbFilter);
  filterRow->addWidget(edFilter, 1);
  filterRow->addWidget(btnPick);
  layout->addLayout(filterRow);

  ToolBar = new QToolBar(this);
  ToolBar->setObjectName(QStringLiteral("ToolBar"));
  ToolBar->setToolButtonStyle(Qt::ToolButtonTextOnly);
  layout->addWidget(ToolBar);
  // UpdateActions walks the numbers from 0 to ActionCount - 1 and uses each action without a null
  // check, so every action value needs its pair here.
  const std::array<std::pair<TAction, void (CalculationsWindow::*)()>, ActionCount> handlers = {{
      {TAction::NewCalc, &CalculationsWindow::NewCalc},
      {TAction::CalcParams, &CalculationsWindow::CalcParams},
      {TAction::NotNorm, &CalculationsWindow::NotNorm},
      {TAction::Permissions, &CalculationsWindow::Permissions},
      {TAction::NewSmeta, &CalculationsWindow::NewSmeta},
      {TAction::SmetaParams, &CalculationsWindow::SmetaParams},
      {TAction::OpenSmeta, &CalculationsWindow::OpenSmeta},
  }};
  for (const auto &[action, handler] : handlers) {
    auto *a = new QAction(Caption(action), this);
    a->setObjectName(QStringLiteral("ac%1").arg(int(action)));
    ToolBar->addAction(a);
    m_actions.insert(int(action), a);
    // A structured binding cannot be captured by name in C++17, hence the copy into h.
    GuardedConnect(a, &QAction::triggered, this, Caption(action),
                   [this, h = handler] { (this->*h)(); });
  }

  Tree = new QTreeView(this);
  UseWrappedCaptions(Tree);
  Tree->setObjectName(QStringLiteral("Tree"));
  Model = new TCalcTreeModel(&DataSet, this);
  Tree->setModel(Model);
  Tree->setSelectionBehavior(QAbstractItemView::SelectRows);
  Tree->setEditTriggers(QAbstractItemView::NoEditTriggers);
  Tree->setAllColumnsShowFocus(true);
  // Bound after setModel, since that call replaces the tree's selection model.
  Model->BindCurrentRow(Tree->selectionModel());
  layout->addWidget(Tree, 1);

  GuardedConnect(btnPick, &QToolButton::clicked, this, "Выбор фильтра", [this] { PickFilter(); });
  // The activated signal comes from the user's choice only. The setCurrentIndex call in
  // ChangeFilter does not emit it and so does not open the picker again.
  GuardedConnect(cbFilter, &QComboBox::activated, this, "Вид фильтра", [this] { PickFilter(); });
  GuardedConnect(&DataSet, &TMemTable::currentRowChanged, this, "Текущая строка",
                 [this] { UpdateActions(); });
  // A double click does not pass through the action, so its enabled state is checked here by hand;
  // the Enter shortcut below does the same.
  GuardedConnect(Tree, &QTreeView::doubleClicked, this, "Открыть смету", [this] {
    if (Action(TAction::OpenSmeta)->isEnabled())
      OpenSmeta();
  });
  // The widget context limits the key to a focused tree; Enter in other controls of the window is
  // left alone.
  auto *enter = new QShortcut(QKeySequence(Qt::Key_Return), Tree, nullptr, nullptr,
                              Qt::WidgetShortcut);
  GuardedConnect(enter, &QShortcut::activated, this, "Открыть смету", [this] {
    if (Action(TAction::OpenSmeta)->isEnabled())
      OpenSmeta();
  });
}

void CalculationsWindow::setupColumns() {
  // The order of this list is the default order of the columns from left to right.
  const QList<std::pair<const char *, const char *>> shown = {
      {"NAME", "Наименование"},
      {"ID", "ID"},
      {"DATE_CREATE", "Создан"},
      {"DATE_CALCULATION", "Дата расчета"},
      {"USER_FIO", "Владелец"},
      {"INUSE", "Редактирует"},
      {"T1", "НЗТ"},
      {"T2", "Цена по норме"},
      {"T4", "Стоимость"},
      {"T5", "Налог"},
      {"T6", "Стоимость с налогом"},
  };
  // Everything is hidden first, so a field that is missing from the list above, such as PARENT_ID,
  // never appears.
  for (int c = 0; c < DataSet.FieldCount(); ++c)
    Tree->setColumnHidden(c, true);
  int place = 0;
  for (const auto &[field, caption] : shown) {
    const int c = DataSet.FindFieldIndex(QLatin1String(field));
    if (c < 0)
      continue;
    DataSet.SetFieldCaption(QLatin1String(field), QString::fromUtf8(caption));
    Tree->setColumnHidden(c, false);
    // moveSection works with visual positions, and each move shifts the others, so the current one
    // is asked for every time. NAME goes to 0 and ID to 1; a field that is not found uses up no
    // place.
    Tree->header()->moveSection(Tree->header()->visualIndex(c), place++);
  }
  // The row ids are for whoever traces a problem.
  Tree->setColumnHidden(DataSet.FindFieldIndex(QStringLiteral("ID")), !IsPrivilegedUser());
  Tree->setColumnWidth(DataSet.FindFieldIndex(QStringLiteral("NAME")), 360);
}

// ---- the filter ----

void CalculationsWindow::ChangeFilter(TCalcListFilter AFilter, int AID, const QString &AText) {
  cbFilter->setCurrentIndex(cbFilter->findData(int(AFilter)));
  edFilter->setText(AText);
  List.ChangeFilter(AID, AFilter);
  List.CUR_ID.Clear();
  Reload();
}

bool CalculationsWindow::PickFilter() {
  const auto filter = TCalcListFilter(cbFilter->currentData().toInt());
  int id = 0;
  QString name;
  // The current id is passed on only within the same kind: id 5 of a contract would point at an
  // unrelated customer.
  const int current = filter == List.FILTER ? List.FILTER_ID : 0;
  // A cancelled picker leaves the list and its filter id as they were.
  if (!TCalcPicker::Pick(filter, this, current, id, name))
    return false;
  ChangeFilter(filter, id, name);
  return true;
}

void CalculationsWindow::Reload(int AFocusID) {
  // The row to return to is settled before the list is emptied. A given id wins, as after storing
  // a new calculation or entry; otherwise the focused row is used.
  if (AFocusID > 0)
    List.CUR_ID.VSet(AFocusID);
  else if (DataSet.HasRow())
    List.SetCursor();
  // The list appends: it is emptied first.
  List.List.clear();
  // Each step runs only if the one before it succeeded. With no filter chosen nothing is read, and
  // Redraw works on the emptied list.
  if (List.FILTER_ID > 0 && List.LoadCalcOnly() && List.Load())
    List.LoadFull();
  List.Redraw();
  List.GetCursor();
  if (const QModelIndex current = Tree->currentIndex(); current.isValid())
    Tree->scrollTo(current);
  // Called outright, because rights can change while the same row stays focused.
  UpdateActions();
}

// ---- the focused row ----

bool CalculationsWindow::FocusRow(int AID) {
  return DataSet.Locate(QStringLiteral("ID"), AID);
}

// Gives 0 when no row is focused, which callers treat as no id.
int CalculationsWindow::FocusedID() const {
  if (!DataSet.HasRow())
    return 0;
  const int c = DataSet.FindFieldIndex(QStringLiteral("ID"));
  return DataSet.CellValue(DataSet.Row(), c).toInt();
}

TPCalc *CalculationsWindow::FocusedCalc() const {
  // FindCalc is not const, hence the cast. The pointer refers to an object of List and must not be
  // held across a Reload, which clears the list; that is why the actions give away copies.
  return const_cast<TPCalcList &>(List).FindCalc();
}

TPCalcSmeta *CalculationsWindow::FocusedEntry() const {
  TPCalc *calc = FocusedCalc();
  const int id = FocusedID();
  // The calculation's own row and its two nodes are rows of the tree but not entries, so they are
  // ruled out before the search.
  if (calc == nullptr || id == calc->ID || id == calc->PLAN->ID || id == calc->ISP->ID)
    return nullptr;
  if (TPCalcSmeta *s = calc->PLAN->FindSmeta(id))
    return s;
  return calc->ISP->FindSmeta(id);
}

TPCalcSmeta *CalculationsWindow::ListEntry(int AID) const {
  // The search covers all calculations shown, not only the focused one: an editor may save while
  // the focus is elsewhere.
  for (const auto &calc : List.List) {
    if (TPCalcSmeta *s = calc->PLAN->FindSmeta(AID))
      return s;
    if (TPCalcSmeta *s = calc->ISP->FindSmeta(AID))
      return s;
  }
  return nullptr;
}

QAction *CalculationsWindow::Action(TAction AAction) const {
  return m_actions.value(int(AAction));
}

QAction *CalculationsWindow::RefBookAction(TRefBook ABook) const {
  return m_refBookActions[std::size_t(ABook)];
}

void CalculationsWindow::UpdateActions() {
  TFocus focus;
  focus.FilterChosen = List.FILTER_ID > 0;
  TPCalc *calc = FocusedCalc();
  TPCalcSmeta *entry = FocusedEntry();
  if (calc != nullptr) {
    const int id = FocusedID();
    // An entry found decides first. Otherwise the row is the calculation if the ids match, and
    // what remains is one of its two nodes.
    focus.Row = entry != nullptr ? TRowKind::Entry
                : id == calc->ID ? TRowKind::Calc
                                 : TRowKind::Node;
    focus.Calc = rightsOf(calc);
    focus.Entry = rightsOf(entry);
  }
  // An action also depends on whether the window it opens has been registered; ActionStates weighs
  // this together with the focus and the rights.
  TWindows windows;
  windows.CalcPar = CalcParWindow() != nullptr;
  windows.Permission = PermissionWindow() != nullptr;
  windows.NotNorm = CalcNotNormWindow() != nullptr;
  windows.SmetaPar = SmetaParWindow() != nullptr;
  const TActionStates states = ActionStates(focus, windows);
  for (int i = 0; i < ActionCount; ++i)
    m_actions.value(i)->setEnabled(states[std::size_t(i)]);
  for (int i = 0; i < RefBookCount; ++i)
    m_refBookActions[std::size_t(i)]->setEnabled(bool(refBookOpeners()[std::size_t(i)]));
}

// ---- copies kept for the windows ----

TPCalc *CalculationsWindow::keepCopy(const TPCalc &ACalc) {
  // The copy is separate from List, so a Reload during a dialog does not touch the object that the
  // dialog works on.
  auto copy = std::make_unique<TPCalc>();
  copy->CopyFrom(ACalc);
  // The list reads only the calculations' names; what is given away carries the row as stored
  // (the object, contract and customer an entry is stored with, their names, the texts).
  if (copy->ID > 0)
    copy->Refresh();
  // The vector holds pointers, so its growth does not move the copies, and the address returned
  // stays good until m_kept is destroyed with this window.
  m_kept.push_back(std::move(copy));
  return m_kept.back().get();
}

QString CalculationsWindow::userName(int AID) const {
  const VString fio = TPCalcData::UserFIO(VInteger(AID));
  // An unknown or empty name gives the id instead, for example "ID = 17".
  return fio.ASSIGN && !fio.VALUE.isEmpty() ? fio.VALUE : QStringLiteral("ID = %1").arg(AID);
}

// ---- the actions ----

void CalculationsWindow::NewCalc() {
  if (List.FILTER_ID <= 0)
    return;
  TPCalc *calc = keepCopy(TPCalc());
  // The filter's kind decides which reference the new calculation gets, so that it belongs to the
  // list now shown; the other two references are not set here.
  switch (List.FILTER) {
  case clfObject:
    calc->OBJECT_ID = List.FILTER_ID;
    break;
  case clfContract:
    calc->CONTRACT_ID = List.FILTER_ID;
    break;
  case clfCustomer:
    calc->CUSTOMER_ID = List.FILTER_ID;
    break;
  }
  calc->USER_ID.VSet(currentUser());
  calc->DATE_CREATE.VSet(TextFormat::today());
  const QPointer<CalculationsWindow> self(this);
  // The stored id goes to Reload, which puts the focus on the new calculation. With nothing stored
  // the list is not read again.
  calc->Add(this, [self](TPCalc *stored) {
    if (self && stored)
      self->Reload(stored->ID);
  });
}

void CalculationsWindow::CalcParams() {
  TPCalc *calc = FocusedCalc();
  if (calc == nullptr)
    return;
  const QPointer<CalculationsWindow> self(this);
  // The callback ignores its argument: the changed values reach the tree by reading the list
  // again.
  keepCopy(*calc)->EditParameters(this, [self](TPCalc *) {
    if (self)
      self->Reload();
  });
}

void CalculationsWindow::NotNorm() {
  TPCalc *calc = FocusedCalc();
  if (calc == nullptr)
    return;
  // The expenses window keeps the calculation it is given and stores its DESCRIPTION itself.
  keepCopy(*calc)->EditNotNorm();
}

void CalculationsWindow::Permissions() {
  TPCalc *calc = FocusedCalc();
  if (calc == nullptr)
    return;
  TPCalc *copy = keepCopy(*calc);
  const QPointer<CalculationsWindow> self(this);
  if (TPCalcSmeta *entry = FocusedEntry()) {
    // The focused entry belongs to List, so its counterpart in the copy is edited, and List keeps
    // its values until the Reload.
    TPCalcSmeta *item = copy->FindSmeta(*entry);
    if (item == nullptr)
      return;
    item->EditPermissions(this, [self](TPCalcData *edited) {
      if (self)
        self->permissionsStored(edited, true);
    });
    return;
  }
  // Without a focused entry the calculation's own rights are edited, also when one of its nodes is
  // focused.
  copy->EditPermissions(this, [self](TPCalcData *edited) {
    if (self)
      self->permissionsStored(edited, false);
  });
}

void CalculationsWindow::permissionsStored(TPCalcData *AItem, bool AEntry) {
  if (AItem == nullptr)
    return;
  // DB_NameChange needs this variable for its answer, but it is not read here: any failure gives
  // the same message.
  int holder = -1;
  // Only the two lists change: the lock and the status stay as stored.
  if (!AItem->DB_NameChange(TPCalcData::ncPermissions, false, holder)) {
    TMsgW::Error(this, QStringLiteral("Права доступа не сохранены"));
    return;
  }
  if (AEntry)
    if (TOBL *editor = EditorOf(AItem->ID); editor && editor->WorkSmeta) {
      // An open editor has its own copy, which Reload does not reach, so the new lists are put
      // into it directly.
      editor->WorkSmeta->PERMISS_VIEW = AItem->PERMISS_VIEW;
      editor->WorkSmeta->PERMISS_EDIT = AItem->PERMISS_EDIT;
    }
  Reload();
}

void CalculationsWindow::NewSmeta() {
  TPCalc *calc = FocusedCalc();
  if (calc == nullptr)
    return;
  TPCalc *copy = keepCopy(*calc);
  // probe binds the dialog to the copy's plan node and lives only until this method returns. The
  // entry to store is the one that the callback receives.
  TPCalcSmeta probe(copy->PLAN.get());
  const QPointer<CalculationsWindow> self(this);
  probe.Add(this, [self](TPCalcSmeta *entry) {
    if (self)
      self->newEntryStored(entry);
  });
}

void CalculationsWindow::newEntryStored(TPCalcSmeta *AEntry) {
  if (AEntry == nullptr || AEntry->GetCalc() == nullptr)
    return;
  TPCalc *calc = AEntry->GetCalc();
  // The entry goes under the plan node, its maker its owner with both rights.
  AEntry->PID = calc->PLAN->ID;
  AEntry->CID = calc->CID;
  const int me = currentUser();
  AEntry->USER_ID.VSet(me);
  // The rights lists hold user ids in square brackets: for user 17 both become "[17]".
  const QString owner = QStringLiteral("[%1]").arg(me);
  AEntry->PERMISS_VIEW.VSet(owner);
  AEntry->PERMISS_EDIT.VSet(owner);
  AEntry->INUSE.VSet(0);
  // A creation date already assigned is kept; only a missing one becomes today.
  if (!AEntry->DATE_CREATE.ASSIGN)
    AEntry->DATE_CREATE.VSet(TextFormat::today());
  if (!AEntry->DB_Append()) {
    TMsgW::Error(this, QStringLiteral("Смета не сохранена"));
    return;
  }
  // The id is taken after the append, and Reload moves the focus to the new entry. An id that is
  // not above 0 would leave the focus on the present row.
  Reload(AEntry->ID);
}

void CalculationsWindow::SmetaParams() {
  TPCalc *calc = FocusedCalc();
  TPCalcSmeta *entry = FocusedEntry();
  if (calc == nullptr || entry == nullptr)
    return;
  // The parameters are edited on the entry inside a kept copy, so a refused save leaves the list's
  // own entry unchanged.
  TPCalcSmeta *item = keepCopy(*calc)->FindSmeta(*entry);
  if (item == nullptr)
    return;
  const QPointer<CalculationsWindow> self(this);
  item->EditParameters(this, [self](TPCalcSmeta *edited) {
    if (self)
      self->entryParamsStored(edited);
  });
}

void CalculationsWindow::entryParamsStored(TPCalcSmeta *AEdited) {
  if (AEdited == nullptr)
    return;
  int holder = -1;
  // The name in NAME (its lock and status kept) and the entry's text in one step, refused while
  // another user holds the entry.
  const bool stored = AEdited->DB_NameChange(TPCalcData::ncName, true, holder,
                                             [AEdited] { return AEdited->DB_TextUpdate(); });
  if (!stored) {
    // The holder is named only when it is somebody else. For user 5, holder 17 gives the message
    // with that user's name, while -1 or 5 itself gives the plain failure.
    if (holder > 0 && holder != currentUser())
      TMsgW::Attention(this, QStringLiteral("Смета редактируется пользователем %1.\rПараметры "
                                            "сметы не сохранены.")
                                 .arg(userName(holder)));
    else
      TMsgW::Error(this, QStringLiteral("Параметры сметы не сохранены"));
    return;
  }
  // An editor open here on the entry takes them too; its next save writes the text whole.
  if (TOBL *editor = EditorOf(AEdited->ID); editor && editor->WorkSmeta) {
    // The parameters are copied field by field, so that the rest of the editor's working entry,
    // with changes not yet saved, stays as it is.
    TPCalcSmeta *w = editor->WorkSmeta;
    w->NAME = AEdited->NAME;
    w->PRESSMARK = AEdited->PRESSMARK;
    w->VERSION = AEdited->VERSION;
    w->INFO = AEdited->INFO;
    w->CALC_NUMBER = AEdited->CALC_NUMBER;
    w->DATE_CREATE = AEdited->DATE_CREATE;
    w->DATE_CALCULATION = AEdited->DATE_CALCULATION;
    w->DATE_SSR = AEdited->DATE_SSR;
    w->DEVELOP_BEGIN = AEdited->DEVELOP_BEGIN;
    w->DEVELOP_END = AEdited->DEVELOP_END;
    w->Flag_USN = AEdited->Flag_USN;
    // The name may have changed, and the editor's caption has to follow it.
    editor->ShowCaption();
  }
  Reload();
}

// Null has two causes: no slot for the entry, or a slot whose window is already gone or not yet
// set.
TOBL *CalculationsWindow::EditorOf(int AEntryID) const {
  const auto it = m_editors.find(AEntryID);
  return it == m_editors.end() ? nullptr : it->second.Window.data();
}

int CalculationsWindow::EditorCount() const {
  int n = 0;
  // Slots are counted only with a live window, since openEntry fills a slot before its window
  // exists.
  for (const auto &[id, editor] : m_editors)
    if (editor.Window)
      ++n;
  return n;
}

void CalculationsWindow::OpenSmeta() {
  TPCalcSmeta *entry = FocusedEntry();
  if (entry == nullptr)
    return;
  // Two editors under one lock would overwrite each other.
  if (TOBL *open = EditorOf(entry->ID)) {
    open->show();
    open->raise();
    open->activateWindow();
    return;
  }
  openEntry(*entry);
}

void CalculationsWindow::openEntry(TPCalcSmeta &AEntry) {
  TPCalc *calc = AEntry.GetCalc();
  if (calc == nullptr)
    return;
  // The slot stays local until the entry is locked and read, so each early return below frees the
  // copy by itself.
  TEditor editor;
  editor.Calc = std::make_unique<TPCalc>();
  editor.Calc->CopyFrom(*calc);
  // The editor shows the calculation's object, contract and customer.
  editor.Calc->Refresh();
  TPCalcSmeta *work = editor.Calc->FindSmeta(AEntry);
  if (work == nullptr)
    return;
  // The rights come from the refreshed copy, not from the list. The lock is passed as a function,
  // which leaves it to OpenMode whether to try for it.
  const TOpenMode mode = OpenMode(rightsOf(work), [work] { return work->DB_LockSmeta(); });
  if (mode == TOpenMode::None)
    return;
  // The editor reads the entry as stored now, its estimate included.
  if (work->DB_DataLoad({fnDescription, fnText, fnName}) != rOk) {
    // Only Edit mode is treated as holding the lock. In the other modes nothing is released, as
    // the lock may belong to another user.
    if (mode == TOpenMode::Edit)
      work->DB_UnlockSmeta();
    TMsgW::Error(this, QStringLiteral("Смета не прочитана"));
    Reload();
    return;
  }
  const QPointer<CalculationsWindow> self(this);
  const TSmetaCallBack saved = [self](TPCalcSmeta *s) {
    if (self)
      self->editorSaved(s);
  };
  const int id = work->ID;
  // keep marks this particular opening: the same entry id may later get a new slot with another
  // copy.
  TPCalc *keep = editor.Calc.get();
  // The slot is stored before the window is created, because the window works on this copy. Moving
  // the unique_ptr does not move the calculation, so work and keep stay valid.
  m_editors[id] = std::move(editor);
  TOBL *window = nullptr;
  switch (mode) {
  case TOpenMode::Edit:
    window = TOBL::EditSmeta(work, this, saved);
    break;
  case TOpenMode::Limited:
    window = TOBL::EditSmetaLimited(work, this, saved);
    break;
  case TOpenMode::View:
    window = TOBL::ViewSmeta(work, this, saved);
    break;
  case TOpenMode::None:
    break;
  }
  if (window == nullptr) {
    // The editor did not open (it closed itself): its copy goes with it.
    const auto it = m_editors.find(id);
    // The slot is removed only if it still belongs to this opening and has no window; otherwise it
    // is somebody else's.
    if (it != m_editors.end() && it->second.Calc.get() == keep && !it->second.Window)
      m_editors.erase(it);
    // The attempt may have taken or released the lock, so the row is read again.
    Reload();
    return;
  }
  m_editors[id].Window = window;
  // The destroyed signal is emitted from the QObject destructor, after the editor's own has run,
  // so erasing the slot frees the copy when the editor no longer uses it. The comparison with keep
  // spares a slot that a later opening of the entry has filled.
  GuardedConnect(window, &QObject::destroyed, this, "Закрытие редактора сметы", [this, id, keep] {
    const auto it = m_editors.find(id);
    if (it != m_editors.end() && it->second.Calc.get() == keep)
      m_editors.erase(it);
  });
  // The lock the editor took shows in the row.
  if (TPCalcSmeta *row = ListEntry(id)) {
    // The row is looked up by id, as the list may have been reloaded meanwhile; an entry not shown
    // now needs no update.
    row->INUSE = work->INUSE;
    row->Draw();
  }
}

void CalculationsWindow::editorSaved(TPCalcSmeta *ASaved) {
  if (ASaved == nullptr)
    return;
  // The row of the list that shows the entry now (after reloads and other filters, if any).
  TPCalcSmeta *row = ListEntry(ASaved->ID);
  if (row == nullptr)
    return;
  // The row takes its values from the editor's copy, and no Reload is made here.
  row->CopyFrom(*ASaved);
  row->TYP = ASaved->TYP;
  row->Draw();
}

void CalculationsWindow::OpenRefBook(TRefBook ABook) {
  // The slot is a QPointer and turns null when the book's window is destroyed, so the next click
  // opens a new one. It is held by reference, so the assignment at the end stores the window in
  // the array.
  QPointer<QWidget> &open = m_refBookWindows[std::size_t(ABook)];
  if (open) {
    open->show();
    open->raise();
    open->activateWindow();
    return;
  }
  const TRefBookOpener &opener = refBookOpeners()[std::size_t(ABook)];
  // Calling an empty std::function throws, so a book without an opener ends here.
  if (!opener)
    return;
  open = opener(this);
}

// ---- closing ----

void CalculationsWindow::closeEvent(QCloseEvent *event) {
  // A further close event after a finished close is accepted at once; the layouts are not saved
  // again and closed() is not emitted twice.
  if (m_closing) {
    event->accept();
    return;
  }
  // The editors close first, each with its own question; one that stays keeps this window.
  std::vector<QPointer<TOBL>> editors;
  // The windows are collected first, because an editor destroyed while closing erases its slot,
  // and a loop over m_editors itself would lose its iterator.
  for (const auto &[id, editor] : m_editors)
    if (editor.Window)
      editors.push_back(editor.Window);
  // The editors close one after another. If the third refuses, the first two stay closed and this
  // window stays open.
  for (const QPointer<TOBL> &editor : editors)
    if (editor && !editor->close()) {
      event->ignore();
      return;
    }
  TBase_Form::closeEvent(event);
  // The base class may still refuse the close; the layouts are saved and the end is announced only
  // once it is accepted.
  if (!event->isAccepted())
    return;
  m_closing = true;
  if (DTA) {
    DtaLayouts::SaveFormPos(*DTA, this);
    DtaLayouts::SaveTreeLayout(*DTA, Tree, kTreeLayout);
  }
  // Emitted last, as a receiver may end the program and the layouts have to be stored by then.
  emit closed();
}
