// The log grid, the task list and the plan dialog over a real day log.
#include <QAbstractItemModelTester>
#include <QApplication>
#include <QHeaderView>
#include <QIcon>
#include <QPushButton>
#include <QScrollBar>
#include <QTimeEdit>
#include <QTimer>
#include <QtTest>
#include <functional>

#include "core/daylog.h"
#include "planning/projectlist.h"
#include "shell/barimages.h"
#include "shell/daylogviews.h"
#include "shell/plandialog.h"

namespace ravell {

namespace {

// A model over a plain key list, to drive the row bookkeeping directly.
class KeyListModel : public KeyedRowsModel {
 public:
  // Refresh runs once `keys_` holds the list, so the base class sees the rows given by
  // `current_count` and `CurrentEntry`.
  explicit KeyListModel(QStringList keys) : keys_(std::move(keys)) { Refresh(); }
  int columnCount(const QModelIndex& parent = QModelIndex()) const override {
    // Only the root has children, so the tester sees a flat table of two columns.
    return parent.isValid() ? 0 : 2;
  }
  void Set(QStringList keys) {
    keys_ = std::move(keys);
    Refresh();
  }

 protected:
  int current_count() const override { return static_cast<int>(keys_.size()); }
  // The key is also the text of column 1 and column 0 stays blank, so `data()` on column 1 returns
  // the key the test compares.
  Entry CurrentEntry(int row) const override { return {keys_[row], {"", keys_[row]}}; }

 private:
  QStringList keys_;
};

// Small enough that the classic pixel widths hold every text.
QFont SmallFont(QFont font) {
  // Pixel size 8 keeps every cell text inside the fixed column widths the layout tests expect.
  font.setPixelSize(8);
  return font;
}

// Seconds are always zero: At(10, 30) is 10:30:00.
DateTime At(int hour, int minute) { return EncodeTime(hour, minute, 0); }

// Renders at 16x16 so that icons can be compared pixel by pixel as images.
QImage Picture(const QIcon& icon) { return icon.pixmap(16, 16).toImage(); }
QImage Picture(const QVariant& decoration) { return Picture(qvariant_cast<QIcon>(decoration)); }

// `projects` is declared before `log`, so it is built first and `log` is bound to a finished list;
// Acme has rate 20.00 and Home has none.
struct Day {
  ProjectList projects;
  DayLog log{projects};
  Day() {
    projects.Append(QStringLiteral("Acme"), QStringLiteral("20.00"));
    projects.Append(QStringLiteral("Home"), QString());
  }
  void Add(const QString& project, const QString& task, DateTime start, DateTime end,
           const QString& id) {
    // The end time goes before the start time here; the grid shows Add(..., At(10, 0), At(10, 30),
    // ...) as 10:00:00-10:30:00.
    log.InsertSavedTask(project, task, end, start, id);
  }
};

// Runs on the open plan dialog once its modal loop has started.
void WhilePlanDialogOpen(QWidget* parent, std::function<void(QDialog*)> act) {
  // A zero delay runs the check from inside the dialog's own event loop, once AskPlan has opened
  // it; `parent` as context drops the call if the owner is gone first.
  QTimer::singleShot(0, parent, [parent, act = std::move(act)] {
    // The dialog is looked up by object name among the owner's children, else taken as whatever
    // modal widget is active.
    auto* dialog = parent->findChild<QDialog*>(QStringLiteral("TForm5"));
    if (dialog == nullptr) dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
    // QVERIFY returns from the enclosing function on failure, so the checks sit in their own
    // lambda and the reject below still runs.
    [&] {
      QVERIFY(dialog != nullptr && dialog->isVisible() && dialog->isModal());
      act(dialog);
    }();
    // A failed check must not leave the test waiting in the dialog.
    if (dialog != nullptr && dialog->isVisible()) dialog->reject();
  });
}

// Passed through the data table as plain ints, since the `action` column is typed int.
enum PlanAction { kClickOk, kPressEnter, kPressEscape, kCloseBox };

}  // namespace

class ViewsTest : public QObject {
  Q_OBJECT

 private slots:
  // Each row tracks the row `tracked` of `before` through Set(after); `expected` is where it must
  // end up, or -1 when its row is removed.
  void RowsFollowTheirKeys_data() {
    QTest::addColumn<QStringList>("before");
    QTest::addColumn<QStringList>("after");
    QTest::addColumn<int>("tracked");
    QTest::addColumn<int>("expected");
    const QStringList abc{"a", "b", "c"};
    QTest::newRow("append") << QStringList{"a", "b"} << abc << 1 << 1;
    QTest::newRow("insert before") << QStringList{"b", "c"} << abc << 0 << 1;
    QTest::newRow("insert between") << QStringList{"a", "c"} << abc << 1 << 2;
    QTest::newRow("remove before") << abc << QStringList{"a", "c"} << 2 << 1;
    QTest::newRow("remove tracked") << abc << QStringList{"a", "c"} << 1 << -1;
    QTest::newRow("re-sort") << abc << QStringList{"c", "a", "b"} << 0 << 1;
    // With duplicate keys the unique "a" must still be found: it moves from row 1 to row 0.
    QTest::newRow("re-sort twins")
        << QStringList{"x", "a", "x"} << QStringList{"a", "x", "x"} << 1 << 0;
    // An empty list is shown as one row with an empty key; the first real key takes that row over,
    // so the index stays valid at row 0.
    QTest::newRow("first row of an empty log") << QStringList{""} << QStringList{"a"} << 0 << 0;
    QTest::newRow("cleared, first row stays") << abc << QStringList{""} << 0 << 0;
    // Clearing keeps row 0 as the empty row, but every later row is removed.
    QTest::newRow("cleared, later row goes") << abc << QStringList{""} << 2 << -1;
  }

  void RowsFollowTheirKeys() {
    QFETCH(QStringList, before);
    QFETCH(QStringList, after);
    QFETCH(int, tracked);
    QFETCH(int, expected);
    KeyListModel model(before);
    // The tester checks the model's invariants on each signal that Set emits.
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
    QSignalSpy changes(&model, &QAbstractItemModel::dataChanged);
    // A persistent index follows inserts, removals and moves, and turns invalid once its row is
    // removed.
    const QPersistentModelIndex row(model.index(tracked, 1));

    model.Set(after);

    QCOMPARE(model.rowCount(), after.size());
    QCOMPARE(row.isValid() ? row.row() : -1, expected);
    if (row.isValid()) {
      QCOMPARE(row.column(), 1);
      QCOMPARE(row.data().toString(), after[expected]);
    }
    // A reset would invalidate every persistent index, so Set must work by row changes alone, plus
    // one dataChanged for the texts.
    QCOMPARE(resets.count(), 0);
    QCOMPARE(changes.count(), 1);  // texts may change with any refresh
  }

  void LogGridShowsTheRows() {
    Day day;
    LogGridModel model(day.log);
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    // An empty log still gives one blank row.
    QCOMPARE(model.rowCount(), 1);  // the empty log
    QCOMPARE(model.columnCount(), 4);
    QCOMPARE(model.index(0, 0).data().toString(), QString());

    // Records go in out of order: Tax at 9:00 ends up on row 0, Mail at 10:00 on row 1 and Mail at
    // 11:00 on row 2.
    day.Add("Acme", "Mail", At(10, 0), At(10, 30), "20261209000002");
    day.Add("Home", "Tax", At(9, 0), At(9, 15), "20261209000001");
    day.Add("Acme", "Mail", At(11, 0), At(12, 30), "20261209000003");

    QCOMPARE(model.rowCount(), 3);
    const QStringList row1{"10:00:00-10:30:00 (0:30:00)", "Mail", "Acme", "20261209000002"};
    for (int column = 0; column < 4; ++column) {
      QCOMPARE(model.index(1, column).data().toString(), row1[column]);
    }
    QCOMPARE(model.index(0, 1).data().toString(), QStringLiteral("Tax"));
    QCOMPARE(model.headerData(0, Qt::Horizontal, Qt::DisplayRole), QVariant());
    // Even rows are darker than the grid's ground.
    QCOMPARE(model.index(0, 2).data(Qt::BackgroundRole).value<QBrush>().color(),
             QColor(210, 223, 255));
    // Row 1 is checked on column 0 and row 0 on column 2, so the background depends on the row
    // alone.
    QCOMPARE(model.index(1, 0).data(Qt::BackgroundRole).value<QBrush>().color(),
             QColor(226, 234, 255));
    QVERIFY(!(model.flags(model.index(0, 1)) & Qt::ItemIsEditable));

    // With Tax gone, Mail moves up to row 0; Clear then brings back the single blank row.
    day.log.RemoveRow(0);
    QCOMPARE(model.rowCount(), 2);
    QCOMPARE(model.index(0, 1).data().toString(), QStringLiteral("Mail"));
    day.log.Clear();
    QCOMPARE(model.rowCount(), 1);
    QCOMPARE(model.index(0, 3).data().toString(), QString());
  }

  void LogGridViewLayout() {
    Day day;
    LogGridView view;
    view.setFont(SmallFont(view.font()));
    view.setModel(new LogGridModel(day.log, &view));
    view.resize(500, 200);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));

    QCOMPARE(view.objectName(), QStringLiteral("StringGrid1"));
    QCOMPARE(view.accessibleName(), QStringLiteral("Today's log"));
    QVERIFY(!view.horizontalHeader()->isVisible() && !view.verticalHeader()->isVisible());
    QVERIFY(!view.showGrid());
    QCOMPARE(view.selectionBehavior(), QAbstractItemView::SelectRows);
    QCOMPARE(view.selectionMode(), QAbstractItemView::SingleSelection);
    QCOMPARE(view.editTriggers(), QAbstractItemView::NoEditTriggers);
    // A row must hold the font's height and at least 15 pixels.
    QVERIFY(view.rowHeight(0) >= 15 && view.rowHeight(0) >= view.fontMetrics().height());

    // Time is 140, project 70 and the id hidden; the task column takes what is left less 10 spare
    // pixels: 500 - 220 = 280, and 640 - 220 = 420.
    auto check_columns = [&view](int task_width) {
      QCOMPARE(view.columnWidth(0), 140);
      QCOMPARE(view.columnWidth(1), task_width);
      QCOMPARE(view.columnWidth(2), 70);
      QVERIFY(view.isColumnHidden(3));
    };
    check_columns(280);
    view.resize(640, 200);
    check_columns(420);

    // The first row replaces the empty one, later ones are inserted: the
    // columns keep their setup and the current row stays with its record.
    day.Add("Acme", "Mail", At(10, 0), At(10, 30), "20261209000010");
    // Call at 9:00 sorts before Mail at 10:00, so the selected Mail record must move down to row
    // 1.
    view.selectRow(0);
    day.Add("Acme", "Call", At(9, 0), At(9, 10), "20261209000009");
    check_columns(420);
    QCOMPARE(view.currentIndex().row(), 1);
    QCOMPARE(view.selectionModel()->selectedRows().value(0).row(), 1);

    // A vertical scroll bar narrows the task column instead of adding a horizontal one.
    for (int i = 0; i < 20; ++i) {
      // Twenty more one-minute rows from 11:00 overflow the 200-pixel height.
      day.Add("Home", "Read", At(11, i), At(11, i + 1), QStringLiteral("202612090001%1").arg(i));
    }
    // The scroll bar appears only after the next layout pass, hence the retrying check.
    QTRY_VERIFY(view.verticalScrollBar()->isVisible());
    QCOMPARE(view.columnWidth(1), view.viewport()->width() - 220);
    QCOMPARE(view.horizontalScrollBar()->maximum(), 0);

    // A long project name widens its column, up to half of what the time
    // frames leave; the task column keeps the rest, and the tip the whole name.
    const QString long_name = QStringLiteral("Municipal Archive Digitisation");
    day.Add(long_name, "Scan", At(12, 0), At(12, 30), "20261209000050");
    const int name_width = view.fontMetrics().horizontalAdvance(long_name);
    // Room is what the time column and the 10 spare pixels leave; with 400 of room and a 250-pixel
    // name, the project column is min(260, 200) = 200 and the task column gets the other 200.
    const int room = view.viewport()->width() - 140 - 10;
    QCOMPARE(view.columnWidth(2), std::min(name_width + 10, room / 2));
    QVERIFY(view.columnWidth(2) > 70);
    QCOMPARE(view.columnWidth(1), room - view.columnWidth(2));
    QCOMPARE(view.horizontalScrollBar()->maximum(), 0);
    const int row = view.model()->rowCount() - 1;
    QCOMPARE(view.model()->index(row, 2).data(Qt::ToolTipRole).toString(), long_name);
    // Only the project column carries a tip here; the time column has none.
    QCOMPARE(view.model()->index(row, 0).data(Qt::ToolTipRole), QVariant());
  }

  // Items are one per task and project pair; Mail is 0:30:00 at 20.00, so its total is 10.00,
  // while Home has no rate and so blank rate and total; "-" stands for no plan.
  void TaskListShowsTheItems() {
    Day day;
    TaskListModel model(day.log);
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    day.Add("Acme", "Mail", At(9, 0), At(9, 30), "20261209000001");
    day.Add("Home", "Tax", At(10, 0), At(10, 15), "20261209000002");

    const QStringList captions{"Task", "Project", "Time", "Plan", "Rate", "Total"};
    const QStringList mail{"Mail", "Acme", "0:30:00", "-", "20.00", "10.00"};
    const QStringList tax{"Tax", "Home", "0:15:00", "-", "", ""};
    QCOMPARE(model.rowCount(), 2);
    QCOMPARE(model.columnCount(), 6);
    for (int column = 0; column < 6; ++column) {
      QCOMPARE(model.headerData(column, Qt::Horizontal, Qt::DisplayRole).toString(),
               captions[column]);
      QCOMPARE(model.index(0, column).data().toString(), mail[column]);
      QCOMPARE(model.index(1, column).data().toString(), tax[column]);
      const auto alignment = model.index(0, column).data(Qt::TextAlignmentRole).toInt();
      // Names align left and the numeric columns right.
      QCOMPARE(alignment & Qt::AlignHorizontal_Mask, column < 2 ? Qt::AlignLeft : Qt::AlignRight);
      // Names show whole in their tips, however narrow the column.
      QCOMPARE(model.index(0, column).data(Qt::ToolTipRole).toString(),
               column < 2 ? mail[column] : QString());
    }

    // Marker images: start for running, pause for paused; a blank of the
    // same size otherwise, so captions line up.
    QSignalSpy changes(&model, &QAbstractItemModel::dataChanged);
    // The reference images come from the shared bar images at the same 16x16 size.
    const QImage running = Picture(BarImages16(kImageStart));
    const QImage paused = Picture(BarImages16(kImagePause));
    const QImage unmarked = Picture(model.index(1, 0).data(Qt::DecorationRole));
    QCOMPARE(unmarked.size(), QSize(16, 16));
    QVERIFY(unmarked != running && unmarked != paused);
    // A marker change must signal exactly its own item's row, with row 1 at both ends of the
    // range.
    day.log.SetItemMarker(1, TaskMarker::kRunning);
    QCOMPARE(Picture(model.index(1, 0).data(Qt::DecorationRole)), running);
    QCOMPARE(changes.count(), 1);
    QCOMPARE(changes[0][0].toModelIndex().row(), 1);
    QCOMPARE(changes[0][1].toModelIndex().row(), 1);
    day.log.SetItemMarker(1, TaskMarker::kPaused);
    QCOMPARE(Picture(model.index(1, 0).data(Qt::DecorationRole)), paused);
    // Only the task column carries the marker image.
    QVERIFY(!model.index(1, 1).data(Qt::DecorationRole).isValid());

    // The last row of a task goes: so does its item, and the selection with it.
    QItemSelectionModel selection(&model);
    // Tax, on row 1, is selected; removing the only Mail record and recounting Mail drops its
    // item, and the selection must follow Tax to row 0.
    selection.select(model.index(1, 0), QItemSelectionModel::Rows | QItemSelectionModel::Select);
    day.log.RemoveRow(0);
    day.log.RecountTotalTask("Acme", "Mail");
    QCOMPARE(model.rowCount(), 1);
    QCOMPARE(model.index(0, 0).data().toString(), QStringLiteral("Tax"));
    QCOMPARE(selection.selectedRows().value(0).row(), 0);
  }

  void TaskListViewLayoutAndRateView() {
    Day day;
    TaskListView view;
    view.setFont(SmallFont(view.font()));
    view.setModel(new TaskListModel(day.log, &view));
    QCOMPARE(view.objectName(), QStringLiteral("TotalList"));
    QCOMPARE(view.accessibleName(), QStringLiteral("Task list"));
    QVERIFY(!view.rootIsDecorated());
    QVERIFY(view.uniformRowHeights());
    QCOMPARE(view.selectionBehavior(), QAbstractItemView::SelectRows);
    QCOMPARE(view.editTriggers(), QAbstractItemView::NoEditTriggers);
    const int widths[] = {180, 100, 50, 50, 50, 50};
    for (int column = 0; column < 6; ++column) QCOMPARE(view.columnWidth(column), widths[column]);

    // With the rate view off, rate and total are hidden while plan stays visible, and they stay
    // hidden when items are added.
    day.log.rate_view = false;
    view.ApplyRateView(day.log.rate_view);
    QVERIFY(view.isColumnHidden(4) && view.isColumnHidden(5));
    QVERIFY(!view.isColumnHidden(3));
    day.Add("Acme", "Mail", At(9, 0), At(9, 30), "20261209000001");  // items come and go
    QVERIFY(view.isColumnHidden(4) && view.isColumnHidden(5));
    // A width set while hidden is not kept: showing the columns again sets them back to 50.
    view.setColumnWidth(4, 90);
    view.ApplyRateView(true);
    QVERIFY(!view.isColumnHidden(4) && !view.isColumnHidden(5));
    QCOMPARE(view.columnWidth(4), 50);
    QCOMPARE(view.columnWidth(5), 50);
  }

  // At 16 points every text must fit with about 6 pixels of cell margin; 12:30:00-23:59:00 gives
  // the two-digit duration 11:29:00, the widest time text.
  void ColumnsFitTheirTextsInALargeFont() {
    Day day;
    day.Add("Acme", "Mail", At(10, 20), At(12, 0), "20261209000001");
    day.Add("Acme", "Call", At(12, 30), At(23, 59), "20261209000002");
    LogGridView grid;
    TaskListView list;
    QFont large = grid.font();
    large.setPointSize(16);
    grid.setFont(large);
    list.setFont(large);
    grid.setModel(new LogGridModel(day.log, &grid));
    list.setModel(new TaskListModel(day.log, &list));
    grid.resize(900, 200);
    grid.show();
    QVERIFY(QTest::qWaitForWindowExposed(&grid));

    const QFontMetrics metrics(large);
    auto fits = [&metrics](const auto& view, int row, int column) {
      const QString text = view.model()->index(row, column).data().toString();
      return metrics.horizontalAdvance(text) + 6 <= view.columnWidth(column);  // with cell margins
    };
    QVERIFY(grid.rowHeight(0) > metrics.height());
    QVERIFY(fits(grid, 0, 0) && fits(grid, 1, 0));
    QVERIFY(fits(grid, 0, 2));
    // The task column again takes the viewport less the other two visible columns and the 10 spare
    // pixels.
    QCOMPARE(grid.columnWidth(1),
             grid.viewport()->width() - grid.columnWidth(0) - grid.columnWidth(2) - 10);
    for (int column = 2; column < 6; ++column) QVERIFY(fits(list, 1, column));
    // Name columns grow with the font from their classic widths.
    QVERIFY(list.columnWidth(0) > 180 && list.columnWidth(1) > 100);
    QVERIFY(grid.columnWidth(2) > 70);
    list.ApplyRateView(false);
    // Hiding and showing again gives the width fitted to the large font, not the classic 50.
    list.ApplyRateView(true);  // back at the width that fits, not the classic one
    QVERIFY(fits(list, 1, 4) && fits(list, 1, 5));
  }

  void PlanDialogLayout() {
    QWidget owner;
    owner.setGeometry(150, 120, 600, 400);
    owner.show();
    QVERIFY(QTest::qWaitForWindowExposed(&owner));
    WhilePlanDialogOpen(&owner, [&owner](QDialog* dialog) {
      auto* picker = dialog->findChild<QTimeEdit*>(QStringLiteral("PlanTime"));
      auto* ok = dialog->findChild<QPushButton*>(QStringLiteral("Button1"));
      QVERIFY(picker && ok);
      QCOMPARE(dialog->windowTitle(), QStringLiteral("PlanTime"));
      QCOMPARE(picker->displayFormat(), QStringLiteral("H:mm:ss"));
      QCOMPARE(picker->accessibleName(), QStringLiteral("Plan time"));
      QCOMPARE(ok->text(), QStringLiteral("Ok"));
      QCOMPARE(picker->pos(), QPoint(8, 8));
      QCOMPARE(ok->y(), 8);
      QVERIFY(picker->geometry().right() < ok->x());
      QVERIFY(dialog->rect().contains(ok->geometry()));
      QCOMPARE(dialog->minimumSize(), dialog->maximumSize());
      // Equal minimum and maximum sizes make the dialog fixed, at 155x38 or more.
      QVERIFY(dialog->width() >= 155 && dialog->height() >= 38);
      // Room for the caption beside the title bar's buttons, not "Pl… me".
      QVERIFY(dialog->width() >= dialog->fontMetrics().horizontalAdvance("PlanTime") + 100);
      const QPoint offset = dialog->geometry().center() - owner.geometry().center();
      // The dialog's centre may be off its owner's centre by at most 2 pixels, across both axes
      // together.
      QVERIFY2(offset.manhattanLength() <= 2, "not centred on its owner");
      QCOMPARE(dialog->focusWidget(), picker);
      dialog->close();
    });
    // Closing without Ok yields no answer, and the dialog is no longer a child of the owner once
    // AskPlan returns.
    QCOMPARE(PlanDialog::AskPlan(&owner, "-"), std::nullopt);
    QVERIFY(owner.findChild<QDialog*>() == nullptr);  // released after use
  }

  // "-" and an empty plan open at 1:00:00, and a plan opens at its own time; Ok at 0:00:00 answers
  // "-", while Escape and the close box give no answer.
  void PlanDialogPresetAndResult_data() {
    QTest::addColumn<QString>("plan");
    QTest::addColumn<QTime>("preset");
    QTest::addColumn<QTime>("picked");
    QTest::addColumn<int>("action");
    QTest::addColumn<bool>("confirmed");
    QTest::addColumn<QString>("result");
    QTest::newRow("no plan, Ok at zero")
        << "-" << QTime(1, 0) << QTime(0, 0) << int{kClickOk} << true << "-";
    QTest::newRow("empty plan, Enter")
        << "" << QTime(1, 0) << QTime(1, 30) << int{kPressEnter} << true << "1:30:00";
    QTest::newRow("plan kept") << "0:45:00" << QTime(0, 45) << QTime(0, 45) << int{kClickOk} << true
                               << "0:45:00";
    QTest::newRow("Escape") << "2:00:00" << QTime(2, 0) << QTime(3, 0) << int{kPressEscape} << false
                            << "";
    QTest::newRow("close box") << "-" << QTime(1, 0) << QTime(3, 0) << int{kCloseBox} << false
                               << "";
  }

  void PlanDialogPresetAndResult() {
    QFETCH(QString, plan);
    QFETCH(QTime, preset);
    QFETCH(QTime, picked);
    QFETCH(int, action);
    QFETCH(bool, confirmed);
    QFETCH(QString, result);
    QWidget owner;
    QTime shown;
    // The preset is read before the picker changes, and it is compared only after AskPlan has
    // returned.
    WhilePlanDialogOpen(&owner, [&](QDialog* dialog) {
      auto* picker = dialog->findChild<QTimeEdit*>(QStringLiteral("PlanTime"));
      shown = picker->time();
      picker->setTime(picked);
      switch (action) {
        case kClickOk:
          QTest::mouseClick(dialog->findChild<QPushButton*>(QStringLiteral("Button1")),
                            Qt::LeftButton);
          break;
        case kPressEnter:
          QTest::keyClick(picker, Qt::Key_Return);
          break;
        case kPressEscape:
          QTest::keyClick(picker, Qt::Key_Escape);
          break;
        case kCloseBox:
          dialog->close();
          break;
      }
    });
    const std::optional<QString> answer = PlanDialog::AskPlan(&owner, plan);
    QCOMPARE(shown, preset);
    QCOMPARE(answer.has_value(), confirmed);
    if (confirmed) QCOMPARE(*answer, result);
  }
};

}  // namespace ravell

// QTEST_MAIN builds the application object and runs each private slot as a test, each _data slot
// feeding the slot of the same name.
QTEST_MAIN(ravell::ViewsTest)
#include "views_test.moc"
