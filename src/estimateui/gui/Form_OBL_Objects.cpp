// The estimate editor's actions on design objects and networks.

#include "Form_OBL.h"

#include "Datamodule.h"
#include "FDtaLayouts.h"
#include "FSlotGuard.h"
#include "Form_Networks.h"
#include "JsonFacade.h"
#include "UApp_Options.h"
#include "UPObject.h"
#include "UPSmeta.h"

#include <QAction>
#include <QColor>
#include <QToolBar>

void TOBL::wireObjectActions() {
  QAction *networks = Action(QStringLiteral("acNetworks"));
  networks->setVisible(true);
  ToolBar->addAction(networks);
  if (auto *b = ToolBar->widgetForAction(networks))
    b->setObjectName(QStringLiteral("btnNetworks"));
  GuardedConnect(networks, &QAction::triggered, this, QStringLiteral("Сети"),
                 [this] { acNetworksExecute(); });
}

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
    Smeta->CheckNetworks();
    RecalcNetworkObjects();
  }
  Smeta->Redraw(quintptr(cursor));
  RestoreNodeExp();
  OL.Locate(QStringLiteral("ID"), cursor);
}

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
