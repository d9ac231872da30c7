#pragma once
// TWebCLD (global WebCLD): every exchange with the web API server. One HTTPS POST per request to
// <base address>tesvar_api/v1/<script> with two form fields: q, the action JSON (enciphered with
// the day key, the server day key or, in one form, in clear) and d, the header token. The answer
// is {"result", "description", "data"} with data a JSON string holding an array's text, in clear
// or enciphered.
//
// Requests run on the interface thread and look synchronous to the caller: a local event loop
// waits for the answer, keeps windows painted and drops what the user types or clicks meanwhile.
// One request at a time: a request asked for while another waits (a timer, a window that let
// messages run) is refused at once and touches nothing of the first (JS, PQ, JSON, JSONArray).
//
// What the client needs of the installation (the server's address, the CA file, the time a
// request may take, the largest answer, the forum's operator, the application key) and of the
// session (the active identity of form E, the active user's client for the forum) it is given
// when it is made, as the records the options object owns and fills: they are read at each
// request, never looked up by a settings key's name. The proxy is the options object's: it sets
// it on RestClient() (WebCLD_RestClient) when it reads the system settings.
//
// Certificates are always verified. A redirect is followed only to the same scheme, host and
// port; any other is a transport failure, so that the request never travels elsewhere.
//
// A request goes out at most once: its body can be read a second time only after an answer's
// status came in (to follow a redirect), so the HTTP client cannot send it again on its own when
// a connection closes without an answer (the server may have done the work); that is a
// transport failure. An answer larger than TWebApiSettings::MaxAnswerBytes is cut off as it
// arrives and fails the request.
//
// The user sees the wait window, the request viewer and the error boxes through the reporter
// the program body registers (UWebCLDReporter.h); without one nothing is shown and the errors
// go to the log. Check_Errors and the action routines show the standard error dialog (an error
// icon and one OK button); the transport failure of forms A, B, D and E and the forum writers'
// errors show the message box's error. Server texts are shown as plain text.
//
// Secrets: nothing here logs a request, a key or deciphered data; a broken answer that is
// logged goes through the secret masking first. The request viewer gets the clear request JSON
// and masks its secret fields itself.

#include "JsonFacade.h"
#include "TesvarUtil.h"
#include "Tesvar_Types.h"
#include "USqlBatch.h"
#include "UWebCLDReporter.h"

#include <QDateTime>
#include <QObject>
#include <QSslConfiguration>
#include <QString>

#include <exception>
#include <functional>
#include <memory>

class PApp_List;
class PApp_Ver;
class PClientIdentity;
class PLogStrings;
struct TAppSession;
struct TInstallSettings;
class IDownloadProgress;
class QNetworkAccessManager;
class QSqlQuery;
class QTextDocument;
class QWidget;
class QUrl;
class TMemTable;
struct TForumMsg;
struct TUser;
struct TClientInf;
struct TWorkPlace;
namespace LocRows {
struct TRowFormat;
}

class TWebCLD : public QObject {
  Q_OBJECT
public:
  // Both records belong to the caller (the options object) and must outlive the client.
  TWebCLD(const TInstallSettings &Install, const TAppSession &Session, QObject *parent = nullptr);
  ~TWebCLD() override;

  // The program body's reporter (not owned); null: nothing is shown, errors are logged.
  void SetReporter(IWebCLDReporter *Reporter) { FReporter = Reporter; }
  IWebCLDReporter *Reporter() const { return FReporter; }

  // ---- the request forms ----
  // L is the client identity (normally the session's active identity). JSN is not read: the answer
  // object lands in JSON and its data array in JSONArray (null when there is none).
  //
  // A: EncodeTyp 0 or 2: q enciphered with the day key, any other value: q in clear; data
  // deciphered with the same day key unless EncodeTyp is 2. An answer that is not a JSON object,
  // and with "result" "200" a data that does not decipher or is not an array's text, fails the
  // request as a server error: the log line "Ошибка разбора ответа сервера" and the standard
  // error dialog with the same text.
  bool Exec_Request(const PClientIdentity &L, const QString &Req, const QString &Obj, bool Wait_Win,
                    const QString &Wait_Win_text, TJSON *JSN, int EncodeTyp);
  // B: form A with EncodeTyp 0.
  bool Exec_Request(const PClientIdentity &L, const QString &Req, const QString &Obj, bool Wait_Win,
                    const QString &Wait_Win_text, TJSON *JSN);
  // C: q enciphered with the day key, data taken in clear (a data that is not an array gives a
  // null JSONArray, the caller decides). flag is not read.
  bool Exec_Request(const PClientIdentity &L, const QString &Req, const QString &Obj, bool Wait_Win,
                    const QString &Wait_Win_text, TJSON *JSN, bool flag);
  // D: q enciphered with L.KEY_SERVER_DAY, no wait window and no viewer; data in clear into
  // aJSONArray (null when not an array). rOk for "200", rUndefine for another result,
  // rServerError when Check_Errors refused it or the answer is no JSON object (logged and shown
  // as for form A), rNoAnswer when no answer came, rCancel when another request was running.
  TOperationResult Exec_Request(const PClientIdentity &L, const QString &aReq,
                                const QString &aScript, TJSON &aJSONArray);
  // E: form D for the active client identity.
  TOperationResult Exec_Request(const QString &aReq, const QString &aScript, TJSON &aJSONArray);

  // The header token of this moment: the header text enciphered under the application key
  // ("#E001 ..." when that fails).
  QString Gen_Header(const PClientIdentity &L);
  QString Gen_Header(int ID_CLIENT, int LIC_ID);
  // The day key of today for this client key identifier (empty when it is not Base64).
  QString Get_RC4KEY(const QString &KEY_IDENT);
  // Shows the standard error dialog for the error results and gives false for them; true for
  // any other result ("404" included).
  bool Check_Errors(const TJSON &JSON);

  // ---- component, template and privilege requests ----
  // App_Ver.APP_ID names the component on entry. On failure APP_ID becomes -1 and MSG
  // "Не удалось получить информацию о текущей версии".
  bool GetAppVer(const PClientIdentity &L, bool Wait_Win, PApp_Ver &App_Ver);
  // One new descriptor per template id, appended to App_List (which owns them).
  bool GetAppList(const PClientIdentity &L, bool Wait_Win, PApp_List &App_List);
  // aMPerm has the columns ID, TEXT, PL and STATUS; it is emptied and filled on success.
  bool GetPermissions(const PClientIdentity &L, bool Wait_Win, TMemTable &aMPerm);
  bool SetPermissions(const PClientIdentity &L, const TUser &User, bool Wait_Win);

  // ---- users, the organisation and its workplaces ----
  // The memory tables belong to the calling window; MakeUsersLayout and MakeWorkPlacesLayout
  // give them their columns. List reads empty the table before the first row and give rOk, or
  // rError (reported) on a failed request or an unreadable answer.
  static void MakeUsersLayout(TMemTable &ATable);
  static void MakeWorkPlacesLayout(TMemTable &aMWP);
  // The captions of an account's or a workplace's state (ACTIV, STATE) and of a user's level
  // (USER_LEVEL), indexed by the stored number; the lists and the account editor show the same.
  static const QStringList &StateTexts();
  static const QStringList &LevelTexts();
  TOperationResult GetUsers(const TClientInf &aClient, TMemTable &ATable);
  // Every account but those of level 2 (local administrators).
  TOperationResult GetOnlyUsers(const TClientInf &aClient, TMemTable &ATable);
  TOperationResult GetOnlyUsers(TMemTable &ATable); // the active organisation
  // The active organisation's accounts but level 2 whose "[ID]" occurs in aUsers_List (all of
  // them when it is empty).
  TOperationResult GetWPUsers(const QString &aUsers_List, TMemTable &aMUsers);
  TOperationResult GetWorkPlaces(TMemTable &aMWP); // the active organisation
  TOperationResult GetWorkPlaces(const TClientInf &aClient, TMemTable &aMWP);
  // Single actions: true when the server answered "200"; every failure is reported once.
  bool InsertUser(const PClientIdentity &L, bool Wait_Win, const TUser &User);
  bool UpdateUser(const PClientIdentity &L, bool Wait_Win, const TUser &User);
  bool DeleteUser(const PClientIdentity &L, bool Wait_Win, const TUser &User);
  bool SetLocBlockUser(const PClientIdentity &L, bool Wait_Win, const TUser &User);
  bool DelLocBlockUser(const PClientIdentity &L, bool Wait_Win, const TUser &User);
  bool ChangeUserPos(const PClientIdentity &L, bool Wait_Win, int ID1, int PL1, int ID2, int PL2);
  bool UpdClientInfo(const PClientIdentity &L, bool Wait_Win, const TClientInf &CL);
  bool AddWorkPlaces(const PClientIdentity &L, bool Wait_Win, const TWorkPlace &WP);
  bool UpdWorkPlaces(const PClientIdentity &L, bool Wait_Win, const TWorkPlace &WP);
  // The organisation's details; ID -1 when they could not be read.
  TClientInf GetClientInfo(const PClientIdentity &L, bool Wait_Win);
  // The address the server sees this computer at; "not detecdted" on failure.
  QString GetIP(const PClientIdentity &L);

  // ---- forum requests ----
  // mtFList has the columns ID, Parent_ID, Typ, Msg, Msg_Dev, User_ID, User_Name, Dat, Dev_ID,
  // Dev_FIO, Dev_Dat, Vis, ImgIndex, Status, SRT, rtfMsg, rtfMsg_Dev. The readers give the
  // highest SRT of the answer, -1 on failure. rtfMsg and rtfMsg_Dev hold the rendered message
  // as the rich-text document's HTML; RE holds the last message rendered (a window shows it by
  // giving its text control's document).
  int GetForumList(const PClientIdentity &L, bool Wait_Win, TMemTable &mtFList);
  int GetForumMessage(const PClientIdentity &L, bool Wait_Win, QTextDocument &RE,
                      TMemTable &mtFList, int aTopic);
  bool ForumSendMsg(const PClientIdentity &L, bool Wait_Win, const TForumMsg &Messg);
  bool ForumUpdateMsg(const PClientIdentity &L, bool Wait_Win, const TForumMsg &Messg);
  bool ForumDeleteMsg(const PClientIdentity &L, bool Wait_Win, const TForumMsg &Messg);

  // ---- the local table catalogue and table states ----
  // The server's catalogue of local tables (tables of type 1 and 2 only), refilled by each
  // GetLocTableList that gets a "200" answer. Owned.
  TMemTable *LocTables = nullptr;
  bool GetLocTableList(const PClientIdentity &L, bool Wait_Win);
  // The table's creation statement / column list as the server sends them (still enciphered with
  // the day key); empty on failure.
  QString GetLocTable_CreateSQL(const PClientIdentity &L, bool Wait_Win, int Tab_ID);
  QString GetLocTable_FieldList(const PClientIdentity &L, bool Wait_Win, int Tab_ID);
  // ID -1 on failure.
  TLocTable GetLocTable_Status(const PClientIdentity &L, bool Wait_Win, int Tab_ID);
  // loc_tables_state into ALocTables (rows that do not decipher are left out).
  void Load_Loc_Tables_State(TMemTable &ALocTables);
  // Rewrites the state row of LT.Tab_ID; false when that fails.
  bool Update_Loc_Tables_State(const TLocTable &LT);
  // The current row of a catalogue or state table.
  TLocTable Loc_Tables_Get(const TMemTable &ALocTables);
  // Runs one statement with its values on the local database; false (logged, shown) on failure.
  // These and the state routines use App_Options->Loc_Connection(), the options object's local
  // connection (tests set theirs there).
  bool Exec_SQL(const TSqlBatch &SQL);
  // The same, on a statement the caller keeps prepared across batches of one text.
  bool Exec_SQL(const TSqlBatch &SQL, TSqlPrepared &Statement);

  // ---- the paged full-table download ----
  // Replaces the rows of the replicated table Tab_Name with the server's, page by page, in one
  // transaction on the local connection (App_Options->Loc_Connection(); the norms store's pages
  // for zarn_obj and zarn_norms go through App_Options->gLocDB on the same connection). The
  // result is the number of rows the table now holds, which is Rec_Count (0 for Rec_Count 0:
  // the table is emptied). -1 says the table was NOT reloaded and keeps exactly the rows it had:
  // a page failed, the rows that arrived were not Rec_Count, the table could not be emptied, or
  // the request was refused (a name that is not one of the replicated tables, Rec_Count below
  // 0, no local connection); the log says which. ProgressBar (not owned, may be null) gets the
  // number of full pages as its maximum and the page number as its position.
  int DownloadFullTable(const PClientIdentity &L, bool Wait_Win, const QString &Tab_Name,
                        int Rec_Count, IDownloadProgress *ProgressBar, QWidget *DB_Admin_form);

  // ---- row converters of the replicated tables ----
  // One page of the server's records (RecCount from the zero-based RecNo) as one multi-row
  // INSERT into SQL; false when the page could not be fetched or built (SQL must not run then).
  bool Get_measure_data(const PClientIdentity &L, int RecNo, int RecCount, TSqlBatch &SQL);
  bool Get_ni_data(const PClientIdentity &L, int RecNo, int RecCount, TSqlBatch &SQL);
  bool Get_zarn_obj_data(const PClientIdentity &L, int RecNo, int RecCount, TSqlBatch &SQL);
  bool Get_zarn_norms_data(const PClientIdentity &L, int RecNo, int RecCount, TSqlBatch &SQL);
  bool Get_correction_factors_data(const PClientIdentity &L, int RecNo, int RecCount,
                                   TSqlBatch &SQL);
  bool Get_work_additional_data(const PClientIdentity &L, int RecNo, int RecCount, TSqlBatch &SQL);
  bool Get_work_related_data(const PClientIdentity &L, int RecNo, int RecCount, TSqlBatch &SQL);
  bool Get_sections_project_data(const PClientIdentity &L, int RecNo, int RecCount, TSqlBatch &SQL);
  bool Get_sec_sep_data(const PClientIdentity &L, int RecNo, int RecCount, TSqlBatch &SQL);
  bool Get_smr_diffic_index_data(const PClientIdentity &L, int RecNo, int RecCount, TSqlBatch &SQL);
  bool Get_smr_techn_index_data(const PClientIdentity &L, int RecNo, int RecCount, TSqlBatch &SQL);
  bool Get_norms_smr_data(const PClientIdentity &L, int RecNo, int RecCount, TSqlBatch &SQL);
  bool Get_diffic_indexes_data(const PClientIdentity &L, int RecNo, int RecCount, TSqlBatch &SQL);
  bool Get_cost_indexes_data(const PClientIdentity &L, int RecNo, int RecCount, TSqlBatch &SQL);
  bool Get_cost_indicat_data(const PClientIdentity &L, int RecNo, int RecCount, TSqlBatch &SQL);
  bool Get_directory_data(const PClientIdentity &L, int RecNo, int RecCount, TSqlBatch &SQL);
  bool Get_nam_zatr_data(const PClientIdentity &L, int RecNo, int RecCount, TSqlBatch &SQL);
  bool Get_zarn_text_data(const PClientIdentity &L, int RecNo, int RecCount, TSqlBatch &SQL);
  bool Get_zarn_texts_data(const PClientIdentity &L, int RecNo, int RecCount, TSqlBatch &SQL);
  // Stored rows read back (current row of Q).
  TZarn_Norms Parse_zarn_norms_data(const PClientIdentity &L, QSqlQuery &Q);
  TNam_Zatr Nam_zatr_Parse_Data(const PClientIdentity &L, QSqlQuery &Q);
  TZarn_Text Parse_zarn_text_data(const PClientIdentity &L, QSqlQuery &Q);

  // ---- the wire rules, pure ----
  // Base64 of ((DayOfYear - 1) mod 100) with "0" appended when that is one digit, followed by
  // the Base64-decoded KEY_IDENT. Empty when KEY_IDENT is not Base64.
  static QString DayKey(int DayOfYear, const QString &KEY_IDENT);
  // The header text before it is enciphered.
  static QString HeaderText(int ID_CLIENT, int LIC_ID, const QDateTime &At);
  // The request body: q and d, each value percent-encoded.
  static QByteArray FormBody(const QString &q, const QString &d);

  // True while a request is being made.
  bool Busy() const { return FBusy; }
  QNetworkAccessManager *RestClient() const { return FRestClient; }

  // The clock requests are stamped with (local time). Tests set it; nothing else does.
  std::function<QDateTime()> Clock;

  // ---- the last request ----
  QString JS;                  // text of the last action JSON
  QString PQ;                  // the last header token
  TJSON JT;                    // scratch object of the action routines
  TJSON JSON;                  // the last answer object (null when freed)
  TJSON JSONArray;             // the last data array (null when freed or when there was none)
  PLogStrings *tLog = nullptr; // the application log; AppLog() when null

private:
  enum class TForm { A, C, D };
  using TErrorBox = IWebCLDReporter::TErrorBox;
  struct TTransport;
  struct TPrepared;
  class TBusyScope;
  class TInputBlock;
  class TFlight;
  struct TPending;
  struct TTablePage;

  bool execForm(const PClientIdentity &L, const QString &Req, const QString &Obj, bool Wait_Win,
                const QString &Wait_Win_text, TForm Form, int EncodeTyp, bool NeedData);
  // The answer of a request by form Form, as execForm takes it: JSON and JSONArray filled (freed
  // first), its errors reported; false as execForm.
  bool takeAnswer(const TTransport &t, TForm Form, int EncodeTyp, bool NeedData);
  // A failure to prepare the request comes back as a transport failure ("class :: text").
  TTransport prepareAndSend(const PClientIdentity &L, const QString &Req, const QString &Obj,
                            TForm Form, int EncodeTyp);
  void reportNoAnswer(const TTransport &t);
  TOperationResult execFormD(const PClientIdentity &L, const QString &aReq, const QString &aScript,
                             TJSON &aJSONArray);
  // An action routine's request: JT holds the action pair, then the routine adds its own.
  void beginAction(const QString &action);
  // Sends JT (its text lands in JS) by form Form.
  bool sendAction(const PClientIdentity &L, const QString &Obj, bool Wait_Win,
                  const QString &Wait_Win_text, TForm Form, int EncodeTyp, bool NeedData);
  // sendAction, then the result: false when the request failed, and when the result is not
  // "200", after showing errorText in the box named.
  bool runAction(const PClientIdentity &L, const QString &Obj, bool Wait_Win,
                 const QString &Wait_Win_text, TForm Form, int EncodeTyp, bool NeedData,
                 const QString &errorText, TErrorBox box = TErrorBox::Standard);
  // The converters' one path: a page of table F as one multi-row INSERT (ULocRowFormats.h).
  bool getTableData(const LocRows::TRowFormat &F, const PClientIdentity &L, int RecNo, int RecCount,
                    TSqlBatch &SQL);
  // The same in its three steps, for the paged download, which asks for the next page before it
  // writes the current one: the request posted (it goes out at once); its answer waited for and
  // checked (JSON, JSONArray; false when it failed, reported); the page built from JSONArray.
  // The caller holds the busy scope over all of them.
  std::unique_ptr<TTablePage> startTablePage(const LocRows::TRowFormat &F, const PClientIdentity &L,
                                             int RecNo, int RecCount);
  bool receiveTablePage(const LocRows::TRowFormat &F, TTablePage &Page);
  bool buildTablePage(const LocRows::TRowFormat &F, const TTablePage &Page, TSqlBatch &SQL);
  // The pages of a table of the converters (RecCount records, `page` a request, the last page
  // shorter) stored on the local connection, each request sent while the page before is
  // written. False at the first page that fails (reported); *FailedRecNo is its first record.
  bool storeTablePages(const LocRows::TRowFormat &F, const PClientIdentity &L, int RecCount,
                       int page, IDownloadProgress *ProgressBar, int *FailedRecNo);
  // A page that was not sent or not answered: false, and the log saved where the table asks.
  bool pageNotSent(const LocRows::TRowFormat &F);
  // The page's request (JS) posted by form C; its answer waited for and taken as execForm
  // takes it (JSON, JSONArray).
  void postTablePage(const PClientIdentity &L, TTablePage &Page);
  bool takeTablePage(TTablePage &Page);
  // The creation statement or the column list of a table: the one text under key in the
  // first element of the answer to action.
  QString locTableText(const PClientIdentity &L, bool Wait_Win, int Tab_ID, const QString &action,
                       const QString &key);
  // A forum writer: the action, the pairs addPairs adds, then runAction with the writers' error
  // box, the message box's.
  bool forumWrite(const PClientIdentity &L, bool Wait_Win, const QString &action,
                  const QString &Wait_Win_text, const QString &errorText,
                  const std::function<void()> &addPairs);
  // The user and workplace list reads' one path (Web_Client_Users.cpp): the action for
  // ID_CLIENT by form E, the table emptied and each element, deciphered with the server day key,
  // handed to addRow (which throws on a value it cannot take). names: the wait text, the log's
  // routine name and the two error texts.
  struct TListNames;
  TOperationResult readList(const TListNames &names, const QString &script, const QString &action,
                            int ID_CLIENT, TMemTable &table,
                            const std::function<void(const TJSON &element)> &addRow);
  // The three user list reads: every level or all but the local administrators, only the ids
  // in usersList when it is not empty.
  TOperationResult readUsers(const TClientInf &aClient, TMemTable &ATable, const QString &usersList,
                             bool allLevels);
  // A user, organisation or workplace writer: sends JT by form B; false when the request failed
  // (failText shown when not empty) or the result is not "200" (errorText shown).
  bool writeAction(const PClientIdentity &L, const QString &Obj, bool Wait_Win,
                   const QString &Wait_Win_text, const QString &errorText, const QString &failText);
  // A whole writer: refused while busy, otherwise the action, the pairs addPairs adds to JT,
  // then writeAction.
  bool writeRequest(const PClientIdentity &L, const QString &Obj, const QString &action,
                    bool Wait_Win, const QString &Wait_Win_text, const QString &errorText,
                    const QString &failText, const std::function<void()> &addPairs);
  // A table that an answer could not fill is left empty, and the log says why.
  void emptyAfterParseError(TMemTable &table, const std::exception &e);
  // An answer that cannot be read: the log line and the standard error dialog.
  void reportParseError();
  bool prepare(const PClientIdentity &L, const QString &Req, const QString &Obj, TForm Form,
               int EncodeTyp, TPrepared &p, QString &failure);
  // A request prepared and posted; finishRequest waits for its answer, following a redirect
  // within the same server. A request that could not be prepared fails there.
  std::unique_ptr<TPending> startRequest(const PClientIdentity &L, const QString &Req,
                                         const QString &Obj, TForm Form, int EncodeTyp);
  TTransport finishRequest(TPending &pending);
  std::unique_ptr<TFlight> startOnce(const QUrl &url, const QByteArray &body, int timeoutMs,
                                     qint64 maxBytes, const QSslConfiguration &ssl);
  void finishOnce(TFlight &f, int timeoutMs, TTransport &t, QUrl &next);
  QSslConfiguration sslConfiguration(const QString &caFile);
  bool refuseWhenBusy();
  void showWait(bool Wait_Win, const QString &text);
  void closeWait();
  void logt(const QString &text) const;
  void logError(const QString &text) const;
  void showError(const QString &text, TErrorBox box = TErrorBox::Standard);
  bool viewerActive() const;
  bool answerIs200() const;
  void freeAnswer();
  bool decipherWithDayKey(const QString &data, QString &plain) const;
  bool passesVisibility(int vis) const;

  const TInstallSettings &FInstall;
  const TAppSession &FSession;
  IWebCLDReporter *FReporter = nullptr;
  QNetworkAccessManager *FRestClient = nullptr;
  bool FBusy = false;
  bool FWaitShown = false;
  QString FDayKey;        // the day key of the current request, for data and enciphered fields
  QString FCAFile;        // the CA file FSslConfiguration was built for
  bool FSslBuilt = false; // FSslConfiguration has been built once
  bool FSslReady = false; // ... and holds what FCAFile names
  QSslConfiguration FSslConfiguration;
};

extern TWebCLD *WebCLD;
