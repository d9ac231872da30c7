// labels: unit gui
// The message box: the scripted answerer path, and the real window (its buttons, keyboard
// rules, self-sizing and centring) built without a modal loop and driven with keys and clicks;
// one run through the real modal loop, ended by a key from a timer.

#include "Form_MsgW.h"
#include "PromptScript.h"

#include <QApplication>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <QtTest>

#include <functional>
#include <memory>

// Test data columns and QFETCH move their values by metatype, so the button enum has to be
// declared before a row can hold one.
Q_DECLARE_METATYPE(TbtnType)
Q_DECLARE_METATYPE(TmsgType)

using Buttons = QList<TbtnType>;
Q_DECLARE_METATYPE(Buttons)

namespace {
// Builds the window without entering a modal loop, so a test can drive it and read its fields
// directly. The caller owns the box; a parent passed in must outlive it, which is why tests
// declare the parent first.
std::unique_ptr<TMsgW> makeBox(const Buttons &buttons, const QString &text = QStringLiteral("x"),
                               TmsgType kind = mInfo, QWidget *parent = nullptr) {
  return std::unique_ptr<TMsgW>(
      TMsgW::CreateMsgWindow(parent, kind, buttons, text, QStringLiteral("ЗАГОЛОВОК:")));
}

// A text of n words of varying length, so that word wrapping has something to do.
QString words(int n) {
  // Every seventh word, counting from index 0, is the long one. words(120) has 18 long words of 12
  // letters and 102 short ones of 5, which with the spaces makes 845 characters.
  QStringList w;
  for (int i = 0; i < n; ++i)
    w << QStringLiteral("слово%1").arg(i % 7 == 0 ? QStringLiteral("длинное") : QString());
  return w.join(QLatin1Char(' '));
}

// Sends key to the box that runs modally once the loop has started.
void keyToModalLater(Qt::Key key, int delayMs = 0) {
  // Call this before the blocking call: the timer can fire only once that call runs its own event
  // loop. The box does not exist yet at this point, so it is looked up when the timer fires, not
  // captured here.
  QTimer::singleShot(delayMs, [key] {
    // Without a modal box at that moment the key is dropped silently.
    if (QWidget *box = QApplication::activeModalWidget())
      QTest::keyClick(box, key);
  });
}
} // namespace

// QTest runs the private slots as tests and pairs each one with the slot of the same name plus
// _data. Q_OBJECT in a .cpp file also needs the .moc include at the end, or the class does not
// link.
class tst_Form_MsgW : public QObject {
  Q_OBJECT
private slots:
  void cleanup();

  void operationsAskTheAnswerer_data();
  void operationsAskTheAnswerer();
  void answerOutsideTheOfferedButtonsIsNil();

  void keyRules_data();
  void keyRules();
  void clickGivesTheButtonsValue_data();
  void clickGivesTheButtonsValue();
  void titleBarCloseGivesNil();
  void buttonRowLayout();

  void shortTextKeepsTheStartWidth();
  void tallTextIsWidenedInStepsOf50();
  void veryLongTextGoesToTheMemo();
  void emptyTextStillGetsItsLineBreak();
  void centredOnTheParentForm();
  void centredOnTheScreenWithoutParent();
  void pictureOfEveryKind();

  void realModalLoopEndsByKey();
  void registeredShowerShowsTheRealBox();
};

// QTest calls this after every test function and every data row. It replaces the Message shower
// with an empty one, so the shower registered by registeredShowerShowsTheRealBox cannot leak into
// another test.
void tst_Form_MsgW::cleanup() {
  Prompts::SetShower(TPromptKind::Message, {});
}

// Each row wraps one overload in a std::function without arguments, so a single test body can
// check them all. The answer column is used twice: it is fed to the script and then expected back
// from the call.
void tst_Form_MsgW::operationsAskTheAnswerer_data() {
  QTest::addColumn<std::function<TbtnType()>>("call");
  QTest::addColumn<int>("kind");
  QTest::addColumn<Buttons>("buttons");
  QTest::addColumn<QString>("header");
  QTest::addColumn<TbtnType>("answer");

  using F = std::function<TbtnType()>;
  const QString t = QStringLiteral("текст");
  // Typed as QWidget *, so that Info(none, t) picks the overload with a parent and not the one
  // that takes a header text first.
  QWidget *none = nullptr;
  QTest::newRow("Msg(ParForm,Text)")
      << F([=] { return TMsgW::Msg(none, t); }) << int(mInfo) << Buttons{bOk} << QString() << bOk;
  QTest::newRow("Msg(kind,Text,Buttons)") << F([=] {
    return TMsgW::Msg(mAttention, t, {bRetry, bClose});
  }) << int(mAttention) << Buttons{bRetry, bClose}
                                          << QString() << bRetry;
  QTest::newRow("Msg(Text)") << F([=] { return TMsgW::Msg(t); }) << int(mInfo) << Buttons{bOk}
                             << QString() << bOk;
  // Answered with the second button, so a result fixed to the first offered one would fail here.
  QTest::newRow("Msg(Text,Buttons)") << F([=] {
    return TMsgW::Msg(t, {bContinue, bBack});
  }) << int(mInfo) << Buttons{bContinue, bBack}
                                     << QString() << bBack;
  QTest::newRow("Info(text)") << F([=] { return TMsgW::Info(t); }) << int(mInfo) << Buttons{bOk}
                              << QString() << bOk;
  QTest::newRow("Info(lblText,text)")
      << F([=] { return TMsgW::Info(QStringLiteral("Итог"), t); }) << int(mInfo) << Buttons{bOk}
      << QStringLiteral("Итог") << bOk;
  QTest::newRow("Info(ParForm,text)")
      << F([=] { return TMsgW::Info(none, t); }) << int(mInfo) << Buttons{bOk} << QString() << bOk;
  QTest::newRow("Error") << F([=] { return TMsgW::Error(t); }) << int(mError) << Buttons{bClose}
                         << QStringLiteral("ОШИБКА:") << bClose;
  QTest::newRow("Error(ParForm)") << F([=] { return TMsgW::Error(none, t); }) << int(mError)
                                  << Buttons{bClose} << QStringLiteral("ОШИБКА:") << bClose;
  QTest::newRow("Attention") << F([=] { return TMsgW::Attention(t); }) << int(mAttention)
                             << Buttons{bOk} << QStringLiteral("ВНИМАНИЕ:") << bOk;
  QTest::newRow("Question yes") << F([=] { return TMsgW::Question(t); }) << int(mQuestion)
                                << Buttons{bYes, bNo, bCancel} << QStringLiteral("ПРЕДУПРЕЖДЕНИЕ:")
                                << bYes;
  // Same buttons as the row above but answered with No, which shows that the result follows the
  // answer.
  QTest::newRow("Question(ParForm) no")
      << F([=] { return TMsgW::Question(none, t); }) << int(mQuestion)
      << Buttons{bYes, bNo, bCancel} << QStringLiteral("ПРЕДУПРЕЖДЕНИЕ:") << bNo;
  QTest::newRow("Block") << F([=] { return TMsgW::Block(t); }) << int(mBlock) << Buttons{bClose}
                         << QStringLiteral("ДОСТУП ЗАБЛОКИРОВАН!") << bClose;
}

void tst_Form_MsgW::operationsAskTheAnswerer() {
  QFETCH(std::function<TbtnType()>, call);
  QFETCH(int, kind);
  QFETCH(Buttons, buttons);
  QFETCH(QString, header);
  QFETCH(TbtnType, answer);

  PromptScript script;
  // The expectation must be in place before call() runs, because the answerer replies from it
  // during the call.
  script.expectButton(QStringLiteral("текст"), answer);
  QCOMPARE(call(), answer);
  QVERIFY2(script.done(), qPrintable(script.report()));

  const TPromptRequest &r = script.seen().constFirst();
  QCOMPARE(r.Kind, TPromptKind::Message);
  QCOMPARE(r.Caption, QStringLiteral("Тесвар"));
  QCOMPARE(r.Text, QStringLiteral("текст"));
  QCOMPARE(r.MsgType, kind);
  QCOMPARE(r.Header, header);
  // The request carries its buttons as plain ints, so the enum values are converted one by one.
  // The list comparison also checks their order: Yes, No, Cancel must arrive in exactly that
  // sequence.
  QList<int> ordinals;
  for (TbtnType b : buttons)
    ordinals << b;
  QCOMPARE(r.Buttons, ordinals);
  // Nothing was shown.
  for (QWidget *w : QApplication::topLevelWidgets())
    QVERIFY(!qobject_cast<TMsgW *>(w) || !w->isVisible());
}

void tst_Form_MsgW::answerOutsideTheOfferedButtonsIsNil() {
  PromptScript script;
  // bOk is a real button, but Question offers only Yes, No and Cancel; likewise Error offers only
  // Close, not 42. Both calls must return bNil and not pass the scripted value through.
  script.expectButton(QStringLiteral("вопрос"), bOk);
  script.expectButton(QStringLiteral("ошибка"), 42);
  QCOMPARE(TMsgW::Question(QStringLiteral("вопрос")), bNil);
  QCOMPARE(TMsgW::Error(QStringLiteral("ошибка")), bNil);
  QVERIFY2(script.done(), qPrintable(script.report()));
}

// In every row bNil goes with a box that stays open, and any other result with a closed one. When
// several offered buttons answer the same key one of them wins: Esc gives No for Yes/No, but
// Cancel once Cancel is offered too.
void tst_Form_MsgW::keyRules_data() {
  QTest::addColumn<Buttons>("buttons");
  QTest::addColumn<int>("key");
  QTest::addColumn<TbtnType>("result");
  QTest::addColumn<bool>("staysOpen");

  QTest::newRow("Ok, Enter") << Buttons{bOk} << int(Qt::Key_Return) << bOk << false;
  QTest::newRow("Ok, keypad Enter") << Buttons{bOk} << int(Qt::Key_Enter) << bOk << false;
  QTest::newRow("Ok, Esc stays") << Buttons{bOk} << int(Qt::Key_Escape) << bNil << true;
  QTest::newRow("Close, Enter stays") << Buttons{bClose} << int(Qt::Key_Return) << bNil << true;
  QTest::newRow("Close, Esc") << Buttons{bClose} << int(Qt::Key_Escape) << bClose << false;
  QTest::newRow("Question, Enter")
      << Buttons{bYes, bNo, bCancel} << int(Qt::Key_Return) << bYes << false;
  QTest::newRow("Question, Esc is Cancel")
      << Buttons{bYes, bNo, bCancel} << int(Qt::Key_Escape) << bCancel << false;
  QTest::newRow("Yes/No, Esc is No") << Buttons{bYes, bNo} << int(Qt::Key_Escape) << bNo << false;
  QTest::newRow("Ok+Continue, Enter: last pressed")
      << Buttons{bOk, bContinue} << int(Qt::Key_Return) << bContinue << false;
  QTest::newRow("Back+Close, Esc: last pressed")
      << Buttons{bBack, bClose} << int(Qt::Key_Escape) << bClose << false;
  QTest::newRow("Retry/Refresh, Enter stays")
      << Buttons{bRetry, bRefresh} << int(Qt::Key_Return) << bNil << true;
  // Space would press a QPushButton that has the focus. The buttons refuse focus, so here it must
  // do nothing.
  QTest::newRow("Ok, other key") << Buttons{bOk} << int(Qt::Key_Space) << bNil << true;
  QTest::newRow("Question, letter")
      << Buttons{bYes, bNo, bCancel} << int(Qt::Key_Y) << bNil << true;
  QTest::newRow("no buttons, Enter") << Buttons{} << int(Qt::Key_Return) << bNil << true;
  QTest::newRow("no buttons, Esc") << Buttons{} << int(Qt::Key_Escape) << bNil << true;
}

void tst_Form_MsgW::keyRules() {
  QFETCH(Buttons, buttons);
  QFETCH(int, key);
  QFETCH(TbtnType, result);
  QFETCH(bool, staysOpen);

  auto box = makeBox(buttons);
  box->show();
  // The key is sent only after the window is really on screen.
  QVERIFY(QTest::qWaitForWindowExposed(box.get()));
  QTest::keyClick(box.get(), Qt::Key(key));
  QCOMPARE(box->ButtonClick(), result);
  QCOMPARE(box->isVisible(), staysOpen);
  // Even Esc ends with Accepted, unlike a plain QDialog, where it rejects. Callers therefore have
  // to tell the answers apart by ButtonClick(), not by the dialog result.
  if (!staysOpen)
    QCOMPARE(box->result(), int(QDialog::Accepted));
}

// The row name is also the expected objectName of the button, so it must match that name letter
// for letter.
void tst_Form_MsgW::clickGivesTheButtonsValue_data() {
  QTest::addColumn<TbtnType>("button");
  QTest::addColumn<QString>("caption");
  QTest::newRow("bOk") << bOk << QStringLiteral("Ок");
  QTest::newRow("bYes") << bYes << QStringLiteral("Да");
  QTest::newRow("bContinue") << bContinue << QStringLiteral("Продолжить");
  QTest::newRow("bRefresh") << bRefresh << QStringLiteral("Обновить");
  QTest::newRow("bRetry") << bRetry << QStringLiteral("Повторить");
  QTest::newRow("bNo") << bNo << QStringLiteral("Нет");
  QTest::newRow("bBack") << bBack << QStringLiteral("Назад");
  QTest::newRow("bCancel") << bCancel << QStringLiteral("Отмена");
  QTest::newRow("bClose") << bClose << QStringLiteral("Закрыть");
}

void tst_Form_MsgW::clickGivesTheButtonsValue() {
  QFETCH(TbtnType, button);
  QFETCH(QString, caption);
  // All nine buttons are offered, so whichever one the row names is shown and can be clicked.
  auto box = makeBox({bOk, bYes, bContinue, bRefresh, bRetry, bNo, bBack, bCancel, bClose});
  box->show();
  QPushButton *b = box->Button(button);
  QVERIFY(b);
  QCOMPARE(b->text(), caption);
  QCOMPARE(b->objectName(), QString::fromLatin1(QTest::currentDataTag()));
  QTest::mouseClick(b, Qt::LeftButton);
  QCOMPARE(box->ButtonClick(), button);
  QVERIFY(!box->isVisible());
}

// Closing the window is not the same as Esc: with these same buttons Esc gives bCancel, while
// close() leaves bNil.
void tst_Form_MsgW::titleBarCloseGivesNil() {
  auto box = makeBox({bYes, bNo, bCancel});
  box->show();
  QVERIFY(box->close());
  QVERIFY(!box->isVisible());
  QCOMPARE(box->ButtonClick(), bNil);
}

// The buttons are passed in a mixed order with bYes twice; the positions checked below follow a
// fixed order, not the order of the list.
void tst_Form_MsgW::buttonRowLayout() {
  // Duplicates are harmless; hidden buttons take no room.
  auto box = makeBox({bClose, bCancel, bYes, bBack, bOk, bNo, bYes});
  const int w = box->width();
  const int row = box->height() - 36;
  QCOMPARE(box->ButtonPanel->geometry(), QRect(0, row, w, 36));
  struct Expect {
    TbtnType b;
    int width;
  };
  // From the right edge: Ok, Yes, No, (Continue, Refresh, Retry hidden), Close.
  int right = w - 2;
  // right is the edge where the next button must end, and it moves left by the width plus a gap of
  // 2. Ok ends at w - 2, Yes at w - 84, No at w - 166 and Close at w - 248.
  for (const Expect &e : {Expect{bOk, 80}, {bYes, 80}, {bNo, 80}, {bClose, 85}}) {
    QPushButton *b = box->Button(e.b);
    // The box is never shown in this test, so isVisible() would be false for every child.
    // isHidden() tells whether the button itself was hidden.
    QVERIFY(!b->isHidden());
    QCOMPARE(b->size(), QSize(e.width, 32));
    // QRect::right() is the last pixel inside the rectangle, hence the + 1 to get the edge.
    QCOMPARE(b->geometry().right() + 1, right);
    QCOMPARE(b->y(), 2);
    right -= e.width + 2;
  }
  // From the left edge: Cancel, Back.
  QCOMPARE(box->Button(bCancel)->x(), 2);
  QCOMPARE(box->Button(bBack)->x(), 2 + 80 + 2);
  for (TbtnType hidden : {bContinue, bRefresh, bRetry})
    QVERIFY(box->Button(hidden)->isHidden());
  // Hidden buttons are checked too. Without focus on a button, Enter and Space cannot press it
  // behind the back of the window's own key rules.
  for (TbtnType b : {bOk, bYes, bContinue, bRefresh, bRetry, bNo, bBack, bCancel, bClose}) {
    QCOMPARE(box->Button(b)->focusPolicy(), Qt::NoFocus);
    QVERIFY(!box->Button(b)->icon().isNull());
  }
  QCOMPARE(box->windowTitle(), QStringLiteral("Тесвар"));
}

void tst_Form_MsgW::shortTextKeepsTheStartWidth() {
  auto box = makeBox({bOk}, QStringLiteral("Сохранено."));
  QCOMPARE(box->width(), 400);
  // The button row takes 36 of these 40 pixels.
  QCOMPARE(box->height(), box->TextPanelHeight() + 40);
  QVERIFY(box->TextPanelHeight() >= 44);
  QVERIFY(!box->IsMemoMode());
  QVERIFY(!box->TextPanel->isHidden());
  QVERIFY(box->MemoPanel->isHidden());
  // The label shows the added line break as \n, while InfoText() keeps it as \r.
  QCOMPARE(box->lblText->text(), QStringLiteral("Сохранено.\n"));
  QCOMPARE(box->lblHeader->text(), QStringLiteral("ЗАГОЛОВОК:"));
  QCOMPARE(box->InfoText(), QStringLiteral("Сохранено.\r"));
  // The whole text fits in the panel, under the header line.
  QVERIFY(box->lblText->geometry().bottom() < box->TextPanelHeight());
  QVERIFY(box->lblText->geometry().top() > box->lblHeader->geometry().bottom());
}

void tst_Form_MsgW::tallTextIsWidenedInStepsOf50() {
  auto box = makeBox({bOk}, words(120));
  const int w = box->width();
  QVERIFY2(w > 400, qPrintable(QString::number(w)));
  // Widening starts at 400 and goes 450, 500 and so on until the window width is at least 1.7
  // times the label height.
  QCOMPARE((w - 400) % 50, 0);
  QVERIFY(!box->IsMemoMode());
  const int labelHeight = box->lblText->height();
  QVERIFY(double(w) / labelHeight >= 1.7);
  // One step narrower was still too tall for its width.
  const int narrower = box->lblText->heightForWidth(box->lblText->width() - 50);
  QVERIFY(double(w - 50) / narrower < 1.7);
  QCOMPARE(box->height(), box->TextPanelHeight() + 40);
  QVERIFY(box->lblText->geometry().bottom() < box->TextPanelHeight());
}

void tst_Form_MsgW::veryLongTextGoesToTheMemo() {
  QStringList lines;
  for (int i = 0; i < 400; ++i)
    lines << QStringLiteral("Строка %1 отчёта о проверке таблиц").arg(i);
  // Lines go in separated by \r and must come out of the memo separated by \n, with one more break
  // at the end.
  const QString text = lines.join(QLatin1Char('\r'));
  auto box = makeBox({bOk}, text);
  QVERIFY(box->IsMemoMode());
  QCOMPARE(box->size(), QSize(1360, 800));
  QVERIFY(box->TextPanel->isHidden());
  QVERIFY(!box->MemoPanel->isHidden());
  QVERIFY(box->lblText->text().isEmpty());
  QCOMPARE(box->Memo->toPlainText(), lines.join(QLatin1Char('\n')) + QLatin1Char('\n'));
  QCOMPARE(box->Memo->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
  QVERIFY(!box->MemoPicture->pixmap().isNull());

  // The keys still work in memo mode, also while the memo has the focus.
  box->show();
  box->Memo->setFocus();
  // The key goes to the memo, not to the box, so the test passes only if the box also handles keys
  // that arrive at its child.
  QTest::keyClick(box->Memo, Qt::Key_Return);
  QCOMPARE(box->ButtonClick(), bOk);
}

void tst_Form_MsgW::emptyTextStillGetsItsLineBreak() {
  // makeBox always sets a header, so the factory is called directly to leave both text and header
  // empty.
  auto box = std::unique_ptr<TMsgW>(TMsgW::CreateMsgWindow(nullptr, mInfo, {bOk}, {}, {}));
  QCOMPARE(box->InfoText(), QStringLiteral("\r"));
  QCOMPARE(box->width(), 400);
  QVERIFY(box->lblHeader->text().isEmpty());
}

void tst_Form_MsgW::centredOnTheParentForm() {
  QWidget parent;
  parent.setGeometry(300, 200, 800, 600);
  // The position is read without showing the box, so it must be set during creation. For a box 400
  // wide, x is 300 + (800 - 400) / 2 = 500.
  auto box = makeBox({bOk}, QStringLiteral("x"), mInfo, &parent);
  QCOMPARE(box->ParentForm(), &parent);
  QCOMPARE(box->x(), parent.x() + (parent.frameGeometry().width() - box->width()) / 2);
  QCOMPARE(box->y(), parent.y() + (parent.frameGeometry().height() - box->height()) / 2);

  // A parent on a second monitor to the right: the box follows it there.
  parent.move(2500, 100);
  // The position must follow the parent even beyond the first screen and not be pulled back: a box
  // 400 wide lands at x = 2700.
  auto far = makeBox({bOk}, QStringLiteral("x"), mInfo, &parent);
  QCOMPARE(far->x(), 2500 + (parent.frameGeometry().width() - far->width()) / 2);
}

void tst_Form_MsgW::centredOnTheScreenWithoutParent() {
  auto box = makeBox({bOk});
  // This is the full screen size, not the area left free by a taskbar. On a screen 1920 wide, a
  // box of 400 starts at x = 760.
  const QSize screen = box->screen()->size();
  QCOMPARE(box->x(), (screen.width() - box->width()) / 2);
  QCOMPARE(box->y(), (screen.height() - box->height()) / 2);
}

void tst_Form_MsgW::pictureOfEveryKind() {
  QList<QImage> seen;
  // seen is indexed by kind after the loop, so the kinds must be listed here in the order of their
  // enum values, starting from 0.
  for (TmsgType kind : {mInfo, mError, mQuestion, mAttention, mBlock}) {
    auto box = makeBox({bOk}, QStringLiteral("x"), kind);
    QCOMPARE(box->MsgType(), kind);
    const QPixmap pm = box->PicturePanel->pixmap();
    QVERIFY(!pm.isNull());
    QCOMPARE(box->PicturePanel->geometry().topLeft(), QPoint(2, 2));
    QCOMPARE(box->PicturePanel->width(), 40);
    seen << pm.toImage();
  }
  // Errors and access refusals look different.
  QVERIFY(seen[mError] != seen[mBlock]);
}

// No PromptScript is set up here, so the static calls open the real window and block until a key
// closes it.
void tst_Form_MsgW::realModalLoopEndsByKey() {
  // Esc on a Question ends the loop with Cancel.
  keyToModalLater(Qt::Key_Escape);
  QCOMPARE(TMsgW::Question(QStringLiteral("Удалить запись?")), bCancel);

  // Enter leaves an Error box open; Esc then closes it.
  keyToModalLater(Qt::Key_Return);
  // Both keys are queued before the blocking call. Return comes first, and 50 ms later Esc looks
  // up the modal box again, so it has an effect only if the box is still open.
  keyToModalLater(Qt::Key_Escape, 50);
  QCOMPARE(TMsgW::Error(QStringLiteral("Сбой")), bClose);
}

// Asks through Prompts::Ask, so the request travels through the registered shower to a real box.
// The click has to be queued first, because Ask does not return until the box is closed.
void tst_Form_MsgW::registeredShowerShowsTheRealBox() {
  TMsgW::RegisterPromptShower();
  QTimer::singleShot(0, [] {
    if (auto *box = qobject_cast<TMsgW *>(QApplication::activeModalWidget()))
      QTest::mouseClick(box->Button(bNo), Qt::LeftButton);
  });
  const TPromptAnswer a = Prompts::Ask(TMsgW::MakeRequest(mQuestion, {bYes, bNo, bCancel},
                                                          QStringLiteral("Продолжить?"),
                                                          QStringLiteral("ПРЕДУПРЕЖДЕНИЕ:")));
  QCOMPARE(a.Button, int(bNo));
  // Accepted is true although the answer is No: it does not mean that the user agreed, so the
  // choice has to be read from Button.
  QVERIFY(a.Accepted);
}

TESVAR_TEST_MAIN(tst_Form_MsgW)
#include "tst_Form_MsgW.moc"
