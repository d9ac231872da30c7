// labels: unit
// The start-up owner's members: an object published in its global while it lives, the global
// cleared before the object dies (whether published in a variable or through set functions),
// members freed in the reverse order of their declaration, a global that names another object
// left alone, and registrations undone once and in the reverse order.

#include "UOwned.h"

#include <QStringList>
#include <QTest>

namespace {

struct TThing;
TThing *gFirst = nullptr;
TThing *gSecond = nullptr;
// What each object saw of the globals when it died, in the order they died.
QStringList gDeaths;

// Published through functions, as a log is.
TThing *gRegistered = nullptr;
void registerThing(TThing *thing) {
  gRegistered = thing;
}
TThing *registeredThing() {
  return gRegistered;
}

QString state(const TThing *global) {
  return global ? QStringLiteral("set") : QStringLiteral("clear");
}

struct TThing {
  explicit TThing(QString name) : Name(std::move(name)) {}
  ~TThing() {
    gDeaths << Name + QStringLiteral(": first ") + state(gFirst) + QStringLiteral(", second ") +
                   state(gSecond) + QStringLiteral(", registered ") + state(gRegistered);
  }
  QString Name;
};

// Two program-wide objects declared in the order they are made, as the owner declares them.
struct TTwoOwned {
  TOwned<TThing> first{gFirst};
  TOwned<TThing> second{[](TThing *t) { registerThing(t); },
                        [](TThing *t) {
                          if (registeredThing() == t)
                            registerThing(nullptr);
                        }};
};

} // namespace

class tst_UOwned : public QObject {
  Q_OBJECT

private slots:
  void init();
  void publishedWhileAlive_data();
  void publishedWhileAlive();
  void reverseOrderEachGlobalFirst();
  void otherObjectLeftPublished();
  void registrationsUndone();
};

void tst_UOwned::init() {
  gFirst = gSecond = gRegistered = nullptr;
  gDeaths.clear();
}

void tst_UOwned::publishedWhileAlive_data() {
  QTest::addColumn<bool>("throughFunctions");
  QTest::newRow("global variable") << false;
  QTest::newRow("set functions") << true;
}

void tst_UOwned::publishedWhileAlive() {
  QFETCH(bool, throughFunctions);
  TThing *&global = throughFunctions ? gRegistered : gSecond;
  {
    auto owned = throughFunctions
                     ? std::make_unique<TOwned<TThing>>([](TThing *t) { registerThing(t); },
                                                        [](TThing *t) {
                                                          if (registeredThing() == t)
                                                            registerThing(nullptr);
                                                        })
                     : std::make_unique<TOwned<TThing>>(gSecond);
    QVERIFY(!*owned);
    QVERIFY(global == nullptr);
    TThing &made = owned->Make(QStringLiteral("a"));
    QCOMPARE(global, &made);
    QCOMPARE(owned->get(), &made);
    QCOMPARE((*owned)->Name, QStringLiteral("a"));

    // Made again: the old object is withdrawn and freed before the new one is published.
    owned->Make(QStringLiteral("b"));
    QCOMPARE(global, owned->get());
    QCOMPARE(gDeaths.size(), 1);
    QVERIFY2(gDeaths.last().contains(throughFunctions ? "registered clear" : "second clear"),
             qPrintable(gDeaths.last()));

    // Reset early (the log at the main window's close): cleared, then nothing left to free.
    owned->Reset();
    QVERIFY(global == nullptr);
    QVERIFY(!*owned);
    QCOMPARE(gDeaths.size(), 2);
  }
  QCOMPARE(gDeaths.size(), 2);
}

void tst_UOwned::reverseOrderEachGlobalFirst() {
  {
    TTwoOwned owner;
    owner.first.Make(QStringLiteral("first"));
    owner.second.Make(QStringLiteral("second"));
    QVERIFY(gFirst && gRegistered);
  }
  // The later object dies first, its own global already clear and the earlier one's still set;
  // then the earlier one, with both clear.
  QCOMPARE(gDeaths,
           QStringList({QStringLiteral("second: first set, second clear, registered clear"),
                        QStringLiteral("first: first clear, second clear, registered clear")}));
}

void tst_UOwned::otherObjectLeftPublished() {
  TThing other(QStringLiteral("other"));
  {
    TOwned<TThing> owned(gFirst);
    owned.Make(QStringLiteral("owned"));
    // Someone published another object meanwhile (a test's own, say): it stays published.
    gFirst = &other;
  }
  QCOMPARE(gFirst, &other);
  gFirst = nullptr;
  {
    // An object never made changes nothing.
    gFirst = &other;
    TOwned<TThing> unmade(gFirst);
  }
  QCOMPARE(gFirst, &other);
  gFirst = nullptr;
}

void tst_UOwned::registrationsUndone() {
  QStringList steps;
  {
    TRegistration first;
    TRegistration second;
    first.Set([&] { steps << QStringLiteral("do 1"); }, [&] { steps << QStringLiteral("undo 1"); });
    second.Set([&] { steps << QStringLiteral("do 2"); },
               [&] { steps << QStringLiteral("undo 2"); });
    // Set again: the earlier registration is undone before the new one is made.
    second.Set([&] { steps << QStringLiteral("do 2b"); },
               [&] { steps << QStringLiteral("undo 2b"); });
    // Undone early: not undone again when freed.
    first.Undo();
    QCOMPARE(steps.last(), QStringLiteral("undo 1"));
  }
  QCOMPARE(steps, QStringList({QStringLiteral("do 1"), QStringLiteral("do 2"),
                               QStringLiteral("undo 2"), QStringLiteral("do 2b"),
                               QStringLiteral("undo 1"), QStringLiteral("undo 2b")}));
}

TESVAR_TEST_MAIN(tst_UOwned)
#include "tst_UOwned.moc"
