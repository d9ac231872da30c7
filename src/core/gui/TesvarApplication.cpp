#include "TesvarApplication.h"

#include "ProcessHeap.h"

#include "ULogStrings.h"

#include <QLibraryInfo>
#include <QLocale>
#include <QPointer>
#include <QTranslator>

#include <cstdio>
#include <exception>

namespace {
TesvarApplication::TErrorShower &errorShower() {
  static TesvarApplication::TErrorShower shower;
  return shower;
}
// While the user is being shown one failure (a modal box), failures in between are logged but
// not stacked up as further boxes.
bool g_showing = false;
} // namespace

TesvarApplication::TesvarApplication(int &argc, char **argv) : QApplication(argc, argv) {
  KeepLargeBlocksInHeap();
  LoadQtTranslations(this);
}

bool TesvarApplication::LoadQtTranslations(QCoreApplication *App) {
  // Qt's own dialogs (file and folder choosers, standard buttons) speak the program's language;
  // the translations come with the system's Qt (Debian's qt6-translations-l10n).
  auto *translator = new QTranslator(App);
  if (!translator->load(QLocale(QLocale::Russian, QLocale::Russia), QStringLiteral("qtbase"),
                        QStringLiteral("_"),
                        QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
    delete translator;
    if (PLogStrings *log = AppLog())
      log->Add(QStringLiteral("Переводы Qt не найдены: ") +
               QLibraryInfo::path(QLibraryInfo::TranslationsPath));
    return false;
  }
  return QCoreApplication::installTranslator(translator);
}

TesvarApplication::~TesvarApplication() = default;

bool TesvarApplication::notify(QObject *receiver, QEvent *event) {
  try {
    return QApplication::notify(receiver, event);
  } catch (const std::exception &e) {
    ReportUnhandled(QString::fromLocal8Bit(e.what()));
  } catch (...) {
    ReportUnhandled(QStringLiteral("неизвестное исключение"));
  }
  return false;
}

void TesvarApplication::SetErrorShower(TErrorShower shower) {
  errorShower() = std::move(shower);
}

QString TesvarApplication::UnhandledText(const QString &what) {
  return QStringLiteral("Непредвиденная ошибка: ") + what;
}

void TesvarApplication::ReportUnhandled(const QString &what) {
  const QString text = UnhandledText(what);
  if (PLogStrings *log = AppLog())
    log->Error(text);
  else
    std::fprintf(stderr, "%s\n", text.toLocal8Bit().constData());
  if (!errorShower() || g_showing || !QCoreApplication::instance())
    return;
  QMetaObject::invokeMethod(
      QCoreApplication::instance(),
      [text] {
        if (!errorShower() || g_showing)
          return;
        g_showing = true;
        try {
          errorShower()(text);
        } catch (...) {
          // Only logged: showing it could fail the same way again.
          if (PLogStrings *log = AppLog())
            log->Error(UnhandledText(QStringLiteral("сбой показа сообщения об ошибке")));
        }
        g_showing = false;
      },
      Qt::QueuedConnection);
}
