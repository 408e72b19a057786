/*
 * Builds the "View Log" page as a vertical splitter: the log grid on top, and below it a panel
 * holding the Gantt chart with a vertical scroll bar that starts hidden. It also creates the
 * grid's context menu with Edit, Insert and Delete commands, and pops that menu up where the user
 * clicks. The object names it sets let other code find the widgets; GridCopy, for one, inserts its
 * Copy submenu into this menu.
 */
#include "logpage.h"

#include <QHBoxLayout>
#include <QMenu>
#include <QScrollBar>
#include <QSplitter>
#include <QTableView>
#include <QVBoxLayout>

#include "charts.h"

namespace ravell {

LogPage::LogPage(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("LogView"));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  splitter_ = new QSplitter(Qt::Vertical, this);
  splitter_->setObjectName(QStringLiteral("Splitter3"));
  // Neither half can be dragged to nothing; the panel's 100-pixel minimum height keeps the chart
  // readable.
  splitter_->setChildrenCollapsible(false);
  layout->addWidget(splitter_);

  grid_ = new QTableView(splitter_);
  grid_->setObjectName(QStringLiteral("DBGrid1"));
  grid_->setAccessibleName(QStringLiteral("Log records"));
  // Whole rows are selected: Tab goes on to the next control, not the next cell.
  grid_->setTabKeyNavigation(false);
  splitter_->addWidget(grid_);

  panel_ = new QWidget(splitter_);
  panel_->setObjectName(QStringLiteral("Panel4"));
  panel_->setMinimumHeight(100);
  auto* panel_layout = new QHBoxLayout(panel_);
  panel_layout->setContentsMargins(0, 0, 0, 0);
  panel_layout->setSpacing(0);
  chart_ = new GanttChart(panel_);
  chart_->setObjectName(QStringLiteral("DBChart2"));
  chart_->setAccessibleName(QStringLiteral("Log chart"));
  scroll_bar_ = new QScrollBar(Qt::Vertical, panel_);
  scroll_bar_->setObjectName(QStringLiteral("ScrollBar1"));
  scroll_bar_->setAccessibleName(QStringLiteral("Days of the log chart"));
  // Starts hidden; the chart fills the panel's width until the bar is shown.
  scroll_bar_->hide();
  panel_layout->addWidget(chart_, 1);
  panel_layout->addWidget(scroll_bar_);
  splitter_->addWidget(panel_);
  // Equal stretch factors split any extra height evenly between the grid and the chart panel.
  splitter_->setStretchFactor(0, 1);
  splitter_->setStretchFactor(1, 1);

  popup_ = new QMenu(this);
  popup_->setObjectName(QStringLiteral("DBGridPopup"));
  // Adds one command with a Latin-1 caption and object name, and returns it so the matching member
  // keeps it.
  const auto command = [this](const char* name, const char* caption) {
    QAction* action = popup_->addAction(QString::fromLatin1(caption));
    action->setObjectName(QString::fromLatin1(name));
    return action;
  };
  edit_ = command("Edit1", "Edit");
  insert_ = command("Insert1", "Insert");
  delete_ = command("Delete1", "Delete");
  grid_->setContextMenuPolicy(Qt::CustomContextMenu);
  // Positions arrive in viewport coordinates and are mapped to the screen before the popup opens.
  connect(grid_, &QWidget::customContextMenuRequested, this,
          [this](const QPoint& at) { popup_->popup(grid_->viewport()->mapToGlobal(at)); });
}

}  // namespace ravell
