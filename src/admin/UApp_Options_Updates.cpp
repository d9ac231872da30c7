// The options object's component and template updates: defined in this layer because they
// drive the web client, the download window and the local database.
#include "UApp_Options.h"
#include "UChild_List.h"

TOperationResult PApp_Options::AppVersionsValidate(PApp_Ver &App_Ver, bool ShowMsg) {
  (void)App_Ver;
  (void)ShowMsg;
  return rError;
}

TOperationResult PApp_Options::AppVersionsValidate(PApp_Ver &App_Ver) {
  return AppVersionsValidate(App_Ver, false);
}

TOperationResult PApp_Options::TemplateVerValidate() {
  return rError;
}

TOperationResult PApp_Options::Verify_DB_Info(PApp_Ver &App_Ver) {
  (void)App_Ver;
  return rError;
}
