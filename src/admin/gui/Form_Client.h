#pragma once
// TClient ("Client"): the details of an organisation (a client of the system): names, address,
// bank details, registration numbers, its head, contacts and its login and password for the
// system's user cabinet. Three ways in:
// - Edit_Client_Info(): the active organisation, read from the web API server and saved back
//   there, not modal (the main window's way);
// - Edit_Client_Info(CL, Result): a record the caller gives, modal;
// - Add_Client(Result): a new record, modal; nothing is sent.
//
// The region, the government body and the head's position are only shown: their ids go back
// as they came.
//
// When the organisation's details could not be read, the main window's way opens the window
// all the same but does not let it save: what it shows is no record of the server's, and saving
// it would write empty details over the organisation's.

#include "TesvarUtil.h"
#include "Tesvar_Types.h"
#include "UBase_Form.h"

class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QToolButton;

class TClient : public TBase_Form {
  Q_OBJECT
public:
  explicit TClient(QWidget *AOwner = nullptr);
  ~TClient() override;

  // The window cannot be made lower than this.
  static constexpr int MinHeight = 644;

  // The active organisation: read from the server, shown, not modal; the window frees itself
  // when it closes.
  void Edit_Client_Info();
  // CL shown modally; Result := the edited record only when the window was closed by saving.
  // True when it was.
  static bool Edit_Client_Info(const TClientInf &CL, TClientInf &Result, QWidget *AOwner = nullptr);
  // A new record entered modally: ID 0 when saved; when not, the cleared record (ID -1).
  // True when saved.
  static bool Add_Client(TClientInf &Result, QWidget *AOwner = nullptr);

  // "Сохранить информацию", as its button runs it.
  void btnSaveClick();
  // The password box's button: both password boxes masked or plain together.
  void btnShowPasswClick();

  // The record shown.
  TClientInf tClientInf;
  TEdit_Mode EditMode = emEdit_Client;

  QPlainTextEdit *edName = nullptr;
  QLineEdit *edShortName = nullptr;
  QLineEdit *edAddr = nullptr;
  QLineEdit *edObl = nullptr; // read-only
  QLineEdit *edGos = nullptr; // read-only
  QLineEdit *edRS = nullptr;
  QLineEdit *edBank = nullptr;
  QLineEdit *edD_Ruk = nullptr; // read-only
  QLineEdit *edFIO_Ruk = nullptr;
  QLineEdit *edFIO_RukR = nullptr;
  QLineEdit *edOsn = nullptr;
  QLineEdit *edPhone = nullptr;
  QLineEdit *edMail = nullptr;
  QLineEdit *edWWW = nullptr;
  QLineEdit *edUNN = nullptr;
  QLineEdit *edOKPO = nullptr;
  QPlainTextEdit *edInf = nullptr;
  QLineEdit *edLogin = nullptr;
  QLineEdit *edPassw = nullptr;
  QLineEdit *edPassw2 = nullptr;
  QToolButton *btnShowPassw = nullptr;
  QPushButton *btnSave = nullptr;  // "Сохранить информацию"
  QPushButton *btnClose = nullptr; // "Закрыть окно"

protected:
  void closeEvent(QCloseEvent *event) override;

private:
  void buildWindow();
  // The record's texts into the boxes, and the editable boxes back into the record.
  void fillBoxes();
  void readBoxes();
  // The record of a new organisation: ID -1, every text empty, every number 0.
  static void clearRecord(TClientInf &CL);
  // Shows the window modally in the current mode; true when it was closed by saving.
  bool runModal();
  void restorePos();
};
