// The estimate editor's actions on design objects and networks.

#include "Form_OBL.h"

#include "Datamodule.h"
#include "FDtaLayouts.h"
#include "FSlotGuard.h"
#include "Form_Choose_Object.h"
#include "Form_MsgW.h"
#include "Form_Networks.h"
#include "JsonFacade.h"
#include "UApp_Options.h"
#include "UObjectClipboard.h"
#include "UPObject.h"
#include "UPSmeta.h"

#include <QAction>
#include <QColor>
#include <QToolBar>

// Each handler is kept as a member pointer beside the name of its action, so one loop makes them
// all visible and connects them. A new action needs an entry here and a name that Action() can
// find, because the result is used directly.
void TOBL::wireObjectActions() {
  const std::pair<const char *, void (TOBL::*)()> objectActions[] = {
      {"caAddObject", &TOBL::caAddObjectExecute},
      {"caEditObject", &TOBL::caEditObjectExecute},
      {"caCopyObject", &TOBL::caCopyObjectExecute},
      {"caPasteObject", &TOBL::caPasteObjectExecute},
      {"caEditCoeff", &TOBL::caEditCoeffExecute},
      {"caListAddWork", &TOBL::caListAddWorkExecute},
      {"caListRelWork", &TOBL::caListRelWorkExecute}};
  for (const auto &[name, handler] : objectActions) {
    QAction *a = Action(QLatin1String(name));
    a->setVisible(true);
    // The handler is captured by value, so the connection doesn't depend on the local table, which
    // is gone once this method returns.
    GuardedConnect(a, &QAction::triggered, this, a->text(), [this, handler] { (this->*handler)(); });
  }
  for (const char *name : {"caCopyObject", "caPasteObject"})
    ToolBar->addAction(Action(QLatin1String(name)));
  QAction *networks = Action(QStringLiteral("acNetworks"));
  networks->setVisible(true);
  ToolBar->addAction(networks);
  // A tool bar makes the button for an action when the action is added, so the button can be
  // looked up and named only after addAction.
  if (auto *b = ToolBar->widgetForAction(networks))
    b->setObjectName(QStringLiteral("btnNetworks"));
  GuardedConnect(networks, &QAction::triggered, this, QStringLiteral("Сети"),
                 [this] { acNetworksExecute(); });
}

// The order matters: expansion state and focused row are taken before the dialog, and put back
// after the redraw. The row is remembered by its ID, not its position, so it can be found again in
// the redrawn tree. The redraw runs even when nothing was changed.
void TOBL::acNetworksExecute() {
  if (!Smeta)
    return;
  SaveNodeExp();
  const int cursor = CursorID();
  bool changed = false;
  {
    TFormNetworks form(this);
    form.setWindowTitle(QStringLiteral("Выбор сети"));
    if (DTA != nullptr)
      DtaLayouts::RestoreFormPos(*DTA, &form);
    form.ViewNetworks(Smeta->Networks.get(), TNetworksFormMode::fmEdit, VInteger(), VInteger());
    // Read while the form still exists: it is destroyed at the end of this block, before any
    // recalculation starts. The window position is saved whether or not the networks changed.
    changed = form.Changed();
    if (DTA != nullptr)
      DtaLayouts::SaveFormPos(*DTA, &form);
  }
  if (changed) {
    SetModified(true);
    LogWindowLine(QString());
    LogWindowLine(QStringLiteral("---> NETWORKS"));
    LogWindowLine(Json::Dump(Smeta->Networks->JSON));
    LogWindowLine(QString());
    // The networks are checked first, so the objects recalculated next work with the checked
    // state.
    Smeta->CheckNetworks();
    RecalcNetworkObjects();
  }
  Smeta->Redraw(quintptr(cursor));
  RestoreNodeExp();
  OL.Locate(QStringLiteral("ID"), cursor);
}

// Recalculates just the objects tied to a network, at the estimate's calculation date. Calculate
// must follow the loop, since it works on the estimate as a whole and needs the new object
// results; DoSummary then refreshes the totals.
void TOBL::RecalcNetworkObjects() {
  App_Options->WaitWin_Start(this, true);
  App_Options->WaitWin_SetMessage(QStringLiteral("Перерасчет сетевых объектов"),
                                  QColor(Qt::darkBlue));
  for (const auto &o : Smeta->List)
    if (o->isNetwork())
      o->Recalc(Smeta->Options->DATECALC.VALUE);
  Smeta->Calculate();
  App_Options->WaitWin_Stop();
  DoSummary();
}

// The new object is built outside the estimate and handed over to the chooser, which owns it from
// then on. Nothing is added to the estimate's list here.
void TOBL::caAddObjectExecute() {
  if (!Smeta || !ESmeta)
    return;
  auto object = std::make_unique<TPObject>(Smeta.get());
  object->Init();
  TPObject *focused = nullptr;
  // The focused object's OBJECT_ID gives the chooser a starting point. With no object in focus the
  // ID is made null, not left at what Init set.
  if (GetObjectByClass(focused) != nullptr)
    object->OBJECT_ID = focused->OBJECT_ID;
  else
    object->OBJECT_ID.Clear();
  TChoose_Object::AddObject(std::move(object), ESmeta.get(), &M_OBJ, this);
}

void TOBL::caEditObjectExecute() {
  TPObject *o = nullptr;
  // The order of the tests counts: GetObjectByClass fills o, and isObjectLocked may read it only
  // after that. A locked object ends the action silently, while a deleted one gets a message.
  if (!Smeta || !ESmeta || GetObjectByClass(o) == nullptr || isObjectLocked(o))
    return;
  if (isObjectDeleted(o)) {
    TMsgW::Error(this, QStringLiteral("Объект удален"));
    return;
  }
  TChoose_Object::EditObject(o, ESmeta.get(), &M_OBJ, this);
}

void TOBL::caCopyObjectExecute() {
  TPObject *o = nullptr;
  if (GetObjectByClass(o) == nullptr)
    return;
  if (!TObjectClipboard::Copy(App_Options, *o))
    return;
  TMsgW::Info(this, QStringLiteral("Объект:") + o->NAME.VALUE +
                        QStringLiteral(" скопирован в буфер обмена"));
  TreeSelectionChanged();
}

void TOBL::caPasteObjectExecute() {
  const TPObject *copied = TObjectClipboard::Copied(App_Options);
  if (!Smeta || !ESmeta || copied == nullptr)
    return;
  // The clipboard's object is const and stays where it is; the estimate gets a separate copy, so
  // the same object can be pasted repeatedly.
  auto object = std::make_unique<TPObject>(Smeta.get());
  object->CopyFrom(*copied);
  object->WBList->BaseData->NP.Clear();
  // The network and section IDs tie the source object to particular networks. They are dropped so
  // that the copy doesn't arrive attached to a network it wasn't placed in.
  object->NET_ID.Clear();
  object->NET_SECTION_ID.Clear();
  object->OBJ_CALC = false;
  TChoose_Object::PasteObject(std::move(object), ESmeta.get(), &M_OBJ, this);
}

// Copies the object's place in the collection from its M_OBJ row, found by OBJECT_ID. With a null
// ID, or an ID absent from the table, the object keeps the values it had.
void TOBL::FillObjectPosition(TPObject *AObject) {
  if (AObject == nullptr || AObject->OBJECT_ID.IsNull())
    return;
  const int row = M_OBJ.FindRow({QStringLiteral("ID")}, {AObject->OBJECT_ID.VALUE});
  if (row < 0)
    return;
  const auto cell = [this, row](const char *name) {
    return M_OBJ.CellValue(row, M_OBJ.FindFieldIndex(QLatin1String(name)));
  };
  AObject->SB = cell("SB").toInt();
  AObject->CHAPT = cell("CHAPT").toInt();
  AObject->PART = cell("PART").toInt();
  AObject->TAB = cell("TAB").toInt();
  AObject->OBJ = cell("OBJECT").toInt();
  // A null MAX_K leaves the object's own value in place, whereas a null in the integer columns
  // above becomes 0. With 1.5 in the object and null in the row, MAX_K stays 1.5.
  const QVariant maxK = cell("MAX_K");
  if (!maxK.isNull())
    AObject->MAX_K = maxK.toDouble();
}

void TOBL::caEditCoeffExecute() {
  TPObject *o = nullptr;
  if (!Smeta || !ESmeta || GetObjectByClass(o) == nullptr || isObjectLocked(o))
    return;
  // The position is refreshed before the dialog opens, so the dialog starts from the current M_OBJ
  // row. The refreshed fields stay even if the dialog is cancelled.
  FillObjectPosition(o);
  TChoose_Object::EditCoeffList(o, ESmeta.get(), this);
}

void TOBL::caListAddWorkExecute() {
  TPObject *o = nullptr;
  if (!Smeta || !ESmeta || GetObjectByClass(o) == nullptr || isObjectLocked(o))
    return;
  FillObjectPosition(o);
  TChoose_Object::EditAdditionalWorkList(o, ESmeta.get(), this);
}

void TOBL::caListRelWorkExecute() {
  TPObject *o = nullptr;
  if (!Smeta || !ESmeta || GetObjectByClass(o) == nullptr || isObjectLocked(o))
    return;
  FillObjectPosition(o);
  TChoose_Object::EditRelatedWorkList(o, ESmeta.get(), this);
}
