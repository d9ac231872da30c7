/*
 * Shows a list of networks with their sections as a tree and runs a modal dialog in which they are
 * either edited or one section is picked. ViewNetworks() opens the list into Data, enables the
 * editing actions by mode and waits for the dialog to close. Each editing handler reads the
 * current section and network from Data, changes them through Data and then calls redraw(), which
 * refills the table behind the tree and puts the cursor on the wanted item. The tree, its model
 * and the handlers share that one Data, so whatever changes the list has to be followed by
 * redraw() before the tree shows it.
 */
#include "Form_Networks.h"

#include "FSlotGuard.h"
#include "Form_EditText.h"
#include "Form_MsgW.h"
#include "MemTableModels.h"
#include "UInterfaceHelpers.h"
#include "UNetworks.h"
#include "UPrompts.h"

#include <QAction>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTreeView>
#include <QVBoxLayout>

#include <exception>

namespace {

// Networks bold; sections in use light green; in the choose mode the object's section in the
// working copy blue and the one it has in the estimate green.
class TNetModel : public TMemTreeModel {
public:
  TNetModel(TNetworksEdit &AData, QObject *AParent)
      : TMemTreeModel(&AData.MNet, QStringLiteral("ID"), QStringLiteral("PARENT"), AParent),
        m_data(AData) {
    // Rows whose PARENT is 0 become top-level rows. data() uses the same zero, read from column 1,
    // to tell a network from a section.
    SetRootValue(0);
  }
  // Only the font and text colour are decided here; other roles and rows outside the table go to
  // the base model. A network row gets bold and no colour, a section row gets a colour and no
  // font.
  QVariant data(const QModelIndex &index, int role) const override {
    const int row = TableRowOf(index);
    if (row >= 0 && (role == Qt::FontRole || role == Qt::ForegroundRole)) {
      const TMemTable &t = m_data.MNet;
      const bool isNet = t.CellValue(row, 1).toLongLong() == 0;
      if (role == Qt::FontRole) {
        if (!isNet)
          return {};
        QFont f;
        f.setBold(true);
        return f;
      }
      if (isNet)
        return {};
      const QVariant sid = t.CellValue(row, t.FindFieldIndex(QStringLiteral("SECTION_ID")));
      // The section held in the estimate is tested first, so when both ids name the same section
      // its row is dark green, not blue. Either match returns before the USED test and so hides
      // the light green.
      if (m_data.MODE == TNetworksFormMode::fmChoose && !sid.isNull()) {
        if (m_data.V_SectionIDBase.NotNull() && sid.toInt() == m_data.V_SectionIDBase.VALUE)
          return QColor(Qt::darkGreen);
        if (m_data.V_SectionID.NotNull() && sid.toInt() == m_data.V_SectionID.VALUE)
          return QColor(Qt::blue);
      }
      if (t.CellValue(row, t.FindFieldIndex(QStringLiteral("USED"))).toBool())
        return QColor(120, 200, 120);
      return {};
    }
    return TMemTreeModel::data(index, role);
  }

private:
  // Held by reference, so data() sees the mode and the section ids as they are at the moment of
  // painting.
  TNetworksEdit &m_data;
};

} // namespace

TFormNetworks::TFormNetworks(QWidget *AOwner) : QDialog(AOwner) {
  setObjectName(QStringLiteral("TFormNetworks"));
  resize(560, 480);
  auto *layout = new QVBoxLayout(this);
  layout->addWidget(new QLabel(QStringLiteral("Сети линейных сооружений:"), this));
  auto *actionRow = new QHBoxLayout;
  // Builds one action together with its button. The button only triggers the action, so shortcut
  // and click end in the same handler, and disabling the action stops both. addAction() attaches
  // the action to the dialog, without which its shortcut would not work here.
  const auto action = [&](QAction *&AAction, const char *AName, const QString &ACaption,
                          const QKeySequence &AKey) {
    AAction = new QAction(ACaption, this);
    AAction->setObjectName(QLatin1String(AName));
    if (!AKey.isEmpty())
      AAction->setShortcut(AKey);
    addAction(AAction);
    auto *b = new QPushButton(ACaption, this);
    b->setObjectName(QStringLiteral("btn_") + QLatin1String(AName));
    connect(b, &QPushButton::clicked, AAction, &QAction::trigger);
    actionRow->addWidget(b);
    ActionButtons << b;
  };
  action(acAddNet, "acAddNet", QStringLiteral("Добавить сеть"), {});
  action(acAddSection, "acAddSection", QStringLiteral("Добавить участок"), {});
  action(acSetLength, "acSetLength", QStringLiteral("Установить протяженность"),
         QKeySequence(Qt::Key_F4));
  action(acRename, "acRename", QStringLiteral("Переименовать"), QKeySequence(Qt::Key_F2));
  action(acDelete, "acDelete", QStringLiteral("Удалить"), QKeySequence(Qt::CTRL | Qt::Key_Delete));
  // Made by hand because it gets no button: refreshing is reached by F5 alone, and acRefresh is
  // therefore not among ActionButtons.
  acRefresh = new QAction(QStringLiteral("Обновить"), this);
  acRefresh->setObjectName(QStringLiteral("acRefresh"));
  acRefresh->setShortcut(QKeySequence(Qt::Key_F5));
  addAction(acRefresh);
  actionRow->addStretch();
  layout->addLayout(actionRow);

  Tree = new QTreeView(this);
  UseWrappedCaptions(Tree);
  Tree->setObjectName(QStringLiteral("Tree"));
  m_model = new TNetModel(Data, this);
  Tree->setModel(m_model);
  m_model->BindCurrentRow(Tree->selectionModel());
  Tree->setHeaderHidden(true);
  Tree->setEditTriggers(QAbstractItemView::NoEditTriggers);
  Tree->setSelectionBehavior(QAbstractItemView::SelectRows);
  // The model exposes each field of the table as a column; all but the name and the display text
  // are hidden.
  for (int c = 0; c < Data.MNet.FieldCount(); ++c) {
    const QString name = Data.MNet.FieldDef(c).Name;
    Tree->setColumnHidden(c, name != QLatin1String("NAME") && name != QLatin1String("DISPLAY"));
  }
  // Branch lines and indentation are drawn in the NAME column, wherever it stands in the table,
  // instead of in the first one.
  Tree->setTreePosition(Data.MNet.FindFieldIndex(QStringLiteral("NAME")));
  Tree->setColumnWidth(Data.MNet.FindFieldIndex(QStringLiteral("NAME")), 380);
  layout->addWidget(Tree);

  auto *buttons = new QHBoxLayout;
  buttons->addStretch();
  btnCancel = new QPushButton(QStringLiteral("Отмена"), this);
  btnCancel->setObjectName(QStringLiteral("btnCancel"));
  btnSelect = new QPushButton(QStringLiteral("Готово"), this);
  btnSelect->setObjectName(QStringLiteral("btnSelect"));
  buttons->addWidget(btnCancel);
  buttons->addWidget(btnSelect);
  layout->addLayout(buttons);

  GuardedConnect(acAddNet, &QAction::triggered, this, QStringLiteral("Добавить сеть"),
                 [this] { AddNet(); });
  GuardedConnect(acAddSection, &QAction::triggered, this, QStringLiteral("Добавить участок"),
                 [this] { AddSection(); });
  GuardedConnect(acSetLength, &QAction::triggered, this, QStringLiteral("Установить протяженность"),
                 [this] { SetLength(); });
  GuardedConnect(acRename, &QAction::triggered, this, QStringLiteral("Переименовать"),
                 [this] { RenameItem(); });
  GuardedConnect(acDelete, &QAction::triggered, this, QStringLiteral("Удалить"),
                 [this] { DeleteItem(); });
  GuardedConnect(acRefresh, &QAction::triggered, this, QStringLiteral("Обновить"),
                 [this] { Refresh(); });
  GuardedConnect(btnSelect, &QPushButton::clicked, this, QStringLiteral("Выбрать"),
                 [this] { Choose(); });
  GuardedConnect(btnCancel, &QPushButton::clicked, this, QStringLiteral("Отмена"),
                 [this] { reject(); });
  // On a network row a double click does nothing here. On a section it opens the length dialog
  // when editing and picks the section when choosing.
  GuardedConnect(Tree, &QTreeView::doubleClicked, this, QStringLiteral("Выбор строки"), [this] {
    if (Data.CurrentSection() == nullptr)
      return;
    if (Data.MODE == TNetworksFormMode::fmEdit)
      SetLength();
    else
      Choose();
  });
  GuardedConnect(Tree->selectionModel(), &QItemSelectionModel::currentChanged, this,
                 QStringLiteral("Выбор строки"), [this] { updateSelect(); });
}

bool TFormNetworks::ViewNetworks(TNetList *ANetworks, TNetworksFormMode AMode,
                                 const VInteger &ASectionID, const VInteger &ASectionIDBase) {
  // Returns before Data is touched, so a call without a list leaves the earlier contents and
  // SelectedNetSection as they were.
  if (ANetworks == nullptr)
    return false;
  Data.Open(ANetworks, AMode, ASectionID, ASectionIDBase);
  Tree->expandAll();
  const bool edit = AMode == TNetworksFormMode::fmEdit;
  // Hiding the buttons is not enough in the choose mode, because the shortcuts belong to the
  // actions; disabling these keeps F2, F4, F5 and Ctrl+Delete from working there.
  for (QAction *a : {acAddNet, acAddSection, acSetLength, acRename, acDelete, acRefresh})
    a->setEnabled(edit);
  for (QPushButton *b : ActionButtons)
    b->setVisible(edit);
  setWindowTitle(edit ? QStringLiteral("Редактирование сетей")
                      : QStringLiteral("Выбор участка сети"));
  btnSelect->setText(edit ? QStringLiteral("Готово") : QStringLiteral("Выбрать"));
  updateSelect();
  // The callback answers by clicking the button, so the checks of Choose() apply to it too. A
  // click on a disabled button does nothing and a refused section leaves the dialog open; in both
  // cases the result is not Accepted.
  const int modalResult = RunModal(this, Prompts::WindowRequest(windowTitle(), QString()),
                                   [this](const TPromptAnswer &) {
                                     btnSelect->click();
                                     return this->result() == QDialog::Accepted;
                                   });
  SelectedNetSection = modalResult == QDialog::Accepted ? Data.CurrentSection() : nullptr;
  // Done after a cancel as well, since the edits are already in the list by then.
  ANetworks->JSGenerate();
  return modalResult == QDialog::Accepted;
}

// Finishing an edit needs no row, but a choice needs a section, so on a network row the button is
// off in the choose mode.
void TFormNetworks::updateSelect() {
  btnSelect->setEnabled(Data.MODE == TNetworksFormMode::fmEdit || Data.CurrentSection() != nullptr);
}

// Refills the table and moves the cursor to AItem, a section, a network or null for no particular
// item. The tree is expanded before the cursor is set, and with no current table row the cursor is
// left alone. A failure is reported here and not passed on, so the button state is brought up to
// date in either case.
void TFormNetworks::redraw(const void *AItem) {
  try {
    Data.Fill(AItem);
    Tree->expandAll();
    if (Data.MNet.Row() >= 0)
      Tree->setCurrentIndex(m_model->IndexOfTableRow(Data.MNet.Row()));
  } catch (const std::exception &) {
    TMsgW::Error(this, QStringLiteral("ERROR TFormNetworks.Redraw"));
  }
  updateSelect();
}

// Falls back to the network when the cursor is not on a section, so the refilled tree comes back
// to the same item.
void TFormNetworks::Refresh() {
  TNetSection *s = Data.CurrentSection();
  redraw(s != nullptr ? static_cast<const void *>(s) : Data.CurrentNet());
}

// One of the two pointers must be set; a section takes precedence when both are. The dialog starts
// from the present length with three decimals. Cancel, an empty value and a refused value all give
// false, which AddNet() and AddSection() take as a reason to drop the new item.
bool TFormNetworks::lengthDialog(TNetSection *ASection, TNet *ANet) {
  TEditParameters p = TEditText::DefaultDoubleValue();
  p.DIGITS = 3;
  p.CAPTION_TEXT =
      ASection ? QStringLiteral("Протяженность участка") : QStringLiteral("Протяженность сети");
  p.LABEL_TEXT = ASection ? QStringLiteral("Введите протяженность участка")
                          : QStringLiteral("Введите протяженность сети");
  const VDouble v = TEditText::Edit_VDouble_P(this, p, ASection ? ASection->LENGTH : ANet->LENGTH);
  if (p.MODALRESULT != QDialog::Accepted || v.IsNull())
    return false;
  // The setters return the reasons for refusing as texts. Each is shown in turn, and an empty list
  // means the length was taken.
  const QStringList refusals =
      ASection ? Data.SetSectionLength(*ASection, v.VALUE) : Data.SetNetLength(*ANet, v.VALUE);
  for (const QString &r : refusals)
    TMsgW::Info(this, r);
  return refusals.isEmpty();
}

// The network is put into the list first, because the length dialog works on an existing TNet, and
// is removed again if no length is set.
void TFormNetworks::AddNet() {
  TEditParameters p = TEditText::DefaultString();
  p.CAPTION_TEXT = QStringLiteral("Добавить сеть");
  p.LABEL_TEXT = QStringLiteral("Введите название сети");
  const VString name = TEditText::Edit_VString_P(this, p, VString(Data.NextNetName()));
  if (p.MODALRESULT != QDialog::Accepted || name.IsNull() || name.VALUE.isEmpty())
    return;
  // Remembers the mark from before the attempt: an abandoned network must not count as a change,
  // while a change made earlier must stay marked.
  const bool before = Data.Changed;
  TNet *net = Data.AddNet(name.VALUE);
  if (lengthDialog(nullptr, net)) {
    redraw(net);
    return;
  }
  // Taken out again; its number stays used.
  Data.RemoveNet(net);
  Data.Changed = before;
  redraw(nullptr);
}

// Unlike a network, a new section stays outside the list until its length is accepted, so giving
// up needs no removal and leaves Data.Changed alone.
void TFormNetworks::AddSection() {
  TNet *net = Data.CurrentNet();
  if (net == nullptr)
    return;
  TEditParameters p = TEditText::DefaultString();
  p.CAPTION_TEXT = QStringLiteral("Добавить участок в [") + net->NAME.ToString() + u']';
  p.LABEL_TEXT = QStringLiteral("Введите название участка");
  const VString name = TEditText::Edit_VString_P(this, p, VString(Data.NextSectionName()));
  if (p.MODALRESULT != QDialog::Accepted || name.IsNull() || name.VALUE.isEmpty())
    return;
  auto section = std::make_unique<TNetSection>(net);
  if (!lengthDialog(section.get(), nullptr))
    return;
  section->NAME.VSet(name.VALUE);
  // Ownership passes to the network here and section is empty afterwards; the returned pointer is
  // the one to go on with.
  TNetSection *s = Data.AppendSection(*net, std::move(section));
  redraw(s);
}

// Measures the section under the cursor, or the network itself on a network row. The digits are
// recalculated and the tree redrawn even after a cancel.
void TFormNetworks::SetLength() {
  TNetSection *s = Data.CurrentSection();
  TNet *net = Data.CurrentNet();
  if (net == nullptr)
    return;
  lengthDialog(s, s ? nullptr : net);
  net->ReCalcDigits();
  redraw(s ? static_cast<const void *>(s) : net);
}

void TFormNetworks::RenameItem() {
  TNetSection *s = Data.CurrentSection();
  TNet *net = Data.CurrentNet();
  if (net == nullptr)
    return;
  TEditParameters p = TEditText::DefaultString();
  p.CAPTION_TEXT = QStringLiteral("Переименование");
  p.LABEL_TEXT = s ? QStringLiteral("Введите наименование участка")
                   : QStringLiteral("Введите наименование сети");
  const VString name = TEditText::Edit_VString_P(this, p, s ? s->NAME : net->NAME);
  if (p.MODALRESULT != QDialog::Accepted)
    return;
  if (name.IsNull() || name.VALUE.isEmpty()) {
    TMsgW::Error(this, QStringLiteral("Название не должно быть пустым"));
    return;
  }
  // The item is passed without its type, so the flag must agree with the pointer: true for a
  // section, false for a network.
  Data.Rename(s ? static_cast<void *>(s) : net, s != nullptr, name.VALUE);
  redraw(s ? static_cast<const void *>(s) : net);
}

// Use in the calculation is checked before the user is asked, so a confirmed deletion is not
// refused afterwards. The cursor then goes to a neighbour of the deleted item.
void TFormNetworks::DeleteItem() {
  TNetSection *s = Data.CurrentSection();
  TNet *net = Data.CurrentNet();
  if (net == nullptr)
    return;
  if (s != nullptr) {
    if (Data.SectionInUse(*s)) {
      TMsgW::Error(this, QStringLiteral("Этот участок используется в расчете"));
      return;
    }
    if (TMsgW::Question(this, QStringLiteral("Удалить участок?")) != bYes)
      return;
    // The place is found before the removal, because s must not be used after it. With three
    // sections, deleting index 1 leaves two and selects min(1, 1) = 1, the one that followed;
    // deleting index 2 selects min(2, 1) = 1, the new last one. An emptied network is selected
    // itself, which also keeps size() - 1 from wrapping round.
    std::size_t at = 0;
    while (at < net->List.size() && net->List[at].get() != s)
      ++at;
    Data.RemoveSection(s);
    const void *next = net->List.empty() ? static_cast<const void *>(net)
                                         : net->List[std::min(at, net->List.size() - 1)].get();
    redraw(next);
    return;
  }
  if (Data.NetInUse(*net)) {
    TMsgW::Error(this,
                 QStringLiteral("Один или несколько участков этой сети используется в расчете"));
    return;
  }
  if (TMsgW::Question(this, QStringLiteral("Удалить сеть с участками?")) != bYes)
    return;
  // A reference to the list itself, so the size used after RemoveNet() is the reduced one. The
  // neighbour is picked as for sections, with null when no network is left.
  auto &nets = Data.WN->List;
  std::size_t at = 0;
  while (at < nets.size() && nets[at].get() != net)
    ++at;
  net->Clear();
  Data.RemoveNet(net);
  redraw(nets.empty() ? nullptr : nets[std::min(at, nets.size() - 1)].get());
}

void TFormNetworks::Choose() {
  if (Data.MODE == TNetworksFormMode::fmEdit) {
    accept();
    return;
  }
  TNetSection *s = Data.CurrentSection();
  if (s == nullptr)
    return;
  QString objectName;
  // A refusal fills objectName with the object the section is bound to and keeps the dialog open
  // for another choice.
  if (Data.ChooseRefused(*s, objectName)) {
    TMsgW::Error(this, QStringLiteral("Участок привязан к объекту\r") + objectName);
    return;
  }
  accept();
}
