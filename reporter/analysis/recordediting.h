#pragma once

#include <QDate>
#include <QRandomGenerator>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QTime>
#include <functional>
#include <initializer_list>
#include <optional>

#include "analysis.h"
#include "common/clock.h"
#include "common/messages.h"
#include "data/loadeddayfiles.h"
#include "data/logtables.h"
#include "data/savedaytoxml.h"

namespace ravell {

inline constexpr char kChangeRecordCaption[] = "Change record";
inline constexpr char kInsertRecordCaption[] = "Insert record";
inline constexpr char kNoLinkedRecordText[] = "LogDataset do not contain linked record";
inline constexpr char kNoChangeTodayText[] =
    "You can not change today records from Rv Reporter.\rPlease use the Ravell.";
inline constexpr char kNoDeleteTodayText[] =
    "You can not delete today records from Rv Reporter.\rPlease use the Ravell.";
inline constexpr char kBadRateText[] = "Please type correct rate";
inline constexpr char kTodayDateText[] = "Please use the Ravell for today records";
inline constexpr char kNoProjectText[] = "Please define the Project";
inline constexpr char kNoTaskText[] = "Please define the Task name";
inline constexpr char kChangedElsewhereText[] =
    "The record was read from %1, which is left unchanged; the changed record is written to %2.";
inline constexpr char kDeleteElsewhereText[] =
    "The record lives in %1, not in %2. Nothing is deleted: that file is left unchanged.";
inline constexpr char kCopyLeftText[] = "The record is %1 %2; its copy in %3 is left unchanged.";
inline constexpr char kDeleteGoneText[] = "The record is no longer in %1. Nothing is deleted.";
inline constexpr char kRepeatedIdText[] =
    "Another record has the same id %1, so the two cannot be told apart. Nothing is %2.";
inline constexpr char kReadAgainText[] =
    "%1 had changed on disk and was read again; the change is made to what it holds now.";
inline constexpr char kReadAgainGoneText[] =
    "%1 had changed on disk and was read again. The record is no longer in it: nothing is "
    "changed.";

// What the record dialog shows and, after OK, what the user chose.
struct RecordDialogValues {
  QString caption;
  QStringList projects;
  QString project;
  QStringList tasks;
  QString task;
  QString rate;  // the rate itself, "12.50"
  QDate date;
  QTime start, end, delta;
  // The task list of a project, for the project field's changes.
  std::function<QStringList(const QString&)> tasks_of;
  // Today, as the dialog's date check sees it when OK is pressed.
  const Clock* clock = nullptr;
  // The day that was today when the reporter read the log: refused like today.
  QDate load_day;
};

// The record dialog (Form3), reached through this so tests can script it.
class RecordDialog {
 public:
  virtual ~RecordDialog() = default;
  // Shows the values; true on OK, with the values changed to the user's.
  virtual bool Execute(RecordDialogValues& values) = 0;
};

// The field a failed dialog check puts the focus on.
enum class RecordField { kNone, kProject, kRate, kTask, kDate };

struct RecordCheck {
  RecordField field = RecordField::kNone;  // kNone: the input is fine
  QString message;
};

// The rate field's rule: digits with at most one point, at least one digit,
// and nothing else; no blanks, sign or exponent ("12.", ".5" and "12.50"
// pass, "1e3", " 12.5", "-5" and "12,5" do not).
bool IsPlainRate(const QString& text);

// The OK button's checks, in order. An empty rate becomes "0" first. The
// load day of the values counts as today.
RecordCheck CheckRecordInput(RecordDialogValues& values, const QDate& today);

// The three linked time fields, as times of one day: an interval that
// crosses midnight has the duration end + 24 h - start, so end = start +
// duration within the day always holds.
struct LinkedTimes {
  QTime start, end, delta;
};
LinkedTimes TimeStartChange(LinkedTimes times);
LinkedTimes TimeEndChange(LinkedTimes times);
LinkedTimes TimeDeltaChange(LinkedTimes times);

// Change, Insert and Delete of past records from the log grid, in the day
// view (LogRecords) or the group view (DisplayLog): the record under the
// grid's cursor is the current record of the table the grid shows. Every
// command rewrites the day log files of the dates it touched; today's
// records belong to the tracker and are refused.
class RecordEditing {
 public:
  RecordEditing(ReporterTables& tables, ReporterAnalysis& analysis, RecordDialog& dialog,
                MessageBoxes& messages, QString program_folder);

  void SetMessages(MessageBoxes& messages) { messages_ = &messages; }
  void SetClock(const Clock* clock) { clock_ = clock ? clock : &system_clock_; }
  void SetProgramFolder(const QString& folder) { program_folder_ = folder; }
  // Tests draw new ids from a seeded generator.
  void SetRandom(QRandomGenerator& random) { random_ = &random; }

  void Edit1Click();
  void Insert1Click();
  void Delete1Click();

  // The table the log grid shows.
  RecordTable& shown();
  bool day_view() const { return analysis_.mode() == ViewMode::kDay; }

 private:
  // The TaskId under the grid's cursor; none when the grid shows no record.
  std::optional<QString> CursorTaskId();
  // Makes the record current in LogRecords (range cancelled in the group
  // view); false, after telling the user, when the log does not hold it.
  bool FindLogRecord(const QString& task_id);
  bool FindAgain(const QString& task_id);
  // Shows the refusal when the date is today, or was today when the log was
  // read: the tracker may have gone on writing that day since.
  bool Refuse(const QDate& date, const char* text);
  // The dialog's start from a record of LogRecords; without one (-1) on the
  // calendar's day with a rate of 0.00.
  RecordDialogValues DialogValues(const QString& caption, int record);
  // True on OK with input that passes the checks.
  bool RunDialog(RecordDialogValues& values);
  // Fills a record being appended or changed from the dialog; times keep
  // whole seconds, as their texts do. With keep_rate the stored rate stays.
  void StoreValues(RecordTable& table, RecordTable::Buffer& buffer,
                   const RecordDialogValues& values, const QString& task_id,
                   bool keep_rate = false);
  // False, after telling the user, when a typed rate breaks the rate field's
  // rule or its hundredths do not fit the integer a day log file holds.
  bool RateFits(const QString& rate);
  // Runs the change on DisplayLog's copy of the record, found in the whole
  // table; its view is left as it was. False when it holds no copy.
  bool OnDisplayCopy(const QString& task_id, const std::function<void(RecordTable&)>& change);
  void AppendDisplayCopy(const RecordDialogValues& values, const QString& task_id, bool keep_rate,
                         int log_record);
  void RefreshGroupView(const std::optional<QString>& cursor_task_id);
  void RestoreDayView(const std::optional<QString>& cursor_task_id);
  void ShowViews(const std::optional<QString>& cursor_task_id);

  // A date's own day log file as a command found it after the dialog.
  struct DayOnDisk {
    QDate date;
    QString path;
    DiskFile now;
    bool read_again = false;   // it was not what the tables held; now they hold it
    QList<FileRecord> before;  // the records the tables had taken from it
  };
  // Reads the date's own file. When it is not what the tables were built
  // from, they take its records as they are now, so a change is never made
  // to a stale picture. None, after telling the user, when it cannot be read.
  std::optional<DayOnDisk> CheckDay(const QDate& date);
  // The tables drop the records taken from a file and take those it holds;
  // returns the new ones.
  QList<FileRecord> TakeFileRecords(const QList<FileRecord>& before, const QByteArray& bytes);
  // Commands find a record by its id: these show the refusal when another
  // record could be hit instead. In the tables: the date's own file gave
  // them the id more than once, or a record of another day has it.
  bool RefuseRepeatedId(const QString& task_id, const QDate& date, const char* not_done);
  // In a day file as it is now: its readable records hold the id more than
  // once (want_free, for a record moved there: at all).
  bool RefuseRepeatedInFile(const QString& task_id, const QByteArray& file, const char* not_done,
                            bool want_free = false);
  bool ShowRepeated(const QString& task_id, const char* not_done, bool repeated);
  // The ids a new record of the day must not take.
  QSet<QString> TakenIds(const DayOnDisk& day, const QDate& date) const;
  // True when the file was read again and another writer took the record out.
  bool Gone(const DayOnDisk& day, const QString& task_id) const;
  // One change to the file as found; none, after telling the user, when it
  // could not be written. The picture of the file follows what is written.
  std::optional<DayLogChanged> WriteDay(DayOnDisk& day, const DayLogChange& change);
  // Makes the record current in LogRecords without telling the user.
  bool FindQuietly(const QString& task_id);
  // The files read again, for the user.
  QString ReadAgain(std::initializer_list<const DayOnDisk*> days) const;
  // The record's change for its date's own file.
  DayLogChange PutChange(int record, const QString& task_id, bool keep_rate);
  // Files named for the user: relative to the program folder.
  QString FileNames(const QStringList& files) const;
  // The files a record was read from, other than its date's own file.
  QStringList OtherFiles(const QStringList& files, const QDate& date) const;

  ReporterTables& tables_;
  ReporterAnalysis& analysis_;
  RecordDialog& dialog_;
  MessageBoxes* messages_;
  QString program_folder_;
  SystemClock system_clock_;
  const Clock* clock_ = &system_clock_;
  QRandomGenerator* random_ = QRandomGenerator::global();
};

}  // namespace ravell
