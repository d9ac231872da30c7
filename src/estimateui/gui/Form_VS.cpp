/*
 * Shows a list of construction types in a modal grid and returns the one picked. The constructor
 * defines the table and builds the grid on it. Each GetConstructionType call then refills the
 * table, puts the cursor on the current type and runs the picker.
 */
#include "Form_VS.h"

#include "FObjectDialogs.h"
#include "FSlotGuard.h"
#include "MemTableModels.h"
#include "UInterfaceHelpers.h"
#include "UObjectDialogs.h"
#include "UPrompts.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

namespace {
// Only TEXT is displayed; the ID column stays in the table and is what GetConstructionType reads
// back.
const TGridColumn kVSColumns[] = {{"TEXT", "Вид строительства"}};
} // namespace

// ---- construction type ----

TVSSelect::TVSSelect(QWidget *AOwner) : QDialog(AOwner) {
  setObjectName(QStringLiteral("TVSSelect"));
  setWindowTitle(QStringLiteral("Вид строительства"));
  ObjectPickers::DefineList(VS);
  // btnSelect is null until this call sets it, so the connection below has to come after.
  FLT = ObjectDialogs::PickerGrid(this, QStringLiteral("FLT"), VS, m_model, kVSColumns, btnCancel,
                                  btnSelect);
  GuardedConnect(btnSelect, &QPushButton::clicked, this, QStringLiteral("Выбрать"),
                 [this] { accept(); });
}

void TVSSelect::FillList() {
  ObjectPickers::FillConstructionTypes(VS);
}

// Escape is routed through the cancel button and stops here, so QDialog's own Escape handling does
// not run as well.
void TVSSelect::keyPressEvent(QKeyEvent *event) {
  if (event->key() == Qt::Key_Escape) {
    btnCancel->click();
    return;
  }
  QDialog::keyPressEvent(event);
}

TPConstructionType TVSSelect::GetConstructionType(TPConstructionType Selected) {
  FillList();
  // Has to follow FillList, since the row to stand on must already be in the table.
  VS.Locate(QStringLiteral("ID"), int(Selected));
  // The row check covers an accepted window with no current row, such as an empty list: Selected
  // is then returned unchanged.
  if (ObjectDialogs::RunPicker(this, FLT, VS, btnSelect) == QDialog::Accepted && VS.Row() >= 0)
    return TPConstructionType(VS.FieldByName(QStringLiteral("ID")).AsInteger());
  return Selected;
}
