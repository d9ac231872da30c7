/*
 * Shows one register's rows and gives the chosen row's id and name back to the caller. The
 * constructor copies a data module table's structure into Rows, has it filled for the filter and
 * puts a grid over it. Choosing reads the current row of Rows, keeps its id and name and accepts
 * the dialog. Pick runs the whole exchange on a dialog that lives on its stack, so the results are
 * copied out before it returns.
 */
#include "Form_CalcPicker.h"

#include "Datamodule.h"
#include "MemTableModels.h"
#include "UApp_Options.h"
#include "UInterfaceHelpers.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

namespace {
// Without App_Options the id is 0, and the lists are then asked for user 0.
int currentUser() {
  return App_Options ? App_Options->Act_User.ID : 0;
}
} // namespace

TCalcPicker::TCalcPicker(TCalcListFilter AFilter, QWidget *AParent)
    : QDialog(AParent), m_filter(AFilter) {
  setObjectName(QStringLiteral("TCalcPicker"));
  setWindowTitle(QStringLiteral("Выбор: ") + FilterCaption(AFilter));
  resize(600, 420);
  // The register's own list: every object (each user sees every object); contracts and
  // customers the user may view.
  if (DTA) {
    // Each case gives Rows its fields and opens it before the list call that receives it. Without
    // DTA the switch is skipped and the window is still built.
    switch (AFilter) {
    case clfObject:
      Rows.CopyStructure(DTA->M_ConstrObject);
      Rows.Open();
      DTA->Loc_ConstrObjects_List(currentUser(), Rows);
      break;
    case clfContract:
      Rows.CopyStructure(DTA->M_Contracts);
      Rows.Open();
      DTA->Loc_Contracts_List(currentUser(), Rows);
      break;
    case clfCustomer:
      Rows.CopyStructure(DTA->M_Customers);
      Rows.Open();
      DTA->Loc_Customers_List(currentUser(), Rows);
      break;
    }
  }
  auto *layout = new QVBoxLayout(this);
  Grid = new QTableView(this);
  UseWrappedCaptions(Grid);
  Grid->setObjectName(QStringLiteral("Grid"));
  m_model = new TMemTableModel(&Rows, this);
  Grid->setModel(m_model);
  Grid->setSelectionBehavior(QAbstractItemView::SelectRows);
  Grid->setSelectionMode(QAbstractItemView::SingleSelection);
  Grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
  Grid->verticalHeader()->hide();
  // The other columns are only hidden: RowID still reads ID from Rows. This has to follow
  // setModel, because the header has no sections before that.
  for (int c = 0; c < Rows.FieldCount(); ++c)
    Grid->setColumnHidden(c, c != nameColumn());
  Grid->horizontalHeader()->setStretchLastSection(true);
  // Comes after setModel, which gives the view a new selection model; one taken earlier would no
  // longer be the grid's.
  m_model->BindCurrentRow(Grid->selectionModel());
  layout->addWidget(Grid);
  auto *buttons = new QHBoxLayout;
  buttons->addStretch(1);
  btnChoose = new QPushButton(QStringLiteral("Выбрать"), this);
  btnChoose->setObjectName(QStringLiteral("btnChoose"));
  btnChoose->setDefault(true);
  btnCancel = new QPushButton(QStringLiteral("Отмена"), this);
  btnCancel->setObjectName(QStringLiteral("btnCancel"));
  buttons->addWidget(btnChoose);
  buttons->addWidget(btnCancel);
  layout->addLayout(buttons);
  connect(btnChoose, &QPushButton::clicked, this, &TCalcPicker::Choose);
  connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
  connect(Grid, &QTableView::doubleClicked, this, &TCalcPicker::Choose);
}

TCalcPicker::~TCalcPicker() = default;

QString TCalcPicker::FilterCaption(TCalcListFilter AFilter) {
  switch (AFilter) {
  case clfContract:
    return QStringLiteral("Договор");
  case clfCustomer:
    return QStringLiteral("Заказчик");
  case clfObject:
    break;
  }
  return QStringLiteral("Объект строительства");
}

int TCalcPicker::nameColumn() const {
  // Contracts and customers carry the name their list made for showing.
  const int view = Rows.FindFieldIndex(QStringLiteral("View_Name"));
  // An object shows NAME even if View_Name exists; the other two fall back to NAME when View_Name
  // is absent.
  return view >= 0 && m_filter != clfObject ? view : Rows.FindFieldIndex(QStringLiteral("NAME"));
}

int TCalcPicker::RowCount() const {
  return Rows.RecordCount();
}

int TCalcPicker::RowID(int ARow) const {
  return Rows.CellValue(ARow, Rows.FindFieldIndex(QStringLiteral("ID"))).toInt();
}

QString TCalcPicker::RowName(int ARow) const {
  const QString shown = Rows.CellValue(ARow, nameColumn()).toString();
  // The fallback works per row: a contract whose View_Name is empty is still listed under its
  // NAME.
  return shown.isEmpty() ? Rows.CellValue(ARow, Rows.FindFieldIndex(QStringLiteral("NAME"))).toString()
                         : shown;
}

// The match is exact and case-sensitive, and runs on RowName, so a row without a View_Name is
// found by its NAME.
bool TCalcPicker::Focus(const QString &AName) {
  for (int r = 0; r < RowCount(); ++r)
    if (RowName(r) == AName)
      return Rows.SetRow(r);
  return false;
}

void TCalcPicker::Choose() {
  const int row = Rows.Row();
  // This also covers an empty register; the dialog then stays open.
  if (row < 0 || row >= RowCount())
    return;
  m_chosenID = RowID(row);
  m_chosenName = RowName(row);
  accept();
}

bool TCalcPicker::Pick(TCalcListFilter AFilter, QWidget *AParent, int ACurrentID, int &AID,
                       QString &AName) {
  TCalcPicker picker(AFilter, AParent);
  if (ACurrentID > 0)
    picker.Rows.Locate(QStringLiteral("ID"), ACurrentID);
  TPromptRequest request;
  request.Kind = TPromptKind::Window;
  request.Caption = picker.windowTitle();
  request.Text = FilterCaption(AFilter);
  // An answer names the row to take.
  const int result = RunModal(&picker, request, [&picker](const TPromptAnswer &answer) {
    if (!picker.Focus(answer.Text))
      return false;
    picker.Choose();
    return true;
  });
  // The caller's AID and AName are written only after an accepted choice with an id above 0, so a
  // cancel leaves them as they were.
  if (result != QDialog::Accepted || picker.m_chosenID <= 0)
    return false;
  AID = picker.m_chosenID;
  AName = picker.m_chosenName;
  return true;
}
