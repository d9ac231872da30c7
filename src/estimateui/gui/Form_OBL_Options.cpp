// The estimate editor's actions on the whole estimate: the estimate file, the totals window, the
// estimate parameters with the recalculation they call for, and the chapter picker.

#include "Form_OBL.h"

#include "Datamodule.h"
#include "FOptions.h"
#include "FSelectPartSSR.h"
#include "FSlotGuard.h"
#include "Form_InfoSmeta.h"
#include "JsonFacade.h"
#include "UApp_Options.h"
#include "UInterfaceHelpers.h"
#include "ULogStrings.h"
#include "UOType.h"
#include "UPObject.h"
#include "UPSmeta.h"

#include <QAction>
#include <QToolBar>
#include <QToolButton>
#include <QTreeView>

namespace {
// Writes to the application's log, which is separate from the log window that LogWindowLine feeds.
// Without a log the text is dropped.
void appLog(const QString &AText) {
  if (PLogStrings *log = AppLog())
    log->Add(AText);
}
} // namespace

// Connects the whole-estimate actions from one table. A null Button means the action is made
// visible and connected but gets no tool bar button, as with acSmetaOptions.
void TOBL::wireEstimateActions() {
  const struct {
    const char *Action;
    const char *Button;
    void (TOBL::*Handler)();
  } actions[] = {{"caSaveToFile", "btnSaveToFile", &TOBL::caSaveToFileExecute},
                 {"caLoadFromFile", "btnLoadFromFile", &TOBL::caLoadFromFileExecute},
                 {"acSmetaOptions", nullptr, &TOBL::acSmetaOptionsExecute},
                 {"acInfoSmeta", "btnInfoSmeta", &TOBL::acInfoSmetaExecute}};
  for (const auto &spec : actions) {
    QAction *a = Action(QLatin1String(spec.Action));
    a->setVisible(true);
    GuardedConnect(a, &QAction::triggered, this, a->text(),
                   [this, h = spec.Handler] { (this->*h)(); });
    if (spec.Button != nullptr) {
      ToolBar->addAction(a);
      if (QWidget *b = ToolBar->widgetForAction(a))
        b->setObjectName(QLatin1String(spec.Button));
    }
  }
  QAction *info = Action(QStringLiteral("acInfoSmeta"));
  info->setCheckable(true);
  info->setShortcut(QKeySequence(Qt::Key_F11));
  info->setShortcutContext(Qt::WindowShortcut);
  // A shortcut works only through a widget that holds its action, so the action is added to the
  // editor itself, giving F11 the whole window as its range.
  addAction(info);
}

// ---- totals ----

void TOBL::acInfoSmetaExecute() {
  // Whether the totals window exists decides the direction of the toggle, not the check mark: Qt
  // has already flipped the mark of a checkable action by the time this runs. Both branches
  // therefore set the mark explicitly.
  QAction *action = Action(QStringLiteral("acInfoSmeta"));
  if (AInfoSmeta) {
    action->setChecked(false);
    delete AInfoSmeta.data();
    return;
  }
  action->setChecked(true);
  AInfoSmeta = new TInfoSmeta(this);
  // Closed by its own frame, it goes as when toggled off.
  AInfoSmeta->setAttribute(Qt::WA_DeleteOnClose);
  // The window can also be destroyed while the editor is being torn down, when the action may
  // already be gone. The guarded pointer turns that case into a no-op.
  const QPointer<QAction> guarded(action);
  connect(AInfoSmeta.data(), &QObject::destroyed, this, [guarded] {
    if (guarded)
      guarded->setChecked(false);
  });
  ShowInfoSmeta();
}

void TOBL::ShowInfoSmeta() {
  // Does nothing while the totals window is closed, so callers needn't check for it.
  if (AInfoSmeta)
    AInfoSmeta->SmetaShow(WorkSmeta, this);
}

// ---- parameters ----

void TOBL::acSmetaOptionsExecute() {
  if (!Smeta)
    return;
  // The expansion state is cleared and saved afresh before the dialog, because the redraw rebuilds
  // what the tree shows. Painting is off from the redraw until the state is restored, which hides
  // the collapsed stage in between. A cancelled dialog goes the same way.
  TreeExpands->Clear();
  TreeExpands->Save();
  const int cursor = CursorID();
  ViewOptions();
  Tree->setUpdatesEnabled(false);
  Smeta->Redraw(quintptr(cursor));
  TreeExpands->Restore();
  Tree->setUpdatesEnabled(true);
}

void TOBL::ViewOptions() {
  if (!Smeta)
    return;
  // The dialog edits the estimate's options in place, and their _CHANGED flags then select the
  // follow-up steps. Cost and date are applied before btnRecalcClick, so that one full
  // recalculation picks up everything.
  POptions &o = *Smeta->Options;
  {
    TFormOptions form(this);
    if (form.View(o) != QDialog::Accepted)
      return;
  }
  Smeta->RecalcSSR();
  if (o.COST_CHANGED) {
    appLog(QStringLiteral("---> Стоимость чел-дн изменена на : ") + o.COST.ToString());
    Smeta->ApplyCost(o.COST);
  }
  // A changed rate is only logged here; the unconditional recalculation below takes it into
  // account.
  if (o.NDS_CHANGED)
    LogWindowLine(QStringLiteral("---> НДС/УСН изменен на : ") + o.NDS.ToString());
  if (o.USN_CHANGED) {
    appLog(QStringLiteral("---> УСН флаг изменен"));
    FieldsShowByUSN();
  }
  if (o.DATECALC_CHANGED) {
    appLog(QStringLiteral("---> Дата расчета изменена на : ") + o.DATECALC.ToString());
    Smeta->SetDateCalc(o.DATECALC.VALUE);
    appLog(QStringLiteral("---> Перезагрузка списка объектов на дату расчета : %1")
               .arg(o.DATECALC.ToString()));
    // The object table depends on the calculation date, so it is reloaded before the objects are
    // recalculated. For TYP 1 the local objects are appended again, because they are added
    // separately after each load.
    if (DTA != nullptr && WorkSmeta != nullptr) {
      DTA->GetTable_Objects(WorkSmeta->TYP, M_OBJ, o.DATECALC);
      if (WorkSmeta->TYP == 1)
        DTA->Loc_Objects_AppendToTree(M_OBJ);
    }
  }
  btnRecalcClick();
  // The JSON is regenerated from the option fields first; otherwise the log line would show the
  // values from before the dialog.
  o.JSGenerate();
  LogWindowLine(QStringLiteral("---> OPTIONS : ") + Json::Dump(o.JSON));
  ShowCaption();
  SetModified(true);
}

void TOBL::btnRecalcClick() {
  if (!Smeta)
    return;
  Smeta->NORMS = &NORMS;
  const TDate date = Smeta->Options->DATECALC.VALUE;
  // User objects are left out of the per-object recalculation and keep their own figures.
  // Calculate still runs over the whole estimate afterwards, so it has to come after this loop.
  for (const auto &o : Smeta->List)
    if (!OType_isUserObject(o->OBJECT_TYPE))
      o->Recalc(date);
  Smeta->Calculate();
  DoSummary();
  SetModified(true);
}

// ---- chapters ----

bool TOBL::ChangePartSSR(const VInteger &AIndex, VInteger &Result) {
  // The index serves as both input and output of the picker. An unset AIndex opens it at 0;
  // choosing 3 then sets Result to 3 and marks the estimate modified. On cancel Result and the
  // modified flag are left alone.
  int index = AIndex.NotNull() ? AIndex.VALUE : 0;
  LogWindowLine(QStringLiteral("---> CURRENT INDEX : ") + QString::number(index));
  TSelectPartSSR picker(this);
  if (!picker.Select(index))
    return false;
  Result.VSet(index);
  SetModified(true);
  LogWindowLine(QStringLiteral("---> SELECTED INDEX : ") + QString::number(index));
  return true;
}
