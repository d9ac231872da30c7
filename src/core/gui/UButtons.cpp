/*
 * Keeps the wanted on/off states in button tags and applies them on request. Add takes the
 * starting state from the button, the SetOn and SetOff overloads change only the tag, and Paint
 * carries the tags over to the buttons in List. A button outside List can be tagged too, but Paint
 * does not reach it.
 */
#include "UButtons.h"

#include "UInterfaceHelpers.h"

#include <QAbstractButton>

bool TPButtons::Add(QAbstractButton *AButton) {
  if (!AButton)
    return false;
  List.append(AButton);
  SetControlTag(AButton, AButton->isEnabled() ? 1 : 0);
  return true;
}

bool TPButtons::Adds(const QList<QAbstractButton *> &AButtons) {
  bool all = true;
  // Add stands left of the &&, so it still runs after an earlier button has failed.
  for (QAbstractButton *b : AButtons)
    all = Add(b) && all;
  return all;
}

QAbstractButton *TPButtons::Item(int AIndex) const {
  if (AIndex < 0 || AIndex >= List.size())
    return nullptr;
  return List.at(AIndex);
}

bool TPButtons::SetOn(QAbstractButton *AButton) {
  if (!AButton)
    return false;
  SetControlTag(AButton, 1);
  return true;
}

bool TPButtons::SetOff(QAbstractButton *AButton) {
  if (!AButton)
    return false;
  SetControlTag(AButton, 0);
  return true;
}

bool TPButtons::SetOn(int AIndex) {
  return SetOn(Item(AIndex));
}
bool TPButtons::SetOff(int AIndex) {
  return SetOff(Item(AIndex));
}

bool TPButtons::SetOn(const QList<QAbstractButton *> &AButtons) {
  for (QAbstractButton *b : AButtons)
    SetOn(b);
  return true;
}

bool TPButtons::SetOff(const QList<QAbstractButton *> &AButtons) {
  for (QAbstractButton *b : AButtons)
    SetOff(b);
  return true;
}

void TPButtons::SetOnAll() {
  for (const auto &b : List)
    SetOn(b.data());
}

void TPButtons::SetOffAll() {
  for (const auto &b : List)
    SetOff(b.data());
}

void TPButtons::Paint() {
  for (const auto &b : List) {
    // A button destroyed since it was added reads as null here.
    if (!b)
      continue;
    switch (ControlTag(b)) {
    case 0:
      b->setEnabled(false);
      break;
    case 1:
      b->setEnabled(true);
      break;
    default:
      break;
    }
  }
}
