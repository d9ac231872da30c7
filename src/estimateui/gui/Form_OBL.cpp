/*
 * Shows one estimate as a tree of objects and their works, and lets it be edited, saved and
 * closed. An entry's stored description is parsed into Smeta, which draws its rows into the table
 * OL; TOBLTreeModel presents that table, and a row is turned back into its object through its
 * CLASS and ID. The edit mode and the current row together decide which actions are on. Saving
 * composes the estimate again and writes it to the entry in one transaction. The entry points
 * build the window, load the entry, show it and then check it with FormShow(), which may close it
 * again; closing stores the expand state and layout before it releases the estimate.
 */
#include "Form_OBL.h"

#include "Datamodule.h"
#include "FDtaLayouts.h"
#include "FSlotGuard.h"
#include "FTemplates.h"
#include "JsonFacade.h"
#include "Form_InfoSmeta.h"
#include "Form_MsgW.h"
#include "TextFormat.h"
#include "UApp_Options.h"
#include "UInterfaceHelpers.h"
#include "ULogStrings.h"
#include "UOBLState.h"
#include "UObjectClipboard.h"
#include "UPObject.h"
#include "UPSmeta.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDate>
#include <QHeaderView>
#include <QMenu>
#include <QPainter>
#include <QPixmap>
#include <QSqlDatabase>
#include <QToolBar>
#include <QToolButton>
#include <QTreeView>
#include <QVBoxLayout>

#include <exception>
#include <functional>
#include <stdexcept>

namespace {

// The key under which the tree's layout is both saved and restored; under another key the layouts
// already saved would not be found.
const QString kTreeLayout = QStringLiteral("TOBL_Tree");

// Columns shown with a caption (the user may show, hide and move them) and their number
// patterns; the others are technical.
struct TColumnSpec {
  const char *Field;
  const char *Caption;
  const char16_t *Format; // null: the value's own text
  // Applies to a new window only until LoadSmeta() restores the layout, which comes later and may
  // differ.
  bool HiddenAtFirst;
};
// The order of the entries is the order of the columns on the screen, see setupColumns(). PERIOD
// and STATUS have no pattern because the model replaces their text, and the captions of TAXSUM and
// TAXPRICE are set again by FieldsShowByUSN().
const TColumnSpec kColumns[] = {
    {"NUM", "№", nullptr, true},
    {"NAME", "Наименование объекта", nullptr, false},
    {"DATA", "Нормативное наименование объекта", nullptr, true},
    {"STATUS", "Ста- тус", nullptr, false},
    {"VALUE", "Натур. пок. / коэфф.", nullptr, false},
    {"NZT", "НЗТ, чел-дн", u"0.00", false},
    {"RAZ", "Разряд слож- ности", u"0.0", false},
    {"DATEB", "Начало разработки", nullptr, true},
    {"DATEE", "Окончание разработки", nullptr, false},
    {"PERIOD", "Период разработки документации", nullptr, false},
    {"KRAZ", "Меж- разр. коэфф.", u"0.000", false},
    {"KIND", "Коэфф. индекс. период разраб.", u"0.000000", false},
    {"BASECOST", "Базовая стоимость чел-дня", nullptr, false},
    {"COSTINDEX", "Стоимость чел-дня с уч. периода разработки", u"0.00", false},
    {"NORMPRICE", "Максимальная договорная стоимость работ", u"### ### ##0.00", false},
    {"NORMPRICESSR", "Нормативная стоимость на дату начала разработки СД", u",0.00", false},
    {"NORMPRICESSRIND", "Нормативная стоимость на дату начала строительства", u",0.00", false},
    {"PRICESSRUSED", "Средства на ПИР, израсхо- дованные на дату начала разработки СД",
     u",0.00", false},
    {"DOGNZT", "Догов. коэфф. к НЗТ", u"0.00#", false},
    {"NZTTOTAL", "НЗТ с пониж. коэфф.", u"0.00", false},
    {"COSTTOTAL", "Стоим-ть чел-дня с пониж. коэфф.", nullptr, false},
    {"DOGINDEX", "Догов. коэфф. к стоим-ти", u"0.00#", false},
    {"TOTALPRICE", "Договорная цена работ с пониж. коэфф.", u",0.00", false},
    {"TOTAX", "Налого- облагаемая часть цены", u",0.00", false},
    {"TAXFREE", "Льготи- руемая часть цены", u",0.00", false},
    {"TAX", "НДС", u"0.00 %", false},
    {"TAXSUM", "Сумма НДС", u"### ### ##0.00", false},
    {"TAXPRICE", "Договорная цена с НДС", u"### ### ##0.00", false},
    {"SSRTEXT", "Глава ССР", nullptr, false},
};

// The columns only privileged users may bring up.
const char *const kTechnical[] = {"ID",       "PARENT_ID", "DESC",  "TYPE",   "USE",
                                  "CLASS",    "OBJ_ID",    "VISIBLE", "SORT", "NETWORK",
                                  "PHASE",    "PHASETXT",  "ITEM",  "UID",    "NET_ID",
                                  "NET_SECTION_ID"};

// The actions with their captions; those without a handler yet stay hidden.
struct TActionSpec {
  // Serves as object name and as key in m_actions, so kToolButtons and the Action() calls must
  // spell it the same. Names beginning with "ca" also go into the context menu.
  const char *Name;
  const char *Caption;
  bool Wired;
};
const TActionSpec kActions[] = {
    {"acSaveSmeta", "Сохранить", true},
    {"acManualRecalc", "Пересчитать смету", false},
    {"acNewSmeta", "Новая смета", false},
    {"caAddObject", "Добавить объект", true},
    {"caCopyObject", "Копировать объект", true},
    {"caPasteObject", "Вставить объект", true},
    {"caEditObject", "Редактировать объект", true},
    {"caEditCoeff", "Коэффициенты", false},
    {"caListAddWork", "Дополнительные работы", false},
    {"caListRelWork", "Сопутствующие работы", false},
    {"caSections", "Разделы", false},
    {"caAddWork", "Дополнительная работа", false},
    {"caRelWork", "Сопутствующая работа", false},
    {"caSaveToFile", "Сохранить смету в файл", false},
    {"caLoadFromFile", "Открыть смету из файла", false},
    {"acNetworks", "Сети", false},
    {"acSmetaOptions", "Настройки", false},
    {"acDocTemplates", "Шаблоны документов", false},
    {"acDocParams", "Параметры документов", false},
    {"acInfoSmeta", "Итоги по смете", false},
    {"acSmetaShort", "Смета договорная", false},
    {"acSmetaSSR", "Смета для включения в ССР", false},
    {"acSmetaSSR2", "Смета для включения в ССР (без индексации)", false},
    {"acXLExport", "Экспорт в Excel", false},
    {"acClose", "Закрыть смету", true},
};

// The ten tool buttons and the actions they carry.
const std::pair<const char *, const char *> kToolButtons[] = {
    {"btnNew", "acNewSmeta"},          {"btnAddOBJ", "caAddObject"},
    {"btnEditObject", "caEditObject"}, {"btnCoeff", "caEditCoeff"},
    {"btnDRList", "caListAddWork"},    {"btnAddDop", "caAddWork"},
    {"btnAddSop", "caRelWork"},        {"btnEditRelated", "caListRelWork"},
    {"btnSection", "caSections"},      {"btnSmetaOptions", "acSmetaOptions"}};

// The status pictures by ST_ImageIndex: 0 partly calculated, 10 calculated, 11 not used,
// 12 deleted, 13 calculated with a warning, 14 not calculated, 15 locked.
QIcon statusIcon(int AIndex) {
  // Each picture is painted once and then reused, because the model asks for it whenever a status
  // cell is drawn. An index outside the switch gives an empty icon and is not stored.
  static QHash<int, QIcon> icons;
  if (auto it = icons.constFind(AIndex); it != icons.constEnd())
    return *it;
  QColor colour;
  switch (AIndex) {
  case 0:
    colour = QColor(70, 130, 220);
    break;
  case 10:
    colour = QColor(40, 160, 60);
    break;
  case 11:
    colour = QColor(200, 200, 200);
    break;
  case 12:
    colour = QColor(40, 40, 40);
    break;
  case 13:
    colour = QColor(230, 180, 0);
    break;
  case 14:
    colour = QColor(220, 60, 50);
    break;
  case 15:
    colour = QColor(130, 60, 170);
    break;
  default:
    return {};
  }
  QPixmap p(12, 12);
  p.fill(Qt::transparent);
  QPainter painter(&p);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setBrush(colour);
  painter.setPen(colour.darker());
  painter.drawEllipse(1, 1, 10, 10);
  // The painter must let go of the pixmap before the icon is made from it.
  painter.end();
  return *icons.insert(AIndex, QIcon(p));
}

// The content style of a look, from the client's shared styles.
TcxStyle styleOf(OBLRows::TRowStyle AStyle) {
  // Works on a copy, so the bold font and the grey text set below do not reach the shared styles.
  // Without DTA the copy starts empty, and those two are the whole style.
  TcxStyle base;
  if (DTA != nullptr) {
    switch (AStyle) {
    case OBLRows::fstObject:
      base = DTA->stObject;
      break;
    case OBLRows::fstMainWork:
    case OBLRows::fstMainWorkBold:
      base = DTA->stParent;
      break;
    default:
      base = DTA->stContent;
      break;
    }
  }
  if (AStyle == OBLRows::fstOtherLineBold || AStyle == OBLRows::fstMainWorkBold ||
      AStyle == OBLRows::fstObject) {
    // Bold is added to the style's own font if it has one, otherwise to the application's, so
    // family and size are kept.
    if (!(base.AssignedValues & svFont))
      base.Font = QApplication::font();
    base.Font.setBold(true);
    base.AssignedValues |= svFont;
  }
  // Grey is a fallback: a text colour set in the shared style wins.
  if (AStyle == OBLRows::fstOtherLineLight && !(base.AssignedValues & svTextColor)) {
    base.TextColor = QColor(Qt::darkGray);
    base.AssignedValues |= svTextColor;
  }
  return base;
}

// Gives 0 when there are no application options. The result is compared with the holder of an
// entry and is part of the key of the saved expand state.
int currentUser() {
  return App_Options != nullptr ? App_Options->Act_User.ID : 0;
}

void debugLine(const QString &AText) {
  LogWindowLine(AText);
}

} // namespace

// Makes the pictures, which are local to this source, available to other code.
QIcon StatusImage(int AIndex) {
  return statusIcon(AIndex);
}

// ---- the tree's model ----

TOBLTreeModel::TOBLTreeModel(TMemTable *table, QObject *parent)
    : TMemTreeModel(table, QStringLiteral("ID"), QStringLiteral("PARENT_ID"), parent) {
  // Object rows have PARENT_ID 0.
  SetRootValue(0);
  // A redraw refills the table (the whole of it, or one object's rows after a change to that
  // object): applied by key, the rows of the other objects keep their place, branches and
  // scroll.
  SetRefillByKey(true);
  // Looked up once, because data() runs for each cell drawn. The table's fields must therefore be
  // defined before the model is made and not be rearranged later.
  m_class = table->FindFieldIndex(QStringLiteral("CLASS"));
  m_dateB = table->FindFieldIndex(QStringLiteral("DATEB"));
  m_dateE = table->FindFieldIndex(QStringLiteral("DATEE"));
  m_period = table->FindFieldIndex(QStringLiteral("PERIOD"));
  m_status = table->FindFieldIndex(QStringLiteral("STATUS"));
  for (const TColumnSpec &c : kColumns)
    if (c.Format != nullptr)
      SetDisplayFormat(table->FindFieldIndex(QLatin1String(c.Field)), QString::fromUtf16(c.Format));
}

// Handles what depends on the row as a whole, namely the period, the status and the look, and
// leaves the rest, number patterns included, to the base model. A row outside the table goes to
// the base model too, before any cell is read.
QVariant TOBLTreeModel::data(const QModelIndex &index, int role) const {
  const int row = TableRowOf(index);
  TMemTable *t = Table();
  if (row < 0 || t == nullptr || row >= t->RecordCount())
    return TMemTreeModel::data(index, role);
  const int column = index.column();
  switch (role) {
  case Qt::DisplayRole: {
    // Composed from the two date cells of the same row; whatever the PERIOD cell holds is not
    // used.
    if (column == m_period)
      return OBLRows::PeriodText(t->CellValue(row, m_dateB), t->CellValue(row, m_dateE));
    // No text, or the status number would stand next to its picture.
    if (column == m_status)
      return QVariant();
    break;
  }
  case Qt::DecorationRole:
    if (column == m_status) {
      const QVariant v = t->CellValue(row, column);
      return v.isNull() ? QVariant() : QVariant(statusIcon(v.toInt()));
    }
    break;
  case Qt::FontRole:
  case Qt::BackgroundRole:
  case Qt::ForegroundRole: {
    // The look depends on the row's class and on the field, so cells of one row may differ.
    const QString cls = m_class >= 0 ? t->CellValue(row, m_class).toString() : QString();
    const TcxStyle s = styleOf(OBLRows::ContentStyle(cls, t->FieldDef(column).Name));
    if (role == Qt::FontRole)
      return s.AssignedValues & svFont ? QVariant(s.Font) : QVariant();
    if (role == Qt::BackgroundRole)
      return s.AssignedValues & svColor ? QVariant(s.Color) : QVariant();
    // The style's text colour comes before the colour of its font; with neither, the view uses its
    // default.
    if (s.AssignedValues & svTextColor)
      return s.TextColor;
    return s.FontColor.isValid() ? QVariant(s.FontColor) : QVariant();
  }
  default:
    break;
  }
  return TMemTreeModel::data(index, role);
}

// ---- the window ----

TOBL::TOBL(QWidget *AOwner) : TBase_Form(AOwner) {
  setObjectName(QStringLiteral("TOBL"));
  // The window deletes itself after closing, so a caller that may have closed it has to check
  // through a QPointer before using it again.
  setAttribute(Qt::WA_DeleteOnClose);
  // The tables get their fields before buildWindow() and setupColumns() run, since both look
  // columns up by name in OL.
  EstimateTables::DefineOL(OL);
  EstimateTables::DefineNORMS(NORMS);
  EstimateTables::DefineMIND(MIND);
  EstimateTables::DefineMSMR(MSMR);
  EstimateTables::DefineMSDI(MSDI);
  EstimateTables::DefineM_OBJ(M_OBJ);
  buildWindow();
  setupColumns();
  // FormCreate
  QList<QAbstractButton *> buttons;
  for (QToolButton *b : ToolButtons)
    buttons << b;
  UB.Adds(buttons);
  TreeExpands = std::make_unique<TTreeExpands>(Tree, QStringLiteral("ID"));
  wireObjectActions();
  wireEstimateActions();
  wireDocumentActions();
}

TOBL::~TOBL() {
  // The model must not call back into a window that is going.
  if (Smeta)
    Smeta->fOBL = nullptr;
  if (ESmeta)
    ESmeta->fOBL = nullptr;
}

// The actions are created first, because the tool bar and the context menu take them from
// m_actions by name. An action that is not wired exists but is invisible, so its tool button does
// not show either.
void TOBL::buildWindow() {
  resize(1000, 600);
  auto *layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  ToolBar = new QToolBar(this);
  ToolBar->setObjectName(QStringLiteral("ToolBar"));
  ToolBar->setToolButtonStyle(Qt::ToolButtonTextOnly);
  layout->addWidget(ToolBar);
  for (const TActionSpec &spec : kActions) {
    auto *a = new QAction(QString::fromUtf8(spec.Caption), this);
    a->setObjectName(QLatin1String(spec.Name));
    a->setVisible(spec.Wired);
    m_actions.insert(QLatin1String(spec.Name), a);
  }
  for (const auto &[button, action] : kToolButtons) {
    QAction *a = m_actions.value(QLatin1String(action));
    ToolBar->addAction(a);
    // The tool bar makes the button itself when the action is added; it is fetched here to be
    // named and kept in ToolButtons.
    auto *b = qobject_cast<QToolButton *>(ToolBar->widgetForAction(a));
    b->setObjectName(QLatin1String(button));
    ToolButtons << b;
  }
  ToolBar->addSeparator();
  ToolBar->addAction(Action(QStringLiteral("acSaveSmeta")));
  ToolBar->addAction(Action(QStringLiteral("acClose")));
  btnParentWindows = new QToolButton(this);
  btnParentWindows->setObjectName(QStringLiteral("btnParentWindows"));
  btnParentWindows->setText(QStringLiteral("Окна"));
  ToolBar->addWidget(btnParentWindows);

  Tree = new QTreeView(this);
  UseWrappedCaptions(Tree);
  Tree->setObjectName(QStringLiteral("Tree"));
  Tree->setEditTriggers(QAbstractItemView::NoEditTriggers);
  Tree->setSelectionBehavior(QAbstractItemView::SelectRows);
  Tree->setSortingEnabled(false);
  // Every row is one line with an icon of one size. Without this the view measured every row
  // above the current one whenever the current row changed: with a thousand objects a third of
  // the time of saving an object went into sizing rows that had not changed.
  Tree->setUniformRowHeights(true);
  Tree->setContextMenuPolicy(Qt::CustomContextMenu);
  TreeModel = new TOBLTreeModel(&OL, this);
  Tree->setModel(TreeModel);
  TreeModel->BindCurrentRow(Tree->selectionModel());
  layout->addWidget(Tree);

  PMenu = new QMenu(this);
  PMenu->setObjectName(QStringLiteral("PMenu"));
  for (const TActionSpec &spec : kActions)
    if (QLatin1String(spec.Name).startsWith(QLatin1String("ca")))
      PMenu->addAction(m_actions.value(QLatin1String(spec.Name)));

  GuardedConnect(Action(QStringLiteral("acSaveSmeta")), &QAction::triggered, this,
                 QStringLiteral("Сохранить"), [this] { SaveSmeta(); });
  GuardedConnect(Action(QStringLiteral("acClose")), &QAction::triggered, this,
                 QStringLiteral("Закрыть смету"), [this] { close(); });
  GuardedConnect(btnParentWindows, &QToolButton::clicked, this, QStringLiteral("Окна"),
                 [this] { ShowWindowsList(); });
  GuardedConnect(Tree->selectionModel(), &QItemSelectionModel::currentChanged, this,
                 QStringLiteral("Выбор строки"), [this] { TreeSelectionChanged(); });
  // Opening and closing a branch is written to the object at once, so the expand state can later
  // be composed from the estimate without walking the tree.
  GuardedConnect(Tree, &QTreeView::expanded, this, QStringLiteral("Раскрытие ветви"),
                 [this](const QModelIndex &node) { TreeExpanded(node, true); });
  GuardedConnect(Tree, &QTreeView::collapsed, this, QStringLiteral("Свертывание ветви"),
                 [this](const QModelIndex &node) { TreeExpanded(node, false); });
  GuardedConnect(Tree, &QTreeView::customContextMenuRequested, this,
                 QStringLiteral("Контекстное меню"), [this](const QPoint &at) {
                   // Nothing to offer where nothing may change.
                   if (SEMode != semReadOnly)
                     PMenu->popup(Tree->viewport()->mapToGlobal(at));
                 });
}

void TOBL::setupColumns() {
  for (const TColumnSpec &c : kColumns)
    OL.SetFieldCaption(QLatin1String(c.Field), QString::fromUtf8(c.Caption));
  QHeaderView *header = Tree->header();
  // Captioned columns in the order the editor shows them; each may be configured.
  for (int visual = 0; visual < int(std::size(kColumns)); ++visual) {
    // Places the columns from left to right. A column not yet placed stands at position visual or
    // further right, so moving it leaves the placed ones alone: NUM goes to 0, then NAME to 1 with
    // NUM still at 0.
    const int logical = OL.FindFieldIndex(QLatin1String(kColumns[visual].Field));
    header->moveSection(header->visualIndex(logical), visual);
    SetColumnTag(Tree, logical, 1);
    Tree->setColumnHidden(logical, kColumns[visual].HiddenAtFirst);
  }
  // Every column without a caption is technical and hidden.
  for (int c = 0; c < OL.FieldCount(); ++c)
    if (OL.FieldDef(c).Caption.isEmpty())
      Tree->setColumnHidden(c, true);
  Tree->setColumnWidth(OL.FindFieldIndex(QStringLiteral("NAME")), 320);
}

// ---- entry points ----

TOBL *TOBL::open(TPCalcSmeta *AEntry, TBase_Form *AParent, TSmetaCallBack ACallBack,
                 TSmetaEditMode AMode) {
  // Shared by the three public ways to open an existing entry. Callback and mode are set before
  // loading, and a window that fails FormShow() is reported as null.
  auto *w = new TOBL(AParent);
  w->CallBack_Update = std::move(ACallBack);
  w->SEMode = AMode;
  // FormShow() can close the window and the messages below run while the user may close it; the
  // guarded pointer then turns the result into null.
  const QPointer<TOBL> alive(w);
  w->LoadSmeta(AEntry);
  w->show();
  if (!w->FormShow() || !alive)
    return nullptr;
  // An entry with no version assigned is not taken for an old one. Upgrading changes the estimate,
  // so a read-only window just tells the user to open it for editing.
  const bool oldVersion = w->Smeta && w->Smeta->VERSION.ASSIGN && w->Smeta->VERSION.VALUE < 2;
  if (oldVersion) {
    if (AMode == semReadOnly)
      TMsgW::Attention(w, QStringLiteral("Необходимо загрузить смету в режиме редактирования для "
                                         "обновления"));
    else
      w->UpToVer2();
  }
  return alive;
}

TOBL *TOBL::EditSmeta(TPCalcSmeta *AEditSmeta, TBase_Form *aParentForm,
                      TSmetaCallBack aCallBack_Update) {
  // Full editing: in this mode the save action follows FModified, unsaved changes are asked about,
  // and closing unlocks the entry and stores the layout.
  return open(AEditSmeta, aParentForm, std::move(aCallBack_Update), semEdit);
}

TOBL *TOBL::EditSmetaLimited(TPCalcSmeta *AEditSmeta, TBase_Form *aParentForm,
                             TSmetaCallBack aCallBack_Update) {
  // The limited mode closes without asking about changes and leaves the entry's lock alone.
  return open(AEditSmeta, aParentForm, std::move(aCallBack_Update), semLimited);
}

TOBL *TOBL::ViewSmeta(TPCalcSmeta *AEditSmeta, TBase_Form *aParentForm,
                      TSmetaCallBack aCallBack_Update) {
  // Read-only also suppresses the context menu.
  return open(AEditSmeta, aParentForm, std::move(aCallBack_Update), semReadOnly);
}

TOBL *TOBL::EditSmetaNew(quint8 aSmetaKind, TBase_Form *aParent_Form) {
  // Makes an entry in memory, gives it a default description and loads it like a stored one. There
  // is no callback, as no other window shows this entry.
  auto *w = new TOBL(aParent_Form);
  w->SEMode = semLimited;
  const QPointer<TOBL> alive(w);
  // The window owns the whole calculation, because the entry lives inside its plan and WorkSmeta
  // points to it for as long as the window works.
  w->m_newCalc = std::make_unique<TPCalc>();
  TPCalcNode &plan = *w->m_newCalc->PLAN;
  plan.NodeList.push_back(std::make_unique<TPCalcSmeta>(&plan));
  TPCalcSmeta *entry = plan.NodeList.back().get();
  const TDate today = TextFormat::today();
  entry->DATE_CREATE.VSet(today);
  entry->DATE_CALCULATION.VSet(today);
  entry->DEVELOP_BEGIN.VSet(today);
  entry->DEVELOP_END.VSet(today);
  entry->DATE_SSR.VSet(today);
  entry->canView = true;
  // Any other kind leaves TYP at the entry's own default.
  if (aSmetaKind >= 1 && aSmetaKind <= 3)
    entry->TYP = aSmetaKind;
  entry->USER_ID.VSet(currentUser());
  // Day and month are padded to two digits, so 5 March gives "05.03" followed by the year.
  const QDate d = QDate::currentDate();
  entry->NAME.VSet(QStringLiteral("Новая смета (%1.%2.%3)")
                       .arg(d.day(), 2, 10, QLatin1Char('0'))
                       .arg(d.month(), 2, 10, QLatin1Char('0'))
                       .arg(d.year(), 4, 10, QLatin1Char('0')));
  {
    // A throwaway estimate, without a table to draw into, is filled with default options and
    // composed in the same two steps as in SaveSmeta(). Its text becomes the description that
    // LoadSmeta() parses below.
    TPSmeta defaults;
    defaults.Init(nullptr, entry->AsEntry());
    defaults.Options->SetDefault(entry->AsEntry());
    defaults.AsString();
    defaults.ComposeSmeta(lvClose);
    entry->DESCRIPTION = Json::Dump(defaults.JCLOSE);
  }
  w->LoadSmeta(entry);
  if (w->Smeta)
    w->Smeta->Redraw();
  w->TreeSelectionChanged();
  w->SetActionOn(QStringLiteral("acSaveSmeta"), false);
  w->show();
  if (!w->FormShow() || !alive)
    return nullptr;
  return alive;
}

// Loads an estimate without showing anything: no layout, no object lists and no link back to the
// window. The caller gets a plain pointer while this object keeps ownership, so it is valid until
// the next load or FormClose(). WorkSmeta is not set here, and SaveSmeta() and DoSummary() do
// nothing without it.
TPSmeta *TOBL::EditSmetaInvisible(TPCalcSmeta *ACalcSmeta) {
  if (ACalcSmeta == nullptr)
    return nullptr;
  Smeta = std::make_unique<TPSmeta>();
  Smeta->Init(&OL, ACalcSmeta->AsEntry());
  Smeta->NORMS = &NORMS;
  Smeta->MIND = &MIND;
  Smeta->MSMR = &MSMR;
  Smeta->CALCSMETA = &ACalcSmeta->AsEntry();
  Smeta->ParseSmeta(ACalcSmeta->DESCRIPTION);
  debugLine(QStringLiteral("Тип сметы (параметр в настройках) : ") +
            QString::number(ACalcSmeta->TYP));
  FModified = false;
  return Smeta.get();
}

// ---- loading ----

void TOBL::LoadSmeta(TPCalcSmeta *ACalcSmeta) {
  // 1. place and columns
  if (DTA != nullptr) {
    DtaLayouts::RestoreFormPos(*DTA, this);
    DtaLayouts::RestoreTreeLayout(*DTA, Tree, kTreeLayout);
  }
  // 2. the technical columns
  ControlList technical;
  for (const char *field : kTechnical)
    technical << TControlRef(FindViewColumn(Tree, QLatin1String(field)));
  ApplyRightsVisibility(technical);
  // Leaves Smeta unset or DTA missing; FormShow() tests both and closes the window with a message.
  if (ACalcSmeta == nullptr || DTA == nullptr)
    return;
  TPCalc *calc = ACalcSmeta->GetCalc();

  // 3. the collection objects of the estimate's kind
  App_Options->WaitWin_Start(this, QStringLiteral("Загрузка списка объектов"));
  DTA->GetTable_Objects(ACalcSmeta->TYP, M_OBJ, ACalcSmeta->DATE_CALCULATION);
  DTA->LoadSMRDifficIndex(MSDI);
  // Users' own objects exist for kind 1 alone. They are appended to the list just loaded, so this
  // has to follow GetTable_Objects().
  if (ACalcSmeta->TYP == 1) {
    App_Options->WaitWin_SetMessage(QStringLiteral("Загрузка списка пользовательских объектов"));
    DTA->Loc_Objects_AppendToTree(M_OBJ);
  }

  // 4. the model
  Smeta = std::make_unique<TPSmeta>();
  Smeta->Init(&OL, ACalcSmeta->AsEntry());
  // The link lets the estimate call this window, so it must be cut before the window goes;
  // FormClose() and the destructor do that. The tables handed over next are members of the window
  // as well.
  Smeta->fOBL = this;
  Smeta->NORMS = &NORMS;
  Smeta->MIND = &MIND;
  Smeta->MSMR = &MSMR;
  Smeta->MSDI = &MSDI;
  Smeta->M_OBJ = &M_OBJ;
  // An entry outside a calculation keeps the texts that Init() left.
  if (calc != nullptr) {
    Smeta->OP_OBJECT_TEXT = calc->OBJECT_TEXT;
    Smeta->SetOP_BUILD_TEXT(calc->OBJECT_TEXT);
    Smeta->OP_CUSTOMER_TEXT = calc->CUSTOMER_TEXT;
    Smeta->OP_CONTRACT_TEXT = calc->CONTRACT_TEXT;
    Smeta->OP_CONTRACT_NUM_TEXT = calc->CONTRACT_NUM_TEXT;
  }
  Smeta->OP_SMETA_NAME = ACalcSmeta->NAME;
  Smeta->OP_CALC_NUMBER = ACalcSmeta->CALC_NUMBER;

  // 5. the estimate
  SetModified(false);
  // The entry the window saves to. Edits are made in Smeta and brought back by TakeTotals() in
  // DoSummary() and TakeEstimate() in storeEntry().
  WorkSmeta = ACalcSmeta;
  Smeta->CALCSMETA = &ACalcSmeta->AsEntry();
  Smeta->ParseSmeta(ACalcSmeta->DESCRIPTION);

  // 6. the norms of construction works at the calculation date
  Smeta->SetDateCalc(Smeta->Options->DATECALC);

  // 7. the scratch estimate of the design-object editor
  ESmeta = std::make_unique<TPSmeta>();
  // Given no table, so the scratch estimate draws nothing into the tree. It comes after the main
  // one has been parsed, because it borrows that one's options and networks.
  ESmeta->Init(nullptr, ACalcSmeta->AsEntry());
  // Working copies are calculated as the estimate's own objects and see its networks.
  ESmeta->BorrowOptionsAndNetworks(*Smeta);
  ESmeta->NORMS = &NORMS;
  ESmeta->MIND = &MIND;
  ESmeta->MSMR = &MSMR;
  ESmeta->MSDI = &MSDI;
  ESmeta->M_OBJ = &M_OBJ;
  ESmeta->OP_SMETA_NAME = QStringLiteral("Временная смета");
  ESmeta->CLR = Smeta->CLR;
  ESmeta->CALCSMETA = &ACalcSmeta->AsEntry();

  // 8. the user's expand state of this entry
  ExpandedNodes.clear();
  // Kept per user and entry. MakeExpand() below reads the text from ExpandedNodes.
  if (DTA->Expand_GetValue(0, currentUser(), ACalcSmeta->ID, ExpandedNodes) &&
      !ExpandedNodes.isEmpty()) {
    debugLine(QStringLiteral("---> READ NODES"));
    debugLine(ExpandedNodes);
  }

  // 9. applied
  Tree->setUpdatesEnabled(false);
  try {
    // Gives the tree a current row even when no saved cursor is found; MakeExpand() moves it if
    // there is one.
    Tree->setCurrentIndex(TreeModel->index(0, 0));
    MakeExpand();
  } catch (const std::exception &) {
    // The tree stays as drawn.
  }
  Tree->setUpdatesEnabled(true);

  // 10.
  if (PLogStrings *log = AppLog())
    log->Addt(QStringLiteral("Смета открыта"));
  App_Options->WaitWin_Stop();
  // Follows the restored layout, because the tax scheme and not the layout decides on the tax
  // columns.
  FieldsShowByUSN();
}

bool TOBL::FormShow() {
  // The coefficients are loaded for the estimate's calculation date. The order of the tests
  // matters: Smeta must be known to exist before its options are read.
  const bool loaded = DTA != nullptr && Smeta && DTA->LoadRazIndexes(Smeta->Options->DATECALC);
  if (!loaded) {
    TMsgW::Error(this, QStringLiteral("Межразрядные коэффициенты не загружены"));
    // The window deletes itself after this, so the callers return null instead of the pointer.
    close();
    return false;
  }
  ShowCaption();
  QApplication::restoreOverrideCursor();
  TreeSelectionChanged();
  return true;
}

// Clears the tax of each object and of its additional and related works, then recalculates the
// whole estimate. Exemptions are lost in this way, which is why the user is told to check them at
// the end.
void TOBL::UpToVer2() {
  if (!Smeta)
    return;
  for (const auto &o : Smeta->List) {
    TBaseData &bd = *o->WBList->BaseData;
    bd.NPP.Clear();
    bd.R.TAX = 0.0;
    bd.TAXPERCENT = 0.0;
    // Either list may be absent.
    for (TWorkList *list : {o->WAList.get(), o->WRList.get()})
      if (list)
        for (const auto &w : list->List) {
          w->R.TAX = 0.0;
          w->Calculate();
        }
  }
  TMsgW::Info(this, QStringLiteral("Версия сметы изменена. Требуется перерасчет..."));
  // The redraw refills the rows, so the expand state is taken before it and put back after it.
  SaveNodeExp();
  App_Options->WaitWin_Start(this, true);
  Smeta->Recalc();
  App_Options->WaitWin_Stop();
  Smeta->Redraw();
  RestoreNodeExp();
  TMsgW::Info(this, QStringLiteral("Проверьте льготы по НДС."));
  // Nothing has been stored yet; the mark turns the save action on and makes closing ask.
  SetModified(true);
}

// ---- state ----

void TOBL::SetModified(bool Value) {
  FModified = Value;
  CheckSmetaModify();
}

// In the other modes the save action stays as the action states have set it.
void TOBL::CheckSmetaModify() {
  if (SEMode == semEdit)
    SetActionOn(QStringLiteral("acSaveSmeta"), FModified);
}

// Collects what matters about the current row and the clipboard, lets ActionStates() decide and
// applies the answer. With no valid row the facts stay at their defaults. A change of any of these
// facts without a change of row needs another call.
void TOBL::TreeSelectionChanged() {
  OBLState::TRowFacts facts;
  const QModelIndex node = Tree->currentIndex();
  if (node.isValid()) {
    facts.CLASS = RowOf(node).CLASS;
    if (const TPObject *o = GetObjectByClass(node)) {
      facts.HasObject = true;
      facts.ObjectLocked = o->is_Locked();
    }
  }
  facts.CopiedObject = TObjectClipboard::Copied(App_Options) != nullptr;
  for (const OBLState::TActionState &s : OBLState::ActionStates(SEMode, facts))
    SetActionOn(s.Name, s.On);
}

void TOBL::SetActionOn(const QString &AName, bool AOn) {
  // Recorded by name even if no such action exists, so the state can still be looked up.
  m_actionOn.insert(AName, AOn);
  if (QAction *a = Action(AName))
    a->setEnabled(AOn);
}

void TOBL::ShowCaption() {
  const VDate date = Smeta ? Smeta->Options->DATECALC : VDate();
  setWindowTitle(OBLState::Caption(WorkSmeta != nullptr,
                                   WorkSmeta != nullptr ? WorkSmeta->NAME.ToString() : QString(),
                                   date, SEMode));
}

// With USN on, the two captions change and the three VAT columns are hidden; with it off, the
// columns are shown. Both override the layout restored earlier.
void TOBL::FieldsShowByUSN() {
  const bool usn = Smeta && Smeta->Options->USN_FLAG;
  OL.SetFieldCaption(QStringLiteral("TAXSUM"), usn ? QStringLiteral("Сумма УСН")
                                                   : QStringLiteral("Сумма НДС"));
  OL.SetFieldCaption(QStringLiteral("TAXPRICE"), usn ? QStringLiteral("Договорная цена с УСН")
                                                     : QStringLiteral("Договорная цена с НДС"));
  for (const char *field : {"TAX", "TAXFREE", "TOTAX"})
    Tree->setColumnHidden(OL.FindFieldIndex(QLatin1String(field)), usn);
}

// Copies the totals into the entry in memory; nothing goes to the database. An open totals window
// is refilled from the entry, so the copying comes first.
void TOBL::DoSummary() {
  if (!Smeta || WorkSmeta == nullptr)
    return;
  WorkSmeta->TakeTotals(*Smeta);
  if (AInfoSmeta)
    AInfoSmeta->SmetaShow(WorkSmeta, this);
}

// ---- saving ----

bool TOBL::SaveSmeta() {
  if (!Smeta || WorkSmeta == nullptr)
    return false;
  // 0 means nobody holds the entry, and the user's own id is no obstacle. With holder 7 and user 5
  // the save is refused and the window drops to the limited mode; the next close then passes
  // without a question, since FormCloseQuery() asks in semEdit alone.
  const int holder = WorkSmeta->NowInUse();
  if (holder != 0 && holder != currentUser()) {
    TMsgW::Attention(this, QStringLiteral("Смета редактируется владельцем.\rСохранение в базу "
                                          "данных невозможно. \r\rСмета переведена в режим "
                                          "ограниченного редактирования. "));
    SEMode = semLimited;
    return false;
  }
  try {
    // Composed before the transaction begins, so an estimate that cannot be composed leaves entry
    // and database untouched.
    Smeta->AsString();
    Smeta->ComposeSmeta(lvClose);
  } catch (const std::exception &) {
    TMsgW::Error(this, QStringLiteral("GetSmetaString Error. [SaveSmeta]"));
    return false;
  }
  if (!storeEntry()) {
    TMsgW::Error(this, QStringLiteral("Ошибка сохранения сметы "));
    return false;
  }
  // Called after the commit, so the receiver sees figures that are really stored.
  if (CallBack_Update)
    CallBack_Update(WorkSmeta);
  SetModified(false);
  return true;
}

// Writes the entry's description and texts together or not at all. A transaction that does not
// start, a failed update, a failed commit and an exception all end as not stored.
bool TOBL::storeEntry() {
  // What the entry held, put back when the save does not go through: the calculations window
  // must not show figures that were never stored.
  TPCalcSmeta before(WorkSmeta->PCalcNode);
  before.CopyFrom(*WorkSmeta);
  QSqlDatabase db = TPCalcData::Connection();
  bool stored = false;
  if (db.transaction()) {
    try {
      WorkSmeta->TakeEstimate(*Smeta);
      if (PLogStrings *log = AppLog())
        log->Add(QStringLiteral("SET STATUS : ") + WorkSmeta->STATUS.ToString());
      // Stops at the first failure, so the commit is reached after both updates have succeeded. A
      // failed commit goes to the rollback as well.
      stored = WorkSmeta->DB_DescriptionUpdate() && WorkSmeta->DB_TextUpdate() && db.commit();
    } catch (const std::exception &) {
      stored = false;
    }
    if (!stored)
      db.rollback();
  }
  if (!stored)
    WorkSmeta->CopyFrom(before);
  return stored;
}

// ---- closing ----

void TOBL::closeEvent(QCloseEvent *event) {
  // m_closing keeps the question from being asked again if a second close event arrives during the
  // first. Final work is done once the event is accepted; if the base class refuses it, the flag
  // is reset and the next attempt asks again.
  if (!m_closing && !FormCloseQuery()) {
    event->ignore();
    return;
  }
  m_closing = true;
  TBase_Form::closeEvent(event);
  if (!event->isAccepted()) {
    m_closing = false;
    return;
  }
  FormClose();
}

bool TOBL::FormCloseQuery() {
  if (SEMode != semEdit || !FModified)
    return true;
  switch (TMsgW::Question(this, QStringLiteral("В смете есть изменения. Сохранить?"))) {
  case bYes:
    // A save that fails returns false and so keeps the window open with its changes.
    return SaveSmeta();
  case bNo:
    return true;
  default:
    // Cancel, and a box closed without a button: nothing is lost.
    return false;
  }
}

void TOBL::FormClose() {
  // Only a full editor unlocks the entry and stores expand state and layout. A window that
  // SaveSmeta() moved to the limited mode skips this, as the entry is then held by another user.
  if (SEMode == semEdit && WorkSmeta != nullptr && DTA != nullptr) {
    WorkSmeta->DB_UnlockSmeta();
    // Needs Smeta and the tree as they were on the screen, so it must run before the estimate is
    // released below.
    DTA->Expand_SetValue(0, currentUser(), WorkSmeta->ID, ShowObjectNodes());
    if (CallBack_Update)
      CallBack_Update(WorkSmeta);
    DtaLayouts::SaveFormPos(*DTA, this);
    DtaLayouts::SaveTreeLayout(*DTA, Tree, kTreeLayout);
  }
  // Cut first, so the estimate cannot call into the closing window while it is being destroyed.
  if (Smeta)
    Smeta->fOBL = nullptr;
  // The template library goes with the window; until then it has no estimate to save into.
  if (DocTemplates)
    DocTemplates->SMETA = nullptr;
  Smeta.reset();
  TreeExpands.reset();
}

// ---- rows ----

OBLRows::TRow TOBL::RowOf(const QModelIndex &ANode) const {
  // Returned as it is for an invalid node or a row outside the table; callers get an empty class
  // and null ids.
  OBLRows::TRow row;
  const int r = TreeModel->TableRowOf(ANode);
  if (r < 0 || r >= OL.RecordCount())
    return row;
  row.CLASS = OL.CellValue(r, OL.FindFieldIndex(QStringLiteral("CLASS"))).toString();
  row.ID = OL.CellValue(r, OL.FindFieldIndex(QStringLiteral("ID")));
  row.PARENT_ID = OL.CellValue(r, OL.FindFieldIndex(QStringLiteral("PARENT_ID")));
  return row;
}

// Any failure to resolve the row gives null, so callers test the pointer and need not catch
// anything.
TPObject *TOBL::GetObjectByClass(const QModelIndex &ANode) const {
  if (!Smeta || !ANode.isValid())
    return nullptr;
  try {
    return OBLRows::GetObjectByClass(*Smeta, RowOf(ANode));
  } catch (const std::exception &) {
    return nullptr;
  }
}

TPObject *TOBL::GetObjectByClass(TPObject *&AObject) const {
  // Works on the current row and both stores and returns the result, so it can be used inside a
  // condition.
  AObject = GetObjectByClass(Tree->currentIndex());
  return AObject;
}

int TOBL::GetIndexByClass(const QModelIndex &ANode) const {
  if (!Smeta || !ANode.isValid())
    return 0;
  return OBLRows::GetIndexByClass(*Smeta, RowOf(ANode));
}

// Gives the row's own id when it is a number, otherwise the handle of its object's item "1", and 0
// when neither can be had.
int TOBL::CursorID() const {
  const QModelIndex node = Tree->currentIndex();
  if (!node.isValid())
    return 0;
  const OBLRows::TRow row = RowOf(node);
  bool ok = false;
  const int id = row.ID.toInt(&ok);
  // A null value of a number type converts to 0 with ok set, so null has to be tested separately.
  if (ok && !row.ID.isNull())
    return id;
  if (const TPObject *o = GetObjectByClass(node))
    return int(o->GetIDByIndex(QStringLiteral("1")));
  return 0;
}

// Not a silent test: a locked object is also reported to the user. Null counts as not locked. The
// cast is needed because the message box wants a parent that is not const.
bool TOBL::isObjectLocked(const TPObject *AObject) const {
  if (AObject == nullptr || !AObject->is_Locked())
    return false;
  TMsgW::Info(const_cast<TOBL *>(this), QStringLiteral("Объект заблокирован"));
  return true;
}

// Tells the user in the same way as isObjectLocked(), with null counting as not deleted.
bool TOBL::isObjectDeleted(const TPObject *AObject) const {
  if (AObject == nullptr || !AObject->is_ST_Deleted())
    return false;
  TMsgW::Info(const_cast<TOBL *>(this), QStringLiteral("Объект удален"));
  return true;
}

QModelIndex TOBL::nodeOfHandle(quintptr AHandle) const {
  if (AHandle == 0)
    return {};
  // The ID column holds handles as 64-bit integers, so the key is converted to that type;
  // TreeExpanded() converts it back.
  return TreeModel->FindKey(QVariant(qlonglong(AHandle)));
}

// ---- expand state ----

void TOBL::TreeExpanded(const QModelIndex &ANode, bool AExpanded) {
  if (!Smeta)
    return;
  try {
    bool ok = false;
    const qlonglong handle = RowOf(ANode).ID.toLongLong(&ok);
    if (!ok)
      return;
    // Rows without a flag of their own give null and are ignored.
    if (bool *flag = OBLRows::ExpandedFlagOf(*Smeta, quintptr(handle)))
      *flag = AExpanded;
  } catch (const std::exception &) {
    debugLine(AExpanded ? QStringLiteral("---> Node To Object ERROR [TOBL.TreeExpanded]")
                        : QStringLiteral("---> Node To Object ERROR [TOBL.TreeCollapsed]"));
  }
}

// Describes a row by the object's UID and the item's index, the pair GetNodeByUIDAndIndex() turns
// back into a row. A row without an object gives nothing.
std::optional<OBLExpands::TNodeRef> TOBL::nodeRef(const QModelIndex &ANode) const {
  const TPObject *o = GetObjectByClass(ANode);
  if (o == nullptr)
    return std::nullopt;
  return OBLExpands::TNodeRef{o->UID.ToString(), QString::number(GetIndexByClass(ANode))};
}

// Composes the text that MakeExpand() reads: the flags kept in the objects, the current row and
// the first visible one. Cursor and top row are left out when they have no object.
QString TOBL::ShowObjectNodes() const {
  if (!Smeta)
    return QString();
  debugLine(QStringLiteral("---> JSON BOOL : ") + OBLExpands::ExpandsText(*Smeta));
  std::optional<OBLExpands::TNodeRef> cursor, top;
  const QModelIndex focused = Tree->currentIndex();
  if (focused.isValid())
    cursor = nodeRef(focused);
  // The point is in viewport coordinates, so this is the topmost row in view, not the first of the
  // tree.
  const QModelIndex topNode = Tree->indexAt(QPoint(0, 0));
  if (topNode.isValid())
    top = nodeRef(topNode);
  const QString text = OBLExpands::BuildText(*Smeta, cursor, top);
  debugLine(QStringLiteral("---> TOTAL JSON STATE : ") + text);
  return text;
}

// Applies the text in ExpandedNodes: branches first, since opening them moves the rows, then the
// top row and last the cursor. Unreadable text changes nothing.
void TOBL::MakeExpand() {
  if (!Smeta)
    return;
  const OBLExpands::TExpandState state = OBLExpands::ParseText(ExpandedNodes);
  if (!state.Readable)
    return;
  if (state.HasExpands) {
    for (const auto &o : Smeta->List) {
      const QString flags = state.FlagsOf(o->UID.ToString());
      // One digit for each position, counted from 1. With "101" the first and third items are
      // expanded and the second is collapsed; ItemOfPosition() tells which item a position stands
      // for. An empty string leaves the object's branches alone.
      for (int position = 1; position <= flags.size(); ++position) {
        const QChar c = flags.at(position - 1);
        // Abandons the rest of the state, cursor included. LoadSmeta() and RestoreNodeExp() catch
        // it, and another caller would have to do the same.
        if (!c.isDigit())
          throw std::runtime_error("expand flag is not a digit");
        const QModelIndex node = nodeOfHandle(
            o->GetIDByIndex(QString::number(int(OBLExpands::ItemOfPosition(position)))));
        // An item that has no row now is passed over.
        if (!node.isValid())
          continue;
        if (c.digitValue() != 0)
          Tree->expand(node);
        else
          Tree->collapse(node);
      }
    }
  }
  if (state.Top) {
    const QModelIndex node = GetNodeByUIDAndIndex(state.Top->UID, state.Top->Index);
    if (node.isValid()) {
      Tree->scrollTo(node, QAbstractItemView::PositionAtTop);
      debugLine(QStringLiteral("---> TOP NODE REPAIR"));
    }
  }
  if (state.Cursor) {
    const QModelIndex node = GetNodeByUIDAndIndex(state.Cursor->UID, state.Cursor->Index);
    if (node.isValid()) {
      Tree->setCurrentIndex(node);
      debugLine(QStringLiteral("---> CURSOR NODE REPAIR"));
    }
  }
}

void TOBL::SaveNodeExp() {
  // Overwrites the text read at loading. Call it before a redraw and RestoreNodeExp() after it, or
  // the older state is applied.
  ExpandedNodes = ShowObjectNodes();
}

void TOBL::RestoreNodeExp() {
  Tree->setUpdatesEnabled(false);
  try {
    Tree->setCurrentIndex(TreeModel->index(0, 0));
    MakeExpand();
  } catch (...) {
    // The tree stays as far as it got.
  }
  Tree->setUpdatesEnabled(true);
}

// Restores the branches and then moves the table to the row with this ID in place of the saved
// cursor, for instance to an object just edited.
void TOBL::RestoreNodeExp(int ID) {
  RestoreNodeExp();
  OL.Locate(QStringLiteral("ID"), ID);
}

QModelIndex TOBL::GetNodeByUIDAndIndex(const QString &UID, const QString &Index) const {
  if (!Smeta)
    return {};
  const TPObject *o = Smeta->GetObjectByUID(UID);
  if (o == nullptr)
    return {};
  // An unknown item has no valid handle or row, and the result is then an invalid index, as for an
  // unknown UID.
  return nodeOfHandle(o->GetIDByIndex(Index));
}

// Null when the tree shows no row at its top edge.
QVariant TOBL::TopVisibleRowID() const {
  const QModelIndex top = Tree->indexAt(QPoint(0, 0));
  if (!top.isValid())
    return QVariant();
  return RowOf(top).ID;
}

// Lists each row before its children, going down branch by branch. Rows under a collapsed branch
// are included too, so the list can be longer than what is on the screen.
QList<IEstimateEditor::TRowState> TOBL::RowsInDisplayOrder() const {
  QList<TRowState> rows;
  // A std::function because the lambda has to call itself.
  const std::function<void(const QModelIndex &)> walk = [&](const QModelIndex &parent) {
    for (int r = 0, n = TreeModel->rowCount(parent); r < n; ++r) {
      const QModelIndex node = TreeModel->index(r, 0, parent);
      rows.append({RowOf(node).ID, Tree->isExpanded(node)});
      walk(node);
    }
  };
  walk(QModelIndex());
  return rows;
}
