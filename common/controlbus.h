#pragma once

#include <QString>

namespace ravell {

// The running tracker's control interface on the session bus, and how a
// client finds the tracker of a program folder. Names on the bus are bytes
// ("ay"), so a name that is not UTF-8 crosses unchanged (textcodec.h).
inline constexpr char kControlService[] = "org.ravell.Tracker";
inline constexpr char kControlPath[] = "/org/ravell/Tracker";
inline constexpr char kControlInterface[] = "org.ravell.Tracker";
// The command does not apply now; the tracker did nothing.
inline constexpr char kControlRefused[] = "org.ravell.Tracker.Error.Refused";
// The command ran, and the tracker reported an error on the way (a file that
// could not be written, say); its state may have changed.
inline constexpr char kControlFailed[] = "org.ravell.Tracker.Error.Failed";

// One key per program folder, however the folder is spelled (links, ".."):
// 32 hex digits of the hash of its canonical path.
QString ProgramFolderKey(const QString& folder);

// The bus name of the tracker of that folder: kControlService + ".F" + key.
// The first tracker also takes kControlService itself.
QString ControlServiceOf(const QString& folder);

}  // namespace ravell
