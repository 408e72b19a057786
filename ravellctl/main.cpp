// ravellctl: controls the running tracker from the command line.
#include <QCoreApplication>
#include <cstdio>

#include "ctl.h"

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  // The bytes as given: QCoreApplication::arguments() would decode names
  // that are not UTF-8 lossily.
  QByteArrayList arguments;
  for (int i = 1; i < argc; ++i) arguments << QByteArray(argv[i]);
  QString problem;
  const std::optional<ravell::CtlCommand> command = ravell::ParseCtlArguments(arguments, &problem);
  if (!command) {
    std::fprintf(stderr, "ravellctl: %s\n\n%s", problem.toLocal8Bit().constData(),
                 ravell::CtlUsage().constData());
    return ravell::kCtlUsage;
  }
  if (command->verb == ravell::CtlCommand::Verb::kHelp) {
    std::fputs(ravell::CtlUsage().constData(), stdout);
    return ravell::kCtlDone;
  }
  return ravell::RunCtl(*command, QCoreApplication::applicationDirPath());
}
