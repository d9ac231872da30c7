#pragma once
// The privileged users: who sees the technical columns and the administration controls. The
// windows hide what the others may not see (ApplyRightsVisibility, UInterfaceHelpers); the list
// and the flag of the active user are logic, set by the options object.

#include <QList>
#include <QString>

// The users who see the technical columns and the administration controls. The list is a
// setting of the installation; until the options object sets it, it holds the one id 53.
// Suggested setting: key "Privileged_Users" of the system file, ids written as "[53]" runs, read
// with ParsePrivilegedUserIds.
inline const QString PrivilegedUsersKey = QStringLiteral("Privileged_Users");
QList<int> DefaultPrivilegedUserIds();
QList<int> PrivilegedUserIds();
void SetPrivilegedUserIds(const QList<int> &AIds);
// "[53][7]" -> {53, 7}; items that are not "[" + a decimal id + "]" are skipped.
QList<int> ParsePrivilegedUserIds(const QString &AText);
// Sets the process-wide privileged-user flag: UserID is in the list.
void CheckIdInList(int UserID);
// The flag; false until CheckIdInList set it.
bool IsPrivilegedUser();
