#pragma once

#include <QObject>
#include <QString>
#include <memory>
#include <optional>

#include "messages.h"

class QLockFile;
class QSocketNotifier;

namespace ravell {

// One running copy of a program per program folder. The first copy holds a
// lock file in the folder and listens on a local socket named after the
// folder; a later copy finds the lock held, asks the first one to come to the
// front and ends without touching the folder. A lock left behind by a killed
// process is taken over.
class ProgramInstance : public QObject {
  Q_OBJECT
 public:
  enum class Claim {
    kOwner,        // this process owns the folder for the program
    kOtherActive,  // another copy owns it and was asked to come to the front
    kOtherSilent,  // another copy holds the lock but cannot be reached
  };

  // `program` keeps the programs apart: the tracker and the reporter each
  // have one copy per folder, side by side.
  ProgramInstance(QString program_folder, QString program, QObject* parent = nullptr);
  ~ProgramInstance() override;

  // Takes the folder's lock if it is free, before the application object
  // exists (set the application's name first: the lock file holds it);
  // true when this process holds it. TakeFolder then only has to answer
  // later copies. Nothing is asked of another copy here.
  bool LockEarly();
  // Tries to take the folder. Reads and writes nothing of the folder but the
  // lock file, and that only when this process becomes the owner.
  Claim TakeFolder();
  // TakeFolder for a program's start: nullopt when this process owns the
  // folder, else the status it ends with: 0 when the owner came forward, 1
  // when the owner does not answer (said in a message naming the program).
  std::optional<int> TakeFolderOrExitStatus(MessageBoxes& messages, const QString& title);

  // An ending copy still holds the folder but no longer answers: a start
  // meanwhile waits for the folder instead of being told it came forward.
  void StopAnswering() { StopListening(); }

  QString LockPath() const;
  QString SocketPath() const;

 signals:
  // Another copy was started in the folder. A request that comes before
  // anything is connected is delivered on connection.
  void ActivationRequested();

 protected:
  void connectNotify(const QMetaMethod& signal) override;

 private:
  void Listen();
  void Accept();
  void Request();
  bool AskOwner() const;
  void StopListening();

  QString folder_;
  QString program_;
  std::unique_ptr<QLockFile> lock_;
  // A plain Unix socket: the Qt classes for one would load a network
  // library (and what it needs) into every start for this alone.
  int server_ = -1;
  // Its file, removed at the end only while still ours.
  quint64 server_inode_ = 0;
  quint64 server_device_ = 0;
  QSocketNotifier* accepting_ = nullptr;
  bool pending_ = false;
};

}  // namespace ravell
