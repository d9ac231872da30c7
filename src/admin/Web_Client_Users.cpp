// The web client's requests on the organisation's user accounts, its details and its
// workplaces ("users.php" and "clients.php").
//
// The list reads go by form E (the server day key) and their elements arrive enciphered once
// more with that key; the writers go by form B. Every request is built through the JSON facade,
// so that quotes, backslashes and line breaks in names reach the server as they were typed.
//
// Passwords: a user's password travels and is kept on the server only as PWD_E, enciphered
// with the organisation's F_KEY_IDENT; the readers decipher it into the PWD column for the login
// and the user editor. Nothing here logs a password or a request.
//
// Column layouts: the memory tables keep every value whole (TMemTable never cuts a text). The
// texts whose length the server does not bound and that go back to it on a change (the
// privilege and user lists, the passwords, the workplace's note) are memo columns; the names,
// contacts and addresses are text columns of 250 characters, a width for the views only; the
// state and level captions fit the longest caption ("Глобальная блокировка", 21 characters, in
// a column of 50).
#include "Web_Client_Datamodule.h"
#include "Web_Client_Private.h"

#include "MemTable.h"
#include "TesvarUtil.h"
#include "UAppSession.h"
#include "UApp_Options.h"
#include "UCiphers.h"
#include "UClientIdentity.h"
#include "UJsonReaders.h"
#include "ULogStrings.h"

#include <stdexcept>

namespace {

const QString kUsersScript = QStringLiteral("users.php");
const QString kClientsScript = QStringLiteral("clients.php");
const QString kRequestFailed = QStringLiteral("Ошибка выполнения запроса к серверу");
const QString kNotDefined = QStringLiteral("-- не опредено --");
const QString kIPNotDetected = QStringLiteral("not detecdted");

// A value of an answer that the lists cannot hold.
struct EListError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// Names the exception by its real type and falls back to "Exception" for any other std::exception.
// The message is read as UTF-8 because the texts thrown in these readers are Cyrillic narrow
// literals. An ACTIV of 7 is logged as "EListError :: значение вне допустимых пределов: ACTIV".
QString exceptionLine(const std::exception &e) {
  QString name = QStringLiteral("Exception");
  if (dynamic_cast<const EDataSetError *>(&e))
    name = QStringLiteral("EDataSetError");
  else if (dynamic_cast<const EListError *>(&e))
    name = QStringLiteral("EListError");
  return name + QStringLiteral(" :: ") + QString::fromUtf8(e.what());
}

// The caption of a stored number; a number outside the table makes the answer unreadable (a
// row the window cannot show would be sent back unchanged otherwise).
QString captionOf(const QStringList &texts, TMemTable &table, const char *column) {
  // The number is read back from the row being filled, not from the answer, so the caller must
  // copy the number column before asking for its caption. With the four state texts, 0 to 3 pass,
  // while -1 or 4 throws and ends the whole list read.
  const TField field = table.FieldByName(QString::fromLatin1(column));
  const int value = field.AsInteger();
  if (value < 0 || value >= texts.size())
    throw EListError(std::string("значение вне допустимых пределов: ") + column);
  return texts.at(value);
}

// The text is handed to the field whatever the column's type, integer columns such as ID included;
// captionOf later reads such a field back as an integer.
void setText(TMemTable &table, const char *column, const QString &value) {
  table.FieldByName(QString::fromLatin1(column)).SetValue(value);
}

// The pair's value text into the same-named column (missing keys give empty text).
void copyPair(TMemTable &table, const TJSON &element, const char *key) {
  // One name serves as both the JSON key and the column, so this fits only pairs that are called
  // the same on both sides. PWD and DATE_REG go into columns with other names and are set
  // separately.
  setText(table, key, JsonToText(element, QString::fromLatin1(key)));
}

// Column and key are separate arguments because they can differ: the user list fills DATE_CR from
// DATE_REG.
void setDate(TMemTable &table, const char *column, const TJSON &element, const char *key) {
  table.FieldByName(QString::fromLatin1(column))
      .SetAsDateTime(JsonToDateYMD(element, QString::fromLatin1(key)));
}

// Numbers travel as JSON text. QString::number ignores the default locale, so the Russian locale
// set for the widgets cannot put separators into an identifier.
QString number(int value) {
  return QString::number(value);
}

} // namespace

// The texts that differ between the list readers. Each reader keeps one static set, initialised by
// position, so the order of these fields must match the initialisers in readUsers and
// GetWorkPlaces.
struct TWebCLD::TListNames {
  // Shown in the wait window while the list is being read.
  QString waitText;
  QString routine; // how the log names the reader
  // Shown when the exchange itself fails; parseError is for an answer that arrived but could not
  // be turned into rows.
  QString requestError;
  QString parseError;
};

// ---- captions and layouts ----

const QStringList &TWebCLD::StateTexts() {
  // The position is the stored number: 0 not activated, 1 active, 2 local block, 3 global block.
  // Both the users' ACTIV and the workplaces' STATE use it, and set_block_user sends 1 and 2 as
  // literals, so a text may not be moved or inserted in the middle.
  static const QStringList texts{QStringLiteral("Не активировано"), QStringLiteral("Активировано"),
                                 QStringLiteral("Локальная блокировка"),
                                 QStringLiteral("Глобальная блокировка")};
  return texts;
}

const QStringList &TWebCLD::LevelTexts() {
  // The position is the stored USER_LEVEL, 0 to 4. The user reader leaves out local administrators
  // by comparing with the literal "2", which has to stay the position of that caption here.
  static const QStringList texts{QStringLiteral("Гость"), QStringLiteral("Пользователь"),
                                 QStringLiteral("Локальный администратор"),
                                 QStringLiteral("Глобальный модератор"),
                                 QStringLiteral("Глобальный администратор")};
  return texts;
}

// Has to run before a user list is read into the table, because the reader reopens the table but
// adds no columns. GROUP_TEXT, DOLJN_TEXT and UPD_USER_FIO are not filled by the reader, which
// stores just the numbers they belong to.
void TWebCLD::MakeUsersLayout(TMemTable &ATable) {
  // The old columns are dropped with the table closed, so the same table object can be given this
  // layout again.
  ATable.Close();
  ATable.ClearFields();
  ATable.AddField(QStringLiteral("ID"), TFieldType::Integer);
  ATable.AddField(QStringLiteral("PL"), TFieldType::Integer);
  ATable.AddField(QStringLiteral("PERM"), TFieldType::Memo);
  ATable.AddField(QStringLiteral("ID_CLIENT"), TFieldType::Integer);
  ATable.AddField(QStringLiteral("FIO"), TFieldType::String, 250);
  ATable.AddField(QStringLiteral("GROUP_ID"), TFieldType::Integer);
  ATable.AddField(QStringLiteral("GROUP_TEXT"), TFieldType::String, 250);
  ATable.AddField(QStringLiteral("DOLJN_ID"), TFieldType::Integer);
  ATable.AddField(QStringLiteral("DOLJN_TEXT"), TFieldType::String, 250);
  ATable.AddField(QStringLiteral("PWD"), TFieldType::Memo);
  // The password as the server sent it, kept beside the deciphered PWD. The user writers send the
  // enciphered form, so a record built from this row needs this column as well.
  ATable.AddField(QStringLiteral("PWD_E"), TFieldType::Memo);
  ATable.AddField(QStringLiteral("USER_LEVEL"), TFieldType::Integer);
  ATable.AddField(QStringLiteral("LEVEL_TEXT"), TFieldType::String, 50);
  ATable.AddField(QStringLiteral("TEL"), TFieldType::String, 250);
  ATable.AddField(QStringLiteral("FAX"), TFieldType::String, 250);
  ATable.AddField(QStringLiteral("EMAIL"), TFieldType::String, 250);
  ATable.AddField(QStringLiteral("UPD_USER"), TFieldType::Integer);
  ATable.AddField(QStringLiteral("UPD_USER_FIO"), TFieldType::String, 250);
  ATable.AddField(QStringLiteral("ACTIV"), TFieldType::Integer);
  ATable.AddField(QStringLiteral("ACTIV_TEXT"), TFieldType::String, 50);
  ATable.AddField(QStringLiteral("UPD_DATE"), TFieldType::DateTime);
  ATable.AddField(QStringLiteral("DATE_CR"), TFieldType::Date);
  ATable.Open();
}

// The workplace counterpart of the user layout, needed before GetWorkPlaces. The columns carry the
// names of the answer's keys; STATE_TEXT alone has no key and is worked out from STATE.
void TWebCLD::MakeWorkPlacesLayout(TMemTable &aMWP) {
  aMWP.Close();
  aMWP.ClearFields();
  aMWP.AddField(QStringLiteral("ID"), TFieldType::Integer);
  aMWP.AddField(QStringLiteral("ID_CLIENT"), TFieldType::Integer);
  aMWP.AddField(QStringLiteral("NAME"), TFieldType::String, 250);
  aMWP.AddField(QStringLiteral("MAC"), TFieldType::String, 250);
  aMWP.AddField(QStringLiteral("HW_KEY"), TFieldType::String, 250);
  aMWP.AddField(QStringLiteral("LOC_IP"), TFieldType::String, 250);
  aMWP.AddField(QStringLiteral("STATE"), TFieldType::Integer);
  aMWP.AddField(QStringLiteral("MESSAGE"), TFieldType::Memo);
  aMWP.AddField(QStringLiteral("UPD_USER"), TFieldType::Integer);
  aMWP.AddField(QStringLiteral("ACT_DATE"), TFieldType::Date);
  aMWP.AddField(QStringLiteral("STATE_TEXT"), TFieldType::String, 50);
  aMWP.AddField(QStringLiteral("USERS"), TFieldType::Memo);
  aMWP.Open();
}

// ---- the list reads ----

TOperationResult TWebCLD::readList(const TListNames &names, const QString &script,
                                   const QString &action, int ID_CLIENT, TMemTable &table,
                                   const std::function<void(const TJSON &element)> &addRow) {
  // Checked before anything is touched: the request is built in the members JT and JS, which the
  // other requests use too. A refused read leaves the table as it was.
  if (refuseWhenBusy())
    return rError;
  // Held to the end of the method, so the client stays busy while the rows are filled and not just
  // during the exchange.
  TBusyScope busy(*this, TBusyScope::Action);
  // Without an options object the wait window is simply not asked for.
  showWait(App_Options && App_Options->Wait_win, names.waitText);
  beginAction(action);
  Json::SetPair(JT, QStringLiteral("ID_CLIENT"), number(ID_CLIENT));
  // JS is the text that is sent, so every pair has to be in JT before this line.
  JS = Json::Dump(JT);
  const PClientIdentity &L = *FSession.Act_Identity;
  TJSON elements;
  // The answer goes into a local value first. When the exchange fails, the table has not been
  // closed yet and still holds its earlier rows.
  if (execFormD(L, JS, script, elements) != rOk) {
    logt(names.routine + QStringLiteral(": Ошибка выпонения запроса"));
    showError(names.requestError, TErrorBox::Message);
    return rError;
  }
  try {
    // Declared inside the try block, so on an exception it is destroyed before the handler runs,
    // and the views are attached again by the time the error box opens.
    TControlsDisabled detached(table);
    // The table starts afresh with the columns its layout method gave it. This comes before the
    // answer is checked, so an answer that is not a list also costs the earlier rows.
    table.Close();
    table.Open();
    if (!elements.is_array())
      throw EListError("ответ сервера не содержит списка");
    // An empty list runs no step and ends in rOk with no rows, which is how an organisation
    // without entries differs from a failure.
    for (const TJSON &element : elements) {
      QString plain;
      TJSON row;
      // Each test needs the one before it: the element must be a string to be deciphered into
      // plain, and plain must open before it is parsed into row. One bad element stops the whole
      // read instead of being skipped, so a shortened list is not taken for a complete one.
      if (!element.is_string() ||
          RC4DecryptTextRC(Json::ValueText(element), L.KEY_SERVER_DAY, plain) != rOk ||
          Json::ParseObject(plain, row) != Json::ParseResult::Ok)
        throw EListError("не расшифрован элемент ответа сервера");
      try {
        // The callback may return without appending anything, which is how userRows filters. If it
        // throws between Append and Post, the table is still in an editing state and the handler
        // below has to cancel that row.
        addRow(row);
      } catch (...) {
        // The row that could not be filled is not kept half filled; those before it stay.
        if (table.State() != TDataSetState::Browse)
          table.Cancel();
        // Rethrown as it came, so the outer handler still sees the real type and exceptionLine can
        // name it.
        throw;
      }
    }
  } catch (const std::exception &e) {
    // The log gets the reader's name and the exception's line, not the element that failed, which
    // may hold a user's data.
    logt(names.routine + QStringLiteral(": Ошибка обработки полученных данных "));
    logt(exceptionLine(e));
    showError(names.parseError, TErrorBox::Message);
    // Rows posted before the failing one are still in the table, so a caller has to go by the
    // result and not by the presence of rows.
    return rError;
  }
  return rOk;
}

namespace {

// The user rows of a list read: every level, or all but the local administrators; with a list
// of ids in brackets, only those.
std::function<void(const TJSON &)> userRows(TMemTable &table, const QString &F_KEY_IDENT,
                                            const QString &usersList, bool allLevels) {
  // The table is captured by reference and must outlive the callback; the key and the id list are
  // copied. Both filters return before Append, so a skipped user leaves no open row behind.
  return [&table, F_KEY_IDENT, usersList, allLevels](const TJSON &e) {
    // Compared as text, since pair values are read as text here.
    if (!allLevels && JsonToText(e, QStringLiteral("USER_LEVEL")) == QLatin1String("2"))
      return;
    // The brackets make the match exact: with the list "[12][7]", user 2 is looked up as "[2]" and
    // not found, though the digit 2 does occur in "12". An empty list switches this filter off.
    if (!usersList.isEmpty() &&
        !usersList.contains(u'[' + JsonToText(e, QStringLiteral("ID")) + u']'))
      return;
    table.Append();
    for (const char *key : {"ID", "PL", "PERM", "ID_CLIENT", "FIO", "GROUP_ID", "DOLJN_ID"})
      copyPair(table, e, key);
    // The answer's PWD is the enciphered password. It goes to PWD_E unchanged even when it cannot
    // be opened, so the stored form is not lost with the readable one.
    const QString pwdE = JsonToText(e, QStringLiteral("PWD"));
    setText(table, "PWD_E", pwdE);
    // A password that does not open stays empty: the error text must not pass for one.
    QString pwd;
    if (RC4DecryptTextRC(pwdE, F_KEY_IDENT, pwd) != rOk)
      pwd.clear();
    setText(table, "PWD", pwd);
    // USER_LEVEL has to be in the row before its caption is looked up, because captionOf reads the
    // column. The same order holds for ACTIV and ACTIV_TEXT below.
    copyPair(table, e, "USER_LEVEL");
    setText(table, "LEVEL_TEXT", captionOf(TWebCLD::LevelTexts(), table, "USER_LEVEL"));
    for (const char *key : {"TEL", "FAX", "EMAIL", "UPD_USER", "ACTIV"})
      copyPair(table, e, key);
    setText(table, "ACTIV_TEXT", captionOf(TWebCLD::StateTexts(), table, "ACTIV"));
    setDate(table, "UPD_DATE", e, "UPD_DATE");
    setDate(table, "DATE_CR", e, "DATE_REG");
    table.Post();
  };
}

} // namespace

// The server is asked for all users of the organisation, and the filters are applied here row by
// row. aClient gives both the identifier in the request and the key for the passwords, so the two
// must belong to the same organisation; with another key the PWD column would not hold the users'
// passwords.
TOperationResult TWebCLD::readUsers(const TClientInf &aClient, TMemTable &ATable,
                                    const QString &usersList, bool allLevels) {
  static const TListNames names{QStringLiteral("Загрузка списка пользователей"),
                                QStringLiteral("WebCLD.GetUsers"),
                                QStringLiteral("Ошибка получения списка пользователей"),
                                QStringLiteral("Ошибка обработки полученной информации о "
                                               "пользователях")};
  return readList(names, kUsersScript, QStringLiteral("Get_Client_Users"), aClient.ID, ATable,
                  userRows(ATable, aClient.F_KEY_IDENT, usersList, allLevels));
}

TOperationResult TWebCLD::GetUsers(const TClientInf &aClient, TMemTable &ATable) {
  return readUsers(aClient, ATable, QString(), true);
}

// Just level 2 is left out; guests, ordinary users and both global levels stay in the list.
TOperationResult TWebCLD::GetOnlyUsers(const TClientInf &aClient, TMemTable &ATable) {
  return readUsers(aClient, ATable, QString(), false);
}

TOperationResult TWebCLD::GetOnlyUsers(TMemTable &ATable) {
  return GetOnlyUsers(FSession.Act_Client, ATable);
}

// Reads the users of a workplace from its USERS text, ids in brackets such as "[12][7]". A local
// administrator is left out even when the list names him, and an empty text gives every user of
// the other levels.
TOperationResult TWebCLD::GetWPUsers(const QString &aUsers_List, TMemTable &aMUsers) {
  return readUsers(FSession.Act_Client, aMUsers, aUsers_List, false);
}

TOperationResult TWebCLD::GetWorkPlaces(TMemTable &aMWP) {
  return GetWorkPlaces(FSession.Act_Client, aMWP);
}

// Same reading path as the users, but against the clients script, and every workplace in the
// answer becomes a row.
TOperationResult TWebCLD::GetWorkPlaces(const TClientInf &aClient, TMemTable &aMWP) {
  static const TListNames names{QStringLiteral("Загрузка списка рабочих мест"),
                                QStringLiteral("WebCLD.GetWorkPlaces"),
                                QStringLiteral("Ошибка получения списка рабочих мест"),
                                QStringLiteral("Ошибка обработки полученной информации о "
                                               "рабочих местах")};
  return readList(
      names, kClientsScript, QStringLiteral("Get_Client_Workplaces_new"), aClient.ID, aMWP,
      [&aMWP](const TJSON &e) {
        aMWP.Append();
        for (const char *key : {"ID", "ID_CLIENT", "NAME", "MAC", "HW_KEY", "LOC_IP", "STATE"})
          copyPair(aMWP, e, key);
        // Follows the copying of STATE, which it reads back from the row. A state outside 0 to 3
        // throws here, and readList cancels the row.
        setText(aMWP, "STATE_TEXT", captionOf(TWebCLD::StateTexts(), aMWP, "STATE"));
        for (const char *key : {"MESSAGE", "USERS", "UPD_USER"})
          copyPair(aMWP, e, key);
        setDate(aMWP, "ACT_DATE", e, "ACT_DATE");
        aMWP.Post();
      });
}

// ---- the writers ----

bool TWebCLD::writeAction(const PClientIdentity &L, const QString &Obj, bool Wait_Win,
                          const QString &Wait_Win_text, const QString &errorText,
                          const QString &failText) {
  // Sends what is already in JT and tells two failures apart: failText when the request did not go
  // through, errorText when an answer came but not with 200. With an empty failText the first case
  // shows nothing here and the caller just gets false. The caller must already hold the busy scope
  // and have set the pairs.
  if (!sendAction(L, Obj, Wait_Win, Wait_Win_text, TForm::A, 0, false)) {
    if (!failText.isEmpty())
      showError(failText);
    return false;
  }
  if (!answerIs200()) {
    showError(errorText);
    return false;
  }
  return true;
}

namespace {

// The pairs insert_user and update_user share, after their own first ones.
void setUserPairs(TJSON &j, const TUser &User) {
  // The keys are the ones the writers use and differ from the list's columns: PHONE and MAIL here
  // are TEL and EMAIL there. The identifiers, PL and the registration date are left to the callers
  // because the two requests differ in them.
  Json::SetPair(j, QStringLiteral("FIO"), User.FIO);
  Json::SetPair(j, QStringLiteral("PERM"), User.PERM_Str);
  Json::SetPair(j, QStringLiteral("GROUP_ID"), number(User.GROUP_ID));
  Json::SetPair(j, QStringLiteral("DOLJN_ID"), number(User.DOLJN_ID));
  // Only the enciphered password ever leaves the program.
  Json::SetPair(j, QStringLiteral("PWD"), User.PWD_E);
  Json::SetPair(j, QStringLiteral("USER_LEVEL"), number(User.LEVEL));
  Json::SetPair(j, QStringLiteral("PHONE"), User.PHONE);
  Json::SetPair(j, QStringLiteral("FAX"), User.FAX);
  Json::SetPair(j, QStringLiteral("MAIL"), User.MAIL);
  Json::SetPair(j, QStringLiteral("ACTIV"), number(User.Activ));
  Json::SetPair(j, QStringLiteral("UPD_USER"), number(User.UPD_USER));
}

// The pairs both workplace writers send after their first one, up to USERS.
void setWorkPlacePairs(TJSON &j, const TWorkPlace &WP) {
  // USERS is not among these pairs since a new workplace is registered without it; the update adds
  // it itself.
  Json::SetPair(j, QStringLiteral("NAME"), WP.Name);
  Json::SetPair(j, QStringLiteral("MAC"), WP.MAC);
  Json::SetPair(j, QStringLiteral("HW_KEY"), WP.HW_KEY);
  Json::SetPair(j, QStringLiteral("LOC_IP"), WP.LOC_IP);
  Json::SetPair(j, QStringLiteral("STATE"), number(WP.STATE));
  Json::SetPair(j, QStringLiteral("MESSAGE"), WP.MSG);
}

} // namespace

bool TWebCLD::writeRequest(const PClientIdentity &L, const QString &Obj, const QString &action,
                           bool Wait_Win, const QString &Wait_Win_text, const QString &errorText,
                           const QString &failText, const std::function<void()> &addPairs) {
  // The common path of the changing requests. The pairs come as a callback so that JT is filled
  // only after the busy check and beginAction; a refused request leaves JT alone. The callback is
  // run before this method returns, which is why the callers may capture their arguments and
  // locals by reference.
  if (refuseWhenBusy())
    return false;
  TBusyScope busy(*this, TBusyScope::Action);
  beginAction(action);
  addPairs();
  return writeAction(L, Obj, Wait_Win, Wait_Win_text, errorText, failText);
}

bool TWebCLD::InsertUser(const PClientIdentity &L, bool Wait_Win, const TUser &User) {
  return writeRequest(
      L, kUsersScript, QStringLiteral("insert_user"), Wait_Win,
      QStringLiteral("Создание новой учетной записи..."),
      QStringLiteral("Ошибка создания учетной записи пользователя"), kRequestFailed, [&] {
        Json::SetPair(JT, QStringLiteral("ID_CLIENT"), number(User.ID_CLIENT));
        setUserPairs(JT, User);
        // The registration date is the day of the request and is not taken from the user record.
        // No ID is sent for a new account, and the method reports just success or failure, so the
        // new number has to be read from the list.
        Json::SetPair(JT, QStringLiteral("DATE_REG"), DateToYMD(TextFormat::today()));
        Json::SetPair(JT, QStringLiteral("PL"), number(User.PL));
      });
}

// Identifies the account by ID and sends neither ID_CLIENT nor the registration date. The text for
// a failed exchange is empty, so that case ends in false without a message from writeAction,
// unlike InsertUser.
bool TWebCLD::UpdateUser(const PClientIdentity &L, bool Wait_Win, const TUser &User) {
  return writeRequest(L, kUsersScript, QStringLiteral("update_user"), Wait_Win,
                      QStringLiteral("Обновление информации о пользователе..."),
                      QStringLiteral("Ошибка обновления данных пользователя"), QString(), [&] {
                        Json::SetPair(JT, QStringLiteral("ID"), number(User.ID));
                        Json::SetPair(JT, QStringLiteral("PL"), number(User.PL));
                        setUserPairs(JT, User);
                      });
}

bool TWebCLD::DeleteUser(const PClientIdentity &L, bool Wait_Win, const TUser &User) {
  const QString error = QStringLiteral("Ошибка удаления учетной записи пользователя");
  return writeRequest(L, kUsersScript, QStringLiteral("delete_user"), Wait_Win,
                      QStringLiteral("Удаление учетной записи..."), error, error, [&] {
                        Json::SetPair(JT, QStringLiteral("ID"), number(User.ID));
                        // The organisation comes from the identity that signs the request, not
                        // from the user record, and is already text there.
                        Json::SetPair(JT, QStringLiteral("ID_CLIENT"), L.ID_CLIENT);
                        Json::SetPair(JT, QStringLiteral("UPD_USER"), number(User.UPD_USER));
                      });
}

namespace {

// The pairs of set_block_user: the account and the state it is set to (2 blocked, 1 active).
std::function<void()> blockPairs(TJSON &j, const TUser &User, const QString &activ) {
  // Captures the pair object and the user by reference and the state by value, since the state is
  // a temporary at the call. It is created before beginAction but run after it, so the pairs land
  // in the request that was begun. The user must live until writeRequest returns.
  return [&j, &User, activ] {
    Json::SetPair(j, QStringLiteral("ID"), number(User.ID));
    Json::SetPair(j, QStringLiteral("ACTIV"), activ);
    Json::SetPair(j, QStringLiteral("UPD_USER"), number(User.UPD_USER));
  };
}

} // namespace

// The state sent is fixed at 2, the local block; User.Activ is neither read nor changed, so the
// caller's record keeps its old state afterwards.
bool TWebCLD::SetLocBlockUser(const PClientIdentity &L, bool Wait_Win, const TUser &User) {
  const QString error = QStringLiteral("Ошибка блокировки учетной записи пользователя");
  return writeRequest(L, kUsersScript, QStringLiteral("set_block_user"), Wait_Win,
                      QStringLiteral("Блокировка учетной записи..."), error, error,
                      blockPairs(JT, User, QStringLiteral("2")));
}

// Sends 1 whatever User.Activ holds; the current state is not checked here.
bool TWebCLD::DelLocBlockUser(const PClientIdentity &L, bool Wait_Win, const TUser &User) {
  const QString error = QStringLiteral("Ошибка снятия блокировки учетной записи пользователя");
  return writeRequest(L, kUsersScript, QStringLiteral("set_block_user"), Wait_Win,
                      QStringLiteral("Снятие блокировки учетной записи..."), error, error,
                      blockPairs(JT, User, QStringLiteral("1")));
}

// Both accounts go in one request, ID1 with PL1 and ID2 with PL2. The positions are sent as given;
// nothing here works them out or compares them.
bool TWebCLD::ChangeUserPos(const PClientIdentity &L, bool Wait_Win, int ID1, int PL1, int ID2,
                            int PL2) {
  const QString error = QStringLiteral("Ошибка изменение позиции учетной записи пользователя");
  return writeRequest(L, kUsersScript, QStringLiteral("change_user_pos"), Wait_Win,
                      QStringLiteral("Изменение позиции учетной записи..."), error, error, [&] {
                        Json::SetPair(JT, QStringLiteral("ID1"), number(ID1));
                        Json::SetPair(JT, QStringLiteral("PL1"), number(PL1));
                        Json::SetPair(JT, QStringLiteral("ID2"), number(ID2));
                        Json::SetPair(JT, QStringLiteral("PL2"), number(PL2));
                      });
}

bool TWebCLD::UpdClientInfo(const PClientIdentity &L, bool Wait_Win, const TClientInf &CL) {
  // The keys are those GetClientInfo reads, so a new detail has to be added in both places. State
  // is read there but not sent here, and the captions of the region, the department and the head's
  // post go as numbers only. The author of the change is the session's user, not a value of the
  // record.
  const std::pair<const char *, QString> pairs[] = {
      {"ID", number(CL.ID)},
      {"Name", CL.Name},
      {"S_Name", CL.ShortName},
      {"Login", CL.Login},
      {"Passw", CL.Passw},
      {"Region", number(CL.OblID)},
      {"Ved_ID", number(CL.GosID)},
      {"Adres", CL.Addr},
      {"Bank_Account", CL.RS},
      {"Bank_Rekv", CL.Bank},
      {"UNN", CL.UNN},
      {"OKPO", CL.OKPO},
      {"Ruk_doljn_ID", number(CL.D_RukID)},
      {"Ruk_FIO", CL.FIO_Ruk},
      {"Ruk_FIO_rod", CL.FIO_RukR},
      {"Osnov", CL.Osn},
      {"Tel", CL.Phone},
      {"Email", CL.Mail},
      {"Site", CL.WWW},
      {"Inf", CL.Inf},
      {"UPD_USER", number(FSession.Act_User.ID)},
  };
  const QString error = QStringLiteral("Ошибка обновление информации о клиенте");
  return writeRequest(L, kClientsScript, QStringLiteral("upd_client_info"), Wait_Win,
                      QStringLiteral("Обновление информации о клиенте..."), error, error, [&] {
                        for (const auto &[key, value] : pairs)
                          Json::SetPair(JT, QString::fromLatin1(key), value);
                      });
}

bool TWebCLD::AddWorkPlaces(const PClientIdentity &L, bool Wait_Win, const TWorkPlace &WP) {
  const QString error = QStringLiteral("Ошибка регистрации рабочего места на сервере");
  return writeRequest(L, kClientsScript, QStringLiteral("add_client_workplaces"), Wait_Win,
                      QStringLiteral("Регистрация рабочего места на сервере..."), error, error,
                      [&] {
                        // A new workplace is tied to its organisation, having no ID yet; the
                        // update sends the ID instead and no ID_CLIENT.
                        Json::SetPair(JT, QStringLiteral("ID_CLIENT"), number(WP.ID_CLIENT));
                        setWorkPlacePairs(JT, WP);
                        Json::SetPair(JT, QStringLiteral("UPD_USER"), number(WP.UPD_USER));
                        Json::SetPair(JT, QStringLiteral("ACT_DATE"), DateToYMD(WP.ACT_DATE));
                      });
}

bool TWebCLD::UpdWorkPlaces(const PClientIdentity &L, bool Wait_Win, const TWorkPlace &WP) {
  return writeRequest(L, kClientsScript, QStringLiteral("udp_client_workplaces"), Wait_Win,
                      QStringLiteral("Обновление информации о рабочем месте на сервере..."),
                      QStringLiteral("Ошибка замены рабочего места на сервере"),
                      QStringLiteral("Ошибка обновления информации о рабочем месте на сервере"),
                      [&] {
                        Json::SetPair(JT, QStringLiteral("ID"), number(WP.ID));
                        setWorkPlacePairs(JT, WP);
                        // The whole list of users is sent, not a difference, so the record must
                        // carry the full text even when something else was changed.
                        Json::SetPair(JT, QStringLiteral("USERS"), WP.USERS);
                        Json::SetPair(JT, QStringLiteral("UPD_USER"), number(WP.UPD_USER));
                        Json::SetPair(JT, QStringLiteral("ACT_DATE"), DateToYMD(WP.ACT_DATE));
                      });
}

// ---- reads into a record ----

TClientInf TWebCLD::GetClientInfo(const PClientIdentity &L, bool Wait_Win) {
  TClientInf result;
  // An ID of -1 marks failure on every early return. The real ID is assigned last, after all other
  // fields, so callers should test ID before using the record.
  result.ID = -1;
  if (refuseWhenBusy())
    return result;
  TBusyScope busy(*this, TBusyScope::Action);
  beginAction(QStringLiteral("get_client_info"));
  Json::SetPair(JT, QStringLiteral("ID_CLIENT"), L.ID_CLIENT);
  if (!writeAction(L, kClientsScript, Wait_Win, QStringLiteral("Получение информации о клиенте..."),
                   QStringLiteral("Ошибка получения информации о клиенте"), QString()))
    return result;
  // The pointer leads into the member JSONArray and is valid only until the next answer; the busy
  // scope held above covers its whole use.
  const TJSON *first = JSONArray.is_array() && !JSONArray.empty() ? &JSONArray.front() : nullptr;
  QString name;
  // Without its details, or with a name that does not open, the record is not the
  // organisation's: saving it would write over what the server holds.
  if (!first || !first->is_object() ||
      !decipherWithDayKey(JsonToText(*first, QStringLiteral("Name")), name)) {
    reportParseError();
    return result;
  }
  const TJSON &e = *first;
  auto text = [&e](const char *key) { return JsonToText(e, QString::fromLatin1(key)); };
  result.Name = name;
  result.ShortName = text("S_Name");
  result.Login = text("Login");
  result.Passw = text("Passw");
  result.OblID = SafeStrToInt(text("Region"));
  result.GosID = SafeStrToInt(text("Ved_ID"));
  result.D_RukID = SafeStrToInt(text("Ruk_doljn_ID"));
  result.State = SafeStrToInt(text("State"));
  // The answer is read for the numbers of these entries, and their captions get a placeholder
  // until something else fills them.
  result.OblText = kNotDefined;
  result.GosText = kNotDefined;
  result.D_RukText = kNotDefined;
  result.Addr = text("Adres");
  result.RS = text("Bank_Account");
  result.Bank = text("Bank_Rekv");
  result.UNN = text("UNN");
  result.OKPO = text("OKPO");
  result.FIO_Ruk = text("Ruk_FIO");
  result.FIO_RukR = text("Ruk_FIO_rod");
  result.Osn = text("Osnov");
  result.Phone = text("Tel");
  result.Mail = text("Email");
  result.WWW = text("Site");
  result.Inf = text("Inf");
  result.ID = JsonToInt(e, QStringLiteral("ID"));
  return result;
}

// Returns text in every case: the address, or the marker kIPNotDetected when the client is busy,
// the request fails or the answer has no address. Callers get no empty string and have no separate
// error sign.
QString TWebCLD::GetIP(const PClientIdentity &L) {
  if (refuseWhenBusy())
    return kIPNotDetected;
  TBusyScope busy(*this, TBusyScope::Action);
  beginAction(QStringLiteral("get_IP"));
  if (!writeAction(L, kClientsScript, false, QString(), QStringLiteral("Ошибка получения IP"),
                   QString()))
    return kIPNotDetected;
  const TJSON *first = JSONArray.is_array() && !JSONArray.empty() ? &JSONArray.front() : nullptr;
  // An empty answer list and a first element without IP both end as empty text, which the next
  // line turns into the marker.
  const QString ip = first ? JsonToText(*first, QStringLiteral("IP")) : QString();
  return ip.isEmpty() ? kIPNotDetected : ip;
}
