/*
 * Derives the session-bus name of a program folder's tracker from a hash of the folder's canonical
 * path, so every spelling of one folder yields the same name.
 */
#include "controlbus.h"

#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>

namespace ravell {

QString ProgramFolderKey(const QString& folder) {
  const QFileInfo info(folder);
  // A path that does not exist has an empty canonical path, so its absolute path is hashed
  // instead.
  const QString canonical =
      info.canonicalFilePath().isEmpty() ? info.absoluteFilePath() : info.canonicalFilePath();
  const QByteArray hash =
      QCryptographicHash::hash(QFile::encodeName(canonical), QCryptographicHash::Sha256).toHex();
  return QString::fromLatin1(hash.left(32));
}

QString ControlServiceOf(const QString& folder) {
  // A bus name's element must not begin with a digit.
  return QLatin1String(kControlService) + QStringLiteral(".F") + ProgramFolderKey(folder);
}

}  // namespace ravell
