/*
 * IniFile reads section and key names without regard to case. It trims blanks, strips surrounding
 * double quotes and a trailing carriage return, and skips ';' comment lines. It falls back to the
 * given default only for an absent key or section. Writes edit the file in place with CRLF line
 * ends and keep the other lines. Each Read reflects the file as it is now, so one IniFile sees
 * what another wrote. A write into a folder that does not exist throws FileError and leaves no
 * file behind.
 */
#include "common/inifile.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include "common/atomicfile.h"
#include "common/error.h"

namespace ravell {
namespace {

TEST(IniFile, ReadsLikeProfileRoutines) {
  QTemporaryDir folder;
  const QString path = folder.path() + "/ravell.ini";
  WriteFileAtomic(path,
                  "; comment\n[storage]\n  TARGET = Notes \n[Notes]\nServer=\"Local\"\r\n"
                  "Empty=\n");
  IniFile ini(path);
  EXPECT_EQ(ini.Read("Storage", "Target"), "Notes");
  EXPECT_EQ(ini.Read("Notes", "Server"), "Local");
  // An empty value comes back empty rather than as the default.
  EXPECT_EQ(ini.Read("Notes", "Empty", "dflt"), "");
  EXPECT_EQ(ini.Read("Notes", "Missing", "dflt"), "dflt");
  EXPECT_EQ(ini.Read("Nowhere", "Target", "Log"), "Log");
}

TEST(IniFile, WritesInPlaceWithCrLfAndKeepsOtherLines) {
  QTemporaryDir folder;
  const QString path = folder.path() + "/ravell.ini";
  IniFile ini(path);
  ini.Write("Storage", "Target", "Log");
  EXPECT_EQ(ReadWholeFile(path), QByteArray("[Storage]\r\nTarget=Log\r\n"));

  ini.Write("GUI", "WindowTop", "10");
  ini.Write("storage", "target", "Combine");  // same key, other case: replaced
  ini.Write("Storage", "Extra", "1");
  // The replaced line takes the spelling of the latest write ("target"), and a key added to an
  // existing section goes after that section's last line, before [GUI].
  EXPECT_EQ(ReadWholeFile(path),
            QByteArray("[Storage]\r\ntarget=Combine\r\nExtra=1\r\n[GUI]\r\nWindowTop=10\r\n"));
  EXPECT_EQ(ini.Read("Storage", "Target"), "Combine");
}

TEST(IniFile, SeesChangesMadeByAnotherWriter) {
  QTemporaryDir folder;
  const QString path = folder.path() + "/ravell.ini";
  IniFile reader(path);
  EXPECT_FALSE(reader.Exists());
  EXPECT_EQ(reader.Read("Options", "AutoSaveInterval"), "");
  IniFile(path).Write("Options", "AutoSaveInterval", "0:05:00");
  // The reader was created before the file existed, yet each of its reads returns what the other
  // writer put there.
  EXPECT_EQ(reader.Read("Options", "AutoSaveInterval"), "0:05:00");
  IniFile(path).Write("Options", "AutoSaveInterval", "0:10:00");  // same size, new content
  EXPECT_EQ(reader.Read("Options", "AutoSaveInterval"), "0:10:00");
}

TEST(IniFile, FailedWriteRaisesAndLeavesTheFile) {
  QTemporaryDir folder;
  const QString path = folder.path() + "/missing/ravell.ini";
  IniFile ini(path);
  // The "missing" folder is never created, so the write fails before any file appears.
  EXPECT_THROW(ini.Write("Storage", "Target", "Log"), FileError);
  EXPECT_FALSE(QFile::exists(path));
}

}  // namespace
}  // namespace ravell
