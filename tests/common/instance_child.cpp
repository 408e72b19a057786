// Takes a program folder as a real second process would, for the instance
// tests: prints the outcome ("owner", "other-active", "other-silent"), and as
// the owner prints "activated" for every later start, until killed.
//
//   instance_child <program folder> <program>
#include <QCoreApplication>
#include <cstdio>

#include "common/programinstance.h"

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  if (argc != 3) return 2;
  ravell::ProgramInstance instance(QString::fromLocal8Bit(argv[1]),
                                   QString::fromLocal8Bit(argv[2]));
  const auto say = [](const char* text) {
    std::printf("%s\n", text);
    std::fflush(stdout);
  };
  switch (instance.TakeFolder()) {
    case ravell::ProgramInstance::Claim::kOwner:
      break;
    case ravell::ProgramInstance::Claim::kOtherActive:
      say("other-active");
      return 0;
    case ravell::ProgramInstance::Claim::kOtherSilent:
      say("other-silent");
      return 1;
  }
  QObject::connect(&instance, &ravell::ProgramInstance::ActivationRequested, &app,
                   [&] { say("activated"); });
  say("owner");
  return app.exec();
}
