/*
 * Reads the options from ravell.ini through Settings, checks them, and writes them back with
 * IniFile into a staged copy that then replaces the real file in one atomic write. The password is
 * passed through the tracker's two call-backs, unscrambled on Load and scrambled on Save. Load
 * sets password_editable_, which Validate and Save then read, so Load must run before the other
 * two.
 */
#include "optionsmodel.h"

#include <QFileInfo>
#include <QTemporaryDir>
#include <cstdlib>
#include <cstring>

#include "common/atomicfile.h"
#include "common/datetime.h"
#include "common/error.h"
#include "common/inifile.h"
#include "common/settings.h"
#include "common/textcodec.h"
#include "common/timetext.h"

namespace ravell {

namespace {

// Gives nullopt when the call-back is missing, when the block cannot be allocated, or when the
// call-back returns null; otherwise it gives the returned text decoded from file bytes.
std::optional<QString> CallWithBlock(RvPasswordCallback callback, const QString& text) {
  if (!callback) return std::nullopt;
  const QByteArray bytes = ToFileText(text);
  // One extra byte holds the terminating zero; QByteArray keeps a zero after its data, so copying
  // size + 1 bytes includes it.
  char* block = static_cast<char*>(std::malloc(bytes.size() + 1));
  if (!block) return std::nullopt;
  std::memcpy(block, bytes.constData(), bytes.size() + 1);           // with the terminating zero
  const char* result = callback(reinterpret_cast<intptr_t>(block));  // frees the block
  if (!result) return std::nullopt;
  // The result is copied into a QByteArray before anything else runs, because the call-back's text
  // lasts only until its next call.
  return FromFileText(QByteArray(result));
}

// Flags are written as the texts Yes and No.
QString YesNo(bool on) { return QString::fromLatin1(on ? "Yes" : "No"); }

// A time text of ravell.ini as the pickers show it; nullopt when it is not one.
std::optional<QTime> TimeOfText(const QString& text) {
  if (text.isEmpty()) return std::nullopt;
  try {
    const QTime time = TimeOf(ParseTime(text));
    // Rebuilding the time from hours, minutes and seconds drops any part below a second, so it
    // matches what an H:mm:ss picker can show and change.
    return QTime(time.hour(), time.minute(), time.second());
  } catch (const ConvertError&) {
    return std::nullopt;
  }
}

// An invalid time counts as zero, so a picker that somehow holds no valid time is refused the same
// way as 0:00:00.
bool Zero(const QTime& time) { return !time.isValid() || time == QTime(0, 0, 0); }

// Keys and sections as plain heap strings: this code runs inside a library
// the tracker unloads again, so no string may point into its constant data.
QString Key(const char* name) { return QString::fromLatin1(name); }

}  // namespace

std::optional<QString> PasswordCallbacks::Unscramble(const QString& scrambled) const {
  return CallWithBlock(unscramble_, scrambled);
}

std::optional<QString> PasswordCallbacks::Scramble(const QString& password) const {
  return CallWithBlock(scramble_, password);
}

// The call-backs are kept by value; they are only used through Load and Save.
OptionsModel::OptionsModel(QString folder, PasswordCallbacks callbacks)
    : folder_(std::move(folder)), callbacks_(callbacks) {}

QString OptionsModel::path() const {
  return folder_ + QLatin1Char('/') + QLatin1String(Settings::kFileName);
}

// Each field starts at its OptionsValues default and is replaced only when the file holds a usable
// value.
OptionsValues OptionsModel::Load() {
  const Settings settings(folder_);
  OptionsValues values;
  values.target = settings.Target();
  values.hide_splash = settings.HideSplash();
  values.hide_to_tray = settings.HideToTray();
  values.load_notes_todo = settings.LoadNotesToDo();
  values.auto_save = settings.AutoSave();
  const QString interval = settings.AutoSaveInterval();
  if (!interval.isEmpty()) {
    try {
      const QTime time = TimeOf(ParseTime(interval));
      values.auto_save_interval = QTime(time.hour(), time.minute(), time.second());
    } catch (const ConvertError&) {
      // Not a time text: the default is shown and written on OK, which
      // repairs what the tracker's tick would otherwise trip over.
    }
  }
  const QString options = QString::fromLatin1("Options");
  values.idle_detection = settings.IsYes(options, Key("IdleDetection"));
  // An idle time that is missing or not a time text keeps the ten-minute default without touching
  // the switch.
  if (const auto time = TimeOfText(settings.Read(options, Key("IdleTime")))) {
    values.idle_time = *time;
  }
  values.sleep_detection = settings.IsYes(options, Key("SleepDetection"));
  // A reminder is on exactly when its key holds a valid time; an empty or unreadable key leaves it
  // off with its default time.
  if (const auto time = TimeOfText(settings.Read(options, Key("RemindNoTask")))) {
    values.remind_no_task = true;
    values.remind_no_task_after = *time;
  }
  if (const auto time = TimeOfText(settings.Read(options, Key("RemindLongTask")))) {
    values.remind_long_task = true;
    values.remind_long_task_after = *time;
  }
  values.notes_server = settings.NotesServer();
  values.notes_database = settings.NotesDataBase();
  // The flag is reset on each Load, so a later Load that cannot unscramble makes the password
  // read-only again.
  password_editable_ = false;
  if (callbacks_.available()) {
    if (const auto plain = callbacks_.Unscramble(settings.NotesPassword())) {
      values.notes_password = *plain;
      password_editable_ = true;
    }
  }
  return values;
}

// Checks run in a fixed order and the first failure is returned, so only one problem is reported
// at a time; a switched-off feature's time is never checked.
OptionsProblem OptionsModel::Validate(const OptionsValues& values) const {
  if (values.auto_save &&
      (!values.auto_save_interval.isValid() || values.auto_save_interval == QTime(0, 0, 0))) {
    // A zero period would save on every one-second tick.
    return {OptionsField::kAutoSaveInterval,
            tr("Choose an auto-save interval of at least 0:00:01, or switch automatic "
               "saving off.")};
  }
  if (values.idle_detection && Zero(values.idle_time)) {
    return {OptionsField::kIdleTime,
            tr("Choose a time away of at least 0:00:01, or stop asking about time away.")};
  }
  if (values.remind_no_task && Zero(values.remind_no_task_after)) {
    return {OptionsField::kRemindNoTask,
            tr("Choose a time of at least 0:00:01 for the reminder when no task runs, or "
               "switch it off.")};
  }
  if (values.remind_long_task && Zero(values.remind_long_task_after)) {
    return {OptionsField::kRemindLongTask,
            tr("Choose a time of at least 0:00:01 for the reminder of a long-running task, or "
               "switch it off.")};
  }
  // The limit applies to the encoded bytes, not to characters, so a character outside ASCII uses
  // up more than one of the bytes.
  if (password_editable_ && ToFileText(values.notes_password).size() > kMaxPasswordBytes) {
    return {OptionsField::kPassword,
            tr("The password is too long. Ravell can store at most %1 characters "
               "(a character outside plain ASCII counts as two or more).")
                .arg(kMaxPasswordBytes)};
  }
  return {};
}

void OptionsModel::Save(const OptionsValues& values) {
  // The values are checked again here, so a caller that skips Validate still cannot write refused
  // values.
  const OptionsProblem problem = Validate(values);
  if (!problem.message.isEmpty()) throw Error(problem.message);
  // Scrambling happens before any file is touched, so a failing call-back throws while the file is
  // still unchanged.
  QString scrambled;
  if (password_editable_) {
    const auto result = callbacks_.Scramble(values.notes_password);
    if (!result) throw Error(tr("The password could not be scrambled, so nothing was saved."));
    scrambled = *result;
  }

  // Stage all keys in a copy and replace the real file once: a failure half
  // way must not leave a mix of old and new settings behind.
  QTemporaryDir stage;
  if (!stage.isValid()) {
    throw FileError(tr("Cannot create a temporary folder. %1").arg(stage.errorString()));
  }
  const QString stage_path = stage.filePath(QLatin1String(Settings::kFileName));
  const QString real_path = path();
  // Copying the existing file first keeps every key this dialog does not edit; without an existing
  // file, the stage starts empty.
  if (QFileInfo::exists(real_path)) {
    WriteFileAtomic(stage_path, ReadWholeFile(real_path), FileAccess::kOwnerOnly);
  }
  IniFile ini(stage_path);
  ini.Write(Key("Storage"), Key("Target"), values.target);
  ini.Write(Key("Startup"), Key("HideSplash"), YesNo(values.hide_splash));
  ini.Write(Key("Startup"), Key("HideToTray"), YesNo(values.hide_to_tray));
  ini.Write(Key("Startup"), Key("LoadNotesToDo"), YesNo(values.load_notes_todo));
  ini.Write(Key("Options"), Key("AutoSave"), YesNo(values.auto_save));
  ini.Write(Key("Options"), Key("AutoSaveInterval"),
            FormatTime(EncodeTime(values.auto_save_interval)));
  ini.Write(Key("Options"), Key("IdleDetection"), YesNo(values.idle_detection));
  ini.Write(Key("Options"), Key("IdleTime"), FormatTime(EncodeTime(values.idle_time)));
  ini.Write(Key("Options"), Key("SleepDetection"), YesNo(values.sleep_detection));
  // A reminder that is off has no time: an empty key.
  ini.Write(
      Key("Options"), Key("RemindNoTask"),
      values.remind_no_task ? FormatTime(EncodeTime(values.remind_no_task_after)) : QString());
  ini.Write(
      Key("Options"), Key("RemindLongTask"),
      values.remind_long_task ? FormatTime(EncodeTime(values.remind_long_task_after)) : QString());
  ini.Write(Key("Notes"), Key("Server"), values.notes_server);
  ini.Write(Key("Notes"), Key("DataBase"), values.notes_database);
  // A read-only password leaves the copied Password key as it was, so the stored scrambled text
  // survives the rewrite.
  if (password_editable_) ini.Write(Key("Notes"), Key("Password"), scrambled);
  // Only this last write touches the real file; an exception from any earlier step leaves it as it
  // was.
  WriteFileAtomic(real_path, ReadWholeFile(stage_path), FileAccess::kOwnerOnly);
}

}  // namespace ravell
