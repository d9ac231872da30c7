#pragma once
// One LibreOffice process of our own: started from the office's binary by its full path, on a
// profile folder of its own, with its temporary and configuration folders kept inside the
// caller's private folder, so that neither the user's profile nor an office the user runs is
// ever touched, and so that the process we watch is the one that works and ends when its work
// ends.
//
// The office's own launcher (soffice, a script or a link) forks the working binary and its pid
// says nothing about it: a setting that names the launcher is followed to "soffice.bin" beside
// it. The first start on a fresh profile writes the profile and exits with code 81, asking to be
// started again: that exit is a restart, never the end of the office's work.
//
// Start, Poll, WaitEnded and Kill are called from one thread at a time; Pid, Ended and Signal
// from any.

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <atomic>

class TOfficeProcess {
public:
  // The exit code of a first start on a fresh profile.
  static constexpr int FreshProfileExit = 81;

  struct TOptions {
    // The office program: its binary or its launcher, by full path (the setting Office_Program).
    QString Program;
    // The caller's private folder (owner only): the profile, temporary and configuration
    // folders go in it, and the office's own messages into "office.log" there.
    QString PrivateFolder;
    // Settings written into a fresh profile before its first start (registry modifications).
    QByteArray ProfileSettings;
  };

  explicit TOfficeProcess(TOptions Options);
  // A process still running is killed.
  ~TOfficeProcess();
  TOfficeProcess(const TOfficeProcess &) = delete;
  TOfficeProcess &operator=(const TOfficeProcess &) = delete;

  // The binary a program setting leads to; empty when there is none to run.
  static QString OfficeBinary(const QString &Program);

  // Starts the office with Arguments after the profile's and "--norestore" (nothing of a crash
  // is ever restored, whoever starts the office). False, with the reason in *Why,
  // when there is no binary or the process cannot be made; a process of an earlier start must
  // have ended first (it is killed otherwise).
  bool Start(const QStringList &Arguments, QString *Why = nullptr);

  enum class TState {
    NotStarted, // never started (or its start failed)
    Running,
    Restarted, // the fresh profile's first start ended with 81 and the office runs again
    Ended      // the process ended or was killed; ExitCode says how (-1 for a signal)
  };
  // Reaps an ended process without waiting; an exit with 81 on a fresh profile starts the office
  // again with the same arguments and reports Restarted once.
  TState Poll();
  // Whether the process ended, without reaping it (any thread's look at the running office).
  bool Ended() const;
  // The exit code of the last ended process: its code, or -1 when a signal ended it.
  int ExitCode() const { return m_exitCode; }
  // Waits up to Ms milliseconds for the process to end (restarts of a fresh profile followed);
  // true when it ended.
  bool WaitEnded(int Ms);
  // Ends the process at once and reaps it.
  void Kill();
  // Sends the kill signal only (the watchdog's, from another thread); the owner reaps.
  void Signal() const;

  // The working process's id, 0 when none runs.
  qint64 Pid() const { return m_pid.load(); }
  QString ProfileFolder() const;
  QString TempFolder() const;
  QString MessagesFile() const;

private:
  bool spawn(QString *Why);

  TOptions m_options;
  QString m_binary;
  QStringList m_arguments;
  std::atomic<qint64> m_pid{0};
  int m_exitCode = 0;
  // Restarts of the current start: a fresh profile asks for one (a second one after its
  // extensions are registered); a third 81 in a row is a failure, not a loop.
  int m_restarts = 0;
  bool m_started = false;
};
