#include "programinstance.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
#include <QMetaMethod>
#include <QStandardPaths>
#include <QThread>

#include "controlbus.h"

namespace ravell {

namespace {

constexpr char kRequest[] = "activate\n";
constexpr qsizetype kRequestSize = sizeof(kRequest) - 1;
// How long a later copy tries to reach the owner, which may be between taking
// the lock and listening, or busy.
constexpr int kReachOwnerMs = 5000;
constexpr int kConnectMs = 1000;

}  // namespace

ProgramInstance::ProgramInstance(QString program_folder, QString program, QObject* parent)
    : QObject(parent), folder_(std::move(program_folder)), program_(std::move(program)) {}

ProgramInstance::~ProgramInstance() {
  // The socket goes before the lock: a copy that takes the lock next must not
  // see its new socket removed by this one's closing.
  delete server_;
  server_ = nullptr;
  lock_.reset();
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
  server_ = new QLocalServer(this);
  server_->setSocketOptions(QLocalServer::UserAccessOption);
  connect(server_, &QLocalServer::newConnection, this, &ProgramInstance::Accept);
  const QString path = SocketPath();
  if (!server_->listen(path)) {
    // A socket left by a killed owner; the lock makes it ours.
    QLocalServer::removeServer(path);
    server_->listen(path);
  }
}

void ProgramInstance::Accept() {
  while (QLocalSocket* socket = server_->nextPendingConnection()) {
    connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
    const auto read = [this, socket] {
      if (socket->bytesAvailable() < kRequestSize) return;
      if (socket->read(kRequestSize) == QByteArray(kRequest, kRequestSize)) Request();
      socket->disconnectFromServer();
    };
    connect(socket, &QLocalSocket::readyRead, this, read);
    read();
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
  QLocalSocket socket;
  socket.connectToServer(SocketPath());
  if (!socket.waitForConnected(kConnectMs)) return false;
  if (socket.write(kRequest, kRequestSize) != kRequestSize) return false;
  while (socket.bytesToWrite() > 0) {
    if (!socket.waitForBytesWritten(kConnectMs)) return false;
  }
  socket.disconnectFromServer();
  return true;
}

}  // namespace ravell
