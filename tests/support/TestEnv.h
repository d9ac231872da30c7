#pragma once
// The variables through which the test scripts hand their servers over (webapi.env, ftp.env):
// a test that needs one names every variable that is missing, then fails.

#include <QString>
#include <QStringList>

namespace TestEnv {
// The variable's value; its name added to *missing when it is unset or empty.
QString required(const char *name, QStringList *missing);
} // namespace TestEnv
