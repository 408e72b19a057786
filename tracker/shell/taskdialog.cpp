/*
 * A task dialog asks for a project, a task and, in some modes, a start time, an end time and a
 * length. The TaskForm in form_ sets the captions, the visible controls and what each button does
 * for the chosen mode. Names and intervals are checked by TaskForm, and the three pickers are kept
 * consistent through interval_. Rates, planned tasks, warnings and confirming go through hooks.
 * Showing the dialog refills the task list for the current project, lays out the controls for the
 * mode and centres on the owner, so SetMode and the Set calls belong before exec.
 */
#include "taskdialog.h"

#include <QComboBox>
#include <QEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QTimeEdit>
#include <algorithm>

namespace ravell {
namespace {

// Client size of the classic layout, indexed by TaskForm::Mode.
constexpr QSize kClassicSizes[] = {
    {367, 68}, {367, 110}, {333, 110}, {367, 68}, {333, 145},
};

// Outer margin between the client area's edge and the controls.
constexpr int kMargin = 8;
constexpr int kGap = 6;         // between neighbours in a row
constexpr int kColumnGap = 10;  // between the picker columns
constexpr int kRowGap = 8;
constexpr int kLabelGap = 2;  // between a label and the input below it

QLabel* MakeLabel(const char* name, const QString& text, QWidget* parent) {
  auto* label = new QLabel(text, parent);
  label->setObjectName(QLatin1String(name));
  return label;
}

// Takes a time typed in full, as "12:30:00": a section that is full moves
// the cursor on by itself, and the ":" typed next would skip a section more
// (12:30:00 became 12:00:30), so that ":" is taken as already done.
class TypedTimeEdit : public QTimeEdit {
 public:
  using QTimeEdit::QTimeEdit;

 protected:
  void keyPressEvent(QKeyEvent* event) override {
    const QString text = event->text();
    const bool separator = text == QLatin1String(":");
    // A ":" right after a digit that moved the cursor on is swallowed once. Typing 1, 2 fills the
    // hours and moves to the minutes; the ":" then does nothing, so 3, 0 lands in the minutes.
    if (separator && moved_on_) {
      moved_on_ = false;
      event->accept();
      return;
    }
    const int section = currentSectionIndex();
    QTimeEdit::keyPressEvent(event);
    // Set only by a single digit that changed the section; any other key, including a ":" passed
    // on to the base class, clears it.
    moved_on_ = text.size() == 1 && text[0].isDigit() && currentSectionIndex() != section;
  }
  void focusInEvent(QFocusEvent* event) override {
    // A new focus starts with no pending skip, so a ":" typed first is not eaten.
    moved_on_ = false;
    QTimeEdit::focusInEvent(event);
  }
  void mousePressEvent(QMouseEvent* event) override {
    moved_on_ = false;  // the cursor is where the user put it
    QTimeEdit::mousePressEvent(event);
  }

 private:
  bool moved_on_ = false;
};

// Every picker is built here, so the ":" handling applies to start, end and delta alike; each
// starts at 0:00:00.
QTimeEdit* MakePicker(const char* name, QWidget* parent) {
  auto* picker = new TypedTimeEdit(parent);
  picker->setObjectName(QLatin1String(name));
  picker->setDisplayFormat(QStringLiteral("H:mm:ss"));
  picker->setTime(QTime(0, 0));
  return picker;
}

QPushButton* MakeButton(const char* name, const QString& text, QWidget* parent) {
  auto* button = new QPushButton(text, parent);
  button->setObjectName(QLatin1String(name));
  return button;
}

}  // namespace

TaskDialog::TaskDialog(TaskDialogHooks hooks, QWidget* parent)
    : QDialog(parent), form_(std::move(hooks)) {
  setObjectName(QStringLiteral("TForm2"));
  // caption_ is still empty here, so the title comes from the form; LayOut sets it again once the
  // mode is known.
  setWindowTitle(caption_.isEmpty() ? form_.Caption() : caption_);

  // Created in reading and tab order: each label before its input.
  project_label_ = MakeLabel("ProjectLabel", QStringLiteral("Project:"), this);
  combo_project_ = new QComboBox(this);
  project_label_->setBuddy(combo_project_);
  combo_project_->setObjectName(QStringLiteral("ComboProject"));
  combo_project_->setEditable(true);
  // NoInsert keeps typed text out of the list, which then holds only what InitProjects or the
  // hooks added.
  combo_project_->setInsertPolicy(QComboBox::NoInsert);

  task_label_ = MakeLabel("TaskLabel", QStringLiteral("Task:"), this);
  edit1_ = new QComboBox(this);
  task_label_->setBuddy(edit1_);
  edit1_->setObjectName(QStringLiteral("Edit1"));
  edit1_->setEditable(true);
  edit1_->setInsertPolicy(QComboBox::NoInsert);
  // Keys reach the focused combo box, which hands them to its line edit
  // past any filter on it; so both are watched.
  edit1_->installEventFilter(this);
  edit1_->lineEdit()->installEventFilter(this);

  speed_button1_ = MakeButton("SpeedButton1", QStringLiteral("OK"), this);
  speed_button1_->setFlat(true);
  // Not auto-default, so this button does not become the Enter target when it has focus; Enter in
  // the task box is handled by the event filter.
  speed_button1_->setAutoDefault(false);
  connect(speed_button1_, &QPushButton::clicked, this, &TaskDialog::DoOk);

  start_label_ = MakeLabel("StartLabel", QStringLiteral("From"), this);
  time_start_ = MakePicker("TimeStart", this);
  start_label_->setBuddy(time_start_);
  end_label_ = MakeLabel("EndLabel", QStringLiteral("To"), this);
  time_end_ = MakePicker("TimeEnd", this);
  end_label_->setBuddy(time_end_);
  delta_label_ = MakeLabel("DeltaLabel", QStringLiteral("Delta:"), this);
  time_delta_ = MakePicker("TimeDelta", this);
  delta_label_->setBuddy(time_delta_);
  // On the value the user finished entering (Enter, Tab, a click elsewhere):
  // each keystroke's value is only part of the time being typed.
  connect(time_start_, &QTimeEdit::editingFinished, this, &TaskDialog::TimeStartChange);
  connect(time_end_, &QTimeEdit::editingFinished, this, &TaskDialog::TimeEndChange);
  connect(time_delta_, &QTimeEdit::editingFinished, this, &TaskDialog::TimeDeltaChange);

  skip_time_button_ = MakeButton("SkipTimeButton", QStringLiteral("Skip this time"), this);
  // Skip ends with kIgnore and cancel pause with kCancel, both without any name or interval
  // checks.
  connect(skip_time_button_, &QPushButton::clicked, this, [this] { done(kIgnore); });
  create_task_button_ = MakeButton("CreateTaskButton", QStringLiteral("Create task"), this);
  connect(create_task_button_, &QPushButton::clicked, this, &TaskDialog::CreateTaskButtonClick);
  cancel_pause_button_ = MakeButton("CancelPauseButton", QStringLiteral("Cancel pause"), this);
  connect(cancel_pause_button_, &QPushButton::clicked, this, [this] { done(kCancel); });

  rate_ = new QLineEdit(this);
  rate_->setObjectName(QStringLiteral("Rate"));
  // Always hidden; it only holds the current project's rate for RateText.
  rate_->hide();

  InitProjects();
  // After filling, so the hooks first run when the dialog shows.
  connect(combo_project_, &QComboBox::currentTextChanged, this, &TaskDialog::ComboProjectChange);
}

void TaskDialog::InitProjects() {
  // Undefined always comes last, so index 0 selects the first project from the hook, or Undefined
  // when the list is empty.
  combo_project_->addItems(form_.hooks().projects);
  combo_project_->addItem(QStringLiteral("Undefined"));
  combo_project_->setCurrentIndex(0);
}

bool TaskDialog::SetMode(const QString& mode) { return form_.SetMode(mode); }

QString TaskDialog::mode() const { return form_.ModeText(); }

void TaskDialog::SetProjectText(const QString& project) {
  const int index = combo_project_->findText(project, Qt::MatchExactly | Qt::MatchCaseSensitive);
  if (index >= 0) combo_project_->setCurrentIndex(index);
  // The edit text is set even when the project is not in the list, so an unknown name still shows;
  // a match also selects its item.
  combo_project_->setEditText(project);
}

void TaskDialog::SetTaskText(const QString& task) { edit1_->setEditText(task); }

void TaskDialog::SetTimes(QTime start, QTime end) {
  // interval_ decides all three values; ShowInterval then writes them to the pickers.
  interval_.Set(start, end);
  ShowInterval();
}

// setTime does not emit editingFinished, so writing the pickers here does not run the Change slots
// again.
void TaskDialog::ShowInterval() {
  time_start_->setTime(interval_.start());
  time_end_->setTime(interval_.end());
  time_delta_->setTime(interval_.delta());
}

QString TaskDialog::ProjectText() const { return combo_project_->currentText(); }
QString TaskDialog::TaskText() const { return edit1_->currentText(); }
QString TaskDialog::RateText() const { return rate_->text(); }
QTime TaskDialog::StartTime() const { return time_start_->time(); }
QTime TaskDialog::EndTime() const { return time_end_->time(); }
QTime TaskDialog::DeltaTime() const { return time_delta_->time(); }

void TaskDialog::setVisible(bool visible) {
  // Only on the step from hidden to visible, which exec also passes through, so a dialog that is
  // already visible is not laid out or moved again.
  if (visible && !isVisible()) {
    FormShow();
    CentreOnOwner();
  }
  QDialog::setVisible(visible);
}

// Every rejecting way out, such as the close button, ends with kCancel rather than the plain
// rejected code.
void TaskDialog::reject() { done(kCancel); }

void TaskDialog::FormShow() {
  // Runs the project hooks once for the starting project, because the change signal was connected
  // only after InitProjects.
  ComboProjectChange();
  LayOut();
  edit1_->setFocus();
}

void TaskDialog::ComboProjectChange() {
  const QString project = ProjectText();
  const TaskDialogHooks& hooks = form_.hooks();
  rate_->setText(hooks.rate_text ? hooks.rate_text(project) : QString());
  // Refilling the list must not touch what is typed in the task box.
  const QString task = edit1_->currentText();
  // clear() also empties the edit text of an editable combo box, hence the saved task put back
  // below.
  edit1_->clear();
  if (hooks.planned_tasks) edit1_->addItems(hooks.planned_tasks(project));
  // With no item current, the first planned task does not replace the typed text.
  edit1_->setCurrentIndex(-1);
  edit1_->setEditText(task);
}

void TaskDialog::LayOut() {
  // The mode's classic size is a floor; the dialog only grows beyond it.
  const QSize classic = kClassicSizes[static_cast<int>(form_.mode())];
  const bool pickers = form_.shows_pickers();
  const bool pause = form_.shows_pause_buttons();
  const bool change = form_.shows_change_buttons();

  setWindowTitle(caption_.isEmpty() ? form_.Caption() : caption_);
  create_task_button_->setText(form_.ConfirmCaption());
  cancel_pause_button_->setText(form_.CancelCaption());
  create_task_button_->setDefault(form_.confirm_is_default());

  // The classic sizes hold with common fonts; larger fonts grow the dialog.
  const int label_height = project_label_->sizeHint().height();
  const int row_height =
      std::max({21, combo_project_->sizeHint().height(), time_start_->sizeHint().height(),
                create_task_button_->sizeHint().height()});
  const int ok_width =
      std::max(36, speed_button1_->fontMetrics().horizontalAdvance(speed_button1_->text()) + 20);
  const int min_list_width = std::max(100, combo_project_->minimumSizeHint().width());
  int min_column_width = time_start_->sizeHint().width();
  for (QWidget* button : {skip_time_button_, create_task_button_, cancel_pause_button_}) {
    min_column_width = std::max(min_column_width, button->sizeHint().width());
  }
  const int change_button_width = std::max(
      {75, create_task_button_->sizeHint().width(), cancel_pause_button_->sizeHint().width()});

  // The widest row wins. With the classic 367, OK at 36, lists at 100 and buttons hinting 100:
  // lists need 16+12+36+200 = 264, columns 16+20+300 = 336 and the change row 16+6+150 = 172, so
  // 367 stands.
  const int width =
      std::max({classic.width(), 2 * kMargin + 2 * kGap + ok_width + 2 * min_list_width,
                2 * kMargin + 2 * kColumnGap + 3 * min_column_width,
                2 * kMargin + kGap + 2 * change_button_width});
  const int lists_height = label_height + kLabelGap + row_height;
  const int pickers_height = label_height + kLabelGap + row_height;
  int content_height = lists_height;
  if (pickers) content_height += kRowGap + pickers_height;
  if (pause) content_height += 2 * kRowGap + row_height;
  if (change) content_height += kRowGap + row_height;
  const int height = std::max(classic.height(), content_height + 2 * kMargin);

  // Content centred vertically in the fixed client area.
  int y = (height - content_height) / 2;
  // Both lists share what remains after margins, gaps and OK: at 367 wide with OK at 36,
  // (367-16-12-36)/2 = 151 each.
  const int list_width = (width - 2 * kMargin - 2 * kGap - ok_width) / 2;
  const int list_y = y + label_height + kLabelGap;
  project_label_->setGeometry(kMargin, y, list_width, label_height);
  combo_project_->setGeometry(kMargin, list_y, list_width, row_height);
  const int task_x = kMargin + list_width + kGap;
  task_label_->setGeometry(task_x, y, list_width, label_height);
  edit1_->setGeometry(task_x, list_y, list_width, row_height);
  speed_button1_->setGeometry(width - kMargin - ok_width, list_y, ok_width, row_height);
  y += lists_height;

  // Three equal columns for pickers and pause buttons: at 367 wide, (367-16-20)/3 = 110, the spare
  // pixel left over.
  const int column_width = (width - 2 * kMargin - 2 * kColumnGap) / 3;
  auto column_x = [&](int column) { return kMargin + column * (column_width + kColumnGap); };
  QLabel* const labels[] = {start_label_, end_label_, delta_label_};
  QTimeEdit* const pickers_in_row[] = {time_start_, time_end_, time_delta_};
  if (pickers) {
    y += kRowGap;
    for (int i = 0; i < 3; ++i) {
      labels[i]->setGeometry(column_x(i), y, column_width, label_height);
      pickers_in_row[i]->setGeometry(column_x(i), y + label_height + kLabelGap, column_width,
                                     row_height);
    }
    y += pickers_height;
  }
  if (pause) {
    y += 2 * kRowGap;
    skip_time_button_->setGeometry(column_x(0), y, column_width, row_height);
    create_task_button_->setGeometry(column_x(1), y, column_width, row_height);
    cancel_pause_button_->setGeometry(column_x(2), y, column_width, row_height);
  }
  if (change) {
    y += kRowGap;
    // The two change buttons are centred as a pair: at 333 wide with buttons of 75, (333-150-6)/2
    // = 88.
    const int left = (width - 2 * change_button_width - kGap) / 2;
    create_task_button_->setGeometry(left, y, change_button_width, row_height);
    cancel_pause_button_->setGeometry(left + change_button_width + kGap, y, change_button_width,
                                      row_height);
  }

  // Pickers cut off by the height would still take the focus and reach
  // screen readers, so they are hidden wherever they do not fit.
  for (int i = 0; i < 3; ++i) {
    labels[i]->setVisible(pickers);
    pickers_in_row[i]->setVisible(pickers);
  }
  skip_time_button_->setVisible(pause);
  // The create and cancel buttons serve both the pause row and the change row; whichever row the
  // mode shows last set their places.
  create_task_button_->setVisible(pause || change);
  cancel_pause_button_->setVisible(pause || change);

  setFixedSize(width, height);
}

void TaskDialog::CentreOnOwner() {
  QWidget* owner = parentWidget() ? parentWidget()->window() : nullptr;
  QScreen* screen = owner ? owner->screen() : this->screen();
  const QRect area = screen ? screen->availableGeometry() : QRect();
  // Only a visible owner is a place to centre on; a hidden one is left alone.
  QRect target = area;
  // For a minimized or hidden owner the target stays the screen's available area, so the dialog
  // centres on the screen.
  if (owner && owner->isVisible() && !owner->isMinimized()) target = owner->frameGeometry();
  // The dialog's own frame is unknown before it shows; the owner's is the best guess.
  QSize frame_size = size();
  // Adds the owner's frame margins to the client size as an estimate of the dialog's frame.
  if (owner && owner->windowHandle()) frame_size += owner->frameGeometry().size() - owner->size();
  QRect frame(QPoint(0, 0), frame_size);
  frame.moveCenter(target.center());
  if (area.isValid()) {
    // Keeps the frame on the screen, the left or top edge winning when the frame is larger than
    // the area. On an area from 0 to 1919, a 400-wide frame centred at 1900 starts at 1700 and is
    // moved to 1520.
    frame.moveLeft(std::clamp(frame.left(), area.left(),
                              std::max(area.left(), area.right() + 1 - frame.width())));
    frame.moveTop(std::clamp(frame.top(), area.top(),
                             std::max(area.top(), area.bottom() + 1 - frame.height())));
  }
  move(frame.topLeft());
}

bool TaskDialog::eventFilter(QObject* watched, QEvent* event) {
  if ((watched == edit1_ || watched == edit1_->lineEdit()) && event->type() == QEvent::KeyPress &&
      Edit1KeyPress(static_cast<QKeyEvent*>(event))) {
    return true;
  }
  return QDialog::eventFilter(watched, event);
}

bool TaskDialog::Edit1KeyPress(QKeyEvent* event) {
  switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
      // Enter in the task box takes the same path as the OK button.
      DoOk();
      return true;
    case Qt::Key_Escape:
      done(kCancel);
      return true;
    default:
      return false;
  }
}

void TaskDialog::DoOk() {
  // In modes where OK does not confirm, OK and Enter cancel.
  if (!form_.ok_confirms()) {
    reject();
    return;
  }
  if (!NamesAcceptable()) return;
  if (form_.ok_checks_interval() && !IntervalAcceptable()) return;
  // A hook may end the program and take the dialog with it.
  QPointer<TaskDialog> self(this);
  form_.Confirm(ProjectText(), TaskText(), StartTime(), EndTime());
  // The dialog closes with kOk only after Confirm has handed the fields to the hooks.
  if (self) done(kOk);
}

void TaskDialog::CreateTaskButtonClick() {
  if (!NamesAcceptable()) return;
  // The create button applies its own interval rule and closes without calling Confirm; the caller
  // reads the fields afterwards.
  if (form_.button_checks_interval() && !IntervalAcceptable()) return;
  done(kOk);
}

bool TaskDialog::NamesAcceptable() {
  const TaskForm::NameCheck check = form_.CheckNames(ProjectText(), TaskText());
  // Cleaned names are written back even when a check fails, so the warning refers to what is
  // shown.
  if (check.project != ProjectText()) SetProjectText(check.project);
  if (check.task != TaskText()) SetTaskText(check.task);
  if (check.problem.isEmpty()) return true;
  Warn(check.problem);
  // Focus goes to the field the problem belongs to.
  if (check.field == TaskForm::Field::kProject) {
    combo_project_->setFocus();
  } else {
    edit1_->setFocus();
  }
  return false;
}

bool TaskDialog::IntervalAcceptable() {
  const QString problem = TaskForm::IntervalProblem(StartTime(), EndTime());
  if (problem.isEmpty()) return true;
  Warn(problem);
  return false;
}

void TaskDialog::Warn(const QString& text) {
  if (form_.hooks().warn) {
    form_.hooks().warn(text);
  } else {
    QMessageBox::warning(this, windowTitle(), text);
  }
}

void TaskDialog::TimeStartChange() {
  // Each edit tells interval_ which field the user set, and ShowInterval writes all three back so
  // the other two follow.
  interval_.StartEntered(time_start_->time());
  ShowInterval();
}

void TaskDialog::TimeEndChange() {
  interval_.EndEntered(time_end_->time());
  ShowInterval();
}

void TaskDialog::TimeDeltaChange() {
  interval_.DeltaEntered(time_delta_->time());
  ShowInterval();
}

}  // namespace ravell
