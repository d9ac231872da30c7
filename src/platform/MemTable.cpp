/*
 * Keeps typed rows in memory and tells attached models what changed. A write goes through Convert
 * into a pending buffer, which Post moves into the row list, while reads take the buffer in edit
 * or insert state and the current row otherwise. Row changes pass through BeginChange first: it
 * either lets the caller send its fine-grained signals or, with controls disabled, folds the
 * change into one pending reset that EnableControls finishes. Cursor moves, sorting and cell
 * writes post a pending row first, so row numbers taken before that step may shift; bookmarks do
 * not.
 */
#include "MemTable.h"

#include "TextFormat.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

constexpr qint64 kMsecsPerDay = 86400000;

// Declared noreturn so that converters such as ToInt64 may end in it without a return value. The
// message is stored as UTF-8, which is what toStdString gives, so a handler has to read what() as
// UTF-8 to show the Cyrillic text.
[[noreturn]] void Fail(const QString &message) {
  throw EDataSetError(message.toStdString());
}

bool IsText(TFieldType type) {
  return type == TFieldType::String || type == TFieldType::Memo;
}

QString FloatText(double value) {
  return TextFormat::generalText(value);
}

// A number text of the program's settings: decimal comma, no group separators; a point is not a
// decimal separator there, so "1.5" does not read.
bool ParseFloatText(const QString &text, double &out) {
  bool ok = false;
  const double v = TextFormat::toDouble(text, &ok);
  if (ok)
    out = v;
  return ok;
}

// The base is fixed at 10, so "010" reads as 10 and "0x10" does not read. A text with a fraction
// fails here, although a floating-point value of the same size is rounded by ToInt64.
bool ParseIntegerText(const QString &text, qint64 &out) {
  bool ok = false;
  const qint64 v = text.trimmed().toLongLong(&ok, 10);
  if (ok)
    out = v;
  return ok;
}

// "d.m.yyyy", optionally followed by "h:mm" or "h:mm:ss": the date and time texts of the
// program's settings.
bool ParseDateTimeText(const QString &text, double &serial) {
  return TextFormat::readDateText(text, TextFormat::DateTextForm::ShortDateTime, &serial);
}

QString DateText(double serial) {
  return TextFormat::dateText(serial);
}

// The date, and the time (in the system's long form, hours without a leading zero) only when
// there is one.
QString DateTimeText(double serial) {
  return TextFormat::dateTimeText(serial, TextFormat::DateTimeForm::Short);
}

// ParseBoolText lowercases its input, so both words written here read back to the same value.
QString BoolText(bool value) {
  return value ? QStringLiteral("True") : QStringLiteral("False");
}

bool ParseBoolText(const QString &text, bool &out) {
  const QString t = text.trimmed().toLower();
  if (t == u"true" || t == u"t" || t == u"yes" || t == u"y" || t == u"1") {
    out = true;
    return true;
  }
  if (t == u"false" || t == u"f" || t == u"no" || t == u"n" || t == u"0") {
    out = false;
    return true;
  }
  return false;
}

// The text of a value of no declared column type, as a text column would take it.
QString AnyText(const QVariant &value) {
  const int id = value.typeId();
  if (TextFormat::isIntegerType(id))
    return value.toString();
  if (TextFormat::isFloatType(id))
    return FloatText(value.toDouble());
  switch (id) {
  case QMetaType::Bool:
    return BoolText(value.toBool());
  case QMetaType::QDate:
    return DateText(TMemTable::DateToSerial(value.toDate()));
  case QMetaType::QDateTime:
    return DateTimeText(TMemTable::DateTimeToSerial(value.toDateTime()));
  case QMetaType::QByteArray:
    return QString::fromUtf8(value.toByteArray());
  default:
    return value.toString();
  }
}

// Halves round away from zero: 2.5 gives 3 and -2.5 gives -3. The limit lies just under the
// largest qint64 (about 9.22e18), so llround never gets a value it cannot represent; NaN and
// infinities are refused by the same test.
qint64 RoundToInteger(double v) {
  if (!std::isfinite(v) || std::fabs(v) >= 9.2e18)
    Fail(QStringLiteral("Значение %1 не является целым числом").arg(FloatText(v)));
  return std::llround(v);
}

qint64 ToInt64(const QVariant &value) {
  const int id = value.typeId();
  if (id == QMetaType::Bool)
    return value.toBool() ? 1 : 0;
  // Handled ahead of the general integer branch because toLongLong would turn an unsigned value
  // above the qint64 maximum into a negative number instead of an error.
  if (id == QMetaType::ULongLong || id == QMetaType::ULong) {
    const quint64 u = value.toULongLong();
    if (u > quint64(std::numeric_limits<qint64>::max()))
      Fail(QStringLiteral("Значение %1 вне допустимого диапазона").arg(u));
    return qint64(u);
  }
  if (TextFormat::isIntegerType(id))
    return value.toLongLong();
  if (TextFormat::isFloatType(id))
    return RoundToInteger(value.toDouble());
  if (id == QMetaType::QString || id == QMetaType::QByteArray) {
    qint64 v = 0;
    if (!ParseIntegerText(value.toString(), v))
      Fail(QStringLiteral("\"%1\" не является целым числом").arg(value.toString()));
    return v;
  }
  Fail(QStringLiteral("Значение типа %1 не является целым числом")
           .arg(QString::fromLatin1(value.typeName())));
}

// The flag chooses how a text is read: as a date, or as a decimal number. Numbers pass unchanged
// in both modes, so a number given to a date column is taken as a day serial. Cases that break out
// of the switch end in the error at the bottom.
double ToDouble(const QVariant &value, bool dateText) {
  const int id = value.typeId();
  if (id == QMetaType::Bool)
    return value.toBool() ? 1 : 0;
  if (TextFormat::isNumberType(id))
    return value.toDouble();
  switch (id) {
  case QMetaType::QDate: {
    double serial = 0;
    if (!TextFormat::fromQDate(value.toDate(), &serial))
      break;
    return serial;
  }
  case QMetaType::QDateTime: {
    double serial = 0;
    if (!TextFormat::fromQDateTime(value.toDateTime(), &serial))
      break;
    return serial;
  }
  // A time alone becomes a fraction of a day: 06:00 is 21600000 ms, and 21600000 / 86400000 =
  // 0.25.
  case QMetaType::QTime:
    if (!value.toTime().isValid())
      break;
    return value.toTime().msecsSinceStartOfDay() / double(kMsecsPerDay);
  case QMetaType::QString:
  case QMetaType::QByteArray: {
    double v = 0;
    if (dateText ? ParseDateTimeText(value.toString(), v) : ParseFloatText(value.toString(), v))
      return v;
    break;
  }
  default:
    break;
  }
  Fail(QStringLiteral("\"%1\" не является %2")
           .arg(value.toString(), dateText ? QStringLiteral("датой") : QStringLiteral("числом")));
}

// Gives a negative, zero or positive result for Sort and for the non-text columns of RowMatches.
// Both values must already be in the column's representation, as Convert leaves them; dates, for
// example, are compared as plain serials.
int CompareValues(TFieldType type, const QVariant &a, const QVariant &b) {
  // NULL counts as 0 and a value as 1, so NULL against a value gives 0 - 1 = -1 and sorts first,
  // while two NULLs give 0 and are equal.
  if (!a.isValid() || !b.isValid())
    return int(a.isValid()) - int(b.isValid());
  switch (type) {
  case TFieldType::Integer:
  case TFieldType::LargeInt: {
    const qint64 x = a.toLongLong(), y = b.toLongLong();
    return x < y ? -1 : (x > y ? 1 : 0);
  }
  case TFieldType::Float:
  case TFieldType::Date:
  case TFieldType::DateTime: {
    const double x = a.toDouble(), y = b.toDouble();
    return x < y ? -1 : (x > y ? 1 : 0);
  }
  case TFieldType::Boolean:
    return int(a.toBool()) - int(b.toBool());
  case TFieldType::Blob: {
    const QByteArray x = a.toByteArray(), y = b.toByteArray();
    return x < y ? -1 : (x > y ? 1 : 0);
  }
  case TFieldType::String:
  case TFieldType::Memo:
    return a.toString().compare(b.toString(), Qt::CaseInsensitive);
  case TFieldType::Variant:
    return AnyText(a).compare(AnyText(b), Qt::CaseInsensitive);
  }
  return 0;
}

} // namespace

// ---------------------------------------------------------------- conversions

// Serials are TextFormat's: see there. A date it cannot encode (before the year 1) gives NaN.
double TMemTable::DateToSerial(const QDate &date) {
  double serial = 0;
  return TextFormat::fromQDate(date, &serial) ? serial : qQNaN();
}

double TMemTable::DateTimeToSerial(const QDateTime &dateTime) {
  double serial = 0;
  return TextFormat::fromQDateTime(dateTime, &serial) ? serial : qQNaN();
}

// Carried as UTC only so that no local-zone rule (a missing hour) can move the wall-clock time.
QDateTime TMemTable::SerialToDateTime(double serial) {
  int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0, msec = 0;
  // A serial that cannot be decoded gives an invalid QDateTime rather than an error, so callers
  // need to check isValid.
  if (!TextFormat::decodeDateTime(serial, &year, &month, &day, &hour, &minute, &second, &msec))
    return {};
  return QDateTime(QDate(year, month, day), QTime(hour, minute, second, msec), Qt::UTC);
}

// The single gate for values entering a column: WriteBuffer, SetCellValue and FindRow all use it,
// which lets the comparisons and ValueText rely on one representation per column type. It either
// returns a converted value or raises; it changes no table state.
QVariant TMemTable::Convert(TFieldType type, const QVariant &value) {
  if (!value.isValid() || value.isNull())
    return {};
  const int id = value.typeId();
  // A value already of the field's own kind is stored as it is (what every case below would
  // make of it anyway): the usual write, taken without a round of conversions.
  switch (type) {
  case TFieldType::Integer:
    if (id == QMetaType::Int)
      return value;
    break;
  case TFieldType::LargeInt:
    if (id == QMetaType::LongLong)
      return value;
    break;
  case TFieldType::Float:
    if (id == QMetaType::Double)
      return value;
    break;
  case TFieldType::Boolean:
    if (id == QMetaType::Bool)
      return value;
    break;
  case TFieldType::String:
  case TFieldType::Memo:
    if (id == QMetaType::QString)
      return value;
    break;
  default:
    break;
  }
  const bool text = id == QMetaType::QString || id == QMetaType::QByteArray;
  // A blank text becomes NULL in number, date and Boolean columns, so clearing a cell there raises
  // no error. Text, Blob and Variant columns keep the blank text as a value distinct from NULL.
  if (text && !IsText(type) && type != TFieldType::Blob && type != TFieldType::Variant &&
      value.toString().trimmed().isEmpty())
    return {};
  switch (type) {
  case TFieldType::Integer: {
    const qint64 v = ToInt64(value);
    // The conversion runs in 64 bits first so that an overflow is seen instead of cut off:
    // 3000000000 raises here but fits a LargeInt column.
    if (v < std::numeric_limits<int>::min() || v > std::numeric_limits<int>::max())
      Fail(QStringLiteral("Значение %1 вне диапазона целых чисел").arg(v));
    return QVariant(int(v));
  }
  case TFieldType::LargeInt:
    return QVariant(qlonglong(ToInt64(value)));
  case TFieldType::Float:
    return QVariant(ToDouble(value, false));
  case TFieldType::Date:
    // Dropping the fraction removes the time of day, so 45000.75 is stored as 45000 and two
    // moments of one day compare as equal in a Date column.
    return QVariant(std::trunc(ToDouble(value, true)));
  case TFieldType::DateTime:
    return QVariant(ToDouble(value, true));
  case TFieldType::Boolean: {
    // Texts must be one of the words ParseBoolText knows, while a number is true whenever it is
    // not zero. The number 2 is therefore true, but the text "2" raises.
    if (text) {
      bool b = false;
      if (!ParseBoolText(value.toString(), b))
        Fail(QStringLiteral("\"%1\" не является логическим значением").arg(value.toString()));
      return QVariant(b);
    }
    if (id == QMetaType::Bool || TextFormat::isNumberType(id))
      return QVariant(value.toDouble() != 0);
    Fail(QStringLiteral("Значение типа %1 не является логическим")
             .arg(QString::fromLatin1(value.typeName())));
  }
  case TFieldType::String:
  case TFieldType::Memo:
    return QVariant(id == QMetaType::QString ? value.toString() : AnyText(value));
  case TFieldType::Blob:
    if (id == QMetaType::QByteArray)
      return value;
    if (id == QMetaType::QString)
      return QVariant(value.toString().toUtf8());
    Fail(QStringLiteral("Значение типа %1 не может быть записано в двоичное поле")
             .arg(QString::fromLatin1(value.typeName())));
  case TFieldType::Variant:
    return value;
  }
  return value;
}

// Expects a value already in the column's representation and does not convert or raise for a
// mismatch. NULL gives an empty text, which for a text column looks the same as a stored empty
// text.
QString TMemTable::ValueText(TFieldType type, const QVariant &value) {
  if (!value.isValid())
    return {};
  switch (type) {
  case TFieldType::Integer:
  case TFieldType::LargeInt:
    return QString::number(value.toLongLong());
  case TFieldType::Float:
    return FloatText(value.toDouble());
  case TFieldType::Date:
    return DateText(value.toDouble());
  case TFieldType::DateTime:
    return DateTimeText(value.toDouble());
  case TFieldType::Boolean:
    return BoolText(value.toBool());
  case TFieldType::String:
  case TFieldType::Memo:
    return value.toString();
  case TFieldType::Blob:
    return QString::fromUtf8(value.toByteArray());
  case TFieldType::Variant:
    return AnyText(value);
  }
  return {};
}

// ---------------------------------------------------------------- TField

QString TField::FieldName() const {
  return m_table->FieldDef(m_index).Name;
}

TFieldType TField::DataType() const {
  return m_table->FieldDef(m_index).DataType;
}

QVariant TField::Value() const {
  return m_table->FieldValue(m_index);
}

QString TField::AsString() const {
  return TMemTable::ValueText(DataType(), Value());
}

// Converts to the asked type, not the column's, so a Float column holding 2.5 reads as 3 and a
// text column is parsed. NULL passes through Convert as an invalid QVariant, whose toInt is 0.
int TField::AsInteger() const {
  return TMemTable::Convert(TFieldType::Integer, Value()).toInt();
}

qint64 TField::AsLargeInt() const {
  return TMemTable::Convert(TFieldType::LargeInt, Value()).toLongLong();
}

double TField::AsFloat() const {
  return TMemTable::Convert(TFieldType::Float, Value()).toDouble();
}

bool TField::AsBoolean() const {
  return TMemTable::Convert(TFieldType::Boolean, Value()).toBool();
}

double TField::AsDateTime() const {
  return TMemTable::Convert(TFieldType::DateTime, Value()).toDouble();
}

void TField::SetValue(const QVariant &value) const {
  m_table->WriteBuffer(m_index, value);
}

// A text column needs the date written out here, because Convert sees just a double and would
// store the serial's digits. In a Date column the plain serial goes through Convert, which drops
// its time part.
void TField::SetAsDateTime(double serial) const {
  if (IsText(DataType()))
    SetValue(DateTimeText(serial));
  else
    SetValue(serial);
}

// ---------------------------------------------------------------- TMemTable

TMemTable::TMemTable(QObject *parent) : QObject(parent) {}

// Models still attached see an empty table before the object goes away.
TMemTable::~TMemTable() {
  // The kept counts are zeroed so that models treat no earlier row as surviving. When a reset is
  // already pending, aboutToReset was sent at its start, and sending it again would leave it
  // without a matching resetDone.
  m_keptHead = m_keptTail = 0;
  if (!m_resetPending)
    emit aboutToReset();
  m_disableCount = 0;
  m_resetPending = false;
  m_rows.clear();
  m_fields.clear();
  m_columnByName.clear();
  m_state = TDataSetState::Inactive;
  m_row = -1;
  emit resetDone();
}

int TMemTable::ColumnOf(const QString &name) const {
  const int column = FindFieldIndex(name);
  if (column < 0)
    Fail(QStringLiteral("Поле \"%1\" не найдено").arg(name));
  return column;
}

void TMemTable::CheckActive() const {
  if (m_state == TDataSetState::Inactive)
    Fail(QStringLiteral("Операция невозможна: таблица закрыта"));
}

// Post can insert a row and move the cursor, so callers must read m_row, RecordCount or a row
// number after this call, or carry the row across it by bookmark as SetRow does.
void TMemTable::CheckBrowseMode() {
  if (m_state == TDataSetState::Edit || m_state == TDataSetState::Insert)
    Post();
}

// Before any change of rows: the change reaches from row `first` on and leaves the `after` rows
// that follow it as they were. With controls disabled, the first change starts the reset that
// ends when they are enabled again, and nothing finer is told but the rows at both ends that no
// change reached; otherwise the caller tells it.
bool TMemTable::BeginChange(int first, int after) {
  if (m_disableCount > 0) {
    if (!m_resetPending) {
      m_resetPending = true;
      // All rows count as kept at first, and each change can only lower the two numbers. With 10
      // rows, editing row 3 gives 3 and 6; editing row 7 then offers 7 and 2, so the result is 3
      // and 2, leaving rows 3 to 7 to be looked at again.
      m_keptHead = m_keptTail = RecordCount();
      emit aboutToReset();
    }
    m_keptHead = std::min(m_keptHead, first);
    m_keptTail = std::min(m_keptTail, after);
    return false;
  }
  return true;
}

// Claims that no row is kept. With controls disabled BeginChange records this and sends the signal
// if it is the first change; otherwise both are done here. Pair it with EndReset.
void TMemTable::BeginReset() {
  if (BeginChange(0, 0)) {
    m_keptHead = m_keptTail = 0;
    emit aboutToReset();
  }
}

void TMemTable::EndReset() {
  // The reset stays open while controls are disabled; EnableControls sends the closing signal.
  if (m_disableCount > 0)
    return;
  emit resetDone();
  // No row has the number -2, and -1 already means "no row", so this value makes the next
  // NotifyCurrent speak even when the cursor's number is the same as before the reset.
  m_notifiedRow = -2;
}

void TMemTable::NotifyCurrent() {
  if (m_disableCount > 0 || m_notifiedRow == m_row)
    return;
  // Recorded before the signal goes out, so a slot that moves the cursor compares against the row
  // being announced now.
  m_notifiedRow = m_row;
  emit currentRowChanged(m_row);
}

void TMemTable::SetCursor(int row, bool bof, bool eof) {
  m_row = row;
  m_bof = bof;
  m_eof = eof;
  NotifyCurrent();
}

// ---- layout

TField TMemTable::AddField(const QString &name, TFieldType type, int size, const QString &caption) {
  if (Active())
    Fail(QStringLiteral("Поле \"%1\" нельзя добавить в открытую таблицу").arg(name));
  if (name.trimmed().isEmpty())
    Fail(QStringLiteral("Пустое имя поля"));
  // Names are compared case-folded, so "Name" and "NAME" clash. The lookup hash uses the same
  // folding, and the field keeps the spelling it was given.
  if (m_columnByName.contains(name.toCaseFolded()))
    Fail(QStringLiteral("Поле \"%1\" уже есть в таблице").arg(name));
  BeginReset();
  m_fields.push_back(TFieldDef{name, type, size, caption, false});
  m_columnByName.insert(name.toCaseFolded(), int(m_fields.size()) - 1);
  EndReset();
  return TField(this, int(m_fields.size()) - 1);
}

void TMemTable::ClearFields() {
  if (Active())
    Fail(QStringLiteral("Поля открытой таблицы нельзя удалить"));
  if (m_fields.empty())
    return;
  BeginReset();
  m_fields.clear();
  m_columnByName.clear();
  EndReset();
}

void TMemTable::CopyStructure(const TMemTable &source) {
  // Copying from itself just closes the table, since the layout is already the wanted one.
  if (&source == this) {
    Close();
    return;
  }
  // Closing first drops the rows, whose value lists were sized for the old columns and would not
  // fit the new layout.
  Close();
  BeginReset();
  m_fields = source.m_fields;
  m_columnByName = source.m_columnByName;
  EndReset();
}

void TMemTable::SetFieldCaption(const QString &name, const QString &caption) {
  const int column = ColumnOf(name);
  m_fields[column].Caption = caption;
  if (m_disableCount == 0)
    emit fieldHeaderChanged(column);
}

void TMemTable::SetFieldReadOnly(const QString &name, bool readOnly) {
  m_fields[ColumnOf(name)].ReadOnly = readOnly;
}

// ---- fields

TField TMemTable::FieldByName(const QString &name) {
  return TField(this, ColumnOf(name));
}

TField TMemTable::FindField(const QString &name) {
  const int column = FindFieldIndex(name);
  return column < 0 ? TField() : TField(this, column);
}

TField TMemTable::Field(int index) {
  if (index < 0 || index >= FieldCount())
    Fail(QStringLiteral("Нет поля с номером %1").arg(index));
  return TField(this, index);
}

int TMemTable::FindFieldIndex(const QString &name) const {
  return m_columnByName.value(name.toCaseFolded(), -1);
}

// An index outside the layout gives Variant here and NULL in FieldValue, so the -1 that
// FindFieldIndex returns for an unknown name can be passed on without an error. Field raises
// instead.
TFieldType TMemTable::FieldKind(int index) const {
  return index < 0 || index >= FieldCount() ? TFieldType::Variant
                                            : m_fields[size_t(index)].DataType;
}

QVariant TMemTable::FieldValue(int index) const {
  if (index < 0 || index >= FieldCount())
    return {};
  // The pending row hides the posted one. In insert state m_row still names the row that was
  // current before, so reading m_rows here would return another row's values.
  if (m_state == TDataSetState::Edit || m_state == TDataSetState::Insert)
    return m_buffer.at(index);
  if (m_row < 0)
    return {};
  return m_rows[m_row].Values.at(index);
}

bool TMemTable::HasRow() const {
  return m_state == TDataSetState::Edit || m_state == TDataSetState::Insert || m_row >= 0;
}

void TMemTable::WriteBuffer(int column, const QVariant &value) {
  if (m_state != TDataSetState::Edit && m_state != TDataSetState::Insert)
    Fail(QStringLiteral("Таблица не в режиме редактирования или вставки"));
  // Convert raises before anything is assigned, so a refused value leaves the pending cell as it
  // was. The field's ReadOnly mark is not consulted, since it concerns views.
  m_buffer[column] = Convert(m_fields.at(column).DataType, value);
}

// ---- open, close, empty

void TMemTable::Open() {
  if (Active())
    return;
  m_state = TDataSetState::Browse;
  SetCursor(-1, true, true);
}

// A pending row is dropped, not posted. The reset is sent when there were rows to remove, and the
// cursor is announced after it, once the table is in its final state.
void TMemTable::Close() {
  if (!Active())
    return;
  const bool hadRows = !m_rows.empty();
  if (hadRows)
    BeginReset();
  m_buffer.clear();
  m_rows.clear();
  m_state = TDataSetState::Inactive;
  m_row = -1;
  m_bof = m_eof = true;
  if (hadRows)
    EndReset();
  NotifyCurrent();
}

void TMemTable::EmptyTable() {
  if (!Active())
    return;
  // The pending row is cancelled before the rows go, because Cancel restores a cursor position
  // that must still exist at that moment.
  if (m_state != TDataSetState::Browse)
    Cancel();
  const bool hadRows = !m_rows.empty();
  if (hadRows)
    BeginReset();
  m_rows.clear();
  m_row = -1;
  m_bof = m_eof = true;
  if (hadRows)
    EndReset();
  NotifyCurrent();
}

// ---- cursor

void TMemTable::First() {
  CheckActive();
  CheckBrowseMode();
  SetCursor(m_rows.empty() ? -1 : 0, true, m_rows.empty());
}

void TMemTable::Last() {
  CheckActive();
  CheckBrowseMode();
  SetCursor(int(m_rows.size()) - 1, m_rows.empty(), true);
}

// Stepping past the last row leaves the cursor there and sets Eof. With three rows, the third Next
// after First stays on row 2 with Eof true, so a "while not Eof" loop visits the last row once.
void TMemTable::Next() {
  CheckActive();
  CheckBrowseMode();
  if (m_row + 1 < RecordCount())
    SetCursor(m_row + 1, false, false);
  else
    SetCursor(m_row, m_rows.empty(), true);
}

void TMemTable::Prior() {
  CheckActive();
  CheckBrowseMode();
  if (m_row > 0)
    SetCursor(m_row - 1, false, false);
  else
    SetCursor(m_row, true, m_rows.empty());
}

bool TMemTable::SetRow(int row) {
  CheckActive();
  // Tested before anything is posted, so a wrong row number leaves an edit in progress untouched.
  if (row < 0 || row >= RecordCount())
    return false;
  // Posting a pending insert may put a row before this one: follow the row the caller meant.
  const TBookmark id = m_rows[row].Id;
  CheckBrowseMode();
  // Both marks are cleared even for row 0 or the last row; Bof and Eof come from First, Last and
  // steps past an end, not from the position alone.
  SetCursor(RowOfBookmark(id), false, false);
  return true;
}

TBookmark TMemTable::GetBookmark() const {
  return m_row < 0 ? 0 : m_rows[m_row].Id;
}

// Searches from the start, so the time grows with the number of rows; avoid calling it for each
// row of a large table.
int TMemTable::RowOfBookmark(TBookmark bookmark) const {
  if (bookmark == 0)
    return -1;
  for (size_t i = 0; i < m_rows.size(); ++i)
    if (m_rows[i].Id == bookmark)
      return int(i);
  return -1;
}

bool TMemTable::GotoBookmark(TBookmark bookmark) {
  CheckActive();
  CheckBrowseMode();
  const int row = RowOfBookmark(bookmark);
  if (row < 0)
    return false;
  SetCursor(row, false, false);
  return true;
}

// ---- locate and sort

bool TMemTable::RowMatches(int row, const QList<int> &columns, const QVariantList &values,
                           LocateOptions options) const {
  // The values come from FindRow, already converted and in the same order as the columns, so index
  // i pairs them. The first column that differs ends the comparison.
  const QList<QVariant> &cells = m_rows[row].Values;
  for (qsizetype i = 0; i < columns.size(); ++i) {
    const QVariant &cell = cells.at(columns[i]);
    const QVariant &wanted = values.at(i);
    if (!wanted.isValid() || !cell.isValid()) {
      if (wanted.isValid() != cell.isValid())
        return false;
      continue;
    }
    const TFieldType type = m_fields[columns[i]].DataType;
    if (IsText(type)) {
      // Text matching heeds case unless the option is given, unlike Sort. With PartialKey the cell
      // has to begin with the key, so "Iv" finds "Ivan", and an empty key matches any cell that is
      // not NULL.
      const Qt::CaseSensitivity cs =
          options.testFlag(CaseInsensitive) ? Qt::CaseInsensitive : Qt::CaseSensitive;
      const QString text = cell.toString(), key = wanted.toString();
      if (options.testFlag(PartialKey) ? !text.startsWith(key, cs) : text.compare(key, cs) != 0)
        return false;
    } else if (type == TFieldType::Variant) {
      if (cell != wanted)
        return false;
    } else if (CompareValues(type, cell, wanted) != 0) {
      return false;
    }
  }
  return true;
}

int TMemTable::FindRow(const QStringList &fields, const QVariantList &values,
                       LocateOptions options) const {
  if (fields.size() != values.size())
    Fail(QStringLiteral("Число полей поиска (%1) не равно числу значений (%2)")
             .arg(fields.size())
             .arg(values.size()));
  QList<int> columns;
  QVariantList wanted;
  for (qsizetype i = 0; i < fields.size(); ++i) {
    // Looked up outside the try block, so an unknown column raises, while a value that does not
    // convert merely means that no row matches.
    const int column = ColumnOf(fields[i]);
    columns.append(column);
    try {
      wanted.append(Convert(m_fields[column].DataType, values[i]));
    } catch (const EDataSetError &) {
      return -1; // a value that is not of the column's type is in no row
    }
  }
  for (int row = 0; row < RecordCount(); ++row)
    if (RowMatches(row, columns, wanted, options))
      return row;
  return -1;
}

bool TMemTable::Locate(const QString &field, const QVariant &value, LocateOptions options) {
  return Locate(QStringList{field}, QVariantList{value}, options);
}

bool TMemTable::Locate(const QStringList &fields, const QVariantList &values,
                       LocateOptions options) {
  CheckActive();
  // The pending row is posted before the search, so it can be found too, and it stays posted when
  // nothing matches.
  CheckBrowseMode();
  const int row = FindRow(fields, values, options);
  if (row < 0)
    return false;
  SetCursor(row, false, false);
  return true;
}

void TMemTable::Sort(const QStringList &fields, Qt::SortOrder order) {
  CheckActive();
  QList<int> columns;
  // Names are resolved before the pending row is posted, so an unknown column raises with the edit
  // still open.
  for (const QString &f : fields)
    columns.append(ColumnOf(f));
  CheckBrowseMode();
  if (columns.isEmpty() || m_rows.size() < 2)
    return;
  // Taken after the post, so it names the row just posted; the bookmark is what finds the row
  // again once the numbers have changed.
  const TBookmark current = GetBookmark();
  const bool notify = BeginChange(0, 0);
  if (notify)
    emit aboutToRelayout();
  std::stable_sort(m_rows.begin(), m_rows.end(), [&](const TRow &a, const TRow &b) {
    for (int column : columns) {
      const int c =
          CompareValues(m_fields[column].DataType, a.Values.at(column), b.Values.at(column));
      // The first column that differs decides. Descending order flips the sign rather than
      // reversing the list, so rows with equal keys keep their earlier order in both directions,
      // and NULLs come last when descending.
      if (c != 0)
        return order == Qt::AscendingOrder ? c < 0 : c > 0;
    }
    return false;
  });
  // The cursor is put right before relayoutDone, so a slot reading Row at that signal gets the
  // row's new number.
  if (current != 0)
    m_row = RowOfBookmark(current);
  if (notify)
    emit relayoutDone();
  NotifyCurrent();
}

// ---- changes

void TMemTable::StartInsert(int position) {
  m_rowBeforeInsert = m_row;
  m_insertAt = position;
  m_buffer = QList<QVariant>(FieldCount());
  m_state = TDataSetState::Insert;
  m_bof = m_eof = false;
}

void TMemTable::Append() {
  CheckActive();
  CheckBrowseMode();
  // The count must be read after the post above. On a table of three rows, two calls in a row post
  // the first new row as row 3 and plan the second for position 4.
  StartInsert(RecordCount());
}

void TMemTable::Insert() {
  CheckActive();
  CheckBrowseMode();
  StartInsert(m_row < 0 ? 0 : m_row);
}

void TMemTable::Edit() {
  CheckActive();
  // Returning here keeps the values already written; copying the row again would overwrite the
  // pending buffer.
  if (m_state == TDataSetState::Edit || m_state == TDataSetState::Insert)
    return;
  if (m_rows.empty()) {
    Insert();
    return;
  }
  // Relies on the rule that a table with rows has a current one: Post, Delete and Sort all leave
  // m_row on an existing row while any remain.
  m_buffer = m_rows[m_row].Values;
  m_state = TDataSetState::Edit;
}

void TMemTable::Post() {
  CheckActive();
  if (m_state == TDataSetState::Insert) {
    const int at = m_insertAt;
    // The count is taken before the insertion. Inserting at 2 into five rows leaves 2 rows ahead
    // and 5 - 2 = 3 behind unchanged.
    const bool notify = BeginChange(at, RecordCount() - at);
    if (notify)
      emit rowAboutToBeInserted(at);
    // Row ids keep growing and are not restarted by Close or EmptyTable, so a bookmark of a
    // dropped row cannot come to mean a later one.
    m_rows.insert(m_rows.begin() + at, TRow{m_nextId++, m_buffer});
    m_state = TDataSetState::Browse;
    m_buffer.clear();
    m_row = at;
    m_bof = m_eof = false;
    if (notify)
      emit rowInserted(at);
    NotifyCurrent();
  } else if (m_state == TDataSetState::Edit) {
    // The edited row itself is excluded: with five rows and row 2 edited, 2 rows before and 5 - 1
    // - 2 = 2 after stay as they were.
    const bool notify = BeginChange(m_row, RecordCount() - 1 - m_row);
    m_rows[m_row].Values = m_buffer;
    m_state = TDataSetState::Browse;
    m_buffer.clear();
    if (notify)
      emit rowChanged(m_row);
  }
}

// Does nothing in browse state, which is why Delete can call it without a test. Views need no row
// signal, because the pending values were never in the row list.
void TMemTable::Cancel() {
  if (m_state == TDataSetState::Insert) {
    m_state = TDataSetState::Browse;
    m_buffer.clear();
    SetCursor(m_rowBeforeInsert, m_rows.empty(), m_rows.empty());
  } else if (m_state == TDataSetState::Edit) {
    m_state = TDataSetState::Browse;
    m_buffer.clear();
  }
}

void TMemTable::Delete() {
  CheckActive();
  if (m_state == TDataSetState::Insert) {
    Cancel();
    return;
  }
  Cancel(); // an edit in progress is dropped with its row
  if (m_rows.empty())
    Fail(QStringLiteral("Нельзя удалить строку: таблица пуста"));
  // Kept apart from m_row, which is moved to its new place before rowRemoved is sent with the old
  // number.
  const int at = m_row;
  const bool notify = BeginChange(at, RecordCount() - 1 - at);
  if (notify)
    emit rowAboutToBeRemoved(at);
  m_rows.erase(m_rows.begin() + at);
  // The cursor goes to the row that followed, or to the new last row with Eof set, so that a
  // loop "delete or step on until Eof" ends.
  if (m_rows.empty()) {
    m_row = -1;
    m_bof = m_eof = true;
  } else if (at >= RecordCount()) {
    m_row = RecordCount() - 1;
    m_bof = false;
    m_eof = true;
  } else {
    m_row = at;
    m_bof = m_eof = false;
  }
  if (notify)
    emit rowRemoved(at);
  m_notifiedRow = -2; // another row is current, whatever its number
  NotifyCurrent();
}

void TMemTable::SetCellValue(int row, int column, const QVariant &value) {
  CheckActive();
  if (row < 0 || row >= RecordCount() || column < 0 || column >= FieldCount())
    Fail(QStringLiteral("Нет ячейки %1, %2").arg(row).arg(column));
  // Converting first means that a refused value raises before the pending row is posted.
  const QVariant converted = Convert(m_fields[column].DataType, value);
  const TBookmark id = m_rows[row].Id;
  // Posting comes before the write because the pending buffer may belong to this very row, and
  // posting it afterwards would overwrite the new cell. The bookmark then finds the row again if
  // an insert shifted it.
  CheckBrowseMode();
  row = RowOfBookmark(id);
  const bool notify = BeginChange(row, RecordCount() - 1 - row);
  m_rows[row].Values[column] = converted;
  if (notify)
    emit rowChanged(row);
}

// ---- views

void TMemTable::DisableControls() {
  ++m_disableCount;
}

void TMemTable::EnableControls() {
  // A call without a matching DisableControls is ignored, so the count cannot go below zero.
  if (m_disableCount == 0)
    return;
  if (--m_disableCount > 0)
    return;
  if (m_resetPending) {
    // Cleared before the signal, so a slot that disables controls and changes rows begins a new
    // reset of its own. Any cursor move made in the meantime is announced once, after the models
    // have reset.
    m_resetPending = false;
    emit resetDone();
    m_notifiedRow = -2;
  }
  NotifyCurrent();
}
