#pragma once

#include <QList>
#include <span>

#include "toolbarstate.h"

class QAction;
class QMenu;
class QObject;
class QToolBar;
class QWidget;

namespace ravell {

class MainWindow;

// The main window's menus, tool bars and tray menu are tables of these rows;
// the functions below build the widgets from them, in table order, which is
// also the order screen readers and tests walk them in.

constexpr int kNoImage = -1;

using Handler = void (MainWindow::*)();

enum RowFlag { kCheckable = 1, kChecked = 2 | kCheckable, kHidden = 4 };

// One entry of a menu: an item, a separator (named or not) or a submenu with
// its own entries.
struct MenuRow {
  const char* name = nullptr;
  const char* caption = nullptr;
  int image = kNoImage;
  Handler handler = nullptr;
  QAction* MainWindow::*keep = nullptr;  // where the window keeps the item
  int flags = 0;
  const char* shortcut = nullptr;  // portable text such as "Ctrl+N"
  enum Kind { kItem, kSeparator, kSubmenu } kind = kItem;
  std::span<const MenuRow> rows = {};
  QMenu* MainWindow::*keep_menu = nullptr;
};

constexpr MenuRow Separator(const char* name = nullptr) {
  return {.name = name, .kind = MenuRow::kSeparator};
}

constexpr MenuRow Submenu(const char* name, const char* caption, std::span<const MenuRow> rows,
                          QMenu* MainWindow::*keep_menu = nullptr) {
  return {.name = name,
          .caption = caption,
          .kind = MenuRow::kSubmenu,
          .rows = rows,
          .keep_menu = keep_menu};
}

// One tool bar button, or a 16 pixel gap where the name is missing.
struct BarRow {
  const char* name = nullptr;
  const char* caption = nullptr;
  int image = kNoImage;
  const char* hint = nullptr;
  Handler handler = nullptr;
  ToolBarState::Button button = ToolBarState::kNone;
  int flags = 0;
};

constexpr BarRow kGap{};

// Adds the rows to the menu, connects their handlers and keeps the items and
// submenus where the rows say.
void AddRows(MainWindow* window, QMenu* menu, std::span<const MenuRow> rows);
// The items of a submenu found by name, in menu order.
QList<QAction*> SubmenuItems(const QObject* root, const char* name);

QToolBar* MakeBar(QWidget* owner, const char* name, const char* title);
// Adds the buttons, owned by the window, and hands those that follow the
// session to its state.
void AddButtons(MainWindow* window, QToolBar* bar, std::span<const BarRow> rows,
                ToolBarState& state);
// Tool buttons get the action's name and keep their caption as accessible
// text even when only the image shows.
void NameButtons(QToolBar* bar);

}  // namespace ravell
