#pragma once
// Paths made of names that come from outside (the server, a clipboard, a user): such a name only
// ever chooses a place inside the folder meant for it. Both separators are taken ("\" is the
// separator of the Windows installations the server also serves); absolute forms (a leading
// separator, a drive letter) and ".." are refused as they stand, before anything is resolved,
// and the joined path must still lie under the folder.
//
// The text alone does not say where a write lands: a folder on the way may be a symbolic link
// to anywhere. A place that is about to be written is made ready with PrepareFileUnder, which
// follows the links as the system will and holds the result to the same rule.

#include <QString>

#include <optional>

namespace SafePaths {
// The cleaned path of Relative inside Folder ("" gives Folder itself). nullopt, with the reason
// in *Why, when Relative is refused.
std::optional<QString> Under(const QString &Folder, const QString &Relative,
                             QString *Why = nullptr);

// The file Relative inside Root, ready to be written: the text is checked as Under does; Root
// is resolved (links followed); then each folder on the way, one level at a time, is created
// when missing and resolved, and must be Root or lie under the resolved Root (a link to a place
// inside stays allowed). The file itself must not be a link or a folder. The result is the
// resolved folder joined with the file's name, so a write through it cannot be led elsewhere
// by the links that were checked. *Created tells whether a folder had to be made. nullopt,
// with the reason in *Why, when the place is refused or a folder cannot be made (folders made
// before a refusal stay, all of them under Root).
std::optional<QString> PrepareFileUnder(const QString &Root, const QString &Relative,
                                        QString *Why = nullptr, bool *Created = nullptr);
} // namespace SafePaths
