/*
 * Keeps a process-wide list of user ids and a separate flag that CheckIdInList works out from it.
 * Replacing the list leaves the flag as it was until CheckIdInList runs again.
 */
#include "UPrivilegedUsers.h"

#include <QRegularExpression>

namespace {
QList<int> &privilegedIds() {
  static QList<int> ids = DefaultPrivilegedUserIds();
  return ids;
}
bool &privilegedFlag() {
  static bool flag = false;
  return flag;
}
} // namespace

QList<int> DefaultPrivilegedUserIds() {
  return {53};
}
QList<int> PrivilegedUserIds() {
  return privilegedIds();
}
void SetPrivilegedUserIds(const QList<int> &AIds) {
  privilegedIds() = AIds;
}

QList<int> ParsePrivilegedUserIds(const QString &AText) {
  static const QRegularExpression item(QStringLiteral("\\[(\\d+)\\]"));
  QList<int> ids;
  for (auto it = item.globalMatch(AText); it.hasNext();) {
    bool ok = false;
    const int id = it.next().captured(1).toInt(&ok);
    // A run of digits too large for int fails the conversion and is dropped; repeated ids are
    // kept.
    if (ok)
      ids.append(id);
  }
  return ids;
}

void CheckIdInList(int UserID) {
  privilegedFlag() = privilegedIds().contains(UserID);
}
bool IsPrivilegedUser() {
  return privilegedFlag();
}
