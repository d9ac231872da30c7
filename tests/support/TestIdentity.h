#pragma once
// The client identity file of the tests: the pairs of the test client and the enciphered file
// that the options object reads from the working folder at start-up.

#include "JsonFacade.h"

#include <QString>

namespace TestIdentity {

// The server day key of client 27.
inline const QString ServerDayKey = QStringLiteral("IUxCUm1fNEJIQ1kqOGUxcg==");

// The pairs of client 27, licence 2701, every one a string, in the order the server writes
// them; the client's name and the administrator's password are the test's own.
TJSON client27(const QString &clientName, const QString &pwd);
// text enciphered under key; the program stops when that fails (a broken fixture).
QString enciphered(const QString &text, const QString &key);
// jsonText enciphered under key as the identity file of the working folder. Fails the running
// test when it cannot be written.
void writeFile(const QString &jsonText, const QString &key);

} // namespace TestIdentity
