#pragma once

#include <QObject>
#include <QString>
#include <memory>
#include <optional>

#include "core/awaywatch.h"

class QDBusPendingCallWatcher;

namespace ravell {

// The desktop's idle time over the session bus: GNOME's idle monitor or the
// screen saver interface of KDE and others. The call goes out on one tick
// and its answer is read on the next, so a slow service never holds up the
// window; the reading is at most a tick old.
class DBusIdleSource : public QObject, public IdleSource {
  Q_OBJECT
 public:
  enum class Kind { kMutter, kScreenSaver };
  explicit DBusIdleSource(Kind kind, QObject* parent = nullptr);
  std::optional<qint64> IdleMs() override;
  // Whether the service answers now (asked once, at start).
  bool Answers();

 private:
  void Ask();
  Kind kind_;
  std::optional<qint64> last_;
  QDBusPendingCallWatcher* waiting_ = nullptr;
};

// The best source the desktop offers, or null when none: on X11 the screen
// saver extension of the X server; under Wayland, or when that is missing,
// GNOME's idle monitor, then the freedesktop screen saver. name: which one.
std::unique_ptr<IdleSource> MakeIdleSource(QString* name);

// Finds the desktop's source when first asked, so a desktop is not probed
// unless a feature needs its idle time.
class DesktopIdleSource : public IdleSource {
 public:
  std::optional<qint64> IdleMs() override {
    if (!probed_) {
      probed_ = true;
      QString name;
      source_ = MakeIdleSource(&name);
    }
    return source_ ? source_->IdleMs() : std::nullopt;
  }

 private:
  bool probed_ = false;
  std::unique_ptr<IdleSource> source_;
};

// logind's PrepareForSleep on the system bus, handed to the away watch while
// listening (sleep detection is on).
class SleepSignals : public QObject {
  Q_OBJECT
 public:
  SleepSignals(AwayWatch& watch, QObject* parent = nullptr);
  void Listen(bool on);
  bool connected() const { return connected_; }

 private slots:
  void PrepareForSleep(bool going);

 private:
  AwayWatch& watch_;
  bool connected_ = false;
};

}  // namespace ravell
