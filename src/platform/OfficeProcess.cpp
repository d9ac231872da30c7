/*
 * Runs one office process from fork to reaping. Start resolves the binary and resets the counters,
 * then spawn prepares the folders, arguments and environment and forks. From there the owner calls
 * Poll, directly or through WaitEnded, which reaps the child and may call spawn again with the
 * stored arguments. The atomic m_pid ties the methods together: above zero it names a child not
 * yet reaped, and Ended and Signal read it without changing it.
 */
#include "OfficeProcess.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUrl>

#include <chrono>
#include <thread>
#include <vector>

#include <csignal>
#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

extern char **environ;

namespace {

constexpr int kMaxRestarts = 2;

QByteArray fileUrl(const QString &path) {
  return QByteArrayLiteral("file://") + QUrl::toPercentEncoding(path, "/");
}

} // namespace

TOfficeProcess::TOfficeProcess(TOptions Options) : m_options(std::move(Options)) {}

TOfficeProcess::~TOfficeProcess() {
  Kill();
}

QString TOfficeProcess::OfficeBinary(const QString &Program) {
  const QFileInfo named(Program);
  if (!named.isAbsolute() || !named.exists())
    return {};
  // Links are resolved first, so that the search for a sibling binary looks in the folder the
  // launcher really lies in, not in the one holding the link.
  QFileInfo real(named.canonicalFilePath());
  if (real.fileName() != QLatin1String("soffice.bin")) {
    const QFileInfo bin(real.dir().filePath(QStringLiteral("soffice.bin")));
    if (bin.exists())
      real = bin;
  }
  return real.isFile() && real.isExecutable() ? real.filePath() : QString();
}

QString TOfficeProcess::ProfileFolder() const {
  return m_options.PrivateFolder + QStringLiteral("/profile");
}
QString TOfficeProcess::TempFolder() const {
  return m_options.PrivateFolder + QStringLiteral("/tmp");
}
QString TOfficeProcess::MessagesFile() const {
  return m_options.PrivateFolder + QStringLiteral("/office.log");
}

bool TOfficeProcess::Start(const QStringList &Arguments, QString *Why) {
  if (m_pid.load() > 0)
    Kill();
  m_binary = OfficeBinary(m_options.Program);
  if (m_binary.isEmpty()) {
    if (Why)
      *Why = QStringLiteral("нет программы ") + m_options.Program;
    return false;
  }
  m_arguments = Arguments;
  m_restarts = 0;
  m_exitCode = 0;
  m_started = spawn(Why);
  return m_started;
}

bool TOfficeProcess::spawn(QString *Why) {
  const QString profile = ProfileFolder();
  QDir().mkpath(TempFolder());
  const QString settingsFile = profile + QStringLiteral("/user/registrymodifications.xcu");
  // An existing settings file is left alone, so a restart keeps what the office wrote there during
  // its first run.
  if (!m_options.ProfileSettings.isEmpty() && !QFile::exists(settingsFile)) {
    QDir().mkpath(profile + QStringLiteral("/user"));
    QFile f(settingsFile);
    if (f.open(QIODevice::WriteOnly))
      f.write(m_options.ProfileSettings);
  }

  std::vector<QByteArray> args{QFile::encodeName(m_binary),
                               QByteArrayLiteral("-env:UserInstallation=") + fileUrl(profile),
                               QByteArrayLiteral("--norestore")};
  for (const QString &a : m_arguments)
    args.push_back(a.toUtf8());
  // The environment and both pointer arrays are built before the fork, because allocating memory
  // in the child is not async-signal-safe.
  std::vector<QByteArray> env;
  for (char **e = environ; e && *e; ++e) {
    const QByteArray entry(*e);
    if (!entry.startsWith("TMPDIR=") && !entry.startsWith("TMP=") && !entry.startsWith("TEMP=") &&
        !entry.startsWith("XDG_CONFIG_HOME=") && !entry.startsWith("XDG_CACHE_HOME=") &&
        !entry.startsWith("XDG_DATA_HOME="))
      env.push_back(entry);
  }
  env.push_back("TMPDIR=" + QFile::encodeName(TempFolder()));
  // The office's configuration layers (dconf) and caches write under these: kept out of the
  // user's home (a folder that does not exist sends the office back to the home's).
  const QByteArray xdg = QFile::encodeName(m_options.PrivateFolder + QStringLiteral("/xdg"));
  for (const char *sub : {"/xdg/config", "/xdg/cache", "/xdg/data"})
    QDir().mkpath(m_options.PrivateFolder + QLatin1String(sub));
  env.push_back("XDG_CONFIG_HOME=" + xdg + "/config");
  env.push_back("XDG_CACHE_HOME=" + xdg + "/cache");
  env.push_back("XDG_DATA_HOME=" + xdg + "/data");
  // These pointers lead into the buffers of args and env, so neither may change between here and
  // execve.
  std::vector<char *> argv;
  for (auto &a : args)
    argv.push_back(a.data());
  argv.push_back(nullptr);
  std::vector<char *> envp;
  for (auto &e : env)
    envp.push_back(e.data());
  envp.push_back(nullptr);

  const QByteArray messages = QFile::encodeName(MessagesFile());
  // Taken before the fork: if this program dies before the child's prctl call, no death signal
  // comes, and the child notices only by its changed parent id.
  const pid_t parent = ::getpid();
  const pid_t child = ::fork();
  if (child < 0) {
    if (Why)
      *Why = QStringLiteral("fork");
    return false;
  }
  if (child == 0) {
    // Only async-signal-safe calls until exec. The office dies with this program.
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (::getppid() != parent)
      ::_exit(127);
    ::setpgid(0, 0);
    // A signal mask survives exec, so signals blocked in the calling thread would stay blocked in
    // the office.
    sigset_t none;
    sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
    const int devnull = ::open("/dev/null", O_RDWR);
    const int out = ::open(messages.constData(), O_WRONLY | O_CREAT | O_APPEND, 0600);
    if (devnull >= 0)
      ::dup2(devnull, 0);
    if (out >= 0) {
      ::dup2(out, 1);
      ::dup2(out, 2);
    }
    ::execve(argv[0], argv.data(), envp.data());
    ::_exit(127);
  }
  // Only the fork is known to have worked here; a failed execve shows later, as an end with exit
  // code 127.
  m_pid = child;
  return true;
}

TOfficeProcess::TState TOfficeProcess::Poll() {
  const pid_t p = static_cast<pid_t>(m_pid.load());
  if (p <= 0)
    return m_started ? TState::Ended : TState::NotStarted;
  int status = 0;
  const pid_t r = ::waitpid(p, &status, WNOHANG);
  if (r == 0)
    return TState::Running;
  m_pid = 0;
  m_exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  // With a limit of 2, the first and second 81 raise m_restarts to 1 and 2 and spawn again; a
  // third is reported as Ended with ExitCode 81.
  if (m_exitCode == FreshProfileExit && m_restarts < kMaxRestarts) {
    ++m_restarts;
    if (spawn(nullptr))
      return TState::Restarted;
  }
  return TState::Ended;
}

bool TOfficeProcess::Ended() const {
  const pid_t p = static_cast<pid_t>(m_pid.load());
  if (p <= 0)
    return true;
  // Zeroed because waitid with WNOHANG also succeeds while the child runs; si_pid then stays 0 and
  // differs from p. WNOWAIT leaves the exit status for Poll to collect.
  siginfo_t info{};
  if (::waitid(P_PID, static_cast<id_t>(p), &info, WEXITED | WNOHANG | WNOWAIT) != 0)
    return true; // not our child any more
  return info.si_pid == p;
}

// Polls before it checks the time, so Ms of 0 still takes one look. A restart does not extend the
// deadline.
bool TOfficeProcess::WaitEnded(int Ms) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(Ms);
  for (;;) {
    const TState s = Poll();
    if (s == TState::Ended || s == TState::NotStarted)
      return true;
    if (std::chrono::steady_clock::now() >= deadline)
      return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

void TOfficeProcess::Kill() {
  const pid_t p = static_cast<pid_t>(m_pid.load());
  if (p <= 0)
    return;
  ::kill(p, SIGKILL);
  // This wait blocks until the killed child is reaped, so no zombie remains.
  int status = 0;
  ::waitpid(p, &status, 0);
  m_pid = 0;
  m_exitCode = -1;
}

// The id is loaded once, so the value tested is the value signalled; kill with 0 would hit this
// program's own process group.
void TOfficeProcess::Signal() const {
  if (const qint64 p = m_pid.load(); p > 0)
    ::kill(static_cast<pid_t>(p), SIGKILL);
}
