#pragma once
// The client identity file of the tests: the pairs of the test client and the sealed file that
// the options object reads from the working folder at start-up.

#include "JsonFacade.h"

#include <QByteArray>
#include <QString>

namespace TestIdentity {

// The application key of the tests' installations (what Tesvar.ini gives App_Options->RC4_Key).
inline const QString AppKey = QStringLiteral("MDEyMzQ1Njc4OWFiY2RlZg==");

// The server day key of client 27.
inline const QString ServerDayKey = QStringLiteral("IUxCUm1fNEJIQ1kqOGUxcg==");

// The pairs of client 27, licence 2701, every one a string, in the order the server writes
// them; the client's name and the administrator's password are the test's own.
TJSON client27(const QString &clientName, const QString &pwd);
// text enciphered under key; the program stops when that fails (a broken fixture).
QString enciphered(const QString &text, const QString &key);
// The bytes of an identity file holding jsonText under key, as our server issues it; the
// program stops when key cannot seal it (a broken fixture).
QByteArray sealed(const QString &jsonText, const QString &key);
// jsonText sealed under key as the identity file of the working folder, created 0600. Fails
// the running test when it cannot be written.
void writeFile(const QString &jsonText, const QString &key);

} // namespace TestIdentity
