#pragma once

#include <QByteArray>
#include <QDBusConnection>
#include <QDBusContext>
#include <QObject>
#include <QVariantMap>

#include "trackercontrol.h"

namespace ravell {

// The tracker's control interface on the session bus (common/controlbus.h):
// object kControlPath, interface kControlInterface. Names travel as bytes
// ("ay"), times as time texts (H:MM:SS), money as money texts. A refusal or
// an error answers with the D-Bus error kControlRefused or kControlFailed
// and the text the window would show.
class ControlService : public QObject, protected QDBusContext {
  Q_OBJECT
  Q_CLASSINFO("D-Bus Interface", "org.ravell.Tracker")

 public:
  ControlService(TrackerControl& control, DayLog& log, QObject* parent = nullptr);

  // Puts the object on the bus under the folder's own name and, while no
  // other tracker has it, the well-known kControlService (a later tracker
  // waits in line for it). False when there is no bus or the folder's name
  // is taken; the tracker then runs without the interface.
  bool Register(QDBusConnection bus, const QString& program_folder);

 public slots:
  void Start(const QByteArray& task, const QByteArray& project);
  void Pause();
  // how: "create" (the pause becomes a record of task and project),
  // "cancel" (the pause counts as work) or "skip" (the pause is dropped).
  void ResolvePause(const QString& how, const QByteArray& task, const QByteArray& project);
  void Stop();
  // index: the task list's item, 0 first.
  void Switch(int index);
  // By name; an empty project: the one project that has the task.
  void SwitchTo(const QByteArray& task, const QByteArray& project);
  void Insert(const QByteArray& task, const QByteArray& project, const QString& start,
              const QString& end);
  // state ("stopped", "running", "paused"), task, project (ay), time,
  // earnings, day_time, day_earnings, and tasks: one a{sv} per item of the
  // task list with task, project, time, plan, rate, earnings, state.
  QVariantMap Status();

 signals:
  void StateChanged(const QString& state, const QByteArray& task, const QByteArray& project);

 private:
  void Call(const std::function<void()>& command);
  void NoteState();

  TrackerControl& control_;
  QString state_;
  QByteArray task_;
  QByteArray project_;
};

}  // namespace ravell
