#pragma once

#include <QWidget>
#include <functional>
#include <memory>

#include "common/clock.h"
#include "export/exportrun.h"

class QCheckBox;
class QFileDialog;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTabWidget;
class QToolButton;

namespace ravell {

class ReporterViews;
class XlsxAutomation;

// The "Data Export" page: the tabs "Scope" and "Destination" with the
// export's options, and the button "Export". The work is DataExport's.
class ExportPage : public QWidget {
  Q_OBJECT

 public:
  // Runs a file dialog; returns the chosen file or an empty text.
  using FileChooser = std::function<QString(QFileDialog& dialog)>;

  // The clock names the workbook files; the program folder holds the
  // default file paths until SetProgramFolder.
  ExportPage(ReporterTables& tables, ReporterViews& views, MessageBoxes& messages,
             const QString& program_folder, const Clock& clock, QWidget* parent = nullptr);
  ~ExportPage() override;

  // Sets the default file paths in the program folder.
  void SetProgramFolder(const QString& folder);
  void SetMessages(MessageBoxes& messages);
  // Stand-ins for the spreadsheet application, the desktop and the file
  // dialogs; the real ones when null.
  void SetAutomation(SpreadsheetAutomation* automation);
  void SetOpener(DesktopOpener* opener);
  void SetFileChooser(FileChooser chooser);

  ExportOptions Options() const;

  void RunExportClick();
  void ExportAllRecordsClick();
  void ExportSelectedRecordsClick();
  void ExportMSExcelRadioClick();
  void ExportTextRadioClick();
  void ExportCalendarRadioClick();
  void RadioExcelNewClick();
  void RadioExcelTemplateClick();
  void Button6Click();
  void Button1Click();
  // "..." of the calendar file.
  void ChooseCalendarFileClick();
  // Where to save a workbook that no program can show: a file dialog
  // proposing `name`; empty when cancelled.
  QString ChooseWorkbookFile(const QString& name);
  // One save dialog for every file the page writes, through the chooser seam.
  QString ChooseFileToSave(const QString& object_name, const QString& title, const QString& folder,
                           const QString& filter, const QString& suffix,
                           const QString& name = QString());

 private:
  QWidget* BuildScopeTab();
  QWidget* BuildDestinationTab();
  // Enables the controls by the options chosen (EnablingOf).
  void ShowEnabling();

  ReporterTables& tables_;
  std::unique_ptr<ExportViews> export_views_;
  std::unique_ptr<DesktopOpener> own_opener_;
  std::unique_ptr<XlsxAutomation> own_automation_;
  MessageBoxes* messages_;
  SpreadsheetAutomation* automation_;
  DesktopOpener* opener_;
  FileChooser chooser_;
  QString program_folder_;

  QTabWidget* tabs_ = nullptr;
  QRadioButton* all_records_ = nullptr;
  QRadioButton* selected_records_ = nullptr;
  QGroupBox* data_source_ = nullptr;
  QRadioButton* scope_totals_ = nullptr;
  QRadioButton* scope_log_ = nullptr;
  QCheckBox* insert_titles_ = nullptr;
  QRadioButton* excel_radio_ = nullptr;
  QRadioButton* text_radio_ = nullptr;
  QGroupBox* excel_sheet_ = nullptr;
  QLineEdit* excel_col_ = nullptr;
  QLineEdit* excel_row_ = nullptr;
  QRadioButton* excel_new_ = nullptr;
  QRadioButton* excel_template_ = nullptr;
  QLabel* template_label_ = nullptr;
  QLineEdit* template_path_ = nullptr;
  QToolButton* button1_ = nullptr;
  QGroupBox* delimiter_box_ = nullptr;
  QRadioButton* tabulation_ = nullptr;
  QRadioButton* custom_ = nullptr;
  QLineEdit* fields_delimiter_ = nullptr;
  QLabel* text_path_label_ = nullptr;
  QLineEdit* text_path_ = nullptr;
  QToolButton* button6_ = nullptr;
  QCheckBox* text_open_ = nullptr;
  QRadioButton* calendar_radio_ = nullptr;
  QLabel* calendar_path_label_ = nullptr;
  QLineEdit* calendar_path_ = nullptr;
  QToolButton* calendar_button_ = nullptr;
  QPushButton* run_export_ = nullptr;
};

}  // namespace ravell
