#pragma once

#include <QByteArray>
#include <QByteArrayList>
#include <QString>
#include <QVariantMap>
#include <optional>

namespace ravell {

// What scripts can rely on.
enum CtlExit {
  kCtlDone = 0,
  kCtlRefused = 1,    // the command does not apply now; the tracker did nothing
  kCtlUsage = 2,      // the command line is wrong
  kCtlNoTracker = 3,  // no tracker runs (of the folder), or there is no session bus
  kCtlFailed = 4,     // the tracker ran the command and reported an error
};

struct CtlCommand {
  enum class Verb { kHelp, kStart, kPause, kResume, kStop, kToggle, kSwitch, kStatus, kList };
  Verb verb = Verb::kHelp;
  // Names are the arguments' bytes, passed on unchanged.
  QByteArray task;
  QByteArray project;
  // resume: "skip", "cancel" or "create".
  QString resume = QStringLiteral("skip");
  // switch N: the task list's item, 0 first; -1 when switching by name.
  int index = -1;
  bool json = false;
  // --folder: the tracker of this program folder only.
  QByteArray folder;
};

// The arguments after the program's name; nullopt with *problem set when
// they make no command.
std::optional<CtlCommand> ParseCtlArguments(const QByteArrayList& arguments, QString* problem);

QByteArray CtlUsage();

// Output of "status" and "list" from the control interface's Status().
// Names come out as their bytes; in JSON a byte that is not UTF-8 is written
// as the escape \udcXX (XX its value), the code the tracker holds it in, so
// a reader that decodes with "surrogateescape" gets the byte back.
QByteArray StatusLine(const QVariantMap& status);
QByteArray StatusJson(const QVariantMap& status);
QByteArray ListLines(const QVariantMap& status);

// Runs the command against the running tracker; prints its output to
// stdout and why it did not go through to stderr. Gives the exit status.
int RunCtl(const CtlCommand& command, const QString& own_folder);

}  // namespace ravell
