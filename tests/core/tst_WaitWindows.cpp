// labels: unit gui
// The wait notice, the progress window, the request viewer (with its masking of secrets) and
// the two log windows, through the real widgets.

#include "FWaitWindow.h"
#include "Form_LOG.h"
#include "RequestForm_Unit.h"
#include "UBase_Form.h"
#include "WaitWin_Unit.h"

#include <QCheckBox>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QScreen>
#include <QSplitter>
#include <QtTest>

#include <memory>

namespace {
// Records what the viewer saves and restores.
class FakePositions : public IFormPositions {
public:
  // The record is the class name followed by the suffix, so an entry of exactly "TRequestForm"
  // also proves that the suffix was empty.
  void SaveFormPos(QWidget *Form, const QString &Suffix) override {
    saved << QString::fromLatin1(Form->metaObject()->className()) + Suffix;
  }
  void RestoreFormPos(QWidget *Form, const QString &Suffix) override {
    restored << QString::fromLatin1(Form->metaObject()->className()) + Suffix;
    // Moves the form to a fixed point, which lets the test see that the restored position took
    // effect and was not overridden afterwards.
    Form->move(40, 50);
  }
  QStringList saved;
  QStringList restored;
};

// The mask has the same eight characters whatever the length of the secret, so it gives no hint of
// that length. Counting it in a text gives the number of masked values.
const QString kMask = QStringLiteral("********");
} // namespace

// Windows live on the stack or in a unique_ptr and are gone when their test ends. Two things
// outlast a single window, the LOG pointer and the object given to SetFormPositions, and the tests
// using them end with both back at null.
class tst_WaitWindows : public QObject {
  Q_OBJECT
private slots:
  void waitWinStartHiddenStillClearsTheLabel();
  void waitWinShownCentredAndUpdated();
  void waitWinCentredOnTheScreenWithoutParent();

  void progressWindowStyles_data();
  void progressWindowStyles();
  void progressWindowRefusesToCloseUntilAllowed();
  void progressWindowOwnerForm();

  void maskSecrets_data();
  void maskSecrets();
  void requestViewerIgnoresRequestsWhileHidden();
  void requestViewerMasksWhatItShows();
  void requestViewerLayout();
  void requestViewerSplitterLimits_data();
  void requestViewerSplitterLimits();
  void requestViewerRefusesASplitterDragTooFar();
  void requestViewerKeepsItsPosition();

  void logWindowOperationsWithoutWindow();
  void logWindowOperations();
  void logStringsForm();
};

void tst_WaitWindows::waitWinStartHiddenStillClearsTheLabel() {
  TWaitWin w;
  QCOMPARE(w.lblInfo->text(), QStringLiteral("Подключение к удаленному серверу..."));
  QWidget parent;
  // The false asks Start not to show the window. It must still drop the constructor's connection
  // text and remember the parent, so that a later message does not appear beside an old one.
  w.Start(&parent, false);
  QVERIFY(!w.isVisible());
  QVERIFY(w.lblInfo->text().isEmpty());
  QCOMPARE(w.ParForm.data(), &parent);
}

void tst_WaitWindows::waitWinShownCentredAndUpdated() {
  QWidget parent;
  parent.setGeometry(200, 100, 900, 500);
  TWaitWin w;
  w.Start(&parent, true);
  QVERIFY(w.isVisible());
  // Both sizes include the window frame, and the halves are integer divisions. With no frames, a
  // notice 300 wide would land at 200 + (900 - 300) / 2 = 500.
  QCOMPARE(w.x(), parent.x() + (parent.frameGeometry().width() - w.frameGeometry().width()) / 2);
  QCOMPARE(w.y(), parent.y() + (parent.frameGeometry().height() - w.frameGeometry().height()) / 2);

  w.SetMessage(QStringLiteral("Загрузка таблицы 1 из 12"));
  QCOMPARE(w.lblInfo->text(), QStringLiteral("Загрузка таблицы 1 из 12"));
  QCOMPARE(w.TEXT_MESSAGE(), QStringLiteral("Загрузка таблицы 1 из 12"));
  // The second argument sets the text colour along with the message. SetMessageColor below changes
  // the colour alone, and both are read back from the label's WindowText role.
  w.SetMessage(QStringLiteral("Ошибка"), QColor(Qt::red));
  QCOMPARE(w.lblInfo->text(), QStringLiteral("Ошибка"));
  QCOMPARE(w.lblInfo->palette().color(QPalette::WindowText), QColor(Qt::red));
  w.SetMessageColor(QColor(Qt::blue));
  QCOMPARE(w.lblInfo->palette().color(QPalette::WindowText), QColor(Qt::blue));
  w.SetDELAY(500);
  QCOMPARE(w.DELAY(), 500);

  w.Stop();
  QVERIFY(!w.isVisible());
}

void tst_WaitWindows::waitWinCentredOnTheScreenWithoutParent() {
  TWaitWin w;
  w.Start(nullptr, true);
  // Without a parent the whole screen is the reference, not the area left free by panels. size()
  // carries no origin, so the expected point is counted from 0, 0.
  const QSize screen = w.screen()->size();
  QCOMPARE(w.x(), (screen.width() - w.frameGeometry().width()) / 2);
  QCOMPARE(w.y(), (screen.height() - w.frameGeometry().height()) / 2);
  w.Stop();
}

void tst_WaitWindows::progressWindowStyles_data() {
  // The style travels as an int, which a test column takes without registering a type, and is cast
  // back to TStyleWindow in the test.
  QTest::addColumn<int>("style");
  QTest::addColumn<bool>("barShown");
  QTest::newRow("swMove") << int(swMove) << false;
  QTest::newRow("swPercent") << int(swPercent) << true;
}

void tst_WaitWindows::progressWindowStyles() {
  QFETCH(int, style);
  QFETCH(bool, barShown);
  // ShowWaitWindow creates the window, shows it and hands it over, so the unique_ptr is what frees
  // it.
  std::unique_ptr<TWaitWindow> w(TWaitWindow::ShowWaitWindow(TStyleWindow(style), nullptr));
  QVERIFY(w->isVisible());
  QCOMPARE(w->PB->isVisible(), barShown);
  // Until SetMessage is called, the labels show these default texts.
  QCOMPARE(w->LBL_CAPTION->text(), QStringLiteral("Заголовок"));
  QCOMPARE(w->LBL_MSG->text(), QStringLiteral("Текст"));

  w->SetMessage(QStringLiteral("Загрузка на FTP сервер"), QStringLiteral("Файл: акт.docx"));
  QCOMPARE(w->LBL_CAPTION->text(), QStringLiteral("Загрузка на FTP сервер"));
  QCOMPARE(w->LBL_MSG->text(), QStringLiteral("Файл: акт.docx"));
  // The range has to be set before the value. QProgressBar ignores a value outside its range, and
  // its own default ends at 100, so 125 would not be taken. Despite its name, SetPercent takes a
  // position in that range: 125 of 250 is half.
  w->SetMinMax(0, 250);
  w->SetPercent(125);
  QCOMPARE(w->PB->minimum(), 0);
  QCOMPARE(w->PB->maximum(), 250);
  QCOMPARE(w->PB->value(), 125);
  w->AllowClose();
}

void tst_WaitWindows::progressWindowRefusesToCloseUntilAllowed() {
  std::unique_ptr<TWaitWindow> w(TWaitWindow::ShowWaitWindow(swPercent, nullptr));
  QVERIFY(!w->CanClose());
  // QWidget::close() returns false when the window ignores the close event, so this checks the
  // refusal itself and the next line its effect. Code that wants the window gone has to call
  // AllowClose first.
  QVERIFY(!w->close());
  QVERIFY(w->isVisible());
  w->AllowClose();
  QVERIFY(w->close());
  QVERIFY(!w->isVisible());
}

void tst_WaitWindows::progressWindowOwnerForm() {
  QWidget owner;
  owner.setGeometry(100, 100, 800, 600);
  std::unique_ptr<TWaitWindow> w(TWaitWindow::ShowWaitWindow(swMove, &owner));
  QCOMPARE(w->OwnerForm(), &owner);
  QCOMPARE(w->parent(), nullptr); // owned by the application: the caller frees it
  w->DisableOwnerForm();
  QVERIFY(!owner.isEnabled());
  w->EnableOwnerForm();
  QVERIFY(owner.isEnabled());

  QWidget other;
  // Disabling acts on the owner set at that moment, so the first owner stays enabled after the
  // switch. other is declared after w and destroyed before it, but by then the owner has been
  // reset to null.
  w->SetOwnerForm(&other);
  w->DisableOwnerForm();
  QVERIFY(!other.isEnabled());
  QVERIFY(owner.isEnabled());
  w->SetOwnerForm(nullptr);
  w->DisableOwnerForm(); // no owner: nothing to do
  w->AllowClose();
}

void tst_WaitWindows::maskSecrets_data() {
  QTest::addColumn<QString>("text");
  QTest::addColumn<QString>("masked");

  // Text without a secret comes back character for character, including its spaces, so it is not
  // written anew from parsed JSON.
  QTest::newRow("no secrets: unchanged, formatting kept")
      << QStringLiteral("{ \"action\": \"get_users\", \"ID_CLIENT\": \"12\" }")
      << QStringLiteral("{ \"action\": \"get_users\", \"ID_CLIENT\": \"12\" }");
  QTest::newRow("password of a user")
      << QStringLiteral(R"({"action":"insert_user","FIO":"Иванов","PWD":"aGVsbG8="})")
      << QStringLiteral(R"({"action":"insert_user","FIO":"Иванов","PWD":"********"})");
  // Names match in any case. A number is replaced by the mask as a string: 7 becomes "********"
  // with quotes. The order of the keys is kept.
  QTest::newRow("names in any case")
      << QStringLiteral(
             R"({"Passw":"1","passWord":"2","key_ident":"3","F_KEY_IDENT":"4","HW_KEY":"5","KEY_SERVER_DAY":7})")
      << QStringLiteral(
             R"({"Passw":"********","passWord":"********","key_ident":"********","F_KEY_IDENT":"********","HW_KEY":"********","KEY_SERVER_DAY":"********"})");
  QTest::newRow("rows of an array, nested")
      << QStringLiteral(R"([{"ID":"1","PWD":"x"},{"ID":"2","U":{"USER_PASSW":"y"}}])")
      << QStringLiteral(
             R"([{"ID":"1","PWD":"********"},{"ID":"2","U":{"USER_PASSW":"********"}}])");
  // The value of data is itself JSON with escaped quotes. The secret inside is masked, and the
  // result is escaped again to the same depth.
  QTest::newRow("JSON inside a string value")
      << QStringLiteral(R"({"result":"200","data":"[{\"Login\":\"org\",\"Passw\":\"s3cr3t\"}]"})")
      << QStringLiteral(
             R"({"result":"200","data":"[{\"Login\":\"org\",\"Passw\":\"********\"}]"})");
  // An empty secret is left empty, so a reader can still see that no password was sent.
  QTest::newRow("empty value stays empty")
      << QStringLiteral(R"({"PWD":"","ID":"1"})") << QStringLiteral(R"({"PWD":"","ID":"1"})");
  // The text breaks off and cannot be parsed as JSON, so masking has to work on the raw
  // characters. The unfinished PHONE value stays as it was.
  QTest::newRow("cut answer, not JSON")
      << QStringLiteral("{\"FIO\":\"Петров\",\"PWD\":\"abc\",\"PHONE\":\"12")
      << QStringLiteral("{\"FIO\":\"Петров\",\"PWD\":\"********\",\"PHONE\":\"12");
  // The secret has no closing quote, so everything to the end of the text is taken as its value.
  // The mask brings a closing quote, but the missing brace is not added.
  QTest::newRow("cut inside the secret")
      << QStringLiteral("{\"ID\":\"3\",\"KEY_IDENT\":\"QUJDREVG")
      << QStringLiteral("{\"ID\":\"3\",\"KEY_IDENT\":\"********\"");
  // In text that does not parse, names and values may be delimited by \" instead of a plain quote,
  // and the mask keeps the same delimiters.
  QTest::newRow("broken text with escaped JSON inside")
      << QStringLiteral(R"(garbage {"data":"[{\"PWD\":\"x1\",\"A\":\"b\"}])")
      << QStringLiteral(R"(garbage {"data":"[{\"PWD\":\"********\",\"A\":\"b\"}])");
  // An unquoted value ends at the comma. The mask adds quotes, and the space after the colon
  // stays.
  QTest::newRow("bare number value in broken text")
      << QStringLiteral("{\"PWD\": 12345, \"A\": 1")
      << QStringLiteral("{\"PWD\": \"********\", \"A\": 1");
  QTest::newRow("plain text") << QStringLiteral("Не получен ответ сервера")
                              << QStringLiteral("Не получен ответ сервера");
}

void tst_WaitWindows::maskSecrets() {
  QFETCH(QString, text);
  QFETCH(QString, masked);
  QCOMPARE(MaskSecrets(text), masked);
}

void tst_WaitWindows::requestViewerIgnoresRequestsWhileHidden() {
  // The form is never shown here. Texts that arrive while it is hidden are dropped, so all three
  // fields stay empty.
  TRequestForm form;
  form.ShowRequestText(QStringLiteral("{\"action\":\"a\"}"));
  form.ShowResponceText(QStringLiteral("{\"result\":\"200\"}"));
  form.ShowDataText(QStringLiteral("[]"));
  QVERIFY(form.Request_Memo->toPlainText().isEmpty());
  QVERIFY(form.Responce_Memo->toPlainText().isEmpty());
  QVERIFY(form.Memo1->toPlainText().isEmpty());
}

void tst_WaitWindows::requestViewerMasksWhatItShows() {
  TRequestForm form;
  form.Init(17);
  QCOMPARE(form.User_ID, 17);
  // The form has to be visible before the texts are passed, or they would be ignored.
  form.show();
  form.ShowRequestText(QStringLiteral(R"({"action":"update_user","ID":"5","PWD":"enc=="})"));
  form.ShowResponceText(
      QStringLiteral(R"({"result":"200","description":"","data":"[{\"PWD\":\"enc2\"}]"})"));
  form.ShowDataText(QStringLiteral(R"([{"ID":"5","FIO":"Сидоров","PWD":"enc3"}])"));
  // The three fields are joined so that one search per secret covers them all. enc2 sits in JSON
  // nested in a string, the case a plain look at the outer keys would miss.
  const QString all = form.Request_Memo->toPlainText() + form.Responce_Memo->toPlainText() +
                      form.Memo1->toPlainText();
  for (const char *secret : {"enc==", "enc2", "enc3"})
    QVERIFY2(!all.contains(QLatin1String(secret)), secret);
  QVERIFY(form.Request_Memo->toPlainText().contains(QStringLiteral("update_user")));
  QVERIFY(form.Memo1->toPlainText().contains(QStringLiteral("Сидоров")));
  // One row with one PWD must give exactly one mask, so the other values of the row are not
  // hidden.
  QCOMPARE(form.Memo1->toPlainText().count(kMask), 1);
}

void tst_WaitWindows::requestViewerLayout() {
  TRequestForm form;
  QCOMPARE(form.chResponseStop->text(), QStringLiteral("Останавливаться  после запроса"));
  QCOMPARE(form.btnClose->text(), QStringLiteral("Закрыть"));
  QCOMPARE(form.minimumSize(), QSize(200, 350));
  form.resize(640, 720);
  form.show();
  QVERIFY(QTest::qWaitForWindowExposed(&form));
  // Each field sits 3 pixels from the left and 24 from the top of its panel, with 4 left over on
  // the right and at the bottom. In a panel 400 wide the field is 393 wide: 400 - 3 - 393 = 4. A
  // failed comparison returns from the lambda alone, so the later checks still run.
  const auto check = [](QWidget *w, QWidget *panel) {
    QCOMPARE(w->geometry(), QRect(3, 24, panel->width() - 7, panel->height() - 28));
  };
  check(form.Request_Memo, form.RequestPanel);
  check(form.Responce_Memo, form.ResponcePanel);
  check(form.Memo1, form.ResPanel);
  form.resize(500, 900);
  // The new size may reach the panels through later events, so the comparison is retried until it
  // holds. The checks after it rely on that layout.
  QTRY_COMPARE(form.Memo1->width(), form.ResPanel->width() - 7);
  check(form.Request_Memo, form.RequestPanel);
  check(form.Memo1, form.ResPanel);
  // The window refuses to be smaller than 200 x 350.
  form.resize(100, 200);
  QCOMPARE(form.size(), QSize(200, 350));
}

void tst_WaitWindows::requestViewerSplitterLimits_data() {
  QTest::addColumn<int>("windowHeight");
  QTest::addColumn<int>("newSize");
  QTest::addColumn<bool>("allowed");
  QTest::newRow("below 150") << 800 << 149 << false;
  QTest::newRow("150") << 800 << 150 << true;
  // Of 800 pixels the menu panel takes 34, and 200 must remain below the first panel, so 566 is
  // the largest size allowed and 567 in the next row is refused.
  QTest::newRow("leaves exactly 200") << 800 << 800 - 34 - 200 << true;
  QTest::newRow("leaves 199") << 800 << 800 - 34 - 199 << false;
}

void tst_WaitWindows::requestViewerSplitterLimits() {
  QFETCH(int, windowHeight);
  QFETCH(int, newSize);
  QFETCH(bool, allowed);
  TRequestForm form;
  form.resize(600, windowHeight);
  // The rows count with a menu panel of 34 pixels. This check fails first if that height changes,
  // which explains a wrong limit below.
  QCOMPARE(form.MenuPanel->height(), 34);
  QCOMPARE(form.SplitterCanResize(newSize), allowed);
}

void tst_WaitWindows::requestViewerRefusesASplitterDragTooFar() {
  // Small enough for the test screen, so that the drag's cursor positions stay on it.
  TRequestForm form;
  form.setGeometry(0, 0, 600, 560);
  form.show();
  QVERIFY(QTest::qWaitForWindowExposed(&form));
  // The three sizes add up to 520, less than the 560 - 34 = 526 pixels below the menu, and
  // QSplitter spreads the difference. The first panel is therefore checked against a range and the
  // real sizes are remembered.
  form.Splitter->setSizes({160, 160, 200});
  const QList<int> before = form.Splitter->sizes();
  QVERIFY(before.constFirst() >= 155 && before.constFirst() <= 165); // scaled to the room
  // Handle 1 lies between the first and the second panel, so moving it changes the height of the
  // first.
  QSplitterHandle *handle = form.Splitter->handle(1);
  const auto drag = [handle](int dy) {
    QTest::mousePress(handle, Qt::LeftButton, {}, QPoint(5, 1));
    QTest::mouseMove(handle, QPoint(5, 1 + dy));
    QTest::mouseRelease(handle, Qt::LeftButton, {}, QPoint(5, 1 + dy));
  };

  // About 360 for the first panel would leave 560 - 34 - 360 = 166 < 200 pixels: refused.
  drag(200);
  QCOMPARE(form.Splitter->sizes(), before);
  // Below 150: refused by the panel's own limit.
  drag(-40);
  // About 160 - 40 = 120 would be too small, so the panel stops at 150 instead of going back to
  // its old size.
  QCOMPARE(form.Splitter->sizes().constFirst(), 150);
  // A drag within the limits is taken.
  drag(70);
  // The previous drag left the panel at 150, so 150 + 70 = 220 is exact. The rest, 560 - 34 - 220
  // = 306, is well above 200.
  QCOMPARE(form.Splitter->sizes().constFirst(), 220);
  QVERIFY(form.SplitterCanResize(220));
}

void tst_WaitWindows::requestViewerKeepsItsPosition() {
  FakePositions positions;
  // The form reaches the position store through this global setting, so it is set before ShowForm
  // and reset at the end, because positions lives on the stack of this test.
  SetFormPositions(&positions);
  TRequestForm form;
  form.ShowForm();
  QVERIFY(form.isVisible());
  QCOMPARE(positions.restored, QStringList{QStringLiteral("TRequestForm")});
  QCOMPARE(form.pos(), QPoint(40, 50));
  // Closing through the button must both hide the form and save its position, once.
  QTest::mouseClick(form.btnClose, Qt::LeftButton);
  QVERIFY(!form.isVisible());
  QCOMPARE(positions.saved, QStringList{QStringLiteral("TRequestForm")});
  SetFormPositions(nullptr);
}

void tst_WaitWindows::logWindowOperationsWithoutWindow() {
  // The TLOG functions are static and find their window through LOG. With no window they must do
  // nothing, and in particular not create one.
  QCOMPARE(LOG, nullptr);
  TLOG::AddLine(QStringLiteral("---> строка"));
  TLOG::AddTimeLine(QStringLiteral("x"));
  TLOG::AppendStatus(QStringLiteral("ОК"));
  TLOG::StatusError();
  TLOG::StatusOk();
  TLOG::AddUnexpectedError();
  QCOMPARE(LOG, nullptr);
}

void tst_WaitWindows::logWindowOperations() {
  {
    TLOG window;
    QCOMPARE(LOG, &window);
    QCOMPARE(window.objectName(), QStringLiteral("LOG"));

    // AppendStatus adds " :: " and the status to the last line of the text instead of starting a
    // new one.
    TLOG::AppendStatus(QStringLiteral("ОК")); // an empty memo: its one empty line
    QCOMPARE(window.Text->toPlainText(), QStringLiteral(" :: ОК"));
    window.Text->clear();

    TLOG::AddLine(QStringLiteral("---> ЧТЕНИЕ НОРМ ИЗ БД"));
    TLOG::StatusOk();
    TLOG::AddLine(QStringLiteral("Расчёт"));
    TLOG::StatusError();
    TLOG::AddUnexpectedError();
    TLOG::AddTimeLine(QStringLiteral("конец"));
    const QStringList lines = window.Text->toPlainText().split(QLatin1Char('\n'));
    // Six calls give four lines: the two status calls extend the line before them, while AddLine,
    // AddUnexpectedError and AddTimeLine each start their own.
    QCOMPARE(lines.size(), 4);
    QCOMPARE(lines[0], QStringLiteral("---> ЧТЕНИЕ НОРМ ИЗ БД :: ОК"));
    QCOMPARE(lines[1], QStringLiteral("Расчёт :: ОШИБКА"));
    QCOMPARE(lines[2], QStringLiteral("Непредвиденная ошибка"));
    // The time changes with every run, so its form is checked instead: hours, minutes, seconds and
    // three digits of milliseconds in brackets before the text.
    QVERIFY2(QRegularExpression(QStringLiteral(R"(^\[\d\d:\d\d:\d\d:\d{3}\] конец$)"))
                 .match(lines[3])
                 .hasMatch(),
             qPrintable(lines[3]));

    // A second log window does not take the place of the first.
    TLOG second;
    QCOMPARE(LOG, &window);
  }
  // second is destroyed before window, being declared later. When both are gone LOG must be null
  // again, or the next static call would use a dead window.
  QCOMPARE(LOG, nullptr);
}

void tst_WaitWindows::logStringsForm() {
  TLogStringsForm form;
  QCOMPARE(form.objectName(), QStringLiteral("LogStringsForm"));
  QCOMPARE(form.windowTitle(), QStringLiteral("LogStringsForm"));
  QVERIFY(form.Memo);
  QCOMPARE(form.Memo->objectName(), QStringLiteral("Memo"));
  // The count shows that Memo is the form's one text field.
  QCOMPARE(form.findChildren<QPlainTextEdit *>().size(), 1);
}

TESVAR_TEST_MAIN(tst_WaitWindows)
#include "tst_WaitWindows.moc"
