#pragma once
// TPButtons: a set of a window's buttons whose on/off state lives apart from the buttons, in
// each button's tag (1 on, 0 off). Changing the states touches nothing visible; Paint then
// enables and disables the buttons in one go. The set does not own its buttons.

#include <QList>
#include <QPointer>

class QAbstractButton;

class TPButtons {
public:
  TPButtons() = default;
  TPButtons(const TPButtons &) = delete;
  TPButtons &operator=(const TPButtons &) = delete;

  // Appends the button with tag 1 when it is enabled, 0 otherwise; false for a null button.
  bool Add(QAbstractButton *AButton);
  // Add for each in order; true when every button was added.
  bool Adds(const QList<QAbstractButton *> &AButtons);
  // The button at AIndex; null when the index is out of range.
  QAbstractButton *Item(int AIndex) const;
  int Count() const { return int(List.size()); }

  // Tag := 1 / 0; false for a null button or an index without a button.
  bool SetOn(QAbstractButton *AButton);
  bool SetOff(QAbstractButton *AButton);
  bool SetOn(int AIndex);
  bool SetOff(int AIndex);
  // The same for each (a null button is skipped); true.
  bool SetOn(const QList<QAbstractButton *> &AButtons);
  bool SetOff(const QList<QAbstractButton *> &AButtons);
  void SetOnAll();
  void SetOffAll();

  // Tag 0: disabled; tag 1: enabled; any other tag leaves the button as it is.
  void Paint();

  QList<QPointer<QAbstractButton>> List;
};
