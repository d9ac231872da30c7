#include "UOfficeEngine.h"
#include "UUnoText.h"

#include "OfficeProcess.h"
#include "ULogStrings.h"

#include <com/sun/star/bridge/XBridge.hpp>
#include <com/sun/star/bridge/XBridgeFactory.hpp>
#include <com/sun/star/connection/NoConnectException.hpp>
#include <com/sun/star/connection/XConnector.hpp>
#include <com/sun/star/frame/Desktop.hpp>
#include <com/sun/star/frame/XDesktop2.hpp>
#include <com/sun/star/lang/DisposedException.hpp>
#include <com/sun/star/lang/XComponent.hpp>
#include <com/sun/star/lang/XMultiComponentFactory.hpp>
#include <com/sun/star/uno/XComponentContext.hpp>
#include <cppuhelper/bootstrap.hxx>
#include <rtl/ustring.hxx>

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <QUrl>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include <unistd.h>

namespace css = com::sun::star;
using css::uno::Reference;
using css::uno::UNO_QUERY;
using css::uno::UNO_QUERY_THROW;
using rtl::OUString;
using UnoText::fromOU;
using UnoText::toOU;

namespace {

QString fileUrl(const QString &path) {
  return QStringLiteral("file://") + QString::fromUtf8(QUrl::toPercentEncoding(path, "/"));
}

// How long a killed office's blocked call may take to come back before the worker is given up.
constexpr int kAfterKillWaitMs = 10000;
// The time a start of the office may take, beyond the operation's own.
constexpr int kStartupSeconds = 60;
// How long a clean shut-down may take before the process is killed.
constexpr int kShutdownWaitMs = 5000;

// The private profile's settings: macros never run, links never update, no first-start dialogs,
// and an editor's office saves its XLSX workbook without asking whether to keep the format.
const char *const kProfileSettings = R"(<?xml version="1.0" encoding="UTF-8"?>
<oor:items xmlns:oor="http://openoffice.org/2001/registry" xmlns:xs="http://www.w3.org/2001/XMLSchema" xmlns:xsi="http://www.w3.org/2001/XMLSchema-instance">
<item oor:path="/org.openoffice.Office.Common/Security/Scripting"><prop oor:name="MacroSecurityLevel" oor:op="fuse"><value>3</value></prop></item>
<item oor:path="/org.openoffice.Office.Common/Security/Scripting"><prop oor:name="DisableMacrosExecution" oor:op="fuse"><value>true</value></prop></item>
<item oor:path="/org.openoffice.Office.Calc/Content/Update"><prop oor:name="Link" oor:op="fuse"><value>1</value></prop></item>
<item oor:path="/org.openoffice.Office.Common/Misc"><prop oor:name="FirstRun" oor:op="fuse"><value>false</value></prop></item>
<item oor:path="/org.openoffice.Office.Common/Misc"><prop oor:name="UseLocking" oor:op="fuse"><value>false</value></prop></item>
<item oor:path="/org.openoffice.Office.Common/Misc"><prop oor:name="ShowTipOfTheDay" oor:op="fuse"><value>false</value></prop></item>
<item oor:path="/org.openoffice.Office.Common/Save/Document"><prop oor:name="WarnAlienFormat" oor:op="fuse"><value>false</value></prop></item>
<item oor:path="/org.openoffice.Office.Common/Save/Document"><prop oor:name="CreateBackup" oor:op="fuse"><value>false</value></prop></item>
<item oor:path="/org.openoffice.Office.Common/Save/Document"><prop oor:name="AutoSave" oor:op="fuse"><value>false</value></prop></item>
<item oor:path="/org.openoffice.Office.Recovery/AutoSave"><prop oor:name="Enabled" oor:op="fuse"><value>false</value></prop></item>
<item oor:path="/org.openoffice.Office.Recovery/RecoveryInfo"><prop oor:name="Enabled" oor:op="fuse"><value>false</value></prop></item>
</oor:items>
)";

// The local UNO runtime of this process: made once, from the office's own type and service
// libraries, and kept for the life of the process.
std::mutex g_contextMutex;
Reference<css::uno::XComponentContext> g_localContext;

Reference<css::uno::XComponentContext> localContext(const QString &programDir,
                                                    const QString &privateDir) {
  std::lock_guard<std::mutex> lock(g_contextMutex);
  if (g_localContext.is())
    return g_localContext;
  const QString ini = privateDir + QStringLiteral("/uno.ini");
  QFile f(ini);
  if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
    throw EOfficeError(TOfficeEngine::NotStartedText() +
                       QStringLiteral(": не записан файл настройки среды UNO"));
  const QString dir = fileUrl(programDir);
  f.write(QStringLiteral("[Bootstrap]\nURE_INTERNAL_LIB_DIR=%1\nUNO_TYPES=%1/types.rdb "
                         "%1/types/offapi.rdb\nUNO_SERVICES=%1/services.rdb\n")
              .arg(dir)
              .toUtf8());
  f.close();
  g_localContext = cppu::defaultBootstrap_InitialComponentContext(toOU(fileUrl(ini)));
  return g_localContext;
}

QString describe(const css::uno::Exception &e) {
  const QString message = fromOU(e.Message).section(QLatin1Char('\n'), 0, 0).trimmed();
  return message.isEmpty() ? QStringLiteral("ошибка офисного пакета") : message;
}

} // namespace

EOfficeError::EOfficeError(const QString &message) : std::runtime_error(message.toStdString()) {}

QString EOfficeError::Message() const {
  return QString::fromUtf8(what());
}

QString TOfficeEngine::NotRespondingText() {
  return QStringLiteral("Офисный пакет не отвечает");
}
QString TOfficeEngine::NotStartedText() {
  return QStringLiteral("Не удалось запустить офисный пакет");
}

struct TOfficeEngine::Impl {
  TOfficeSettings settings;
  std::function<void(const QString &)> log;
  QTemporaryDir privateDir{QDir::tempPath() + QStringLiteral("/tesvar-office-XXXXXX")};

  // The worker thread and its one job.
  std::thread worker;
  std::mutex mutex;
  std::condition_variable wake;
  std::condition_variable finished;
  std::function<void()> job;
  bool jobDone = false;
  bool stop = false;
  bool busy = false; // a Run is waiting (the engine is not re-entrant)
  // The event loop the caller waits in, told to quit as soon as the job ends; under mutex.
  QEventLoop *waitingLoop = nullptr;

  TOfficeEngine::TMode mode = TOfficeEngine::TMode::Headless;
  // The office process and the bridge to it: touched by the worker only, except the process's
  // pid, which the watchdog reads to kill.
  std::unique_ptr<TOfficeProcess> process;
  std::atomic<int> generation{0};
  int pipeCounter = 0;
  QString pipeName;
  Reference<css::lang::XComponent> bridge;
  Reference<css::uno::XComponentContext> remote;
  Reference<css::frame::XDesktop2> desktop;

  // Counted by the caller's thread; restartDue is read by the worker while the caller waits.
  int jobsSinceStart = 0;
  int openJobs = 0;
  std::atomic<bool> restartDue{false};

  void writeLog(const QString &line) const {
    if (log)
      log(line);
    else if (PLogStrings *l = AppLog())
      l->Error(line);
  }

  void workerLoop() {
    for (;;) {
      std::function<void()> current;
      {
        std::unique_lock<std::mutex> lock(mutex);
        wake.wait(lock, [this] { return stop || job; });
        if (!job)
          return;
        current = std::move(job);
        job = nullptr;
      }
      current();
      {
        std::lock_guard<std::mutex> lock(mutex);
        jobDone = true;
        // A caller serving its events would otherwise notice only at its next tick.
        if (waitingLoop)
          QMetaObject::invokeMethod(waitingLoop, "quit", Qt::QueuedConnection);
      }
      finished.notify_all();
    }
  }

  bool processAlive() {
    const TOfficeProcess::TState state = process->Poll();
    return state == TOfficeProcess::TState::Running || state == TOfficeProcess::TState::Restarted;
  }

  void removePipeSocket() {
    if (pipeName.isEmpty())
      return;
    // The office's pipe is a socket file named after the user and the pipe.
    const QString name = QStringLiteral("OSL_PIPE_%1_%2").arg(::getuid()).arg(pipeName);
    QFile::remove(QStringLiteral("/tmp/") + name);
    QFile::remove(privateDir.path() + QStringLiteral("/tmp/") + name);
  }

  // Forgets the office after its process ended or was killed: the bridge disposed (calls still
  // blocked in it end), the process reaped, its pipe and temporary files removed.
  void dropOffice() {
    desktop.clear();
    remote.clear();
    if (bridge.is()) {
      try {
        bridge->dispose();
      } catch (...) {
      }
      bridge.clear();
    }
    process->Kill();
    removePipeSocket();
    QDir(privateDir.path() + QStringLiteral("/tmp")).removeRecursively();
  }

  // Starts the office process on a new pipe; throws when it cannot be started.
  void spawn() {
    pipeName = QStringLiteral("tesvar_%1_%2_%3")
                   .arg(::getpid())
                   .arg(++pipeCounter)
                   .arg(QRandomGenerator::global()->generate(), 8, 16, QLatin1Char('0'));
    QStringList args;
    // An editor's office shows its documents, except where there is no display to show them on.
    const bool visible = mode == TOfficeEngine::TMode::Visible && TOfficeEngine::HasDisplay();
    if (!visible)
      args << QStringLiteral("--headless") << QStringLiteral("--invisible");
    args << QStringLiteral("--nologo") << QStringLiteral("--nodefault")
         << QStringLiteral("--nolockcheck") << QStringLiteral("--nofirststartwizard")
         << QStringLiteral("--accept=pipe,name=") + pipeName +
                QStringLiteral(";urp;StarOffice.ComponentContext");
    QString why;
    if (!process->Start(args, &why))
      throw EOfficeError(NotStartedText() + QStringLiteral(": ") + why);
  }

  // Starts the office and connects to it, within the deadline.
  void start(std::chrono::steady_clock::time_point deadline) {
    const QString binary = TOfficeProcess::OfficeBinary(settings.Program);
    if (binary.isEmpty())
      throw EOfficeError(NotStartedText() + QStringLiteral(": нет программы ") + settings.Program);
    auto local = localContext(QFileInfo(binary).path(), privateDir.path());
    auto factory = local->getServiceManager();
    Reference<css::connection::XConnector> connector(
        factory->createInstanceWithContext("com.sun.star.connection.Connector", local),
        UNO_QUERY_THROW);
    Reference<css::bridge::XBridgeFactory> bridges(
        factory->createInstanceWithContext("com.sun.star.bridge.BridgeFactory", local),
        UNO_QUERY_THROW);

    spawn();
    Reference<css::connection::XConnection> connection;
    while (!connection.is()) {
      try {
        connection = connector->connect(toOU(QStringLiteral("pipe,name=") + pipeName));
      } catch (const css::connection::NoConnectException &) {
        // A fresh profile's first start ends with a restart on the same pipe, which the launcher
        // makes: only an end of the office is a failure.
        if (process->Poll() == TOfficeProcess::TState::Ended) {
          removePipeSocket();
          throw EOfficeError(
              NotStartedText() +
              QStringLiteral(": процесс завершился с кодом %1").arg(process->ExitCode()));
        }
        if (std::chrono::steady_clock::now() > deadline) {
          dropOffice();
          throw EOfficeError(NotStartedText() + QStringLiteral(": нет соединения"));
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
      }
    }
    Reference<css::bridge::XBridge> b =
        bridges->createBridge(OUString(), "urp", connection, nullptr);
    bridge.set(b, UNO_QUERY_THROW);
    remote.set(b->getInstance("StarOffice.ComponentContext"), UNO_QUERY_THROW);
    desktop = css::frame::Desktop::create(remote);
    ++generation;
  }

  void shutdown() {
    if (desktop.is()) {
      try {
        desktop->terminate();
      } catch (...) {
      }
    }
    desktop.clear();
    remote.clear();
    if (bridge.is()) {
      try {
        bridge->dispose();
      } catch (...) {
      }
      bridge.clear();
    }
    process->WaitEnded(kShutdownWaitMs);
    dropOffice();
  }

  // Hands fn to the worker and waits for it with the watchdog; true when it ended in time.
  bool runOnWorker(const std::function<void()> &fn, int timeoutMs) {
    {
      std::lock_guard<std::mutex> lock(mutex);
      job = fn;
      jobDone = false;
    }
    wake.notify_all();
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    QCoreApplication *app = QCoreApplication::instance();
    if (app && QThread::currentThread() == app->thread()) {
      // The caller's events are served while it waits (the wait window paints), user input
      // held back so that nothing starts a second office call meanwhile.
      QEventLoop loop;
      struct Registered {
        Impl *d;
        Registered(Impl *impl, QEventLoop *loop) : d(impl) {
          std::lock_guard<std::mutex> lock(d->mutex);
          d->waitingLoop = loop;
        }
        ~Registered() {
          std::lock_guard<std::mutex> lock(d->mutex);
          d->waitingLoop = nullptr;
        }
      } registered(this, &loop);
      // The tick only watches the deadline: the worker ends the wait itself.
      QTimer tick;
      tick.setInterval(5);
      QObject::connect(&tick, &QTimer::timeout, &loop, [&] {
        std::lock_guard<std::mutex> lock(mutex);
        if (jobDone || std::chrono::steady_clock::now() >= deadline)
          loop.quit();
      });
      for (;;) {
        {
          std::unique_lock<std::mutex> lock(mutex);
          // Most calls end within a few milliseconds: wait for them without an event loop.
          if (finished.wait_for(lock, std::chrono::milliseconds(2), [this] { return jobDone; }))
            return true;
          if (std::chrono::steady_clock::now() >= deadline)
            return false;
        }
        tick.start();
        loop.exec(QEventLoop::ExcludeUserInputEvents);
        tick.stop();
      }
    }
    std::unique_lock<std::mutex> lock(mutex);
    return finished.wait_until(lock, deadline, [this] { return jobDone; });
  }

  bool waitAfterKill() {
    std::unique_lock<std::mutex> lock(mutex);
    return finished.wait_for(lock, std::chrono::milliseconds(kAfterKillWaitMs),
                             [this] { return jobDone; });
  }
};

TOfficeEngine::TOfficeEngine(const TOfficeSettings &Settings,
                             std::function<void(const QString &)> Log, TMode Mode)
    : d(std::make_shared<Impl>()) {
  d->settings = Settings;
  d->log = std::move(Log);
  d->mode = Mode;
  d->process = std::make_unique<TOfficeProcess>(
      TOfficeProcess::TOptions{Settings.Program, d->privateDir.path(), kProfileSettings});
  Impl *impl = d.get();
  d->worker = std::thread([impl] { impl->workerLoop(); });
}

TOfficeEngine::~TOfficeEngine() {
  if (d->worker.joinable()) {
    const bool ended = d->runOnWorker([this] { d->shutdown(); }, kShutdownWaitMs + 2000);
    if (!ended) {
      d->process->Signal();
      d->waitAfterKill();
    }
    {
      std::lock_guard<std::mutex> lock(d->mutex);
      d->stop = true;
    }
    d->wake.notify_all();
    d->worker.join();
  }
}

void TOfficeEngine::Run(const QString &Operation, const TWork &Work) {
  if (d->busy)
    throw EOfficeError(QStringLiteral("Офисный пакет занят другой операцией: ") + Operation);
  d->busy = true;
  struct Release {
    Impl *d;
    ~Release() { d->busy = false; }
  } release{d.get()};

  // A call that starts the office first gets the start-up's time on top of its own: the first
  // start on a fresh profile runs the office twice and takes seconds.
  const bool starting = d->process->Pid() == 0 || d->restartDue;
  const int timeoutMs = (d->settings.TimeoutSeconds + (starting ? kStartupSeconds : 0)) * 1000;
  // What the worker writes lives as long as the worker needs it, even when the watchdog gave
  // the call up.
  struct Outcome {
    TWork work;
    QString failure;
    bool lost = false;
  };
  auto outcome = std::make_shared<Outcome>();
  outcome->work = Work;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  std::shared_ptr<Impl> impl = d;
  auto task = [outcome, impl, deadline] {
    try {
      if (impl->restartDue) {
        impl->restartDue = false;
        impl->shutdown();
      }
      if (!impl->desktop.is() || !impl->processAlive()) {
        if (impl->desktop.is() || impl->bridge.is())
          impl->dropOffice();
        impl->start(deadline);
      }
      outcome->work(impl->remote.get());
    } catch (const EOfficeError &e) {
      outcome->failure = e.Message();
    } catch (const css::uno::Exception &e) {
      outcome->failure = describe(e);
    } catch (const std::exception &e) {
      outcome->failure = QString::fromUtf8(e.what());
    }
    if (impl->process->Pid() != 0 && !impl->processAlive()) {
      // The office died under the call (a crash, or the watchdog's kill).
      outcome->lost = true;
      impl->dropOffice();
    } else if (impl->bridge.is() && impl->process->Pid() == 0) {
      impl->dropOffice();
    }
  };

  if (!d->runOnWorker(task, timeoutMs)) {
    d->writeLog(NotRespondingText() + QStringLiteral(" (") + Operation + QStringLiteral(")"));
    d->process->Signal();
    if (!d->waitAfterKill())
      d->writeLog(QStringLiteral("Поток офисного пакета не завершил операцию ") + Operation);
    throw EOfficeError(NotRespondingText());
  }
  if (outcome->lost) {
    d->writeLog(NotRespondingText() + QStringLiteral(" (") + Operation + QStringLiteral(": ") +
                outcome->failure + QStringLiteral(")"));
    throw EOfficeError(NotRespondingText());
  }
  if (!outcome->failure.isEmpty())
    throw EOfficeError(outcome->failure);
}

void TOfficeEngine::JobOpened() {
  // The restart waits for the moment no workbook is held: it would lose them.
  if (d->jobsSinceStart >= d->settings.RestartJobs && d->openJobs == 0 && d->process->Pid() != 0) {
    d->restartDue = true;
    d->jobsSinceStart = 0;
  }
  ++d->jobsSinceStart;
  ++d->openJobs;
}

void TOfficeEngine::JobClosed() {
  if (d->openJobs > 0)
    --d->openJobs;
}

int TOfficeEngine::Generation() const {
  return d->generation.load();
}
qint64 TOfficeEngine::ProcessId() const {
  return d->process->Pid();
}
bool TOfficeEngine::Busy() const {
  return d->busy;
}
bool TOfficeEngine::ProcessEnded() const {
  return d->process->Ended();
}
bool TOfficeEngine::Headless() const {
  return d->mode == TMode::Headless || !HasDisplay();
}
bool TOfficeEngine::HasDisplay() {
  return !qEnvironmentVariableIsEmpty("DISPLAY") || !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY");
}
QString TOfficeEngine::PrivateFolder() const {
  return d->privateDir.path();
}
const TOfficeSettings &TOfficeEngine::Settings() const {
  return d->settings;
}
