// labels: unit
// The in-memory table: layout, cursor, the edit cycle, conversions of values, locate, sort,
// bookmarks, and what views are told (and not told while controls are disabled).
#include "MemTable.h"

#include <QSignalSpy>
#include <QtTest>

namespace {

// ID, PL, NAME, PRICE, DATE_CR, ACTIV; rows given as (ID, PL, NAME).
std::unique_ptr<TMemTable> MakeTable(const QList<std::tuple<int, int, QString>> &rows = {}) {
  auto t = std::make_unique<TMemTable>();
  // The order of the columns matters: tests address cells by number, with ID as 0, PL as 1 and
  // NAME as 2.
  t->AddField(QStringLiteral("ID"), TFieldType::Integer);
  t->AddField(QStringLiteral("PL"), TFieldType::Integer);
  t->AddField(QStringLiteral("NAME"), TFieldType::String, 50, QStringLiteral("Наименование"));
  t->AddField(QStringLiteral("PRICE"), TFieldType::Float);
  t->AddField(QStringLiteral("DATE_CR"), TFieldType::Date);
  t->AddField(QStringLiteral("ACTIV"), TFieldType::Boolean);
  t->Open();
  // PRICE, DATE_CR and ACTIV are not set, so they stay NULL in the rows made here. An empty name
  // is stored as empty text, which is not NULL.
  for (const auto &[id, pl, name] : rows) {
    t->Append();
    t->FieldByName(QStringLiteral("ID")).SetAsInteger(id);
    t->FieldByName(QStringLiteral("PL")).SetAsInteger(pl);
    t->FieldByName(QStringLiteral("NAME")).SetAsString(name);
    t->Post();
  }
  // The cursor is left on the last row posted, so a test that needs another row must move there
  // first.
  return t;
}

// Reads the posted rows by number and leaves the cursor where it is, so it can be called between
// two cursor checks. A pending row is not counted, and a NULL would show as 0.
QList<int> Column(TMemTable &t, const QString &field) {
  QList<int> values;
  for (int row = 0; row < t.RecordCount(); ++row)
    values.append(t.CellValue(row, t.FindFieldIndex(field)).toInt());
  return values;
}

// Turns each entry into "name:row", or the bare name when the row is INT_MIN. That marker is used
// because -1 is a real argument: an emptied table reports "current:-1".
QStringList SignalNames(const QList<std::pair<QString, int>> &log) {
  QStringList names;
  for (const auto &[name, row] : log)
    names.append(row == INT_MIN ? name : name + QLatin1Char(':') + QString::number(row));
  return names;
}

// Records every signal a table sends to its views, in order.
struct TSignalLog : QObject {
  // Signal name and row number in order of arrival; INT_MIN stands for a signal that carries no
  // row.
  QList<std::pair<QString, int>> log;
  explicit TSignalLog(TMemTable &t) {
    // The inner lambda keeps the bare pointer, which is sound because the names passed below are
    // string literals. Using this log as the context object of each connection ends the
    // connections when the log is destroyed.
    const auto add = [this](const char *name) {
      return [this, name](int row) { log.append({QString::fromLatin1(name), row}); };
    };
    const auto add0 = [this](const char *name) {
      return [this, name] { log.append({QString::fromLatin1(name), INT_MIN}); };
    };
    QObject::connect(&t, &TMemTable::rowAboutToBeInserted, this, add("aboutInsert"));
    QObject::connect(&t, &TMemTable::rowInserted, this, add("inserted"));
    QObject::connect(&t, &TMemTable::rowAboutToBeRemoved, this, add("aboutRemove"));
    QObject::connect(&t, &TMemTable::rowRemoved, this, add("removed"));
    QObject::connect(&t, &TMemTable::rowChanged, this, add("changed"));
    QObject::connect(&t, &TMemTable::aboutToReset, this, add0("aboutReset"));
    QObject::connect(&t, &TMemTable::resetDone, this, add0("reset"));
    QObject::connect(&t, &TMemTable::aboutToRelayout, this, add0("aboutRelayout"));
    QObject::connect(&t, &TMemTable::relayoutDone, this, add0("relayout"));
    QObject::connect(&t, &TMemTable::currentRowChanged, this, add("current"));
  }
  // Empties the log as it reads it, so each check in a test sees just the signals sent since the
  // check before.
  QStringList take() {
    const QStringList names = SignalNames(log);
    log.clear();
    return names;
  }
};

} // namespace

// Each test builds its own table, directly or with MakeTable, so the tests share no state and can
// run in any order. They act through the cursor and the fields, read the result back by cell or
// with Column, and, where views matter, compare the exact signal sequence from TSignalLog.
class tst_MemTable : public QObject {
  Q_OBJECT
private slots:
  void layoutIsFixedWhileOpenAndNamesIgnoreCase() {
    TMemTable t;
    t.AddField(QStringLiteral("Table_Ver"), TFieldType::Integer);
    // The name differs from the first one in case alone, so it counts as a duplicate.
    QVERIFY_THROWS_EXCEPTION(EDataSetError,
                             t.AddField(QStringLiteral("TABLE_VER"), TFieldType::String));
    // A name of blanks is refused as well. Neither refused field takes up a position: the next one
    // added gets index 1, as checked below.
    QVERIFY_THROWS_EXCEPTION(EDataSetError, t.AddField(QStringLiteral(" "), TFieldType::String));
    t.AddField(QStringLiteral("Наименование"), TFieldType::String);
    t.Open();
    QVERIFY_THROWS_EXCEPTION(EDataSetError, t.AddField(QStringLiteral("X"), TFieldType::Integer));
    QVERIFY_THROWS_EXCEPTION(EDataSetError, t.ClearFields());
    QCOMPARE(t.FindFieldIndex(QStringLiteral("table_ver")), 0);
    QCOMPARE(t.FindFieldIndex(QStringLiteral("НАИМЕНОВАНИЕ")), 1);
    QCOMPARE(t.FindFieldIndex(QStringLiteral("missing")), -1);
    QVERIFY(t.HasField(QStringLiteral("TABLE_ver")));
    // FindField answers an unknown name with an invalid field, while FieldByName throws; callers
    // choose between the two by whether the field may be absent.
    QVERIFY(!t.FindField(QStringLiteral("missing")).IsValid());
    QVERIFY_THROWS_EXCEPTION(EDataSetError, t.FieldByName(QStringLiteral("missing")));
    // A lookup in another case still yields the name as it was spelled when the field was added.
    QCOMPARE(t.FieldByName(QStringLiteral("TABLE_VER")).FieldName(), QStringLiteral("Table_Ver"));
  }

  void closedTableRefusesChangesAndHasNoRows() {
    TMemTable t;
    t.AddField(QStringLiteral("ID"), TFieldType::Integer);
    QVERIFY(!t.Active());
    QVERIFY(t.IsEmpty());
    // Reading a closed table answers NULL, whereas changing it or moving the cursor throws.
    QVERIFY(t.IsNull(QStringLiteral("ID")));
    QVERIFY_THROWS_EXCEPTION(EDataSetError, t.Append());
    QVERIFY_THROWS_EXCEPTION(EDataSetError, t.First());
    t.Open();
    t.Append();
    t.FieldByName(QStringLiteral("id")).SetAsInteger(1);
    t.Post();
    // Closing discards the rows but keeps the layout: after reopening there are 0 rows and still 1
    // field.
    t.Close();
    QVERIFY(t.IsEmpty());
    t.Open();
    QCOMPARE(t.RecordCount(), 0);
    QCOMPARE(t.FieldCount(), 1);
  }

  void cursorWalksRowsAndSetsEofBof() {
    auto t = MakeTable();
    QVERIFY(t->Eof() && t->Bof());
    QCOMPARE(t->RecNo(), 0);
    // On an open table without rows, First is allowed and leaves both Eof and Bof set; on a closed
    // one it throws.
    t->First();
    QVERIFY(t->Eof() && t->Bof());

    t = MakeTable({{1, 10, "a"}, {2, 20, "b"}, {3, 30, "c"}});
    QList<int> seen;
    t->First();
    QVERIFY(t->Bof() && !t->Eof());
    // Eof comes up when Next is called on the last row, not on arriving there, so the loop body
    // still runs for row 3.
    while (!t->Eof()) {
      seen.append(t->FieldByName(QStringLiteral("ID")).AsInteger());
      t->Next();
    }
    QCOMPARE(seen, QList<int>({1, 2, 3}));
    QCOMPARE(t->RecNo(), 3); // Eof stays on the last row
    seen.clear();
    t->Last();
    // The mirror case: Bof comes up when Prior is called on the first row, so row 1 is still
    // visited.
    while (!t->Bof()) {
      seen.append(t->FieldByName(QStringLiteral("ID")).AsInteger());
      t->Prior();
    }
    QCOMPARE(seen, QList<int>({3, 2, 1}));
    // SetRecNo counts from 1 and SetRow from 0, so record 2 is row 1. With three rows, 3 and -1
    // are both out of range: SetRow returns false and the cursor stays on row 1.
    QVERIFY(t->SetRecNo(2));
    QCOMPARE(t->FieldByName(QStringLiteral("NAME")).AsString(), QStringLiteral("b"));
    QVERIFY(!t->SetRow(3));
    QVERIFY(!t->SetRow(-1));
    QCOMPARE(t->Row(), 1);
  }

  void appendInsertPostCancel() {
    auto t = MakeTable({{1, 1, "a"}, {2, 2, "b"}});
    t->First();
    t->Insert();
    QCOMPARE(t->State(), TDataSetState::Insert);
    QVERIFY(t->IsNull(QStringLiteral("ID"))); // the pending row is the one read
    t->FieldByName(QStringLiteral("ID")).SetAsInteger(0);
    QCOMPARE(t->RecordCount(), 2); // not in the table until posted
    // Insert places the new row before the one the cursor stood on, here before ID 1, and posting
    // leaves the cursor on the new row.
    t->Post();
    QCOMPARE(Column(*t, QStringLiteral("ID")), QList<int>({0, 1, 2}));
    QCOMPARE(t->RecNo(), 1);

    t->Last();
    t->Append();
    t->FieldByName(QStringLiteral("ID")).SetAsInteger(9);
    // Cancel drops the pending row and returns to the row that was current before Append.
    t->Cancel();
    QCOMPARE(t->State(), TDataSetState::Browse);
    QCOMPARE(t->RecordCount(), 3);
    QCOMPARE(t->FieldByName(QStringLiteral("ID")).AsInteger(), 2); // back where it was

    t->Edit();
    t->FieldByName(QStringLiteral("NAME")).SetAsString(QStringLiteral("changed"));
    QCOMPARE(t->FieldByName(QStringLiteral("NAME")).AsString(), QStringLiteral("changed"));
    t->Cancel();
    QCOMPARE(t->FieldByName(QStringLiteral("NAME")).AsString(), QStringLiteral("b"));

    // Leaving a row posts it, as does starting another append.
    t->Edit();
    t->FieldByName(QStringLiteral("NAME")).SetAsString(QStringLiteral("posted by First"));
    t->First();
    QCOMPARE(t->State(), TDataSetState::Browse);
    QCOMPARE(t->CellValue(2, 2).toString(), QStringLiteral("posted by First"));
    t->Append();
    t->FieldByName(QStringLiteral("ID")).SetAsInteger(3);
    // The second Append posts the row with ID 3, making four. Cancel then drops just the new
    // pending row and goes back to ID 3.
    t->Append();
    QCOMPARE(t->RecordCount(), 4);
    t->Cancel();
    QCOMPARE(t->FieldByName(QStringLiteral("ID")).AsInteger(), 3);
  }

  void writesOutsideEditAreRefused() {
    auto t = MakeTable({{1, 1, "a"}});
    // A value can be written through a field only after Edit, Insert or Append has opened a row;
    // otherwise it throws and the stored value stays.
    QVERIFY_THROWS_EXCEPTION(EDataSetError, t->FieldByName(QStringLiteral("ID")).SetAsInteger(5));
    QCOMPARE(t->FieldByName(QStringLiteral("ID")).AsInteger(), 1);
  }

  void editOnEmptyTableInserts() {
    auto t = MakeTable();
    // With no row to edit, Edit starts an insert, so a caller can fill an empty table without
    // checking for one first.
    t->Edit();
    QCOMPARE(t->State(), TDataSetState::Insert);
    t->FieldByName(QStringLiteral("ID")).SetAsInteger(7);
    t->Post();
    QCOMPARE(t->RecordCount(), 1);
    QCOMPARE(t->FieldByName(QStringLiteral("ID")).AsInteger(), 7);
  }

  void deleteMovesOnAndEndsLoops() {
    auto t = MakeTable({{1, 0, ""}, {2, 0, ""}, {3, 0, ""}, {4, 0, ""}, {5, 0, ""}, {6, 0, ""}});
    t->First();
    // Delete already brings the next row under the cursor, so calling Next after it would skip a
    // row. Deleting ID 2 puts the cursor on 3; deleting 6, the last, sets Eof and ends the loop.
    while (!t->Eof()) {
      if (t->FieldByName(QStringLiteral("ID")).AsInteger() % 2 == 0)
        t->Delete();
      else
        t->Next();
    }
    QCOMPARE(Column(*t, QStringLiteral("ID")), QList<int>({1, 3, 5}));
    t->First();
    t->Delete();
    QCOMPARE(t->FieldByName(QStringLiteral("ID")).AsInteger(), 3); // the next row
    t->Last();
    // Removing the last row sets Eof, yet the cursor falls back to the new last row, ID 3, which
    // can still be read.
    t->Delete();
    QVERIFY(t->Eof());
    QCOMPARE(t->FieldByName(QStringLiteral("ID")).AsInteger(), 3);
    t->Delete();
    QVERIFY(t->IsEmpty() && t->Eof() && t->Bof());
    // With no rows and no pending insert there is nothing to delete, and that is an error, not a
    // silent no-op.
    QVERIFY_THROWS_EXCEPTION(EDataSetError, t->Delete());
    // Delete during an insert only drops the pending row.
    t->Append();
    t->Delete();
    QVERIFY(t->IsEmpty());
    QCOMPARE(t->State(), TDataSetState::Browse);
  }

  // Each row writes one input into a column of the given type. For accepted input, text is what
  // AsString gives afterwards and stored is what Value gives; for refused input both are fillers,
  // as the test returns before reading them.
  void conversions_data() {
    QTest::addColumn<int>("type");
    QTest::addColumn<QVariant>("input");
    QTest::addColumn<bool>("accepted");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QVariant>("stored");
    // The type travels as an int because the data column is declared as int; conversions() casts
    // it back.
    const auto I = int(TFieldType::Integer), F = int(TFieldType::Float), D = int(TFieldType::Date),
               DT = int(TFieldType::DateTime), B = int(TFieldType::Boolean),
               S = int(TFieldType::String), L = int(TFieldType::LargeInt),
               BL = int(TFieldType::Blob);
    // An invalid QVariant stands for NULL in the expected values.
    const QVariant null;
    QTest::newRow("int from int") << I << QVariant(42) << true << "42" << QVariant(42);
    QTest::newRow("int from text") << I << QVariant(" -7 ") << true << "-7" << QVariant(-7);
    // Empty text becomes NULL in a number column, but stays an empty text in a string column, as a
    // later row shows.
    QTest::newRow("int from empty text is null") << I << QVariant("") << true << "" << null;
    // Text must spell a whole number to fit an integer column, even when its fraction is zero; a
    // float value is rounded instead.
    QTest::newRow("int from 7.0 text") << I << QVariant("7.0") << false << "" << null;
    QTest::newRow("int from word") << I << QVariant("abc") << false << "" << null;
    // The half goes up: 2.5 gives 3, where rounding to the even neighbour would give 2.
    QTest::newRow("int from float rounds") << I << QVariant(2.5) << true << "3" << QVariant(3);
    // 3000000000 is above 2147483647, the largest 32-bit integer, so it is refused rather than
    // wrapped round.
    QTest::newRow("int too large") << I << QVariant(qlonglong(3000000000)) << false << "" << null;
    QTest::newRow("int from bool") << I << QVariant(true) << true << "1" << QVariant(1);
    QTest::newRow("int from date") << I << QVariant(QDate(2021, 1, 1)) << false << "" << null;
    QTest::newRow("largeint") << L << QVariant(qlonglong(3000000000)) << true << "3000000000"
                              << QVariant(qlonglong(3000000000));
    // The decimal separator is a comma both in reading and in printing; the same number with a
    // point is refused.
    QTest::newRow("float from comma text")
        << F << QVariant("12,5") << true << "12,5" << QVariant(12.5);
    QTest::newRow("float from point text") << F << QVariant("12.5") << false << "" << null;
    QTest::newRow("float exponent text")
        << F << QVariant("1,5E3") << true << "1500" << QVariant(1500.0);
    QTest::newRow("float third") << F << QVariant(1.0 / 3) << true << "0,333333333333333"
                                 << QVariant(1.0 / 3);
    QTest::newRow("float negative") << F << QVariant(-0.5) << true << "-0,5" << QVariant(-0.5);
    // 0.00001 is still printed in fixed form, while ten times less switches to an exponent. The
    // next row holds the other side of that limit.
    QTest::newRow("float small fixed")
        << F << QVariant(0.00001) << true << "0,00001" << QVariant(0.00001);
    QTest::newRow("float small exponent")
        << F << QVariant(0.000001) << true << "1E-6" << QVariant(0.000001);
    QTest::newRow("float 15 digits") << F << QVariant(123456789012345.0) << true
                                     << "123456789012345" << QVariant(123456789012345.0);
    // Text carries at most 15 significant digits: 123456789012345678 is rounded to
    // 1,23456789012346 and needs the exponent E17.
    QTest::newRow("float 18 digits") << F << QVariant(123456789012345678.0) << true
                                     << "1,23456789012346E17" << QVariant(123456789012345678.0);
    QTest::newRow("float rounds to 15")
        << F << QVariant(0.1 + 0.2) << true << "0,3" << QVariant(0.1 + 0.2);
    // Dates are stored as a count of days from 30.12.1899, so 5 March 2021 is 44260.0.
    QTest::newRow("date from QDate")
        << D << QVariant(QDate(2021, 3, 5)) << true << "05.03.2021" << QVariant(44260.0);
    QTest::newRow("date drops time")
        << D << QVariant("05.03.2021 10:00") << true << "05.03.2021" << QVariant(44260.0);
    // A date column keeps whole days: 2.75 is cut to 2.0, not rounded up to 3.
    QTest::newRow("date from serial")
        << D << QVariant(2.75) << true << "01.01.1900" << QVariant(2.0);
    QTest::newRow("date invalid day") << D << QVariant("30.02.2021") << false << "" << null;
    QTest::newRow("date wrong form") << D << QVariant("2021-03-05") << false << "" << null;
    // The time is a fraction of the day: 10:30 is 10.5 / 24 = 0.4375.
    QTest::newRow("datetime from QDateTime")
        << DT << QVariant(QDateTime(QDate(2021, 3, 5), QTime(10, 30))) << true
        << "05.03.2021 10:30:00" << QVariant(44260.4375);
    // Day, month and hour may have one digit on input. The output pads day and month but not the
    // hour, and the time is 9 * 3600 + 5 * 60 + 7 = 32707 seconds of 86400.
    QTest::newRow("datetime short text")
        << DT << QVariant("5.3.2021 9:05:07") << true << "05.03.2021 9:05:07"
        << QVariant(44260 + (9 * 3600 + 5 * 60 + 7) / 86400.0);
    QTest::newRow("datetime blanks around and before the time")
        << DT << QVariant(" 5.3.2021 \t9:05 ") << true << "05.03.2021 9:05:00"
        << QVariant(44260 + (9 * 3600 + 5 * 60) / 86400.0);
    QTest::newRow("datetime two-digit year") << DT << QVariant("5.3.21") << false << "" << null;
    QTest::newRow("datetime one-digit minute")
        << DT << QVariant("05.03.2021 9:5") << false << "" << null;
    // A time of exactly midnight is left out of the text, so the same serial prints just like a
    // date.
    QTest::newRow("datetime midnight shows date")
        << DT << QVariant(44260.0) << true << "05.03.2021" << QVariant(44260.0);
    QTest::newRow("bool true") << B << QVariant(true) << true << "True" << QVariant(true);
    QTest::newRow("bool from 0") << B << QVariant(0) << true << "False" << QVariant(false);
    QTest::newRow("bool from text") << B << QVariant("1") << true << "True" << QVariant(true);
    QTest::newRow("bool from word") << B << QVariant("maybe") << false << "" << null;
    QTest::newRow("text keeps cyrillic")
        << S << QVariant("Ёлка «x»") << true << "Ёлка «x»" << QVariant("Ёлка «x»");
    QTest::newRow("text from float") << S << QVariant(12.5) << true << "12,5" << QVariant("12,5");
    QTest::newRow("text empty stays text")
        << S << QVariant("") << true << "" << QVariant(QString(""));
    // Text goes into a blob as UTF-8, here two bytes for one letter, and reads back as the same
    // letter.
    QTest::newRow("blob from text")
        << BL << QVariant("ж") << true << "ж" << QVariant(QByteArray("\xd0\xb6"));
    QTest::newRow("null") << F << null << true << "" << null;
  }
  void conversions() {
    QFETCH(int, type);
    QFETCH(QVariant, input);
    QFETCH(bool, accepted);
    QFETCH(QString, text);
    QFETCH(QVariant, stored);
    TMemTable t;
    t.AddField(QStringLiteral("V"), TFieldType(type));
    t.Open();
    t.Append();
    // The same field object is used before and after Post, so it has to follow the current row:
    // first the pending one, then the posted one.
    const TField f = t.FieldByName(QStringLiteral("V"));
    // Something other than the input, that the column takes.
    f.SetValue(TFieldType(type) == TFieldType::Blob ? QVariant(QByteArray("s")) : QVariant(8));
    // Remembers a known value that is not NULL, so that a refused write which cleared the column
    // would show up.
    const QVariant before = f.Value();
    if (!accepted) {
      QVERIFY_THROWS_EXCEPTION(EDataSetError, f.SetValue(input));
      QCOMPARE(f.Value(), before); // the column keeps its value
      return;
    }
    f.SetValue(input);
    t.Post();
    QCOMPARE(f.AsString(), text);
    QCOMPARE(f.IsNull(), !stored.isValid());
    // Serials and fractions are worked out in floating point, so they are compared with a relative
    // tolerance of about 1e-12. For a serial near 44260 that is roughly 4 milliseconds.
    if (stored.typeId() == QMetaType::Double)
      QVERIFY2(qFuzzyCompare(f.Value().toDouble(), stored.toDouble()),
               qPrintable(f.Value().toString()));
    else
      QCOMPARE(f.Value(), stored);
  }

  void readsAcrossKinds() {
    auto t = MakeTable();
    t->Append();
    // The appended row has no values yet: its NULLs read as the neutral value of the type asked
    // for and do not throw.
    QCOMPARE(t->FieldByName(QStringLiteral("ID")).AsInteger(), 0); // NULL reads as 0, "", ...
    QCOMPARE(t->FieldByName(QStringLiteral("NAME")).AsString(), QString());
    QCOMPARE(t->FieldByName(QStringLiteral("ACTIV")).AsBoolean(), false);
    t->FieldByName(QStringLiteral("NAME")).SetAsString(QStringLiteral("12"));
    t->FieldByName(QStringLiteral("PRICE")).SetAsFloat(2.5);
    t->FieldByName(QStringLiteral("DATE_CR")).SetAsString(QStringLiteral("05.03.2021"));
    // A read converts too: the text "12" gives the number 12, and the price 2.5 rounds up to 3
    // just as on a write.
    QCOMPARE(t->FieldByName(QStringLiteral("NAME")).AsInteger(), 12);
    QCOMPARE(t->FieldByName(QStringLiteral("PRICE")).AsInteger(), 3);
    QCOMPARE(t->FieldByName(QStringLiteral("DATE_CR")).AsDateTime(), 44260.0);
    QCOMPARE(t->FieldByName(QStringLiteral("DATE_CR")).AsFloat(), 44260.0);
    // A string column stores the formatted text and not the serial, and .5 of a day is 12:00:00.
    t->FieldByName(QStringLiteral("NAME")).SetAsDateTime(44260.5);
    QCOMPARE(t->FieldByName(QStringLiteral("NAME")).AsString(),
             QStringLiteral("05.03.2021 12:00:00"));
    // Text that holds no number throws when read as one; the neutral 0 is kept for NULL.
    QVERIFY_THROWS_EXCEPTION(EDataSetError,
                             t->FieldByName(QStringLiteral("NAME")).AsFloat()); // not a number
    t->FieldByName(QStringLiteral("NAME")).Clear();
    QVERIFY(t->FieldByName(QStringLiteral("NAME")).IsNull());
  }

  void daySerials_data() {
    QTest::addColumn<double>("serial");
    QTest::addColumn<QDateTime>("wallClock");
    QTest::newRow("epoch") << 0.0 << QDateTime(QDate(1899, 12, 30), QTime(0, 0));
    QTest::newRow("1900-01-01") << 2.0 << QDateTime(QDate(1900, 1, 1), QTime(0, 0));
    QTest::newRow("noon") << 1.5 << QDateTime(QDate(1899, 12, 31), QTime(12, 0));
    // The fraction counts forward from midnight even for negative serials: -1 is 29.12.1899 and
    // .25 adds six hours. Taken as a plain number, -1.25 would be 18:00 on the 28th.
    QTest::newRow("before epoch") << -1.25 << QDateTime(QDate(1899, 12, 29), QTime(6, 0));
    QTest::newRow("2021") << 44260.4375 << QDateTime(QDate(2021, 3, 5), QTime(10, 30));
    QTest::newRow("far future") << 2958465.0 << QDateTime(QDate(9999, 12, 31), QTime(0, 0));
  }
  void daySerials() {
    QFETCH(double, serial);
    QFETCH(QDateTime, wallClock);
    // Each serial is converted both ways, so the two functions have to agree on the epoch and on
    // the treatment of negative values.
    const QDateTime dt = TMemTable::SerialToDateTime(serial);
    QCOMPARE(dt.date(), wallClock.date());
    QCOMPARE(dt.time(), wallClock.time());
    QCOMPARE(TMemTable::DateTimeToSerial(wallClock), serial);
  }

  void daySerialRoundsToTheNextDay() {
    // The serial is about one microsecond short of midnight, less than the millisecond QTime can
    // hold. Rounding the time has to carry into the date, or the result would be the 5th at 00:00,
    // a day early.
    const QDateTime dt = TMemTable::SerialToDateTime(44260.99999999999);
    QCOMPARE(dt.date(), QDate(2021, 3, 6));
    QCOMPARE(dt.time(), QTime(0, 0));
    // A serial that is not a number gives an invalid date-time.
    QVERIFY(!TMemTable::SerialToDateTime(qQNaN()).isValid());
  }

  void locate() {
    auto t = MakeTable({{1, 1, "Иванов"}, {2, 2, "петров"}, {3, 2, "Петров"}, {4, 3, ""}});
    t->Last();
    t->Append();
    t->Post();                                                     // a row of NULLs
    QVERIFY(t->Locate(QStringLiteral("id"), QStringLiteral("2"))); // the number's text
    QCOMPARE(t->RecNo(), 2);
    // A failed search returns false and leaves the cursor alone.
    QVERIFY(!t->Locate(QStringLiteral("ID"), 99));
    QCOMPARE(t->RecNo(), 2); // stays
    // A key that cannot be a value of the column simply matches nothing; it does not throw as
    // writing it would.
    QVERIFY(!t->Locate(QStringLiteral("ID"), QStringLiteral("abc")));
    // Rows 2 and 3 share PL 2, so the name decides, and without options its case counts.
    QVERIFY(
        t->Locate({QStringLiteral("PL"), QStringLiteral("NAME")}, {2, QStringLiteral("Петров")}));
    QCOMPARE(t->RecNo(), 3);
    // The search covers the table from the top and not from the cursor: starting on record 3,
    // which also matches, it finds record 2.
    QVERIFY(
        t->Locate(QStringLiteral("NAME"), QStringLiteral("ПЕТРОВ"), TMemTable::CaseInsensitive));
    QCOMPARE(t->RecNo(), 2);
    QVERIFY(!t->Locate(QStringLiteral("NAME"), QStringLiteral("ПЕТРОВ")));
    // Both options are needed here, as the key is just part of the name and differs from it in
    // case.
    QVERIFY(t->Locate(QStringLiteral("NAME"), QStringLiteral("ив"),
                      TMemTable::CaseInsensitive | TMemTable::PartialKey));
    QCOMPARE(t->RecNo(), 1);
    QVERIFY(t->Locate(QStringLiteral("NAME"), QString())); // empty text is a value, not NULL
    QCOMPARE(t->RecNo(), 4);
    // An invalid QVariant looks for NULL and so finds the appended row, passing over the empty
    // name in record 4.
    QVERIFY(t->Locate(QStringLiteral("ID"), QVariant()));
    QCOMPARE(t->RecNo(), 5);
    // FindRow returns a row number counted from 0, so the third record is 2.
    QCOMPARE(t->FindRow({QStringLiteral("ID")}, {3}), 2);
    QCOMPARE(t->RecNo(), 5); // FindRow does not move
    QVERIFY_THROWS_EXCEPTION(EDataSetError, t->Locate(QStringLiteral("nope"), 1));
    // Two field names with one value is an error of the call, not a search without result.
    QVERIFY_THROWS_EXCEPTION(EDataSetError,
                             t->Locate({QStringLiteral("ID"), QStringLiteral("PL")}, {1}));
  }

  void sort() {
    auto t = MakeTable({{1, 3, "в"}, {2, 1, "Б"}, {3, 2, "а"}, {4, 1, "б"}});
    t->Last();
    t->Append();
    t->FieldByName(QStringLiteral("ID")).SetAsInteger(5);
    t->Post(); // NAME and PL NULL
    // Puts the cursor on ID 3 so that both sorts below can show that it moves along with its row.
    QVERIFY(t->Locate(QStringLiteral("ID"), 3));
    t->Sort({QStringLiteral("name")});
    // NULL first, then without regard to case; equal names keep their order.
    QCOMPARE(Column(*t, QStringLiteral("ID")), QList<int>({5, 3, 2, 4, 1}));
    QCOMPARE(t->FieldByName(QStringLiteral("ID")).AsInteger(), 3); // cursor kept its row
    // The descending order holds for both keys: PL 3, 2, 1, 1 gives IDs 1, 3, then 4 before 2.
    // NULL ranks lowest and therefore comes last.
    t->Sort({QStringLiteral("PL"), QStringLiteral("ID")}, Qt::DescendingOrder);
    QCOMPARE(Column(*t, QStringLiteral("ID")), QList<int>({1, 3, 4, 2, 5}));
    QCOMPARE(t->FieldByName(QStringLiteral("ID")).AsInteger(), 3);
    QVERIFY_THROWS_EXCEPTION(EDataSetError, t->Sort({QStringLiteral("nope")}));
  }

  void bookmarksFollowTheirRow() {
    auto t = MakeTable({{1, 0, ""}, {2, 0, ""}, {3, 0, ""}});
    QVERIFY(t->Locate(QStringLiteral("ID"), 2));
    // The bookmark stands for the row itself: the insert before the first row and the reversed
    // sort both move rows about, and it still leads to ID 2.
    const TBookmark b = t->GetBookmark();
    t->First();
    t->Insert();
    t->Post();
    t->Sort({QStringLiteral("ID")}, Qt::DescendingOrder);
    QVERIFY(t->GotoBookmark(b));
    QCOMPARE(t->FieldByName(QStringLiteral("ID")).AsInteger(), 2);
    t->Delete();
    QVERIFY(!t->BookmarkValid(b));
    // Going to the bookmark of a deleted row returns false and must not move the cursor.
    const int row = t->Row();
    QVERIFY(!t->GotoBookmark(b));
    QCOMPARE(t->Row(), row);
  }

  void emptyTableAndCopyStructure() {
    auto t = MakeTable({{1, 0, ""}, {2, 0, ""}});
    // Caption and read-only flag can be set while the table is open, unlike the list of fields.
    t->SetFieldCaption(QStringLiteral("ID"), QStringLiteral("Код"));
    t->SetFieldReadOnly(QStringLiteral("PL"), true);
    TMemTable copy;
    copy.AddField(QStringLiteral("OLD"), TFieldType::Integer);
    copy.Open();
    // The open target is closed and its own fields are replaced, so OLD is gone. Captions, flags,
    // sizes and types come across, but no rows.
    copy.CopyStructure(*t);
    QVERIFY(!copy.Active());
    QCOMPARE(copy.FieldCount(), t->FieldCount());
    QCOMPARE(copy.FindFieldIndex(QStringLiteral("old")), -1);
    QCOMPARE(copy.FieldDef(0).Caption, QStringLiteral("Код"));
    QCOMPARE(copy.FieldDef(1).ReadOnly, true);
    QCOMPARE(copy.FieldDef(2).Size, 50);
    QCOMPARE(copy.FieldDef(3).DataType, TFieldType::Float);
    QCOMPARE(copy.FindFieldIndex(QStringLiteral("date_cr")), 4);
    copy.Open();
    QVERIFY(copy.IsEmpty());
    // Unlike Close, this drops the rows and keeps the table open.
    t->EmptyTable();
    QVERIFY(t->IsEmpty() && t->Active());
    QCOMPARE(t->RecNo(), 0);
  }

  void readsThroughTheDataSetInterface() {
    auto t = MakeTable({{1, 5, "a"}});
    const IDataSetRead &ds = *t;
    QVERIFY(ds.HasField(QStringLiteral("pl")));
    QVERIFY(!ds.HasField(QStringLiteral("nope")));
    QCOMPARE(ds.Value(QStringLiteral("Pl")), QVariant(5));
    QVERIFY(ds.IsNull(QStringLiteral("PRICE")));
    // An unknown field reads as NULL through this interface, whereas FieldByName would throw.
    QVERIFY(ds.IsNull(QStringLiteral("nope")));
    QCOMPARE(ds.FieldKind(ds.FindFieldIndex(QStringLiteral("DATE_CR"))), TFieldType::Date);
    QVERIFY(ds.HasRow());
    t->EmptyTable();
    QVERIFY(!ds.HasRow());
    QVERIFY(ds.IsNull(QStringLiteral("PL"))); // no row: NULL
    // A pending row counts as a row to read, although RecordCount leaves it out until it is
    // posted.
    t->Append();
    QVERIFY(ds.HasRow()); // the pending row
    t->Close();
    QVERIFY(!ds.HasRow());
  }

  // What the largest-position helpers do: walk every row with views held still, then come back.
  void walkAndReturnLeavesViewsUntouched() {
    auto t = MakeTable({{10, 1, ""}, {11, 5, ""}, {12, 3, ""}});
    QVERIFY(t->Locate(QStringLiteral("ID"), 11));
    // Connected after Locate, so that first move is not in the log.
    TSignalLog signals_(*t);
    // Starting from -1 makes the next free position 0 when there are no rows; here the largest PL
    // is 5, which gives 6.
    int largest = -1;
    {
      TControlsDisabled hold(*t);
      const QVariant id = t->FieldByName(QStringLiteral("ID")).Value();
      for (t->First(); !t->Eof(); t->Next())
        largest = std::max(largest, t->FieldByName(QStringLiteral("PL")).AsInteger());
      // The way back has to happen inside the hold: when the controls are enabled again the cursor
      // is where it began, so there is nothing to tell.
      t->Locate(QStringLiteral("ID"), id);
    }
    QCOMPARE(largest + 1, 6);
    QCOMPARE(t->FieldByName(QStringLiteral("ID")).AsInteger(), 11);
    QCOMPARE(signals_.take(), QStringList()); // no reset, no cursor news: nothing changed
  }

  void viewsHearEachChange() {
    auto t = MakeTable({{1, 0, ""}, {2, 0, ""}});
    t->First();
    TSignalLog log(*t);
    t->Append();
    QCOMPARE(log.take(), QStringList()); // nothing until posted
    t->Post();
    QCOMPARE(log.take(), QStringList({"aboutInsert:2", "inserted:2", "current:2"}));
    t->Edit();
    t->FieldByName(QStringLiteral("PL")).SetAsInteger(4);
    t->Post();
    QCOMPARE(log.take(), QStringList({"changed:2"}));
    t->First();
    t->Delete();
    // The first "current:0" comes from First. The second has the same number but is still sent,
    // because another row now stands at 0.
    QCOMPARE(log.take(), QStringList({"current:0", "aboutRemove:0", "removed:0", "current:0"}));
    // Writes a cell directly, without Edit and Post and without moving the cursor from row 0.
    t->SetCellValue(1, 1, 8);
    QCOMPARE(log.take(), QStringList({"changed:1"}));
    // The row just written has the larger PL and goes first, so the cursor's row moves from 0 to
    // 1, which explains "current:1".
    t->Sort({QStringLiteral("PL")}, Qt::DescendingOrder);
    QCOMPARE(log.take(), QStringList({"aboutRelayout", "relayout", "current:1"}));
    t->EmptyTable();
    QCOMPARE(log.take(), QStringList({"aboutReset", "reset", "current:-1"}));
  }

  void disabledControlsGiveOneResetAtTheEnd() {
    auto t = MakeTable({{1, 0, ""}});
    TSignalLog log(*t);
    t->DisableControls();
    // The calls nest: it takes as many EnableControls as DisableControls before views hear
    // anything again.
    t->DisableControls();
    QVERIFY(t->ControlsDisabled());
    t->EmptyTable();
    for (int i = 0; i < 3; ++i) {
      t->Append();
      t->FieldByName(QStringLiteral("ID")).SetAsInteger(i);
      t->Post();
    }
    // Of IDs 0, 1, 2 the first is deleted, which puts the cursor on 1. The descending sort gives
    // 2, 1, so the single report at the end says row 1.
    t->First();
    t->Delete();
    t->Sort({QStringLiteral("ID")}, Qt::DescendingOrder);
    QCOMPARE(log.take(), QStringList({"aboutReset"})); // before the first change, then quiet
    t->EnableControls();
    QCOMPARE(log.take(), QStringList()); // still disabled once
    t->EnableControls();
    QCOMPARE(log.take(), QStringList({"reset", "current:1"}));
    QVERIFY(!t->ControlsDisabled());
    t->EnableControls(); // one too many does no harm
    QVERIFY(!t->ControlsDisabled());
  }

  // A refill tells how many rows at each end it left as they were: the editor rewrites one
  // object's rows in the middle of a large table, and the views look at those alone.
  void resetTellsTheRowsLeftAtBothEnds_data() {
    QTest::addColumn<QString>("changes"); // d/i/e/c ROW: delete, insert, edit, cell; a append;
                                          // s sort; r reopen
    QTest::addColumn<int>("head");
    QTest::addColumn<int>("tail");
    // Of six rows, 0 and 1 lie before the edited one and 3, 4, 5 after it, hence 2 and 3.
    QTest::newRow("one row edited") << "e2" << 2 << 3;
    QTest::newRow("one cell written") << "c0" << 0 << 5;
    // The higher row is deleted first so that the number 2 still means the same row. IDs 1 and 2
    // remain in front, 5 and 6 behind.
    QTest::newRow("rows deleted and written in their place") << "d3 d2 i2 i3" << 2 << 2;
    // One row goes and three come, so 6 rows become 8. The tail is still 3, as it is counted from
    // the end.
    QTest::newRow("rows written in place of fewer") << "d2 i2 i3 i4" << 2 << 3;
    QTest::newRow("appended") << "a a" << 6 << 0;
    QTest::newRow("inserted first") << "i0" << 0 << 6;
    QTest::newRow("last row deleted") << "d5" << 5 << 0;
    // Only unbroken runs at the ends count: the four untouched rows in the middle are not
    // reported.
    QTest::newRow("both ends changed") << "e0 e5" << 0 << 0;
    // PL falls from 6 to 1, so sorting by it reverses the table and no row keeps its place at
    // either end.
    QTest::newRow("sorted") << "s" << 0 << 0;
    QTest::newRow("reopened and filled") << "r a a" << 0 << 0;
  }
  void resetTellsTheRowsLeftAtBothEnds() {
    QFETCH(QString, changes);
    QFETCH(int, head);
    QFETCH(int, tail);
    auto t = MakeTable({{1, 6, ""}, {2, 5, ""}, {3, 4, ""}, {4, 3, ""}, {5, 2, ""}, {6, 1, ""}});
    // Bookmarks taken before the changes identify the rows, so the check below can prove that the
    // kept ones are the same rows and not just equal in content.
    std::vector<TBookmark> before;
    for (int row = 0; row < t->RecordCount(); ++row)
      before.push_back(t->RowBookmark(row));
    TSignalLog log(*t);
    {
      TControlsDisabled off(*t);
      // New rows get IDs from 100 upwards, apart from the 1 to 6 already there.
      int next = 100;
      for (const QString &change : changes.split(QLatin1Char(' '))) {
        // For the codes without a number the rest is empty and converts to 0, which those cases do
        // not use.
        const int row = change.mid(1).toInt();
        switch (change.at(0).toLatin1()) {
        case 'd':
          t->SetRow(row);
          t->Delete();
          break;
        case 'i':
          t->SetRow(row);
          t->Insert();
          t->FieldByName(QStringLiteral("ID")).SetAsInteger(next++);
          t->Post();
          break;
        case 'a':
          t->Append();
          t->FieldByName(QStringLiteral("ID")).SetAsInteger(next++);
          t->Post();
          break;
        case 'e':
          t->SetRow(row);
          t->Edit();
          t->FieldByName(QStringLiteral("NAME")).SetAsString(QStringLiteral("edited"));
          t->Post();
          break;
        case 'c':
          t->SetCellValue(row, 2, QStringLiteral("written"));
          break;
        case 's':
          t->Sort({QStringLiteral("PL")});
          break;
        case 'r':
          t->Close();
          t->Open();
          break;
        }
      }
    }
    // Just the first two signals are compared, since news of the cursor may follow them.
    QCOMPARE(log.take().mid(0, 2), QStringList({"aboutReset", "reset"}));
    QCOMPARE(t->ResetKeptHead(), head);
    QCOMPARE(t->ResetKeptTail(), tail);
    const int rows = t->RecordCount();
    for (int row = 0; row < head; ++row)
      QCOMPARE(t->RowBookmark(row), before[size_t(row)]);
    // Counted from the end because the number of rows may have changed: with 8 rows now and 6
    // before, k = 1 compares row 7 with old row 5.
    for (int k = 1; k <= tail; ++k)
      QCOMPARE(t->RowBookmark(rows - k), before[before.size() - size_t(k)]);
    // A reset told without disabled controls keeps nothing.
    t->EmptyTable();
    QCOMPARE(t->ResetKeptHead(), 0);
    QCOMPARE(t->ResetKeptTail(), 0);
  }

  void controlsComeBackAfterAnException() {
    auto t = MakeTable({{1, 0, ""}});
    try {
      // The lookup below throws while this guard is alive. Its destructor runs as the exception
      // leaves the block and has to enable the controls, or the views would stay silent from then
      // on.
      TControlsDisabled hold(*t);
      t->FieldByName(QStringLiteral("missing"));
    } catch (const EDataSetError &) {
    }
    QVERIFY(!t->ControlsDisabled());
  }

  void cellWritesFollowTheirRowPastAPendingInsert() {
    auto t = MakeTable({{1, 0, ""}, {2, 0, ""}});
    t->First();
    t->Insert(); // goes before row 0 when posted
    t->FieldByName(QStringLiteral("ID")).SetAsInteger(0);
    // The pending row is posted before the write, which moves ID 2 from row 1 to row 2. The value
    // has to go along with it and must not land on ID 1, which is now at row 1.
    t->SetCellValue(1, 2, QStringLiteral("second")); // row 1 as the caller saw it: ID 2
    QCOMPARE(Column(*t, QStringLiteral("ID")), QList<int>({0, 1, 2}));
    QCOMPARE(t->CellValue(2, 2).toString(), QStringLiteral("second"));
    // A direct cell write obeys the same conversion rules as a field, so text that is no number is
    // refused for ID; a row past the end throws too.
    QVERIFY_THROWS_EXCEPTION(EDataSetError, t->SetCellValue(0, 0, QStringLiteral("x")));
    QVERIFY_THROWS_EXCEPTION(EDataSetError, t->SetCellValue(5, 0, 1));
  }
};

TESVAR_TEST_GUILESS_MAIN(tst_MemTable)
#include "tst_MemTable.moc"
