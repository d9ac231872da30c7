#pragma once
// TWindowRef: a guarded reference to a window that logic can hold and hand on without the widget
// headers. It is set where the window's class is known (the window side, which makes the two
// pointers of one object) and reads null once the window is gone, as a QPointer would.

#include <QObject>
#include <QPointer>

class QWidget;

class TWindowRef {
public:
  TWindowRef() = default;
  TWindowRef(std::nullptr_t) {}
  // W must be complete here: only the window side (or a test) makes a reference.
  template <class W> TWindowRef(W *Window) : m_object(Window), m_window(Window) {}

  QWidget *data() const { return m_object ? m_window : nullptr; }
  explicit operator bool() const { return !m_object.isNull(); }
  bool operator!() const { return m_object.isNull(); }

private:
  QPointer<QObject> m_object;
  QWidget *m_window = nullptr;
};
