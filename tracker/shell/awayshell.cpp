/*
 * Connects the tracker's away watch and reminders to the desktop: it registers itself as their UI
 * and notifier and registers the idle source, and the destructor takes all of these back. An
 * absence is asked about through a queued call back into AskPending. That shows AwayDialog, and
 * for the other-task answer a TaskDialog, looping until an answer stands. Reminders go to a
 * desktop notification server over the session bus when one owns the name, else to the tray
 * balloon. The returned notification id is kept, so the next reminder replaces it and a click on
 * it shows the window.
 */
#include "awayshell.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QPointer>
#include <QSystemTrayIcon>
#include <QTimer>

#include "app/tracker.h"
#include "awaydialog.h"
#include "planningdialogs.h"
#include "taskdialog.h"
#include "widgets/bringtofront.h"

namespace ravell {
namespace {

const QString kNotifications = QStringLiteral("org.freedesktop.Notifications");
const QString kNotificationsPath = QStringLiteral("/org/freedesktop/Notifications");
// Bound on the name check so a stalled bus still yields an answer, after which the tray balloon is
// used.
constexpr int kBusTimeoutMs = 2000;

}  // namespace

AwayShell::AwayShell(Tracker& tracker, QWidget* window, QSystemTrayIcon* tray,
                     std::function<void()> show_window)
    : QObject(window),
      tracker_(tracker),
      window_(window),
      tray_(tray),
      show_window_(std::move(show_window)) {
  tracker_.away().SetUi(this);
  tracker_.away().SetIdleSource(&idle_);
  tracker_.reminders().SetNotifier(this);
  // Connected only while sleep detection is on, following the option.
  auto* sleep = new SleepSignals(tracker_.away(), this);
  tracker_.away().SetSleepListener([sleep](bool on) { sleep->Listen(on); });
  // Matched by the slot's signature (uint, string), the arguments of the ActionInvoked signal.
  QDBusConnection::sessionBus().connect(kNotifications, kNotificationsPath, kNotifications,
                                        QStringLiteral("ActionInvoked"), this,
                                        SLOT(ActionInvoked(uint, QString)));
  connect(tray_, &QSystemTrayIcon::messageClicked, this, [this] { show_window_(); });
}

AwayShell::~AwayShell() {
  // The tracker outlives the window in tests.
  tracker_.away().SetUi(nullptr);
  tracker_.away().SetIdleSource(nullptr);
  tracker_.away().SetSleepListener(nullptr);
  tracker_.reminders().SetNotifier(nullptr);
}

void AwayShell::AbsencePending() {
  // Asked from the event loop, not from inside the tick that noticed it.
  if (ask_queued_) return;
  // The flag folds every call made before the timer fires into a single ask.
  ask_queued_ = true;
  QTimer::singleShot(0, this, [this] {
    ask_queued_ = false;
    tracker_.away().AskPending();
  });
}

std::optional<AwayReply> AwayShell::AskAway(const AwayQuestion& question) {
  for (;;) {
    // QPointer because exec runs a nested event loop in which the parent window, and the dialog
    // with it, may be destroyed.
    QPointer<AwayDialog> dialog = new AwayDialog(question, window_);
    // Also from the tray: the question comes to the front, the window stays as it is.
    QTimer::singleShot(0, dialog, [] { BringToFront(nullptr); });
    const int result = dialog->exec();
    if (!dialog) return std::nullopt;  // shut down meanwhile
    delete dialog;
    switch (result) {
      case AwayDialog::kDiscard:
        return AwayReply{AbsenceAnswer::kDiscard, {}, {}};
      case AwayDialog::kStop:
        return AwayReply{AbsenceAnswer::kStopAtStart, {}, {}};
      case AwayDialog::kOther: {
        QPointer<TaskDialog> task = new TaskDialog(MakeTaskDialogHooks(tracker_), window_);
        task->SetMode(QStringLiteral("Add ToDo"));
        task->SetCaption(QStringLiteral("Record time away"));
        task->SetTaskText(QString());
        const int chosen = task->exec();
        if (!task) return std::nullopt;
        // Copied out before the dialog is deleted.
        const AwayReply reply{AbsenceAnswer::kRecordAsOther, task->ProjectText(), task->TaskText()};
        delete task;
        if (chosen == TaskDialog::kOk) return reply;
        break;  // no task chosen: the question again
      }
      // Any other result, kKeep among them, keeps the time.
      default:
        return AwayReply{AbsenceAnswer::kKeep, {}, {}};
    }
  }
}

void AwayShell::Notify(const QString& text) {
  QDBusConnection bus = QDBusConnection::sessionBus();
  if (!bus.isConnected()) {
    TrayMessage(text);
    return;
  }
  // Whether a notification server runs is asked without waiting: a hung bus
  // must not hold up the tick. No answer in time means the tray's balloon.
  QDBusMessage has_owner = QDBusMessage::createMethodCall(
      QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
      QStringLiteral("org.freedesktop.DBus"), QStringLiteral("NameHasOwner"));
  has_owner << kNotifications;
  // Parented to this shell, so it is freed with the shell if no answer comes; otherwise the
  // handler frees it.
  auto* asked = new QDBusPendingCallWatcher(bus.asyncCall(has_owner, kBusTimeoutMs), this);
  connect(asked, &QDBusPendingCallWatcher::finished, this,
          [this, text](QDBusPendingCallWatcher* w) {
            const QDBusPendingReply<bool> reply = *w;
            w->deleteLater();
            // An invalid reply covers a timeout, a bus error and a reply of the wrong type.
            if (reply.isValid() && reply.value()) {
              SendNotification(text);
            } else {
              TrayMessage(text);
            }
          });
}

void AwayShell::TrayMessage(const QString& text) {
  if (QSystemTrayIcon::supportsMessages() && tray_->isVisible()) {
    tray_->showMessage(QStringLiteral("Ravell"), text, QSystemTrayIcon::Information);
  }
}

void AwayShell::SendNotification(const QString& text) {
  // The arguments follow the Notify method: app name, id to replace (0 asks for a new one), icon,
  // summary, body, actions as key and label pairs, hints, and -1 to let the server choose how long
  // it stays.
  QDBusMessage call = QDBusMessage::createMethodCall(kNotifications, kNotificationsPath,
                                                     kNotifications, QStringLiteral("Notify"));
  // The reminder before is replaced, not piled up.
  call << QStringLiteral("Ravell") << notification_id_ << QStringLiteral("ravell")
       << QStringLiteral("Ravell") << text
       << QStringList{QStringLiteral("default"), QStringLiteral("Show Ravell")} << QVariantMap()
       << -1;
  auto* watcher = new QDBusPendingCallWatcher(QDBusConnection::sessionBus().asyncCall(call), this);
  connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* w) {
    const QDBusPendingReply<uint> reply = *w;
    // A failed call leaves the old id, so the next reminder again tries to replace that one.
    if (reply.isValid()) notification_id_ = reply.value();
    w->deleteLater();
  });
}

void AwayShell::ActionInvoked(uint id, const QString&) {
  // Id 0 is refused because notification_id_ is still 0 before any server has answered.
  if (id != 0 && id == notification_id_) show_window_();
}

}  // namespace ravell
