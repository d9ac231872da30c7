#pragma once
// The windows the calculation tree opens, as the tree sees them. The windows live in the layers
// above (the estimate editing windows, the reference books); each implements its interface and
// the program body registers it. The tree's operations call through the registered window; an
// operation whose window is not registered logs that and does nothing.
//
// A window is a child of aParent_Form. None of them writes the rights or the entries to the
// database: storing them is left to the callback's owner. The calculation parameters window
// stores the calculation itself (DB_CreateCalc for a new one, DB_Update for an edit) and the
// non-normed expenses window stores its result with UpdateDescription.

#include "UCalculation.h"

class QWidget;

// The calculation parameters window (TCalcPar).
class ICalcParWindow {
public:
  virtual ~ICalcParWindow() = default;
  // A new calculation on ACalc's object: the window fills a copy (CopyFrom), stores it with
  // DB_CreateCalc and then calls CallBack with the copy.
  virtual void NewCalc(QWidget *aParent_Form, TPCalc &ACalc, TCalcCallBack CallBack) = 0;
  // ACalc edited on a copy refreshed from the database (CopyFrom, Refresh), stored with
  // DB_Update, then CallBack with the copy.
  virtual void EditCalc(QWidget *aParent_Form, TPCalc &ACalc, TCalcCallBack CallBack) = 0;
};

// The rights window (TPermission.EditPermissions): writes the new PERMISS_VIEW and PERMISS_EDIT
// into AItem itself and calls CallBack with it. AType is ptCalc or ptSmeta.
class IPermissionWindow {
public:
  virtual ~IPermissionWindow() = default;
  virtual void EditPermissions(QWidget *aParent_Form, TPCalcData &AItem, TPermissionsType AType,
                               TCalcDataCallBack CallBack) = 0;
};

// The non-normed expenses window (TCalcPar_NotNorm), owned by the application: restores its
// saved position (TDTA::RestoreFormPos), shows ACalc's expenses and stores a change with
// ACalc.UpdateDescription.
class ICalcNotNormWindow {
public:
  virtual ~ICalcNotNormWindow() = default;
  virtual void Edit(TPCalc &ACalc) = 0;
};

// The estimate parameters window (TSmetaPar).
class ISmetaParWindow {
public:
  virtual ~ISmetaParWindow() = default;
  // A new entry of ACalc: the window fills it, in its own copy of the calculation, and calls
  // CallBack with it.
  virtual void AddSmeta(QWidget *aParent_Form, TPCalc &ACalc, TSmetaCallBack CallBack) = 0;
  // ASmeta edited in the window's own copy of its calculation, then CallBack with the edited
  // entry.
  virtual void EditSmeta(QWidget *aParent_Form, TPCalcSmeta &ASmeta, TSmetaCallBack CallBack) = 0;
};

// Registration by the program body (tests register their own); not owned, null removes one.
void SetCalcParWindow(ICalcParWindow *Window);
ICalcParWindow *CalcParWindow();
void SetPermissionWindow(IPermissionWindow *Window);
IPermissionWindow *PermissionWindow();
void SetCalcNotNormWindow(ICalcNotNormWindow *Window);
ICalcNotNormWindow *CalcNotNormWindow();
void SetSmetaParWindow(ISmetaParWindow *Window);
ISmetaParWindow *SmetaParWindow();
