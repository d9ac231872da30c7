#pragma once
// Paths made of names that come from outside (the server, a clipboard, a user): such a name only
// ever chooses a place inside the folder meant for it. Both separators are taken ("\" is the
// separator of the Windows installations the server also serves); absolute forms (a leading
// separator, a drive letter) and ".." are refused as they stand, before anything is resolved,
// and the joined path must still lie under the folder.

#include <QString>

#include <optional>

namespace SafePaths {
// The cleaned path of Relative inside Folder ("" gives Folder itself). nullopt, with the reason
// in *Why, when Relative is refused.
std::optional<QString> Under(const QString &Folder, const QString &Relative,
                             QString *Why = nullptr);
} // namespace SafePaths
