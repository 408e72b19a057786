#include "tracker.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>

#include "common/atomicfile.h"
#include "common/daylogrecord.h"
#include "common/textcodec.h"
#include "common/timetext.h"
#include "common/versiontext.h"
#include "core/daylogfile.h"
#include "core/password.h"
#include "planning/plans.h"

namespace ravell {

Tracker::Tracker(TrackerEnvironment env) : env_(std::move(env)), settings_(env_.program_folder) {
  session_.SetToDo(&planning_);
}

Tracker::~Tracker() { Shutdown(); }

void Tracker::Start(void* app_window) {
  // Files named without a folder (plans.lst, todo.tre) lie in the program folder.
  QDir::setCurrent(env_.program_folder);
  tray_visible_ = false;

  if (settings_.Exists()) {
    setup_mode_ = false;
  } else if (QFileInfo::exists(env_.program_folder + QLatin1Char('/') +
                               QLatin1String(kNotesLibraryFile))) {
    // First start beside a Notes link: only the options dialog runs.
    setup_mode_ = true;
  } else {
    try {
      settings_.Write(QStringLiteral("Storage"), QStringLiteral("Target"), QStringLiteral("Log"));
    } catch (const Error& e) {
      // The tracker still works on its defaults; the user learns why nothing is kept.
      env_.messages->Show(e.message(), QString(), MsgIcon::kError);
    }
  }

  hide_to_tray_ = settings_.HideToTray();
  ReadStorageTarget();

  if (UsesNotes(storage_target_)) {
    OpenNotesSession(app_window);
    if (quit_requested_) return;
    if (setup_mode_) {  // the Notes link refused the session
      timer_enabled_ = true;
      return;
    }
  }

  if (storage_target_ == StorageTarget::kLog) {
    status_hidden_[2] = true;
    status_[2].clear();
    status_[3] = QStringLiteral("Log file: ") + DayLogPath(env_.program_folder, *env_.clock);
  }
  reporter_visible_ = UsesLog(storage_target_);

  InitRates();
  planning_.InitToDoTree();
  day_log_.day_total = 0;
  day_log_.interval_start = {};
  caption_ = QStringLiteral("Ravell ") + VersionText(3);
  timer_enabled_ = true;
  FillDay();
  // Nowhere to save it with target none: the file waits for a run that can.
  if (storage_target_ != StorageTarget::kNone) recovery_.RecoverAtStart();
  started_ = true;
  tray_visible_ = true;
}

QString Tracker::DayLogFilePath() const { return DayLogPath(env_.program_folder, *env_.clock); }

void Tracker::ShowError(const QString& text) {
  env_.messages->Show(text, QString(), MsgIcon::kError);
}

void Tracker::InitRates() { planning_.InitRates(); }

void Tracker::FillDay() {
  try {
    if (UsesNotes(storage_target_) && notes_) {
      day_log_.total_rate_sum = 0;
      // The Notes link keeps names in fixed fields; with Combine the day log
      // holds them whole, and the next save must not write them cut.
      QHash<QString, DayLogRecord> whole;
      if (storage_target_ == StorageTarget::kCombine) {
        const QString path = DayLogFilePath();
        if (QFileInfo::exists(path)) {
          for (const DayLogRecord& r : ReadDayLogRecords(ReadWholeFile(path)).records) {
            whole.insert(FromFileText(r.task_id), r);
          }
        }
      }
      const auto longer = [](const QString& cut, const QByteArray& kept) {
        const QByteArray bytes = ToFileText(cut);
        return kept.size() > bytes.size() && kept.startsWith(bytes) ? FromFileText(kept) : cut;
      };
      QList<DayLog::SavedTask> saved;
      for (const NotesRecord& record :
           notes_->GetDayRecords(DateText(*env_.clock, QStringLiteral(".")))) {
        QString task = record.task, project = record.project;
        if (const auto found = whole.constFind(record.task_id); found != whole.constEnd()) {
          task = longer(task, found->name);
          project = longer(project, found->project);
        }
        DayLog::SavedTask one;
        one.project = project;
        one.name = task;
        one.end = record.time_end;
        one.start = record.time_start;
        one.task_id = record.task_id;
        saved.append(one);
      }
      // As before, the first record that cannot be taken ends the loading.
      const QStringList refused = day_log_.InsertSavedTasks(saved, true);
      if (!refused.isEmpty()) ShowError(refused.first());
    } else if (storage_target_ == StorageTarget::kLog) {
      const QString path = DayLogFilePath();
      ShowLoadProblems(path, FillDayLog(path, day_log_, env_.clock->TodayDate()));
    }
  } catch (const Error& e) {
    ShowError(e.message());
  }

  const QString plans = env_.program_folder + QStringLiteral("/plans.lst");
  if (PlansFileIsCurrent(plans, env_.clock->TodayDate())) {
    try {
      ApplyPlans(ReadWholeFile(plans), day_log_);
    } catch (const Error& e) {
      ShowError(e.message());
    }
  }
  day_log_.RecountTotalRate();
  day_log_.stopped = true;
  session_.SetLogDate(env_.clock->TodayDate());
  day_log_.RecountTotalTime();
}

QStringList Tracker::TaskDialogProjects() {
  QStringList names;
  if (setup_mode_) return names;
  if (UsesNotes(storage_target_) && notes_) {
    try {
      QString lines = notes_->GetActiveProjects();
      lines.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
      for (const QString& line : lines.split(QLatin1Char('\n'))) {
        if (!line.isEmpty()) names << line;
      }
    } catch (const Error& e) {
      ShowError(e.message());
    }
    return names;
  }
  for (const QString& line : projects_.lines()) names << ProjectList::NameOf(line);
  return names;
}

void Tracker::SaveRecordToNotes(const QString& task, const QString& project, const QString& task_id,
                                DateTime time_start, DateTime time_end) {
  if (!notes_) return;
  // A record of a renamed or deleted project keeps its rate here as in the day log.
  const double rate =
      projects_.Lists(project)
          ? projects_.Rate(project)
          : static_cast<double>(day_log_.RecordRate({{}, task, project, task_id})) / 100;
  notes_queue_.Save(task, project, task_id, rate, time_start, time_end);
  SendNotesRecords();
}

void Tracker::DeleteRecordFromNotes(const QString& task_id) {
  if (!notes_) return;
  notes_queue_.Delete(task_id);
  SendNotesRecords();
}

void Tracker::SendNotesRecords() {
  try {
    notes_queue_.Send(*notes_);
  } catch (const Error& e) {
    if (storage_target_ == StorageTarget::kNotes) day_log_kept_for_notes_ = true;
    ShowError(
        e.message() +
        QStringLiteral("\nThe records not saved are kept and sent again with the next save."));
  }
}

void Tracker::SaveToXML(const QDate& day) {
  WriteFileAtomic(DayLogPath(env_.program_folder, day), ComposeDayLog(day_log_, day));
  day_log_.KeepWrittenRates();
}

void Tracker::BeginDayLog(const QDate& day) {
  const QString path = DayLogPath(env_.program_folder, day);
  if (!QFileInfo::exists(path)) {
    WriteFileAtomic(path, QByteArray());
    return;
  }
  ShowLoadProblems(path, FillDayLog(path, day_log_, day));
}

void Tracker::ShowLoadProblems(const QString& path, const DayLogLoad& load) {
  if (load.problems.isEmpty()) return;
  QString text = QStringLiteral("Some records of the day log file %1 could not be read whole:\n%2")
                     .arg(path, load.problems.join(QLatin1Char('\n')));
  if (!load.backup_path.isEmpty()) {
    text += QStringLiteral("\nThe original file is kept as %1.").arg(load.backup_path);
  }
  env_.messages->Show(text, QString(), MsgIcon::kWarning);
}

void Tracker::WritePlans() {
  WriteFileAtomic(env_.program_folder + QStringLiteral("/plans.lst"), ComposePlans(day_log_));
}

void Tracker::ReadStorageTarget() {
  storage_target_ = StorageTargetOf(settings_.Target());
  open_notes_db_visible_ = UsesNotes(storage_target_);
}

void Tracker::OpenNotesSession(void* app_window) {
  QString server = settings_.NotesServer();
  if (server == QLatin1String("Local")) server.clear();
  notes_database_ = settings_.NotesDataBase();
  if (notes_database_.isEmpty())
    notes_database_ = env_.program_folder + QStringLiteral("/rvlog.nsf");
  const QString password = UnscramblePassword(settings_.NotesPassword());

  try {
    notes_ = env_.notes_loader ? env_.notes_loader(*env_.messages) : nullptr;
    if (!notes_) {
      // The loader has said why. Keep recording to the day log rather than nowhere.
      storage_target_ = StorageTarget::kLog;
      open_notes_db_visible_ = false;
      return;
    }
    const int result = notes_->Init(app_window, server, notes_database_, password);
    if (result == -1) {
      NotesFailed(
          QStringLiteral("Error in Notes session initialization.\nRavell will be terminated."));
      return;
    }
    notes_open_ = true;
    if (result == 2) {
      setup_mode_ = true;
      CloseNotesSession();
      storage_target_ = StorageTarget::kLog;
      return;
    }
    status_[2] = notes_->GetUserName();
    status_hidden_[2] = false;
    status_[3] = (server.isEmpty() ? QStringLiteral("Local") : server) + QStringLiteral(": ") +
                 notes_database_;
  } catch (const NotesError&) {
    NotesFailed(QStringLiteral("Error in %1.\nRavell will be terminated.")
                    .arg(QLatin1String(kNotesLibraryFile)));
  }
}

void Tracker::NotesFailed(const QString& text) {
  env_.messages->Show(text, QLatin1String(kNotesErrorCaption), MsgIcon::kError);
  quit_requested_ = true;
}

void Tracker::CloseNotesSession() {
  if (!notes_) return;
  try {
    if (notes_open_) notes_->Terminate();
  } catch (const NotesError& e) {
    env_.messages->Show(e.message(), QLatin1String(kNotesErrorCaption), MsgIcon::kError);
  }
  notes_open_ = false;
  notes_.reset();
}

Tracker::TickAction Tracker::Timer1Timer() {
  // Time away is noticed first: while it is asked about, a new day waits.
  if (started_) {
    away_.SetIdleWanted(reminders_.ReadOptions());
    away_.Tick();
  }
  session_.RolloverIfNewDay();
  if (setup_mode_) {
    timer_enabled_ = false;
    tray_visible_ = false;
    return TickAction::kRunSetup;
  }
  session_.Tick();
  if (started_) reminders_.Tick(away_.last_idle_ms(), away_.idle_time());
  return TickAction::kNone;
}

void Tracker::Shutdown() {
  if (shut_down_) return;
  shut_down_ = true;
  timer_enabled_ = false;
  // An absence not answered keeps its time; a day that waited for the
  // answer is closed first, so the stop lands in today's log.
  away_.Drop();
  if (started_ && !setup_mode_) session_.RolloverIfNewDay();
  // The running interval is closed and saved before anything else.
  if (!setup_mode_ && session_.commands().stop) session_.StopButtonClick();
  // Last try for records the database refused; what still fails stays in
  // today's day log file, and the user is told where.
  if (notes_ && !notes_queue_.empty()) {
    try {
      notes_queue_.Send(*notes_);
    } catch (const Error&) {
      const QDate day =
          session_.log_date().isValid() ? session_.log_date() : env_.clock->TodayDate();
      try {
        SaveToXML(day);
        ShowError(QStringLiteral("Records could not be saved to the Notes database %1.\n"
                                 "They are kept in the day log file %2.")
                      .arg(notes_database_, DayLogPath(env_.program_folder, day)));
      } catch (const Error& e) {
        ShowError(e.message());
      }
    }
  }
  // A run that never loaded today's tasks must not overwrite today's plans.
  if (started_ && !setup_mode_) {
    try {
      WritePlans();
    } catch (const Error& e) {
      ShowError(e.message());
    }
  }
  projects_.Clear();
  CloseNotesSession();
}

}  // namespace ravell
