// tesvar_ini: sets one key of a settings file the way the program writes it, for installation
// scripts (the demo command). The value is read from standard input (its first line), so that
// a credential never appears on a command line.
//
//   tesvar_ini FILE set KEY            stores the value as it is
//   tesvar_ini FILE set-scrambled KEY  stores the value scrambled, as credentials are stored

#include "SettingsFile.h"
#include "UCiphers.h"

#include <QCoreApplication>
#include <QFile>
#include <QTextStream>
#include <cstdio>

int main(int argc, char *argv[]) {
  QCoreApplication app(argc, argv);
  const QStringList args = QCoreApplication::arguments();
  if (args.size() != 4 || (args[2] != "set" && args[2] != "set-scrambled")) {
    std::fputs("usage: tesvar_ini FILE set|set-scrambled KEY  (value on standard input)\n", stderr);
    return 2;
  }
  QFile in;
  if (!in.open(stdin, QIODevice::ReadOnly)) {
    std::fputs("tesvar_ini: cannot read standard input\n", stderr);
    return 1;
  }
  QString value = QString::fromUtf8(in.readLine());
  while (value.endsWith('\n') || value.endsWith('\r'))
    value.chop(1);
  if (args[2] == "set-scrambled")
    value = ScrambleText(kScrambleSettingsVariant, value);

  // The file keeps its encoding and line ends, and becomes readable by its owner only.
  TSettingsFile file;
  file.Load(args[1]);
  file.Set(args[3], value);
  if (!file.Save()) {
    std::fprintf(stderr, "tesvar_ini: cannot write %s\n", qUtf8Printable(args[1]));
    return 1;
  }
  return 0;
}
