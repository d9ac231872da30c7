// labels: unit gui
// What a window's slot throws stops at the guard: it is in the log and its error file at once
// and in the "Непредвиденная ошибка" box, naming the window and the action, and the window goes
// on working. The guard on its own (each kind of exception, the arguments and results a slot
// takes and gives) and in a real window whose action meets a failing view.

#include "FSlotGuard.h"
#include "Form_MsgW.h"
#include "Frm_Options.h"
#include "MemTable.h"
#include "MemTableModels.h"
#include "PromptScript.h"
#include "TestWorkDir.h"
#include "TesvarApplication.h"
#include "Tesvar_Types.h"
#include "UInterfaceHelpers.h"
#include "ULogStrings.h"

#include <QPushButton>
#include <QSplitter>
#include <QStandardItemModel>
#include <QTableView>
#include <QtTest>

#include <functional>
#include <memory>
#include <stdexcept>

namespace {
const QString kLogFile = QStringLiteral("SlotGuard.log");

enum class TThrown { Runtime, Logic, DataSet, Conversion, Division, BadAlloc, Int, Text };

[[noreturn]] void throwOne(TThrown kind) {
  switch (kind) {
  case TThrown::Runtime:
    throw std::runtime_error("нет связи с сервером");
  case TThrown::Logic:
    throw std::logic_error("строка вне списка");
  case TThrown::DataSet:
    throw EDataSetError(QStringLiteral("Поле «NAME» не найдено").toStdString());
  case TThrown::Conversion:
    throw InvalidConversionError("'abc' не число");
  case TThrown::Division:
    throw DivisionByZeroError("деление на ноль");
  case TThrown::BadAlloc:
    throw std::bad_alloc();
  case TThrown::Int:
    throw 42;
  case TThrown::Text:
    throw "текст";
  }
  throw 0;
}

// The lines the log holds that report an unexpected failure.
QStringList failureLines() {
  return AppLog()->LOG.filter(QStringLiteral("Непредвиденная ошибка: "));
}

// A view's header that refuses the first captions written to it, as a model over a source that
// failed would.
class TRefusingHeaderModel : public QStandardItemModel {
public:
  using QStandardItemModel::QStandardItemModel;
  bool setHeaderData(int section, Qt::Orientation orientation, const QVariant &value,
                     int role = Qt::EditRole) override {
    if (Refusals > 0) {
      --Refusals;
      throw EDataSetError(QStringLiteral("заголовок столбца не записан").toStdString());
    }
    return QStandardItemModel::setHeaderData(section, orientation, value, role);
  }
  int Refusals = 0;
};
} // namespace

Q_DECLARE_METATYPE(TThrown)

// A window as the lists of users and of privileges are built: its table is a child made before
// the model over it, and a slot on the model's reset reads the window. The table goes among the
// widget's children, after the window's own destructor, and resets its model on the way out.
class TTableWindow : public QWidget {
public:
  explicit TTableWindow(QStringList &seen) : m_seen(seen) {
    Table = new TMemTable(this);
    Table->AddField(QStringLiteral("ID"), TFieldType::Integer);
    Table->Open();
    AddRow(1);
    AddRow(2);
    auto *model = new TMemTableModel(Table, this);
    GuardedConnect(model, &QAbstractItemModel::modelReset, this, "Обновление списка",
                   [this] { m_seen << m_caption + QString::number(Table->RecordCount()); });
  }
  ~TTableWindow() override {
    m_caption = QStringLiteral("в деструкторе окна: ");
    Table->EmptyTable();
  }
  void AddRow(int id) {
    Table->Append();
    Table->FieldByName(QStringLiteral("ID")).SetValue(id);
    Table->Post();
  }
  TMemTable *Table = nullptr;

private:
  QStringList &m_seen;
  QString m_caption = QStringLiteral("окно цело: ");
};

// A sender with signals that expect an answer.
class TAsker : public QObject {
  Q_OBJECT
signals:
  int askNumber(int base);
  QString askText();
};

class tst_FSlotGuard : public QObject {
  Q_OBJECT
private slots:
  void initTestCase();
  void cleanupTestCase();
  void init();
  void cleanup();

  void reportsWhatASlotThrows_data();
  void reportsWhatASlotThrows();
  void namesTheWindow_data();
  void namesTheWindow();
  void passesArgumentsAsConnectDoes();
  void resultsReachTheEmitter();
  void connectionEndsWithTheWindow();
  void slotsStopWhenTheWindowsDestructorHasRun();

  void realWindowGoesOnAfterAFailedAction();

private:
  TestWorkDir m_work;
  std::unique_ptr<PLogStrings> m_log;
};

void tst_FSlotGuard::initTestCase() {
  // As the program body registers it: the one box of unexpected failures.
  TesvarApplication::SetErrorShower([](const QString &text) { TMsgW::Error(text); });
}

void tst_FSlotGuard::cleanupTestCase() {
  TesvarApplication::SetErrorShower({});
}

void tst_FSlotGuard::init() {
  QVERIFY(m_work.enter());
  m_log = std::make_unique<PLogStrings>(QStringLiteral("Проба"), kLogFile);
  SetAppLog(m_log.get());
}

void tst_FSlotGuard::cleanup() {
  SetAppLog(nullptr);
  m_log.reset();
  m_work.leave();
}

void tst_FSlotGuard::reportsWhatASlotThrows_data() {
  QTest::addColumn<TThrown>("thrown");
  QTest::addColumn<QString>("what");
  QTest::newRow("standard") << TThrown::Runtime << QStringLiteral("нет связи с сервером");
  QTest::newRow("standard logic") << TThrown::Logic << QStringLiteral("строка вне списка");
  QTest::newRow("data set") << TThrown::DataSet << QStringLiteral("Поле «NAME» не найдено");
  QTest::newRow("conversion") << TThrown::Conversion << QStringLiteral("'abc' не число");
  QTest::newRow("division") << TThrown::Division << QStringLiteral("деление на ноль");
  QTest::newRow("out of memory") << TThrown::BadAlloc << QStringLiteral("std::bad_alloc");
  QTest::newRow("not an exception") << TThrown::Int << QStringLiteral("неизвестное исключение");
  QTest::newRow("a bare text") << TThrown::Text << QStringLiteral("неизвестное исключение");
}

// Each kind reaches the log, the error file and the box; the button's next click runs its slot
// again, and a slot that does not fail reports nothing.
void tst_FSlotGuard::reportsWhatASlotThrows() {
  QFETCH(TThrown, thrown);
  QFETCH(QString, what);
  const QString expected = QStringLiteral("Непредвиденная ошибка: ") + what +
                           QStringLiteral(" [окно: Проба (QWidget); действие: Сохранить]");

  QWidget window;
  window.setWindowTitle(QStringLiteral("Проба"));
  auto *button = new QPushButton(QStringLiteral("Сохранить"), &window);
  int runs = 0;
  bool fail = true;
  GuardedConnect(button, &QPushButton::clicked, &window, "Сохранить", [&] {
    ++runs;
    if (fail)
      throwOne(thrown);
  });
  window.show();

  PromptScript script;
  script.expectButton(expected, bClose);
  QTest::mouseClick(button, Qt::LeftButton);
  QCOMPARE(runs, 1);
  QCOMPARE(failureLines().size(), 1);
  QVERIFY2(failureLines().first().endsWith(QStringLiteral("] ") + expected),
           qPrintable(failureLines().first()));
  // On disk at once, not at the next save of the log.
  QVERIFY(QString::fromUtf8(TestFiles::readAll(QStringLiteral("Error_") + kLogFile))
              .contains(expected));
  // The box comes once the click is over.
  QVERIFY(!script.done());
  QTRY_VERIFY2(script.done(), qPrintable(script.report()));
  QCOMPARE(script.seen().first().MsgType, int(mError));

  fail = false;
  QTest::mouseClick(button, Qt::LeftButton);
  QCOMPARE(runs, 2);
  QCoreApplication::processEvents();
  QCOMPARE(failureLines().size(), 1);
  QCOMPARE(script.seen().size(), 1);
}

void tst_FSlotGuard::namesTheWindow_data() {
  QTest::addColumn<QString>("caption");
  QTest::addColumn<bool>("closedByTheSlot");
  QTest::addColumn<QString>("place");
  QTest::newRow("caption and class")
      << QStringLiteral("Рабочие места") << false
      << QStringLiteral("[окно: Рабочие места (QWidget); действие: Обновить]");
  QTest::newRow("no caption") << QString() << false
                              << QStringLiteral("[окно: QWidget; действие: Обновить]");
  QTest::newRow("closed for good before the failure")
      << QStringLiteral("Рабочие места") << true
      << QStringLiteral("[окно закрыто; действие: Обновить]");
}

void tst_FSlotGuard::namesTheWindow() {
  QFETCH(QString, caption);
  QFETCH(bool, closedByTheSlot);
  QFETCH(QString, place);
  auto *window = new QWidget;
  window->setWindowTitle(caption);
  QPushButton button; // not the window's, so that it outlives it
  GuardedConnect(&button, &QPushButton::clicked, window, "Обновить", [&] {
    if (closedByTheSlot)
      delete window;
    throw std::runtime_error("сбой");
  });
  PromptScript script;
  script.expectButton(place, bClose);
  button.click();
  QTRY_VERIFY2(script.done(), qPrintable(script.report()));
  QVERIFY2(failureLines().value(0).endsWith(QStringLiteral("сбой ") + place),
           qPrintable(failureLines().value(0)));
  if (!closedByTheSlot)
    delete window;
}

// A member function or a lambda takes the first arguments of the signal, whatever the signal
// carries beyond them (the models' signals end in a private tag that is no argument).
void tst_FSlotGuard::passesArgumentsAsConnectDoes() {
  QSplitter window;
  window.addWidget(new QWidget);
  window.addWidget(new QWidget);
  QStandardItemModel model;
  QList<int> got;
  GuardedConnect(&model, &QAbstractItemModel::rowsInserted, &window, "Строки",
                 [&](const QModelIndex &parent, int first, int last) {
                   got << int(parent.isValid()) << first << last;
                 });
  GuardedConnect(&window, &QSplitter::splitterMoved, &window, "Разделитель",
                 [&](int pos) { got << pos; });
  GuardedConnect(&model, &QAbstractItemModel::modelReset, &window, "Сброс",
                 [&] { got << -1; });
  GuardedConnect(&window, &QObject::objectNameChanged, &window, "Имя", &QWidget::setWindowTitle);

  model.appendRow({new QStandardItem, new QStandardItem});
  model.insertRows(0, 3);
  emit window.splitterMoved(17, 1);
  model.clear();
  window.setObjectName(QStringLiteral("Разделённое"));
  QCOMPARE(got, QList<int>({0, 0, 0, 0, 0, 2, 17, -1}));
  QCOMPARE(window.windowTitle(), QStringLiteral("Разделённое"));
  QVERIFY(failureLines().isEmpty());
}

// The emitter gets what the slot returns, and a value-initialised result when it failed.
void tst_FSlotGuard::resultsReachTheEmitter() {
  QWidget window;
  TAsker asker;
  bool fail = false;
  GuardedConnect(&asker, &TAsker::askNumber, &window, "Число", [&](int base) {
    if (fail)
      throw std::runtime_error("нет числа");
    return base * 2;
  });
  GuardedConnect(&asker, &TAsker::askText, &window, "Текст", [&]() -> QString {
    if (fail)
      throw std::runtime_error("нет текста");
    return QStringLiteral("ответ");
  });
  PromptScript script;
  script.expectButton(QStringLiteral("нет числа"), bClose)
      .expectButton(QStringLiteral("нет текста"), bClose);
  QCOMPARE(emit asker.askNumber(21), 42);
  QCOMPARE(emit asker.askText(), QStringLiteral("ответ"));
  fail = true;
  QCOMPARE(emit asker.askNumber(21), 0);
  QCOMPARE(emit asker.askText(), QString());
  QTRY_VERIFY2(script.done(), qPrintable(script.report()));
  QCOMPARE(failureLines().size(), 2);
  QVERIFY(failureLines().at(1).contains(QStringLiteral("нет текста [окно: QWidget; действие: Текст]")));
}

// The window is the connection's context: once it is gone its slots are not called.
void tst_FSlotGuard::connectionEndsWithTheWindow() {
  QPushButton button;
  int runs = 0;
  auto *window = new QWidget;
  GuardedConnect(&button, &QPushButton::clicked, window, "Проба", [&] { ++runs; });
  button.click();
  delete window;
  button.click();
  QCOMPARE(runs, 1);
}

// While the window is whole its slots run, its own destructor included; the reset its table
// signals from among the widget's children, once the window is only a QWidget, reaches none.
void tst_FSlotGuard::slotsStopWhenTheWindowsDestructorHasRun() {
  QStringList seen;
  auto *window = new TTableWindow(seen);
  window->Table->EmptyTable();
  QCOMPARE(seen, QStringList{QStringLiteral("окно цело: 0")});
  window->AddRow(3);
  delete window;
  QCOMPARE(seen, (QStringList{QStringLiteral("окно цело: 0"),
                              QStringLiteral("в деструкторе окна: 0")}));
}

// The window "Настройка вида окна": renaming a column fails when the view's header refuses the
// caption. The failure is reported naming the window and the button, the window stays open and
// the next rename goes through.
void tst_FSlotGuard::realWindowGoesOnAfterAFailedAction() {
  QWidget parent;
  TRefusingHeaderModel model(2, 3);
  model.setHorizontalHeaderLabels({QStringLiteral("Код"), QStringLiteral("Наименование"),
                                   QStringLiteral("НЗТ")});
  auto *view = new QTableView(&parent);
  view->setModel(&model);
  SetColumnTag(view, 1, 1);
  SetColumnTag(view, 2, 1);
  parent.show();
  model.Refusals = 1;

  const QString failure = QStringLiteral(
      "Непредвиденная ошибка: заголовок столбца не записан [окно: Настройка вида окна "
      "(TClient_Options); действие: Переименовать параметр]");
  PromptScript script;
  script.expectText(TPromptKind::Text, QStringLiteral("Введите наименование параметра"), "Имя")
      .expectButton(failure, bClose)
      .expectText(TPromptKind::Text, QStringLiteral("Введите наименование параметра"), "Название");
  bool drove = false;
  auto drive = [&](TClient_Options *w) {
    drove = true;
    w->GridOptions->setCurrentIndex(w->GridOptions->model()->index(0, 1));
    QTest::mouseClick(w->btnChangeName, Qt::LeftButton);
    QCOMPARE(model.headerData(1, Qt::Horizontal).toString(), QStringLiteral("Наименование"));
    QCOMPARE(failureLines().size(), 1);
    QVERIFY2(failureLines().first().endsWith(failure), qPrintable(failureLines().first()));
    QVERIFY(QString::fromUtf8(TestFiles::readAll(QStringLiteral("Error_") + kLogFile))
                .contains(failure));
    // The box, and the window still open and answering.
    QTRY_COMPARE(script.seen().size(), 2);
    QVERIFY(w->isVisible());
    QTest::mouseClick(w->btnChangeName, Qt::LeftButton);
    QCOMPARE(model.headerData(1, Qt::Horizontal).toString(), QStringLiteral("Название"));
    QCOMPARE(w->MOptions->CellValue(0, w->MOptions->FindFieldIndex("FieldName")).toString(),
             QStringLiteral("Название"));
    QTest::mouseClick(w->btnSave, Qt::LeftButton);
  };
  SetModalDriver([&](QDialog *d) {
    auto *w = qobject_cast<TClient_Options *>(d);
    if (!w)
      return false; // the value dialogs it opens go to the prompt script
    drive(w);
    return true;
  });
  TClient_Options window;
  window.ShowTreeOptions(view, &parent);
  SetModalDriver({});
  QVERIFY(drove);
  QVERIFY2(script.done(), qPrintable(script.report()));
  QCOMPARE(window.result(), int(QDialog::Accepted));
  QCOMPARE(failureLines().size(), 1);
}

TESVAR_TEST_MAIN(tst_FSlotGuard)
#include "tst_FSlotGuard.moc"
