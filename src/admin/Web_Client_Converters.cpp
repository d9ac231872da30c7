// Row converters of the replicated tables (TWebCLD) and the readers of three of their row kinds.
//
// The nineteen converters are one routine (getTableData) run over one description per table
// (ULocRowFormats.h): what differs between tables is data, not code.
#include "ULocRowFormats.h"
#include "Web_Client_Datamodule.h"
#include "Web_Client_Private.h"

#include "DataSetRead.h"
#include "JsonFacade.h"
#include "TesvarUtil.h"
#include "TextCipher.h"
#include "UAppSession.h"
#include "UCiphers.h"
#include "UClientIdentity.h"
#include "UDownloadProgress.h"
#include "UJsonReaders.h"
#include "ULogStrings.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QSqlQuery>

#include <algorithm>
#include <climits>
#include <cmath>
#include <exception>
#include <optional>

namespace LocRows {

namespace {

// Without from, the server's key is taken to be the column's own name; the other helpers here that
// take from do the same. TField keeps the bare pointers, so pass string literals or other text
// that outlives the descriptions.
TField fInt(const char *name, const char *from = nullptr) {
  return {name, from ? from : name, TForm::Int};
}
TField fDate(const char *name, const char *from = nullptr) {
  return {name, from ? from : name, TForm::Date};
}
TField fText(const char *name, const char *from = nullptr) {
  return {name, from ? from : name, TForm::Text};
}
TField fDeciphered(const char *name, const char *from = nullptr) {
  return {name, from ? from : name, TForm::Deciphered};
}
TField fBase64(const char *name) {
  return {name, name, TForm::Base64};
}
TField fByte(const char *name, const char *from = nullptr) {
  return {name, from ? from : name, TForm::Byte};
}
TField fFixed(const char *name, int digits, const char *from = nullptr) {
  return {name, from ? from : name, TForm::Fixed, digits};
}
TField fFloat(const char *name) {
  return {name, name, TForm::Float};
}
TField fFloat3(const char *name) {
  return {name, name, TForm::Float3};
}

// The validity period most tables carry as their last key columns.
std::vector<TField> withPeriod(std::vector<TField> keys) {
  // Both dates go after whatever the caller has put in keys, so wrap the finished list, as in
  // withPeriod(withPosition(...)).
  keys.push_back(fDate("DATE_B"));
  keys.push_back(fDate("DATE_E"));
  return keys;
}

// A position in the norms collection: collection, chapter, part, table and, where the table has
// it, the object (the factor and work tables name part before chapter).
std::vector<TField> withPosition(std::vector<TField> keys, bool partFirst, bool object = false) {
  keys.push_back(fInt("SB"));
  // The order changes the statement's text but not where a value lands, because HeadLine and
  // BuildPage both walk the same Keys list.
  if (partFirst) {
    keys.push_back(fInt("PART"));
    keys.push_back(fInt("CHAPT"));
  } else {
    keys.push_back(fInt("CHAPT"));
    keys.push_back(fInt("PART"));
  }
  keys.push_back(fInt("TAB"));
  if (object)
    keys.push_back(fInt("OBJECT"));
  return keys;
}

// Builds the table list for RowFormats. Within a description the order of Keys decides the columns
// and the bound values alike. A pair's name is what the readers at the end look up in TEXT, so
// renaming a pair here means renaming it there, and rows already stored keep the old name.
std::vector<TRowFormat> makeFormats() {
  std::vector<TRowFormat> f;
  const std::vector<TField> namePairs = {fText("NAME"), fText("S_NAME"), fInt("REC_VER")};
  f.push_back({"measure", {fInt("ID"), fInt("SRT", "PL")}, namePairs});
  f.push_back({"ni", {fInt("ID"), fInt("SRT", "PL")}, namePairs});
  {
    // A Max_K that does not read becomes 2 and is written as "2,00"; the flag makes numberOf use
    // the reader with that default.
    TField maxK = fFixed("Max_K", 2);
    maxK.UnreadableIsTwo = true;
    // The ID column is filled from OBJ_ID, while the server's own ID goes into TEXT. RowId names
    // OBJ_ID too: the row cipher must use the number that lands in the ID column if a reader is to
    // open the row by that column.
    f.push_back({"zarn_obj",
                 {fInt("ID", "OBJ_ID"), fDate("DATE_B"), fDate("DATE_E"), fInt("SRT", "PL"),
                  fInt("TYP", "TYPE")},
                 {fInt("ID"), fInt("PARENT_ID"), fInt("TYPE"), fInt("SB"), fInt("CHAPT"),
                  fInt("PART"), fInt("TAB"), fInt("OBJECT"), maxK, fDeciphered("NAME"),
                  fDeciphered("S_NAME"), fInt("NAT_INDIC_ID"), fInt("MEASURE_ID"),
                  fDeciphered("INF"), fInt("DOC_ID"), fInt("REC_VER"), fInt("STATE")},
                 "OBJ_ID",
                 roSaveLog});
  }
  {
    // The two texts are joined with nothing between them: "12-3" and "a" give "12-3a".
    TField ident{"NORM_IDENT", "NORM_IDNT", TForm::Joined};
    ident.From2 = "NORM_IND";
    f.push_back({"zarn_norms",
                 withPeriod({fInt("ID"), fInt("ID_NORM"), fInt("OBJECT_ID"), fInt("SRT")}),
                 {ident, fFixed("NAT_INDIC_VAL", 1, "NAT_IND_VAL"),
                  fFixed("IND_DIFFIC", 1, "IND_DIF"), fFixed("NZT", 3), fText("PARAM"),
                  fText("INFO"), fInt("STATE"), fInt("DOC_ID"), fInt("REC_VER")}});
  }
  f.push_back(
      {"correction_factors",
       withPeriod(withPosition({fInt("ID"), fInt("KOEFF_ID"), fInt("SRT", "PL")}, true, true)),
       {fInt("PARENT"), fInt("DOC_ID"), fInt("DOC_P"), fInt("NK"), fDeciphered("DOC_NAME"),
        fDeciphered("NAME_FACTOR"), fDeciphered("NAME_KOEFF"), fDeciphered("S_NAME"),
        fBase64("COMMENT"), fInt("TYPE"), fInt("KODUSL"), fFloat3("VAL_MIN"), fFloat3("VAL_MAX"),
        fInt("REC_VER")}});
  {
    f.push_back(
        {"work_additional",
         withPeriod(withPosition({fInt("ID"), fInt("WA_ID"), fInt("SRT")}, true, true)),
         {fInt("PARENT"), fInt("DOC_ID"), fInt("DOC_P"), fFixed("VALUE", 1),
          fDeciphered("DOC_NAME"), fDeciphered("NAME"), fDeciphered("S_NAME"),
          fDeciphered("COMMENT"), fDeciphered("MET_INF"), fInt("CALC_METHOD"), fInt("REC_VER")}});
  }
  {
    f.push_back(
        {"work_related",
         withPeriod(withPosition({fInt("ID"), fInt("WR_ID"), fInt("SRT", "STATE")}, true, true)),
         {fInt("PARENT"), fInt("DOC_ID"), fInt("DOC_P"), fDeciphered("DOC_NAME"),
          fDeciphered("NAME"), fDeciphered("S_NAME"), fDeciphered("COMMENT"),
          fDeciphered("MET_INF"), fInt("CALC_METHOD", "CM"), fInt("REC_VER"), fFloat("VALUE")}});
  }
  // Here the validity dates are pairs, not key columns, so they lie inside the enciphered TEXT and
  // a statement cannot filter on them.
  f.push_back({"sections_project",
               {fInt("ID"), fInt("SRT", "PL")},
               {fInt("DOC_ID"), fInt("DOC_P"), fDeciphered("NAME"), fDeciphered("S_NAME"),
                fDeciphered("COMMENT"), fDate("DATE_B"), fDate("DATE_E"), fInt("REC_VER")}});
  f.push_back({"sec_sep",
               withPeriod({fInt("ID"), fInt("SS_ID"), fInt("OBJECT_ID", "OBJ_ID")}),
               {fInt("DOC_ID"), fInt("DOC_P"), fDeciphered("ST1"), fDeciphered("ST2"),
                fDeciphered("ST3"), fInt("REC_VER")}});
  f.push_back({"smr_diffic_index",
               withPeriod({fInt("ID"), fInt("ID_DI"), fInt("SRT")}),
               {fDeciphered("LIST"), fText("Object_Type"), fText("DETAIL"), fInt("PARENT"),
                fFloat("Diffic_Index"), fInt("Doc_ID"), fInt("Rec_Ver")}});
  f.push_back({"smr_techn_index",
               withPeriod({fInt("ID"), fInt("ID_TI"), fInt("SRT")}),
               {fText("Econ_Sector"), fText("Kod_Econ_Sector"), fInt("Techn_Prop"),
                fFloat("Techn_Index"), fInt("Doc_ID"), fInt("Rec_Ver")}});
  // The record's ID fills both columns: the server sends no ID_SMR of its own.
  f.push_back({"norms_smr",
               withPeriod({fInt("ID"), fInt("ID_SMR", "ID"), fInt("SRT")}),
               {fDate("Date_SMR"), fFixed("Cost_SMR", 2), fFixed("NZT", 2), fInt("Doc_ID"),
                fInt("Rec_Ver")}});
  // SRT is worked out from Diffic_Index: 1.25 gives 12 and 1.21 gives 12 as well, so rows within
  // the same tenth share a sort value. The fuller number stays in the pair.
  f.push_back({"diffic_indexes",
               withPeriod({fInt("ID"), {"SRT", "Diffic_Index", TForm::Tenths}}),
               {fFloat("Diffic_Index"), fFloat("Tarif_index"), fInt("Doc_ID"), fInt("Rec_Ver")}});
  // With roNullable a missing MONTH is stored as empty text, yet a missing TYPE is still bound as
  // -1, since it is a key column.
  f.push_back(
      {"cost_indexes",
       withPeriod({fInt("ID"), fInt("TYPE"), fInt("SRT"), fDate("MY")}),
       {fInt("MONTH"), fInt("YEAR"), fFloat("Value_Index"), fInt("Doc_ID"), fInt("Rec_Ver")},
       "ID",
       roNullable | roLogStart});
  f.push_back({"cost_indicat",
               withPeriod({fInt("ID"), fInt("TYPE"), fInt("SRT")}),
               {fDate("DATE_INDICAT"), fFloat("VALUE_INDICAT"), fInt("Doc_ID"), fInt("Rec_Ver")}});
  f.push_back({"directory",
               {fInt("ID"), fInt("Dir_ID"), fInt("SRT", "Dir_PL"), fDate("DATE_B", "Date_B"),
                fDate("DATE_E", "Date_E")},
               {fInt("TYP", "Typ"), fInt("PARENT", "Parent_ID"), fDeciphered("Name"),
                fDeciphered("S_Name", "SName"), fInt("Val"), fText("ValSt", "Valst"),
                fByte("CanEdit"), fInt("Rec_Ver"), fByte("Vis")},
               "ID",
               roMessageBox});
  {
    std::vector<TField> keys = withPosition({fInt("ID")}, false);
    keys.push_back(fInt("LEV"));
    keys.push_back(fInt("SRT"));
    // The finished key list is ID, SB, CHAPT, PART, TAB, LEV, SRT, DATE_B, DATE_E; with TEXT that
    // makes ten bound values a row.
    f.push_back({"nam_zatr",
                 withPeriod(keys),
                 {fInt("PARENTS"), fDeciphered("Name_Sb", "Nam_Sb"), fInt("Rec_Ver")}});
  }
  // One list serves both text tables, so a change to it alters the statements of both.
  const std::vector<TField> textKeys = withPeriod([] {
    std::vector<TField> keys = withPosition({fInt("ID")}, false);
    keys.push_back(fInt("SRT"));
    return keys;
  }());
  f.push_back({"zarn_text",
               textKeys,
               {fInt("P"), fInt("PP"), fInt("PPP"), fBase64("CONTENT"), fInt("DOC_ID"),
                fInt("SUBPART"), fInt("REC_VER"), fInt("PARENT"), fInt("TYPE")},
               "ID",
               roBase64Elements});
  f.push_back(
      {"zarn_texts",
       textKeys,
       {fInt("P"), fInt("PP"), fInt("PPP"), fBase64("CONTENT"), fInt("DOC_ID"), fInt("REC_VER")},
       "ID",
       roBase64Elements | roMessageBox | roLogExceptions});
  return f;
}

// A value as it goes into TEXT and, for a key column, as it is bound.
struct TValue {
  // Text is the written form that goes into a pair. Bound is what a key column gets: an int for
  // Int, Byte and Tenths, otherwise the same text. A nullable Int is bound as text too.
  QString Text;
  QVariant Bound;
};

// The server's keys are ASCII literals: looked up as they are, with no text made of them.
QLatin1StringView keyOf(const char *key) {
  return QLatin1StringView(key);
}

// The default for an unreadable number is chosen per field. Fixed, Float, Float3 and Tenths read
// through here, apart from a nullable Float, which goes through VDouble.
double numberOf(const TJSON &rec, const TField &f) {
  const QLatin1StringView from = keyOf(f.From);
  return f.UnreadableIsTwo ? JsonToFloatDef2(rec, from) : JsonToFloat(rec, from);
}

// The integer part of ten times x, taken from x's decimal text so that 0,7 gives 7 even where
// the binary product falls just short of it.
int tenths(double x) {
  // Writing the product with 15 significant digits and reading it back removes the small binary
  // error before the cut. So 1.25 goes through 12.5 to 12, and -1 gives -10.
  const double product = TextFormat::toDouble(TextFormat::generalText(x * 10.0));
  const double whole = std::trunc(product);
  // Converting a double outside the range of int is undefined in C++, so the value is held to the
  // limits first.
  return int(std::clamp(whole, double(INT_MIN), double(INT_MAX)));
}

// False when the value is enciphered or encoded and does not open.
// A text enciphered with the day key, whose schedule the page made once (null when the key is
// not Base64: nothing opens then).
bool openWithDayKey(const QString &text, const TextCipher::TKeySchedule *dayKey, QString &plain) {
  return dayKey && dayKey->Decipher(text.toLatin1(), plain);
}

// Turns one server key into its written form and its bound value. False comes only from Deciphered
// and Base64 values that do not open; a missing number or date takes the reader's default, or
// empty text when nullable, and does not stop the page. The nullable flag matters for Int, Date
// and Float alone, and BuildPage passes it for pairs, not for key columns.
bool readValue(const TJSON &rec, const TField &f, bool nullable,
               const TextCipher::TKeySchedule *dayKey, TValue &v) {
  const QLatin1StringView from = keyOf(f.From);
  // BuildPage hands in the same TValue for field after field, so the previous field's bound value
  // must go first; otherwise the check at the end would take it for this one's.
  v.Bound = QVariant();
  switch (f.Form) {
  case TForm::Int:
    if (nullable) {
      VInteger n;
      JsonToVInteger(rec, from, n);
      // No int is bound here: the shared ending binds the text, so an absent value does not turn
      // into a number.
      v.Text = n.ToString();
      break;
    } else {
      const int n = JsonToInt(rec, from);
      v.Text = QString::number(n);
      v.Bound = n;
    }
    return true;
  case TForm::Date:
    if (nullable) {
      VDate d;
      JsonToVDate(rec, from, d);
      v.Text = d.IsNull() ? QString() : DateToYMD(d.VALUE);
    } else {
      v.Text = DateToYMD(JsonToDateYMD(rec, from));
    }
    break;
  case TForm::Fixed:
    // Digits sets the precision that survives: with 1, the number 12.34 is stored as "12,3" and
    // the readers cannot get the rest back.
    v.Text = FloatToFixed(f.Digits, numberOf(rec, f));
    break;
  case TForm::Float:
    if (nullable) {
      VDouble d;
      JsonToVDouble(rec, from, d);
      v.Text = d.ToString();
    } else {
      v.Text = TextFormat::generalText(numberOf(rec, f));
    }
    break;
  case TForm::Float3:
    // The pattern writes 1.5 as "1,5", 2 as "2" and 1.23456 as "1,235".
    v.Text = TextFormat::formatFloat(u"0.###", numberOf(rec, f));
    break;
  case TForm::Text:
    v.Text = JsonToText(rec, from);
    break;
  case TForm::Deciphered:
    // The error text of the text form must never be taken for the value.
    if (!openWithDayKey(JsonToText(rec, from), dayKey, v.Text))
      return false;
    break;
  case TForm::Base64: {
    // AbortOnBase64DecodingErrors makes a stray character fail the field; without it Qt would skip
    // the character and decode the rest. Empty text decodes to empty text and passes here, unlike
    // in openElement.
    const auto bytes = QByteArray::fromBase64Encoding(JsonToText(rec, from).toLatin1(),
                                                      QByteArray::AbortOnBase64DecodingErrors);
    if (!bytes)
      return false;
    v.Text = QString::fromUtf8(*bytes);
    break;
  }
  case TForm::Byte: {
    // The mask keeps 0 to 255: 256 becomes 0, and the -1 of a missing key becomes 255.
    const int n = JsonToInt(rec, from) & 0xFF;
    v.Text = QString::number(n);
    v.Bound = n;
    return true;
  }
  case TForm::Tenths: {
    const int n = tenths(numberOf(rec, f));
    v.Text = QString::number(n);
    v.Bound = n;
    return true;
  }
  case TForm::Joined:
    v.Text = JsonToText(rec, from) + JsonToText(rec, keyOf(f.From2));
    break;
  }
  // Forms that left the switch without an int bind their text, dates included.
  if (!v.Bound.isValid())
    v.Bound = v.Text;
  return true;
}

// The record an element holds. Kind says why it is none.
bool openElement(const TJSON &element, bool base64, const TextCipher::TKeySchedule *dayKey,
                 TJSON &rec, TPageFault::TKind &kind) {
  // Each way to fail has its own kind, because the log line tells a packet that does not open from
  // a record that does not parse. Use rec only after a true result.
  if (!element.is_string()) {
    kind = TPageFault::ElementNotText;
    return false;
  }
  QString plain;
  if (base64) {
    const QString text = Json::ValueText(element);
    const auto bytes =
        QByteArray::fromBase64Encoding(text.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    // Empty text is valid Base64 for zero bytes, so it needs its own test to be reported as an
    // element that does not open rather than as one that is no object.
    if (!bytes || text.isEmpty()) {
      kind = TPageFault::ElementNotOpened;
      return false;
    }
    plain = QString::fromUtf8(*bytes);
  } else {
    // A cipher text is all ASCII: its bytes go to the cipher as they stand, not through a text
    // and back (anything else is no Base64 either way and does not open).
    const std::string &cipher = element.get_ref<const std::string &>();
    if (!dayKey || !dayKey->Decipher(QByteArray(cipher.data(), qsizetype(cipher.size())), plain)) {
      kind = TPageFault::ElementNotOpened;
      return false;
    }
  }
  // Valid JSON of another sort, such as an array or a number, is no record either, because the
  // fields are looked up by key.
  if (Json::ParseObject(plain, rec) != Json::ParseResult::Ok) {
    kind = TPageFault::ElementNotObject;
    return false;
  }
  return true;
}

} // namespace

const std::vector<TRowFormat> &RowFormats() {
  // Built on the first call and unchanged afterwards, so this reference and the pointers
  // FindRowFormat returns stay valid while the program runs.
  static const std::vector<TRowFormat> formats = makeFormats();
  return formats;
}

const TRowFormat *FindRowFormat(const QString &Table) {
  for (const TRowFormat &f : RowFormats())
    if (Table == QLatin1String(f.Table))
      return &f;
  return nullptr;
}

QString HeadLine(const TRowFormat &F) {
  QStringList columns;
  for (const TField &k : F.Keys)
    columns << QString::fromLatin1(k.Name);
  // TEXT must stay last: BuildPage binds the enciphered text after the row's key values. For
  // measure the line reads "INSERT INTO measure (ID, SRT, TEXT) ".
  columns << QStringLiteral("TEXT");
  return QStringLiteral("INSERT INTO ") + F.Name() + QStringLiteral(" (") +
         columns.join(QStringLiteral(", ")) + QStringLiteral(") ");
}

bool BuildPage(const TRowFormat &F, const TJSON &Data, const QString &DayKey, const QString &RowKey,
               TSqlBatch &SQL, TPageFault *Fault) {
  SQL.Clear();
  // The failures BuildPage finds itself leave through here, so rows already gathered go together
  // with the head line and the caller cannot run half a page. An exception passes this by;
  // buildTablePage clears SQL for that case.
  auto fail = [&](TPageFault::TKind kind, int index, const QString &field = QString()) {
    SQL.Clear();
    if (Fault)
      *Fault = {kind, index, field};
    return false;
  };
  if (!Data.is_array())
    return fail(TPageFault::NotArray, -1);
  if (Data.empty())
    return fail(TPageFault::NoRows, -1);

  const bool nullable = F.Has(roNullable);
  // The day key is decoded and scheduled once for the page's elements and their enciphered
  // pairs.
  QByteArray dayKeyBytes;
  std::optional<TextCipher::TKeySchedule> schedule;
  // A day key that does not decode is no failure yet: the tables with roBase64Elements do not need
  // one, and for the others openElement fails at the first element.
  if (TextCipher::DecodeKey(DayKey, dayKeyBytes))
    schedule.emplace(dayKeyBytes);
  // Points into schedule, which therefore has to live until the last row is done.
  const TextCipher::TKeySchedule *dayKey = schedule ? &*schedule : nullptr;
  const QLatin1StringView rowId = keyOf(F.RowId);
  // The row key is decoded, and a cipher context set up, once for the page's rows.
  TRowEncipherer rowCipher(RowKey);
  // One mark per key column and one for TEXT: measure has two keys and gets "(?, ?, ?)". The same
  // text serves all rows of the page.
  QString marks = QStringLiteral("(");
  for (size_t i = 0; i < F.Keys.size(); ++i)
    marks += QStringLiteral("?, ");
  marks += QStringLiteral("?)");

  // There are two lines more than rows, for the head line and "VALUES", and PageRows relies on
  // that. Ten records of measure make 12 lines and 30 values.
  SQL.Lines.reserve(qsizetype(Data.size()) + 2);
  SQL.Values.reserve(qsizetype(Data.size() * (F.Keys.size() + 1)));
  SQL.Lines << HeadLine(F) << QStringLiteral("VALUES");
  const int count = int(Data.size());
  TValue v;
  for (int i = 0; i < count; ++i) {
    TJSON rec;
    TPageFault::TKind kind = TPageFault::None;
    if (!openElement(Data[size_t(i)], F.Has(roBase64Elements), dayKey, rec, kind))
      return fail(kind, i);
    // The key columns are NOT NULL: an absent value takes the common default there too.
    for (const TField &k : F.Keys) {
      if (!readValue(rec, k, false, dayKey, v))
        return fail(TPageFault::FieldNotOpened, i, QString::fromLatin1(k.From));
      SQL.Values << v.Bound;
    }
    // A description names each pair once (the formats' test holds them to it), so the pairs go
    // at the end without a search.
    TJSON text = Json::Object(F.Pairs.size());
    for (const TField &p : F.Pairs) {
      if (!readValue(rec, p, nullable, dayKey, v))
        return fail(TPageFault::FieldNotOpened, i, QString::fromLatin1(p.From));
      Json::AppendPair(text, p.Name, v.Text);
    }
    QString cipher;
    // The id is read from the record again and not taken from the bound key values. The readers
    // pass the ID column's value to openRowText, so the key named by RowId must be the one that
    // fills the ID column.
    if (rowCipher.Encipher(Json::Dump(text), JsonToInt(rec, rowId), cipher, false) != rOk)
      return fail(TPageFault::RowNotEnciphered, i);
    SQL.Values << cipher;
    // The comma separates the row groups; one after the last group would break the statement's
    // syntax.
    SQL.Lines << (i + 1 < count ? marks + QLatin1Char(',') : marks);
  }
  return true;
}

TPageMessage PageFaultMessage(const TRowFormat &F, const TPageFault &Fault) {
  const bool box = F.Has(roMessageBox);
  switch (Fault.Kind) {
  case TPageFault::NoRows:
    // A page asked for and not sent: the table would come out short.
    return {QStringLiteral("Ошибка получения данных из таблицы ") + F.Name(), box};
  case TPageFault::ElementNotText:
  case TPageFault::ElementNotOpened:
  case TPageFault::ElementNotObject:
  case TPageFault::FieldNotOpened:
    // Both text tables report an element or a field that does not open with the same words and in
    // the standard dialog, even zarn_texts, whose other messages go to the message box.
    if (F.Has(roBase64Elements))
      return {QStringLiteral("Невозмозно разобрать полученные данные"), false};
    break;
  default:
    break;
  }
  return {QStringLiteral("Ошибка обработки полученных данных из таблицы ") + F.Name(), box};
}

QString PageFaultLogLine(const TRowFormat &Format, const TPageFault &fault, int recNo) {
  using F = TPageFault;
  const QString table = Format.Name();
  QString what;
  switch (fault.Kind) {
  // This fault and the next concern the whole page and carry the index -1, so they return before
  // the common ending, which would add that index to the position.
  case F::NotArray:
    return QStringLiteral("Не разобран JSONArray: таблица %1, позиция %2").arg(table).arg(recNo);
  case F::NoRows:
    return QStringLiteral("Сервер не передал записей: таблица %1, позиция %2")
        .arg(table)
        .arg(recNo);
  case F::ElementNotText:
  case F::ElementNotOpened:
    what = QStringLiteral("Ошибка расшифровки пакета");
    break;
  case F::ElementNotObject:
    what = QStringLiteral("Ошибка разбора записи");
    break;
  case F::FieldNotOpened:
    what = QStringLiteral("Ошибка расшифровки ") + fault.Field;
    break;
  case F::RowNotEnciphered:
    what = QStringLiteral("Ошибка шифрования записи");
    break;
  case F::None:
    what = QStringLiteral("Ошибка");
    break;
  }
  // The arguments fill only the literal and not what, so a "%1" inside a field's name would stay
  // as it is. In a page that starts at record 200, element 3 is logged as record 203.
  return what + QStringLiteral(": таблица %1, элемент %2, запись %3")
                    .arg(table)
                    .arg(fault.Index)
                    .arg(recNo + fault.Index);
}

int PageRows(const TSqlBatch &SQL) {
  // A finished page has two lines ahead of its rows. An empty batch has no lines at all, and max
  // turns its -2 into 0.
  return std::max(0, int(SQL.Lines.size()) - 2);
}

} // namespace LocRows

// ---- the converters ----

namespace {

// The second word's third letter is a Latin "c", as the system writes this message.
const QString kRowNotDeciphered = QStringLiteral("Ошибка раcшифровывания данных");

QString getFailedText(const QString &table) {
  return QStringLiteral("Ошибка получения данных из таблицы ") + table;
}

void saveLog(PLogStrings *log) {
  if (log)
    log->Save();
}

} // namespace

// A page that did not come: the converters that keep their log say so at once.
bool TWebCLD::pageNotSent(const LocRows::TRowFormat &F) {
  if (F.Has(LocRows::roSaveLog)) {
    logt(QStringLiteral("Ошибка"));
    saveLog(tLog ? tLog : AppLog());
  }
  // The constant false lets a caller report the lost page and give up in one statement.
  return false;
}

bool TWebCLD::getTableData(const LocRows::TRowFormat &F, const PClientIdentity &L, int RecNo,
                           int RecCount, TSqlBatch &SQL) {
  // Cleared before the busy test, so a refused request cannot leave the previous page's rows for
  // the caller to run.
  SQL.Clear();
  // A page refused while another request runs leaves that request's text and answer alone.
  if (refuseWhenBusy())
    return pageNotSent(F);
  // Held to the end of the routine, because building still reads the answer from JSONArray, which
  // is not part of the page object.
  TBusyScope busy(*this, TBusyScope::Page);
  const std::unique_ptr<TTablePage> page = startTablePage(F, L, RecNo, RecCount);
  return receiveTablePage(F, *page) && buildTablePage(F, *page, SQL);
}

std::unique_ptr<TWebCLD::TTablePage> TWebCLD::startTablePage(const LocRows::TRowFormat &F,
                                                             const PClientIdentity &L, int RecNo,
                                                             int RecCount) {
  auto page = std::make_unique<TTablePage>();
  page->RecNo = RecNo;
  page->RecCount = RecCount;
  beginAction(QStringLiteral("get_") + F.Name() + QStringLiteral("_data"));
  // Both numbers go out as strings. Records are counted from 0: storeTablePages asks for its first
  // page with RecNo 0.
  Json::SetPair(JT, QStringLiteral("Rec_No"), QString::number(RecNo));
  Json::SetPair(JT, QStringLiteral("Rec_Count"), QString::number(RecCount));
  // The request text is made from JT only now; a pair set later would be missing from it.
  JS = Json::Dump(JT);
  postTablePage(L, *page);
  return page;
}

bool TWebCLD::receiveTablePage(const LocRows::TRowFormat &F, TTablePage &Page) {
  PLogStrings *log = tLog ? tLog : AppLog();
  const QString table = F.Name();
  const TErrorBox box = F.Has(LocRows::roMessageBox) ? TErrorBox::Message : TErrorBox::Standard;
  // First comes the request itself, then the answer's own code: a page that could not be taken
  // ends in pageNotSent, an answer other than 200 in the error box below. Nothing is converted
  // before both have passed.
  if (!takeTablePage(Page))
    return pageNotSent(F);
  if (!answerIs200()) {
    // The log is saved before the box, which may stand open for a long time, and again after it,
    // so that lines added in between reach the file too.
    if (F.Has(LocRows::roSaveLog))
      saveLog(log);
    showError(getFailedText(table), box);
    if (F.Has(LocRows::roSaveLog))
      saveLog(log);
    return false;
  }
  if (F.Has(LocRows::roLogStart))
    logt(QStringLiteral("TWebCLD.Get_") + table + QStringLiteral("_data :: <start>"));
  return true;
}

bool TWebCLD::buildTablePage(const LocRows::TRowFormat &F, const TTablePage &Page, TSqlBatch &SQL) {
  const QString table = F.Name();
  const TErrorBox box = F.Has(LocRows::roMessageBox) ? TErrorBox::Message : TErrorBox::Standard;
  try {
    // JSONArray is not part of Page, so a page has to be built before the next one is received;
    // sending the next request in between, as storeTablePages does, must leave it alone. The day
    // key does travel with its page. The rows are enciphered under the active identity's
    // KEY_IDENT, whichever identity was passed for the request.
    LocRows::TPageFault fault;
    if (LocRows::BuildPage(F, JSONArray, Page.DayKey, FSession.Act_Identity->KEY_IDENT, SQL,
                           &fault))
      return true;
    logt(LocRows::PageFaultLogLine(F, fault, Page.RecNo));
    const LocRows::TPageMessage message = LocRows::PageFaultMessage(F, fault);
    showError(message.Text, message.MessageBox ? TErrorBox::Message : TErrorBox::Standard);
    return false;
  } catch (const std::exception &e) {
    // An exception leaves BuildPage without its own cleanup, so the rows gathered so far are
    // dropped here.
    SQL.Clear();
    const QString text = QStringLiteral("Ошибка обработки полученных данных из таблицы ") + table;
    logt(text);
    if (F.Has(LocRows::roLogExceptions))
      logError(QStringLiteral("Exception :: ") + QString::fromUtf8(e.what()));
    showError(text, box);
    return false;
  }
}

// Loads a table page by page and runs the INSERT of one page before it builds the next. The page
// size must be greater than zero, since it divides. With 250 records and pages of 100 the requests
// start at 0, 100 and 200 and ask for 100, 100 and 50; with 200 records the third pass has nothing
// to fetch and is skipped. A failure ends the load, and this routine does not take back the pages
// already written.
bool TWebCLD::storeTablePages(const LocRows::TRowFormat &F, const PClientIdentity &L, int RecCount,
                              int page, IDownloadProgress *ProgressBar, int *FailedRecNo) {
  *FailedRecNo = 0;
  if (refuseWhenBusy())
    return pageNotSent(F);
  TBusyScope busy(*this, TBusyScope::Page);
  const int full = RecCount / page;
  const int rest = RecCount % page;
  if (ProgressBar)
    ProgressBar->SetMaximum(full);
  // Page i (from 1) holds `page` records, the one after the full pages the rest (maybe none).
  auto countOf = [&](int i) { return i <= full ? page : (i == full + 1 ? rest : 0); };
  // The server makes the next page while this one is converted and written: its request goes
  // out before, and is dropped when this page fails.
  std::unique_ptr<TTablePage> ahead = startTablePage(F, L, 0, countOf(1));
  // Every full page is one statement text: prepared once for the reload.
  TSqlPrepared insert(WebCLDPrivate::LocConnection());
  for (int i = 1; i <= full + 1; ++i) {
    // Without a progress object the pending events are handled here, so the program keeps
    // responding during a long load.
    if (ProgressBar)
      ProgressBar->SetPosition(i);
    else
      QCoreApplication::processEvents();
    if (countOf(i) == 0)
      continue;
    // The move leaves ahead empty, and it is filled again only if another page has records. The
    // position is noted before this page can fail, so after a false result the caller knows the
    // first record of the page that stopped the load.
    const std::unique_ptr<TTablePage> current = std::move(ahead);
    *FailedRecNo = current->RecNo;
    if (!receiveTablePage(F, *current))
      return false;
    // Page i + 1 starts at record i * page: with pages of 100, the request sent during page 1 asks
    // from record 100. It goes out only once the current answer has been taken.
    if (countOf(i + 1) > 0)
      ahead = startTablePage(F, L, i * page, countOf(i + 1));
    TSqlBatch sql;
    if (!buildTablePage(F, *current, sql) || (!sql.IsEmpty() && !Exec_SQL(sql, insert)))
      return false;
  }
  return true;
}

namespace {
// Serves table names written in the code. Q_ASSERT is normally checked in debug builds only, so a
// name handed to the macro below must be one of those in makeFormats.
const LocRows::TRowFormat &rowFormat(const char *table) {
  const LocRows::TRowFormat *f = LocRows::FindRowFormat(QString::fromLatin1(table));
  Q_ASSERT(f);
  return *f;
}
} // namespace

// The name is used twice, as part of the method's name and as the text looked up:
// TESVAR_ROW_CONVERTER(ni) defines TWebCLD::Get_ni_data and finds the row format "ni". The class
// must declare each method made this way.
#define TESVAR_ROW_CONVERTER(table)                                                                \
  bool TWebCLD::Get_##table##_data(const PClientIdentity &L, int RecNo, int RecCount,              \
                                   TSqlBatch &SQL) {                                               \
    return getTableData(rowFormat(#table), L, RecNo, RecCount, SQL);                               \
  }

TESVAR_ROW_CONVERTER(measure)
TESVAR_ROW_CONVERTER(ni)
TESVAR_ROW_CONVERTER(zarn_obj)
TESVAR_ROW_CONVERTER(zarn_norms)
TESVAR_ROW_CONVERTER(correction_factors)
TESVAR_ROW_CONVERTER(work_additional)
TESVAR_ROW_CONVERTER(work_related)
TESVAR_ROW_CONVERTER(sections_project)
TESVAR_ROW_CONVERTER(sec_sep)
TESVAR_ROW_CONVERTER(smr_diffic_index)
TESVAR_ROW_CONVERTER(smr_techn_index)
TESVAR_ROW_CONVERTER(norms_smr)
TESVAR_ROW_CONVERTER(diffic_indexes)
TESVAR_ROW_CONVERTER(cost_indexes)
TESVAR_ROW_CONVERTER(cost_indicat)
TESVAR_ROW_CONVERTER(directory)
TESVAR_ROW_CONVERTER(nam_zatr)
TESVAR_ROW_CONVERTER(zarn_text)
TESVAR_ROW_CONVERTER(zarn_texts)

#undef TESVAR_ROW_CONVERTER

// ---- the readers ----

namespace {

int intColumn(const IDataSetRead &row, const char *name) {
  VInteger v;
  FieldToVInteger(row, QString::fromLatin1(name), v);
  // The null state is dropped here, and in dateColumn too: for a NULL column the caller gets
  // whatever VALUE holds and cannot tell it from a stored one.
  return v.VALUE;
}

TDate dateColumn(const IDataSetRead &row, const char *name) {
  VDate v;
  FieldToVDate(row, QString::fromLatin1(name), v);
  return v.VALUE;
}

// The row's TEXT deciphered under the client key and the row id, as a JSON object. False when
// it does not decipher or is no object; nothing is logged (the text is a row's data).
bool openRowText(const IDataSetRead &row, const QString &keyIdent, int rowId, TJSON &obj) {
  VString text;
  FieldToVString(row, QStringLiteral("TEXT"), text);
  QString plain;
  // The row opens with the id BuildPage enciphered it under and the KEY_IDENT that was active
  // then. The parse is not tried when the cipher refuses.
  return RowDecryptRC(text.VALUE, keyIdent, rowId, plain, false) == rOk &&
         Json::ParseObject(plain, obj) == Json::ParseResult::Ok;
}

} // namespace

// When TEXT does not open, the user gets the message and the caller a record in which just ID,
// ID_Norm, Object_ID and the two dates were filled. The numbers come back with the decimals the
// converter kept: one for NAT_INDIC_VAL and IND_DIFFIC, three for NZT.
TZarn_Norms TWebCLD::Parse_zarn_norms_data(const PClientIdentity &L, QSqlQuery &Q) {
  TZarn_Norms r;
  const TSqlRowRead row(Q);
  r.ID = intColumn(row, "ID");
  r.ID_Norm = intColumn(row, "ID_NORM");
  r.Object_ID = intColumn(row, "OBJECT_ID");
  r.Date_B = dateColumn(row, "DATE_B");
  r.Date_E = dateColumn(row, "DATE_E");
  TJSON j;
  if (!openRowText(row, L.KEY_IDENT, r.ID, j)) {
    showError(kRowNotDeciphered);
    return r;
  }
  r.Norm_Ident = JsonToText(j, QStringLiteral("NORM_IDENT"));
  r.Nat_Indic_Val = JsonToFloat(j, QStringLiteral("NAT_INDIC_VAL"));
  r.Ind_Diffic = JsonToFloat(j, QStringLiteral("IND_DIFFIC"));
  r.Nzt = JsonToFloat(j, QStringLiteral("NZT"));
  r.Param = JsonToText(j, QStringLiteral("PARAM"));
  r.Doc_ID = JsonToInt(j, QStringLiteral("DOC_ID"));
  r.Rec_Ver = JsonToInt(j, QStringLiteral("REC_VER"));
  return r;
}

// FLAG starts true and turns false in two cases: TEXT that does not open, and pairs that are
// missing or of the wrong kind. The columns read before that stay filled in both, so test FLAG
// before using the rest.
TNam_Zatr TWebCLD::Nam_zatr_Parse_Data(const PClientIdentity &L, QSqlQuery &Q) {
  TNam_Zatr r;
  r.FLAG = true;
  const TSqlRowRead row(Q);
  r.ID = intColumn(row, "ID");
  r.SB = intColumn(row, "SB");
  r.Chapt = intColumn(row, "CHAPT");
  r.Part = intColumn(row, "PART");
  r.Tab = intColumn(row, "TAB");
  r.LEV = intColumn(row, "LEV");
  // The nam_zatr converter does not insert this column, so its value has to come from the table or
  // the query.
  r.VISIBLE = intColumn(row, "VISIBLE");
  r.SRT = intColumn(row, "SRT");
  r.Date_B = dateColumn(row, "DATE_B");
  r.Date_E = dateColumn(row, "DATE_E");
  TJSON j;
  if (!openRowText(row, L.KEY_IDENT, r.ID, j)) {
    showError(kRowNotDeciphered);
    r.FLAG = false;
    return r;
  }
  VInteger parents;
  VInteger recVer;
  JsonToVInteger(j, QStringLiteral("PARENTS"), parents);
  JsonToVInteger(j, QStringLiteral("Rec_Ver"), recVer);
  const TJSON *name = Json::Member(j, QStringLiteral("Name_Sb"));
  // A number the server left out is not caught here: the converter wrote -1 for it, which reads as
  // a value.
  if (parents.IsNull() || recVer.IsNull() || !Json::IsString(name)) {
    showError(QStringLiteral("Некорректные данные в структуре JSON. (Nam_zatr_Parse_Data)"));
    r.FLAG = false;
    return r;
  }
  r.PARENTS = parents.VALUE;
  r.Rec_Ver = recVer.VALUE;
  r.Nam_Sb = Json::ValueText(*name);
  return r;
}

// OpResult is rUndefine until the outcome is known, rError when TEXT does not open and rOk once
// the fields are read. The columns are read first, so a record marked rError still carries its
// position and dates.
TZarn_Text TWebCLD::Parse_zarn_text_data(const PClientIdentity &L, QSqlQuery &Q) {
  TZarn_Text r;
  r.OpResult = rUndefine;
  const TSqlRowRead row(Q);
  r.ID = intColumn(row, "ID");
  r.SRT = intColumn(row, "SRT");
  r.SB = intColumn(row, "SB");
  r.CHAPT = intColumn(row, "CHAPT");
  r.PART = intColumn(row, "PART");
  r.TAB = intColumn(row, "TAB");
  r.DATE_B = dateColumn(row, "DATE_B");
  r.DATE_E = dateColumn(row, "DATE_E");
  TJSON j;
  if (!openRowText(row, L.KEY_IDENT, r.ID, j)) {
    showError(kRowNotDeciphered);
    r.OpResult = rError;
    return r;
  }
  // Rows of zarn_texts are written without SUBPART, PARENT and TYPE pairs, so for them
  // SafeStrToInt gets whatever JsonToText gives for an absent key.
  auto safeInt = [&j](const char *key) {
    return SafeStrToInt(JsonToText(j, QString::fromLatin1(key)));
  };
  r.SUBPART = safeInt("SUBPART");
  r.DOC_ID = safeInt("DOC_ID");
  r.REC_VER = safeInt("REC_VER");
  r.PARENT = safeInt("PARENT");
  r.TYP = safeInt("TYPE");
  r.P = JsonToInt(j, QStringLiteral("P"));
  r.PP = JsonToInt(j, QStringLiteral("PP"));
  r.PPP = JsonToInt(j, QStringLiteral("PPP"));
  // The stored content is itself Base64: the pages carry it encoded twice.
  r.CONTENT = QString::fromUtf8(
      QByteArray::fromBase64(JsonToText(j, QStringLiteral("CONTENT")).toLatin1()));
  // Unlike the converter's strict decoding, the plain fromBase64 above skips characters outside
  // Base64 instead of failing, so rOk means that TEXT opened, not that the content was well
  // formed.
  r.OpResult = rOk;
  return r;
}
