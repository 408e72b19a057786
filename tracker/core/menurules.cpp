/*
 * Turns the session's command states, the focused control and the selected node into enabled and
 * checked states for the main, tray, "Switch to..." and tree menus. Also builds the text that copy
 * commands, task list sorting and the tray hint show. Every function only computes a result except
 * SortTaskList, which reorders the log's task items in place.
 */
#include "menurules.h"

#include "common/timetext.h"

namespace ravell {

MainMenuStates MainMenuEnabling(const MenuContext& c) {
  MainMenuStates s;
  // Project and task items need the to-do tree focused and holding nodes; Delete follows
  // Properties exactly.
  const bool in_tree = c.focus == FocusedControl::kToDoTree && c.tree_has_nodes;
  s.project_properties = in_tree && c.selected_node == TreeNodeKind::kProject;
  s.project_delete = s.project_properties;
  s.delete_from_project = in_tree && c.selected_node == TreeNodeKind::kTask;
  const bool in_log = c.focus == FocusedControl::kLogGrid;
  s.delete_from_log = in_log && c.log_row_deletable;
  // Change depends only on Stop being unavailable, not on which row is current.
  s.change_log_record = in_log && !c.commands.stop;
  s.start_new = c.commands.start_new;
  s.pause = c.commands.pause;
  s.stop = c.commands.stop;
  return s;
}

TrayMenuStates TrayMenuEnabling(const CommandStates& commands) {
  // In field order: start_new, pause, pause_checked from pause_down, stop, and insert only while
  // Stop is unavailable.
  return {commands.start_new, commands.pause, commands.pause_down, commands.stop, !commands.stop};
}

SwitchItemState SwitchItemEnabling(const CommandStates& commands, bool marked) {
  // A marked item stays enabled and checked; any other item is enabled only while pause is not
  // down.
  if (marked) return {true, true};
  return {!commands.pause_down, false};
}

TreeMenuStates TreeMenuEnabling(TreeNodeKind selected_node) {
  return {selected_node == TreeNodeKind::kProject, selected_node == TreeNodeKind::kTask};
}

QString LogRowCopyText(const LogRow& row, LogCopyPart part) {
  switch (part) {
    case LogCopyPart::kEntireRow: {
      const QChar tab(u'\t');
      // Each field is followed by a tab, including the last; the row's task_id is not copied.
      return row.time_frame + tab + row.task + tab + row.project + tab;
    }
    case LogCopyPart::kTimeStart:
      return ParseTimeString(row.time_frame, QStringLiteral("TimeStart"));
    case LogCopyPart::kTimeEnd:
      return ParseTimeString(row.time_frame, QStringLiteral("TimeEnd"));
    case LogCopyPart::kTimeDelta:
      return ParseTimeString(row.time_frame, QStringLiteral("TimeDelta"));
    case LogCopyPart::kTask:
      return row.task;
    case LogCopyPart::kProject:
      return row.project;
  }
  return QString();
}

QString TaskItemCopyText(const TaskItem& item, int column) {
  const QString columns[] = {item.task, item.project, item.time, item.plan, item.rate, item.total};
  // Indexes 0..5 pick one column; any other index, kEntireItem among them, joins all six columns,
  // each followed by a tab.
  if (column >= 0 && column < 6) return columns[column];
  QString text;
  for (const QString& part : columns) text += part + QLatin1Char('\t');
  return text;
}

bool TaskListTextLess(const QString& a, const QString& b) {
  // Only ASCII a to z fold, by subtracting 32, so "apple" sorts before "Banana" ('A' 65 below 'B'
  // 66), and "_x" sorts after "a" ('_' 95 above 'A' 65). When one text is a prefix of the other,
  // the shorter comes first.
  auto fold = [](char16_t c) -> char16_t { return c >= u'a' && c <= u'z' ? c - 32 : c; };
  const qsizetype n = std::min(a.size(), b.size());
  for (qsizetype i = 0; i < n; ++i) {
    const char16_t x = fold(a[i].unicode());
    const char16_t y = fold(b[i].unicode());
    if (x != y) return x < y;
  }
  return a.size() < b.size();
}

bool SortTaskList(DayLog& log, int column) {
  if (log.item_count() == 0 || column < 0 || column > 4) return false;
  // The flag stays false while the items move and is set back once the current task has been found
  // again by its names.
  log.row_update_allowed = false;
  QString task, project;
  if (log.current_task >= 0 && log.current_task < log.item_count()) {
    task = log.Item(log.current_task).task;
    project = log.Item(log.current_task).project;
  }
  log.SortItems([column](const TaskItem& a, const TaskItem& b) {
    return TaskListTextLess(TaskItemCopyText(a, column), TaskItemCopyText(b, column));
  });
  log.current_task = log.FindTask(project, task);
  log.row_update_allowed = true;
  return true;
}

QString TrayHint(SessionState state, DateTime day_total, const LogRow& last_row,
                 const QString& current_time, DateTime interval_time) {
  if (state == SessionState::kStopped)
    return QStringLiteral("Total time: ") + FormatTime(day_total);
  QString task = last_row.task + QStringLiteral(" (") + last_row.project + QLatin1Char(')');
  // A 40-character text becomes 29 characters plus "...", so the line never exceeds 32 characters.
  if (task.size() > 32) task = task.left(29) + QStringLiteral("...");
  // The total adds the running interval to the day's total, so it grows while the task runs.
  return task + QStringLiteral("\nTask:") + current_time + QStringLiteral("\nTotal:") +
         FormatTime(interval_time + day_total);
}

}  // namespace ravell
