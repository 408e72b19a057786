#pragma once

#include <QList>
#include <QString>
#include <functional>

#include "common/error.h"
#include "core/daylog.h"
#include "core/tasksession.h"
#include "routedmessages.h"

namespace ravell {

class Tracker;

// Why a command from outside did not go through; message() is what the
// window would have said.
class ControlError : public Error {
 public:
  enum class Kind {
    kRefused,  // the command does not apply now; nothing was done
    kFailed,   // it ran and the tracker reported an error on the way
  };
  ControlError(Kind kind, QString message) : Error(std::move(message)), kind_(kind) {}
  Kind kind() const { return kind_; }

 private:
  Kind kind_;
};

// The tracker as a command from outside sees it.
struct ControlStatus {
  SessionState state = SessionState::kStopped;
  // The running or paused task; empty when stopped.
  QString task;
  QString project;
  QString time = QStringLiteral("0:00:00");  // the task's time today
  QString earnings = QStringLiteral("0.00");
  QString day_time = QStringLiteral("0:00:00");  // all of today's work
  QString day_earnings = QStringLiteral("0.00");
  QList<TaskItem> tasks;  // the task list in its order
};

QString StateText(SessionState state);

// The tracker's commands for callers outside its windows (the control
// interface on the session bus). Each runs the very operation a window runs,
// after the checks the window makes first (a disabled button, the task
// dialog's name rules), and never shows a message: what would be shown is
// thrown as a ControlError instead.
class TrackerControl {
 public:
  // busy: a window waits for the user (a modal dialog is open), so commands
  // wait as the window's own do.
  TrackerControl(Tracker& tracker, RoutedMessages& messages, std::function<bool()> busy = {});

  // As "New" in the task dialog: empty names get the dialog's defaults, and
  // a named project gets the task in its to-do tree.
  void Start(const QString& task, const QString& project);
  void Pause();
  // As the pause dialog's buttons; task and project only for Create task.
  void ResolvePause(PauseOutcome how, const QString& task = QString(),
                    const QString& project = QString());
  void Stop();
  // To the task list's item at index (0 first), as "Switch to..." does.
  void Switch(int index);
  // The index of the task list's item of that task; an empty project finds
  // the task of any project when only one has it.
  int FindTask(const QString& task, const QString& project) const;
  // A record of today from start to end (time texts, H:MM:SS), as "Insert
  // to log" does.
  void Insert(const QString& task, const QString& project, const QString& start,
              const QString& end);

  ControlStatus Status() const;

 private:
  void CheckNotBusy() const;
  void CheckStartAllowed() const;
  // Runs the operation; what it shows or throws becomes a kFailed error.
  void Run(const std::function<void()>& operation);

  Tracker& tracker_;
  RoutedMessages& messages_;
  std::function<bool()> busy_;
};

}  // namespace ravell
