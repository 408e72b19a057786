#pragma once

#include <QObject>
#include <functional>

#include "awaysources.h"
#include "core/awaywatch.h"
#include "core/reminders.h"

class QSystemTrayIcon;
class QWidget;

namespace ravell {

class Tracker;

// Binds the away watch and the reminders to the desktop: the idle source,
// logind's sleep signal, the question dialog and desktop notifications
// (org.freedesktop.Notifications, else the tray icon's balloon). Clicking a
// reminder shows the main window.
class AwayShell : public QObject, private AwayUi, private Notifier {
  Q_OBJECT
 public:
  AwayShell(Tracker& tracker, QWidget* window, QSystemTrayIcon* tray,
            std::function<void()> show_window);
  ~AwayShell() override;

 private slots:
  void ActionInvoked(uint id, const QString& action);

 private:
  void AbsencePending() override;
  std::optional<AwayReply> AskAway(const AwayQuestion& question) override;
  void Notify(const QString& text) override;
  void SendNotification(const QString& text);
  void TrayMessage(const QString& text);

  Tracker& tracker_;
  QWidget* window_;
  QSystemTrayIcon* tray_;
  std::function<void()> show_window_;
  DesktopIdleSource idle_;
  bool ask_queued_ = false;
  uint notification_id_ = 0;
};

}  // namespace ravell
