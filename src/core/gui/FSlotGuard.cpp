#include "FSlotGuard.h"

#include "TesvarApplication.h"

#include <QPointer>
#include <QWidget>

#include <exception>

namespace SlotGuard {

QString WindowName(const QObject *window) {
  if (window == nullptr)
    return QStringLiteral("не указано");
  const QString className = QString::fromLatin1(window->metaObject()->className());
  const auto *widget = qobject_cast<const QWidget *>(window);
  const QString caption = widget != nullptr ? widget->windowTitle() : QString();
  if (caption.isEmpty())
    return className;
  return caption + QStringLiteral(" (") + className + QLatin1Char(')');
}

QString FailureText(const QObject *window, const QString &action, const QString &what) {
  return what + QStringLiteral(" [окно: ") + WindowName(window) + QStringLiteral("; действие: ") +
         action + QLatin1Char(']');
}

bool RunErased(const QObject *window, const QString &action, void (*call)(void *), void *f) {
  // A slot may close its window for good before it fails; the report then says so instead of
  // reading a freed window.
  const QPointer<const QObject> alive(window);
  QString what;
  try {
    call(f);
    return true;
  } catch (const std::exception &e) {
    // Our exceptions carry their texts as UTF-8 (QString::toStdString).
    what = QString::fromUtf8(e.what());
  } catch (...) {
    what = QStringLiteral("неизвестное исключение");
  }
  // Reported outside the handler: the report shows a box later and must not hold the exception.
  if (window != nullptr && alive.isNull())
    TesvarApplication::ReportUnhandled(what + QStringLiteral(" [окно закрыто; действие: ") +
                                       action + QLatin1Char(']'));
  else
    TesvarApplication::ReportUnhandled(FailureText(window, action, what));
  return false;
}

} // namespace SlotGuard
