/*
 * Picks a design stage from a list that depends on the calculation type. Select fills LStage, puts
 * its cursor on the caller's stage and runs the shared picker; btnSelectClick turns the current
 * row's ID into Selected.
 */
#include "FStageSelect.h"

#include "FObjectDialogs.h"
#include "FSlotGuard.h"
#include "MemTableModels.h"
#include "UInterfaceHelpers.h"
#include "UObjectDialogs.h"

#include <QPushButton>
#include <QTableView>

namespace {
const TGridColumn kStageColumns[] = {{"TEXT", "Стадия проектирования"}};
} // namespace

// ---- stage ----

TStageSelect::TStageSelect(QWidget *AOwner) : QDialog(AOwner) {
  setObjectName(QStringLiteral("TStageSelect"));
  setWindowTitle(QStringLiteral("Стадия проектирования"));
  // The table is defined before PickerGrid builds the model and columns on it.
  ObjectPickers::DefineList(LStage);
  ViewStage = ObjectDialogs::PickerGrid(this, QStringLiteral("ViewStage"), LStage, m_model,
                                        kStageColumns, btnCancel, btnSelect);
  GuardedConnect(btnSelect, &QPushButton::clicked, this, QStringLiteral("Выбрать"),
                 [this] { btnSelectClick(); });
}

void TStageSelect::FillList(quint8 ACalcType) {
  const QString caption = ObjectPickers::FillStages(LStage, ACalcType);
  // An empty caption keeps the title already shown.
  if (!caption.isEmpty())
    setWindowTitle(caption);
}

void TStageSelect::btnSelectClick() {
  if (LStage.Row() < 0) {
    reject();
    return;
  }
  Selected = TPStage(LStage.FieldByName(QStringLiteral("ID")).AsInteger());
  accept();
}

TPStage TStageSelect::Select(quint8 ACalcType, TPStage AStage) {
  FillList(ACalcType);
  // A stage missing from the list leaves Selected alone; an accepted run overwrites it anyway.
  if (LStage.Locate(QStringLiteral("ID"), int(AStage)))
    Selected = AStage;
  if (ObjectDialogs::RunPicker(this, ViewStage, LStage, btnSelect) == QDialog::Accepted)
    return Selected;
  return AStage;
}
