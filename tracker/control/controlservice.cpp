/*
 * Exposes TrackerControl on the session bus. Each slot turns byte names into text with
 * FromFileText and runs its command through Call, where a ControlError becomes a D-Bus error
 * reply. The service caches the last state, task and project it reported. DayLog change signals
 * and the end of every command lead to NoteState, which emits StateChanged only when that triple
 * differs from the cache. Status flattens ControlStatus into variant maps, with one nested map per
 * task-list item.
 */
#include "controlservice.h"

#include <QDBusConnectionInterface>
#include <QDBusMetaType>

#include "common/controlbus.h"
#include "common/textcodec.h"

namespace ravell {
namespace {

// A marker of kNone maps to an empty string, so an idle item reports its state as "".
QString MarkerText(TaskMarker marker) {
  switch (marker) {
    case TaskMarker::kRunning:
      return QStringLiteral("running");
    case TaskMarker::kPaused:
      return QStringLiteral("paused");
    case TaskMarker::kNone:
      break;
  }
  return QString();
}

}  // namespace

ControlService::ControlService(TrackerControl& control, DayLog& log, QObject* parent)
    : QObject(parent), control_(control) {
  // Registers the list-of-maps type with the D-Bus type system so that Status can marshal its
  // tasks entry as an array of a{sv}.
  qDBusRegisterMetaType<QList<QVariantMap>>();
  // Every change of state passes one of these: markers move, totals recount.
  connect(&log, &DayLog::StatusChanged, this, &ControlService::NoteState);
  connect(&log, &DayLog::ItemChanged, this, &ControlService::NoteState);
  connect(&log, &DayLog::ItemsChanged, this, &ControlService::NoteState);
  // Seeds the cache with the current state, so the first NoteState emits only if something has
  // changed since construction.
  const ControlStatus status = control_.Status();
  state_ = StateText(status.state);
  task_ = ToFileText(status.task);
  project_ = ToFileText(status.project);
}

bool ControlService::Register(QDBusConnection bus, const QString& program_folder) {
  if (!bus.isConnected()) return false;
  // Exports every public slot and signal of this object at kControlPath; if that fails, the
  // service stays off the bus.
  if (!bus.registerObject(QLatin1String(kControlPath), this,
                          QDBusConnection::ExportAllSlots | QDBusConnection::ExportAllSignals)) {
    return false;
  }
  QDBusConnectionInterface* names = bus.interface();
  // The folder's own name is requested with no queueing and no replacement. A second tracker in
  // the same folder gets a reply other than ServiceRegistered, and Register returns false.
  const auto own = names->registerService(ControlServiceOf(program_folder),
                                          QDBusConnectionInterface::DontQueueService,
                                          QDBusConnectionInterface::DontAllowReplacement);
  if (!own.isValid() || own.value() != QDBusConnectionInterface::ServiceRegistered) return false;
  // The shared name is queued and its result is not checked. Register therefore returns true even
  // while another tracker holds the name and this one waits in line.
  names->registerService(QLatin1String(kControlService), QDBusConnectionInterface::QueueService,
                         QDBusConnectionInterface::DontAllowReplacement);
  return true;
}

void ControlService::Call(const std::function<void()>& command) {
  try {
    command();
  } catch (const ControlError& e) {
    // Only a D-Bus caller gets an error reply; when the slot is called directly from C++, the
    // ControlError is dropped.
    if (calledFromDBus()) {
      sendErrorReply(QLatin1String(e.kind() == ControlError::Kind::kRefused ? kControlRefused
                                                                            : kControlFailed),
                     ShownText(e.message()));
    }
  }
  // Runs after success and after a refusal alike, so a command that changed state without any
  // DayLog signal still announces the change.
  NoteState();
}

void ControlService::NoteState() {
  const ControlStatus status = control_.Status();
  const QString state = StateText(status.state);
  const QByteArray task = ToFileText(status.task);
  const QByteArray project = ToFileText(status.project);
  // Comparing against the cache means that several DayLog signals raised for one change produce a
  // single StateChanged.
  if (state == state_ && task == task_ && project == project_) return;
  state_ = state;
  task_ = task;
  project_ = project;
  emit StateChanged(state, task, project);
}

void ControlService::Start(const QByteArray& task, const QByteArray& project) {
  Call([&] { control_.Start(FromFileText(task), FromFileText(project)); });
}

void ControlService::Pause() {
  Call([&] { control_.Pause(); });
}

void ControlService::ResolvePause(const QString& how, const QByteArray& task,
                                  const QByteArray& project) {
  Call([&] {
    // Any other how text is refused before the control is touched; for example, "resume" gets
    // kControlRefused with that word quoted.
    if (how == QLatin1String("create")) {
      control_.ResolvePause(kCreateTask, FromFileText(task), FromFileText(project));
    } else if (how == QLatin1String("cancel")) {
      control_.ResolvePause(kCancelPause);
    } else if (how == QLatin1String("skip")) {
      control_.ResolvePause(kSkipThisTime);
    } else {
      throw ControlError(ControlError::Kind::kRefused,
                         QStringLiteral("A pause ends with \"create\", \"cancel\" or \"skip\", "
                                        "not \"%1\".")
                             .arg(how));
    }
  });
}

void ControlService::Stop() {
  Call([&] { control_.Stop(); });
}

void ControlService::Switch(int index) {
  Call([&] { control_.Switch(index); });
}

void ControlService::SwitchTo(const QByteArray& task, const QByteArray& project) {
  // FindTask refuses when there is no match or more than one, so Switch only ever receives an
  // index that was found.
  Call([&] { control_.Switch(control_.FindTask(FromFileText(task), FromFileText(project))); });
}

void ControlService::Insert(const QByteArray& task, const QByteArray& project, const QString& start,
                            const QString& end) {
  Call([&] { control_.Insert(FromFileText(task), FromFileText(project), start, end); });
}

QVariantMap ControlService::Status() {
  const ControlStatus status = control_.Status();
  QList<QVariantMap> tasks;
  for (const TaskItem& item : status.tasks) {
    // The item's total text is sent under the key earnings, unconverted.
    tasks << QVariantMap{{QStringLiteral("task"), ToFileText(item.task)},
                         {QStringLiteral("project"), ToFileText(item.project)},
                         {QStringLiteral("time"), item.time},
                         {QStringLiteral("plan"), item.plan},
                         {QStringLiteral("rate"), item.rate},
                         {QStringLiteral("earnings"), item.total},
                         {QStringLiteral("state"), MarkerText(item.marker)}};
  }
  return {{QStringLiteral("state"), StateText(status.state)},
          {QStringLiteral("task"), ToFileText(status.task)},
          {QStringLiteral("project"), ToFileText(status.project)},
          {QStringLiteral("time"), status.time},
          {QStringLiteral("earnings"), status.earnings},
          {QStringLiteral("day_time"), status.day_time},
          {QStringLiteral("day_earnings"), status.day_earnings},
          {QStringLiteral("tasks"), QVariant::fromValue(tasks)}};
}

}  // namespace ravell
