/*
 * Builds menus and tool bars from constant row tables. AddRows walks menu rows recursively: items
 * become actions owned by the menu, and submenus become nested menus. The row also says which
 * MainWindow member keeps the action or submenu, and AddRows stores the pointer there. AddButtons
 * does the same for tool bar rows, giving the actions to the window and handing tracked buttons to
 * the ToolBarState. Each object gets its row's name as object name, which SubmenuItems and
 * NameButtons later find them by, so NameButtons runs only after the buttons are added.
 */
#include "actiontables.h"

#include <QAction>
#include <QKeySequence>
#include <QMenu>
#include <QToolBar>

#include "barimages.h"
#include "mainwindow.h"

namespace ravell {
namespace {

QAction* MakeAction(QObject* owner, const char* name, const char* caption, int image, int flags,
                    const char* hint = nullptr) {
  auto* action = new QAction(QString::fromUtf8(caption), owner);
  action->setObjectName(QLatin1String(name));
  if (image >= 0) action->setIcon(BarImages16(image));
  if (hint != nullptr) action->setToolTip(QString::fromUtf8(hint));
  if (flags & kCheckable) action->setCheckable(true);
  // kChecked includes the kCheckable bit, so both bits must be set; a row with only kCheckable
  // stays unchecked.
  if ((flags & kChecked) == kChecked) action->setChecked(true);
  if (flags & kHidden) action->setVisible(false);
  return action;
}

void AddSeparator16(QToolBar* bar) {
  // An empty widget 16 pixels wide makes the gap, with no line drawn.
  auto* gap = new QWidget(bar);
  gap->setFixedWidth(16);
  bar->addWidget(gap);
}

}  // namespace

void AddRows(MainWindow* window, QMenu* menu, std::span<const MenuRow> rows) {
  for (const MenuRow& row : rows) {
    switch (row.kind) {
      case MenuRow::kSeparator: {
        QAction* separator = menu->addSeparator();
        if (row.name != nullptr) separator->setObjectName(QLatin1String(row.name));
        break;
      }
      case MenuRow::kSubmenu: {
        QMenu* sub = menu->addMenu(QString::fromUtf8(row.caption));
        sub->setObjectName(QLatin1String(row.name));
        // A pointer to member: the submenu is stored in whichever window field the row names.
        if (row.keep_menu != nullptr) window->*row.keep_menu = sub;
        AddRows(window, sub, row.rows);
        break;
      }
      case MenuRow::kItem: {
        QAction* action = MakeAction(menu, row.name, row.caption, row.image, row.flags);
        if (row.shortcut != nullptr) {
          action->setShortcut(
              QKeySequence(QLatin1String(row.shortcut), QKeySequence::PortableText));
        }
        menu->addAction(action);
        if (row.handler != nullptr) {
          // The window is the connection's context, so the handler is called on the window and the
          // connection ends with it.
          QObject::connect(action, &QAction::triggered, window, row.handler);
        }
        if (row.keep != nullptr) window->*row.keep = action;
        break;
      }
    }
  }
}

QList<QAction*> SubmenuItems(const QObject* root, const char* name) {
  // A submenu with this name must exist below root, since the result of findChild is used without
  // a check.
  return root->findChild<QMenu*>(QLatin1String(name))->actions();
}

QToolBar* MakeBar(QWidget* owner, const char* name, const char* title) {
  auto* bar = new QToolBar(QString::fromUtf8(title), owner);
  bar->setObjectName(QLatin1String(name));
  bar->setIconSize(QSize(16, 16));
  bar->setMovable(true);
  bar->setFloatable(true);
  bar->setToolButtonStyle(Qt::ToolButtonIconOnly);
  bar->setContextMenuPolicy(Qt::CustomContextMenu);
  return bar;
}

void AddButtons(MainWindow* window, QToolBar* bar, std::span<const BarRow> rows,
                ToolBarState& state) {
  for (const BarRow& row : rows) {
    if (row.name == nullptr) {
      AddSeparator16(bar);
      continue;
    }
    QAction* action = MakeAction(window, row.name, row.caption, row.image, row.flags, row.hint);
    // Every button is connected, whatever its handler; button actions belong to the window, not
    // the bar.
    QObject::connect(action, &QAction::triggered, window, row.handler);
    if (row.button != ToolBarState::kNone) state.Keep(row.button, action);
    bar->addAction(action);
  }
}

void NameButtons(QToolBar* bar) {
  for (QAction* action : bar->actions()) {
    // widgetForAction gives the tool button made for the action; actions without one are skipped.
    if (QWidget* button = bar->widgetForAction(action)) {
      button->setObjectName(action->objectName());
      button->setAccessibleName(action->text());
    }
  }
}

}  // namespace ravell
