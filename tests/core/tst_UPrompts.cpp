// labels: unit
// The prompt entry point: what each builder puts into a request, which shower a request of a
// kind reaches, and what comes back when nothing can show it.
#include "PromptScript.h"
#include "UPrompts.h"

#include <QtTest>

class tst_UPrompts : public QObject {
  Q_OBJECT
private slots:
  void cleanup() {
    Prompts::SetAnswerer({});
    Prompts::SetShower(TPromptHandler());
    for (int k = 0; k <= int(TPromptKind::Window); ++k)
      Prompts::SetShower(TPromptKind(k), {});
  }

  void messageRequest() {
    const TPromptRequest r =
        Prompts::MessageRequest(mQuestion, {bYes, bNo, bCancel}, "Удалить?", "ПРЕДУПРЕЖДЕНИЕ:");
    QCOMPARE(r.Kind, TPromptKind::Message);
    QCOMPARE(r.Caption, QStringLiteral("Тесвар"));
    QCOMPARE(r.Text, QStringLiteral("Удалить?"));
    QCOMPARE(r.Header, QStringLiteral("ПРЕДУПРЕЖДЕНИЕ:"));
    QCOMPARE(r.MsgType, int(mQuestion));
    QCOMPARE(r.Buttons, (QList<int>{bYes, bNo, bCancel}));
    QVERIFY(r.Preset.isEmpty());
    // No header given: none shown; an empty button list stays empty.
    const TPromptRequest bare = Prompts::MessageRequest(mInfo, {}, "x");
    QVERIFY(bare.Header.isEmpty());
    QVERIFY(bare.Buttons.isEmpty());
  }

  void inputRequests_data() {
    QTest::addColumn<TPromptKind>("kind");
    QTest::addColumn<QString>("name");
    QTest::newRow("text") << TPromptKind::Text << "text";
    QTest::newRow("password") << TPromptKind::Password << "password";
    QTest::newRow("integer") << TPromptKind::Integer << "integer";
    QTest::newRow("number") << TPromptKind::Number << "number";
    QTest::newRow("file") << TPromptKind::File << "file";
    QTest::newRow("date") << TPromptKind::Date << "date";
  }
  void inputRequests() {
    QFETCH(TPromptKind, kind);
    QFETCH(QString, name);
    const TPromptRequest r = Prompts::InputRequest(kind, "Заголовок", "Метка", "7");
    QCOMPARE(r.Kind, kind);
    QCOMPARE(r.Caption, QStringLiteral("Заголовок"));
    QCOMPARE(r.Text, QStringLiteral("Метка"));
    QCOMPARE(r.Preset, QStringLiteral("7"));
    QVERIFY(r.Buttons.isEmpty());
    QCOMPARE(Prompts::KindName(kind), name);
  }

  void windowRequest() {
    const TPromptRequest w = Prompts::WindowRequest("Настройка вида окна", "Параметры окна");
    QCOMPARE(w.Kind, TPromptKind::Window);
    QCOMPARE(w.Caption, QStringLiteral("Настройка вида окна"));
    QCOMPARE(w.Text, QStringLiteral("Параметры окна"));
  }

  // The answerer comes first; without it each kind goes to its own shower, and a kind without
  // one to the general shower.
  void showersByKind() {
    QList<TPromptKind> shown;
    auto showerOf = [&shown](TPromptKind k) {
      return [&shown, k](const TPromptRequest &) {
        shown.append(k);
        TPromptAnswer a;
        a.Accepted = true;
        return a;
      };
    };
    Prompts::SetShower(TPromptKind::Message, showerOf(TPromptKind::Message));
    Prompts::SetShower(TPromptKind::Date, showerOf(TPromptKind::Date));
    Prompts::SetShower(showerOf(TPromptKind::Window)); // the general one
    Prompts::Ask(Prompts::MessageRequest(mInfo, {bOk}, "a"));
    Prompts::Ask(Prompts::InputRequest(TPromptKind::Date, "", "Дата:", ""));
    Prompts::Ask(Prompts::InputRequest(TPromptKind::Number, "", "Значение", ""));
    QCOMPARE(shown,
             (QList<TPromptKind>{TPromptKind::Message, TPromptKind::Date, TPromptKind::Window}));
    // Removing a kind's shower leaves the others.
    Prompts::SetShower(TPromptKind::Date, {});
    Prompts::Ask(Prompts::InputRequest(TPromptKind::Date, "", "Дата:", ""));
    QCOMPARE(shown.last(), TPromptKind::Window);
    {
      PromptScript script;
      script.expectButton("b", bOk);
      Prompts::Ask(Prompts::MessageRequest(mInfo, {bOk}, "b"));
      QVERIFY2(script.done(), qPrintable(script.report()));
    }
    QCOMPARE(shown.size(), 4);
  }

  void nothingToShowIt() {
    const TPromptAnswer a = Prompts::Ask(Prompts::MessageRequest(mError, {bClose, bOk}, "x"));
    QVERIFY(!a.Accepted);
    QCOMPARE(a.Button, int(bClose));
    const TPromptAnswer input = Prompts::Ask(Prompts::InputRequest(TPromptKind::Text, "", "y", ""));
    QVERIFY(!input.Accepted);
    QCOMPARE(input.Button, -1);
  }

  // A script names the kind it expects; a prompt of another kind with the same text fails it.
  void scriptTellsKindsApart() {
    PromptScript script;
    script.expectText(TPromptKind::Integer, "Ширина", "5");
    Prompts::Ask(Prompts::InputRequest(TPromptKind::Number, "", "Ширина", ""));
    QVERIFY(!script.done());
    QVERIFY2(script.report().contains(QStringLiteral("unexpected number prompt")),
             qPrintable(script.report()));
  }
};

TESVAR_TEST_GUILESS_MAIN(tst_UPrompts)
#include "tst_UPrompts.moc"
