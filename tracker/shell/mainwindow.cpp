/*
 * Main window of the tracker. It builds the to-do tree, the task list and the log grid in nested
 * splitters, then the three tool bars, the menus, the pop-up menus, the status panels and the tray
 * icon, all from static row tables. Each user command goes to the Tracker or to its session,
 * planning and log-edit parts through RunCommand, which turns a thrown Error into a message. Most
 * commands then call CommandsChanged, so buttons, tray items and menu enabling follow the
 * session's command states. After construction, FormCreate must run: it starts the tracker, loads
 * the saved layout and copies the tracker's state onto the widgets. The close box only hides or
 * minimises the window; CloseForGood sets closing_, so the next close shuts the tracker down and
 * quits.
 */
#include "mainwindow.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QDesktopServices>
#include <QFocusEvent>
#include <QFrame>
#include <QHeaderView>
#include <QLayout>
#include <QMenu>
#include <QMenuBar>
#include <QProcess>
#include <QScreen>
#include <QSplitter>
#include <QStatusBar>
#include <QStyle>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>
#include <QUrl>
#include <QVBoxLayout>
#include <algorithm>

#include "actiontables.h"
#include "awayshell.h"
#include "barimages.h"
#include "common/error.h"
#include "common/textcodec.h"
#include "core/logedit.h"
#include "daylogviews.h"
#include "plandialog.h"
#include "planning/planning.h"
#include "planning/todotree.h"
#include "planningdialogs.h"
#include "taskdialog.h"
#include "todotreeview.h"
#include "toolbarstate.h"
#include "widgets/bringtofront.h"

namespace ravell {

namespace {

// Smallest width or height, in pixels, of each pane. Saved pane sizes and the lists' share are
// raised to this floor in LoadGUI and FitPanes.
constexpr int kPaneMinimum = 50;

}  // namespace

MainWindow::MainWindow(Tracker& tracker, GuiLink& gui, QWidget* parent)
    : QMainWindow(parent), tracker_(tracker), gui_(gui) {
  setObjectName(QStringLiteral("Form1"));
  setWindowTitle(QStringLiteral("Ravell"));
  // Qt's own tool bar menu would stand beside ToolBarsPopup.
  setContextMenuPolicy(Qt::NoContextMenu);
  // The builders run in this order because each uses what an earlier one made. The task bar goes
  // into panel5_ from BuildViews, and the pop-up menus attach to the three views and read
  // task_model_. The bars' right-click handler reads tool_bars_popup_ only when a click comes, so
  // that popup may be built after the bars.
  resize(kCreatedWidth, kCreatedHeight);
  BuildViews();
  BuildToolBars();
  BuildMainMenu();
  BuildPopupMenus();
  BuildToolBarsPopup();
  BuildStatusBar();
  BuildTray();
  // The session gets this window to call back into; the destructor hands it nullptr before the
  // window goes.
  tracker_.session().SetUi(this);
  // Parented to the window, so Qt deletes it with the window. It gets the tray and a callback that
  // brings the window back on screen.
  away_shell_ = new AwayShell(tracker_, this, tray_, [this] { ShowMainWindow(); });
  planning_dialogs_ = std::make_unique<PlanningDialogs>(this, tracker_);
  // Set up but not started here; ApplyTrackerState starts it only when the tracker's timer is
  // enabled.
  timer1_.setObjectName(QStringLiteral("Timer1"));
  timer1_.setInterval(1000);
  connect(&timer1_, &QTimer::timeout, this, &MainWindow::Timer1Timer);
  // Comes last because it reaches the main-menu actions that BuildMainMenu stored and the views'
  // selection.
  UpdateMenuStatus();
}

MainWindow::~MainWindow() {
  // The session outlives the window in tests; it must not call back into it.
  tracker_.session().SetUi(nullptr);
  planning_dialogs_.reset();
  // Children still change focus while they are destroyed; the window's
  // members are gone by then.
  disconnect(qApp, &QApplication::focusChanged, this, nullptr);
}

// The layout is panel3 holding splitter1_, with the to-do panel panel2_ on the left. On the right,
// panel1 holds splitter2_, with the task list pane panel5_ above the log pane panel4_.
void MainWindow::BuildViews() {
  auto* panel3 = new QWidget(this);
  panel3->setObjectName(QStringLiteral("Panel3"));
  auto* layout = new QVBoxLayout(panel3);
  layout->setContentsMargins(0, 0, 0, 0);
  splitter1_ = new QSplitter(Qt::Horizontal, panel3);
  splitter1_->setObjectName(QStringLiteral("Splitter1"));
  splitter1_->setHandleWidth(kSplitterWidth);
  // Together with each pane's minimum of kPaneMinimum, a drag stops at 50 pixels instead of hiding
  // a pane.
  splitter1_->setChildrenCollapsible(false);
  splitter1_->setOpaqueResize(true);
  layout->addWidget(splitter1_);
  setCentralWidget(panel3);

  panel2_ = new QWidget(splitter1_);
  panel2_->setObjectName(QStringLiteral("Panel2"));
  panel2_->setMinimumWidth(kPaneMinimum);
  auto* panel2_layout = new QVBoxLayout(panel2_);
  panel2_layout->setContentsMargins(0, 0, 0, 0);
  todo_tree_ = new QTreeWidget(panel2_);
  todo_tree_->setObjectName(QStringLiteral("ToDoTree"));
  todo_tree_->setAccessibleName(QStringLiteral("To-do tree"));
  // The binder sets the tree's looks, fills it and selects on a right click.
  todo_tree_view_ = new ToDoTreeView(todo_tree_, tracker_.todo_tree());
  panel2_layout->addWidget(todo_tree_);

  auto* panel1 = new QWidget(splitter1_);
  panel1->setObjectName(QStringLiteral("Panel1"));
  panel1->setMinimumWidth(kPaneMinimum);
  auto* panel1_layout = new QVBoxLayout(panel1);
  panel1_layout->setContentsMargins(0, 0, 0, 0);
  splitter2_ = new QSplitter(Qt::Vertical, panel1);
  splitter2_->setObjectName(QStringLiteral("Splitter2"));
  splitter2_->setHandleWidth(kSplitterWidth);
  splitter2_->setChildrenCollapsible(false);
  panel1_layout->addWidget(splitter2_);
  splitter1_->addWidget(panel2_);
  splitter1_->addWidget(panel1);
  // A wider window widens the lists, not the to-do panel.
  splitter1_->setStretchFactor(0, 0);
  splitter1_->setStretchFactor(1, 1);

  // The task list above its tool bar; a window of its own so that the bar
  // can be moved and floated like the others.
  panel5_ = new QMainWindow(splitter2_);
  // QMainWindow makes itself a window; this one is a pane.
  panel5_->setWindowFlags(Qt::Widget);
  panel5_->setObjectName(QStringLiteral("Panel5"));
  panel5_->setContextMenuPolicy(Qt::NoContextMenu);
  panel5_->setMinimumHeight(kPaneMinimum);
  // Both models read the tracker's day log and are owned by the window, not by their views.
  task_model_ = new TaskListModel(tracker_.day_log(), this);
  task_list_ = new TaskListView(panel5_);
  task_list_->setModel(task_model_);
  // The view has no tip of its own; long names still show through the models' ToolTipRole.
  task_list_->setToolTip(QString());
  panel5_->setCentralWidget(task_list_);

  panel4_ = new QFrame(splitter2_);
  panel4_->setObjectName(QStringLiteral("Panel4"));
  static_cast<QFrame*>(panel4_)->setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
  panel4_->setMinimumHeight(kPaneMinimum);
  auto* panel4_layout = new QVBoxLayout(panel4_);
  panel4_layout->setContentsMargins(1, 1, 1, 1);
  log_model_ = new LogGridModel(tracker_.day_log(), this);
  log_grid_ = new LogGridView(panel4_);
  log_grid_->setModel(log_model_);
  panel4_layout->addWidget(log_grid_);
  splitter2_->addWidget(panel5_);
  splitter2_->addWidget(panel4_);
  splitter2_->setStretchFactor(0, 1);
  splitter2_->setStretchFactor(1, 0);

  // splitterMoved fires only on a drag, so these fields hold the sizes the user chose, which
  // FitPanes and SaveGUI use. value() keeps the old size when the splitter reports no entry at
  // that index.
  connect(splitter1_, &QSplitter::splitterMoved, this,
          [this] { todo_width_ = splitter1_->sizes().value(0, todo_width_); });
  connect(splitter2_, &QSplitter::splitterMoved, this,
          [this] { log_height_ = splitter2_->sizes().value(1, log_height_); });

  // Other bindings.
  connect(task_list_, &QAbstractItemView::doubleClicked, this, &MainWindow::TotalListDblClick);
  connect(task_list_->header(), &QHeaderView::sectionClicked, this,
          &MainWindow::TotalListColumnClick);
  connect(log_grid_, &QAbstractItemView::doubleClicked, this, &MainWindow::Edit1Click);
  connect(todo_tree_, &QTreeWidget::itemDoubleClicked, this, &MainWindow::RunToDoClick);
  // The menus read the model's selection, which the view sets after the widget's.
  connect(&tracker_.todo_tree(), &ToDoTree::SelectionChanged, this, &MainWindow::UpdateMenuStatus);
  connect(&tracker_.todo_tree(), &ToDoTree::Changed, this, &MainWindow::UpdateMenuStatus);
  // The enabling rules follow focus and the log grid's current row however
  // they change: mouse, keyboard, the window's activation.
  connect(qApp, &QApplication::focusChanged, this, &MainWindow::FollowFocus);
  connect(log_grid_->selectionModel(), &QItemSelectionModel::currentChanged, this,
          &MainWindow::UpdateMenuStatus);
  // Panels 0 and 1 show the day log's totals and follow its StatusChanged signal; panels 2 and 3
  // are set in ApplyTrackerState.
  connect(&tracker_.day_log(), &DayLog::StatusChanged, this, &MainWindow::UpdateStatusPanels);

  // Enter on a task list item runs it as a double click does.
  connect(task_list_, &TaskListView::ItemEntered, this, &MainWindow::TotalListDblClick);
  // Tab walks the three views in the order they stand.
  setTabOrder(todo_tree_, task_list_);
  setTabOrder(task_list_, log_grid_);
}

// Each BarRow describes one button: names, caption, image, hint, handler, an optional ToolBarState
// slot and flags. AddButtons turns the rows into buttons held in bar_state_, and ApplyCommands and
// button() later reach them through that slot.
void MainWindow::BuildToolBars() {
  using M = MainWindow;
  using S = ToolBarState;
  static constexpr BarRow kContextButtons[] = {
      {"StartNewButton", "Start new", kImageStart, "Start new task", &M::StartNewButtonClick,
       S::kStartNew},
      // The button follows the session, not the click.
      {"PauseButton", "Pause task", kImagePause, "Pause task", &M::PauseButtonClick, S::kPause,
       kCheckable},
      {"StopButton", "Stop task", kImageStop, "Stop task", &M::StopButtonClick, S::kStop},
      kGap,
      {"InsertButton", "Insert task", kImageInsert, "Insert task", &M::InsertTaskButClick,
       S::kInsert},
  };
  static constexpr BarRow kOptionsButtons[] = {
      {"OpenDBButton", "Open Notes DB", kImageOpenDb, "Open Notes DB", &M::OpenDBButtonClick,
       S::kOpenDb, kHidden},
      {"StartReporterButton", "Reporter", kImageReporter, "Start Rv Reporter",
       &M::StartReporterButtonClick, S::kReporter},
      {"ToolButton3", "Show options", kImageOptions, "Show options", &M::Options2Click},
      kGap,
      {"ToolButton2", "Shut down", kImageShutDown, "Shut down", &M::ExitButtonClick},
  };
  static constexpr BarRow kVisButtons[] = {
      {"ShowToDoButton", "To Do list visible", kImageToDoPanel, "Projects list visible",
       &M::ToDo1Click, S::kShowToDo, kChecked},
      {"ShowLogButton", "Log visible", kImageLogPanel, "Log visible", &M::Log1Click, S::kShowLog,
       kChecked},
      {"ShowRateButton", "Show rate", kImageRate, "Show rate", &M::ShowRateButtonClick,
       S::kShowRate, kChecked},
  };
  struct ToolBarDef {
    const char* name;
    const char* title;
    std::span<const BarRow> buttons;
    Handler context_popup;
  };
  // Indexed as bars_.
  static constexpr ToolBarDef kBars[kBarCount] = {
      {"ContextBar", "Tasks actions", kContextButtons, &M::ContextBarContextPopup},
      {"OptionsBar", "Options", kOptionsButtons, &M::OptionsBarContextPopup},
      {"VisBar", "Show switches", kVisButtons, &M::VisBarContextPopup},
  };

  for (int i = 0; i < kBarCount; ++i) {
    const ToolBarDef& def = kBars[i];
    // The task bar belongs to the pane panel5_, so it docks under the task list; the other two
    // bars dock in the main window's top area.
    QToolBar* bar = bars_[i] =
        MakeBar(i == kContextBar ? static_cast<QWidget*>(panel5_) : this, def.name, def.title);
    AddButtons(this, bar, def.buttons, bar_state_);
    // The bar's own handler first records the bar in current_bar_. Then the single shared
    // tool_bars_popup_ opens, so Hide, Show captions and List captions act on the bar that was
    // right-clicked.
    connect(bar, &QWidget::customContextMenuRequested, this, [this, i](const QPoint& at) {
      (this->*kBars[i].context_popup)();
      tool_bars_popup_->popup(bars_[i]->mapToGlobal(at));
    });
  }
  panel5_->addToolBar(Qt::BottomToolBarArea, bars_[kContextBar]);
  // The top band: VisBar, then OptionsBar beside it.
  addToolBar(Qt::TopToolBarArea, bars_[kVisBar]);
  addToolBar(Qt::TopToolBarArea, bars_[kOptionsBar]);
  for (QToolBar* bar : bars_) NameButtons(bar);
}

// A row may name a QAction* member, such as &M::rate3_, which AddRows fills with the item it
// makes. UpdateMenuStatus and ApplyTrackerState use those members. Rows given nullptr keep no
// pointer.
void MainWindow::BuildMainMenu() {
  using M = MainWindow;
  static constexpr MenuRow kFile[] = {
      {"Options2", "&Options", kImageOptions, &M::Options2Click},
      {"OpenDB1", "Open &DB", kImageOpenDb, &M::OpenDBButtonClick, &M::open_db1_, kHidden},
      {"Reporter1", "&Reporter", kImageReporter, &M::StartReporterButtonClick, &M::reporter1_},
      Separator(),
      {"Exit2", "&Shut down", kImageShutDown, &M::ExitButtonClick, nullptr, 0, "Ctrl+Q"},
  };
  // In bar order: ContextBar, OptionsBar, VisBar.
  static constexpr MenuRow kToolBars[] = {
      {"Tasksactions1", "&Tasks actions", kNoImage, &M::Tasksactions1Click, nullptr, kChecked},
      {"Options1", "&Options", kNoImage, &M::Options1Click, nullptr, kChecked},
      {"Showtoggles1", "&Show switches", kNoImage, &M::Showtoggles1Click, nullptr, kChecked},
  };
  static constexpr MenuRow kView[] = {
      {"ToDo2", "&Projects", kNoImage, &M::ToDo1Click, &M::todo2_, kChecked},
      {"Log2", "&Log", kNoImage, &M::Log1Click, &M::log2_, kChecked},
      {"Rate1", "&Rate", kNoImage, &M::Rate1Click, &M::rate1_, kChecked},
      Submenu("Toolbars1", "&Tool bars", kToolBars),
  };
  static constexpr MenuRow kProject[] = {
      {"Addnew2", "&Add new", kImageProject, &M::Addnew1Click},
      {"Rate3", "&Properties", kImageProperties, &M::Rate2Click, &M::rate3_},
      {"Delete4", "&Delete", kImageDelete, &M::Delete3Click, &M::delete4_},
  };
  static constexpr MenuRow kTask[] = {
      {"Startnew3", "&Start new", kImageStart, &M::StartNewButtonClick, &M::startnew3_, 0,
       "Ctrl+N"},
      {"Pause2", "&Pause", kImagePause, &M::PauseButtonClick, &M::pause2_, 0, "Ctrl+P"},
      {"Stop2", "S&top", kImageStop, &M::StopButtonClick, &M::stop2_, 0, "Ctrl+T"},
      Separator(),
      {"Addtoproject1", "&Add to project", kImageAddPlanned, &M::AddToDo1Click},
      {"Deletefromproject1", "Delete &from project", kImageDelete, &M::Delete1Click,
       &M::deletefromproject1_},
      Separator(),
      {"Inserttolog1", "&Insert to log", kImageInsert, &M::Inserttolog1Click, nullptr, 0, "Ctrl+I"},
      {"Deletefromlog1", "&Delete from log", kImageDelete, &M::Delete2Click, &M::deletefromlog1_},
      {"Changelogrecord1", "&Change log record", kImageProperties, &M::Edit1Click,
       &M::changelogrecord1_},
  };
  static constexpr MenuRow kHelp[] = {
      {"AboutRAV1", "&About Ravell", kNoImage, &M::AboutRAV1Click},
      {"RAVHelp1", "Ravell &Help", kNoImage, &M::RAVHelp1Click, nullptr, 0, "F1"},
  };
  static constexpr MenuRow kMenus[] = {
      Submenu("File1", "&File", kFile),          Submenu("View1", "&View", kView),
      Submenu("Project2", "&Project", kProject), Submenu("Task2", "&Task", kTask),
      Submenu("Help1", "&Help", kHelp),
  };

  for (const MenuRow& row : kMenus) {
    QMenu* menu = menuBar()->addMenu(QString::fromUtf8(row.caption));
    menu->setObjectName(QLatin1String(row.name));
    AddRows(this, menu, row.rows);
    // Whatever happened since, the menu opens with the rules' states.
    connect(menu, &QMenu::aboutToShow, this, &MainWindow::UpdateMenuStatus);
  }
  // SubmenuItems returns the submenu's actions in table order. Because kToolBars lists the bars in
  // bar order, bar_menu_items_[i] belongs to bars_[i]. Reordering either table breaks ToggleBar
  // and SyncBarChecks.
  const QList<QAction*> bar_items = SubmenuItems(menuBar(), "Toolbars1");
  for (int i = 0; i < kBarCount; ++i) bar_menu_items_[i] = bar_items[i];
}

// The tree's project items share handlers with the main Project menu, for example Rate2Click for
// both rate2_ and rate3_. Each set of items is enabled by its own rule when its menu opens.
void MainWindow::BuildPopupMenus() {
  using M = MainWindow;
  // To-do tree.
  static constexpr MenuRow kTreeProject[] = {
      {"Addnew1", "&Add new", kImageProject, &M::Addnew1Click},
      {"Rate2", "&Properties", kImageProperties, &M::Rate2Click, &M::rate2_},
      {"Delete3", "&Delete", kImageDelete, &M::Delete3Click, &M::delete3_},
  };
  static constexpr MenuRow kTreeTask[] = {
      {"AddToDo1", "&Add new", kImageAddPlanned, &M::AddToDo1Click},
      {"StartNew2", "&Start", kImageStart, &M::RunToDoClick, &M::start_new2_},
      {"Insert2", "&Insert to log", kImageInsert, &M::Insert2Click, &M::insert2_},
      {"Delete1", "&Delete", kImageDelete, &M::Delete1Click, &M::delete1_},
  };
  static constexpr MenuRow kTree[] = {
      Submenu("Project1Sub", "&Project...", kTreeProject),
      Submenu("Task1Sub", "&Task...", kTreeTask),
      Separator(),
      {"Expandall1", "&Expand all", kNoImage, &M::Expandall1Click},
      {"Collapseall1", "&Collapse all", kNoImage, &M::Collapseall1Click},
      {"ReloadToDotree1", "&Reload tree", kNoImage, &M::ReloadToDotree1Click,
       &M::reload_todo_tree1_, kHidden},
  };
  // Task list; the copy submenu gets one item per column below.
  static constexpr MenuRow kTaskCopy[] = {
      {"Entirerow1", "&Entire row", kNoImage, &M::Entirerow1Click},
      Separator(),
  };
  static constexpr MenuRow kTaskList[] = {
      {"Run1", "&Run", kImageStart, &M::TotalListDblClick},
      {"Insert3", "&Insert task", kImageInsert, &M::Insert3Click, &M::insert3_},
      {"Plantime1", "&Plan time", kNoImage, &M::Plantime1Click},
      Submenu("Copy3", "&Copy", kTaskCopy),
  };
  // Log grid.
  static constexpr MenuRow kLogCopy[] = {
      {"Record1", "&Entire row", kNoImage, &M::Record1Click},
      Separator(),
      {"TimeStart1", "Time&Start", kNoImage, &M::TimeStart1Click},
      {"TimeEnd1", "TimeE&nd", kNoImage, &M::TimeEnd1Click},
      {"TimeDelta1", "Time&Delta", kNoImage, &M::TimeDelta1Click},
      {"Task1", "&Task", kNoImage, &M::Task1Click},
      {"Project1", "&Project", kNoImage, &M::Project1Click},
  };
  static constexpr MenuRow kLog[] = {
      {"Edit1", "&Change", kImageProperties, &M::Edit1Click, &M::edit1_},
      Submenu("Copy1", "C&opy", kLogCopy),
      {"Delete2", "&Delete", kImageDelete, &M::Delete2Click, &M::delete2_},
  };
  struct PopupDef {
    const char* name;
    std::span<const MenuRow> rows;
    Handler about_to_show;
  };
  static constexpr PopupDef kPopups[] = {
      {"PopupMenu2", kTree, &M::PopupMenu2Popup},
      {"TotalListMenu", kTaskList, &M::TotalListMenuPopup},
      {"PopupMenu3", kLog, &M::PopupMenu3Popup},
  };
  // The views the menus pop up over, as kPopups.
  QAbstractItemView* const views[] = {todo_tree_, task_list_, log_grid_};

  // Three, matching both kPopups and views; the two arrays must keep the same order.
  for (int i = 0; i < 3; ++i) {
    const PopupDef& def = kPopups[i];
    auto* menu = new QMenu(this);
    menu->setObjectName(QLatin1String(def.name));
    AddRows(this, menu, def.rows);
    // The menu's enabling is set just before it opens, from the selection of that moment.
    connect(menu, &QMenu::aboutToShow, this, def.about_to_show);
    QAbstractItemView* view = views[i];
    view->setContextMenuPolicy(Qt::CustomContextMenu);
    // Item views report the requested position in viewport coordinates, so it is mapped from the
    // viewport and not from the view.
    connect(view, &QWidget::customContextMenuRequested, this,
            [menu, view](const QPoint& at) { menu->popup(view->viewport()->mapToGlobal(at)); });
  }

  // One item per column, tagged with its index (initTotalsMenu).
  QMenu* copy = findChild<QMenu*>(QStringLiteral("Copy3"));
  for (int column = 0; column < TaskListModel::kColumnCount; ++column) {
    QAction* item = copy->addAction(
        MenuItemText(task_model_->headerData(column, Qt::Horizontal, Qt::DisplayRole).toString()));
    item->setObjectName(QStringLiteral("CopyColumn%1").arg(column));
    item->setData(column);
    connect(item, &QAction::triggered, this, [this, column] { Copy3Click(column); });
  }
}

// Its Toolbars2 items mirror Toolbars1 in the main menu. ToggleBar, Hide1Click and SyncBarChecks
// keep the checks of both in step with the bars.
void MainWindow::BuildToolBarsPopup() {
  using M = MainWindow;
  // In bar order: ContextBar, OptionsBar, VisBar.
  static constexpr MenuRow kToolBars[] = {
      {"Taskactions1", "&Tasks actions", kNoImage, &M::Tasksactions1Click, nullptr, kChecked},
      {"Options3", "&Options", kNoImage, &M::Options1Click, nullptr, kChecked},
      {"Showtoggles2", "&Show switches", kNoImage, &M::Showtoggles1Click, nullptr, kChecked},
  };
  static constexpr MenuRow kRows[] = {
      {"Hide1", "&Hide", kNoImage, &M::Hide1Click},
      // Kept for its place in the menu; it does nothing.
      {"Lagebuttons1", "Lage buttons", kNoImage, nullptr, nullptr, kHidden},
      {"Showcaptions1", "Show &captions", kNoImage, &M::Showcaptions1Click, &M::show_captions1_,
       kCheckable},
      {"Listcaptions1", "&List captions", kNoImage, &M::Listcaptions1Click, &M::list_captions1_,
       kCheckable},
      Separator(),
      Submenu("Toolbars2", "&Toolbars", kToolBars),
  };
  tool_bars_popup_ = new QMenu(this);
  tool_bars_popup_->setObjectName(QStringLiteral("ToolBarsPopup"));
  AddRows(this, tool_bars_popup_, kRows);
  const QList<QAction*> bar_items = SubmenuItems(tool_bars_popup_, "Toolbars2");
  for (int i = 0; i < kBarCount; ++i) bar_popup_items_[i] = bar_items[i];
  connect(tool_bars_popup_, &QMenu::aboutToShow, this, &MainWindow::ToolBarsPopupPopup);
}

// Panel 0 shows total time, 1 total rate, 2 the text beginning "Notes user:", and 3 takes the
// rest.
void MainWindow::BuildStatusBar() {
  statusBar()->setObjectName(QStringLiteral("StatusBar1"));
  statusBar()->setSizeGripEnabled(true);
  const char* texts[] = {" Total time: 0:00:00", " Total rate: 0.00", "Notes user:", "NDB"};
  // The classic widths suit a small 8-point font; the font in use may need more.
  const int widths[] = {110, 100, 100, 250};
  const char* samples[] = {" Total time: 00:00:00", " Total rate: 0000.00", "Notes user:", "NDB"};
  // The four arrays above need Tracker::kStatusPanels entries each.
  for (int i = 0; i < Tracker::kStatusPanels; ++i) {
    auto* panel = new QLabel(QLatin1String(texts[i]), statusBar());
    panel->setObjectName(QStringLiteral("StatusPanel%1").arg(i));
    panel->setFrameShape(QFrame::Panel);
    panel->setFrameShadow(QFrame::Sunken);
    if (i == 2) panel->setAlignment(Qt::AlignCenter);
    if (i == 3) {
      // The last panel takes what is left and never holds the window wide.
      panel->setMinimumWidth(0);
      panel->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    }
    statusBar()->addWidget(panel, i == 3 ? 1 : 0);
    status_panels_[i] = panel;
    // The floor is the classic width, or the sample's width if that is wider. If the font needs
    // 130 pixels for " Total time: 00:00:00", panel 0 never goes below 130 instead of 110.
    // FitStatusPanel uses this floor.
    panel_widths_[i] = std::max(widths[i], PanelWidthFor(i, QLatin1String(samples[i])));
    FitStatusPanel(i);
  }
  // Kept in the menu bar's top-right corner and hidden until ApplyTrackerState finds a notes
  // session open.
  notes_label_ = new QLabel(QStringLiteral("Lotus Notes"), this);
  notes_label_->setObjectName(QStringLiteral("Label9"));
  notes_label_->setAlignment(Qt::AlignCenter);
  notes_label_->setStyleSheet(
      QStringLiteral("QLabel { color: white; font-weight: bold; background: palette(highlight); "
                     "padding: 0 4px; }"));
  notes_label_->setFixedHeight(17);
  notes_label_->setMinimumWidth(77);
  menuBar()->setCornerWidget(notes_label_, Qt::TopRightCorner);
  notes_label_->hide();
}

// The Switch-to submenu is built empty; RebuildSwitchTo fills it each time the tray menu opens.
void MainWindow::BuildTray() {
  using M = MainWindow;
  static constexpr MenuRow kRows[] = {
      {"StartNew1", "Start &New", kImageStart, &M::StartNewButtonClick, &M::start_new1_},
      {"Pause1", "&Pause", kImagePause, &M::PauseButtonClick, &M::pause1_, kCheckable},
      {"Stop1", "&Stop", kImageStop, &M::StopButtonClick, &M::stop1_},
      {"Insert1", "&Insert", kImageInsert, &M::InsertTaskButClick, &M::insert1_},
      Separator("N1"),
      Submenu("Switchto1", "S&witch to...", {}, &M::switch_to1_),
      Separator("N7"),
      {"Exit1", "Shut &down", kImageShutDown, &M::ExitButtonClick},
  };
  tray_menu_ = new QMenu(this);
  tray_menu_->setObjectName(QStringLiteral("PopupMenu1"));
  // Created before AddRows, and exclusive, so at most one Switch-to item is checked.
  switch_group_ = new QActionGroup(this);
  switch_group_->setExclusive(true);
  AddRows(this, tray_menu_, kRows);
  connect(tray_menu_, &QMenu::aboutToShow, this, &MainWindow::PopupMenu1Popup);

  tray_ = new QSystemTrayIcon(BarImages16(kImageTrayIdle), this);
  tray_->setObjectName(QStringLiteral("abcTrayIcon1"));
  tray_->setContextMenu(tray_menu_);
  connect(tray_, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason why) {
    if (why == QSystemTrayIcon::Trigger || why == QSystemTrayIcon::DoubleClick) ShowMainWindow();
  });
  // Two callbacks for the GUI link: the first takes the tray's menu away and the second puts
  // tray_menu_ back. When they run is up to the link.
  gui_.SetTrayMenuHooks([this] { tray_->setContextMenu(nullptr); },
                        [this] { tray_->setContextMenu(tray_menu_); });
}

// If Start asks to quit, the saved layout is not loaded, but the tracker's state is still applied;
// main then ends the session at once.
void MainWindow::FormCreate() {
  tracker_.Start(this);
  if (!tracker_.quit_requested()) LoadGUI();
  ApplyTrackerState();
}

// Copies what Start decided onto the widgets: caption, status panels 2 and 3, the launchers, tray,
// rate view and timer. An empty caption or status text keeps the built-in one.
void MainWindow::ApplyTrackerState() {
  if (!tracker_.caption().isEmpty()) setWindowTitle(tracker_.caption());
  // Starts at 2 because panels 0 and 1 come from the day log through UpdateStatusPanels.
  for (int i = 2; i < Tracker::kStatusPanels; ++i) {
    if (!tracker_.status_text(i).isEmpty()) status_panels_[i]->setText(tracker_.status_text(i));
    status_panels_[i]->setVisible(!tracker_.status_panel_hidden(i));
    FitStatusPanel(i);
  }
  notes_label_->setVisible(tracker_.notes_session_open());
  bar_state_.ShowLaunchers(tracker_.open_notes_db_visible(), tracker_.reporter_visible());
  open_db1_->setVisible(tracker_.open_notes_db_visible());
  reload_todo_tree1_->setVisible(tracker_.open_notes_db_visible());
  reporter1_->setVisible(tracker_.reporter_visible());
  if (tracker_.hide_to_tray() && QSystemTrayIcon::isSystemTrayAvailable()) {
    // No task-bar button while living in the tray.
    setWindowFlag(Qt::Tool, true);
  }
  tray_->setVisible(tracker_.tray_visible());
  ApplyRateView();
  UpdateStatusPanels();
  CommandsChanged();
  if (tracker_.timer_enabled()) {
    timer1_.start();
  } else {
    timer1_.stop();
  }
}

// An empty size when the window has no screen yet.
QSize MainWindow::AvailableSize() const {
  return screen() != nullptr ? screen()->availableGeometry().size() : QSize();
}

bool MainWindow::ShouldShowAtStart() const {
  if (tracker_.setup_mode() || tracker_.quit_requested()) return false;
  // Hidden to the tray only when there is a tray to come back from.
  return !tracker_.hide_to_tray() || !QSystemTrayIcon::isSystemTrayAvailable();
}

void MainWindow::BringToFront() {
  if (closing_) return;
  // In setup mode or while quitting, the helper is given no window.
  ravell::BringToFront(tracker_.setup_mode() || tracker_.quit_requested() ? nullptr : this);
}

// Before the first show, CentreOnDesktop centres the client area. Before a window is shown,
// frameGeometry equals geometry, so no frame is counted. After the show the frame is real; if it
// adds anything, the window is centred again. Then FitPanes gives the splitters their remembered
// sizes now that they have real widths.
void MainWindow::setVisible(bool visible) {
  const bool first = visible && !shown_once_;
  if (first) CentreOnDesktop();
  QMainWindow::setVisible(visible);
  if (first) {
    shown_once_ = true;
    // Only a shown window knows its frame; the frame too stays on the desktop.
    if (frameGeometry().size() != size()) CentreOnDesktop();
    FitPanes();
  }
}

void MainWindow::CentreOnDesktop() {
  // Centred at its size of that moment, whatever position the layout
  // restored, and never larger than the desktop.
  const QSize frame = frameGeometry().size() - size();
  // Suppose the frame is 1024×738 and the client area 1000×700. The decoration is then 24×38, so
  // the client may take the available size minus 24×38.
  const QSize fitted = FitWindowSize(size(), std::nullopt, std::nullopt, AvailableSize() - frame);
  resize(fitted);
  // move() places the frame.
  move(QStyle::alignedRect(Qt::LeftToRight, Qt::AlignCenter, fitted + frame,
                           screen()->availableGeometry())
           .topLeft());
}

// The tracker's tick runs under RunCommand, so an Error becomes a message and the action stays
// kNone. kRunSetup stops the tick and the tray, shows the options, then closes the window for
// good.
void MainWindow::Timer1Timer() {
  Tracker::TickAction action = Tracker::TickAction::kNone;
  RunCommand([this, &action] { action = tracker_.Timer1Timer(); });
  if (action == Tracker::TickAction::kRunSetup) {
    timer1_.stop();
    tray_->hide();
    Options2Click();
    CloseForGood();
    return;
  }
  abcTrayIcon1MouseMove();
  // The tick itself may turn the timer off; it stops here and restarts only through
  // ApplyTrackerState.
  if (!tracker_.timer_enabled()) timer1_.stop();
}

// Only Error is caught. Its message goes through the tracker's messages with an empty caption and
// the error icon, and any other exception propagates.
void MainWindow::RunCommand(const std::function<void()>& command) {
  try {
    command();
  } catch (const Error& e) {
    tracker_.messages().Show(e.message(), QString(), MsgIcon::kError);
  }
}

void MainWindow::RunAndRefresh(const std::function<void()>& command) {
  // CommandsChanged runs whether the command finished or threw.
  RunCommand(command);
  CommandsChanged();
}

void MainWindow::UpdateStatusPanels() {
  const DayLog& log = tracker_.day_log();
  status_panels_[0]->setText(log.status_time_text());
  status_panels_[1]->setText(log.status_rate_text());
  status_panels_[1]->setVisible(log.rate_view);
  FitStatusPanel(0);
  FitStatusPanel(1);
}

// The text's advance plus contents margins, twice the label margin and 8 pixels. For a 120-pixel
// text, 1-pixel margins and margin 0, that gives 130.
int MainWindow::PanelWidthFor(int panel, const QString& text) const {
  const QLabel* label = status_panels_[panel];
  const QMargins margins = label->contentsMargins();
  return label->fontMetrics().horizontalAdvance(text) + margins.left() + margins.right() +
         2 * label->margin() + 8;
}

void MainWindow::FitStatusPanel(int panel) {
  // The last panel takes what is left and never holds the window wide.
  if (panel == Tracker::kStatusPanels - 1) return;
  // setFixedWidth keeps the layout from shrinking or stretching the panel.
  QLabel* label = status_panels_[panel];
  // A total never shows cut: the panel grows with its text.
  label->setFixedWidth(std::max(panel_widths_[panel], PanelWidthFor(panel, label->text())));
}

// Session commands

void MainWindow::StartNewButtonClick() {
  // Menu shortcuts such as Ctrl+N reach this even when the button is disabled, so the session's
  // state is checked here.
  if (!tracker_.session().commands().start_new) return;
  TaskDialog dialog(ravell::MakeTaskDialogHooks(tracker_), this);
  dialog.SetMode(QStringLiteral("New"));
  dialog.SetTaskText(QString());
  dialog.exec();
  // The dialog's result is not read; buttons and menus follow whatever it did.
  CommandsChanged();
}

void MainWindow::PauseButtonClick() {
  RunAndRefresh([this] { tracker_.session().PauseButtonClick(); });
}

void MainWindow::StopButtonClick() {
  RunAndRefresh([this] { tracker_.session().StopButtonClick(); });
}

// -1 when there is no current item, or when the current item is not selected; a current index
// without a selection does not count.
int MainWindow::SelectedItem() const {
  const QModelIndex current = task_list_->currentIndex();
  return current.isValid() && task_list_->selectionModel()->isSelected(current) ? current.row()
                                                                                : -1;
}

// 0 when the grid has no current cell, so the log commands then act on the first row.
int MainWindow::CurrentLogRow() const {
  const QModelIndex current = log_grid_->currentIndex();
  return current.isValid() ? current.row() : 0;
}

void MainWindow::TotalListDblClick() {
  const int selected = SelectedItem();
  // The session gets -1 when nothing is selected.
  RunCommand([this, selected] { tracker_.session().TotalListDblClick(selected); });
}

void MainWindow::Plantime1Click() {
  const int selected = SelectedItem();
  // The item is read before the dialog opens, and only a selected item can get a plan.
  if (selected < 0) return;
  const std::optional<QString> plan =
      PlanDialog::AskPlan(this, tracker_.day_log().Item(selected).plan);
  // The item may have gone while the dialog was open.
  if (!plan || selected >= tracker_.day_log().item_count()) return;
  tracker_.day_log().SetItemPlan(selected, *plan);
  // A plan text other than "-" arms the session's plan alarm.
  if (*plan != QLatin1String("-")) tracker_.session().ArmPlanAlarm();
}

PauseAnswer MainWindow::AskPauseTask() {
  TaskDialog dialog(ravell::MakeTaskDialogHooks(tracker_), this);
  dialog.SetMode(QStringLiteral("Pause"));
  dialog.SetTaskText(QString());
  PauseAnswer answer;
  // result is the dialog's exec() code; the texts are read after it closes, whatever the code.
  answer.result = dialog.exec();
  answer.project = dialog.ProjectText();
  answer.task = dialog.TaskText();
  return answer;
}

std::optional<QString> MainWindow::AskPlan(const QString& current_plan) {
  return PlanDialog::AskPlan(this, current_plan);
}

int MainWindow::ShowAlarm(const QString& message, const QString& task, const QString& project) {
  // Heard also when the window is hidden or the user looks elsewhere.
  QApplication::beep();
  return gui_.ShowAlarm(this, message, task, project);
}

void MainWindow::ShowMainWindow() {
  showNormal();
  raise();
  activateWindow();
}

void MainWindow::TrayImageChanged(TrayImage image) {
  // Indexed by TrayImage's value, so this order must follow the enum's order.
  static const int kImages[] = {kImageTrayIdle, kImageTrayRunning, kImageTrayPaused,
                                kImageTraySaving};
  tray_->setIcon(BarImages16(kImages[static_cast<int>(image)]));
}

void MainWindow::CommandsChanged() {
  // The tool bar buttons take the session's command states first; the tray and menus follow.
  bar_state_.ApplyCommands(tracker_.session().commands());
  // The tray menu mirrors the buttons at once, not only when it opens: the
  // platform's tray may show it without telling.
  ApplyTrayMenuStates();
  UpdateMenuStatus();
  // The tray hint is refreshed at once, not only at the next tick.
  abcTrayIcon1MouseMove();
}

// Makes the row's cell in column 1 current.
void MainWindow::FocusLogRow(int row) { log_grid_->setCurrentIndex(log_model_->index(row, 1)); }

// Enabling rules

TreeNodeKind MainWindow::SelectedNodeKind() const {
  const ToDoTree& tree = tracker_.todo_tree();
  // Checks project before task, so a selection that counts as both is treated as a project.
  if (tree.SelectedProject()) return TreeNodeKind::kProject;
  if (tree.SelectedTask()) return TreeNodeKind::kTask;
  return TreeNodeKind::kNone;
}

MenuContext MainWindow::CurrentMenuContext() const {
  // A snapshot of everything MainMenuEnabling needs: session commands, the focused control,
  // whether the tree has nodes, the selected node's kind, and whether the log grid's current row
  // may be deleted.
  MenuContext context;
  context.commands = tracker_.session().commands();
  context.focus = focus_;
  context.tree_has_nodes = !tracker_.todo_tree().empty();
  context.selected_node = SelectedNodeKind();
  context.log_row_deletable = tracker_.log_edit().CanDelete(CurrentLogRow());
  return context;
}

void MainWindow::UpdateMenuStatus() {
  // Only these eight main-menu items are governed here; each pop-up menu sets its own items when
  // it opens.
  const MainMenuStates s = MainMenuEnabling(CurrentMenuContext());
  rate3_->setEnabled(s.project_properties);
  delete4_->setEnabled(s.project_delete);
  deletefromproject1_->setEnabled(s.delete_from_project);
  deletefromlog1_->setEnabled(s.delete_from_log);
  changelogrecord1_->setEnabled(s.change_log_record);
  startnew3_->setEnabled(s.start_new);
  pause2_->setEnabled(s.pause);
  stop2_->setEnabled(s.stop);
}

void MainWindow::FollowFocus() {
  // The window's own focus child stays while a menu, a dialog or another
  // window is in front, so those do not count as leaving the control; the
  // menu bar taking the keyboard does not either.
  const QWidget* focused = focusWidget();
  if (focused != nullptr && (focused == menuBar() || menuBar()->isAncestorOf(focused))) return;
  FocusedControl control = FocusedControl::kOther;
  if (focused != nullptr && (focused == todo_tree_ || todo_tree_->isAncestorOf(focused))) {
    control = FocusedControl::kToDoTree;
  } else if (focused != nullptr && (focused == log_grid_ || log_grid_->isAncestorOf(focused))) {
    control = FocusedControl::kLogGrid;
  }
  // The menus are recomputed only when the classified control changes, not on every focus move
  // inside it.
  if (control == focus_) return;
  focus_ = control;
  UpdateMenuStatus();
}

void MainWindow::PopupMenu1Popup() {
  // Runs when the tray menu opens; CommandsChanged has already applied the same states.
  ApplyTrayMenuStates();
  RebuildSwitchTo();
}

void MainWindow::ApplyTrayMenuStates() {
  const TrayMenuStates s = TrayMenuEnabling(tracker_.session().commands());
  start_new1_->setEnabled(s.start_new);
  pause1_->setEnabled(s.pause);
  pause1_->setChecked(s.pause_checked);
  stop1_->setEnabled(s.stop);
  insert1_->setEnabled(s.insert);
}

void MainWindow::RebuildSwitchTo() {
  // The old items are taken out of the group and the menu and deleted later, since this runs
  // inside the menu's aboutToShow.
  for (QAction* item : switch_to1_->actions()) {
    switch_group_->removeAction(item);
    switch_to1_->removeAction(item);
    item->deleteLater();
  }
  const DayLog& log = tracker_.day_log();
  const CommandStates& commands = tracker_.session().commands();
  for (int i = 0; i < log.item_count(); ++i) {
    const TaskItem& item = log.Item(i);
    QAction* action = switch_to1_->addAction(
        MenuItemText(item.task + QStringLiteral(" (") + item.project + QLatin1Char(')')));
    action->setCheckable(true);
    action->setData(i);
    switch_group_->addAction(action);
    // An item with a marker is passed true. The rule decides from that and the session's commands
    // whether the item is enabled and checked.
    const SwitchItemState state = SwitchItemEnabling(commands, item.marker != TaskMarker::kNone);
    action->setEnabled(state.enabled);
    action->setChecked(state.checked);
    // Each item captures its index when the menu is built; the rebuild on every open keeps the
    // indices matching the day log.
    connect(action, &QAction::triggered, this,
            [this, i] { RunAndRefresh([this, i] { tracker_.session().SwithToTask1Click(i); }); });
  }
}

void MainWindow::PopupMenu2Popup() {
  // One rule sets the project items and another the task items, both from the kind of the selected
  // node.
  const TreeMenuStates s = TreeMenuEnabling(SelectedNodeKind());
  rate2_->setEnabled(s.project_items);
  delete3_->setEnabled(s.project_items);
  start_new2_->setEnabled(s.task_items);
  insert2_->setEnabled(s.task_items);
  delete1_->setEnabled(s.task_items);
}

void MainWindow::TotalListMenuPopup() {
  const int count = tracker_.day_log().item_count();
  // When nothing is selected, the last item becomes current. With 5 items, row 4 is chosen, so
  // Run, Plan time and Copy act on a row.
  if (SelectedItem() < 0 && count > 0) {
    task_list_->setCurrentIndex(task_model_->index(count - 1, 0));
  }
  insert3_->setEnabled(InsertOrChangeEnabled(tracker_.session().commands()));
}

void MainWindow::PopupMenu3Popup() {
  const CommandStates& commands = tracker_.session().commands();
  edit1_->setEnabled(InsertOrChangeEnabled(commands));
  // The same deletion rule as the main menu's, for the grid's current row.
  delete2_->setEnabled(tracker_.log_edit().CanDelete(CurrentLogRow()));
}

// Copy commands

void MainWindow::CopyLogRow(LogCopyPart part) {
  const DayLog& log = tracker_.day_log();
  const int row = CurrentLogRow();
  QString text;
  // An empty log, or a row outside the log, leaves the text empty; the clipboard still gets
  // ShownText of it.
  if (!log.empty() && row >= 0 && row < log.row_count()) text = LogRowCopyText(log.Row(row), part);
  QGuiApplication::clipboard()->setText(ShownText(text));
}

void MainWindow::Record1Click() { CopyLogRow(LogCopyPart::kEntireRow); }
void MainWindow::TimeStart1Click() { CopyLogRow(LogCopyPart::kTimeStart); }
void MainWindow::TimeEnd1Click() { CopyLogRow(LogCopyPart::kTimeEnd); }
void MainWindow::TimeDelta1Click() { CopyLogRow(LogCopyPart::kTimeDelta); }
void MainWindow::Task1Click() { CopyLogRow(LogCopyPart::kTask); }
void MainWindow::Project1Click() { CopyLogRow(LogCopyPart::kProject); }

void MainWindow::Entirerow1Click() { Copy3Click(kEntireItem); }

void MainWindow::Copy3Click(int column) {
  const int selected = SelectedItem();
  // Nothing is copied without a selected item in range.
  if (selected < 0 || selected >= tracker_.day_log().item_count()) return;
  QGuiApplication::clipboard()->setText(
      ShownText(TaskItemCopyText(tracker_.day_log().Item(selected), column)));
}

// Sorting is done on the day log itself; the view shows whatever order the log has.
void MainWindow::TotalListColumnClick(int column) { SortTaskList(tracker_.day_log(), column); }

// View switches

void MainWindow::ToDo1Click() {
  todo_checked_ = !todo_checked_;
  SwitchPane(todo_checked_, todo2_, bar_state_.button(ToolBarState::kShowToDo), panel2_,
             QSize(todo_width_ + kSplitterWidth, 0));
}

void MainWindow::Log1Click() {
  log_checked_ = !log_checked_;
  SwitchPane(log_checked_, log2_, bar_state_.button(ToolBarState::kShowLog), panel4_,
             QSize(0, log_height_ + kSplitterWidth));
}

void MainWindow::SwitchPane(bool show, QAction* item, QAction* button, QWidget* pane,
                            QSize change) {
  item->setChecked(show);
  button->setChecked(show);
  pane->setVisible(show);
  // A minimised or maximised window keeps its size; only the pane shows or hides.
  if (!(windowState() & (Qt::WindowMinimized | Qt::WindowMaximized))) {
    resize(show ? size() + change : size() - change);
  }
  // Before the first show, setVisible fits the panes instead.
  if (shown_once_) FitPanes();
}

void MainWindow::FitPanes() {
  // The splitters learn the new window size first, then the panes get their
  // remembered sizes and the lists the rest.
  if (layout() != nullptr) layout()->activate();
  // A hidden pane is skipped, so its remembered size stays for when it comes back.
  if (!panel2_->isHidden()) {
    const int rest = std::max(kPaneMinimum, splitter1_->width() - kSplitterWidth - todo_width_);
    splitter1_->setSizes({todo_width_, rest});
  }
  if (!panel4_->isHidden()) {
    const int rest = std::max(kPaneMinimum, splitter2_->height() - kSplitterWidth - log_height_);
    splitter2_->setSizes({rest, log_height_});
  }
}

void MainWindow::ShowRateButtonClick() {
  rate_checked_ = !rate_checked_;
  ApplyRateView();
}

void MainWindow::Rate1Click() {
  // Button and menu check flip once, together.
  ShowRateButtonClick();
}

void MainWindow::ApplyRateView() {
  rate1_->setChecked(rate_checked_);
  bar_state_.button(ToolBarState::kShowRate)->setChecked(rate_checked_);
  DayLog& log = tracker_.day_log();
  // The day log keeps the flag too; its status texts and totals read it.
  log.rate_view = rate_checked_;
  task_list_->ApplyRateView(rate_checked_);
  status_panels_[1]->setVisible(rate_checked_);
  // The total rate is recounted only when it becomes visible. RunCommand catches an Error the
  // recount may throw.
  if (rate_checked_) RunCommand([&log] { log.RecountTotalRate(); });
}

void MainWindow::Tasksactions1Click() { ToggleBar(kContextBar); }
void MainWindow::Options1Click() { ToggleBar(kOptionsBar); }
void MainWindow::Showtoggles1Click() { ToggleBar(kVisBar); }

void MainWindow::ToggleBar(int index) {
  // The menu checks always show whether the bar is shown, so flipping the
  // check flips the bar.
  const bool show = bars_[index]->isHidden();
  // The check is set from the bar's new state, not flipped blindly.
  bars_[index]->setVisible(show);
  bar_menu_items_[index]->setChecked(show);
  bar_popup_items_[index]->setChecked(show);
}

// Sets every bar's checks in both menus from the bars themselves, whatever hid or showed them.
void MainWindow::SyncBarChecks() {
  for (int i = 0; i < kBarCount; ++i) {
    const bool shown = !bars_[i]->isHidden();
    bar_menu_items_[i]->setChecked(shown);
    bar_popup_items_[i]->setChecked(shown);
  }
}

// Tray hint

void MainWindow::abcTrayIcon1MouseMove() {
  const DayLog& log = tracker_.day_log();
  const int current = log.current_task;
  // Empty when no task is current or the index is outside the item list.
  const QString time =
      current >= 0 && current < log.item_count() ? log.Item(current).time : QString();
  // While paused, records inserted since may follow the paused task's row.
  const int row = tracker_.session().SessionRow();
  // Without a session row, the log's last row is used.
  const QString hint = TrayHint(tracker_.session().state(), log.day_total,
                                log.Row(row >= 0 ? row : log.row_count() - 1), time,
                                Elapsed(log.interval_start, tracker_.clock().Read()));
  // Runs every tick; a desktop tray is told only of a real change.
  if (hint != tray_->toolTip()) tray_->setToolTip(hint);
}

// Window layout

int MainWindow::BarIndex(const QToolBar* bar) const {
  // -1 for a bar not in bars_, including current_bar_ before any right-click.
  for (int i = 0; i < kBarCount; ++i) {
    if (bars_[i] == bar) return i;
  }
  return -1;
}

BarFlags MainWindow::FlagsOf(int index) const {
  // Visibility comes from the widget; captions and list come from the stored flags.
  return {!bars_[index]->isHidden(), bar_flags_[index].captions, bar_flags_[index].list};
}

void MainWindow::ApplyBarStyle(int index) {
  const BarFlags& flags = bar_flags_[index];
  // Captions off gives icons only. Captions with list puts the text beside the icon, and captions
  // alone puts it under.
  Qt::ToolButtonStyle style = Qt::ToolButtonIconOnly;
  if (flags.captions)
    style = flags.list ? Qt::ToolButtonTextBesideIcon : Qt::ToolButtonTextUnderIcon;
  bars_[index]->setToolButtonStyle(style);
  // The image size is fixed at 16×16, whatever the style suggests.
  bars_[index]->setIconSize(QSize(16, 16));
}

void MainWindow::SaveGUI() {
  GuiLayout layout;
  layout.todo_visible = todo_checked_;
  layout.log_visible = log_checked_;
  layout.rate_visible = rate_checked_;
  // A maximised window keeps the size it comes back to.
  const QRect frame =
      windowState() & (Qt::WindowMinimized | Qt::WindowMaximized) ? normalGeometry() : geometry();
  layout.window_top = frame.top();
  layout.window_left = frame.left();
  layout.window_width = frame.width();
  layout.window_height = frame.height();
  layout.log_height = log_height_;
  layout.todo_width = todo_width_;
  layout.options_bar = FlagsOf(kOptionsBar);
  layout.vis_bar = FlagsOf(kVisBar);
  layout.context_bar = FlagsOf(kContextBar);
  // A failed write shows as a message instead of stopping the shutdown.
  RunCommand([&] { WriteGuiLayout(tracker_.settings(), layout); });
}

int MainWindow::ToDoWidthForNames() const {
  // The classic width holds short names in a small font; longer names or a
  // larger font widen the panel, within reason.
  constexpr int kMostToDoWidth = 300;
  const QFontMetrics metrics = todo_tree_->fontMetrics();
  // Frame, the 16-pixel image and its gap, and room for a scroll bar.
  const int chrome = 2 * todo_tree_->frameWidth() + 16 + 12 +
                     todo_tree_->style()->pixelMetric(QStyle::PM_ScrollBarExtent);
  int widest = 0;
  std::function<void(const QTreeWidgetItem*, int)> visit = [&](const QTreeWidgetItem* item,
                                                               int depth) {
    widest = std::max(
        widest, (depth + 1) * todo_tree_->indentation() + metrics.horizontalAdvance(item->text(0)));
    for (int i = 0; i < item->childCount(); ++i) visit(item->child(i), depth + 1);
  };
  // Walks every item, collapsed ones too, so a name hidden under a closed node still counts.
  for (int i = 0; i < todo_tree_->topLevelItemCount(); ++i) visit(todo_tree_->topLevelItem(i), 0);
  return std::clamp(widest + chrome, todo_width_, std::max(todo_width_, kMostToDoWidth));
}

void MainWindow::LoadGUI() {
  // Fields missing from the settings stay empty, and the window keeps its current value for each.
  const GuiLayout layout = ReadGuiLayout(tracker_.settings());
  // Without a saved width the to-do panel opens wide enough for its names.
  if (!layout.todo_width) todo_width_ = ToDoWidthForNames();
  // Each switch starts from the opposite state, so its handler applies the
  // wanted one with all its effects.
  todo_checked_ = !layout.todo_visible;
  ToDo1Click();
  log_checked_ = !layout.log_visible;
  Log1Click();
  rate_checked_ = !layout.rate_visible;
  ShowRateButtonClick();

  // Top and left are applied one at a time, each keeping the other coordinate as it is.
  if (layout.window_top) move(x(), *layout.window_top);
  if (layout.window_left) move(*layout.window_left, y());
  // The saved size is fitted to the desktop's available size.
  resize(FitWindowSize(size(), layout.window_width, layout.window_height, AvailableSize()));
  // Saved sizes below kPaneMinimum are raised to it.
  if (layout.log_height) log_height_ = std::max(kPaneMinimum, *layout.log_height);
  if (layout.todo_width) todo_width_ = std::max(kPaneMinimum, *layout.todo_width);
  if (shown_once_) FitPanes();

  // Each bar reads its flags from the settings under its object name; the checks are set
  // afterwards from what the bars show.
  SetBar(bars_[kOptionsBar]);
  SetBar(bars_[kVisBar]);
  SetBar(bars_[kContextBar]);
  SyncBarChecks();
}

void MainWindow::SetBar(QToolBar* bar) {
  const int index = BarIndex(bar);
  // A bar not in bars_ is ignored.
  if (index < 0) return;
  const BarFlags flags = ReadBarFlags(tracker_.settings(), bar->objectName());
  bar_flags_[index] = flags;
  bar->setVisible(flags.visible);
  ApplyBarStyle(index);
}

// Each runs from the bar's right-click, just before the shared tool bar menu opens.
void MainWindow::OptionsBarContextPopup() { current_bar_ = bars_[kOptionsBar]; }
void MainWindow::VisBarContextPopup() { current_bar_ = bars_[kVisBar]; }
void MainWindow::ContextBarContextPopup() { current_bar_ = bars_[kContextBar]; }

void MainWindow::ToolBarsPopupPopup() {
  // Without a known bar, the caption checks keep their last states; only the bar checks are
  // refreshed.
  const int index = BarIndex(current_bar_);
  if (index >= 0) {
    const BarFlags& flags = bar_flags_[index];
    show_captions1_->setChecked(flags.captions);
    list_captions1_->setChecked(flags.captions && flags.list);
  }
  SyncBarChecks();
}

void MainWindow::Hide1Click() {
  const int index = BarIndex(current_bar_);
  if (index < 0) return;
  // Both menus' checks for that bar are cleared to match.
  current_bar_->hide();
  bar_menu_items_[index]->setChecked(false);
  bar_popup_items_[index]->setChecked(false);
}

void MainWindow::Showcaptions1Click() {
  const int index = BarIndex(current_bar_);
  if (index < 0) return;
  BarFlags& flags = bar_flags_[index];
  flags.captions = !flags.captions;
  // Turning captions off also clears the list flag, so turning them on again starts with text
  // under the icon.
  if (!flags.captions) flags.list = false;
  show_captions1_->setChecked(flags.captions);
  list_captions1_->setChecked(flags.captions && flags.list);
  ApplyBarStyle(index);
}

void MainWindow::Listcaptions1Click() {
  const int index = BarIndex(current_bar_);
  if (index < 0) return;
  BarFlags& flags = bar_flags_[index];
  // The check showed the list arrangement only while captions were shown.
  flags.list = !(flags.captions && flags.list);
  list_captions1_->setChecked(flags.list);
  ApplyBarStyle(index);
  if (!flags.captions) Showcaptions1Click();
}

// Projects and the to-do tree. Each command may start a task or change the
// tree and the log, so the buttons and menus follow afterwards.

void MainWindow::Addnew1Click() {
  // Addnew1Click, Rate2Click, Delete3Click, AddToDo1Click, RunToDoClick, Delete1Click and
  // ReloadToDotree1Click refresh afterwards. The expand and collapse commands below only run, with
  // no refresh.
  RunAndRefresh([this] { tracker_.planning().Addnew1Click(); });
}

void MainWindow::Rate2Click() {
  RunAndRefresh([this] { tracker_.planning().Rate2Click(); });
}

void MainWindow::Delete3Click() {
  RunAndRefresh([this] { tracker_.planning().Delete3Click(); });
}

void MainWindow::AddToDo1Click() {
  RunAndRefresh([this] { tracker_.planning().AddToDo1Click(); });
}

void MainWindow::RunToDoClick() {
  RunAndRefresh([this] { tracker_.planning().RunToDoClick(); });
}

void MainWindow::Delete1Click() {
  RunAndRefresh([this] { tracker_.planning().Delete1Click(); });
}

void MainWindow::Expandall1Click() {
  RunCommand([this] { tracker_.planning().Expandall1Click(); });
}

void MainWindow::Collapseall1Click() {
  RunCommand([this] { tracker_.planning().Collapseall1Click(); });
}

void MainWindow::ReloadToDotree1Click() {
  RunAndRefresh([this] { tracker_.planning().ReloadToDotree1Click(); });
}

// Log editing

void MainWindow::RunLogEdit(const std::function<int()>& command) {
  // The command returns the log row to focus, or a negative number for none.
  int row = -1;
  RunCommand([&] { row = command(); });
  // The row is checked against the log's current size before the grid is moved to it.
  if (row >= 0 && row < tracker_.day_log().row_count()) FocusLogRow(row);
  // Runs whether the edit finished, was cancelled or threw.
  CommandsChanged();
}

void MainWindow::InsertTaskButClick() {
  RunLogEdit([this] { return tracker_.log_edit().InputInsertTask(QString(), QString()); });
}

void MainWindow::Insert2Click() {
  RunLogEdit([this] { return tracker_.planning().Insert2Click(); });
}

void MainWindow::Insert3Click() {
  // The menu selects the last item when none is; a shortcut may not have.
  const DayLog& log = tracker_.day_log();
  int item = SelectedItem();
  if (item < 0 || item >= log.item_count()) item = log.item_count() - 1;
  // An empty list falls back to an insert with no project or task.
  if (item < 0) {
    InsertTaskButClick();
    return;
  }
  const QString project = log.Item(item).project;
  const QString task = log.Item(item).task;
  RunLogEdit([&] { return tracker_.log_edit().InputInsertTask(project, task); });
}

void MainWindow::Inserttolog1Click() {
  if (focus_ == FocusedControl::kToDoTree && tracker_.todo_tree().SelectedTask()) {
    Insert2Click();
  } else {
    InsertTaskButClick();
  }
}

void MainWindow::Edit1Click() {
  // The row is taken before the edit, and is 0 when the grid has no current cell.
  const int row = CurrentLogRow();
  RunLogEdit([this, row] { return tracker_.log_edit().Edit1Click(row); });
}

void MainWindow::Delete2Click() {
  const int row = CurrentLogRow();
  RunLogEdit([this, row] { return tracker_.log_edit().Delete2Click(row); });
}

// Shell launches: a failed launch gives no message.

void MainWindow::Options2Click() { gui_.ShowOptions(this, tracker_.setup_mode()); }

void MainWindow::AboutRAV1Click() { gui_.ShowAbout(this); }

void MainWindow::StartReporterButtonClick() {
  // Started detached with the program folder as its working folder; the result is not checked.
  QProcess::startDetached(tracker_.program_folder() + QStringLiteral("/rvreporter"), {},
                          tracker_.program_folder());
}

void MainWindow::OpenDBButtonClick() {
  QDesktopServices::openUrl(QUrl::fromLocalFile(tracker_.notes_database()));
}

void MainWindow::RAVHelp1Click() {
  QDesktopServices::openUrl(
      QUrl::fromLocalFile(tracker_.program_folder() + QStringLiteral("/Help/ravell.html")));
}

// Shutdown

void MainWindow::ExitButtonClick() {
  // The window layout is saved here, and only here.
  if (!closing_) SaveGUI();
  CloseForGood();
}

// A session end closes without saving the window layout.
void MainWindow::EndSession() { CloseForGood(); }

void MainWindow::CloseForGood() {
  // closing_ lets the close through closeEvent, and makes repeated calls do nothing.
  if (closing_) return;
  closing_ = true;
  close();
}

void MainWindow::closeEvent(QCloseEvent* event) {
  if (!closing_) {
    // The close box hides the window to the tray; without a tray it would be
    // unreachable, so it is minimised instead.
    event->ignore();
    if (QSystemTrayIcon::isSystemTrayAvailable() && tray_->isVisible()) {
      hide();
    } else {
      showMinimized();
    }
    return;
  }
  // The tick is stopped first so that no tick runs while the tracker shuts down.
  timer1_.stop();
  tray_->hide();
  tracker_.Shutdown();
  event->accept();
  // main turns off quitting on the last window closed, so the application must be told to quit
  // here.
  QApplication::quit();
}

void MainWindow::changeEvent(QEvent* event) {
  // Each activation in setup mode opens the options again, until setup mode ends or the window
  // closes.
  if (event->type() == QEvent::ActivationChange && isActiveWindow()) FormActivate();
  QMainWindow::changeEvent(event);
}

void MainWindow::FormActivate() {
  if (tracker_.setup_mode() && !closing_) Options2Click();
}

}  // namespace ravell
