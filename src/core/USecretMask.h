#pragma once
// Masking of secrets in texts that are shown or logged: request and answer texts of the web API
// (the request viewer, the log line of a broken answer). Passwords and keys must never appear
// there, whatever shape the text is in: a valid JSON document, one with repeated names, an
// answer cut in the middle, broken JSON, or JSON carried inside string values (escaped once or
// many times over).
//
// The text is read with a tolerant reader that does not need the text to be valid: every value
// of a pair whose name names a secret becomes "********" where it stands, and string values are
// read again inside (they may hold JSON themselves). What the reader could not take apart is
// checked afterwards: when something still looks like a secret name followed by a value that is
// not masked, the text is not understood well enough, and only its length is shown.

#include <QString>

// Whether a name names a secret: it contains PWD, PASSW or KEY in any case.
bool IsSecretKey(const QString &key);

// The text with the value of every secret pair replaced by "********" (empty and null values
// stay as they are: they hide nothing), or MaskedLengthText(text) when it cannot be masked with
// certainty. A text without secrets comes back unchanged, its formatting included.
QString MaskSecrets(const QString &text);

// What is shown instead of a text that could not be masked: its length only.
QString MaskedLengthText(const QString &text);

// The mask that replaces a secret value.
inline const QString kSecretMask = QStringLiteral("********");
