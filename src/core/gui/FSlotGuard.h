#pragma once
// Windows connect their slots through here, so that what a slot throws stops at the slot: it is
// reported by the application object's one reporter (the log, the error file at once, the box
// "Непредвиденная ошибка: ...") naming the window and the action, and the window goes on. An
// exception left to the application object's net has already been unwound through Qt's frames,
// which are not built for it; caught here, it never reaches them.
//
//   GuardedConnect(btnSave, &QPushButton::clicked, this, "Сохранить", [this] { btnSaveClick(); });
//   GuardedConnect(btnGoTo, &QPushButton::clicked, this, "Перейти к окну", &TWinList::GoToWindow);
//
// The slot is a lambda (not a generic one) or a member function of the window; it takes the
// first arguments of the signal, as with connect. A slot that returns a value gives it to the
// emitter as with connect, and a value-initialised one when it failed. The window is the
// connection's context: the connection ends with it, and its slots stop as soon as its own
// destructor has run.
//
// Qt's own slots that run nothing of ours but through events (QWidget::close, QDialog::reject)
// connect directly: the events reach the application object's net.

#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <type_traits>
#include <utility>

namespace SlotGuard {
// Calls f; what it throws is reported naming the window and the action. True when f returned,
// false when it threw.
template <typename F> bool Run(const QObject *window, const QString &action, F &&f);

// The name a report gives the window: its caption and class, "Настройка вида окна
// (TClient_Options)"; the class alone when it has no caption.
QString WindowName(const QObject *window);
// The failure's text as it is reported after "Непредвиденная ошибка: ": what failed, then the
// window and the action.
QString FailureText(const QObject *window, const QString &action, const QString &what);

// ---- implementation ----
bool RunErased(const QObject *window, const QString &action, void (*call)(void *), void *f);

template <typename F> bool Run(const QObject *window, const QString &action, F &&f) {
  using Fn = std::remove_reference_t<F>;
  return RunErased(
      window, action, [](void *p) { (*static_cast<Fn *>(p))(); },
      const_cast<void *>(static_cast<const void *>(std::addressof(f))));
}

namespace Detail {
// The parameters and result of a slot: a member function or a lambda's call operator.
template <typename T> struct TSignature : TSignature<decltype(&T::operator())> {};
template <typename R, typename C, typename... A> struct TSignature<R (C::*)(A...)> {
  using Type = R(A...);
};
template <typename R, typename C, typename... A> struct TSignature<R (C::*)(A...) const> {
  using Type = R(A...);
};
template <typename R, typename C, typename... A> struct TSignature<R (C::*)(A...) noexcept> {
  using Type = R(A...);
};
template <typename R, typename C, typename... A>
struct TSignature<R (C::*)(A...) const noexcept> {
  using Type = R(A...);
};

// A functor taking exactly the slot's parameters, so that connect hands it the same arguments
// as it would hand the slot.
template <typename Window, typename Slot, typename R, typename... A>
auto Guarded(Window *window, QString action, Slot slot, R (*)(A...)) {
  static_assert(!std::is_reference_v<R>, "a guarded slot returns a value, not a reference");
  static_assert(std::is_void_v<R> || std::is_default_constructible_v<R>,
                "a guarded slot's result must have a value for when the slot fails");
  return [window, action = std::move(action), slot = std::move(slot)](A... args) mutable -> R {
    // A window's children go in QWidget's destructor, after the window's own: a table among them
    // still signals its models on the way out, and the slot would run on what is by then only a
    // QWidget. The cast sees the object as the class whose destructor is running, so it fails
    // exactly then; the connection itself lasts until QObject's destructor.
    if (dynamic_cast<const Window *>(static_cast<const QObject *>(window)) == nullptr)
      return R();
    auto call = [&]() -> R {
      if constexpr (std::is_member_function_pointer_v<Slot>)
        return std::invoke(slot, window, std::forward<A>(args)...);
      else
        return std::invoke(slot, std::forward<A>(args)...);
    };
    if constexpr (std::is_void_v<R>) {
      Run(window, action, call);
    } else {
      R result{};
      Run(window, action, [&] { result = call(); });
      return result;
    }
  };
}
} // namespace Detail
} // namespace SlotGuard

// connect through the guard: the window is the context and the name in a report, action the
// name of what the user did ("Создать базу данных").
template <typename Sender, typename Signal, typename Window, typename Slot>
QMetaObject::Connection GuardedConnect(const Sender *sender, Signal signal, Window *window,
                                       const QString &action, Slot slot,
                                       Qt::ConnectionType type = Qt::AutoConnection) {
  static_assert(std::is_base_of_v<QObject, Window>, "the window is a QObject");
  using Signature = typename SlotGuard::Detail::TSignature<Slot>::Type;
  return QObject::connect(sender, signal, window,
                          SlotGuard::Detail::Guarded(window, action, std::move(slot),
                                                     static_cast<Signature *>(nullptr)),
                          type);
}
