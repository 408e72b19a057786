#pragma once

#include <QString>
#include <QStringList>
#include <memory>

#include "core/noteslink.h"

namespace ravell {

class MessageBoxes;

// The library in the program folder, loaded with dlopen. Missing exports are
// reported once, at load, and are never called afterwards: Init then gives
// -1 (no session can open), the others do nothing or give empty results.
// A failing export (non-zero status) throws
// NotesError("Error in libnotesbridge.so: <export> failed").
class NotesLibrary : public NotesLink {
 public:
  static constexpr const char* kFileName = kNotesLibraryFile;

  ~NotesLibrary() override;

  // Loads the library from program_folder and looks every export up, showing
  // "Module libnotesbridge.so was not found" or
  // "Function <name> not found at libnotesbridge.so" through messages.
  // Null when the library could not be loaded.
  static std::unique_ptr<NotesLibrary> Load(const QString& program_folder, MessageBoxes& messages);

  // Names of the exports the library lacks, in lookup order.
  const QStringList& missing_exports() const;

  int Init(void* app_window, const QString& server, const QString& database,
           const QString& password) override;
  QList<NotesRecord> GetDayRecords(const QString& date) override;
  void CreateSelTask(const QString& task, const QString& project) override;
  QString GetNotesSelTasks(bool load_notes_todo) override;
  void SaveToNotesDoc(const QString& task, const QString& project, const QString& task_id,
                      double rate, DateTime time_start, DateTime time_end) override;
  QString GetActiveProjects() override;
  QString GetUserName() override;
  QString GetRateList() override;
  void DeleteSelTask(const QString& project_and_task) override;
  void UpdateProject(const QString& name, const QString& name_again, double rate) override;
  void DeleteProject(const QString& name) override;
  void DeleteTask(const QString& task_id) override;
  void Terminate() override;

 private:
  struct Impl;
  explicit NotesLibrary(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
};

}  // namespace ravell
