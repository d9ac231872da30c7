// labels: unit gui
#include "Form_EditText.h"
#include "PromptScript.h"
#include "TesvarUtil.h"
#include "UInterfaceHelpers.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

#include <functional>

// Lets answers be columns of the data tables and be fetched by QFETCH. The macro has to stand
// outside any namespace.
Q_DECLARE_METATYPE(TPromptAnswer)

namespace {
// Drives every TEditText that runs while it lives through its real widgets.
class EditDriver {
public:
  // The function runs while the dialog is open and has to close it. A dialog of another type, such
  // as a message box, is declined, so a PromptScript alive at the same time can answer it.
  explicit EditDriver(std::function<void(TEditText &)> drive) {
    SetModalDriver([drive](QDialog *d) {
      auto *dialog = qobject_cast<TEditText *>(d);
      if (!dialog)
        return false;
      drive(*dialog);
      return true;
    });
  }
  // Emptying the hook at the end of a block gives the following block a fresh start, with its own
  // driver or with a script alone.
  ~EditDriver() { SetModalDriver({}); }
};

// An accepted answer. Its text still goes through the dialog's key filter, so what arrives in the
// box can differ from what is given here.
TPromptAnswer typed(const QString &text) {
  TPromptAnswer a;
  a.Accepted = true;
  a.Text = text;
  return a;
}

// A default-made answer is not accepted, which the script plays as a cancel.
TPromptAnswer cancelled() {
  return TPromptAnswer();
}

// The three overloads spell out whether a value is assigned, so that an unset value cannot pass
// for a set 0 or a set empty string.
QString describe(const VDouble &v) {
  return v.ASSIGN ? QStringLiteral("set ") + v.ToString() : QStringLiteral("unset");
}
QString describe(const VString &v) {
  // The quotes make an empty string and stray spaces visible in a failed comparison.
  return v.ASSIGN ? QStringLiteral("set '") + v.VALUE + u'\'' : QStringLiteral("unset");
}
QString describe(const VInteger &v) {
  return v.ASSIGN ? QStringLiteral("set ") + v.ToString() : QStringLiteral("unset");
}
} // namespace

// Covers the text and number dialog: its ready-made parameters, its key filters and bounds, and
// what each call returns on OK and on cancel. Most slots use a PromptScript; those that look at
// the widgets, the keys or the layout use an EditDriver.
class tst_Form_EditText : public QObject {
  Q_OBJECT
private slots:
  void initTestCase() {
    // The program's own setting; the dialog must not depend on it.
    QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
  }

  void presets();
  void getTextAndPassword_data();
  void getTextAndPassword();
  void getBEText();
  void defaultFilterOfNumbers_data();
  void defaultFilterOfNumbers();
  void getDoubleChecksAndLimits();
  void getDoubleAsVar_data();
  void getDoubleAsVar();
  void integerEntry_data();
  void integerEntry();
  void positiveFlagThroughTheRealBox();
  void cancelResults_data();
  void cancelResults();
  void editVStringAndFileName();
  void editVIntegerDigitsOnly();
  void editVDoubleNumberFilterAndDigits();
  void percentPresetBounds();
  void unassignedBoundInMessage();
  void applyToAllTickBox();
  void realKeysEnterEscAndComma();
  void centredOnParent();
  void dlgGetText();
};

// Pins the values that the other tests and the callers build on. An unset MIN or MAX means no
// bound on that side, and unset DIGITS no limit on decimals is given.
void tst_Form_EditText::presets() {
  const TEditParameters d = TEditText::DefaultDoubleValue();
  QCOMPARE(d.CAPTION_TEXT, QStringLiteral("Введите значение"));
  QCOMPARE(d.LABEL_TEXT, QStringLiteral("Значение"));
  QCOMPARE(d.FORM_WIDTH, 350);
  QVERIFY(d.DIGITS == 2);
  QVERIFY(d.MIN.IsNull() && d.MAX.IsNull() && !d.APPLYTOALL_SHOW);
  const TEditParameters c = TEditText::DefaultValueDogCoeff();
  // The coefficient preset allows 0 to 1 with three decimals and is the one here that shows the
  // tick box, at first unticked.
  QVERIFY(c.DIGITS == 3 && c.MIN.NotNull() && c.MIN.VALUE == 0 && c.MAX.VALUE == 1);
  QVERIFY(c.APPLYTOALL_SHOW && !c.APPLYTOALL);
  const TEditParameters p = TEditText::DefaultPercent();
  QVERIFY(p.DIGITS == 1 && p.MIN.VALUE == 0 && p.MAX.VALUE == 100 && !p.APPLYTOALL_SHOW);
  const TEditParameters s = TEditText::DefaultString();
  QCOMPARE(s.FORM_WIDTH, 450);
  QVERIFY(s.DIGITS.IsNull() && s.MIN.IsNull() && s.MAX.IsNull());
}

void tst_Form_EditText::getTextAndPassword_data() {
  QTest::addColumn<bool>("password");
  QTest::addColumn<QString>("preset");
  QTest::addColumn<TPromptAnswer>("answer");
  QTest::addColumn<QString>("expected");
  QTest::newRow("text OK trims") << false << " old " << typed("  new  ") << "new";
  QTest::newRow("text backslash as slash") << false << "" << typed("a\\b") << "a/b";
  // Cancelling trims too: the default " old " comes back as "old". A cancelled password comes back
  // empty and not as its preset.
  QTest::newRow("text cancel: trimmed default") << false << " old " << cancelled() << "old";
  QTest::newRow("password OK trims") << true << "" << typed(" secret ") << "secret";
  QTest::newRow("password cancel: empty") << true << "keep" << cancelled() << "";
}

void tst_Form_EditText::getTextAndPassword() {
  QFETCH(bool, password);
  QFETCH(QString, preset);
  QFETCH(TPromptAnswer, answer);
  QFETCH(QString, expected);
  const TPromptKind kind = password ? TPromptKind::Password : TPromptKind::Text;
  PromptScript script;
  script.expect(kind, "Метка", answer);
  TEditText dialog;
  const QString result = password ? dialog.GetPassw(nullptr, "Заголовок", "Метка", preset, 300)
                                  : dialog.GetText(nullptr, "Заголовок", "Метка", preset, 300);
  QVERIFY2(script.done(), qPrintable(script.report()));
  QCOMPARE(result, expected);
  QCOMPARE(script.seen().at(0).Caption, QStringLiteral("Заголовок"));
  // The box shows the preset with its spaces; trimming is applied to the result.
  QCOMPARE(script.seen().at(0).Preset, preset);
  QCOMPARE(dialog.Edit->echoMode(), password ? QLineEdit::Password : QLineEdit::Normal);
}

void tst_Form_EditText::getBEText() {
  QLineEdit field;
  field.setText("abcdef");
  // The selection covers positions 2 and 3. With a character given, it replaces the selection and
  // the cursor goes right after it: "abcdef" with X gives "abXef", cursor at 3, and a typed Y
  // makes "abXYef".
  field.setSelection(2, 2); // "cd"
  {
    EditDriver driver([](TEditText &d) {
      QCOMPARE(d.Edit->text(), QStringLiteral("abXef"));
      QCOMPARE(d.Edit->cursorPosition(), 3);
      QTest::keyClicks(d.Edit, "Y");
      d.btnSave->click();
    });
    TEditText dialog;
    QCOMPARE(dialog.GetBEText(nullptr, "", "Текст", &field, QChar(u'X'), 300),
             QStringLiteral("abXYef"));
  }
  {
    // The field still holds "abcdef" with "cd" selected, so the first dialog returned its text
    // without writing it into the field. With a null character the selection is carried over into
    // the box.
    EditDriver driver([](TEditText &d) {
      QCOMPARE(d.Edit->text(), QStringLiteral("abcdef"));
      QCOMPARE(d.Edit->selectedText(), QStringLiteral("cd"));
      QTest::keyClicks(d.Edit, "Z");
      d.btnCancel->click();
    });
    TEditText dialog;
    // Typing Z had replaced "cd" in the box, but a cancel returns the field's own text.
    QCOMPARE(dialog.GetBEText(nullptr, "", "Текст", &field, QChar(), 300),
             QStringLiteral("abcdef"));
  }
}

// Each row gives the keys typed, the text the filter lets into the box and the number returned. A
// refused key is dropped and typing goes on with the next one.
void tst_Form_EditText::defaultFilterOfNumbers_data() {
  QTest::addColumn<QString>("typedText");
  QTest::addColumn<QString>("boxText");
  QTest::addColumn<double>("value");
  QTest::newRow("point becomes comma") << "1.5"
                                       << "1,5" << 1.5;
  // Two decimals are the default limit. The 9 is refused at the key and nothing is rounded, so the
  // value is 1.23 and not 1.24.
  QTest::newRow("third decimal refused") << "1,239"
                                         << "1,23" << 1.23;
  // After "1,2" the point is refused, and the 3 that follows becomes the second decimal.
  QTest::newRow("second separator refused") << "1,2.3"
                                            << "1,23" << 1.23;
  QTest::newRow("sign and letters refused") << "-5a"
                                            << "5" << 5.0;
  // A backslash is turned into a slash first, and a slash has no place in a number, so "12"
  // remains.
  QTest::newRow("backslash refused as slash") << "1\\2"
                                              << "12" << 12.0;
  QTest::newRow("digits before the comma unlimited") << "12345,67"
                                                     << "12345,67" << 12345.67;
}

void tst_Form_EditText::defaultFilterOfNumbers() {
  QFETCH(QString, typedText);
  QFETCH(QString, boxText);
  QFETCH(double, value);
  PromptScript script;
  script.expect(TPromptKind::Number, "Значение", typed(typedText));
  TEditText dialog;
  QCOMPARE(dialog.GetDouble(nullptr, "", "Значение", "", 350), value);
  QVERIFY2(script.done(), qPrintable(script.report()));
  QCOMPARE(dialog.Edit->text(), boxText);
}

void tst_Form_EditText::getDoubleChecksAndLimits() {
  // One dialog object serves all three blocks, because the last block depends on the bounds set in
  // the second.
  TEditText dialog;
  {
    PromptScript script;
    // A lone comma passes the key filter but is no number. The check on OK catches it, shows the
    // box and asks again.
    script.expect(TPromptKind::Number, "Значение", typed(","))
        .expectButton("Ошибка. Некорректные данные.", bClose)
        .expect(TPromptKind::Number, "Значение", typed("2,5"));
    QCOMPARE(dialog.GetDouble(nullptr, "", "Значение", "7", 350), 2.5);
    QVERIFY2(script.done(), qPrintable(script.report()));
    QCOMPARE(script.seen().at(0).Preset, QStringLiteral("7"));
  }
  {
    PromptScript script;
    // Both bounds are checked on OK and both belong to the range: 11 and 0,5 are refused, 10 is
    // accepted.
    script.expect(TPromptKind::Number, "Значение", typed("11"))
        .expectButton("Значение больше максимального\rЗначение должно быть от 1 до 10", bClose)
        .expect(TPromptKind::Number, "Значение", typed("0,5"))
        .expectButton("Значение меньше минимального\rЗначение должно быть от 1 до 10", bClose)
        .expect(TPromptKind::Number, "Значение", typed("10"));
    QCOMPARE(dialog.GetDouble(nullptr, "", "Значение", "0", 1, 10, 350), 10.0);
    QVERIFY2(script.done(), qPrintable(script.report()));
    QCOMPARE(script.seen().at(0).Preset, QString()); // 0 is shown as an empty box
  }
  {
    // The instance keeps the bounds it was last given.
    PromptScript script;
    // This overload takes no bounds, yet 20 is refused by the maximum of 10 left from the block
    // above, while 1, the old minimum, passes.
    script.expect(TPromptKind::Number, "Значение", typed("20"))
        .expectButton("Значение больше максимального", bClose)
        .expect(TPromptKind::Number, "Значение", typed("1"));
    QCOMPARE(dialog.GetDouble(nullptr, "", "Значение", "", 350), 1.0);
    QVERIFY2(script.done(), qPrintable(script.report()));
  }
}

void tst_Form_EditText::getDoubleAsVar_data() {
  QTest::addColumn<TPromptAnswer>("answer");
  QTest::addColumn<QVariant>("expected");
  QTest::newRow("a number above 0") << typed("2,5") << QVariant(2.5);
  // A typed 0 and an empty box both come back as a null variant, so the caller cannot tell them
  // apart.
  QTest::newRow("0 is Null") << typed("0") << QVariant();
  QTest::newRow("nothing is Null") << typed("") << QVariant();
  QTest::newRow("cancel leaves the result") << cancelled() << QVariant(QStringLiteral("old"));
}

void tst_Form_EditText::getDoubleAsVar() {
  QFETCH(TPromptAnswer, answer);
  QFETCH(QVariant, expected);
  PromptScript script;
  script.expect(TPromptKind::Number, "Значение", answer);
  TEditText dialog;
  // Starting from "old" shows whether the call wrote to the result: on cancel this text must
  // survive.
  QVariant result = QStringLiteral("old");
  dialog.GetDoubleAsVar(nullptr, "", "Значение", QVariant(1.25), 0, 5, 350, result);
  QVERIFY2(script.done(), qPrintable(script.report()));
  QCOMPARE(script.seen().at(0).Preset, QStringLiteral("1,25"));
  // Nullness is compared for every row, the value just for rows that expect one.
  QCOMPARE(result.isNull(), expected.isNull());
  if (!expected.isNull())
    QCOMPARE(result, expected);
}

void tst_Form_EditText::integerEntry_data() {
  QTest::addColumn<QString>("typedText");
  QTest::addColumn<QString>("error");
  QTest::addColumn<int>("expected");
  QTest::newRow("whole number") << "12"
                                << "" << 12;
  // The comma may be typed here; the check on OK asks for a whole value, so 12,0 passes and 12,5
  // does not.
  QTest::newRow("whole number with decimals") << "12,0"
                                              << "" << 12;
  QTest::newRow("fraction refused") << "12,5"
                                    << "Некорректное значение" << 3;
  QTest::newRow("empty refused") << ""
                                 << "Некорректное значение" << 3;
  // The number is larger than a 32-bit int can hold, and it is refused, not cut down.
  QTest::newRow("out of range refused") << "99999999999"
                                        << "Некорректное значение" << 3;
}

void tst_Form_EditText::integerEntry() {
  QFETCH(QString, typedText);
  QFETCH(QString, error);
  QFETCH(int, expected);
  PromptScript script;
  script.expect(TPromptKind::Integer, "Число", typed(typedText));
  // After an error the dialog asks again. That second prompt is cancelled, and the default 3 comes
  // back.
  if (!error.isEmpty())
    script.expectButton(error, bClose).expect(TPromptKind::Integer, "Число", cancelled());
  TEditText dialog;
  QCOMPARE(dialog.GetInteger(nullptr, "", "Число", 3, 300), expected);
  QVERIFY2(script.done(), qPrintable(script.report()));
}

void tst_Form_EditText::positiveFlagThroughTheRealBox() {
  // The filter lets no minus sign in, so a negative value can only stand in the box already.
  TEditText dialog;
  {
    // Script and driver work together here: the driver takes the edit dialog and declines the
    // message box, which the script then answers.
    PromptScript script;
    script.expectButton("Введите положительное значение", bClose);
    EditDriver driver([](TEditText &d) {
      QCOMPARE(d.Edit->text(), QStringLiteral("-5"));
      d.btnSave->click();
      // An open dialog also has the result Rejected, so the visibility check below is needed to
      // show that saving was refused.
      QCOMPARE(d.result(), int(QDialog::Rejected));
      QVERIFY(d.isVisible()); // the dialog stays
      d.Edit->selectAll();
      // The minus is refused and leaves the selection as it is; the 4 then replaces the selected
      // "-5".
      QTest::keyClicks(d.Edit, "-4");
      QCOMPARE(d.Edit->text(), QStringLiteral("4"));
      d.btnSave->click();
    });
    QCOMPARE(dialog.GetInteger(nullptr, "", "Число", QVariant(-5), 300, true), 4);
    QVERIFY2(script.done(), qPrintable(script.report()));
  }
  {
    // Without the flag the same -5 is accepted, so the refusal above comes from the flag and not
    // from the filter.
    EditDriver driver([](TEditText &d) { d.btnSave->click(); });
    QCOMPARE(dialog.GetInteger(nullptr, "", "Число", QVariant(-5), 300, false), -5);
  }
}

// What each operation gives when the dialog is cancelled.
void tst_Form_EditText::cancelResults_data() {
  // The number in each row picks both the prompt kind in the table and the case in the switch of
  // cancelResults, so a new row needs an entry in all three places.
  QTest::addColumn<int>("op");
  QTest::addColumn<QString>("expected");
  QTest::newRow("GetText: trimmed default") << 0 << "d";
  QTest::newRow("GetPassw: empty") << 1 << "";
  QTest::newRow("GetDouble: default as a number") << 2 << "3,5";
  QTest::newRow("GetDouble of no number: 0") << 3 << "0";
  QTest::newRow("GetDouble with bounds: shown text") << 4 << "4";
  // The overload matters: given an int, a cancel returns that default; given a variant with the
  // same 9, it returns 0.
  QTest::newRow("GetInteger of an integer: default") << 5 << "9";
  QTest::newRow("GetInteger of a variant: 0") << 6 << "0";
  QTest::newRow("Edit_VString: unset") << 7 << "unset";
  QTest::newRow("Edit_VInteger: default") << 8 << "set 8";
  QTest::newRow("Edit_VDouble: default") << 9 << "set 1,5";
  QTest::newRow("Edit_VDouble_P: default text") << 10 << "set 2,25";
  QTest::newRow("Edit_VDouble_P of unset: unset") << 11 << "unset";
  QTest::newRow("Edit_VString_P: default text, set") << 12 << "set 'x'";
  QTest::newRow("Edit_VString_P of empty: set empty") << 13 << "set ''";
  QTest::newRow("Edit_FileName: default text, set") << 14 << "set 'f.txt'";
}

void tst_Form_EditText::cancelResults() {
  QFETCH(int, op);
  QFETCH(QString, expected);
  PromptScript script;
  using K = TPromptKind;
  // Indexed by op: entry 0 is Text for GetText, entry 1 Password for GetPassw, and so on to File
  // for entry 14. An operation that opens another kind of prompt does not meet the script.
  static const TPromptKind kinds[] = {K::Text,    K::Password, K::Number, K::Number,  K::Number,
                                      K::Integer, K::Integer,  K::Text,   K::Integer, K::Number,
                                      K::Number,  K::Number,   K::Text,   K::Text,    K::File};
  script.expect(kinds[op], "", cancelled());
  TEditText dialog;
  // Shared by the operations that take a parameter block; they also write back into it, as the
  // check of MODALRESULT shows.
  TEditParameters p = TEditText::DefaultString();
  QString result;
  switch (op) {
  case 0:
    result = dialog.GetText(nullptr, "", "", " d ", 300);
    break;
  case 1:
    result = dialog.GetPassw(nullptr, "", "", "pw", 300);
    break;
  case 2:
    // The number is turned into text so that one string column can hold every expected result; 3.5
    // reads "3,5".
    result = TextFormat::generalText(dialog.GetDouble(nullptr, "", "", "3,5", 300));
    break;
  case 3:
    result = TextFormat::generalText(dialog.GetDouble(nullptr, "", "", "x", 300));
    break;
  case 4:
    result = TextFormat::generalText(dialog.GetDouble(nullptr, "", "", "4", 0, 9, 300));
    break;
  case 5:
    result = QString::number(dialog.GetInteger(nullptr, "", "", 9, 300));
    break;
  case 6:
    result = QString::number(dialog.GetInteger(nullptr, "", "", QVariant(9), 300));
    break;
  case 7:
    // Edit_VString gives an unset value on cancel and drops its default "d", while Edit_VString_P
    // below returns its default text as set.
    result = describe(TEditText::Edit_VString(nullptr, "", "", VString("d"), 300));
    break;
  case 8:
    result = describe(TEditText::Edit_VInteger(nullptr, "", "", VInteger(8), 300));
    break;
  case 9:
    result = describe(TEditText::Edit_VDouble(nullptr, "", "", VDouble(1.5), 300));
    break;
  case 10:
    result = describe(TEditText::Edit_VDouble_P(nullptr, p, VDouble(2.25)));
    QCOMPARE(p.MODALRESULT, int(QDialog::Rejected));
    break;
  case 11:
    // An unset number stays unset after a cancel, whereas the unset string passed to
    // Edit_VString_P comes back as a set empty one.
    result = describe(TEditText::Edit_VDouble_P(nullptr, p, VDouble()));
    break;
  case 12:
    result = describe(TEditText::Edit_VString_P(nullptr, p, VString("x")));
    break;
  case 13:
    result = describe(TEditText::Edit_VString_P(nullptr, p, VString()));
    break;
  case 14:
    result = describe(TEditText::Edit_FileName(nullptr, p, VString("f.txt")));
    break;
  }
  QVERIFY2(script.done(), qPrintable(script.report()));
  QCOMPARE(result, expected);
}

void tst_Form_EditText::editVStringAndFileName() {
  {
    PromptScript script;
    // Two spaces trim to nothing and give an unset value, although the dialog was accepted. In the
    // second answer the outer spaces go and the backslash becomes a slash.
    script.expect(TPromptKind::Text, "Имя", typed("  "))
        .expect(TPromptKind::Text, "Имя", typed(" a\\b-c "));
    QVERIFY(TEditText::Edit_VString(nullptr, "", "Имя", VString("d"), 300).IsNull());
    QCOMPARE(describe(TEditText::Edit_VString(nullptr, "", "Имя", VString("d"), 300)),
             QStringLiteral("set 'a/b-c'"));
    QVERIFY2(script.done(), qPrintable(script.report()));
    QCOMPARE(script.seen().at(0).Preset, QStringLiteral("d"));
  }
  {
    PromptScript script;
    // The file name filter drops quotes, percent, asterisk, plus, slash, colon, angle brackets,
    // question mark, backslash and bar. Letters and the dot stay, so the answer shrinks to
    // "abcdefghijkl.txt".
    script.expect(TPromptKind::File, "Имя", typed("a\"b%c*d+e/f:g<h>i?j\\k|l.txt"));
    TEditParameters p = TEditText::DefaultString();
    p.LABEL_TEXT = "Имя";
    p.APPLYTOALL = true;
    QCOMPARE(describe(TEditText::Edit_FileName(nullptr, p, VString("old"))),
             QStringLiteral("set 'abcdefghijkl.txt'"));
    QVERIFY2(script.done(), qPrintable(script.report()));
    // The call stores the value it was given as the default text, not the name that was typed.
    QCOMPARE(p.DEFAULT_TEXT, QStringLiteral("old"));
    QVERIFY(!p.APPLYTOALL); // the hidden, unticked box
    QCOMPARE(p.MODALRESULT, int(QDialog::Accepted));
  }
}

void tst_Form_EditText::editVIntegerDigitsOnly() {
  PromptScript script;
  // Minus, comma and letter are all refused, which leaves 123. GetInteger, in contrast, lets the
  // comma in and judges the number on OK.
  script.expect(TPromptKind::Integer, "Число", typed("-1,2a3"));
  QCOMPARE(describe(TEditText::Edit_VInteger(nullptr, "", "Число", VInteger(), 300)),
           QStringLiteral("set 123"));
  QVERIFY2(script.done(), qPrintable(script.report()));
  QCOMPARE(script.seen().at(0).Preset, QString()); // an unset default shows nothing
}

void tst_Form_EditText::editVDoubleNumberFilterAndDigits() {
  PromptScript script;
  // With three decimals, "-1.23456" loses its sign, gets a comma and stops at 1,234 without
  // rounding. In the last call, with DIGITS 0, "1,5" gives 1: the 5 is refused after the comma.
  // Were the comma alone dropped, the result would be 15.
  script.expect(TPromptKind::Number, "", typed("-1.23456"))
      .expect(TPromptKind::Number, "", typed("7,5"))
      .expect(TPromptKind::Number, "", typed("1,5"));
  QCOMPARE(describe(TEditText::Edit_VDouble(nullptr, "", "", VDouble(), 3, 300)),
           QStringLiteral("set 1,234"));
  QCOMPARE(describe(TEditText::Edit_VDouble(nullptr, "", "", VDouble(), 300)),
           QStringLiteral("set 7,5"));
  // DIGITS 0: nothing after the comma.
  QCOMPARE(
      describe(TEditText::Edit_VDouble(nullptr, "", "", VDouble(), 0, VDouble(0), VDouble(5), 300)),
      QStringLiteral("set 1"));
  QVERIFY2(script.done(), qPrintable(script.report()));
}

void tst_Form_EditText::percentPresetBounds() {
  PromptScript script;
  // The first call uses three steps: 100,5 is over the maximum, the box is closed, and 100, the
  // bound itself, is accepted. The other two steps belong to one call each.
  script.expect(TPromptKind::Number, "Значение", typed("100,5"))
      .expectButton("Значение больше максимального\rЗначение должно быть от 0 до 100", bClose)
      .expect(TPromptKind::Number, "Значение", typed("100"))
      .expect(TPromptKind::Number, "Значение", typed("0"))
      .expect(TPromptKind::Number, "Значение", typed("12,34"));
  TEditParameters p = TEditText::DefaultPercent();
  QCOMPARE(describe(TEditText::Edit_VDouble_P(nullptr, p, VDouble(50))), QStringLiteral("set 100"));
  QCOMPARE(p.MODALRESULT, int(QDialog::Accepted));
  // DEFAULT_TEXT holds the 50 passed in, not the 100 entered.
  QCOMPARE(p.DEFAULT_TEXT, QStringLiteral("50"));
  // A typed 0 is a set value here, unlike in GetDoubleAsVar, where it becomes null.
  QCOMPARE(describe(TEditText::Edit_VDouble_P(nullptr, p, VDouble(50))), QStringLiteral("set 0"));
  // One decimal by the preset.
  QCOMPARE(describe(TEditText::Edit_VDouble_P(nullptr, p, VDouble())), QStringLiteral("set 12,3"));
  QVERIFY2(script.done(), qPrintable(script.report()));
  QCOMPARE(script.seen().at(0).Preset, QStringLiteral("50"));
}

void tst_Form_EditText::unassignedBoundInMessage() {
  PromptScript script;
  // The message keeps its wording when a bound is unset and leaves that place empty, hence the two
  // spaces before "до". The missing minimum itself is not checked.
  script.expect(TPromptKind::Number, "", typed("11"))
      .expectButton("Значение больше максимального\rЗначение должно быть от  до 10", bClose)
      .expect(TPromptKind::Number, "", typed("10"));
  QCOMPARE(
      describe(TEditText::Edit_VDouble(nullptr, "", "", VDouble(), VDouble(), VDouble(10), 300)),
      QStringLiteral("set 10"));
  QVERIFY2(script.done(), qPrintable(script.report()));
}

void tst_Form_EditText::applyToAllTickBox() {
  {
    EditDriver driver([](TEditText &d) {
      QVERIFY(d.cbApplyToAll->isVisible());
      // The dialog is 10 pixels higher when the tick box is shown: 160 against 150 without it.
      QCOMPARE(d.height(), 160);
      QVERIFY(!d.cbApplyToAll->isChecked());
      // The point lies at the left edge, on the tick, because the middle of the widget may be
      // outside its clickable part.
      QTest::mouseClick(d.cbApplyToAll, Qt::LeftButton, {},
                        QPoint(5, d.cbApplyToAll->height() / 2));
      QVERIFY(d.cbApplyToAll->isChecked());
      QTest::keyClicks(d.Edit, "0,1234");
      // The preset's three decimals hold back the 4.
      QCOMPARE(d.Edit->text(), QStringLiteral("0,123"));
      d.btnSave->click();
    });
    TEditParameters p = TEditText::DefaultValueDogCoeff();
    QCOMPARE(describe(TEditText::Edit_VDouble_P(nullptr, p, VDouble())),
             QStringLiteral("set 0,123"));
    // The tick goes back to the caller through the parameter block.
    QVERIFY(p.APPLYTOALL);
  }
  {
    EditDriver driver([](TEditText &d) {
      QVERIFY(!d.cbApplyToAll->isVisible());
      QCOMPARE(d.height(), 150);
      QTest::keyClicks(d.Edit, "5");
      d.btnSave->click();
    });
    TEditParameters p = TEditText::DefaultPercent();
    TEditText::Edit_VDouble_P(nullptr, p, VDouble());
    QVERIFY(!p.APPLYTOALL);
  }
  {
    // The overload with Check: shown ticked as Check, Check := the tick on OK.
    EditDriver driver([](TEditText &d) {
      QVERIFY(d.cbApplyToAll->isVisible());
      QVERIFY(d.cbApplyToAll->isChecked());
      d.cbApplyToAll->setChecked(false);
      QTest::keyClicks(d.Edit, "1");
      d.btnSave->click();
    });
    bool check = true;
    // The flag goes in as the starting tick and comes out changed, so it has to be a variable of
    // the caller.
    TEditText::Edit_VDouble(nullptr, "", "", VDouble(), check, 2, VDouble(), VDouble(), 300);
    QVERIFY(!check);
  }
}

void tst_Form_EditText::realKeysEnterEscAndComma() {
  TEditText dialog;
  {
    EditDriver driver([](TEditText &d) {
      QTest::keyClicks(d.Edit, "1.5");
      QCOMPARE(d.Edit->text(), QStringLiteral("1,5"));
      // With two decimals allowed, the 7 still fits and the 8 is refused.
      QTest::keyClicks(d.Edit, "78");
      QCOMPARE(d.Edit->text(), QStringLiteral("1,57"));
      // Typing over a selection: the replaced decimals do not count.
      d.Edit->setSelection(2, 2);
      // Both decimals, "57", are selected. The limit has to be counted without them, or the 9
      // would be refused although it replaces them.
      QTest::keyClicks(d.Edit, "9");
      QCOMPARE(d.Edit->text(), QStringLiteral("1,9"));
      QTest::keyClick(d.Edit, Qt::Key_Backspace);
      // A number may end in a comma while it is being typed; only the check on OK judges the whole
      // text.
      QCOMPARE(d.Edit->text(), QStringLiteral("1,"));
      QTest::keyClicks(d.Edit, "25");
      QTest::keyClick(d.Edit, Qt::Key_Return); // presses "Сохранить"
      QCOMPARE(d.result(), int(QDialog::Accepted));
    });
    QCOMPARE(dialog.GetDouble(nullptr, "", "Значение", "", 350), 1.25);
  }
  {
    EditDriver driver([](TEditText &d) {
      QTest::keyClicks(d.Edit, "8");
      QTest::keyClick(d.Edit, Qt::Key_Escape);
      // The same dialog object was accepted in the block above, so this also shows that a new run
      // does not keep the old result.
      QCOMPARE(d.result(), int(QDialog::Rejected));
      QVERIFY(!d.isVisible());
    });
    QCOMPARE(dialog.GetDouble(nullptr, "", "Значение", "3", 350), 3.0);
  }
  {
    EditDriver driver([](TEditText &d) {
      QTest::keyClicks(d.Edit, "C:\\tmp");
      // The backslash is replaced as it is typed, before OK, so the box already shows the final
      // path.
      QCOMPARE(d.Edit->text(), QStringLiteral("C:/tmp"));
      // The keypad's Enter has to save just as Return does above.
      QTest::keyClick(d.Edit, Qt::Key_Enter);
    });
    QCOMPARE(dialog.GetText(nullptr, "", "Путь", "", 350), QStringLiteral("C:/tmp"));
  }
}

void tst_Form_EditText::centredOnParent() {
  QWidget parent;
  parent.setGeometry(100, 80, 800, 600);
  parent.show();
  // The parent must really be on the screen first, as its frame, which the expected position is
  // counted from, may not be known before.
  QVERIFY(QTest::qWaitForWindowExposed(&parent));
  EditDriver driver([&parent](TEditText &d) {
    // Placed before it is first shown, when its frame is not known yet.
    const QRect p = parent.frameGeometry();
    QCOMPARE(d.width(), 420);
    // The width of 420 comes from the call. The box leaves 12 pixels of it, so it is 408 wide, and
    // the save button starts 109 from the right edge, at 311.
    QCOMPARE(d.Edit->width(), d.width() - 12);
    QCOMPARE(d.btnSave->x(), d.width() - 109);
    // Half of the difference in size is added to the parent's left and top, using the parent's
    // frame but the dialog's size without one.
    QCOMPARE(d.pos(), QPoint(p.left() + (p.width() - d.width()) / 2,
                             p.top() + (p.height() - d.height()) / 2));
    d.btnCancel->click();
  });
  TEditText dialog;
  dialog.GetText(&parent, "", "", "", 420);
}

// The function reports OK or cancel by its return code and writes the text in both cases: the
// trimmed answer on OK, the trimmed default on cancel. A caller that must keep its old text has to
// look at the code.
void tst_Form_EditText::dlgGetText() {
  PromptScript script;
  TPromptAnswer ok;
  ok.Accepted = true;
  ok.Text = " новое ";
  script.expect(TPromptKind::Text, "Введите наименование:", ok)
      .expect(TPromptKind::Text, "Введите наименование:", TPromptAnswer());
  QString text;
  QCOMPARE(Dlg_GetText(nullptr, "", "Введите наименование:", "старое", 350, text), rOk);
  QCOMPARE(text, QStringLiteral("новое"));
  QCOMPARE(Dlg_GetText(nullptr, "", "Введите наименование:", " старое ", 350, text), rCancel);
  QCOMPARE(text, QStringLiteral("старое"));
  QVERIFY2(script.done(), qPrintable(script.report()));
}

TESVAR_TEST_MAIN(tst_Form_EditText)
#include "tst_Form_EditText.moc"
