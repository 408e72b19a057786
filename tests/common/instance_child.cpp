// Takes a program folder as a real second process would, for the instance
// tests: prints the outcome ("owner", "other-active", "other-silent"), and as
// the owner prints "activated" for every later start, until killed.
//
//   instance_child <program folder> <program> [early]
//
// With "early" the lock is taken before the application object exists, as
// the reporter takes it.
#include <QCoreApplication>
#include <cstdio>
#include <cstring>

#include "common/programinstance.h"

int main(int argc, char** argv) {
  if (argc != 3 && argc != 4) return 2;
  QCoreApplication::setApplicationName(QString::fromLocal8Bit(argv[2]));
  ravell::ProgramInstance instance(QString::fromLocal8Bit(argv[1]),
                                   QString::fromLocal8Bit(argv[2]));
  if (argc == 4 && std::strcmp(argv[3], "early") == 0 && !instance.LockEarly()) return 3;
  QCoreApplication app(argc, argv);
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
