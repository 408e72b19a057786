// The main window over a real tracker in a scratch program folder.
#include <QAccessible>
#include <QClipboard>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTimeEdit>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>
#include <QtTest>

#include "../support/fakegui.h"
#include "../support/fakes.h"
#include "../support/modal.h"
#include "common/atomicfile.h"
#include "common/timetext.h"
#include "planning/todotree.h"
#include "shell/barimages.h"
#include "shell/daylogviews.h"
#include "shell/mainwindow.h"
#include "shell/todotreeview.h"

namespace ravell {

using testing::Activate;
using testing::Child;
using testing::KeyOnFocus;
using testing::TypeTime;
using testing::WhenModal;

// Qt Test runs each private slot below as its own case. Each case builds its own Fixture, so cases
// share no files, clock or window and can run in any order.
class MainWindowTest : public QObject {
  Q_OBJECT

  struct Fixture {
    QTemporaryDir folder;
    // The clock starts at 2004-03-07 09:00:00 and moves only when a case calls Advance. The date
    // gives the log path Log/2004/3/2004_3_7.tl checked throughout. The hour makes the times in
    // the expected rows, such as 9:00:00, come out exactly.
    ManualClock clock{EncodeDate(QDate(2004, 3, 7)) + EncodeTime(9, 0, 0)};
    testing::RecordingMessages messages;
    testing::FakeGui gui;
    // Declared before window, so members are destroyed in reverse order and the window, which
    // holds a reference to *tracker, goes first.
    std::unique_ptr<Tracker> tracker;
    std::unique_ptr<MainWindow> window;

    // The empty braces give the environment no notes-link factory. ShutDownEndsTheNotesSession
    // repeats these steps by hand to pass one. FormCreate runs right after construction, before
    // any case looks at the window.
    void Start() {
      TrackerEnvironment env{folder.path(), &clock, &messages, {}};
      tracker = std::make_unique<Tracker>(std::move(env));
      window = std::make_unique<MainWindow>(*tracker, gui);
      window->FormCreate();
    }
    // Window before tracker, for the same reference reason as the member order. Start then reads
    // the same folder again, so whatever the first window saved, such as the ini layout, is loaded
    // anew.
    void Restart() {
      window.reset();
      tracker.reset();
      Start();
    }
    // Takes effect only when written before Start; the tracker reads the file at start.
    void WriteIni(const QByteArray& text) { WriteFileAtomic(folder.path() + "/ravell.ini", text); }
    // The status bar's labels are named StatusPanel0 to StatusPanel3. The first case shows 0 as
    // the total time, 1 as the total rate and 3 as the log file path.
    QString Panel(int i) {
      return window->findChild<QLabel*>(QStringLiteral("StatusPanel%1").arg(i))->text();
    }
    // On a missing name qFatal ends the whole test run, naming the object, instead of letting a
    // null pointer reach a check.
    template <typename T = QWidget>
    T* Find(const char* name) {
      T* found = window->findChild<T*>(QLatin1String(name));
      if (found == nullptr) qFatal("no %s", name);
      return found;
    }
    // Menu items and tool bars are looked up by object name, so these names must match the
    // window's.
    QAction* Item(const char* name) { return Find<QAction>(name); }
    QToolBar* Bar(const char* name) { return Find<QToolBar>(name); }
    // Closed intervals of Mail and Code, then Mail running again at 10:00.
    void WorkTwoTasks() {
      // With the clock at 9:00, the log ends up with Mail 9:00–9:30, Code 9:30–10:00 and Mail
      // again from 10:00 with the clock left at 10:00. The task list holds Mail as item 0 and Code
      // as item 1.
      TaskSession& session = tracker->session();
      session.NewTask("Office", "Mail");
      clock.Advance(EncodeTime(0, 30, 0));
      session.NewTask("Dev", "Code");
      clock.Advance(EncodeTime(0, 30, 0));
      session.NewTask("Office", "Mail");
    }
    // Shown and active, so that clicks and keys go where the user's would.
    void Show() {
      // Activate waits for activation, so focus, key and click checks see the window as the
      // desktop's active one.
      window->show();
      Activate(window.get());
    }
    void Click(QAbstractItemView* view, const QModelIndex& index,
               Qt::MouseButton button = Qt::LeftButton) {
      // Clicks the centre of the cell's visual rectangle in viewport coordinates, where the view
      // takes mouse input.
      QTest::mouseClick(view->viewport(), button, {}, view->visualRect(index).center());
    }
    // A right click: the button, then the menu request the platform makes of it.
    void RightClick(QAbstractItemView* view, const QModelIndex& index) {
      // The point is taken before the click so the menu request goes to the same cell. The right
      // press first lets the view change its selection, as the tests expect from a real right
      // click.
      const QPoint at = view->visualRect(index).center();
      Click(view, index, Qt::RightButton);
      // QTest::mouseClick sends only press and release, so the context menu request is built by
      // hand with the local point and its global position.
      QContextMenuEvent event(QContextMenuEvent::Mouse, at, view->viewport()->mapToGlobal(at));
      QApplication::sendEvent(view->viewport(), &event);
    }
    void ClickNode(QTreeWidgetItem* item) {
      QTreeWidget* tree = window->todo_tree();
      Click(tree, tree->indexFromItem(item));
    }
    void ClickLogRow(int row) {
      // Clicks column 1 of the given row of the log grid.
      Click(window->log_grid(), window->log_grid()->model()->index(row, 1));
    }
    bool Enabled(const char* name) { return Item(name)->isEnabled(); }
    QByteArray File(const QString& name) { return ReadWholeFile(folder.path() + "/" + name); }
    // "time frame|task|project" of every log row.
    QStringList Rows() {
      // Reads the tracker's day log, not the grid. A log with no records still has one row with
      // empty fields, which shows here as "||".
      QStringList rows;
      const DayLog& log = tracker->day_log();
      for (int i = 0; i < log.row_count(); ++i)
        rows << log.Row(i).time_frame + "|" + log.Row(i).task + "|" + log.Row(i).project;
      return rows;
    }
    // Counts the records in the saved day file by their tag. One inserted record gives 1, and a
    // file emptied by deleting every row gives 0.
    int SavedRecords() { return File("Log/2004/3/2004_3_7.tl").count("<TaskInstance>"); }
    // The widget item the user sees for a node of the to-do tree.
    QTreeWidgetItem* ItemOf(const ToDoNode* node) { return window->todo_tree_view()->ItemOf(node); }
  };

  // Current text of the named combo box inside a dialog that WhenModal has handed over.
  static QString Text(QWidget* dialog, const char* combo) {
    return Child<QComboBox>(dialog, combo)->currentText();
  }
  // The cast expects the modal widget to be a QDialog, which every dialog handled in these cases
  // is.
  static void Reject(QWidget* dialog) { static_cast<QDialog*>(dialog)->reject(); }

  static QString Clipboard() { return QGuiApplication::clipboard()->text(); }

 private slots:
  // A fresh folder with no ini and default storage. Panel 2, Label9 and OpenDBButton stay hidden,
  // and the timer runs from the start.
  void CaptionAndStatusPanelsOnTheDayLog() {
    Fixture f;
    f.Start();
    QCOMPARE(f.window->windowTitle(), QStringLiteral("Ravell 1.0"));
    QCOMPARE(f.window->objectName(), QStringLiteral("Form1"));
    QCOMPARE(f.Panel(0), QStringLiteral(" Total time: 0:00:00"));
    QCOMPARE(f.Panel(1), QStringLiteral(" Total rate: 0.00"));
    QCOMPARE(f.Panel(3), "Log file: " + f.folder.path() + "/Log/2004/3/2004_3_7.tl");
    f.window->show();
    QVERIFY(!f.window->findChild<QLabel*>(QStringLiteral("StatusPanel2"))->isVisible());
    QVERIFY(!f.window->findChild<QLabel*>(QStringLiteral("Label9"))->isVisible());
    QVERIFY(f.window->findChild<QToolButton*>(QStringLiteral("StartReporterButton"))->isVisible());
    QVERIFY(!f.window->findChild<QToolButton*>(QStringLiteral("OpenDBButton"))->isVisible());
    QVERIFY(f.window->timer()->isActive());
    QVERIFY(f.window->ShouldShowAtStart());
  }

  // Closing the window only hides it; the running timer shows that the program keeps tracking.
  void CloseBoxKeepsTheProgramRunning() {
    Fixture f;
    f.Start();
    f.window->show();
    f.window->close();
    QVERIFY(f.window->timer()->isActive());  // hidden or minimised, never ended
  }

  // Started again from the desktop menu while hidden or minimised: the window
  // comes back active, as large as it was.
  void ASecondStartBringsTheWindowForward() {
    // The first half brings the window back from hidden. The second shows that bringing it back
    // from minimised keeps the maximised state it had before.
    Fixture f;
    f.Start();
    f.window->show();
    f.window->close();
    f.window->BringToFront();
    QVERIFY(f.window->isVisible());
    QVERIFY(!f.window->isMinimized());
    QVERIFY(QTest::qWaitForWindowActive(f.window.get()));
    f.window->showMaximized();
    f.window->showMinimized();
    f.window->BringToFront();
    QVERIFY(f.window->isVisible());
    QVERIFY(f.window->isMaximized());
    QVERIFY(!f.window->isMinimized());
  }

  void SetupModeRunsTheOptionsDialogOnTheFirstTickAndEnds() {
    Fixture f;
    // An empty file with this name in the program folder is enough for the tracker to start in the
    // mode checked here.
    QFile(f.folder.path() + "/libnotesbridge.so").open(QIODevice::WriteOnly);
    f.Start();
    QVERIFY(!f.window->ShouldShowAtStart());
    QVERIFY(f.gui.calls.isEmpty());
    // The first tick hands the options dialog to the fake GUI with argument 1, then stops the
    // timer, hides the tray icon and the window, and writes no plans.lst.
    f.window->Timer1Timer();
    QCOMPARE(f.gui.calls, QStringList{QStringLiteral("ShowOptions|1")});
    QVERIFY(!f.window->timer()->isActive());
    QVERIFY(!f.window->tray_icon()->isVisible());
    QVERIFY(!f.window->isVisible());
    QVERIFY(!QFile::exists(f.folder.path() + "/plans.lst"));
  }

  void ShutDownEndsTheNotesSession() {
    Fixture f;
    // Target=Combine is the storage setting that shows Label9, panel 2, OpenDBButton and
    // ReloadToDotree1; the Log target in the other cases hides them.
    WriteFileAtomic(f.folder.path() + "/ravell.ini", "[Storage]\r\nTarget=Combine\r\n");
    // The shared list outlives the link, which is destroyed at shut down, so the case can still
    // read the last call afterwards. The factory lambda copies the pointer into each link.
    auto calls = std::make_shared<QStringList>();
    TrackerEnvironment env{f.folder.path(), &f.clock, &f.messages,
                           [calls](MessageBoxes&) -> std::unique_ptr<NotesLink> {
                             auto link = std::make_unique<testing::FakeNotesLink>();
                             link->calls = calls;
                             return link;
                           }};
    f.tracker = std::make_unique<Tracker>(std::move(env));
    f.window = std::make_unique<MainWindow>(*f.tracker, f.gui);
    f.window->FormCreate();
    f.window->show();
    QVERIFY(f.window->findChild<QLabel*>(QStringLiteral("Label9"))->isVisible());
    QCOMPARE(f.Panel(2), QStringLiteral("Jane Doe"));
    QVERIFY(f.window->findChild<QToolButton*>(QStringLiteral("OpenDBButton"))->isVisible());
    QVERIFY(f.Item("ReloadToDotree1")->isVisible());
    // Unlike the close box, the Exit button ends the session, so the notes link's last recorded
    // call is Terminate.
    f.window->ExitButtonClick();
    QVERIFY(!f.window->isVisible());
    QCOMPARE(calls->last(), QStringLiteral("Terminate"));
  }

  void EveryImageIsDrawnAndDistinct() {
    QList<QImage> seen;
    // Each of the kImageCount images must draw more than 20 non-transparent pixels of the 256 and
    // differ from every earlier one. The failure message names the index.
    for (int i = 0; i < kImageCount; ++i) {
      const QImage picture = BarImages16(i).pixmap(16, 16).toImage();
      QCOMPARE(picture.size(), QSize(16, 16));
      int opaque = 0;
      for (int y = 0; y < 16; ++y) {
        for (int x = 0; x < 16; ++x) opaque += qAlpha(picture.pixel(x, y)) > 0;
      }
      QVERIFY2(opaque > 20, qPrintable(QString::number(i)));
      QVERIFY2(!seen.contains(picture), qPrintable(QString::number(i)));
      seen << picture;
    }
  }

  void FirstStartShowsEveryPaneAndGrowsTheWindowByThem() {
    Fixture f;
    f.Start();
    QCOMPARE(f.window->size(), QSize(645 + 148, 352 + 83));
    QVERIFY(!f.Find("Panel2")->isHidden());
    QVERIFY(!f.Find("Panel4")->isHidden());
    for (const char* check : {"ToDo2", "Log2", "Rate1", "ShowToDoButton", "ShowLogButton",
                              "ShowRateButton", "Tasksactions1", "Options1", "Showtoggles1"}) {
      QVERIFY2(f.Item(check)->isChecked(), check);
    }
    for (const char* bar : {"ContextBar", "OptionsBar", "VisBar"}) {
      QVERIFY2(!f.Bar(bar)->isHidden(), bar);
      QCOMPARE(f.Bar(bar)->toolButtonStyle(), Qt::ToolButtonIconOnly);
    }
    QVERIFY(!f.window->task_list()->isColumnHidden(TaskListModel::kRate));
    // Storage target Log.
    QVERIFY(!f.Item("OpenDB1")->isVisible());
    QVERIFY(!f.Item("ReloadToDotree1")->isVisible());
    QVERIFY(f.Item("Reporter1")->isVisible());
  }

  // Each row gives the [GUI] lines, the expected size, the widgets that must be hidden and the
  // items that must be unchecked.
  void GuiSectionValuesApplyAtStart_data() {
    QTest::addColumn<QByteArray>("gui");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<QStringList>("hidden");
    QTest::addColumn<QStringList>("unchecked");
    const QSize grown(645 + 148, 352 + 83);
    // To-do off gives 497 wide, 296 less than the 793 with both panes. Only the exact value Yes
    // keeps a pane on, as the lower-case row shows.
    QTest::newRow("to-do panel off")
        << QByteArray("ToDoVisible=No") << QSize(645 - 148, 435) << QStringList{"Panel2"}
        << QStringList{"ToDo2", "ShowToDoButton"};
    QTest::newRow("yes in lower case is off") << QByteArray("ToDoVisible=yes") << QSize(497, 435)
                                              << QStringList{"Panel2"} << QStringList{"ToDo2"};
    QTest::newRow("log off") << QByteArray("LogVisible=No") << QSize(793, 352 - 83)
                             << QStringList{"Panel4"} << QStringList{"Log2", "ShowLogButton"};
    // A bar counts as shown only with "Visible;" including the semicolon, as the saved ini writes
    // it. Both menu items for the context bar then go unchecked.
    QTest::newRow("bar flag without semicolon hides")
        << QByteArray("ContextBar=Visible") << grown << QStringList{"ContextBar"}
        << QStringList{"Tasksactions1", "Taskactions1"};
    QTest::newRow("empty bar flags hide")
        << QByteArray("VisBar=") << grown << QStringList{"VisBar"} << QStringList{"Showtoggles1"};
    // A width that is no number keeps the default 793, while the valid height 300 still applies.
    QTest::newRow("size not a number is ignored")
        << QByteArray("WindowWidth=wide\r\nWindowHeight=300") << QSize(793, 300) << QStringList{}
        << QStringList{};
    // The menu and the tool bars stay on the screen.
    const QSize screen = QGuiApplication::primaryScreen()->availableGeometry().size();
    QTest::newRow("wider than the screen")
        << QByteArray("WindowWidth=3000") << QSize(screen.width(), 435) << QStringList{}
        << QStringList{};
    QTest::newRow("larger than the screen") << QByteArray("WindowWidth=3000\r\nWindowHeight=3000")
                                            << screen << QStringList{} << QStringList{};
    // A negative height is dropped and the default 435 stays.
    QTest::newRow("negative height is ignored")
        << QByteArray("WindowHeight=-50") << grown << QStringList{} << QStringList{};
  }

  void GuiSectionValuesApplyAtStart() {
    QFETCH(QByteArray, gui);
    QFETCH(QSize, size);
    QFETCH(QStringList, hidden);
    QFETCH(QStringList, unchecked);
    Fixture f;
    // The section header and CRLF line ends match how the window itself writes ravell.ini.
    f.WriteIni("[GUI]\r\n" + gui + "\r\n");
    f.Start();
    QCOMPARE(f.window->size(), size);
    for (const QString& name : hidden)
      QVERIFY2(f.Find(qPrintable(name))->isHidden(), qPrintable(name));
    for (const QString& name : unchecked) {
      QVERIFY2(!f.Item(qPrintable(name))->isChecked(), qPrintable(name));
    }
    f.window->show();
    const QRect screen = f.window->screen()->availableGeometry();
    // Whatever the settings, the shown frame must lie within the available screen area with the
    // menu bar visible.
    QVERIFY(screen.contains(f.window->frameGeometry()));
    QVERIFY(f.window->menuBar()->isVisible());
  }

  void SavedLayoutComesBackCentredAtItsSize() {
    Fixture f;
    f.Start();
    f.window->show();
    // Each ...ContextPopup call picks the tool bar that the following menu item acts on. Here
    // Listcaptions1 sets captions and list on OptionsBar, and Hide1 hides VisBar.
    f.window->Log1Click();
    f.window->ShowRateButtonClick();
    f.window->OptionsBarContextPopup();
    f.window->Listcaptions1Click();
    f.window->VisBarContextPopup();
    f.window->Hide1Click();
    f.window->resize(700, 400);
    f.window->move(0, 0);
    // Exit saves the layout. The ini must then hold the pane flags and each bar's flags in the
    // "Visible;Captions;List;" form, with an empty value for a hidden bar.
    f.window->ExitButtonClick();
    const QString ini = QString::fromLatin1(ReadWholeFile(f.folder.path() + "/ravell.ini"));
    QVERIFY2(ini.contains("LogVisible=No\r\nRateVisible=No\r\n"), qPrintable(ini));
    QVERIFY2(ini.contains("OptionsBar=Visible;Captions;List;\r\nVisBar=\r\nContextBar=Visible;"),
             qPrintable(ini));

    // After the restart, rate off shows as the hidden kTotal column and the hidden StatusPanel1,
    // which carries the total rate.
    f.Restart();
    QCOMPARE(f.window->size(), QSize(700, 400));
    QVERIFY(f.Find("Panel4")->isHidden());
    QVERIFY(!f.Find("Panel2")->isHidden());
    QVERIFY(!f.Item("ShowRateButton")->isChecked());
    QVERIFY(f.window->task_list()->isColumnHidden(TaskListModel::kTotal));
    QVERIFY(f.Find("StatusPanel1")->isHidden());
    QCOMPARE(f.Bar("OptionsBar")->toolButtonStyle(), Qt::ToolButtonTextBesideIcon);
    QVERIFY(f.Bar("VisBar")->isHidden());
    QVERIFY(!f.Item("Showtoggles1")->isChecked());
    f.window->show();
    QCOMPARE(f.window->size(), QSize(700, 400));
    // The saved position 0,0 is not restored; the window comes back centred. The one-pixel
    // allowance covers odd differences that cannot split evenly.
    const QPoint centre = f.window->screen()->availableGeometry().center();
    QVERIFY(qAbs(f.window->geometry().center().x() - centre.x()) <= 1);
    QVERIFY(qAbs(f.window->geometry().center().y() - centre.y()) <= 1);
  }

  void ToolBarMenuKeepsCaptionsAndListTogether() {
    Fixture f;
    f.Start();
    QToolBar* bar = f.Bar("ContextBar");
    f.window->ContextBarContextPopup();
    // ContextBar starts with icons only, so List also turns captions on and the bar shows text
    // beside the icons.
    f.window->Listcaptions1Click();  // without captions: captions come on too
    QCOMPARE(bar->toolButtonStyle(), Qt::ToolButtonTextBesideIcon);
    // Refreshes the check marks from the bar last picked before they are read.
    f.window->ToolBarsPopupPopup();
    QVERIFY(f.Item("Showcaptions1")->isChecked() && f.Item("Listcaptions1")->isChecked());
    f.window->Showcaptions1Click();  // off: the list arrangement goes too
    QCOMPARE(bar->toolButtonStyle(), Qt::ToolButtonIconOnly);
    f.window->Showcaptions1Click();
    // Captions without List give text under the icons.
    QCOMPARE(bar->toolButtonStyle(), Qt::ToolButtonTextUnderIcon);
    f.window->ToolBarsPopupPopup();
    QVERIFY(!f.Item("Listcaptions1")->isChecked());

    // Acts on ContextBar, picked by the popup call above. Both its menu items, Tasksactions1 and
    // Taskactions1, follow its visibility.
    f.window->Hide1Click();
    QVERIFY(bar->isHidden());
    QVERIFY(!f.Item("Tasksactions1")->isChecked());
    f.window->Tasksactions1Click();
    QVERIFY(!bar->isHidden());
    QVERIFY(f.Item("Tasksactions1")->isChecked() && f.Item("Taskactions1")->isChecked());
  }

  // The Project and Task items follow every change of focus and selection
  // the user makes, also the first click after the window's activation has
  // put the focus into the tree, and the first click into the log grid.
  void MenusFollowFocusSelectionAndSession() {
    Fixture f;
    WriteFileAtomic(f.folder.path() + "/todo.tre", "Acme\r\n\tLogo\r\n");
    f.Start();
    f.WorkTwoTasks();  // Mail, Code closed; Mail running
    QVERIFY(!f.Enabled("Rate3") && !f.Enabled("Deletefromlog1"));
    f.Show();
    QTreeWidget* tree = f.window->todo_tree();
    QCOMPARE(QApplication::focusWidget(), tree);  // through the activation
    QTreeWidgetItem* project = tree->topLevelItem(0);
    f.ClickNode(project);
    // A selected project enables the project items (Rate3, Delete4), and a selected task enables
    // Deletefromproject1; never both at once.
    QVERIFY(f.Enabled("Rate3") && f.Enabled("Delete4"));
    QVERIFY(!f.Enabled("Deletefromproject1"));
    KeyOnFocus(Qt::Key_Right);  // opens the project
    KeyOnFocus(Qt::Key_Down);   // to its task
    QCOMPARE(tree->currentItem(), project->child(0));
    QVERIFY(!f.Enabled("Rate3") && !f.Enabled("Delete4"));
    QVERIFY(f.Enabled("Deletefromproject1"));

    // A menu in front of the tree is not leaving it.
    f.ClickNode(project->child(0));
    f.RightClick(tree, tree->indexFromItem(project));
    // The tree's menu is PopupMenu2. With the project under the right click, it offers Rate2 and
    // not the task's Delete1.
    QMenu* popup = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    QVERIFY(popup != nullptr && popup->objectName() == QStringLiteral("PopupMenu2"));
    QVERIFY(f.Item("Rate2")->isEnabled() && !f.Item("Delete1")->isEnabled());
    QVERIFY(f.Enabled("Rate3"));  // the right click selected the project
    popup->close();
    QVERIFY(f.Enabled("Rate3"));

    // The first click into the log grid.
    f.ClickLogRow(0);
    // Rows 0 to 2 are Mail, Code and the running Mail, as WorkTwoTasks leaves them.
    QCOMPARE(QApplication::focusWidget(), f.window->log_grid());
    QVERIFY(!f.Enabled("Rate3") && !f.Enabled("Deletefromproject1"));
    QVERIFY(f.Enabled("Deletefromlog1"));
    QVERIFY(!f.Enabled("Changelogrecord1"));  // running
    KeyOnFocus(Qt::Key_Down);
    KeyOnFocus(Qt::Key_Down);  // the running row is never deleted
    QCOMPARE(f.window->CurrentLogRow(), 2);
    QVERIFY(!f.Enabled("Deletefromlog1"));
    KeyOnFocus(Qt::Key_Up);
    QVERIFY(f.Enabled("Deletefromlog1"));
    // Pausing closes the running row's interval, yet its delete item stays off.
    f.window->PauseButtonClick();
    f.ClickLogRow(2);
    QVERIFY(!f.Enabled("Deletefromlog1"));  // paused: the last row is closed, yet kept
    QVERIFY(!f.Enabled("Changelogrecord1"));
    f.RightClick(f.window->log_grid(), f.window->log_grid()->model()->index(0, 1));
    popup = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    QVERIFY(popup != nullptr && popup->objectName() == QStringLiteral("PopupMenu3"));
    // The log grid's menu is PopupMenu3. Edit1 stays off while the session is only paused, as
    // Changelogrecord1 does.
    QVERIFY(f.Item("Delete2")->isEnabled() && !f.Item("Edit1")->isEnabled());
    popup->close();
    QVERIFY(f.Enabled("Deletefromlog1"));  // row 0, picked by the right click
    // Once stopped, the log's change item comes on for the picked row.
    f.window->StopButtonClick();
    QVERIFY(f.Enabled("Changelogrecord1"));

    // Tab leaves the grid for the tree, whose selection counts again.
    KeyOnFocus(Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), tree);
    QVERIFY(!f.Enabled("Deletefromlog1") && !f.Enabled("Changelogrecord1"));
    QVERIFY(f.Enabled("Rate3"));
    // Startnew3 and the StartNewButton action must agree whichever state they are in.
    QVERIFY(f.Enabled("Startnew3") == f.Item("StartNewButton")->isEnabled());
    QVERIFY(f.Enabled("Addtoproject1") && f.Enabled("Inserttolog1"));
  }

  // Every menu can be worked with its letters, no letter twice in one menu.
  void MenusHaveAcceleratorsOfTheirOwn() {
    Fixture f;
    f.Start();
    // QVERIFY2 returns from this lambda on failure, so a clash ends the scan of that one menu and
    // is still reported. Items with no & letter are skipped here and checked below.
    auto letters_of = [](const QString& where, const QList<QAction*>& items) {
      QStringList seen;
      for (QAction* item : items) {
        if (item->isSeparator()) continue;
        const QString letter = QKeySequence::mnemonic(item->text()).toString();
        if (letter.isEmpty()) continue;
        QVERIFY2(!seen.contains(letter), qPrintable(where + ": " + item->text()));
        seen << letter;
      }
    };
    letters_of(QStringLiteral("menu bar"), f.window->menuBar()->actions());
    const QList<QMenu*> menus = f.window->findChildren<QMenu*>();
    // The fixed list below names 15 menus, so fewer found means some were not built.
    QVERIFY(menus.size() >= 15);
    for (QMenu* menu : menus) letters_of(menu->objectName(), menu->actions());
    // Each fixed item has one; items named after tasks, projects or columns
    // (Switch to..., the task list's Copy) show the names as they are.
    for (const char* name : {"File1", "View1", "Toolbars1", "Project2", "Task2", "Help1",
                             "PopupMenu1", "PopupMenu2", "Project1Sub", "Task1Sub", "PopupMenu3",
                             "Copy1", "TotalListMenu", "ToolBarsPopup", "Toolbars2"}) {
      for (QAction* item : f.Find<QMenu>(name)->actions()) {
        // Hidden items are skipped, such as those that depend on the storage target.
        if (item->isSeparator() || !item->isVisible()) continue;
        QVERIFY2(!QKeySequence::mnemonic(item->text()).isEmpty(),
                 qPrintable(QString::fromLatin1(name) + ": " + item->text()));
      }
    }
    // These submenus list task names or columns without letters, yet their own titles carry one.
    for (QMenu* menu : {f.Find<QMenu>("Switchto1"), f.Find<QMenu>("Copy3")}) {
      QVERIFY(!QKeySequence::mnemonic(menu->title()).isEmpty());
    }
  }

  // The session commands from the keyboard: shortcuts shown in the menu, and
  // the menu itself through Alt and its letters.
  void KeyboardRunsTheSessionCommands() {
    Fixture f;
    f.Start();
    const struct {
      const char* item;
      const char* keys;
    } shortcuts[] = {{"Startnew3", "Ctrl+N"},    {"Pause2", "Ctrl+P"}, {"Stop2", "Ctrl+T"},
                     {"Inserttolog1", "Ctrl+I"}, {"Exit2", "Ctrl+Q"},  {"RAVHelp1", "F1"}};
    // The shortcut key sequences are compared with the menu items, so they also appear in the
    // menus.
    for (const auto& s : shortcuts) QCOMPARE(f.Item(s.item)->shortcut(), QKeySequence(s.keys));
    f.Show();

    QString title;
    auto note_and_cancel = [&title](QWidget* dialog) {
      title = dialog->windowTitle();
      Reject(dialog);
    };
    // Alt+T opens the menu bar's Task menu as a popup. S then picks its item that opens the New
    // task dialog, and the popup closes.
    KeyOnFocus(Qt::Key_T, Qt::AltModifier);
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    QVERIFY(menu != nullptr);
    QCOMPARE(menu->objectName(), QStringLiteral("Task2"));
    // WhenModal must be registered before the key that opens the dialog, because the dialog's loop
    // blocks until its handler rejects it.
    WhenModal(note_and_cancel);
    QTest::keyClick(menu, Qt::Key_S);
    QCOMPARE(title, QStringLiteral("New task"));
    QVERIFY(QApplication::activePopupWidget() == nullptr);

    title.clear();
    // The rejected dialog took the activation, and shortcuts need the window active again.
    Activate(f.window.get());  // back from the dialog, as the desktop does
    WhenModal(note_and_cancel);
    KeyOnFocus(Qt::Key_N, Qt::ControlModifier);
    QCOMPARE(title, QStringLiteral("New task"));
    Activate(f.window.get());
    WhenModal(note_and_cancel);
    KeyOnFocus(Qt::Key_I, Qt::ControlModifier);
    QCOMPARE(title, QStringLiteral("Insert record"));

    // The session is started straight on the tracker, and one tick runs before the pause and stop
    // shortcuts are pressed.
    f.tracker->session().NewTask("Office", "Mail");
    f.window->Timer1Timer();
    Activate(f.window.get());
    KeyOnFocus(Qt::Key_P, Qt::ControlModifier);
    QCOMPARE(f.tracker->session().state(), SessionState::kPaused);
    KeyOnFocus(Qt::Key_T, Qt::ControlModifier);
    QCOMPARE(f.tracker->session().state(), SessionState::kStopped);
    // None of these commands may raise a message box.
    QVERIFY(f.messages.shown.isEmpty());
  }

  // Tab walks the to-do tree, the task list and the log and leaves each;
  // Enter on a task list item runs it as a double click does.
  void TabWalksTheViewsAndEnterRunsATask() {
    Fixture f;
    f.Start();
    f.WorkTwoTasks();
    f.window->StopButtonClick();
    f.Show();
    QTreeWidget* tree = f.window->todo_tree();
    QCOMPARE(QApplication::focusWidget(), tree);
    // Tab order is tree, task list, log grid, then back to the tree, and Backtab walks it the
    // other way.
    KeyOnFocus(Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), f.window->task_list());
    KeyOnFocus(Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), f.window->log_grid());
    KeyOnFocus(Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), tree);
    KeyOnFocus(Qt::Key_Backtab);
    QCOMPARE(QApplication::focusWidget(), f.window->log_grid());
    KeyOnFocus(Qt::Key_Backtab);
    QCOMPARE(QApplication::focusWidget(), f.window->task_list());

    // With no item selected Return starts nothing. The first Down then selects item 0, and the
    // second selects item 1 (Code).
    KeyOnFocus(Qt::Key_Return);  // nothing selected: nothing runs
    QCOMPARE(f.tracker->session().state(), SessionState::kStopped);
    KeyOnFocus(Qt::Key_Down);
    KeyOnFocus(Qt::Key_Down);
    QCOMPARE(f.window->SelectedItem(), 1);
    QCOMPARE(f.tracker->day_log().Item(1).task, QStringLiteral("Code"));
    KeyOnFocus(Qt::Key_Return);
    QCOMPARE(f.tracker->session().state(), SessionState::kRunning);
    const DayLog& log = f.tracker->day_log();
    QCOMPARE(log.Row(log.row_count() - 1).task, QStringLiteral("Code"));
    KeyOnFocus(Qt::Key_Up);
    // Keypad Enter arrives with the keypad modifier and must start a task as Return does, here
    // Mail at item 0.
    KeyOnFocus(Qt::Key_Enter, Qt::KeypadModifier);
    QCOMPARE(log.Row(log.row_count() - 1).task, QStringLiteral("Mail"));
  }

  // Without a saved width the to-do panel opens wide enough for its names.
  void ToDoPanelOpensWideEnoughForItsNames() {
    Fixture f;
    WriteFileAtomic(f.folder.path() + "/todo.tre",
                    "Municipal Archive Digitisation\r\n\tScanning\r\nHome\r\n");
    f.Start();
    // The long project name needs more than the 145 pixels the default layout fits.
    QVERIFY(f.window->todo_width() > 145);
    const int screen = f.window->screen()->availableGeometry().width();
    // The window grows by the panel's width plus 3, capped at the screen width.
    QCOMPARE(f.window->width(), std::min(645 + f.window->todo_width() + 3, screen));
    f.Show();
    QTreeWidget* tree = f.window->todo_tree();
    QCOMPARE(tree->width(), f.window->todo_width());
    // A horizontal scroll range of 0 means the tree shows its longest name in full.
    QCOMPARE(tree->horizontalScrollBar()->maximum(), 0);  // nothing cut off
  }

  // Totals and times show whole in the font in use, whatever their size.
  void StatusPanelsHoldTheirWholeTexts() {
    const QFont normal = QApplication::font();
    // 0 keeps the application font; 16 runs the same checks with a larger one. The Fixture is
    // built after setFont so the window is created in the font under test.
    for (int points : {0, 16}) {
      if (points > 0) {
        QFont large = normal;
        large.setPointSize(points);
        QApplication::setFont(large);
      }
      Fixture f;
      // In projects.lst each line is a project and its hourly rate.
      WriteFileAtomic(f.folder.path() + "/projects.lst", "Acme=126.78\r\nBig=400.40\r\n");
      f.Start();
      f.tracker->session().NewTask("Acme", "Mail");
      f.clock.Advance(EncodeTime(1, 0, 0));
      f.window->Timer1Timer();
      f.window->StopButtonClick();
      f.Show();
      // A panel fits when its contents width holds the text's advance plus the margin on both
      // sides.
      auto fits = [&f](int i) {
        auto* panel = f.Find<QLabel>(qPrintable(QStringLiteral("StatusPanel%1").arg(i)));
        return panel->contentsRect().width() >=
               panel->fontMetrics().horizontalAdvance(panel->text()) + 2 * panel->margin();
      };
      QCOMPARE(f.Panel(1), QStringLiteral(" Total rate: 126.78"));
      QVERIFY(fits(0) && fits(1));
      f.tracker->session().NewTask("Big", "Plan");
      f.clock.Advance(EncodeTime(9, 0, 0));
      f.window->Timer1Timer();
      f.window->StopButtonClick();
      // Acme's hour at 126.78 plus Big's nine hours at 400.40 (3603.60) make 3730.38 over ten
      // hours in total.
      QCOMPARE(f.Panel(1), QStringLiteral(" Total rate: 3730.38"));
      QCOMPARE(f.Panel(0), QStringLiteral(" Total time: 10:00:00"));
      QVERIFY2(fits(0) && fits(1), qPrintable(QString::number(points)));
    }
    // Restores the font so later cases run in the normal one.
    QApplication::setFont(normal);
  }

  // A project and a planned task through the tree's menu and the real dialogs,
  // then the task started from the tree.
  void TreeMenuAddsAProjectAndATaskAndStartsIt() {
    Fixture f;
    f.Start();
    // TForm8 is the new-project dialog. The rate 12.5 is saved with two decimals as "Design=12.50"
    // with a CRLF.
    WhenModal([](QWidget* dialog) {
      QCOMPARE(dialog->objectName(), QStringLiteral("TForm8"));
      Child<QLineEdit>(dialog, "Project")->setText("Design");
      Child<QLineEdit>(dialog, "Rate")->setText("12.5");
      Child<QPushButton>(dialog, "Button1")->click();
    });
    f.Item("Addnew1")->trigger();
    QCOMPARE(f.File("projects.lst"), QByteArray("Design=12.50\r\n"));
    QTreeWidget* tree = f.window->todo_tree();
    QCOMPARE(tree->topLevelItemCount(), 1);
    QCOMPARE(tree->currentItem()->text(0), QStringLiteral("Design"));

    WhenModal([](QWidget* dialog) {
      QCOMPARE(dialog->windowTitle(), QStringLiteral("Add To Do"));
      QCOMPARE(Text(dialog, "ComboProject"), QStringLiteral("Design"));  // the selected project
      Child<QComboBox>(dialog, "Edit1")->setEditText("Logo");
      Child<QPushButton>(dialog, "SpeedButton1")->click();
    });
    f.Item("AddToDo1")->trigger();
    QCOMPARE(f.File("todo.tre"), QByteArray("Design\r\n\tLogo\r\n"));
    QTreeWidgetItem* logo = tree->topLevelItem(0)->child(0);
    QCOMPARE(logo->text(0), QStringLiteral("Logo"));

    // The task dialog offers the project's planned tasks.
    QStringList planned;
    WhenModal([&planned](QWidget* dialog) {
      auto* tasks = Child<QComboBox>(dialog, "Edit1");
      for (int i = 0; i < tasks->count(); ++i) planned << tasks->itemText(i);
      Reject(dialog);
    });
    f.Item("StartNewButton")->trigger();
    QCOMPARE(planned, QStringList{"Logo"});

    tree->setCurrentItem(logo);
    // The tree's menu is refreshed for the selected task. Starting is allowed, and Rate2, which is
    // a project's item, is off.
    f.window->PopupMenu2Popup();
    QVERIFY(f.Item("StartNew2")->isEnabled() && !f.Item("Rate2")->isEnabled());
    emit tree->itemDoubleClicked(logo, 0);
    QCOMPARE(f.tracker->session().state(), SessionState::kRunning);
    // The running record shows only its start time, with the task and its project.
    QCOMPARE(f.Rows(), QStringList{"9:00:00|Logo|Design"});
    QVERIFY(f.Item("StopButton")->isEnabled() && f.Item("PauseButton")->isEnabled());
    QVERIFY(f.messages.shown.isEmpty());

    // A write that fails ends the command with a message; the tree still changes.
    QFile::remove(f.folder.path() + "/todo.tre");
    QDir(f.folder.path()).mkdir("todo.tre");
    tree->setCurrentItem(tree->topLevelItem(0)->child(0));
    f.Item("Delete1")->trigger();
    QCOMPARE(f.messages.shown.size(), 1);
    QCOMPARE(f.messages.shown[0].icon, MsgIcon::kError);
    // The error message and the removed child together show that the change in memory is not
    // rolled back.
    QCOMPARE(tree->topLevelItem(0)->childCount(), 0);
  }

  // Insert, change and delete records from the buttons and menus, each
  // saved at once and the grid kept on the record.
  void LogEditingThroughTheWindow() {
    Fixture f;
    WriteFileAtomic(f.folder.path() + "/todo.tre", "Design\r\n\tLogo\r\n");
    f.Start();
    QTreeWidget* tree = f.window->todo_tree();
    LogGridView* grid = f.window->log_grid();

    // Insert to log: the selected task when the tree has the focus, else no names.
    f.Show();
    tree->topLevelItem(0)->setExpanded(true);
    f.ClickNode(tree->topLevelItem(0)->child(0));
    QString preset;
    auto note_preset = [&preset](QWidget* dialog) {
      preset = Text(dialog, "ComboProject") + "|" + Text(dialog, "Edit1");
      Reject(dialog);
    };
    WhenModal(note_preset);
    f.Item("Inserttolog1")->trigger();
    QCOMPARE(preset, QStringLiteral("Design|Logo"));
    Activate(f.window.get());
    f.ClickLogRow(0);
    WhenModal(note_preset);
    f.Item("Inserttolog1")->trigger();
    // With the log grid focused no names are taken: the project combo shows Undefined and the task
    // is empty.
    QCOMPARE(preset, QStringLiteral("Undefined|"));
    QCOMPARE(f.Rows(), QStringList{"||"});  // cancelled: nothing changed

    WhenModal([](QWidget* dialog) {
      QCOMPARE(dialog->windowTitle(), QStringLiteral("Insert record"));
      // The dialog opens with its start an hour before the clock's 9:00.
      QCOMPARE(Child<QTimeEdit>(dialog, "TimeStart")->time(), QTime(8, 0));  // an hour back
      Child<QComboBox>(dialog, "ComboProject")->setEditText("Office");
      Child<QComboBox>(dialog, "Edit1")->setEditText("Mail");
      TypeTime(Child<QTimeEdit>(dialog, "TimeStart"), "8:30:00");
      Child<QPushButton>(dialog, "SpeedButton1")->click();
    });
    f.Find<QToolButton>("InsertButton")->click();
    // The 8:30 start gives the row 8:30–9:30 and one hour, and the record is saved at once.
    QCOMPARE(f.Rows(), QStringList{"8:30:00-9:30:00 (1:00:00)|Mail|Office"});
    QCOMPARE(f.SavedRecords(), 1);

    // The task list's Insert task presets its last item when none is selected.
    WhenModal([](QWidget* dialog) {
      QCOMPARE(Text(dialog, "ComboProject") + "|" + Text(dialog, "Edit1"),
               QStringLiteral("Office|Mail"));
      TypeTime(Child<QTimeEdit>(dialog, "TimeStart"), "7:00:00");
      Child<QPushButton>(dialog, "SpeedButton1")->click();
    });
    // No task-list item is selected, so the dialog is preset from the last one, Office|Mail.
    f.Item("Insert3")->trigger();
    QCOMPARE(f.Rows(), (QStringList{"7:00:00-8:00:00 (1:00:00)|Mail|Office",
                                    "8:30:00-9:30:00 (1:00:00)|Mail|Office"}));
    // The 7:00 record sorts first, and the grid moves onto it.
    QCOMPARE(f.window->CurrentLogRow(), 0);
    // Both one-hour records are Mail in Office, so item 0 totals 2:00:00.
    QCOMPARE(f.tracker->day_log().Item(0).time, QStringLiteral("2:00:00"));

    // A double click changes a row; moved earlier, the grid follows it.
    const QModelIndex second = grid->model()->index(1, 1);
    grid->setCurrentIndex(second);
    WhenModal([](QWidget* dialog) {
      QCOMPARE(dialog->windowTitle(), QStringLiteral("Change record"));
      Child<QComboBox>(dialog, "Edit1")->setEditText("Post");
      TypeTime(Child<QTimeEdit>(dialog, "TimeStart"), "6:00:00");  // Return: Change
    });
    // Renamed to Post and moved to 6:00, the row sorts to the top. Mail at 8:30 gets the 7:00
    // record's time, and the grid follows to row 0.
    emit grid->doubleClicked(second);
    QCOMPARE(f.Rows(), (QStringList{"6:00:00-7:00:00 (1:00:00)|Post|Office",
                                    "7:00:00-8:00:00 (1:00:00)|Mail|Office"}));
    QCOMPARE(f.window->CurrentLogRow(), 0);
    // Both records are written again after the change.
    QCOMPARE(f.SavedRecords(), 2);

    Activate(f.window.get());
    f.ClickLogRow(1);
    QVERIFY(f.Item("Deletefromlog1")->isEnabled());
    f.Item("Deletefromlog1")->trigger();
    QCOMPARE(f.Rows(), QStringList{"6:00:00-7:00:00 (1:00:00)|Post|Office"});
    QCOMPARE(f.window->CurrentLogRow(), 0);
    // Refreshes the grid's menu before its Delete2 item is triggered on the current row 0.
    f.window->PopupMenu3Popup();
    f.Item("Delete2")->trigger();
    QCOMPARE(f.Rows(), QStringList{"||"});
    // Deleting the last record leaves the day file empty rather than removing it.
    QCOMPARE(f.File("Log/2004/3/2004_3_7.tl"), QByteArray());
    QVERIFY(!f.Item("Deletefromlog1")->isEnabled());  // nothing left to delete
    QVERIFY(f.messages.shown.isEmpty());
  }

  void TaskListMenuCopiesAndSorts() {
    Fixture f;
    f.Start();
    f.WorkTwoTasks();
    f.window->StopButtonClick();
    // Stopping leaves no task-list item selected, shown as -1.
    QCOMPARE(f.window->SelectedItem(), -1);
    // Opening the task list's menu with no selection selects the last item.
    f.window->TotalListMenuPopup();
    QCOMPARE(f.window->SelectedItem(), 1);  // the last item
    QVERIFY(f.Item("Insert3")->isEnabled());
    f.window->Copy3Click(2);
    // Column 2 of Code's item is its time, 0:30:00.
    QCOMPARE(Clipboard(), QStringLiteral("0:30:00"));
    f.window->Entirerow1Click();
    // The entire row is tab-separated, with a tab after every column even when it is empty.
    QCOMPARE(Clipboard(), QStringLiteral("Code\tDev\t0:30:00\t-\t\t\t"));
    QCOMPARE(f.Find<QMenu>("Copy3")->actions().size(), 8);  // Entire row, separator, six columns

    LogGridView* grid = f.window->log_grid();
    grid->setCurrentIndex(grid->model()->index(0, 1));
    // Record1 copies the current log row's fields, each followed by a tab; TimeEnd1 copies only
    // its end.
    f.window->Record1Click();
    QCOMPARE(Clipboard(), QStringLiteral("9:00:00-9:30:00 (0:30:00)\tMail\tOffice\t"));
    f.window->TimeEnd1Click();
    QCOMPARE(Clipboard(), QStringLiteral("9:30:00"));

    // A click on the Task header sorts; the running task stays current.
    f.WorkTwoTasks();
    emit f.window->task_list()->header()->sectionClicked(TaskListModel::kTask);
    // Sorting by task puts Code first, while current_task moves with the running Mail.
    QCOMPARE(f.tracker->day_log().Item(0).task, QStringLiteral("Code"));
    QCOMPARE(f.tracker->day_log().Item(f.tracker->day_log().current_task).task,
             QStringLiteral("Mail"));
  }

  void TrayMenuSwitchesAndHint() {
    Fixture f;
    f.Start();
    // With no running task the tooltip holds only the total.
    QCOMPARE(f.window->tray_icon()->toolTip(), QStringLiteral("Total time: 0:00:00"));
    f.WorkTwoTasks();
    f.window->Timer1Timer();
    // Mail's closed half-hour plus its just-started interval give 0:30:00, and the day's total is
    // 1:00:00.
    QCOMPARE(f.window->tray_icon()->toolTip(),
             QStringLiteral("Mail (Office)\nTask:0:30:00\nTotal:1:00:00"));
    f.window->PopupMenu1Popup();
    // One item per task-list item, captioned "task (project)", with the current task checked.
    QList<QAction*> items = f.Find<QMenu>("Switchto1")->actions();
    QCOMPARE(items.size(), 2);
    QCOMPARE(items[0]->text(), QStringLiteral("Mail (Office)"));
    QVERIFY(items[0]->isChecked() && items[0]->isEnabled());
    QVERIFY(!items[1]->isChecked() && items[1]->isEnabled());
    // Insert1 stays off while a task runs.
    QVERIFY(!f.Item("Insert1")->isEnabled());

    f.window->PauseButtonClick();
    f.window->PopupMenu1Popup();
    items = f.Find<QMenu>("Switchto1")->actions();
    QCOMPARE(items.size(), 2);  // rebuilt, not added to
    QVERIFY(items[0]->isChecked() && items[0]->isEnabled());
    // While paused, only the current task's item stays enabled.
    QVERIFY(!items[1]->isEnabled());
    QVERIFY(f.Item("Pause1")->isChecked());

    f.window->StopButtonClick();
    f.window->PopupMenu1Popup();
    // From a stopped session, picking item 1 starts Code.
    f.Find<QMenu>("Switchto1")->actions()[1]->trigger();
    QCOMPARE(f.tracker->day_log().Row(f.tracker->day_log().row_count() - 1).task,
             QStringLiteral("Code"));

    // A name holding "&" shows as it is, not with its next letter underlined.
    const QString office = QString::fromUtf8("B\xC3\xBCro & Verwaltung");
    // The new task becomes the third item of the task list, so it is the third Switch to item.
    f.tracker->session().NewTask(office, "Post");
    f.window->PopupMenu1Popup();
    QMenu* switch_to = f.Find<QMenu>("Switchto1");
    QCOMPARE(switch_to->actions().size(), 3);
    // The accessible name is the text the menu shows, so it must match the name with its ampersand
    // as it is.
    QAccessibleInterface* shown = QAccessible::queryAccessibleInterface(switch_to);
    QCOMPARE(shown->child(2)->text(QAccessible::Name), "Post (" + office + ")");
    // The item text carries no & letter, so the ampersand gives no underlined letter.
    QVERIFY(QKeySequence::mnemonic(switch_to->actions()[2]->text()).isEmpty());
    f.window->StopButtonClick();
    f.window->PopupMenu1Popup();
    switch_to->actions()[2]->trigger();
    QCOMPARE(f.tracker->day_log().Row(f.tracker->day_log().row_count() - 1).project, office);
  }
};

}  // namespace ravell

// QTEST_MAIN creates the application and runs each private slot. The moc include below is needed
// because the Q_OBJECT class is declared in this file.
QTEST_MAIN(ravell::MainWindowTest)
#include "mainwindow_test.moc"
