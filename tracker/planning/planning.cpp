#include "planning.h"

#include <QFileInfo>

#include "common/atomicfile.h"
#include "common/error.h"
#include "common/messages.h"
#include "common/money.h"
#include "common/settings.h"
#include "common/textcodec.h"
#include "core/daystore.h"
#include "core/logedit.h"
#include "core/noteslink.h"
#include "projectlist.h"
#include "todotree.h"

namespace ravell {
namespace {

// Text that does not parse gives rate 0, so "abc" reaches Notes as 0.
double RateNumber(const QString& text) {
  double rate = 0;
  return ParseNumber(text, &rate) ? rate : 0;
}

}  // namespace

Planning::Planning(PlanningParts parts) : parts_(std::move(parts)) {}

ToDoTree& Planning::tree() { return parts_.tree; }

void Planning::InitRates() {
  ProjectList& projects = parts_.projects;
  // Clearing first keeps a reload from adding lines twice; after an Error, the loop below still
  // adds nodes for whatever the list holds.
  projects.Clear();
  try {
    const StorageTarget target = parts_.store.storage_target();
    if (UsesNotes(target) && parts_.store.notes()) {
      // Notes gives the rate list as text, which is turned back into bytes so both sources load
      // through the same call.
      projects.Load(ToFileText(parts_.store.notes()->GetRateList()));
    } else if (target == StorageTarget::kLog) {
      const QString path = parts_.program_folder + QStringLiteral("/projects.lst");
      if (QFileInfo::exists(path)) projects.Load(ReadWholeFile(path));
    }
  } catch (const Error& e) {
    ShowError(e.message());
  }
  for (const QString& line : projects.lines()) {
    const QString name = ProjectList::NameOf(line);
    // Lines whose name is empty add no node.
    if (!name.isEmpty()) tree().AddTopLevel(name);
  }
}

void Planning::Run(const std::function<void()>& command) {
  try {
    command();
  } catch (const Error& e) {
    ShowError(e.message());
  }
}

void Planning::ShowError(const QString& text) {
  parts_.messages.Show(text, QString(), MsgIcon::kError);
}

void Planning::WriteProjectFiles() {
  WriteFileAtomic(parts_.program_folder + QStringLiteral("/projects.lst"),
                  parts_.projects.Compose());
  WriteToDoFile();
}

void Planning::WriteToDoFile() {
  WriteFileAtomic(parts_.program_folder + QStringLiteral("/todo.tre"), tree().Compose());
}

void Planning::InitToDoTree() {
  Run([this] {
    const StorageTarget target = parts_.store.storage_target();
    if (UsesNotes(target) && parts_.store.notes()) {
      InitFromNotes();
    } else if (target == StorageTarget::kLog) {
      InitFromFile();
    }
  });
}

void Planning::InitFromNotes() {
  QString text = parts_.store.notes()->GetNotesSelTasks(parts_.settings.LoadNotesToDo());
  // Example: "A\r\nt1\r\nB\r\nt2\r\n" splits into five lines ending in an empty one; dropping that
  // leaves the pairs (A, t1) and (B, t2).
  text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  QStringList lines = text.split(QLatin1Char('\n'));
  if (!lines.isEmpty() && lines.last().isEmpty()) lines.removeLast();
  // Lines come as project and task pairs; a last project line without its task is skipped by the k
  // + 1 bound.
  for (qsizetype k = 0; k + 1 < lines.size(); k += 2) {
    const QString& project = lines[k];
    const QString& task = lines[k + 1];
    if (project.isEmpty()) continue;
    // A project new to the tree is created here, which may also write the files and tell Notes.
    ToDoNode* node = FindProjectNode(project);
    tree().SetImage(node, project == QLatin1String("Notes") ? ToDoTree::kNotesProjectImage
                                                            : ToDoTree::kProjectImage);
    // A task already under the project is selected, not added twice.
    if (ToDoNode* child = ToDoTree::FindChild(node, task)) {
      tree().Select(child);
    } else {
      tree().AddChild(node, task);
    }
  }
}

void Planning::InitFromFile() {
  const QString path = parts_.program_folder + QStringLiteral("/todo.tre");
  if (!QFileInfo::exists(path)) return;
  const QByteArray bytes = ReadWholeFile(path);
  // Load reports problems as text rather than throwing; the tree keeps what could be read and
  // still gets its images and order.
  QString error = tree().Load(bytes);
  tree().SetLoadedImages();
  tree().Sort();
  if (error.isEmpty()) return;
  // The next change rewrites todo.tre from what could be read; keep the original.
  const QString backup = path + QStringLiteral(".bak");
  try {
    WriteFileAtomic(backup, bytes);
    error += QStringLiteral("\nThe original file is kept as %1.").arg(backup);
  } catch (const FileError& e) {
    // A failed backup does not hide the load error; both messages are shown together.
    error += QLatin1Char('\n') + e.message();
  }
  ShowError(error);
}

ToDoNode* Planning::FindProjectNode(const QString& name) {
  // An existing node returns at once, with no list, file or Notes change.
  if (ToDoNode* node = tree().FindTopLevel(name)) return node;
  ToDoNode* node = tree().AddTopLevel(name);
  // A line that differs only in case already names the project in the list.
  if (parts_.projects.Find(name) < 0) {
    // A project that first appears in the tree starts at rate 0.00.
    parts_.projects.Append(name, QStringLiteral("0.00"));
  }
  const StorageTarget target = parts_.store.storage_target();
  if (UsesLog(target)) {
    tree().Sort();
    WriteProjectFiles();
  }
  // The Notes project itself is never sent to UpdateProject.
  if (UsesNotes(target) && parts_.store.notes() && name != QLatin1String("Notes")) {
    parts_.store.notes()->UpdateProject(name, name, 0);
  }
  return node;
}

void Planning::AddTaskToProject(const QString& project, const QString& task) {
  ToDoNode* node = FindProjectNode(project);
  // A task that already exists is only selected, and nothing is stored.
  if (ToDoNode* child = ToDoTree::FindChild(node, task)) {
    tree().Select(child);
    return;
  }
  tree().AddChild(node, task);
  const StorageTarget target = parts_.store.storage_target();
  if (UsesNotes(target) && parts_.store.notes()) parts_.store.notes()->CreateSelTask(task, project);
  if (UsesLog(target)) WriteToDoFile();
}

void Planning::AddStartedTask(const QString& project, const QString& task) {
  Run([&] { AddTaskToProject(project, task); });
}

void Planning::Addnew1Click() {
  // Without a UI the command does nothing, as in the other dialog commands.
  if (!ui_) return;
  const std::optional<ProjectFields> fields =
      ui_->AskProject(QStringLiteral("New project"), {QString(), QStringLiteral("0.00")});
  if (!fields) return;
  Run([&] {
    ProjectList& projects = parts_.projects;
    // The typed rate is in the list before the node's files are written, so
    // a failed write cannot leave the new project at rate 0.00.
    if (projects.Find(fields->name) < 0) projects.Append(fields->name, fields->rate);
    // For a new node FindProjectNode sends rate 0 to Notes; the UpdateProject call below then
    // sends the typed rate.
    tree().Select(FindProjectNode(fields->name));
    const StorageTarget target = parts_.store.storage_target();
    // The files are written here too, because FindProjectNode writes nothing for a project that
    // already has a node.
    if (UsesLog(target)) WriteProjectFiles();
    if (UsesNotes(target) && parts_.store.notes()) {
      parts_.store.notes()->UpdateProject(fields->name, fields->name, RateNumber(fields->rate));
    }
  });
}

void Planning::Rate2Click() {
  ToDoNode* node = tree().SelectedProject();
  if (!node || !ui_) return;
  const QString old_name = node->text;
  QString rate = parts_.projects.RateText(old_name);
  // A project without a line in the list shows 0.00 in the dialog.
  if (rate.isEmpty()) rate = QStringLiteral("0.00");
  const std::optional<ProjectFields> fields =
      ui_->AskProject(QStringLiteral("Project rate"), {old_name, rate});
  // Nodes are compared by address; the dialog's nested loop must not have removed it.
  if (!fields || !tree().Holds(node)) return;
  Run([&] {
    ProjectList& projects = parts_.projects;
    const int index = projects.Find(old_name);
    // A project known only from the tree gets its line now.
    if (index >= 0) {
      projects.SetLine(index, fields->name, fields->rate);
    } else {
      projects.Append(fields->name, fields->rate);
    }
    tree().SetText(node, fields->name);
    const StorageTarget target = parts_.store.storage_target();
    if (UsesLog(target)) WriteProjectFiles();
    if (UsesNotes(target) && parts_.store.notes()) {
      NotesLink& notes = *parts_.store.notes();
      // A rename names the old project, or the database would keep it beside
      // the new one and bring it back, with its planned tasks, at the next start.
      notes.UpdateProject(old_name, fields->name, RateNumber(fields->rate));
      if (old_name != fields->name) {
        for (const auto& child : node->children) {
          // Example: renaming A to B with task t deletes "A~~t" and creates t under B.
          notes.DeleteSelTask(old_name + QStringLiteral("~~") + child->text);
          notes.CreateSelTask(child->text, fields->name);
        }
      }
    }
  });
}

QString Planning::DeleteProjectQuestion(const QString& name) {
  return QStringLiteral("Are you shure delete a project\n\"%1\"\nand all its tasks?").arg(name);
}

void Planning::Delete3Click() {
  ToDoNode* node = tree().SelectedProject();
  if (!node) return;
  const QString name = node->text;
  // The node is checked again after the question, since the message box may have let the tree
  // change.
  if (parts_.messages.Show(DeleteProjectQuestion(name), QString(), MsgIcon::kQuestion,
                           MsgButtons::kYesNo) != MsgResult::kYes ||
      !tree().Holds(node)) {
    return;
  }
  Run([&] {
    ProjectList& projects = parts_.projects;
    const int index = projects.Find(name);
    if (index >= 0) projects.Remove(index);
    const StorageTarget target = parts_.store.storage_target();
    // Notes deletes before the node goes, so a throw there leaves the node in the tree while its
    // list line is already removed.
    if (UsesNotes(target) && parts_.store.notes()) parts_.store.notes()->DeleteProject(name);
    tree().Delete(node);
    if (UsesLog(target)) WriteProjectFiles();
    tree().Sort();
  });
}

void Planning::AddToDo1Click() {
  if (!ui_) return;
  QString project;
  // The dialog gets the selected node's project, else the first top-level node's text, else an
  // empty project.
  if (const ToDoNode* node = tree().selected()) {
    project = node->ProjectText();
  } else if (const ToDoNode* first = tree().first()) {
    project = first->text;
  }
  const auto answer = ui_->AskToDo(project);
  if (!answer || answer->first.isEmpty()) return;
  // An empty project cancels the command; an empty task becomes "Working on project".
  const QString task =
      answer->second.isEmpty() ? QStringLiteral("Working on project") : answer->second;
  Run([&] { AddTaskToProject(answer->first, task); });
}

void Planning::RunToDoClick() {
  const ToDoNode* node = tree().SelectedTask();
  // While pause_down is set, the command does nothing.
  if (!node || parts_.session.commands().pause_down) return;
  const QString project = node->ProjectText();
  const QString task = node->text;
  if (project == QLatin1String("Notes")) {
    // A task planned in Notes has no real project yet: the user picks one.
    if (ui_) ui_->AskNewTask(task);
    return;
  }
  Run([&] { parts_.session.NewTask(project, task); });
}

int Planning::Insert2Click() {
  const ToDoNode* node = tree().SelectedTask();
  if (!node) return -1;
  // The row comes from LogEdit; without a selected task the result is -1.
  return parts_.log_edit.InputInsertTask(node->ProjectText(), node->text);
}

void Planning::Delete1Click() {
  ToDoNode* node = tree().SelectedTask();
  if (!node) return;
  const QString project = node->ProjectText();
  const QString task = node->text;
  Run([&] {
    const StorageTarget target = parts_.store.storage_target();
    if (UsesNotes(target) && parts_.store.notes()) {
      // Notes keys a planned task as project, "~~", task.
      parts_.store.notes()->DeleteSelTask(project + QStringLiteral("~~") + task);
    }
    // A throw from Notes above leaves the node in the tree.
    tree().Delete(node);
    if (UsesLog(target)) WriteToDoFile();
  });
}

void Planning::Expandall1Click() { tree().SetAllExpanded(true); }

void Planning::Collapseall1Click() { tree().SetAllExpanded(false); }

void Planning::ReloadToDotree1Click() {
  tree().Clear();
  InitRates();
  InitToDoTree();
  tree().Select(tree().first());
}

}  // namespace ravell
