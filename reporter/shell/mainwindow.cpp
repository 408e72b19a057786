/*
 * Builds the reporter's main window: a menu bar, a top bar with today's title, total time and
 * rate, a left column with the calendar and collapsible Filter, Grouping and Tree panels, tabbed
 * pages, and two status panels. ReporterViews takes the top bar labels, calendar, View menu and
 * pages, and the analysis behind app_ drives the grouping chain and data tree. The record dialog,
 * export page and report page are built by BuildRecordParts, either in the constructor
 * (Parts::kAtOnce) or from InitForm1. At startup ShowLoading holds back input. InitForm1 lifts the
 * hold, builds those parts and calls LoadLogs, which calls back into ShowRecords to bind the
 * views, apply the filter and load the saved report layout.
 */
#include "mainwindow.h"

#include <QApplication>
#include <QCalendarWidget>
#include <QCloseEvent>
#include <QDesktopServices>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenuBar>
#include <QPainter>
#include <QSplitter>
#include <QStatusBar>
#include <QStyle>
#include <QTabWidget>
#include <QTextCharFormat>
#include <QUrl>
#include <QVBoxLayout>
#include <algorithm>

#include <QCheckBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QToolButton>

#include "analysisviews.h"
#include "collapsiblepanels.h"
#include "common/error.h"
#include "exportpage.h"
#include "gridcopy.h"
#include "progresswindow.h"
#include "recorddialog.h"
#include "reporterviews.h"
#include "reportpage.h"
#include "reportpreview.h"
#include "widgets/qtmessageboxes.h"

namespace ravell {
namespace {

// Each tab starts as an empty named widget with a vertical layout. Page() finds it by object name,
// and later code adds the real page to that layout.
QWidget* NamedPage(const char* name, QWidget* parent) {
  auto* page = new QWidget(parent);
  page->setObjectName(QString::fromLatin1(name));
  auto* layout = new QVBoxLayout(page);
  layout->setContentsMargins(2, 2, 2, 2);
  return page;
}

// Message captions are the application's title.
constexpr char kMessageCaption[] = "Rv Reporter";

// Shows a text on one line: the data scope text breaks its lines with LF CR.
QString OneLine(QString text) {
  // Only the "\n\r" pair is replaced, e.g. "Period\n\rTasks" becomes "Period  Tasks"; a lone "\n"
  // stays.
  text.replace(QStringLiteral("\n\r"), QStringLiteral("  "));
  return text;
}

// A status bar panel: a text longer than the panel ends in "…" (the tool tip
// has it whole) instead of widening the window; screen readers get it whole.
class StatusPanel : public QLabel {
 public:
  using QLabel::QLabel;
  // The minimum width is just the ellipsis plus margins and indent, so the status bar can shrink
  // the panel to "…" instead of widening the window.
  QSize minimumSizeHint() const override {
    return {fontMetrics().horizontalAdvance(QStringLiteral("\u2026")) + 2 * margin() + indent(),
            QLabel::minimumSizeHint().height()};
  }

 protected:
  // text() keeps the whole string; only the painted copy is cut to the contents width.
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    drawFrame(&painter);
    const QRect area = contentsRect();
    style()->drawItemText(&painter, area, Qt::AlignLeft | Qt::AlignVCenter, palette(), isEnabled(),
                          fontMetrics().elidedText(text(), Qt::ElideRight, area.width()),
                          foregroundRole());
  }
};

}  // namespace

namespace {

// Keeps the user's clicks and keys from a window whose tables are still
// being written by the loading thread: a command run then would read them
// as they change. Painting reads nothing of them.
class InputHold : public QObject {
 public:
  // Installed on the whole application, so the filter sees events for every widget, children
  // included, before they arrive.
  explicit InputHold(QWidget* window) : window_(window) { qApp->installEventFilter(this); }
  // Removing the filter on destruction means resetting input_hold_ is enough to end the hold.
  ~InputHold() override { qApp->removeEventFilter(this); }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    switch (event->type()) {
      case QEvent::MouseButtonPress:
      case QEvent::MouseButtonRelease:
      case QEvent::MouseButtonDblClick:
      case QEvent::Wheel:
      case QEvent::KeyPress:
      case QEvent::KeyRelease:
      case QEvent::ShortcutOverride:
      case QEvent::Shortcut:
      case QEvent::ContextMenu: {
        auto* widget = qobject_cast<QWidget*>(watched);
        // Returning true drops the event. Widgets of other top-level windows, such as the progress
        // window or a message box, do not match window_ and still get their input.
        return widget && widget->window() == window_;
      }
      default:
        return false;
    }
  }

 private:
  QWidget* window_;
};

ReporterEnvironment WithMessages(ReporterEnvironment env, MessageBoxes* own) {
  // Own message boxes are used only when the environment brings none.
  if (!env.messages) env.messages = own;
  return env;
}

}  // namespace

ReporterWindow::ReporterWindow(ReporterEnvironment env, QWidget* parent, Parts parts)
    : QMainWindow(parent),
      own_messages_(std::make_unique<QtMessageBoxes>(this, QString::fromLatin1(kMessageCaption))),
      app_(WithMessages(std::move(env), own_messages_.get()), this) {
  setObjectName(QStringLiteral("Form1"));
  setWindowTitle(QStringLiteral("Ravell Reporter"));
  resize(715, 607);
  setMinimumSize(650, 550);

  QMenu* file_menu = menuBar()->addMenu(QStringLiteral("&File"));
  file_menu->setObjectName(QStringLiteral("File1"));
  // Exit goes through close(), so closeEvent runs and emits Closed when the close is accepted.
  QAction* exit_action = file_menu->addAction(QStringLiteral("E&xit"), this, &QWidget::close);
  exit_action->setObjectName(QStringLiteral("Exit1"));

  // Filled by the totals and log charts.
  view_menu_ = menuBar()->addMenu(QStringLiteral("&View"));
  view_menu_->setObjectName(QStringLiteral("View1"));

  // "Help" is a command of the menu bar itself, not a menu.
  QAction* help_action =
      menuBar()->addAction(QStringLiteral("&Help"), this, &ReporterWindow::ShowHelp);
  help_action->setObjectName(QStringLiteral("Help1"));

  auto* central = new QWidget(this);
  central->setObjectName(QStringLiteral("WorkArea"));
  auto* central_layout = new QVBoxLayout(central);
  central_layout->setContentsMargins(2, 2, 2, 2);
  central_layout->setSpacing(2);
  // The top bar and left column are built before views_, because ReporterViews takes label1_,
  // label2_, rate_label_ and log_calendar_ from them. BuildPages must also run first so that
  // Page() finds the tabs.
  central_layout->addWidget(BuildTopBar());

  auto* splitter = new QSplitter(Qt::Horizontal, central);
  splitter->setObjectName(QStringLiteral("Splitter1"));
  splitter->setChildrenCollapsible(false);
  splitter->addWidget(BuildLeftColumn());
  splitter->addWidget(BuildPages());
  // The left column keeps its width when the window grows; only the pages widen.
  splitter->setStretchFactor(0, 0);
  splitter->setStretchFactor(1, 1);
  central_layout->addWidget(splitter, 1);
  setCentralWidget(central);

  status_left_ = new StatusPanel(this);
  status_left_->setObjectName(QStringLiteral("StatusPanel0"));
  // Wide enough for its usual texts in this font, however many records.
  const QFontMetrics metrics = status_left_->fontMetrics();
  // The fixed width is the wider of the two sample texts plus 8 pixels; seven digits hold counts
  // up to 9,999,999.
  status_left_->setFixedWidth(
      std::max(metrics.horizontalAdvance(QStringLiteral(" Number of records: 0000000")),
               metrics.horizontalAdvance(QStringLiteral("0000000 unreadable records skipped"))) +
      8);
  status_right_ = new StatusPanel(this);
  status_right_->setObjectName(QStringLiteral("StatusPanel1"));
  statusBar()->setObjectName(QStringLiteral("StatusBar1"));
  statusBar()->addWidget(status_left_);
  // The right panel takes the rest of the status bar's width.
  statusBar()->addWidget(status_right_, 1);

  // The totals and log pages, the top bar's totals and the calendar's days;
  // they show data once bound to the loaded tables.
  views_ = std::make_unique<ReporterViews>(
      ReporterViewsWidgets{Page(QStringLiteral("TotalsPage")), Page(QStringLiteral("LogPage")),
                           label1_, label2_, rate_label_, log_calendar_, view_menu_},
      this);
  // The views read today's date and time from the same clock as the application.
  views_->SetClock(&app_.clock());
  // The day view tells the analysis which day the status bar refers to.
  connect(views_.get(), &ReporterViews::DayShown, this, [this](const QDate& day) {
    // The day view is set before ShowStatusInfo, so the status bar describes the day just shown.
    analysis().SetDayView(day);
    analysis().ShowStatusInfo();
  });

  // GridCopy reaches the log grid's popup and the totals grid through views_, so it is created
  // after views_.
  grid_copy_ = new GridCopy(*views_, this);
  // With Parts::kWithRecords these parts wait until InitForm1.
  if (parts == Parts::kAtOnce) BuildRecordParts();
}

void ReporterWindow::BuildRecordParts() {
  // Runs once: both the constructor and InitForm1 may call it. SetMessages relies on form3_ being
  // set only after this point to know whether the parts exist.
  if (form3_) return;
  // Editing past records from the log grid, through the one record dialog.
  form3_ = new RecordDialogForm(app_.messages(), this);
  views_->BindEditing(&app_.BindRecordDialog(*form3_));

  QWidget* export_tab = Page(QStringLiteral("ExportPage"));
  // The export page works on the loaded tables and is placed in the ExportPage tab's layout.
  export_page_ = new ExportPage(tables(), *views_, app_.messages(), app_.program_folder(),
                                app_.clock(), export_tab);
  export_tab->layout()->addWidget(export_page_);

  QWidget* report_tab = Page(QStringLiteral("ReportPage"));
  report_page_ = std::make_unique<ReportPage>(report(), app_.messages(), report_tab);
  report_tab->layout()->addWidget(report_page_.get());
  // The callbacks fetch the scope text and layout path each time the page asks, not once here.
  report_page_->SetDataScope([this] { return analysis().GetDataScopeStr(); });
  report_page_->SetLayoutPath([this] { return app_.ReportLayoutPath(); });
  connect(report_page_.get(), &ReportPage::GenerateClicked, this,
          &ReporterWindow::GenerateReportClick);
  // GenerateReportClick passes this to GenerateReport; it stays empty until the record parts are
  // built.
  apply_report_page_ = [this] { return report_page_->ApplyReportPage(); };
}

void ReporterWindow::SetProgramFolder(const QString& folder) { app_.SetProgramFolder(folder); }

void ReporterWindow::ShowCalendarDay() { views_->LogCalendarClick(); }

void ReporterWindow::ShowGroupTotals(const TotalsResult& totals) {
  views_->ShowGroupResult(totals);
}

void ReporterWindow::BindReportGroups(const GroupingKey& key) {
  report().BindReportGroups(key);
  // Before BuildRecordParts there is no report page, so only the report itself gets the groups.
  if (report_page_) report_page_->SetReportPage(key);
}

QWidget* ReporterWindow::BuildTopBar() {
  auto* bar = new QFrame(this);
  bar->setObjectName(QStringLiteral("TopBar"));
  bar->setFrameShape(QFrame::StyledPanel);
  auto* layout = new QHBoxLayout(bar);
  layout->setContentsMargins(8, 4, 8, 4);

  label1_ = new QLabel(QStringLiteral("Today"), bar);
  label1_->setObjectName(QStringLiteral("Label1"));
  QFont title_font = label1_->font();
  title_font.setBold(true);
  // The title is bold and 1.25 times the default size, e.g. 10 pt becomes 12.5 pt. Its stretch of
  // 1 pushes the totals to the right.
  title_font.setPointSizeF(title_font.pointSizeF() * 1.25);
  label1_->setFont(title_font);
  layout->addWidget(label1_, 1);

  auto* time_caption = new QLabel(QStringLiteral("Total time:"), bar);
  label2_ = new QLabel(QStringLiteral("0:00:00"), bar);
  label2_->setObjectName(QStringLiteral("Label2"));
  // The buddy ties each caption to its value label for accessibility.
  time_caption->setBuddy(label2_);
  auto* rate_caption = new QLabel(QStringLiteral("Total rate:"), bar);
  rate_label_ = new QLabel(QStringLiteral("0.00"), bar);
  rate_label_->setObjectName(QStringLiteral("TotalRate"));
  rate_caption->setBuddy(rate_label_);
  QFont value_font = label2_->font();
  value_font.setBold(true);
  label2_->setFont(value_font);
  rate_label_->setFont(value_font);
  layout->addWidget(time_caption);
  layout->addWidget(label2_);
  layout->addSpacing(16);
  layout->addWidget(rate_caption);
  layout->addWidget(rate_label_);
  return bar;
}

QWidget* ReporterWindow::BuildLeftColumn() {
  auto* column = new QWidget(this);
  column->setObjectName(QStringLiteral("LeftColumn"));
  auto* layout = new QVBoxLayout(column);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(2);

  log_calendar_ = new QCalendarWidget(column);
  log_calendar_->setObjectName(QStringLiteral("LogCalendar"));
  log_calendar_->setAccessibleName(QStringLiteral("Calendar of recorded days"));
  // Drops the week-number column.
  log_calendar_->setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
  // Its arrows, year field and day table have no text of their own: screen
  // readers need names (the month and year buttons read their text).
  const struct {
    const char* part;
    const char* name;
  } calendar_parts[] = {{"qt_calendar_prevmonth", "Previous month"},
                        {"qt_calendar_nextmonth", "Next month"},
                        {"qt_calendar_yearedit", "Year"},
                        {"qt_calendar_calendarview", "Days"}};
  for (const auto& part : calendar_parts) {
    // Uses QCalendarWidget's internal child names; a part not found is skipped rather than
    // failing.
    if (QWidget* control = log_calendar_->findChild<QWidget*>(QString::fromLatin1(part.part))) {
      control->setAccessibleName(QString::fromLatin1(part.name));
    }
  }
  const QDate today = app_.clock().TodayDate();
  log_calendar_->setSelectedDate(today);
  // No "today" mark: the calendar draws today like any other day.
  log_calendar_->setDateTextFormat(today, QTextCharFormat());
  layout->addWidget(log_calendar_);

  panels_ = new CollapsiblePanels(column);
  panels_->setObjectName(QStringLiteral("LeftPanels"));
  panels_->AddPanel(QStringLiteral("Panel9"), QStringLiteral("Data Filter"), BuildFilterArea());
  panels_->AddPanel(QStringLiteral("Panel12"), QStringLiteral("Data Grouping"),
                    BuildGroupingArea());
  panels_->AddPanel(QStringLiteral("Panel10"), QStringLiteral("Data Tree"), BuildTreeArea());
  connect(panels_, &CollapsiblePanels::Opening, this, [this](int index) {
    // Opening the Grouping panel expands the whole sort tree, so the full chain shows.
    if (index == kGroupingPanel) sort_tree_->expandAll();
  });
  layout->addWidget(panels_, 1);
  // The column never gets narrower than the calendar's preferred width.
  column->setMinimumWidth(log_calendar_->sizeHint().width());
  return column;
}

QWidget* ReporterWindow::BuildFilterArea() {
  auto* area = new QWidget;
  area->setObjectName(QStringLiteral("FilterArea"));
  auto* grid = new QGridLayout(area);
  grid->setContentsMargins(4, 4, 4, 4);
  grid->setVerticalSpacing(3);

  checker_from_to_ = new QCheckBox(QStringLiteral("Period"), area);
  checker_from_to_->setObjectName(QStringLiteral("CheckerFromTo"));
  // Both pickers use the locale's short date format.
  const QString date_format = QLocale().dateFormat(QLocale::ShortFormat);
  const auto date_picker = [&](const char* name, const char* caption, int row) {
    auto* label = new QLabel(QString::fromLatin1(caption), area);
    auto* picker = new QDateEdit(app_.clock().TodayDate(), area);
    picker->setObjectName(QString::fromLatin1(name));
    picker->setCalendarPopup(true);
    picker->setDisplayFormat(date_format);
    label->setBuddy(picker);
    grid->addWidget(label, row, 0);
    grid->addWidget(picker, row, 1, 1, 2);
    // The label and picker start disabled and follow the Period check box.
    for (QWidget* w : std::initializer_list<QWidget*>{label, picker}) {
      w->setEnabled(false);
      connect(checker_from_to_, &QCheckBox::toggled, w, &QWidget::setEnabled);
    }
    return picker;
  };
  grid->addWidget(checker_from_to_, 0, 0, 1, 3);
  filter_from_ = date_picker("FilterFrom", "From:", 1);
  filter_to_ = date_picker("FilterTo", "To:", 2);

  // A names box: the check box, the read-only text and its picker button.
  const auto names_box = [&](const char* checker_name, const char* checker_caption,
                             const char* text_name, const char* caption, const char* all_text,
                             const char* button_name, int row, QCheckBox** checker,
                             QLineEdit** text, void (ReporterWindow::*pick)()) {
    *checker = new QCheckBox(QString::fromLatin1(checker_caption), area);
    (*checker)->setObjectName(QString::fromLatin1(checker_name));
    // Only the label is a local widget; the check box and text field are written through the
    // out-pointers into the window's members.
    auto* label = new QLabel(QString::fromLatin1(caption), area);
    *text = new QLineEdit(QString::fromLatin1(all_text), area);
    (*text)->setObjectName(QString::fromLatin1(text_name));
    (*text)->setReadOnly(true);
    label->setBuddy(*text);
    auto* button = new QToolButton(area);
    button->setObjectName(QString::fromLatin1(button_name));
    button->setText(QStringLiteral("..."));
    // The accessible name comes from the caption: "Projects:" minus its colon, lowercased, gives
    // "Choose projects".
    button->setAccessibleName(QStringLiteral("Choose ") +
                              QString::fromLatin1(caption).chopped(1).toLower());
    connect(button, &QToolButton::clicked, this, pick);
    grid->addWidget(*checker, row, 0, 1, 3);
    grid->addWidget(label, row + 1, 0);
    grid->addWidget(*text, row + 1, 1);
    grid->addWidget(button, row + 1, 2);
    QLineEdit* edit = *text;
    for (QWidget* w : std::initializer_list<QWidget*>{label, edit, button}) w->setEnabled(false);
    connect(*checker, &QCheckBox::toggled, this, [=](bool on) {
      for (QWidget* w : std::initializer_list<QWidget*>{label, edit, button}) w->setEnabled(on);
      // Checking clears the text so the user picks names; unchecking restores the "all" text, e.g.
      // kAllProjects.
      edit->setText(on ? QString() : QString::fromLatin1(all_text));
    });
  };
  // Projects take rows 3 and 4 and tasks rows 5 and 6. Apply sits on row 7, and row 8's stretch
  // absorbs extra height.
  names_box("CheckerProjects", "Projects", "FilterProjects", "Projects:", kAllProjects, "Button2",
            3, &checker_projects_, &filter_projects_, &ReporterWindow::Button2Click);
  names_box("CheckerTasks", "Tasks", "FilterTasks", "Tasks:", kAllTasks, "Button3", 5,
            &checker_tasks_, &filter_tasks_, &ReporterWindow::Button3Click);

  auto* apply = new QPushButton(QStringLiteral("Apply"), area);
  apply->setObjectName(QStringLiteral("StartQueryButton"));
  connect(apply, &QPushButton::clicked, this, &ReporterWindow::StartQueryButtonClick);
  grid->addWidget(apply, 7, 1, 1, 2, Qt::AlignRight);
  grid->setColumnStretch(1, 1);
  grid->setRowStretch(8, 1);
  return area;
}

QWidget* ReporterWindow::BuildGroupingArea() {
  auto* area = new QWidget;
  area->setObjectName(QStringLiteral("GroupingArea"));
  auto* layout = new QVBoxLayout(area);
  layout->setContentsMargins(4, 4, 4, 4);

  sort_tree_ = new SortTreeWidget(area);
  sort_tree_->setObjectName(QStringLiteral("SortTree"));
  sort_tree_->setAccessibleName(QStringLiteral("Grouping order"));
  connect(sort_tree_, &SortTreeWidget::NodeDropped, this, [this](int node, int target) {
    // The grouping returns the node to select after the move, and the chain is shown again with it
    // selected.
    ShowSortTree(analysis().grouping().SortTreeDragDrop(node, target));
  });
  layout->addWidget(sort_tree_, 1);

  auto* moves = new QHBoxLayout;
  const auto move_button = [&](const char* name, const char* caption, Qt::ArrowType arrow,
                               void (ReporterWindow::*click)()) {
    auto* button = new QToolButton(area);
    button->setObjectName(QString::fromLatin1(name));
    button->setArrowType(arrow);
    button->setText(QString::fromLatin1(caption));
    button->setToolTip(QString::fromLatin1(caption));
    button->setAccessibleName(QString::fromLatin1(caption));
    connect(button, &QToolButton::clicked, this, click);
    moves->addWidget(button);
  };
  move_button("SortUp", "Move up", Qt::UpArrow, &ReporterWindow::SortUpClick);
  move_button("SortDown", "Move down", Qt::DownArrow, &ReporterWindow::SortDownClick);
  moves->addStretch(1);
  layout->addLayout(moves);

  auto* format = new QGroupBox(QStringLiteral(" Date format "), area);
  auto* format_layout = new QHBoxLayout(format);
  radio_expanded_ = new QRadioButton(QStringLiteral("Expanded"), format);
  radio_expanded_->setObjectName(QStringLiteral("RadioDateExpanded"));
  // Expanded is the starting date format.
  radio_expanded_->setChecked(true);
  radio_short_ = new QRadioButton(QStringLiteral("Short"), format);
  radio_short_->setObjectName(QStringLiteral("RadioDateShort"));
  format_layout->addWidget(radio_expanded_);
  format_layout->addWidget(radio_short_);
  connect(radio_short_, &QRadioButton::clicked, this, [this] {
    analysis().grouping().RadioDateShortClick();
    // A format change alters the grouping chain, so the chain is redrawn and the current selection
    // is kept.
    ShowSortTree(sort_tree_->SelectedNode());
  });
  connect(radio_expanded_, &QRadioButton::clicked, this, [this] {
    analysis().grouping().RadioDateExpandedClick();
    ShowSortTree(sort_tree_->SelectedNode());
  });
  layout->addWidget(format);

  auto* apply = new QPushButton(QStringLiteral("Apply"), area);
  apply->setObjectName(QStringLiteral("Button4"));
  // The Grouping panel's Apply runs the same query as the Filter panel's.
  connect(apply, &QPushButton::clicked, this, &ReporterWindow::StartQueryButtonClick);
  layout->addWidget(apply, 0, Qt::AlignRight);
  // Shows the starting chain with node 0 selected.
  ShowSortTree(0);
  return area;
}

QWidget* ReporterWindow::BuildTreeArea() {
  auto* area = new QWidget;
  area->setObjectName(QStringLiteral("TreeArea"));
  auto* layout = new QVBoxLayout(area);
  layout->setContentsMargins(2, 2, 2, 2);
  custom_log_tree_ = new DataTreeView(area);
  custom_log_tree_->setObjectName(QStringLiteral("CustomLogTree"));
  custom_log_tree_->setAccessibleName(QStringLiteral("Data tree"));
  // The view shows the analysis' own tree model, so a rebuilt tree appears without any copying
  // here.
  custom_log_tree_->setModel(&analysis().tree());
  connect(custom_log_tree_->selectionModel(), &QItemSelectionModel::currentChanged, this,
          [this](const QModelIndex& current) { TreeCurrentChanged(current); });
  connect(custom_log_tree_, &DataTreeView::Entered, this, [this] {
    // Enter on an empty tree does nothing.
    if (analysis().tree().empty()) return;
    analysis().CustomLogTreeEnter();
    ShowSelectedNode();
  });
  // ActionsContextMenu makes the right-click menu list the view's own actions: Expand all and
  // Collapse all.
  custom_log_tree_->setContextMenuPolicy(Qt::ActionsContextMenu);
  auto* expand = new QAction(QStringLiteral("Expand all"), custom_log_tree_);
  expand->setObjectName(QStringLiteral("ExpandAll1"));
  connect(expand, &QAction::triggered, custom_log_tree_, &QTreeView::expandAll);
  auto* collapse = new QAction(QStringLiteral("Collapse all"), custom_log_tree_);
  collapse->setObjectName(QStringLiteral("CollapseAll1"));
  connect(collapse, &QAction::triggered, custom_log_tree_, &QTreeView::collapseAll);
  custom_log_tree_->addAction(expand);
  custom_log_tree_->addAction(collapse);
  layout->addWidget(custom_log_tree_);
  return area;
}

void ReporterWindow::ShowSortTree(int selected) {
  sort_tree_->ShowChain(analysis().grouping().nodes(), selected);
}

void ReporterWindow::SortUpClick() {
  const int node = sort_tree_->SelectedNode();
  // A negative node means nothing is selected. Otherwise the grouping returns the node to keep
  // selected after the move.
  if (node >= 0) ShowSortTree(analysis().grouping().SortUpClick(node));
}

void ReporterWindow::SortDownClick() {
  const int node = sort_tree_->SelectedNode();
  if (node >= 0) ShowSortTree(analysis().grouping().SortDownClick(node));
}

// Both dates and both texts are always read, and the flags tell which of them apply; the pickers
// hold a date even when Period is off.
FilterSettings ReporterWindow::CurrentFilter() const {
  FilterSettings settings;
  settings.period = checker_from_to_->isChecked();
  settings.from = filter_from_->date();
  settings.to = filter_to_->date();
  settings.projects = checker_projects_->isChecked();
  settings.projects_text = filter_projects_->text();
  settings.tasks = checker_tasks_->isChecked();
  settings.tasks_text = filter_tasks_->text();
  return settings;
}

void ReporterWindow::StartQueryButtonClick() {
  // Override cursors stack; each set is paired with the restore below.
  QApplication::setOverrideCursor(Qt::WaitCursor);
  app_.Apply(CurrentFilter());
  ShowSelectedNode();
  // Calendar marks are refreshed after Apply, because the filter changes which days have data.
  views_->RefreshCalendarMarks();
  QApplication::restoreOverrideCursor();
}

// The tree view follows the analysis' selection without selecting again.
void ReporterWindow::ShowSelectedNode() {
  const QModelIndex index = analysis().tree().IndexOf(analysis().selected_node());
  // showing_selection_ stops TreeCurrentChanged from sending this change back to the analysis
  // while setCurrentIndex runs.
  showing_selection_ = true;
  if (index.isValid()) {
    // The root is expanded before the current index is set.
    custom_log_tree_->expand(analysis().tree().IndexOf(0));
    custom_log_tree_->setCurrentIndex(index);
  }
  showing_selection_ = false;
}

void ReporterWindow::TreeCurrentChanged(const QModelIndex& current) {
  // Invalid indices and the view's own echo of ShowSelectedNode are ignored; only user moves reach
  // the analysis.
  if (showing_selection_ || !current.isValid()) return;
  analysis().CustomLogTreeChange(DataTreeModel::NodeOf(current));
}

void ReporterWindow::Button2Click() {
  QStringList projects;
  analysis().FillProjects(projects);
  // The dialog gets every known project plus the current comma-separated choice; an accepted
  // choice is joined back into the text field.
  PickerDialog dialog(projects, SplitList(filter_projects_->text(), QStringLiteral(",")), this);
  if (dialog.exec() == QDialog::Accepted) filter_projects_->setText(JoinPicked(dialog.Checked()));
}

void ReporterWindow::Button3Click() {
  // Tasks are limited to the chosen projects only when the Projects filter is on; otherwise
  // FillTasks gets an empty list.
  const QStringList projects = checker_projects_->isChecked()
                                   ? SplitList(filter_projects_->text(), QStringLiteral(","))
                                   : QStringList();
  QStringList tasks;
  analysis().FillTasks(tasks, projects);
  PickerDialog dialog(tasks, SplitList(filter_tasks_->text(), QStringLiteral(",")), this);
  if (dialog.exec() == QDialog::Accepted) filter_tasks_->setText(JoinPicked(dialog.Checked()));
}

void ReporterWindow::SetStatusText(int panel, const QString& text) {
  // Only panels 0 and 1 exist; other values are ignored.
  if (panel < 0 || panel > 1) return;
  // The text is stored unchanged for StatusText and the tool tip; only the label shows the
  // one-line form.
  status_texts_[panel] = text;
  QLabel* label = panel == 0 ? status_left_ : status_right_;
  label->setText(OneLine(text));
  label->setToolTip(text);
}

QString ReporterWindow::StatusText(int panel) const {
  return panel == 0 || panel == 1 ? status_texts_[panel] : QString();
}

void ReporterWindow::SetTitleText(const QString& text) { label1_->setText(text); }
void ReporterWindow::SetTotalTimeText(const QString& text) { label2_->setText(text); }
void ReporterWindow::OpenTreePanel() { panels_->OpenPanel(kTreePanel); }

void ReporterWindow::SetMessages(MessageBoxes* messages) {
  // Null falls back to the window's own message boxes.
  app_.SetMessages(messages ? *messages : *own_messages_);
  // Parts built later take the messages then.
  if (!form3_) return;
  // form3_ is set in the same BuildRecordParts run that creates export_page_ and report_page_, so
  // all three exist here.
  form3_->SetMessages(app_.messages());
  export_page_->SetMessages(app_.messages());
  report_page_->SetMessages(app_.messages());
}

QTabWidget* ReporterWindow::BuildPages() {
  pages_ = new QTabWidget(this);
  pages_->setObjectName(QStringLiteral("PageControl1"));
  pages_->addTab(NamedPage("TotalsPage", pages_), QStringLiteral("View Totals"));
  pages_->addTab(NamedPage("LogPage", pages_), QStringLiteral("View Log"));
  // The Maket tab's index is kept so the tab can be hidden below.
  const int maket = pages_->addTab(NamedPage("Maket", pages_), QStringLiteral("Maket"));
  pages_->addTab(NamedPage("ReportPage", pages_), QStringLiteral("Create Report"));
  pages_->addTab(NamedPage("ExportPage", pages_), QStringLiteral("Data Export"));
  // The report layout page exists for the report engine only.
  pages_->setTabVisible(maket, false);
  pages_->setCurrentIndex(0);
  return pages_;
}

ReporterWindow::~ReporterWindow() = default;

void ReporterWindow::ShowLoading() {
  // The hold lasts until InitForm1 resets it; meanwhile the top bar shows the loading text instead
  // of totals.
  input_hold_ = std::make_unique<InputHold>(this);
  label1_->setText(QStringLiteral("Loading records..."));
  label2_->clear();
  rate_label_->clear();
}

bool ReporterWindow::InitForm1(ProgressWindow& progress) {
  // From here the event loop waits for the load: what the user did
  // meanwhile comes once the records are in.
  input_hold_.reset();
  // Built while the records are read.
  app_.LetRecordsLoad();
  // Built here when the constructor used Parts::kWithRecords. ShowRecords uses export_page_ and
  // report_page_, so they must exist before LoadLogs runs.
  BuildRecordParts();
  // LoadLogs calls ShowRecords once the records are in. False ends startup, and main then hides
  // the windows and quits.
  if (!app_.LoadLogs(&progress, [this] { ShowRecords(); })) return false;
  // A report of skipped records replaces the left status text.
  if (!app_.skipped_text().isEmpty()) SetStatusText(0, app_.skipped_text());
  return true;
}

void ReporterWindow::ShowRecords() {
  // Order matters here: views are bound to the tables first, then today is selected and shown,
  // then the filter is applied with true, and only then is the saved report layout loaded over the
  // levels that Apply bound.
  views_->Bind(tables());
  export_page_->SetProgramFolder(app_.program_folder());
  const QDate today = app_.clock().TodayDate();
  log_calendar_->setSelectedDate(today);
  app_.ShowToday();
  views_->LogCalendarClick();
  label1_->setText(QStringLiteral("Today"));

  QApplication::setOverrideCursor(Qt::WaitCursor);
  app_.Apply(CurrentFilter(), true);
  ShowSelectedNode();
  QApplication::restoreOverrideCursor();
  // The first Apply bound the levels; the saved layout goes over them.
  report_page_->LoadReportClick();

  // With no records first_day is invalid, and the pickers keep today's date.
  if (analysis().first_day().isValid()) {
    filter_from_->setDate(analysis().first_day());
    filter_to_->setDate(analysis().last_day());
  }
}

QWidget* ReporterWindow::Page(const QString& object_name) const {
  // A linear search by object name; null when no tab has that name.
  for (int i = 0; i < pages_->count(); ++i) {
    if (pages_->widget(i)->objectName() == object_name) return pages_->widget(i);
  }
  return nullptr;
}

void ReporterWindow::SetStatusTexts(const QString& panel0, const QString& panel1) {
  SetStatusText(0, panel0);
  SetStatusText(1, panel1);
}

void ReporterWindow::closeEvent(QCloseEvent* event) {
  QMainWindow::closeEvent(event);
  // Closed is emitted only for an accepted close, so main's progress window closes only then.
  if (event->isAccepted()) emit Closed();
}

void ReporterWindow::SetReportPreview(std::function<void(const ReportDocument&)> show) {
  show_report_ = std::move(show);
}

void ReporterWindow::GenerateReportClick() {
  const auto preview = [this](const ReportDocument& document) {
    // An injected preview replaces the dialog entirely.
    if (show_report_) return show_report_(document);
    // The preview title is the caption of the QRTitleText element, or empty when the layout has
    // none.
    const ReportElement* title = report().Element(QStringLiteral("QRTitleText"));
    ReportPreview window(document, title ? title->caption : QString(), app_.messages(),
                         app_.program_folder(), this);
    window.exec();
  };
  // Report generation applies the report page's settings through apply_report_page_, then hands
  // the document to preview.
  app_.GenerateReport(apply_report_page_, preview);
}

void ReporterWindow::ShowHelp() {
  // Help is looked up in the program folder's Help subfolder.
  const QString path = app_.program_folder() + QStringLiteral("/Help/ravell.html");
  // The desktop's opener fails silently on a missing file; say so instead.
  if (!QFileInfo::exists(path)) {
    app_.messages().Show(QStringLiteral("Help file %1 not found.").arg(path), QString(),
                         MsgIcon::kWarning);
    return;
  }
  QDesktopServices::openUrl(QUrl::fromLocalFile(path));
}

}  // namespace ravell
