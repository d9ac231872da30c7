// The demo's seed program: in an installation's working folder (the current directory, with
// Tesvar.ini and the organisation's identity file) it prepares the local database as the
// administration module's "Локальная база данных" does, registers this computer as a workplace
// of the organisation, stores an estimator's construction object, calculation and estimate,
// and prints the estimator's name and password on standard output for the demo script. No
// window is shown: it runs on Qt's offscreen platform and prints the messages it would have
// shown. Exit status 0 on success, 1 when a step failed (the log is in Tesvar_Demo_Seed.log).

#include "UDemoSeed.h"
#include "ULogStrings.h"
#include "UPrompts.h"

#include <QGuiApplication>

#include <cstdio>

int main(int argc, char *argv[]) {
  // The engine's tables draw nothing, but some carry colours and fonts: a GUI application
  // without a screen.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
    qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  if (argc > 1) {
    std::fputs("tesvar_demo_seed: takes no arguments; run it in the demo's working folder\n",
               stderr);
    return 2;
  }
  // A message is printed and given its first button (OK, or Yes to "create the database?").
  Prompts::SetShower([](const TPromptRequest &request) {
    std::fprintf(stderr, "tesvar_demo_seed: %s\n",
                 qUtf8Printable(QString(request.Text).replace(u'\r', u' ')));
    TPromptAnswer answer;
    if (!request.Buttons.isEmpty())
      answer.Button = request.Buttons.first();
    return answer;
  });

  int status = 0;
  {
    TDemoSeed seed;
    TDemoSeedResult result;
    QString why;
    if (seed.Run(result, why)) {
      std::printf("Сметчик: %s\nПароль: %s\nОбъект строительства: %s\nОбъектов в смете: %d "
                  "(рассчитано %d)\n",
                  qUtf8Printable(result.UserFIO), qUtf8Printable(result.Password),
                  qUtf8Printable(result.ObjectName), result.Objects, result.Calculated);
    } else {
      std::fprintf(stderr, "tesvar_demo_seed: %s (журнал: Tesvar_Demo_Seed.log)\n",
                   qUtf8Printable(why));
      status = 1;
    }
    if (!seed.Log().Save(QStringLiteral("Tesvar_Demo_Seed.log")))
      std::fputs("tesvar_demo_seed: the log could not be saved\n", stderr);
  }
  Prompts::SetShower(TPromptHandler());
  return status;
}
