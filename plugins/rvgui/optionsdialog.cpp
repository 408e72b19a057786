/*
 * Builds the options window as one fixed-size column of group boxes whose widgets mirror the
 * fields of OptionsValues, fills them from the model's Load and reads them back in Values. OK runs
 * accept, which has the model validate and then save the values. A refused value or failed save
 * keeps the window open, focuses the matching input where there is one, and reports the message
 * through ShowError. The set-up flag changes only the title and shows the heading; every other
 * part is the same in both modes.
 */
#include "optionsdialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTimeEdit>
#include <QToolButton>
#include <QVBoxLayout>

#include "common/error.h"

namespace ravell {

namespace {

// Turns ASCII literals used as object names, item data and display formats into QString without
// going through translation.
QString Name(const char* text) { return QString::fromLatin1(text); }

// Setting the buddy makes the label's ampersand mnemonic move focus to the given input, so each
// field row keeps a keyboard shortcut.
QLabel* BuddyLabel(const QString& text, QWidget* buddy) {
  auto* label = new QLabel(text);
  label->setBuddy(buddy);
  return label;
}

}  // namespace

// Widgets are created first and filled afterwards by SetValues, so each enabled state below starts
// from the connections and is then forced to match the loaded check boxes.
OptionsDialog::OptionsDialog(OptionsModel& model, bool setup_mode, QWidget* parent)
    : QDialog(parent), model_(model) {
  setObjectName(Name("OptionsDialog"));
  setWindowTitle(setup_mode ? tr("Ravell set-up") : tr("Ravell options"));

  auto* layout = new QVBoxLayout(this);

  auto* heading =
      new QLabel(tr("<b><big>First set-up of Ravell</big></b><br>"
                    "Ravell has not been set up on this computer yet. Choose where it keeps your "
                    "records and how it starts, then press OK. Ravell closes afterwards; start it "
                    "again to begin tracking."));
  heading->setObjectName(Name("SetupHeading"));
  heading->setTextFormat(Qt::RichText);
  heading->setWordWrap(true);
  heading->setContentsMargins(0, 0, 0, 6);
  // The heading is always built and only hidden outside set-up mode, so the layout is the same in
  // both modes.
  heading->setVisible(setup_mode);
  layout->addWidget(heading);

  auto* storage_box = new QGroupBox(tr("Storage"));
  auto* storage_form = new QFormLayout(storage_box);
  target_ = new QComboBox;
  target_->setObjectName(Name("TargetCombo"));
  // The item data is the text written to the Target key and matched by findData in SetValues; the
  // visible text is only the label.
  target_->addItem(tr("Log - day log files in the program folder"), Name("Log"));
  target_->addItem(tr("Notes - the Notes database"), Name("Notes"));
  target_->addItem(tr("Combine - both"), Name("Combine"));
  storage_form->addRow(BuddyLabel(tr("&Keep records in:"), target_), target_);
  layout->addWidget(storage_box);

  auto* startup_box = new QGroupBox(tr("Start-up"));
  auto* startup_column = new QVBoxLayout(startup_box);
  // Check boxes carry their own text, which is their accessible name.
  hide_splash_ = new QCheckBox(tr("Do not show the &splash screen"));
  hide_splash_->setObjectName(Name("HideSplashCheck"));
  hide_to_tray_ = new QCheckBox(tr("Start &hidden in the notification area"));
  hide_to_tray_->setObjectName(Name("HideToTrayCheck"));
  load_notes_todo_ = new QCheckBox(tr("&Load the to-do list from the Notes database"));
  load_notes_todo_->setObjectName(Name("LoadNotesToDoCheck"));
  startup_column->addWidget(hide_splash_);
  startup_column->addWidget(hide_to_tray_);
  startup_column->addWidget(load_notes_todo_);
  layout->addWidget(startup_box);

  auto* saving_box = new QGroupBox(tr("Automatic saving"));
  auto* saving_form = new QFormLayout(saving_box);
  auto_save_ = new QCheckBox(tr("Save the running task &automatically"));
  auto_save_->setObjectName(Name("AutoSaveCheck"));
  interval_ = new QTimeEdit;
  interval_->setObjectName(Name("AutoSaveIntervalEdit"));
  interval_->setDisplayFormat(Name("H:mm:ss"));
  interval_->setToolTip(tr("Hours, minutes and seconds between two automatic saves"));
  saving_form->addRow(auto_save_);
  saving_form->addRow(BuddyLabel(tr("Save &every (H:MM:SS):"), interval_), interval_);
  // Each time picker is enabled only while its switch is on; SetValues also sets this directly,
  // because setChecked emits no toggled signal when the state does not change.
  connect(auto_save_, &QCheckBox::toggled, interval_, &QWidget::setEnabled);
  layout->addWidget(saving_box);

  // Each switch with the time it needs below it.
  const auto time_edit = [](const char* name, const QString& tip) {
    // Every picker shares the H:mm:ss format, so the pickers show the same hours, minutes and
    // seconds that the model writes back to the file.
    auto* edit = new QTimeEdit;
    edit->setObjectName(Name(name));
    edit->setDisplayFormat(Name("H:mm:ss"));
    edit->setToolTip(tip);
    return edit;
  };
  auto* away_box = new QGroupBox(tr("Time away and reminders"));
  auto* away_form = new QFormLayout(away_box);
  idle_detection_ = new QCheckBox(tr("Ask about time a&way from the computer"));
  idle_detection_->setObjectName(Name("IdleDetectionCheck"));
  idle_time_ = time_edit("IdleTimeEdit", tr("How long without keyboard or mouse counts as away"));
  sleep_detection_ = new QCheckBox(tr("Ask about time the co&mputer slept"));
  sleep_detection_->setObjectName(Name("SleepDetectionCheck"));
  remind_no_task_ = new QCheckBox(tr("Remind me when &no task runs"));
  remind_no_task_->setObjectName(Name("RemindNoTaskCheck"));
  remind_no_task_after_ =
      time_edit("RemindNoTaskEdit", tr("Time of work at the computer with no task running"));
  remind_long_task_ = new QCheckBox(tr("Remind me of a lon&g-running task"));
  remind_long_task_->setObjectName(Name("RemindLongTaskCheck"));
  remind_long_task_after_ =
      time_edit("RemindLongTaskEdit", tr("How long a task runs before each reminder"));
  away_form->addRow(idle_detection_);
  away_form->addRow(BuddyLabel(tr("Awa&y after (H:MM:SS):"), idle_time_), idle_time_);
  away_form->addRow(sleep_detection_);
  away_form->addRow(remind_no_task_);
  away_form->addRow(BuddyLabel(tr("Af&ter (H:MM:SS):"), remind_no_task_after_),
                    remind_no_task_after_);
  away_form->addRow(remind_long_task_);
  away_form->addRow(BuddyLabel(tr("E&very (H:MM:SS):"), remind_long_task_after_),
                    remind_long_task_after_);
  // Sleep detection has no time of its own, so it is the one switch in this group without a
  // connected picker.
  connect(idle_detection_, &QCheckBox::toggled, idle_time_, &QWidget::setEnabled);
  connect(remind_no_task_, &QCheckBox::toggled, remind_no_task_after_, &QWidget::setEnabled);
  connect(remind_long_task_, &QCheckBox::toggled, remind_long_task_after_, &QWidget::setEnabled);
  layout->addWidget(away_box);

  auto* notes_box = new QGroupBox(tr("Notes database"));
  auto* notes_form = new QFormLayout(notes_box);
  server_ = new QLineEdit;
  server_->setObjectName(Name("ServerEdit"));
  // The placeholders tell the user how an empty field is read; an empty text is passed on to the
  // model unchanged after trimming.
  server_->setPlaceholderText(tr("empty or Local: a database on this computer"));
  notes_form->addRow(BuddyLabel(tr("Se&rver:"), server_), server_);
  database_ = new QLineEdit;
  database_->setObjectName(Name("DataBaseEdit"));
  database_->setPlaceholderText(tr("empty: rvlog.nsf in the program folder"));
  auto* browse = new QToolButton;
  browse->setObjectName(Name("DataBaseBrowseButton"));
  browse->setText(Name("..."));
  browse->setToolTip(tr("Choose the database file"));
  browse->setAccessibleName(tr("Choose the database file"));
  connect(browse, &QToolButton::clicked, this, &OptionsDialog::ChooseDataBase);
  auto* database_row = new QHBoxLayout;
  database_row->addWidget(database_, 1);
  database_row->addWidget(browse);
  notes_form->addRow(BuddyLabel(tr("&Database:"), database_), database_row);
  password_ = new QLineEdit;
  password_->setObjectName(Name("PasswordEdit"));
  // Password echo mode hides the typed text; the plain password still comes from and goes to the
  // model as text.
  password_->setEchoMode(QLineEdit::Password);
  notes_form->addRow(BuddyLabel(tr("&Password:"), password_), password_);
  layout->addWidget(notes_box);

  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
  buttons->setObjectName(Name("ButtonBox"));
  // Accepted goes to the overridden accept below, not straight to QDialog::accept, so validation
  // and saving run before the dialog closes.
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  layout->addWidget(buttons);
  // A fixed size constraint sizes the dialog to its contents and stops the user from resizing it.
  layout->setSizeConstraint(QLayout::SetFixedSize);

  // Load must run before password_editable is read, because Load is what decides whether the
  // password can be edited.
  SetValues(model_.Load());
  // When the password cannot be read, the field stays empty and disabled; Save then leaves the
  // stored password as it is, so the empty text does no harm.
  if (!model_.password_editable()) {
    password_->setEnabled(false);
    password_->setPlaceholderText(tr("cannot be changed here"));
    password_->setToolTip(tr("Ravell gave no way to read or store the password; it is kept."));
  }
}

void OptionsDialog::SetValues(const OptionsValues& values) {
  // findData compares the stored target text with the item data, so matching is exact: "log" would
  // not match the Log item.
  int index = target_->findData(values.target);
  // Adding the unknown text as its own item keeps it as the current data, so Values returns it
  // unchanged unless the user picks another entry.
  if (index < 0) {
    // Any other text means "store nothing"; show it so OK keeps it unless
    // the user picks a target.
    target_->addItem(tr("\"%1\" - not a storage target, nothing is stored").arg(values.target),
                     values.target);
    index = target_->count() - 1;
  }
  target_->setCurrentIndex(index);
  hide_splash_->setChecked(values.hide_splash);
  hide_to_tray_->setChecked(values.hide_to_tray);
  load_notes_todo_->setChecked(values.load_notes_todo);
  auto_save_->setChecked(values.auto_save);
  interval_->setTime(values.auto_save_interval);
  // Each picker's enabled state is set here as well as by the toggled connection, because
  // setChecked sends toggled only when the state changes.
  interval_->setEnabled(values.auto_save);
  idle_detection_->setChecked(values.idle_detection);
  idle_time_->setTime(values.idle_time);
  idle_time_->setEnabled(values.idle_detection);
  sleep_detection_->setChecked(values.sleep_detection);
  remind_no_task_->setChecked(values.remind_no_task);
  remind_no_task_after_->setTime(values.remind_no_task_after);
  remind_no_task_after_->setEnabled(values.remind_no_task);
  remind_long_task_->setChecked(values.remind_long_task);
  remind_long_task_after_->setTime(values.remind_long_task_after);
  remind_long_task_after_->setEnabled(values.remind_long_task);
  server_->setText(values.notes_server);
  database_->setText(values.notes_database);
  password_->setText(values.notes_password);
}

OptionsValues OptionsDialog::Values() const {
  OptionsValues values;
  // The target comes from the item data, so an unknown target kept by SetValues goes back exactly
  // as it was read.
  values.target = target_->currentData().toString();
  values.hide_splash = hide_splash_->isChecked();
  values.hide_to_tray = hide_to_tray_->isChecked();
  values.load_notes_todo = load_notes_todo_->isChecked();
  values.auto_save = auto_save_->isChecked();
  values.auto_save_interval = interval_->time();
  values.idle_detection = idle_detection_->isChecked();
  values.idle_time = idle_time_->time();
  values.sleep_detection = sleep_detection_->isChecked();
  values.remind_no_task = remind_no_task_->isChecked();
  values.remind_no_task_after = remind_no_task_after_->time();
  values.remind_long_task = remind_long_task_->isChecked();
  values.remind_long_task_after = remind_long_task_after_->time();
  // Server and database are trimmed, but the password is taken as typed, since spaces may belong
  // to it.
  values.notes_server = server_->text().trimmed();
  values.notes_database = database_->text().trimmed();
  values.notes_password = password_->text();
  return values;
}

// Validation runs before saving, so a refused value never reaches the file; the model's Save
// checks the same values again by itself.
void OptionsDialog::accept() {
  const OptionsValues values = Values();
  const OptionsProblem problem = model_.Validate(values);
  if (!problem.message.isEmpty()) {
    // Each field has its own check, so focus goes to the input the problem names; kNone focuses
    // nothing and only the message is shown.
    if (problem.field == OptionsField::kPassword) password_->setFocus();
    if (problem.field == OptionsField::kAutoSaveInterval) interval_->setFocus();
    if (problem.field == OptionsField::kIdleTime) idle_time_->setFocus();
    if (problem.field == OptionsField::kRemindNoTask) remind_no_task_after_->setFocus();
    if (problem.field == OptionsField::kRemindLongTask) remind_long_task_after_->setFocus();
    ShowError(problem.message);
    return;
  }
  // A failed save leaves the dialog open with the user's entries in place, so OK can be tried
  // again.
  try {
    model_.Save(values);
  } catch (const Error& error) {
    ShowError(error.message());
    return;
  }
  // The dialog closes only after the save has returned without throwing.
  QDialog::accept();
}

void OptionsDialog::ShowError(const QString& message) {
  // A sink set through SetErrorSink takes the place of the message box, for example so the error
  // can be handled without a modal window.
  if (error_sink_) {
    error_sink_(message);
  } else {
    QMessageBox::warning(this, windowTitle(), message);
  }
}

// Opens a file chooser that starts at the database already entered, or at the options file's
// folder when the field is empty, and writes the chosen path back into the field.
void OptionsDialog::ChooseDataBase() {
  QFileDialog chooser(this, tr("Notes database"));
  // A database that does not exist yet may be chosen too: it is created on use.
  chooser.setFileMode(QFileDialog::AnyFile);
  // The accept mode stays Open, so the chooser never asks whether an existing file should be
  // overwritten.
  chooser.setAcceptMode(QFileDialog::AcceptOpen);
  chooser.setNameFilters({tr("Notes databases (*.nsf)"), tr("All files (*)")});
  const QString current = database_->text().trimmed();
  if (current.isEmpty()) {
    // The folder of the options file is the program folder, where an empty entry puts rvlog.nsf
    // according to the placeholder.
    chooser.setDirectory(QFileInfo(model_.path()).absolutePath());
  } else {
    // A relative entry is resolved against the folder of the options file: with that folder
    // C:/Ravell, "data/rv.nsf" preselects C:/Ravell/data/rv.nsf; an absolute entry is used as it
    // is.
    chooser.selectFile(
        QFileInfo(QDir(QFileInfo(model_.path()).absolutePath()), current).absoluteFilePath());
  }
  // Cancelling or choosing nothing leaves the field unchanged.
  if (chooser.exec() == QDialog::Accepted && !chooser.selectedFiles().isEmpty()) {
    // The path is shown with the platform's separators, so on Windows it uses backslashes like a
    // typed path.
    database_->setText(QDir::toNativeSeparators(chooser.selectedFiles().constFirst()));
  }
}

}  // namespace ravell
