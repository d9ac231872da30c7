#pragma once
// The JSON texts the system stores and sends, over nlohmann::ordered_json: pairs keep the
// order in which they were written, so "append a pair at the end" means what it says.
// Qt's JSON classes sort keys and must never write such a text.

#include <QString>
#include <nlohmann/json.hpp>

using TJSON = nlohmann::ordered_json;

namespace Json {
// Parses a whole text. False, and out left untouched, when the text is not JSON. Never throws.
bool Parse(const QString &text, TJSON &out);
// Compact text (no blanks), UTF-8 characters kept as they are.
QString Dump(const TJSON &value);
// The value text of a scalar: the characters of a string, the literal of a number, "true" or
// "false"; the compact text of an array or object; empty for null.
QString ValueText(const TJSON &value);
inline std::string Key(const QString &key) { return key.toStdString(); }
} // namespace Json
