/*
 * Supplies the time since the user's last input, and the system's sleep signal. MakeIdleSource
 * picks a source once: the X screen saver extension outside Wayland, else a D-Bus idle service,
 * first Mutter's, then the freedesktop screen saver, each tried with one short blocking call. It
 * names the chosen source, or returns null with an empty name. The D-Bus source answers from its
 * last reply and asks again in the background, so each reading is one poll old. SleepSignals
 * passes logind's PrepareForSleep to the away watch while listening is on.
 */
#include "awaysources.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QGuiApplication>

// After Qt's headers: Xlib's macros (None, Bool, Status) clash with Qt's names.
#include <X11/Xlib.h>
#include <X11/extensions/scrnsaver.h>

namespace ravell {
namespace {

// The X server's time since the last input, from its screen saver extension.
class X11IdleSource : public IdleSource {
 public:
  // The info block is allocated once and filled by each query; if allocation fails, every reading
  // is empty.
  X11IdleSource(Display* display) : display_(display), info_(XScreenSaverAllocInfo()) {}
  ~X11IdleSource() override {
    if (info_) XFree(info_);
  }
  static bool Offered(Display* display) {
    int event_base = 0, error_base = 0;
    return display && XScreenSaverQueryExtension(display, &event_base, &error_base);
  }
  std::optional<qint64> IdleMs() override {
    if (!info_ || !XScreenSaverQueryInfo(display_, DefaultRootWindow(display_), info_)) {
      return std::nullopt;
    }
    // The extension reports idle time in milliseconds.
    return static_cast<qint64>(info_->idle);
  }

 private:
  Display* display_;
  XScreenSaverInfo* info_;
};

QDBusMessage IdleCall(DBusIdleSource::Kind kind) {
  if (kind == DBusIdleSource::Kind::kMutter) {
    return QDBusMessage::createMethodCall(QStringLiteral("org.gnome.Mutter.IdleMonitor"),
                                          QStringLiteral("/org/gnome/Mutter/IdleMonitor/Core"),
                                          QStringLiteral("org.gnome.Mutter.IdleMonitor"),
                                          QStringLiteral("GetIdletime"));
  }
  return QDBusMessage::createMethodCall(
      QStringLiteral("org.freedesktop.ScreenSaver"), QStringLiteral("/org/freedesktop/ScreenSaver"),
      QStringLiteral("org.freedesktop.ScreenSaver"), QStringLiteral("GetSessionIdleTime"));
}

std::optional<qint64> IdleOfReply(const QDBusMessage& reply) {
  // An error reply, a reply without arguments, a value that is not a number and a negative value
  // all give no reading.
  if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) {
    return std::nullopt;
  }
  bool ok = false;
  const qint64 ms = reply.arguments().constFirst().toLongLong(&ok);
  if (!ok || ms < 0) return std::nullopt;
  return ms;
}

}  // namespace

DBusIdleSource::DBusIdleSource(Kind kind, QObject* parent) : QObject(parent), kind_(kind) {}

bool DBusIdleSource::Answers() {
  // Once, at start, and briefly: a missing service answers at once.
  last_ = IdleOfReply(QDBusConnection::sessionBus().call(IdleCall(kind_), QDBus::Block, 500));
  return last_.has_value();
}

std::optional<qint64> DBusIdleSource::IdleMs() {
  // Hands back the reading from before this call, then starts the next poll.
  const std::optional<qint64> reading = last_;
  Ask();
  return reading;
}

void DBusIdleSource::Ask() {
  // At most one call in flight: a slow service skips polls instead of piling up calls, and last_
  // keeps its older reading meanwhile.
  if (waiting_) return;  // the last call has not come back yet
  waiting_ = new QDBusPendingCallWatcher(
      QDBusConnection::sessionBus().asyncCall(IdleCall(kind_), 2000), this);
  connect(waiting_, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* w) {
    // A failed reply empties last_, so the next reading reports no idle time.
    last_ = IdleOfReply(w->reply());
    w->deleteLater();
    waiting_ = nullptr;
  });
}

std::unique_ptr<IdleSource> MakeIdleSource(QString* name) {
  // Under Wayland the X server (if any) sees only its own clients' input.
  const bool wayland =
      !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY") || qgetenv("XDG_SESSION_TYPE") == "wayland";
  if (!wayland) {
    if (auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>()) {
      if (X11IdleSource::Offered(x11->display())) {
        *name = QStringLiteral("X11 screen saver extension");
        return std::make_unique<X11IdleSource>(x11->display());
      }
    }
  }
  if (QDBusConnection::sessionBus().isConnected()) {
    // Tried in this order; the first that answers is returned and the other is never created or is
    // destroyed here.
    for (const auto kind : {DBusIdleSource::Kind::kMutter, DBusIdleSource::Kind::kScreenSaver}) {
      auto source = std::make_unique<DBusIdleSource>(kind);
      if (source->Answers()) {
        *name = kind == DBusIdleSource::Kind::kMutter
                    ? QStringLiteral("org.gnome.Mutter.IdleMonitor")
                    : QStringLiteral("org.freedesktop.ScreenSaver");
        return source;
      }
    }
  }
  // No source: an empty name and null mean no idle time can be read.
  name->clear();
  return nullptr;
}

SleepSignals::SleepSignals(AwayWatch& watch, QObject* parent) : QObject(parent), watch_(watch) {}

void SleepSignals::Listen(bool on) {
  // A call with the state already in place does nothing; a failed connect leaves connected_ false,
  // so a later Listen(true) tries again.
  if (on == connected_) return;
  const QString service = QStringLiteral("org.freedesktop.login1");
  const QString path = QStringLiteral("/org/freedesktop/login1");
  const QString interface = QStringLiteral("org.freedesktop.login1.Manager");
  const QString name = QStringLiteral("PrepareForSleep");
  // logind's signal is on the system bus, not the session bus.
  QDBusConnection bus = QDBusConnection::systemBus();
  if (on) {
    connected_ = bus.connect(service, path, interface, name, this, SLOT(PrepareForSleep(bool)));
  } else {
    bus.disconnect(service, path, interface, name, this, SLOT(PrepareForSleep(bool)));
    connected_ = false;
  }
}

void SleepSignals::PrepareForSleep(bool going) { watch_.PrepareForSleep(going); }

}  // namespace ravell
