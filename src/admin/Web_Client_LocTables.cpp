// The local table catalogue, the table states and the paged download (TWebCLD).
//
// The local connection is the options object's (App_Options->Loc_Connection()); tests set it
// there too. Without one every database step fails and says so in the log.
#include "Web_Client_Datamodule.h"
#include "Web_Client_Private.h"

#include "MemTable.h"
#include "TesvarUtil.h"
#include "UAppSession.h"
#include "UApp_Options.h"
#include "UCiphers.h"
#include "UClientIdentity.h"
#include "UDownloadProgress.h"
#include "UJsonReaders.h"
#include "ULocDB.h"
#include "ULocRowFormats.h"
#include "ULocTables.h"
#include "ULogStrings.h"

#include <QCoreApplication>
#include <QSqlError>
#include <QSqlQuery>

#include <algorithm>
#include <exception>

namespace {

using WebCLDPrivate::kLocDBScript;
using WebCLDPrivate::kParseError;

// The list pair serves locTableText as well as GetLocTableList, so rewording it changes what is
// passed for all three catalogue requests; kWriteError is used for failed statements in Exec_SQL.
const QString kListWait = QStringLiteral("Получение списка таблиц локальной БД...");
const QString kListError = QStringLiteral("Ошибка получения списка локальных таблиц");
const QString kStatusWait = QStringLiteral("Получение параметров таблицы локальной БД...");
const QString kStatusError = QStringLiteral("Ошибка получения параметров таблицы локальной БД");
const QString kWriteError = QStringLiteral("Ошибка записи в локальную базу данных");

using WebCLDPrivate::LocConnection;

// The first element of the data array when it is an object; null otherwise.
const TJSON *firstObject(const TJSON &array) {
  // The emptiness test has to come before front(), which is undefined on an empty array.
  if (!array.is_array() || array.empty() || !array.front().is_object())
    return nullptr;
  return &array.front();
}

// The two norms-collection tables are stored by the norms store, not by a statement of their own.
bool storedByNormsStore(const QString &table) {
  return table == QLatin1String("zarn_obj") || table == QLatin1String("zarn_norms");
}

// A name from outside as the log may show it: at most 64 characters on one line.
QString shownName(const QString &name) {
  // Control characters, line breaks among them, become question marks so that a rejected name
  // cannot split a log entry; with its quotes the result is at most 66 characters long.
  QString s = name.left(64);
  for (QChar &c : s)
    if (c.unicode() < 0x20)
      c = QLatin1Char('?');
  return QLatin1Char('"') + s + QLatin1Char('"');
}

} // namespace

// ---- the catalogue ----

bool TWebCLD::GetLocTableList(const PClientIdentity &L, bool Wait_Win) {
  // The busy test must come before the scope is built: the TBusyScope destructor clears FBusy
  // unconditionally, so a second scope would release the flag while the first request was still
  // running.
  if (refuseWhenBusy())
    return false;
  TBusyScope busy(*this, TBusyScope::Action);
  beginAction(QStringLiteral("view_loc_tables_struct"));
  // A failed request returns before LocTables is closed, so this method leaves the previous list
  // alone in that case.
  if (!runAction(L, kLocDBScript, Wait_Win, kListWait, TForm::A, 0, true, kListError))
    return false;
  TMemTable &t = *LocTables;
  TControlsDisabled detached(t);
  t.Close();
  t.Open();
  try {
    // JSONArray has to be read while busy is alive, because an Action scope calls freeAnswer when
    // it ends.
    for (const TJSON &e : JSONArray) {
      if (!e.is_object())
        continue;
      // Empty or not a number reads as 0 and is listed: only the types from 3 on are left out.
      const int type = SafeStrToInt(JsonToText(e, QStringLiteral("Table_Type")));
      if (type >= 3)
        continue;
      t.Append();
      t.FieldByName(QStringLiteral("ID")).SetValue(JsonToInt(e, QStringLiteral("ID")));
      t.FieldByName(QStringLiteral("TAB_ID")).SetValue(JsonToInt(e, QStringLiteral("TAB_ID")));
      t.FieldByName(QStringLiteral("Table_Ver"))
          .SetValue(JsonToInt(e, QStringLiteral("Table_Ver")));
      t.FieldByName(QStringLiteral("Table_Type")).SetValue(type);
      // The structure version is put in as text here, which is why Loc_Tables_Get reads this
      // column through SafeStrToInt and not as an integer.
      t.FieldByName(QStringLiteral("Struct_Ver"))
          .SetValue(QString::number(JsonToInt(e, QStringLiteral("Struct_Ver"))));
      t.FieldByName(QStringLiteral("Rec_Count"))
          .SetValue(JsonToInt(e, QStringLiteral("Rec_Count")));
      t.FieldByName(QStringLiteral("Table_Name"))
          .SetValue(JsonToText(e, QStringLiteral("Table_Name")));
      t.FieldByName(QStringLiteral("Upd_Rec")).SetValue(JsonToText(e, QStringLiteral("Upd_Rec")));
      // The catalogue carries no release date of its own: its update date stands for it.
      const TDate upd = JsonToDateYMD(e, QStringLiteral("Date_Upd"));
      t.FieldByName(QStringLiteral("Date_Rel")).SetAsDateTime(upd);
      t.FieldByName(QStringLiteral("Date_Upd")).SetAsDateTime(upd);
      t.Post();
    }
  } catch (const std::exception &e) {
    // An exception can arrive between Append and Post with a row half filled, so the table goes to
    // emptyAfterParseError and the caller gets false instead of a partial list.
    emptyAfterParseError(t, e);
    showError(kParseError);
    return false;
  }
  t.First();
  return true;
}

// This and GetLocTable_FieldList differ only in the action sent and the key read back;
// locTableText does the work for both.
QString TWebCLD::GetLocTable_CreateSQL(const PClientIdentity &L, bool Wait_Win, int Tab_ID) {
  return locTableText(L, Wait_Win, Tab_ID, QStringLiteral("view_loc_table_create_SQL"),
                      QStringLiteral("Create_SQL"));
}

QString TWebCLD::GetLocTable_FieldList(const PClientIdentity &L, bool Wait_Win, int Tab_ID) {
  return locTableText(L, Wait_Win, Tab_ID, QStringLiteral("view_loc_table_fields_list"),
                      QStringLiteral("Columns_List"));
}

// Sends one catalogue action for a single table and returns one text value of the first data
// element. An empty result can mean a busy client, a failed request or an answer with no leading
// object, so callers cannot tell these apart by the text alone.
QString TWebCLD::locTableText(const PClientIdentity &L, bool Wait_Win, int Tab_ID,
                              const QString &action, const QString &key) {
  if (refuseWhenBusy())
    return {};
  TBusyScope busy(*this, TBusyScope::Action);
  beginAction(action);
  // The table number is added after beginAction has started the request and before runAction sends
  // it; it travels as decimal text, so 7 goes out as "7".
  Json::SetPair(JT, QStringLiteral("TAB_ID"), QString::number(Tab_ID));
  if (!runAction(L, kLocDBScript, Wait_Win, kListWait, TForm::A, 0, true, kListError))
    return {};
  // The pointer leads into JSONArray; the text is extracted in the return expression, which is
  // evaluated before the scope's destructor calls freeAnswer.
  const TJSON *first = firstObject(JSONArray);
  return first ? JsonToText(*first, key) : QString();
}

TLocTable TWebCLD::GetLocTable_Status(const PClientIdentity &L, bool Wait_Win, int Tab_ID) {
  TLocTable result;
  // An ID of -1 tells the caller that nothing was received: it stays when the client is busy, the
  // request fails or the answer holds no leading object.
  result.ID = -1;
  if (refuseWhenBusy())
    return result;
  TBusyScope busy(*this, TBusyScope::Action);
  beginAction(QStringLiteral("view_loc_table_status"));
  Json::SetPair(JT, QStringLiteral("TAB_ID"), QString::number(Tab_ID));
  if (!runAction(L, kLocDBScript, Wait_Win, kStatusWait, TForm::A, 0, true, kStatusError))
    return result;
  // Only these five members are taken from the answer. Tab_ID is not among them, so a caller must
  // fill it in before handing the result to Update_Loc_Tables_State, which selects its row by it.
  if (const TJSON *first = firstObject(JSONArray)) {
    result.ID = JsonToInt(*first, QStringLiteral("ID"));
    result.Table_Name = JsonToText(*first, QStringLiteral("Table_Name"));
    result.Table_Ver = JsonToInt(*first, QStringLiteral("Table_Ver"));
    result.Struct_Ver = JsonToInt(*first, QStringLiteral("Struct_Ver"));
    result.Rec_Count = JsonToInt(*first, QStringLiteral("Rec_Count"));
  }
  return result;
}

QSqlDatabase WebCLDPrivate::LocConnection() {
  // A default-constructed QSqlDatabase is invalid and not open, so without options a query on it
  // fails with an error instead of dereferencing a null pointer.
  return App_Options ? App_Options->Loc_Connection() : QSqlDatabase();
}

// ---- the table states ----

void TWebCLD::Load_Loc_Tables_State(TMemTable &ALocTables) {
  // Reads each stored state, deciphers it, parses the JSON and appends one row to ALocTables.
  // Update_Loc_Tables_State writes the same column, so the key names and the identity key and
  // TAB_ID given to the cipher must stay the same in both methods.
  QSqlQuery q(LocConnection());
  q.setForwardOnly(true);
  // The query runs before ALocTables is closed, so a read error leaves the caller's rows as they
  // were.
  if (!q.exec(QStringLiteral("SELECT * FROM loc_tables_state ORDER BY TAB_ID"))) {
    logt(QStringLiteral("Ошибка чтения состояний локальных таблиц: ") + q.lastError().text());
    return;
  }
  const QString key = FSession.Act_Identity ? FSession.Act_Identity->KEY_IDENT : QString();
  TControlsDisabled detached(ALocTables);
  ALocTables.Close();
  ALocTables.Open();
  int skipped = 0;
  try {
    while (q.next()) {
      const int tabId = q.value(QStringLiteral("TAB_ID")).toInt();
      QString plain;
      TJSON state;
      // A row enciphered under another identity (or damaged) is not this workstation's state.
      if (RowDecryptRC(q.value(QStringLiteral("TEXT")).toString(), key, tabId, plain, false) !=
              rOk ||
          Json::ParseObject(plain, state) != Json::ParseResult::Ok) {
        // A skipped row is not appended, so ALocTables may hold fewer rows than loc_tables_state;
        // the count is logged once after the loop, not once per row.
        ++skipped;
        continue;
      }
      auto set = [&ALocTables](const char *field, const QVariant &v) {
        ALocTables.FieldByName(QString::fromLatin1(field)).SetValue(v);
      };
      ALocTables.Append();
      set("ID", q.value(QStringLiteral("ID")).toInt());
      set("TAB_ID", tabId);
      set("TABLE_NAME", JsonToText(state, QStringLiteral("TABLE_NAME")));
      set("UPD_REC", JsonToText(state, QStringLiteral("UPD_REC")));
      set("TABLE_STATE", JsonToText(state, QStringLiteral("TABLE_STATE")));
      set("TABLE_TYPE", JsonToInt(state, QStringLiteral("TABLE_TYPE")));
      set("TABLE_VER", JsonToInt(state, QStringLiteral("TABLE_VER")));
      set("STRUCT_VER", JsonToInt(state, QStringLiteral("STRUCT_VER")));
      set("REC_COUNT", JsonToInt(state, QStringLiteral("REC_COUNT")));
      set("LOAD_REC", JsonToInt(state, QStringLiteral("LOAD_REC")));
      ALocTables.FieldByName(QStringLiteral("DATE_REL"))
          .SetAsDateTime(JsonToDate(state, QStringLiteral("DATE_REL")));
      ALocTables.FieldByName(QStringLiteral("DATE_UPD"))
          .SetAsDateTime(JsonToDate(state, QStringLiteral("DATE_UPD")));
      set("JSON_Value", plain);
      ALocTables.Post();
    }
  } catch (const std::exception &e) {
    logt(QStringLiteral("Ошибка чтения состояний локальных таблиц: ") +
         QString::fromUtf8(e.what()));
    // Any state but Browse here means the exception struck between Append and Post; Cancel drops
    // that unfinished row, while rows already posted stay and the remaining ones are not read.
    if (ALocTables.State() != TDataSetState::Browse)
      ALocTables.Cancel();
  }
  if (skipped > 0)
    logt(QStringLiteral("Состояния локальных таблиц: не расшифровано строк: %1").arg(skipped));
  ALocTables.First();
}

// Packs the state into JSON, enciphers it under the session identity and replaces the TEXT of the
// table's row. It only updates: a TAB_ID with no row in loc_tables_state gets none here, so the
// row must exist beforehand.
bool TWebCLD::Update_Loc_Tables_State(const TLocTable &LT) {
  if (!FSession.Act_Identity)
    return false;
  TJSON state = TJSON::object();
  Json::SetPair(state, QStringLiteral("TABLE_NAME"), LT.Table_Name);
  Json::SetPair(state, QStringLiteral("TABLE_TYPE"), QString::number(LT.Table_Type));
  Json::SetPair(state, QStringLiteral("TABLE_VER"), QString::number(LT.Table_Ver));
  Json::SetPair(state, QStringLiteral("STRUCT_VER"), QString::number(LT.Struct_Ver));
  Json::SetPair(state, QStringLiteral("REC_COUNT"), QString::number(LT.Rec_Count));
  Json::SetPair(state, QStringLiteral("LOAD_REC"), QString::number(LT.Load_Rec));
  Json::SetPair(state, QStringLiteral("UPD_REC"), LT.Upd_Rec);
  // The update date is the day of this call and LT.Date_Upd is ignored; the release date, in
  // contrast, is taken from LT.
  Json::SetPair(state, QStringLiteral("DATE_UPD"), DateToYMD(TextFormat::today()));
  Json::SetPair(state, QStringLiteral("DATE_REL"), DateToYMD(LT.Date_Rel));
  Json::SetPair(state, QStringLiteral("TABLE_STATE"), QString::number(LT.Table_State));
  QString text;
  if (RowEncryptRC(Json::Dump(state), FSession.Act_Identity->KEY_IDENT, LT.Tab_ID, text, false) !=
      rOk)
    return false;
  TSqlBatch sql;
  sql.Lines << QStringLiteral("UPDATE loc_tables_state SET TEXT = ? WHERE TAB_ID = ?");
  // The values are bound in the order of the question marks: the enciphered text first, then the
  // table number.
  sql.Values << text << LT.Tab_ID;
  return sql.Exec(LocConnection());
}

// Copies the current row of ALocTables into a TLocTable, so the caller positions the table first.
// A member whose optional column is absent keeps the value TLocTable starts with.
TLocTable TWebCLD::Loc_Tables_Get(const TMemTable &ALocTables) {
  auto integer = [&ALocTables](const char *field) {
    return ALocTables.Value(QString::fromLatin1(field)).toInt();
  };
  auto text = [&ALocTables](const char *field) {
    return ALocTables.Value(QString::fromLatin1(field)).toString();
  };
  auto date = [&ALocTables](const char *field) {
    return ALocTables.Value(QString::fromLatin1(field)).toDouble();
  };
  TLocTable r;
  r.ID = integer("ID");
  r.Tab_ID = integer("TAB_ID");
  r.Table_Type = integer("Table_Type");
  r.Table_Ver = integer("Table_Ver");
  r.Struct_Ver = SafeStrToInt(text("Struct_Ver"));
  r.Rec_Count = integer("Rec_Count");
  r.Table_Name = text("Table_Name");
  r.Upd_Rec = text("Upd_Rec");
  r.Date_Upd = date("Date_Upd");
  // The catalogue has these columns empty (they read as 0); a caller's own layout may lack them.
  if (ALocTables.HasField(QStringLiteral("Date_Rel")))
    r.Date_Rel = date("Date_Rel");
  if (ALocTables.HasField(QStringLiteral("Load_Rec")))
    r.Load_Rec = SafeStrToInt(text("Load_Rec"));
  if (ALocTables.HasField(QStringLiteral("Table_State")))
    r.Table_State = SafeStrToInt(text("Table_State"));
  return r;
}

bool TWebCLD::Exec_SQL(const TSqlBatch &SQL) {
  // The prepared statement lives for this one call; the other overload lets a caller pass the same
  // TSqlPrepared again for further batches.
  TSqlPrepared statement(LocConnection());
  return Exec_SQL(SQL, statement);
}

bool TWebCLD::Exec_SQL(const TSqlBatch &SQL, TSqlPrepared &Statement) {
  QString error;
  // A failure is logged and shown here but nothing is rolled back, so a caller inside a
  // transaction must end it itself, as DownloadFullTable does through notReloaded.
  if (Statement.Exec(SQL, &error))
    return true;
  // The statement's text carries no values (they are bound), so the log may have it whole.
  logt(QStringLiteral("Ошибка записи в базу:"));
  logt(SQL.Text());
  logt(error);
  showError(kWriteError);
  return false;
}

// ---- the paged full-table download ----

int TWebCLD::DownloadFullTable(const PClientIdentity &L, bool Wait_Win, const QString &Tab_Name,
                               int Rec_Count, IDownloadProgress *ProgressBar,
                               QWidget *DB_Admin_form) {
  Q_UNUSED(Wait_Win);
  Q_UNUSED(DB_Admin_form);
  // A table name cannot be bound as a value and is concatenated into the DELETE and COUNT
  // statements below, so only names passing both checks go further. Until then the name is logged
  // through shownName; afterwards it is logged as it is.
  if (!LocTables::IsKnownTable(Tab_Name) || !LocTables::IsReplicatedTable(Tab_Name)) {
    logError(QStringLiteral("Загрузка отклонена: неизвестная таблица ") + shownName(Tab_Name));
    return -1;
  }
  // Zero is a valid count: the table is emptied, the paging is skipped and the result is 0, which
  // is why failures return -1.
  if (Rec_Count < 0) {
    logError(QStringLiteral("Загрузка таблицы ") + Tab_Name +
             QStringLiteral(" отклонена: не известно число записей на сервере"));
    return -1;
  }
  QSqlDatabase db = LocConnection();
  if (!db.isOpen()) {
    logError(QStringLiteral("Загрузка таблицы ") + Tab_Name +
             QStringLiteral(": нет соединения с локальной базой данных"));
    return -1;
  }
  // The session's identity takes precedence over L. It is used only by storeTablePages; the norms
  // store calls are not given one.
  const PClientIdentity &identity = FSession.Act_Identity ? *FSession.Act_Identity : L;

  // Emptying and every page are one step: a reload that does not finish leaves the old rows.
  if (!db.transaction()) {
    logError(QStringLiteral("Загрузка таблицы ") + Tab_Name +
             QStringLiteral(": не начата транзакция: ") + db.lastError().text());
    return -1;
  }
  // Every failure after the transaction has begun must leave through here, or the DELETE would
  // remain in an open transaction. The reason is built before the call, so a lastError() in it is
  // read before the rollback can replace it.
  const auto notReloaded = [&](const QString &why) {
    db.rollback();
    logError(QStringLiteral("Таблица ") + Tab_Name + QStringLiteral(" не перезагружена (") + why +
             QStringLiteral("): прежние строки сохранены"));
    return -1;
  };

  TSqlBatch clear;
  clear.Lines << QStringLiteral("DELETE FROM ") + LocTables::Quoted(Tab_Name);
  // Exec_SQL works on LocConnection(), the connection whose transaction was started above, so the
  // rollback can undo this deletion.
  if (!Exec_SQL(clear)) {
    showError(QStringLiteral("Ошибка инициализации таблицы"), TErrorBox::Message);
    logError(QStringLiteral("Ошибка очистки таблицы ") + Tab_Name);
    return notReloaded(QStringLiteral("не очищена"));
  }
  logt(QStringLiteral("Таблица очищена"));

  if (Rec_Count > 0) {
    // A page is a tenth of the rows, capped at 100, and below ten rows it is the whole table: 7
    // rows give 7, 257 give 25, 5000 give 100. With Rec_Count above zero the page is at least 1,
    // which keeps the divisions below valid.
    int page = Rec_Count < 10 ? Rec_Count : std::min(Rec_Count / 10, 100);
    if (Tab_Name == QLatin1String("zarn_text"))
      page = 10;
    const LocRows::TRowFormat *format =
        storedByNormsStore(Tab_Name) ? nullptr : LocRows::FindRowFormat(Tab_Name);
    if (format) {
      // storeTablePages reports the position of the failing page through failedAt, which is used
      // only for the message.
      int failedAt = 0;
      if (!storeTablePages(*format, identity, Rec_Count, page, ProgressBar, &failedAt))
        return notReloaded(QStringLiteral("ошибка загрузки записей с позиции %1").arg(failedAt));
    } else {
      // For 257 rows and a page of 25 there are 10 full pages and a rest of 7, so the loop's
      // eleventh turn asks for 7 rows from position 250. With 250 rows the rest is 0 and that turn
      // is skipped.
      const int full = Rec_Count / page;
      const int rest = Rec_Count % page;
      if (ProgressBar)
        ProgressBar->SetMaximum(full);
      for (int i = 1; i <= full + 1; ++i) {
        if (ProgressBar)
          ProgressBar->SetPosition(i);
        else
          QCoreApplication::processEvents();
        const int count = i == full + 1 ? rest : page;
        if (count == 0)
          continue;
        // Positions count from zero: with a page of 25 the first turn starts at 0 and the third at
        // 50.
        const int RecNo = (i - 1) * page;
        bool stored = false;
        // Without the options object or its norms database, stored stays false, so the first page
        // ends the download and the deletion is rolled back.
        if (!App_Options || !App_Options->gLocDB) {
          logt(QStringLiteral("Нет локальной базы нормативов"));
        } else if (Tab_Name == QLatin1String("zarn_obj")) {
          stored = App_Options->gLocDB->Zarn_obj_GetWeb(RecNo, count) == rOk;
        } else {
          stored = App_Options->gLocDB->Zarn_norms_GetWeb(RecNo, count) == rOk;
        }
        if (!stored)
          return notReloaded(QStringLiteral("ошибка загрузки записей с позиции %1").arg(RecNo));
      }
    }
  }

  // The pages say how many rows were asked for, not how many arrived: count them.
  QSqlQuery count(db);
  // The count runs on the transaction's own connection and therefore sees the rows not yet
  // committed.
  if (!count.exec(QStringLiteral("SELECT COUNT(*) FROM ") + LocTables::Quoted(Tab_Name)) ||
      !count.next())
    return notReloaded(QStringLiteral("не подсчитаны строки: ") + count.lastError().text());
  const qint64 loaded = count.value(0).toLongLong();
  // Releases the SELECT before the commit, since some database drivers refuse to commit while a
  // query is still active.
  count.finish();
  // The match must be exact: 249 or 251 rows against an expected 250 both bring the old rows back.
  if (loaded != Rec_Count)
    return notReloaded(QStringLiteral("загружено %1 из %2").arg(loaded).arg(Rec_Count));
  if (!db.commit())
    return notReloaded(QStringLiteral("не завершена транзакция: ") + db.lastError().text());
  // The narrowing loses nothing, because loaded has just been found equal to Rec_Count, an int.
  return int(loaded);
}
