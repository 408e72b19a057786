#include "programinstance.h"

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QMetaMethod>
#include <QSocketNotifier>
#include <QStandardPaths>
#include <QThread>
#include <QTimer>
#include <cerrno>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "controlbus.h"

namespace ravell {

namespace {

constexpr char kRequest[] = "activate\n";
constexpr qsizetype kRequestSize = sizeof(kRequest) - 1;
// How long a later copy tries to reach the owner, which may be between taking
// the lock and listening, or busy.
constexpr int kReachOwnerMs = 5000;
constexpr int kConnectMs = 1000;

// The address of a socket file; false when the path is too long for one.
bool AddressOf(const QByteArray& path, sockaddr_un* address, socklen_t* length) {
  std::memset(address, 0, sizeof *address);
  address->sun_family = AF_UNIX;
  if (path.isEmpty() || static_cast<size_t>(path.size()) >= sizeof address->sun_path) return false;
  std::memcpy(address->sun_path, path.constData(), static_cast<size_t>(path.size()));
  *length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + path.size() + 1);
  return true;
}

}  // namespace

ProgramInstance::ProgramInstance(QString program_folder, QString program, QObject* parent)
    : QObject(parent), folder_(std::move(program_folder)), program_(std::move(program)) {}

ProgramInstance::~ProgramInstance() {
  // The socket goes before the lock: a copy that takes the lock next must not
  // see its new socket removed by this one's closing.
  StopListening();
  lock_.reset();
}

void ProgramInstance::StopListening() {
  delete accepting_;
  accepting_ = nullptr;
  if (server_ < 0) return;
  ::close(server_);
  server_ = -1;
  const QByteArray path = QFile::encodeName(SocketPath());
  struct stat st;
  if (::lstat(path.constData(), &st) == 0 && static_cast<quint64>(st.st_ino) == server_inode_ &&
      static_cast<quint64>(st.st_dev) == server_device_) {
    ::unlink(path.constData());
  }
}

QString ProgramInstance::LockPath() const {
  return folder_ + QStringLiteral("/.") + program_ + QStringLiteral(".lock");
}

QString ProgramInstance::SocketPath() const {
  // The user's own runtime folder: no other user can reach or take the name.
  QString runtime = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
  if (runtime.isEmpty()) runtime = QDir::tempPath();
  return runtime + QLatin1Char('/') + program_ + QLatin1Char('-') + ProgramFolderKey(folder_);
}

bool ProgramInstance::LockEarly() {
  lock_ = std::make_unique<QLockFile>(LockPath());
  lock_->setStaleLockTime(0);
  if (lock_->tryLock(0)) return true;
  lock_.reset();
  return false;
}

ProgramInstance::Claim ProgramInstance::TakeFolder() {
  if (lock_ && lock_->isLocked()) {
    Listen();
    return Claim::kOwner;
  }
  lock_ = std::make_unique<QLockFile>(LockPath());
  // Held for the whole run: only a dead owner makes it stale, never its age.
  lock_->setStaleLockTime(0);
  const QDeadlineTimer deadline(kReachOwnerMs);
  for (;;) {
    if (lock_->tryLock(0)) {
      Listen();
      return Claim::kOwner;
    }
    const bool held = lock_->error() == QLockFile::LockFailedError;
    if (AskOwner()) return Claim::kOtherActive;
    if (!held) {
      // No lock can be taken here (a read-only folder): run as before, and
      // still answer later copies.
      Listen();
      return Claim::kOwner;
    }
    if (deadline.hasExpired()) return Claim::kOtherSilent;
    QThread::msleep(50);
  }
}

std::optional<int> ProgramInstance::TakeFolderOrExitStatus(MessageBoxes& messages,
                                                           const QString& title) {
  switch (TakeFolder()) {
    case Claim::kOwner:
      return std::nullopt;
    case Claim::kOtherActive:
      return 0;
    case Claim::kOtherSilent:
      break;
  }
  messages.Show(QStringLiteral("%1 already runs in %2 and does not answer.").arg(title, folder_),
                QString(), MsgIcon::kWarning, MsgButtons::kOk);
  return 1;
}

void ProgramInstance::Listen() {
  StopListening();
  const QByteArray path = QFile::encodeName(SocketPath());
  // Bound in a folder of the user's alone and made the user's alone before
  // it takes its name, so no one else can reach it meanwhile, whatever the
  // folder it goes into; taking the name replaces a socket left by a killed
  // owner (the lock makes the name ours).
  QByteArray made = path.left(path.lastIndexOf('/') + 1) + ".socket-XXXXXX";
  if (!::mkdtemp(made.data())) return;
  const QByteArray bound = made + "/s";
  sockaddr_un address;
  socklen_t length = 0;
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  struct stat st;
  const bool listening = fd >= 0 && AddressOf(bound, &address, &length) &&
                         ::bind(fd, reinterpret_cast<const sockaddr*>(&address), length) == 0 &&
                         ::chmod(bound.constData(), 0600) == 0 && ::listen(fd, 16) == 0 &&
                         ::lstat(bound.constData(), &st) == 0 &&
                         ::rename(bound.constData(), path.constData()) == 0;
  ::unlink(bound.constData());
  ::rmdir(made.constData());
  if (!listening) {
    const int error = errno;
    if (fd >= 0) ::close(fd);
    qWarning("Later copies cannot reach this one through %s: %s", path.constData(),
             std::strerror(error));
    return;
  }
  server_ = fd;
  server_inode_ = static_cast<quint64>(st.st_ino);
  server_device_ = static_cast<quint64>(st.st_dev);
  accepting_ = new QSocketNotifier(fd, QSocketNotifier::Read, this);
  connect(accepting_, &QSocketNotifier::activated, this, &ProgramInstance::Accept);
}

void ProgramInstance::Accept() {
  for (;;) {
    const int client = ::accept4(server_, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
    if (client < 0) {
      if (errno == EINTR) continue;
      if (errno != EAGAIN && errno != EWOULDBLOCK && accepting_) {
        // Out of descriptors, say: the waiting copy is taken later, not
        // looked at again at once and again.
        accepting_->setEnabled(false);
        QTimer::singleShot(1000, accepting_,
                           [notifier = accepting_] { notifier->setEnabled(true); });
      }
      return;
    }
    // The request may come in pieces; the client is done with once it is
    // whole, wrong or gone.
    auto* reading = new QSocketNotifier(client, QSocketNotifier::Read, this);
    auto received = std::make_shared<QByteArray>();
    const auto read = [this, client, reading, received] {
      char bytes[64];
      const ssize_t n = ::read(client, bytes, sizeof bytes);
      if (n < 0 && (errno == EAGAIN || errno == EINTR)) return;
      if (n > 0) {
        received->append(bytes, n);
        if (received->size() < kRequestSize) return;
        if (received->left(kRequestSize) == QByteArray(kRequest, kRequestSize)) Request();
      }
      reading->setEnabled(false);
      reading->deleteLater();
      ::close(client);
    };
    connect(reading, &QSocketNotifier::activated, this, read);
  }
}

void ProgramInstance::Request() {
  if (isSignalConnected(QMetaMethod::fromSignal(&ProgramInstance::ActivationRequested))) {
    emit ActivationRequested();
  } else {
    pending_ = true;
  }
}

void ProgramInstance::connectNotify(const QMetaMethod& signal) {
  if (pending_ && signal == QMetaMethod::fromSignal(&ProgramInstance::ActivationRequested)) {
    pending_ = false;
    QMetaObject::invokeMethod(this, &ProgramInstance::ActivationRequested, Qt::QueuedConnection);
  }
}

bool ProgramInstance::AskOwner() const {
  sockaddr_un address;
  socklen_t length = 0;
  if (!AddressOf(QFile::encodeName(SocketPath()), &address, &length)) return false;
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  // Neither the connection nor the request waits longer than this.
  const timeval limit{kConnectMs / 1000, (kConnectMs % 1000) * 1000};
  ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit);
  bool asked = ::connect(fd, reinterpret_cast<const sockaddr*>(&address), length) == 0;
  for (qsizetype sent = 0; asked && sent < kRequestSize;) {
    // Not a signal that ends this process should the owner be gone.
    const ssize_t n =
        ::send(fd, kRequest + sent, static_cast<size_t>(kRequestSize - sent), MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    asked = n > 0;
    if (asked) sent += n;
  }
  ::close(fd);
  return asked;
}

}  // namespace ravell
