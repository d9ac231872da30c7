#pragma once
// The start-up owner's members: each program-wide object together with the global pointer (or
// registry entry) the rest of the system reaches it by, so that a global never names an object
// that is gone. Declared in the owner in the order the objects are made, they are freed in the
// reverse order by construction, with no teardown list to keep by hand.
//
// TOwned<T> owns one object. Make creates it and publishes it; Reset (and the destructor)
// withdraws it first (the global is cleared only while it still names this object), then frees
// it.
//
// TRegistration undoes, when it is freed, a registration made at start-up (an interface, a
// shower, a maker), so the registration ends before the objects made earlier go.

#include <functional>
#include <memory>
#include <utility>

template <typename T> class TOwned {
public:
  using TPublish = std::function<void(T *)>;

  // Published in the global variable Global.
  explicit TOwned(T *&Global)
      : FPublish([&Global](T *object) { Global = object; }), FWithdraw([&Global](T *object) {
          if (Global == object)
            Global = nullptr;
        }) {}
  // Published by Publish(object); Withdraw(object) takes it back where it is still published.
  TOwned(TPublish Publish, TPublish Withdraw)
      : FPublish(std::move(Publish)), FWithdraw(std::move(Withdraw)) {}
  ~TOwned() { Reset(); }
  TOwned(const TOwned &) = delete;
  TOwned &operator=(const TOwned &) = delete;

  template <typename... A> T &Make(A &&...Args) {
    Reset();
    FObject = std::make_unique<T>(std::forward<A>(Args)...);
    FPublish(FObject.get());
    return *FObject;
  }
  void Reset() {
    if (!FObject)
      return;
    FWithdraw(FObject.get());
    FObject.reset();
  }

  T *get() const { return FObject.get(); }
  T *operator->() const { return FObject.get(); }
  T &operator*() const { return *FObject; }
  explicit operator bool() const { return FObject != nullptr; }

private:
  TPublish FPublish;
  TPublish FWithdraw;
  std::unique_ptr<T> FObject;
};

class TRegistration {
public:
  TRegistration() = default;
  ~TRegistration() { Undo(); }
  TRegistration(const TRegistration &) = delete;
  TRegistration &operator=(const TRegistration &) = delete;

  // Runs Do now and Undo when this member is freed (or Set again).
  void Set(const std::function<void()> &Do, std::function<void()> Undo) {
    this->Undo();
    Do();
    FUndo = std::move(Undo);
  }
  void Undo() {
    if (auto undo = std::exchange(FUndo, {}))
      undo();
  }

private:
  std::function<void()> FUndo;
};
