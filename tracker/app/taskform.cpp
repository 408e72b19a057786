/*
 * Implements the task dialog's rules without widgets. kModes ties each Mode to the text SetMode
 * matches and the caption shown. CheckNames trims and validates the names, and Confirm hands an
 * accepted OK to the matching hook. LinkedInterval keeps start, end and delta consistent through
 * the static helpers WholeSeconds, Plus and Between, which drop milliseconds and wrap at midnight.
 */
#include "taskform.h"

#include <iterator>

#include "common/names.h"
#include "planning/projectlist.h"

namespace ravell {
namespace {

struct ModeInfo {
  const char* text;
  const char* caption;
};

// Indexed by TaskForm::Mode.
constexpr ModeInfo kModes[] = {
    {"New", "New task"},       {"Insert", "Insert record"}, {"Pause", "Create pause task"},
    {"Add ToDo", "Add To Do"}, {"Change", "Change record"},
};

// Added by Between to turn a negative difference into the wrapped one.
constexpr int kSecondsPerDay = 24 * 60 * 60;

}  // namespace

// Every target for which UsesNotes holds shares one limit; all other targets get 0.
qsizetype NameBytesKept(StorageTarget target) { return UsesNotes(target) ? kNotesNameBytes : 0; }

bool TaskForm::SetMode(const QString& text) {
  // The first matching text wins; with no match mode_ keeps its value.
  for (int i = 0; i < static_cast<int>(std::size(kModes)); ++i) {
    if (text == QLatin1String(kModes[i].text)) {
      mode_ = static_cast<Mode>(i);
      return true;
    }
  }
  return false;
}

QString TaskForm::ModeText() const { return QLatin1String(kModes[static_cast<int>(mode_)].text); }

QString TaskForm::Caption() const { return QLatin1String(kModes[static_cast<int>(mode_)].caption); }

QString TaskForm::ConfirmCaption() const {
  return shows_change_buttons() ? QStringLiteral("Change") : QStringLiteral("Create task");
}

QString TaskForm::CancelCaption() const {
  return shows_change_buttons() ? QStringLiteral("Cancel") : QStringLiteral("Cancel pause");
}

TaskForm::NameCheck TaskForm::CheckNames(const QString& project, const QString& task) const {
  NameCheck check;
  check.project = TypedName(project);
  check.task = TypedName(task);
  // The project is checked first. The task is checked only if the project passes, so field names
  // the task only when the problem came from it.
  check.problem =
      ProjectList::NameProblem(check.project, hooks_.max_name_bytes, NameSubject::kTaskOrProject);
  if (check.problem.isEmpty()) {
    check.problem = NameProblem(check.task, NameSubject::kTaskOrProject, hooks_.max_name_bytes);
    check.field = Field::kTask;
  }
  return check;
}

QString TaskForm::IntervalProblem(QTime start, QTime end) {
  // Equal times pass as a zero-length record. There is no midnight wrap here: start 23:50 with end
  // 00:10 is refused.
  if (end >= start) return {};
  return QStringLiteral("A record cannot end before it starts.");
}

void TaskForm::Confirm(const QString& project, const QString& task, QTime start, QTime end) const {
  switch (mode_) {
    case Mode::kNew:
      if (hooks_.new_task) hooks_.new_task(project, task);
      break;
    case Mode::kInsert:
      if (hooks_.insert_task) hooks_.insert_task(project, task, start, end);
      break;
    case Mode::kPause:
    case Mode::kAddToDo:
    case Mode::kChange:
      break;
  }
}

void LinkedInterval::Set(QTime start, QTime end) {
  start_ = TaskForm::WholeSeconds(start);
  end_ = TaskForm::WholeSeconds(end);
  delta_ = TaskForm::Between(start_, end_);
}

void LinkedInterval::StartEntered(QTime start) {
  start = TaskForm::WholeSeconds(start);
  // Re-entering the same start leaves end and delta as they are.
  if (start == start_) return;
  start_ = start;
  end_ = TaskForm::Plus(start_, delta_);
  // Plus wraps, so start 23:00 with delta 02:00 gives end 01:00, and Between returns 02:00 again.
  delta_ = TaskForm::Between(start_, end_);
}

void LinkedInterval::EndEntered(QTime end) {
  end_ = TaskForm::WholeSeconds(end);
  // An end before the start wraps: start 22:00 and end 01:00 give delta 03:00.
  delta_ = TaskForm::Between(start_, end_);
}

void LinkedInterval::DeltaEntered(QTime delta) {
  delta_ = TaskForm::WholeSeconds(delta);
  end_ = TaskForm::Plus(start_, delta_);
}

QTime TaskForm::WholeSeconds(QTime time) {
  // An invalid time counts as midnight, and valid times lose their milliseconds.
  if (!time.isValid()) return QTime(0, 0);
  return QTime(time.hour(), time.minute(), time.second());
}

QTime TaskForm::Plus(QTime start, QTime delta) { return start.addSecs(QTime(0, 0).secsTo(delta)); }

QTime TaskForm::Between(QTime start, QTime end) {
  int seconds = start.secsTo(end);
  // Start 23:30 and end 00:15 give secsTo = -83700, and adding 86400 gives 2700 seconds, that is
  // 00:45.
  if (seconds < 0) seconds += kSecondsPerDay;
  return QTime(0, 0).addSecs(seconds);
}

}  // namespace ravell
