/*
 * Runs the window in which a design object is picked from the collection tree, given its
 * parameters and stored in an estimate. An entry point creates the window and calls prepare, which
 * copies the object into WorkObject, loads the window's own copy of the tree table and positions
 * the views. The edit handlers then change WorkObject and call ShowData to redraw the fields,
 * while the original object receives the result when Save runs. The flag m_applying is shared by
 * the handlers: while it is up, changes made by code are not taken for choices of the user.
 */
#include "Form_Choose_Object.h"

#include "Datamodule.h"
#include "FStageSelect.h"
#include "Form_Bind.h"
#include "Form_Choose_Object_Coeffs.h"
#include "Form_Choose_Object_Works.h"
#include "Form_EditText.h"
#include "Form_MsgW.h"
#include "Form_Networks.h"
#include "Form_TaxWeight.h"
#include "Form_VS.h"
#include "JsonFacade.h"
#include "MemTableModels.h"
#include "TextFormat.h"
#include "TesvarUtil.h"
#include "UApp_Options.h"
#include "UInterfaceHelpers.h"
#include "UOType.h"
#include "UObjectCoeffs.h"
#include "UObjectWorks.h"
#include "UPSmeta.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSet>
#include <QSortFilterProxyModel>
#include <QStackedWidget>
#include <QTableView>
#include <QTreeView>
#include <QVBoxLayout>

namespace {

// A null value gives an empty text, so a field with no value looks different from one that holds
// 0. The pattern keeps at most two decimals and drops trailing zeros, so this is for display and
// not for storing.
QString numberText(const VDouble &AValue) {
  return AValue.IsNull() ? QString() : TextFormat::formatFloat(u",0.##", AValue.VALUE);
}

// The rows a search found, over the model of the whole table.
class TFoundRows : public QSortFilterProxyModel {
public:
  using QSortFilterProxyModel::QSortFilterProxyModel;
  // Takes row numbers of the source table and replaces the earlier set as a whole. The proxy keeps
  // its row mapping, so without invalidateFilter the view would go on showing the previous search.
  void SetRows(const QList<int> &ARows) {
    m_rows = QSet<int>(ARows.begin(), ARows.end());
    invalidateFilter();
  }

protected:
  // ARow is a row of the source table, the same numbering that Search collects. The parent is
  // ignored because the source is a flat table. Before the first search the set is empty and the
  // view shows nothing.
  bool filterAcceptsRow(int ARow, const QModelIndex &) const override {
    return m_rows.contains(ARow);
  }

private:
  QSet<int> m_rows;
};

// Replaces both the fields and the rows of the target. Cells are matched by position, which works
// because the structure was copied from the same source just before. The source is read by row
// number, so its current row does not have to move.
void copyTable(const TMemTable &ASource, TMemTable &ATarget) {
  TControlsDisabled off(ATarget);
  ATarget.Close();
  ATarget.CopyStructure(ASource);
  ATarget.Open();
  const int columns = ASource.FieldCount();
  for (int row = 0; row < ASource.RecordCount(); ++row) {
    ATarget.Append();
    for (int c = 0; c < columns; ++c)
      ATarget.Field(c).SetValue(ASource.CellValue(row, c));
    ATarget.Post();
  }
  // Appending leaves the target on its last row, so it is put back to the start before views use
  // it.
  ATarget.First();
}

} // namespace

// Makes the widgets and nothing more: WorkObject stays null until prepare is called, which is why
// several handlers test it first.
TChoose_Object::TChoose_Object(QWidget *AOwner) : TBase_Form(AOwner) {
  setObjectName(QStringLiteral("TChoose_Object"));
  // Qt deletes the window once it is closed, so a pointer returned by an entry point is not the
  // caller's to free and dangles after the window has closed.
  setAttribute(Qt::WA_DeleteOnClose);
  setWindowTitle(QStringLiteral("Обекты проектирования"));
  buildWindow();
}

TChoose_Object::~TChoose_Object() = default;

// AParent must already have a layout, because the new row is appended to it. With a null AEdit the
// field gets no button and is for display alone. Otherwise the button is kept in m_buttons under
// the field's name, so NP yields a widget called btn_NP that ButtonOf finds as NP.
QLineEdit *TChoose_Object::field(QWidget *AParent, const QString &AName,
                                 void (TChoose_Object::*AEdit)()) {
  auto *row = new QWidget(AParent);
  auto *l = new QHBoxLayout(row);
  l->setContentsMargins(0, 0, 0, 0);
  auto *e = new QLineEdit(row);
  e->setObjectName(AName);
  // The text is never typed here: it changes through the edit handler and ShowData, so it cannot
  // drift from WorkObject.
  e->setReadOnly(true);
  l->addWidget(e);
  if (AEdit != nullptr) {
    auto *b = new QPushButton(QStringLiteral("..."), row);
    b->setObjectName(QStringLiteral("btn_") + AName);
    b->setMaximumWidth(28);
    l->addWidget(b);
    connect(b, &QPushButton::clicked, this, [this, AEdit] { (this->*AEdit)(); });
    m_buttons.insert(AName, b);
  }
  AParent->layout()->addWidget(row);
  return e;
}

QPushButton *TChoose_Object::ButtonOf(const QString &AField) const {
  // Gives null for a name without a button, such as ED_NZT, so the result has to be tested before
  // use.
  return m_buttons.value(AField);
}

void TChoose_Object::buildWindow() {
  resize(1000, 700);
  auto *outer = new QVBoxLayout(this);
  auto *middle = new QHBoxLayout;
  outer->addLayout(middle);

  // The left button group switches the pages.
  TabPanel = new QWidget(this);
  TabPanel->setObjectName(QStringLiteral("TabPanel"));
  auto *tabPanel = new QVBoxLayout(TabPanel);
  middle->addWidget(TabPanel);
  auto pageButton = [&](const char *name, const QString &caption) {
    auto *b = new QPushButton(caption, TabPanel);
    b->setObjectName(QLatin1String(name));
    b->setCheckable(true);
    // Auto-exclusive buttons exclude one another among children of the same parent, so the page
    // buttons all have to be created on TabPanel.
    b->setAutoExclusive(true);
    tabPanel->addWidget(b);
    return b;
  };
  btnObj = pageButton("btnObj", QStringLiteral("Объекты проектирования"));
  btnKoeff = pageButton("btnKoeff", QStringLiteral("Корректирующие коэффициенты"));
  btnAddWork = pageButton("btnAddWork", QStringLiteral("Дополнительные проектные работы"));
  btnRelWork = pageButton("btnRelWork", QStringLiteral("Сопутствующие работы"));
  btnSMR = pageButton("btnSMR", QStringLiteral("Расчет НЗТ от СМР"));
  tabPanel->addStretch();
  btnObj->setChecked(true);
  // On only where their pages are offered.
  for (QPushButton *b : {btnKoeff, btnAddWork, btnRelWork})
    b->setEnabled(false);

  Tabs = new QStackedWidget(this);
  middle->addWidget(Tabs, 1);
  tabObject = new QWidget(Tabs);
  tabObject->setObjectName(QStringLiteral("tabObject"));
  Tabs->addWidget(tabObject);
  connect(btnObj, &QPushButton::clicked, this, [this] { Tabs->setCurrentWidget(tabObject); });
  tabCoeff = new TChooseCoeffPage(this);
  Tabs->addWidget(tabCoeff);
  tabWorkAdditinal = new TChooseWorksPage(this, wcAdditional);
  Tabs->addWidget(tabWorkAdditinal);
  tabWorkRelated = new TChooseWorksPage(this, wcRelated);
  Tabs->addWidget(tabWorkRelated);
  auto *page = new QVBoxLayout(tabObject);

  // Search row.
  auto *search = new QHBoxLayout;
  page->addLayout(search);
  search->addWidget(new QLabel(QStringLiteral("Быстрый поиск:"), tabObject));
  edSearch = new QLineEdit(tabObject);
  edSearch->setObjectName(QStringLiteral("edSearch"));
  search->addWidget(edSearch, 1);
  auto button = [&](const char *name, const QString &caption, QBoxLayout *into) {
    auto *b = new QPushButton(caption, tabObject);
    b->setObjectName(QLatin1String(name));
    into->addWidget(b);
    return b;
  };
  btnSearch = button("btnSearch", QStringLiteral("Найти"), search);
  btnFindPrev = button("btnFindPrev", QStringLiteral("<"), search);
  btnFindNext = button("btnFindNext", QStringLiteral(">"), search);
  btnFindAdv = button("btnFindAdv", QStringLiteral("Расширенный поиск"), search);
  btnFindAdv->setCheckable(true);
  // Return goes through the button's click, so both ways of starting a search share one handler.
  connect(edSearch, &QLineEdit::returnPressed, this, [this] { btnSearch->click(); });
  connect(btnSearch, &QPushButton::clicked, this, [this] { Search(edSearch->text()); });
  connect(btnFindNext, &QPushButton::clicked, this, &TChoose_Object::FindNext);
  connect(btnFindPrev, &QPushButton::clicked, this, &TChoose_Object::FindPrev);
  connect(btnFindAdv, &QPushButton::clicked, this, &TChoose_Object::ToggleAdvancedSearch);

  // The collection tree.
  ObjTree = new QTreeView(tabObject);
  UseWrappedCaptions(ObjTree);
  ObjTree->setObjectName(QStringLiteral("ObjTree"));
  page->addWidget(ObjTree, 3);

  // The advanced search panel with the found rows.
  FindPanel = new QWidget(tabObject);
  FindPanel->setObjectName(QStringLiteral("FindPanel"));
  auto *find = new QVBoxLayout(FindPanel);
  find->addWidget(new QLabel(QStringLiteral("  Расширенный поиск объекта проектирования..."),
                             FindPanel));
  auto *advRow = new QHBoxLayout;
  find->addLayout(advRow);
  advRow->addWidget(new QLabel(QStringLiteral("Поиск:"), FindPanel));
  edAdvSearch = new QLineEdit(FindPanel);
  edAdvSearch->setObjectName(QStringLiteral("edAdvSearch"));
  advRow->addWidget(edAdvSearch, 1);
  auto *btnAdvSearch = new QPushButton(QStringLiteral("Найти"), FindPanel);
  btnAdvSearch->setObjectName(QStringLiteral("btnAdvSearch"));
  advRow->addWidget(btnAdvSearch);
  // The text is handed to the ordinary Search, so both search fields drive one result list and
  // hold the same text afterwards.
  auto advanced = [this] {
    edSearch->setText(edAdvSearch->text().trimmed());
    Search(edSearch->text());
  };
  connect(edAdvSearch, &QLineEdit::returnPressed, this, advanced);
  connect(btnAdvSearch, &QPushButton::clicked, this, advanced);
  FLT = new QTableView(FindPanel);
  UseWrappedCaptions(FLT);
  FLT->setObjectName(QStringLiteral("FLT"));
  find->addWidget(FLT);
  auto *btnCloseFindPanel = new QPushButton(QStringLiteral("Закрыть"), FindPanel);
  btnCloseFindPanel->setObjectName(QStringLiteral("btnCloseFindPanel"));
  find->addWidget(btnCloseFindPanel);
  // btnFindAdv is checkable and would stay pressed after the panel is closed from inside, so its
  // state is reset along with it.
  connect(btnCloseFindPanel, &QPushButton::clicked, this, [this] {
    FindPanel->hide();
    btnFindAdv->setChecked(false);
  });
  page->addWidget(FindPanel, 2);
  FindPanel->hide();

  // The norms of the chosen object.
  NView = new QTableView(tabObject);
  UseWrappedCaptions(NView);
  NView->setObjectName(QStringLiteral("NView"));
  NView->setEditTriggers(QAbstractItemView::NoEditTriggers);
  NView->setSelectionBehavior(QAbstractItemView::SelectRows);
  page->addWidget(NView, 1);

  // The parameters.
  PanOBJECT_PAREM = new QWidget(tabObject);
  PanOBJECT_PAREM->setObjectName(QStringLiteral("PanOBJECT_PAREM"));
  page->addWidget(PanOBJECT_PAREM);
  auto *grid = new QVBoxLayout(PanOBJECT_PAREM);
  // Gives each parameter row its own horizontal layout with the caption first. The calls to field
  // and the extra labels below append to that layout, so their order in the code is their order on
  // the screen.
  auto panel = [&](const char *name, const QString &caption) {
    auto *p = new QWidget(PanOBJECT_PAREM);
    p->setObjectName(QLatin1String(name));
    auto *l = new QHBoxLayout(p);
    l->setContentsMargins(0, 0, 0, 0);
    auto *label = new QLabel(caption, p);
    l->addWidget(label);
    grid->addWidget(p);
    return p;
  };
  QWidget *nameRow = panel("PanName", QStringLiteral("Наименование объекта проектирования:"));
  ED_NAME = field(nameRow, QStringLiteral("ED_NAME"), &TChoose_Object::EditName);
  OsnCheck = new QCheckBox(QStringLiteral("Основные работы"), nameRow);
  OsnCheck->setObjectName(QStringLiteral("OsnCheck"));
  nameRow->layout()->addWidget(OsnCheck);
  // ShowData also sets this box, and that fires the same signal. The test of m_applying keeps such
  // a redraw from writing back into the object.
  connect(OsnCheck, &QCheckBox::toggled, this, [this](bool on) {
    if (WorkObject && !m_applying)
      WorkObject->WBList->BaseData->CALCBASEDATA = on;
  });
  QWidget *npRow = panel("PanNP", QStringLiteral("Значение натурального показателя объекта проектирования:"));
  NP = field(npRow, QStringLiteral("NP"), &TChoose_Object::EditNP);
  lblNatIndic = new QLabel(npRow);
  lblMeasure = new QLabel(npRow);
  npRow->layout()->addWidget(lblNatIndic);
  npRow->layout()->addWidget(lblMeasure);
  npRow->layout()->addWidget(new QLabel(QStringLiteral("Норма затрат трудовых ресурсов:"), npRow));
  ED_NZT = field(npRow, QStringLiteral("ED_NZT"), nullptr);
  npRow->layout()->addWidget(new QLabel(QStringLiteral("Разряд сложности:"), npRow));
  ED_RAZ = field(npRow, QStringLiteral("ED_RAZ"), nullptr);
  npRow->layout()->addWidget(new QLabel(QStringLiteral("Льгота по НДС"), npRow));
  ED_NPP = field(npRow, QStringLiteral("ED_NPP"), &TChoose_Object::EditTax);
  LBL_MAX_K = new QLabel(npRow);
  npRow->layout()->addWidget(LBL_MAX_K);
  PanelBinding = panel("PanelBinding", QStringLiteral("Привязка:"));
  ED_LINK = field(PanelBinding, QStringLiteral("ED_LINK"), &TChoose_Object::EditBinding);
  QWidget *volume = panel("PanVOLUME", QStringLiteral("Объемный коэффициент:"));
  ED_VOLUME = field(volume, QStringLiteral("ED_VOLUME"), &TChoose_Object::EditVolume);
  PanCONTYPE = panel("PanCONTYPE", QStringLiteral("Вид строительства:"));
  ED_Construction_Type = field(PanCONTYPE, QStringLiteral("ED_Construction_Type"),
                               &TChoose_Object::EditConstructionType);
  PanSTAGE = panel("PanSTAGE", QString());
  // The row holds nothing but its caption label at this moment, so findChild can only return that
  // one. The pointer is kept because ShowData changes the caption with the estimate's type.
  LBL_STAGE = PanSTAGE->findChild<QLabel *>();
  LBL_STAGE->setText(QStringLiteral("Стадия проектирования:"));
  ED_STAGE = field(PanSTAGE, QStringLiteral("ED_STAGE"), &TChoose_Object::EditStage);
  NetworkPanel = panel("NetworkPanel", QStringLiteral("Параметры линейного сооружения:  Наименование сети:"));
  NetworkName = field(NetworkPanel, QStringLiteral("NetworkName"), &TChoose_Object::EditNetwork);
  NetworkPanel->layout()->addWidget(new QLabel(QStringLiteral("Протяженность сети:"), NetworkPanel));
  NetLength = field(NetworkPanel, QStringLiteral("NetLength"), nullptr);
  OBS_Panel = panel("OBS_Panel", QStringLiteral("Параметры объемного коэффициента  Натуральный показатель:"));
  edKOB_NP = field(OBS_Panel, QStringLiteral("edKOB_NP"), &TChoose_Object::EditKOB);
  OBS_Panel->layout()->addWidget(new QLabel(QStringLiteral("Значение:"), OBS_Panel));
  edKOB = field(OBS_Panel, QStringLiteral("edKOB"), nullptr);
  // There is no object to describe yet; ShowPanels brings the parameters up.
  PanOBJECT_PAREM->hide();

  // The bottom buttons.
  auto *bottom = new QHBoxLayout;
  outer->addLayout(bottom);
  auto *btnParentWindows = new QPushButton(QStringLiteral("Окна"), this);
  btnParentWindows->setObjectName(QStringLiteral("btnParentWindows"));
  connect(btnParentWindows, &QPushButton::clicked, this, [this] { ShowWindowsList(); });
  bottom->addWidget(btnParentWindows);
  bottom->addStretch();
  btnClose = new QPushButton(QStringLiteral("Закрыть без изменений"), this);
  btnClose->setObjectName(QStringLiteral("btnClose"));
  btnSave = new QPushButton(QStringLiteral("Сохранить в смете"), this);
  btnSave->setObjectName(QStringLiteral("btnSave"));
  btnSave->setDefault(true);
  bottom->addWidget(btnClose);
  bottom->addWidget(btnSave);
  connect(btnClose, &QPushButton::clicked, this, &TChoose_Object::CloseWithoutChanges);
  connect(btnSave, &QPushButton::clicked, this, &TChoose_Object::Save);

  // The tree and the list of found rows are two models over the same sM_OBJ. Its current row is
  // what links them, and ApplyFocusedObject reads that row and not a view index.
  m_treeModel = new TMemTreeModel(&sM_OBJ, QStringLiteral("ID"), QStringLiteral("PARENT_ID"), this);
  ObjTree->setModel(m_treeModel);
  // Tied before the handler further down is connected. Qt runs slots in the order of connection,
  // and that handler relies on the table's current row matching the tree's focus.
  m_treeModel->BindCurrentRow(ObjTree->selectionModel());
  m_foundModel = new TMemTableModel(&sM_OBJ, this);
  auto *found = new TFoundRows(this);
  found->setSourceModel(m_foundModel);
  FLT->setModel(found);
  FLT->setSelectionBehavior(QAbstractItemView::SelectRows);
  // Connected after setModel, because setting a model gives the view a new selection model. The
  // row must be mapped back: if the search found table rows 4 and 9, the second line of the list
  // is row 1 in the proxy but row 9 in sM_OBJ.
  connect(FLT->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
          [this, found](const QModelIndex &current) {
            if (current.isValid())
              sM_OBJ.SetRow(found->mapToSource(current).row());
          });
  connect(ObjTree->selectionModel(), &QItemSelectionModel::currentChanged, this,
          [this](const QModelIndex &current) {
            if (m_applying)
              return;
            if (!CanFocusObject()) {
              // The focus goes back where it was.
              m_applying = true;
              ObjTree->setCurrentIndex(m_lastFocus);
              m_applying = false;
              return;
            }
            // Remembered only after the move was allowed, so a refused move can return to the last
            // accepted node.
            m_lastFocus = current;
            currentRowChanged();
          });
  // The norms table belongs to the estimate, which is not known until prepare, so its model is
  // made there.
  m_normsModel = nullptr;
  buildCostPage();
}

// ---- entry points ----

TChoose_Object *TChoose_Object::AddObject(std::unique_ptr<TPObject> aPObject, TPSmeta *aESmeta,
                                          TMemTable *aM_OBJ, TBase_Form *aParent_Form) {
  // The new object belongs to the window until saveAdd hands it to the estimate. If the window
  // closes before that, the object is destroyed with it.
  auto *w = new TChoose_Object(aParent_Form);
  w->m_ownedNew = std::move(aPObject);
  // The pointer is taken from m_ownedNew because aPObject is empty after the move.
  w->prepare(TChooseObjectMode::coAdd, w->m_ownedNew.get(), aESmeta, aM_OBJ);
  return w;
}

TChoose_Object *TChoose_Object::EditObject(TPObject *aPObject, TPSmeta *aESmeta,
                                           TMemTable *aM_OBJ, TBase_Form *aParent_Form) {
  auto *w = new TChoose_Object(aParent_Form);
  // The object stays the estimate's property here and m_ownedNew stays empty. The estimate may
  // therefore delete it while the window is open, which the save methods check for.
  w->prepare(TChooseObjectMode::coEdit, aPObject, aESmeta, aM_OBJ);
  return w;
}

TChoose_Object *TChoose_Object::PasteObject(std::unique_ptr<TPObject> aPObject,
                                            TPSmeta *aESmeta, TMemTable *aM_OBJ,
                                            TBase_Form *aParent_Form) {
  auto *w = new TChoose_Object(aParent_Form);
  // Owned in the same way as an added object, but it arrives with its parameters already set, so
  // prepare keeps them apart from the norm and the grade.
  w->m_ownedNew = std::move(aPObject);
  w->prepare(TChooseObjectMode::coPaste, w->m_ownedNew.get(), aESmeta, aM_OBJ);
  return w;
}

// With AWait the wait window is opened and the construction-cost tables M_SMR and M_SDI are loaded
// too. Pasting passes false and copies just the tree table. The wait window is not closed here:
// the branches of prepare stop it once they have finished their own loading.
void TChoose_Object::copyTables(TMemTable *AM_OBJ, bool AWait) {
  if (AWait && App_Options != nullptr)
    App_Options->WaitWin_Start(parentWidget(), QStringLiteral("Загрузка объектов проектирования..."));
  if (AM_OBJ != nullptr)
    copyTable(*AM_OBJ, sM_OBJ);
  if (AWait) {
    if (App_Options != nullptr)
      App_Options->WaitWin_SetMessage(QStringLiteral("Загрузка норм СМР..."));
    if (ESmeta->MSMR != nullptr)
      copyTable(*ESmeta->MSMR, M_SMR);
    if (App_Options != nullptr)
      App_Options->WaitWin_SetMessage(
          QStringLiteral("Загрузка средних разрядов сложности для СМР..."));
    if (ESmeta->MSDI != nullptr)
      copyTable(*ESmeta->MSDI, M_SDI);
  }
  ObjTree->collapseAll();
  // Model columns have the same numbers as the table's fields, so the field name decides what is
  // shown: NAME stays and the other columns are hidden in both views.
  for (int c = 0; c < m_treeModel->columnCount(); ++c)
    ObjTree->setColumnHidden(c, sM_OBJ.FieldDef(c).Name != QLatin1String("NAME"));
  for (int c = 0; c < m_foundModel->columnCount(); ++c)
    FLT->setColumnHidden(c, sM_OBJ.FieldDef(c).Name != QLatin1String("NAME"));
  const int name = sM_OBJ.FindFieldIndex(QStringLiteral("NAME"));
  if (name >= 0) {
    m_treeModel->setHeaderData(name, Qt::Horizontal,
                               QStringLiteral("Наименование объекта проектирования"));
  }
  ControlList technical;
  for (const char *f : {"ID", "SB", "CHAPT", "PART", "TAB", "OBJECT", "PARENT_ID", "REC_VER", "TYPE"})
    technical << TControlRef(FindViewColumn(ObjTree, QLatin1String(f)));
  // Called after the hiding loops, so that the rights decide last about the service columns.
  ApplyRightsVisibility(technical);
}

// The order matters: the working copy comes first, then the norms grid, then the tables and the
// positioning for the mode, and the fields and panels at the end, when the values they show are
// settled.
void TChoose_Object::prepare(TChooseObjectMode AMode, TPObject *AObject, TPSmeta *AESmeta,
                             TMemTable *AM_OBJ) {
  MODE = AMode;
  OriginalObject = AObject;
  // A guard that expires with the object. It can be tested later without touching OriginalObject,
  // which may be a dangling pointer by then.
  m_originalAlive = AObject->AliveGuard();
  ESmeta = AESmeta;
  WorkObject = std::make_unique<TPObject>(ESmeta);
  WorkObject->CopyFrom(*OriginalObject);
  if (ESmeta->NORMS != nullptr) {
    // This model shows the estimate's own NORMS table and not a copy, so ReadObjectNorms refills
    // the very table the grid displays.
    m_normsModel = new TMemTableModel(ESmeta->NORMS, this);
    NView->setModel(m_normsModel);
    m_normsModel->BindCurrentRow(NView->selectionModel());
    for (int c = 0; c < ESmeta->NORMS->FieldCount(); ++c) {
      const QString n = ESmeta->NORMS->FieldDef(c).Name;
      NView->setColumnHidden(c, !QStringList{"IDNT", "C_VAL", "C_DIFFIC", "C_NZT"}.contains(n));
    }
    connect(NView->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this] {
              // Filling the table also moves its current row. Without the test such a move would
              // be taken as a choice and overwrite the indicator and norm.
              if (!m_applying)
                NormRowChosen();
            });
    // After the rows are read the grid already stands on one of them, taken by nobody: a click
    // on that row moves nothing, so the click itself chooses it too.
    connect(NView, &QAbstractItemView::clicked, this, [this](const QModelIndex &index) {
      if (!m_applying && index.isValid())
        NormRowChosen();
    });
  }
  m_applying = true;
  switch (AMode) {
  case TChooseObjectMode::coAdd:
    copyTables(AM_OBJ, true);
    // Lowered before the object is located, so that a focus move caused by locating it is handled
    // like one made by the user and reads the object's data and norms.
    m_applying = false;
    if (!LocateObject(WorkObject->OBJECT_ID.VGetVar()))
      LogWindowLine(QStringLiteral("---> OBJECT IS NOT LOCATE"));
    if (App_Options != nullptr)
      App_Options->WaitWin_Stop();
    break;
  case TChooseObjectMode::coEdit: {
    LogWindowLine(QStringLiteral("EDITOBJECT > SMETA TYPE : ") + QString::number(ESmeta->CLR.TYP));
    // Unlike in add mode, the flag stays up through the whole loading. Otherwise a norm row that
    // becomes current on the way could replace the values saved in the object.
    copyTables(AM_OBJ, true);
    if (!LocateObject(WorkObject->OBJECT_ID.VGetVar()))
      LogWindowLine(QStringLiteral("---> Объект %1 не найден в дереве").arg(WorkObject->OBJECT_ID.VALUE));
    // The tree handler does not run while the flag is up, so the starting focus is recorded by
    // hand.
    m_lastFocus = ObjTree->currentIndex();
    if (App_Options != nullptr)
      App_Options->WaitWin_SetMessage(QStringLiteral("Загрузка параметров объекта..."));
    ApplyFocusedObject();
    ReadObjectNorms();
    positionCostLists();
    btnSave->setEnabled(true);
    ObjTree->scrollTo(ObjTree->currentIndex(), QAbstractItemView::PositionAtTop);
    if (App_Options != nullptr)
      App_Options->WaitWin_Stop();
    m_applying = false;
    LogWindowLine(WorkObject->SMR_FLAG ? QStringLiteral("WorkObject.SMR_FLAG         : TRUE")
                                       : QStringLiteral("WorkObject.SMR_FLAG         : FALSE"));
    break;
  }
  case TChooseObjectMode::coPaste:
    // The norm and the grade that came with the pasted object are dropped, and RecalcNorm is then
    // called with the calculation date of the estimate that receives it. Without estimate options
    // they remain empty.
    WorkObject->WBList->BaseData->R.NZT.Clear();
    WorkObject->WBList->BaseData->R.RAZ.Clear();
    copyTables(AM_OBJ, false);
    m_applying = false;
    LocateObject(WorkObject->OBJECT_ID.VGetVar());
    if (ESmeta->Options)
      WorkObject->RecalcNorm(ESmeta->Options->DATECALC);
    break;
  default:
    m_applying = false;
    break;
  }
  Tabs->setCurrentWidget(tabObject);
  // The binding row is shown for vsBinding alone. EditConstructionType applies the same rule when
  // the type changes.
  PanelBinding->setVisible(WorkObject->WBList->ConType->CON_TYPE == vsBinding);
  ShowData();
  ShowPanels();
  if (MODE == TChooseObjectMode::coEdit)
    openCostPageOnEdit();
  show();
}

// ---- the tree ----

bool TChoose_Object::LocateObject(const QVariant &AObjectID) {
  // A missing or null id is answered without a search. Callers treat false as an object that is
  // not in the tree, and the window opens all the same.
  if (!AObjectID.isValid() || AObjectID.isNull())
    return false;
  return sM_OBJ.Locate(QStringLiteral("ID"), AObjectID);
}

// A question is asked in add mode alone, and only after the user has changed something, because
// moving to another object there discards the parameters entered. A move in any other mode passes
// freely.
bool TChoose_Object::CanFocusObject() {
  if (MODE != TChooseObjectMode::coAdd || !WorkObject || !WorkObject->MODIFY_FLAG)
    return true;
  if (TMsgW::Question(this, QStringLiteral("Сменить объект")) != bYes)
    return false;
  // The user agreed to lose the changes, so further moves go unasked until an edit handler raises
  // the flag again.
  WorkObject->MODIFY_FLAG = false;
  return true;
}

void TChoose_Object::currentRowChanged() {
  // Edit mode lets the focus move without effect.
  if (MODE != TChooseObjectMode::coAdd && MODE != TChooseObjectMode::coPaste)
    return;
  // The norms are read by the object id that the first call sets, and the panels depend on the
  // section and type it sets, so these three calls cannot be swapped.
  ApplyFocusedObject();
  ReadObjectNorms();
  ShowPanels();
}

void TChoose_Object::ApplyFocusedObject() {
  if (!WorkObject || !sM_OBJ.HasRow())
    return;
  // A node with children is a group and not an object. WorkObject then keeps the last object
  // applied to it.
  const QModelIndex node = m_treeModel->IndexOfTableRow(sM_OBJ.Row());
  if (m_treeModel->rowCount(node) > 0)
    return;
  PanCONTYPE->show();
  PanSTAGE->show();
  TPObject &w = *WorkObject;
  switch (MODE) {
  case TChooseObjectMode::coAdd: {
    TBaseData &bd = *w.WBList->BaseData;
    // What was derived from the previous object is cleared before the new one is read: norm,
    // grade, network, indicator, works and coefficients. Stage, construction type and volume
    // percent are left alone, so they carry over from one object to the next.
    bd.R.NZT.Clear();
    bd.R.RAZ.Clear();
    w.NET_ID.Clear();
    w.NET_SECTION_ID.Clear();
    bd.NP.Clear();
    bd.KOB_ACTIVE = false;
    w.WBList->CoeffList->MAXVALUE = sM_OBJ.FieldByName(QStringLiteral("MAX_K")).Value().isNull()
                                        ? VDouble()
                                        : VDouble(sM_OBJ.FieldByName(QStringLiteral("MAX_K")).AsFloat());
    w.OBJ_CALC = false;
    w.WAList->List.clear();
    w.WRList->List.clear();
    w.WBList->CoeffList->List.clear();
    ReadObjectFromTree();
    // Must follow ReadObjectFromTree, since it is derived from the type of the newly read object.
    w.SMR_FLAG = OType_isUserObject(w.OBJECT_TYPE);
    // Sections 1 to 26 get a reference to the collection: section 3, chapter 1, table 2, item 5
    // gives "ЗАРН 3-2014, табл.1.2, п.5". A section outside that range is marked as an individual
    // object. With no positive item number the text stays as it was.
    if (w.OBJ > 0)
      w.OBJECT_FROM = w.SB >= 1 && w.SB <= 26
                          ? QStringLiteral("ЗАРН %1-2014, табл.%2.%3, п.%4")
                                .arg(w.SB).arg(w.CHAPT).arg(w.TAB).arg(w.OBJ)
                          : QStringLiteral("Индивидуальный объект");
    ShowData();
    break;
  }
  case TChooseObjectMode::coEdit:
    // Refreshes what comes from the collection and leaves the entered and calculated values of the
    // object untouched.
    ReadObjectFromTree();
    break;
  default:
    break;
  }
}

// Copies the table's current row into WorkObject, so the caller must have placed the row first. It
// does not calculate anything.
void TChoose_Object::ReadObjectFromTree() {
  if (!WorkObject || !sM_OBJ.HasRow())
    return;
  TPObject &w = *WorkObject;
  auto f = [this](const char *name) { return sM_OBJ.FieldByName(QLatin1String(name)); };
  w.ID = f("ID").AsInteger();
  // The row's ID fills both numbers; OBJECT_ID is the one used later to locate the object in the
  // tree.
  w.OBJECT_ID = f("ID").AsInteger();
  w.SB = f("SB").AsInteger();
  w.CHAPT = f("CHAPT").AsInteger();
  w.PART = f("PART").AsInteger();
  w.TAB = f("TAB").AsInteger();
  w.OBJ = f("OBJECT").AsInteger();
  if (!f("MAX_K").IsNull())
    w.MAX_K = f("MAX_K").AsFloat();
  w.CATNAME = f("S_NAME").AsString();
  // An existing object keeps the name it has (the user may have given it one).
  if (MODE == TChooseObjectMode::coAdd)
    w.NAME = f("S_NAME").AsString();
  w.OBJECT_TYPE = f("TYPE").AsInteger();
  if (!f("REC_VER").IsNull())
    w.REC_VER = f("REC_VER").AsInteger();
  // The short measure and the indicator name are looked up by id through the data module. Without
  // it the texts keep their former values.
  if (DTA != nullptr) {
    QString text;
    DTA->GetMeasureShortName(f("MEASURE_ID").AsInteger(), text);
    w.MEASURE_TEXT = text;
    // Emptied between the lookups, so that the measure cannot end up as the indicator's name if
    // the second one finds nothing.
    text.clear();
    DTA->GetNatIndicName(f("NAT_INDIC_ID").AsInteger(), text);
    w.NATINDIC_TEXT = text;
  }
  w.WBList->CoeffList->MAXVALUE = w.MAX_K;
}

void TChoose_Object::ReadObjectNorms() {
  if (!WorkObject || ESmeta->NORMS == nullptr || !ESmeta->Options)
    return;
  LogWindowLine(QStringLiteral("NORMS > READ FOR OBJECT_ID : %1").arg(WorkObject->OBJECT_ID.VALUE));
  // The former state is put back instead of plain false, because prepare calls this in edit mode
  // with the flag already up and still needs it afterwards.
  const bool was = m_applying;
  m_applying = true;
  WorkObject->ReadNorms(ESmeta->Options->DATECALC, *ESmeta->NORMS);
  m_applying = was;
}

// ---- the parameters ----

void TChoose_Object::CalcNZT() {
  // Derives norm and grade from the indicator in BaseData, so callers set NP first. The current
  // norm row is remembered here because the calculation works with the same table and may move it;
  // -1 stands for no table.
  TPObject &w = *WorkObject;
  TMemTable *norms = ESmeta->NORMS;
  const int row = norms != nullptr ? norms->Row() : -1;
  LogWindowLine(QStringLiteral("OBJTYPE > ") + QString::number(w.OBJECT_TYPE));
  // Without an indicator there is nothing to calculate from, and the norm, the grade and OBJ_CALC
  // stay as they are.
  if (w.WBList->BaseData->NP.IsNull())
    return;
  QString message;
  if (w.CalcNorm(w.OBJECT_TYPE, message)) {
    LogWindowLine(QStringLiteral("---> ") + message);
    w.OBJ_CALC = true;
    // The base list is calculated before the object as a whole, the same order the save methods
    // follow.
    w.WBList->Calculate();
    w.Calculate();
  } else {
    LogWindowLine(QStringLiteral("---> ") + message);
    w.OBJ_CALC = false;
    // After a failed calculation the old norm would belong to an earlier indicator, so it is
    // emptied and not left beside the new one.
    w.WBList->BaseData->R.NZT.Clear();
    w.WBList->BaseData->R.RAZ.Clear();
  }
  if (norms != nullptr && row >= 0) {
    const bool was = m_applying;
    // Putting the row back looks like a click on the grid. With the flag raised NormRowChosen
    // stays out of it and cannot replace the values just calculated.
    m_applying = true;
    norms->SetRow(row);
    m_applying = was;
  }
}

void TChoose_Object::NormRowChosen() {
  if (!WorkObject || ESmeta->NORMS == nullptr || !ESmeta->NORMS->HasRow())
    return;
  TPObject &w = *WorkObject;
  // For these types a norm row supplies the indicator and the norm together. For the others a
  // click in the grid only looks at the row.
  if (!(OType_isPerUnitNorm(w.OBJECT_TYPE) && OType_isNormRowNP(w.OBJECT_TYPE)))
    return;
  TMemTable &n = *ESmeta->NORMS;
  TBaseData &bd = *w.WBList->BaseData;
  const double val = n.FieldByName(QStringLiteral("C_VAL")).AsFloat();
  const double nzt = n.FieldByName(QStringLiteral("C_NZT")).AsFloat();
  const QString raz = n.FieldByName(QStringLiteral("C_DIFFIC")).AsString();
  const QString idnt = n.FieldByName(QStringLiteral("IDNT")).AsString();
  bd.NP = val;
  bd.R.NZT = nzt;
  bd.R.RAZ = raz;
  // One row is taken as it stands, so both ends of the range are that row: C_VAL 10 with C_NZT 5
  // gives NP, NPMIN and NPMAX of 10, and a norm, NZTMIN and NZTMAX of 5.
  bd.NPMIN = val;
  bd.NPMAX = val;
  bd.NZTMIN = nzt;
  bd.NZTMAX = nzt;
  bd.IDENTMIN = idnt;
  bd.IDENTMAX = idnt;
  // The save methods recalculate for kinds 1 to 3, so 0 makes the chosen row's norm survive
  // saving.
  w.TYPECALC = 0;
  w.Set_ST_Status(ST_CALCULATED);
  ShowData();
  btnSave->setEnabled(true);
  LogWindowLine(QStringLiteral("---> BASEDATA"));
  LogWindowLine(QStringLiteral("NP        : ") + numberText(bd.NP));
  LogWindowLine(QStringLiteral("R.NZT     : ") + numberText(bd.R.NZT));
  LogWindowLine(QStringLiteral("R.RAZ     : ") + raz);
}

void TChoose_Object::EditNP() {
  TPObject &w = *WorkObject;
  TBaseData &bd = *w.WBList->BaseData;
  // Stays unused for a type that takes neither a whole nor a real indicator: ok remains false and
  // the method ends without a change.
  double value = -1;
  bool ok = false;
  TEditText dialog(this);
  const QString caption = QStringLiteral("Введите значение натурального показателя");
  if (OType_isIntegerNP(w.OBJECT_TYPE)) {
    value = dialog.GetInteger(this, caption, QStringLiteral("Значение"),
                              bd.NP.IsNull() ? QVariant() : QVariant(qRound(bd.NP.VALUE)), 350, true);
    ok = dialog.result() == QDialog::Accepted;
  } else if (OType_isRealNP(w.OBJECT_TYPE)) {
    value = dialog.GetDouble(this, caption, QStringLiteral("Значение"), numberText(bd.NP), 350);
    ok = dialog.result() == QDialog::Accepted;
  }
  // Rounded before the test, so 12.344 becomes 12.34, while 0.004 becomes 0 and is refused as not
  // positive.
  value = RoundDigits(2, value);
  if (!ok || value <= 0)
    return;
  bd.NP = value;
  CalcNZT();
  // From 06.02.2023 a reconstruction, renewal, repair, removal or restoration is normed by the
  // cost of construction works; before that day the indicator's norm stands.
  w.ApplyCostBasedRule();
  w.MODIFY_FLAG = true;
  ShowData();
}

void TChoose_Object::EditName() {
  TPObject &w = *WorkObject;
  TEditText dialog(this);
  const QString name = dialog.GetText(this, QStringLiteral("Введите наименование объекта"),
                                      QStringLiteral("Наименование"), w.NAME.VALUE, 350);
  if (dialog.result() != QDialog::Accepted)
    return;
  // The collection's own name stays available in CATNAME.
  w.NAME = name;
  w.MODIFY_FLAG = true;
  ShowData();
}

void TChoose_Object::EditConstructionType() {
  TPObject &w = *WorkObject;
  TVSSelect picker(this);
  const TPConstructionType before = w.WBList->ConType->CON_TYPE;
  const TPConstructionType value = picker.GetConstructionType(before);
  if (picker.result() != QDialog::Accepted)
    return;
  w.SetConstructionType(value);
  // The description holds the answers of the binding dialog, which mean nothing for another type,
  // so it is dropped on leaving vsBinding.
  if (value != vsBinding)
    w.WBList->ConType->ResetDescription();
  PanelBinding->setVisible(value == vsBinding);
  w.MODIFY_FLAG = true;
  ShowData();
}

void TChoose_Object::EditStage() {
  TPObject &w = *WorkObject;
  TStageSelect picker(this);
  // The picker is given the estimate's type besides the current stage, since what is called a
  // stage differs between types, as the caption in ShowData shows.
  const TPStage value = picker.Select(quint8(ESmeta->CLR.TYP), w.WBList->STAGE->STAGE);
  if (picker.result() != QDialog::Accepted)
    return;
  w.SetStage(value);
  w.MODIFY_FLAG = true;
  ShowData();
}

void TChoose_Object::EditBinding() {
  TConType &ct = *WorkObject->WBList->ConType;
  // The dialog exchanges its data as JSON text. A description that is not an object is passed as
  // an empty text, so the dialog starts without earlier answers.
  QString description = ct.DESCRIPTION.is_object() ? Json::Dump(ct.DESCRIPTION) : QString();
  LogWindowLine(QStringLiteral("BINDING > JSON : ") + description);
  TBind dialog(nullptr);
  if (!dialog.DataEdit(TFormView::fvNonFirstView, 31, description))
    return;
  const QString total = Json::MemberText(dialog.RES(), "TOTAL").value_or(QString());
  double value = 0;
  if (total.isEmpty())
    TMsgW::Msg(QStringLiteral("Введите корректные данные..."));
  else
    value = TextFormat::toDouble(total);
  // The whole answer is kept beside the number taken from it, so the next opening can show the
  // entered data again.
  ct.DESCRIPTION = dialog.RES();
  ct.VALUE = value;
  ShowData();
}

void TChoose_Object::EditVolume() {
  TBaseData &bd = *WorkObject->WBList->BaseData;
  TEditParameters p = TEditText::DefaultPercent();
  p.DIGITS = 3;
  p.MIN = 0.0;
  p.MAX = 100.0;
  p.CAPTION_TEXT = QStringLiteral("Коэффициент объема работ (%)");
  p.LABEL_TEXT = QStringLiteral("Введите значение (0..100)");
  const VDouble value = TEditText::Edit_VDouble_P(this, p, bd.PERCENT);
  // Edit_VDouble_P reports through p whether the user confirmed. The returned value alone would
  // not tell a cancel from an emptied field, and an empty percent is stored as such.
  if (p.MODALRESULT != QDialog::Accepted)
    return;
  bd.PERCENT = value;
  WorkObject->MODIFY_FLAG = true;
  ShowData();
}

void TChoose_Object::EditTax() {
  TPObject &w = *WorkObject;
  // The tax share is measured against the indicator, so it cannot be edited before there is one.
  if (w.WBList->BaseData->NP.IsNull())
    return;
  if (TTaxWeight::EditWorkBase(this, w.WBList.get()) == QDialog::Accepted)
    w.MODIFY_FLAG = true;
  ShowData();
}

void TChoose_Object::EditNetwork() {
  TPObject &w = *WorkObject;
  if (!ESmeta->Networks)
    return;
  TFormNetworks form(parentWidget());
  form.setObjectName(parentWidget() != nullptr ? parentWidget()->objectName() + QStringLiteral("_FormNetworks")
                                               : QStringLiteral("_FormNetworks"));
  // The original is read only while its guard is alive; if the estimate has dropped it, an empty
  // section is passed.
  const VInteger base = m_originalAlive.expired() ? VInteger() : OriginalObject->NET_SECTION_ID;
  if (!form.ViewNetworks(ESmeta->Networks.get(), TNetworksFormMode::fmChoose, w.NET_SECTION_ID,
                         base) ||
      form.SelectedNetSection == nullptr)
    return;
  TNetSection &s = *form.SelectedNetSection;
  LogWindowLine(QStringLiteral("NETWORKS > ") + Json::Dump(ESmeta->Networks->JSON));
  // The length of the chosen section becomes the indicator. It has to be set before CalcNZT, which
  // gives up when the indicator is null.
  w.WBList->BaseData->NP = s.LENGTH;
  w.NET_ID = s.Parent->ID;
  w.NET_SECTION_ID = s.ID;
  CalcNZT();
  LogWindowLine(QStringLiteral("NETWORKS > Выбран участок <%1> (ID : %2)")
                    .arg(s.NAME.VALUE, s.ID.ToString()));
  w.MODIFY_FLAG = true;
  ShowData();
}

void TChoose_Object::EditKOB() {
  TPObject &w = *WorkObject;
  TBaseData &bd = *w.WBList->BaseData;
  TEditParameters p = TEditText::DefaultDoubleValue();
  p.DIGITS = 2;
  p.CAPTION_TEXT = QStringLiteral("Введите значение натурального показателя");
  const VDouble value = TEditText::Edit_VDouble_P(this, p, bd.KOB_NP);
  if (p.MODALRESULT != QDialog::Accepted || value.IsNull())
    return;
  bd.KOB_NP = value;
  // The section number and calculation date go along with the value, so the test has to be
  // repeated whenever KOB_NP changes.
  bd.KOB_Test(w.SB, value.VALUE, ESmeta->Options->DATECALC);
  LogWindowLine(QStringLiteral("SET > KOB_NP : %1; KOB_VALUE : %2")
                    .arg(numberText(bd.KOB_NP), numberText(bd.KOB_VALUE)));
  // The value also serves as the main indicator when none was entered, which lets CalcNZT below
  // run. An indicator already present is kept.
  if (bd.NP.IsNull())
    bd.NP = value;
  w.MODIFY_FLAG = true;
  CalcNZT();
  ShowData();
}

void TChoose_Object::ShowData() {
  if (!WorkObject)
    return;
  // Setting the widgets fires their signals, so the flag is raised for the whole refresh. The
  // former state is restored because a caller may hold the flag itself.
  const bool was = m_applying;
  m_applying = true;
  TPObject &w = *WorkObject;
  TBaseData &bd = *w.WBList->BaseData;
  ED_NAME->setText(w.NAME.VALUE);
  NP->setText(numberText(bd.NP));
  LBL_MAX_K->setText(numberText(w.MAX_K));
  OsnCheck->setChecked(bd.CALCBASEDATA);
  if (ESmeta->CLR.TYP == 1)
    LBL_STAGE->setText(QStringLiteral("Стадия проектирования:"));
  else if (ESmeta->CLR.TYP == 2)
    LBL_STAGE->setText(QStringLiteral("Вид обследуемого объекта:"));
  ED_VOLUME->setText(bd.PERCENT.IsNull() ? QString() : numberText(bd.PERCENT) + QStringLiteral("%"));
  // A percent given directly wins. Otherwise it is worked out from the amounts: NPP 25 of NP 200
  // gives 12.5%. A zero or missing indicator leaves the field empty instead of dividing by it.
  if (bd.TAXPERCENT.NotNull())
    ED_NPP->setText(numberText(bd.TAXPERCENT) + QStringLiteral("%"));
  else if (bd.NP.NotNull() && bd.NPP.NotNull() && bd.NP.VALUE != 0)
    ED_NPP->setText(numberText(RoundDigits(2, bd.NPP.VALUE / bd.NP.VALUE * 100)) + QStringLiteral("%"));
  else
    ED_NPP->clear();
  lblNatIndic->setText(w.NATINDIC_TEXT.VALUE);
  lblMeasure->setText(w.MEASURE_TEXT.VALUE);
  NetworkName->clear();
  NetLength->clear();
  if (w.NET_SECTION_ID.NotNull() && ESmeta->Networks && w.NET_ID.NotNull())
    if (const TNet *net = ESmeta->Networks->GetNetByID(w.NET_ID.VALUE)) {
      // These are the name and length of the whole network, while NP holds the length of the
      // chosen section, so the two lengths may differ.
      NetworkName->setText(net->NAME.VALUE);
      NetLength->setText(numberText(net->LENGTH));
    }
  ED_Construction_Type->setText(ConstructionTypeText(w.WBList->ConType->CON_TYPE));
  ED_STAGE->setText(StageText(w.WBList->STAGE->STAGE));
  ED_LINK->setText(numberText(w.WBList->ConType->VALUE));
  ED_NZT->setText(numberText(bd.R.NZT));
  ED_RAZ->setText(bd.R.RAZ.VALUE);
  edKOB_NP->setText(numberText(bd.KOB_NP));
  edKOB->setText(numberText(bd.KOB_VALUE));
  // Coefficients and works are the collection's: offered while a collection object is added.
  const bool pages = MODE == TChooseObjectMode::coAdd && !OType_isUserObject(w.OBJECT_TYPE);
  for (QPushButton *b : {btnKoeff, btnAddWork, btnRelWork})
    b->setEnabled(pages);
  ShowCostData();
  m_applying = was;
}

void TChoose_Object::ShowPanels() {
  if (!WorkObject)
    return;
  const TPObject &w = *WorkObject;
  PanOBJECT_PAREM->show();
  // The volume coefficient fields are offered for section 18 alone.
  OBS_Panel->setVisible(w.SB == 18);
  NetworkPanel->setVisible(OType_isNetwork(w.OBJECT_TYPE));
  // For these types the indicator comes from a norm row or a network section, through
  // NormRowChosen or EditNetwork, so typing it in is switched off along with its button.
  const bool fixed = OType_isNormRowNP(w.OBJECT_TYPE) || OType_isNetwork(w.OBJECT_TYPE);
  NP->setEnabled(!fixed);
  if (QPushButton *b = ButtonOf(QStringLiteral("NP")))
    b->setEnabled(!fixed);
}

// ---- search ----

void TChoose_Object::Search(const QString &AText) {
  // Collects table rows whose name contains the text in any letter case, in table order. An empty
  // text is contained in every name and so finds all the objects.
  const QString text = AText.trimmed();
  edSearch->setText(text);
  edAdvSearch->setText(text);
  FoundRows.clear();
  // Stands before the first hit, so the first FindNext lands on number 0. The search itself does
  // not move the tree's focus.
  FoundAt = -1;
  const int name = sM_OBJ.FindFieldIndex(QStringLiteral("NAME"));
  const int object = sM_OBJ.FindFieldIndex(QStringLiteral("OBJECT"));
  if (name >= 0 && object >= 0)
    for (int row = 0; row < sM_OBJ.RecordCount(); ++row)
      if (sM_OBJ.CellValue(row, object).toInt() > 0 &&
          sM_OBJ.CellValue(row, name).toString().contains(text, Qt::CaseInsensitive))
        FoundRows << row;
  // The cast relies on buildWindow, which gives FLT a TFoundRows as its model; another model there
  // would need another way in.
  static_cast<TFoundRows *>(FLT->model())->SetRows(FoundRows);
}

void TChoose_Object::FindNext() {
  if (FoundRows.isEmpty())
    return;
  // Stops at the last hit and does not wrap: with three hits, repeated calls give 0, 1, 2, 2.
  FoundAt = FoundAt + 1 < FoundRows.size() ? FoundAt + 1 : FoundRows.size() - 1;
  // This moves the real focus of the tree, so in add mode the object is chosen as if it had been
  // clicked, with the same question about unsaved changes.
  ObjTree->setCurrentIndex(m_treeModel->IndexOfTableRow(FoundRows.at(FoundAt)));
}

void TChoose_Object::FindPrev() {
  if (FoundRows.isEmpty())
    return;
  // Stays at 0 at the beginning, and also goes there when no hit has been visited yet.
  FoundAt = FoundAt > 0 ? FoundAt - 1 : 0;
  ObjTree->setCurrentIndex(m_treeModel->IndexOfTableRow(FoundRows.at(FoundAt)));
}

void TChoose_Object::ToggleAdvancedSearch() {
  FindPanel->setVisible(!FindPanel->isVisible());
  // The button follows the panel's state, so the two agree even when the panel was closed by its
  // own button.
  btnFindAdv->setChecked(FindPanel->isVisible());
  edAdvSearch->setText(edSearch->text());
}

// ---- saving ----

void TChoose_Object::Save() {
  // The mode decides where the result goes. The window closes afterwards whatever the branch did,
  // even if it returned early because there was nothing to save into.
  switch (MODE) {
  case TChooseObjectMode::coAdd:
  case TChooseObjectMode::coPaste:
    saveAdd();
    break;
  case TChooseObjectMode::coEdit:
    saveEdit();
    break;
  case TChooseObjectMode::coEditCoeff:
  case TChooseObjectMode::coEditAddWork:
  case TChooseObjectMode::coEditRelWork:
    saveList();
    break;
  }
  close();
}

void TChoose_Object::saveAdd() {
  TPObject &w = *WorkObject;
  if (MODE == TChooseObjectMode::coPaste) {
    // An object may be pasted without an indicator. It is then marked as not calculated instead of
    // keeping the status it was copied with.
    if (w.WBList->BaseData->NP.IsNull()) {
      w.WBList->Set_ST_Status(ST_NOT_CALCULATED);
      w.WBList->BaseData->Set_ST_Status(ST_NOT_CALCULATED);
    }
    if (w.TYPECALC >= 1 && w.TYPECALC <= 3 && !w.SMR_FLAG)
      CalcNZT();
  }
  TPObject *o = OriginalObject;
  TPSmeta *target = o->Parent;
  // Without a parent estimate, or once the object has been handed over, there is nothing to add
  // to.
  if (target == nullptr || !m_ownedNew)
    return;
  // The expanded nodes are stored before the tree is changed and restored as the last step, so the
  // user finds it as it was.
  target->fOBL_ExpandsSave();
  o->CopyFrom(w);
  WorkObject.reset();
  o->WBList->Calculate();
  o->Calculate();
  // A pasted object may carry the number of the one it came from. The new number is given after
  // CopyFrom, so the copy cannot overwrite it.
  o->UID = target->NewObjectUID();
  // Ownership passes to the estimate. The raw pointer o stays usable below because the object
  // itself does not move in memory.
  target->Add(std::move(m_ownedNew));
  target->RedrawObject(*o, o->GetIDByIndex(QString::number(oiObject)));
  target->fOBL_SetModified();
  target->fOBL_DoSummary();
  target->fOBL_ExpandsRestore();
}

void TChoose_Object::saveEdit() {
  // The estimate may have dropped the object while the window was open.
  if (m_originalAlive.expired()) {
    // The pointer no longer leads to an object, so it is cleared before the message opens and lets
    // other events run.
    OriginalObject = nullptr;
    TMsgW::Error(this, QStringLiteral("Объект удален"));
    return;
  }
  TPObject &w = *WorkObject;
  if (w.WBList->BaseData->NP.IsNull())
    TMsgW::Error(this, QStringLiteral("Натуральный показатель отсутствует"));
  // Kinds 1 to 3 are recalculated with the current data before being stored. A directly chosen row
  // has kind 0 and is skipped, as are objects with SMR_FLAG.
  if (w.TYPECALC >= 1 && w.TYPECALC <= 3 && !w.SMR_FLAG)
    CalcNZT();
  TPObject *o = OriginalObject;
  TPSmeta *target = o->Parent;
  if (target == nullptr)
    return;
  target->fOBL_ExpandsSave();
  o->CopyFrom(w);
  // The working copy has done its duty once it is copied over; from here on the totals are
  // calculated on the original.
  WorkObject.reset();
  // Calculated from the inside out: the base list, the additional works, the object and then the
  // whole estimate, since each total builds on the ones before it.
  o->WBList->Calculate();
  o->WAList->CalculateMethod2();
  o->Calculate();
  target->Calculate();
  target->RedrawObject(*o, o->GetIDByIndex(QString::number(oiBaseData)));
  target->fOBL_SetModified();
  target->fOBL_DoSummary();
  target->fOBL_ExpandsRestore();
}

void TChoose_Object::saveList() {
  if (m_originalAlive.expired()) {
    OriginalObject = nullptr;
    TMsgW::Error(this, QStringLiteral("Объект удален"));
    return;
  }
  // Taken out of the member, so WorkObject is already null while the estimate is being updated,
  // yet the data lives until this method ends.
  const std::unique_ptr<TPObject> work = std::move(WorkObject);
  if (MODE == TChooseObjectMode::coEditCoeff)
    ObjectCoeffs::SaveCoeffList(*OriginalObject, *work);
  else
    ObjectWorks::SaveWorkList(*OriginalObject, *work,
                              MODE == TChooseObjectMode::coEditRelWork ? wcRelated : wcAdditional);
}

void TChoose_Object::CloseWithoutChanges() {
  // Dropping the working copy is the whole undo, since the original has not been written to. An
  // object that was being added goes with the window.
  WorkObject.reset();
  close();
}
