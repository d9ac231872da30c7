/*
 * Reads environment variables and collects the missing names, so one message can list them
 * together.
 */
#include "TestEnv.h"

namespace TestEnv {

QString required(const char *name, QStringList *missing) {
  const QString value = qEnvironmentVariable(name);
  if (value.isEmpty())
    *missing << QString::fromLatin1(name);
  return value;
}

} // namespace TestEnv
