#pragma once
// The program's application object. An exception that escapes an event handler or a slot
// reaches the event loop here, in one place: it is written to the log (Error, so it is on disk
// at once) and shown to the user through the shower the program body registers; the program
// goes on. Without this, Qt's event loop would end the program on the spot. Qt's own frames
// between the throw and this handler are not built to be unwound, so a few bytes of the event
// being handled may be lost with each such failure. Windows therefore connect their slots
// through the guard of FSlotGuard.h, which catches at the slot and reports through
// ReportUnhandled; this stays the last net for event handlers and whatever else escapes.

#include <QApplication>

#include <functional>

class TesvarApplication : public QApplication {
  Q_OBJECT
public:
  TesvarApplication(int &argc, char **argv);
  ~TesvarApplication() override;

  bool notify(QObject *receiver, QEvent *event) override;

  // Installs Qt's own Russian texts on the application; false (and a log line) when the system
  // has none.
  static bool LoadQtTranslations(QCoreApplication *App);

  // Shows the text of an unexpected failure to the user (the message box). Registered by the
  // program body; an empty one removes it, and the failure is then only logged.
  using TErrorShower = std::function<void(const QString &text)>;
  static void SetErrorShower(TErrorShower shower);

  // Logs an exception that reached the event loop and shows it to the user once the current
  // event is over (a modal box inside an arbitrary event, a paint for instance, is not safe).
  static void ReportUnhandled(const QString &what);
  // The text the log and the user get: "Непредвиденная ошибка: " + what.
  static QString UnhandledText(const QString &what);
};
