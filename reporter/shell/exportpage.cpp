/*
 * Builds the export page's two tabs of options and the Export button, and turns their state into
 * an ExportOptions for DataExport, which does the work. ViewsAdapter gives DataExport the log and
 * totals grids, the day view and this page's workbook save dialog. QtDesktopOpener reports whether
 * the desktop has a default program for a MIME type and opens files. The automation, opener,
 * message boxes and file chooser are held as pointers or a function that default to the page's own
 * and may be replaced; each Export click builds a new DataExport from the current ones, and each
 * option's click handler ends in ShowEnabling.
 */
#include "exportpage.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QDesktopServices>
#include <QDir>
#include <QFileDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QStandardPaths>
#include <QTabWidget>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

#include "export/xlsxworkbook.h"
#include "gridcopy.h"
#include "logpage.h"
#include "recordgrid.h"
#include "reporterviews.h"
#include "totalspage.h"

namespace ravell {

namespace {

// The desktop's file associations through its own tools.
class QtDesktopOpener : public DesktopOpener {
 public:
  // Asks xdg-mime for the default application of the MIME type; when the tool is not found there
  // is no program.
  bool HasProgramFor(const QString& mime_type) override {
    const QString tool = QStandardPaths::findExecutable(QStringLiteral("xdg-mime"));
    if (tool.isEmpty()) return false;
    QProcess query;
    query.start(tool, {QStringLiteral("query"), QStringLiteral("default"), mime_type});
    // Waits at most 5 seconds; a query still running then is killed, reaped, and counts as no
    // program.
    if (!query.waitForFinished(5000)) {
      query.kill();
      query.waitForFinished();
      return false;
    }
    // A program counts only with exit code 0 and an answer that is not empty after trimming.
    return query.exitCode() == 0 && !query.readAllStandardOutput().trimmed().isEmpty();
  }
  bool Open(const QString& path) override {
    // The result is whether openUrl succeeded for a file URL built from the local path.
    return QDesktopServices::openUrl(QUrl::fromLocalFile(path));
  }
};

// Adapts ReporterViews and this page to the ExportViews that DataExport reads; it keeps references
// only, so the tables and views must outlive the page.
class ViewsAdapter : public ExportViews {
 public:
  ViewsAdapter(ReporterTables& tables, ReporterViews& views, ExportPage& page)
      : tables_(tables), views_(views), page_(page) {}
  RecordTable& LogGridTable() override {
    // The log model's table when a log model exists, otherwise the stored log records.
    return views_.log_model() ? views_.log_model()->table() : tables_.log_records;
  }
  QList<ExportColumn> LogGridColumns() override {
    return GridExportColumns(views_.log()->DBGrid1());
  }
  QList<ExportColumn> TotalsGridColumns() override {
    return GridExportColumns(views_.totals()->DBGrid2());
  }
  bool DayView() override { return views_.day_view(); }
  void LogCalendarClick() override { views_.LogCalendarClick(); }
  // Routed to the page so the workbook dialog also goes through the page's chooser.
  QString ChooseWorkbookFile(const QString& name) override {
    return page_.ChooseWorkbookFile(name);
  }

 private:
  ReporterTables& tables_;
  ReporterViews& views_;
  ExportPage& page_;
};

QString RunDialog(QFileDialog& dialog) {
  // Modal; the first selected file when accepted, an empty text when cancelled. This is the
  // default FileChooser.
  return dialog.exec() == QDialog::Accepted ? dialog.selectedFiles().value(0) : QString();
}

template <typename T>
T* Named(T* widget, const char* name) {
  widget->setObjectName(QString::fromLatin1(name));
  return widget;
}

}  // namespace

ExportPage::ExportPage(ReporterTables& tables, ReporterViews& views, MessageBoxes& messages,
                       const QString& program_folder, const Clock& clock, QWidget* parent)
    : QWidget(parent),
      tables_(tables),
      export_views_(std::make_unique<ViewsAdapter>(tables, views, *this)),
      own_opener_(std::make_unique<QtDesktopOpener>()),
      messages_(&messages),
      chooser_(&RunDialog) {
  setObjectName(QStringLiteral("ExportView"));
  // Built in the body because it needs *own_opener_; both fallback pointers aim at the owned
  // objects until SetAutomation or SetOpener replaces them.
  own_automation_ = std::make_unique<XlsxAutomation>(*own_opener_, QString(), &clock);
  automation_ = own_automation_.get();
  opener_ = own_opener_.get();

  auto* layout = new QVBoxLayout(this);
  tabs_ = Named(new QTabWidget(this), "ExportTabs");
  tabs_->addTab(BuildScopeTab(), QStringLiteral("Scope"));
  tabs_->addTab(BuildDestinationTab(), QStringLiteral("Destination"));
  tabs_->setCurrentIndex(0);
  layout->addWidget(tabs_);
  run_export_ = Named(new QPushButton(QStringLiteral("Export"), this), "RunExport");
  connect(run_export_, &QPushButton::clicked, this, &ExportPage::RunExportClick);
  layout->addWidget(run_export_, 0, Qt::AlignHCenter);
  layout->addStretch(1);

  // Must follow BuildDestinationTab, since it writes into the path fields created there.
  SetProgramFolder(program_folder);
  // The defaults are already checked when built; these calls run ShowEnabling so the enabled
  // controls match them from the start.
  ExportSelectedRecordsClick();
  ExportTextRadioClick();
  RadioExcelNewClick();
}

// Defined here, where XlsxAutomation is a complete type, so the unique_ptr can delete it.
ExportPage::~ExportPage() = default;

// The two record radios share the tab as parent and so exclude each other; the data source radios
// are children of the group box and form a separate group.
QWidget* ExportPage::BuildScopeTab() {
  auto* tab = Named(new QWidget, "ScopeTab");
  auto* layout = new QVBoxLayout(tab);
  all_records_ =
      Named(new QRadioButton(QStringLiteral("All log records"), tab), "ExportAllRecords");
  selected_records_ =
      Named(new QRadioButton(QStringLiteral("Selected records"), tab), "ExportSelectedRecords");
  selected_records_->setChecked(true);
  connect(all_records_, &QRadioButton::clicked, this, &ExportPage::ExportAllRecordsClick);
  connect(selected_records_, &QRadioButton::clicked, this, &ExportPage::ExportSelectedRecordsClick);
  layout->addWidget(all_records_);
  layout->addWidget(selected_records_);

  data_source_ = Named(new QGroupBox(QStringLiteral(" Data source "), tab), "DataSource");
  auto* source_layout = new QVBoxLayout(data_source_);
  scope_totals_ =
      Named(new QRadioButton(QStringLiteral("Totals"), data_source_), "ExportScopeTotals");
  scope_totals_->setChecked(true);
  scope_log_ =
      Named(new QRadioButton(QStringLiteral("Log records"), data_source_), "ExportScopeLogrecords");
  // The calendar file takes log records only.
  connect(scope_log_, &QRadioButton::toggled, this, &ExportPage::ShowEnabling);
  // toggled fires on unchecking as well, so switching back to Totals also reruns ShowEnabling.
  source_layout->addWidget(scope_totals_);
  source_layout->addWidget(scope_log_);
  auto* indent = new QHBoxLayout;
  // The 20-pixel spacing indents the data source box under the record choice.
  indent->addSpacing(20);
  indent->addWidget(data_source_, 1);
  layout->addLayout(indent);

  insert_titles_ = Named(new QCheckBox(QStringLiteral("Insert titles"), tab), "InsertTitles");
  insert_titles_->setChecked(true);
  layout->addWidget(insert_titles_);
  layout->addStretch(1);
  return tab;
}

QWidget* ExportPage::BuildDestinationTab() {
  auto* tab = Named(new QWidget, "DestinationTab");
  auto* layout = new QGridLayout(tab);
  // The three destination radios, with the calendar one added below, are children of the tab and
  // so exclude one another; New sheet and Use template, and Tabulation and Custom, exclude only
  // within their own group box.
  excel_radio_ = Named(new QRadioButton(QStringLiteral("MS Excel"), tab), "ExportMSExcelRadio");
  text_radio_ = Named(new QRadioButton(QStringLiteral("Text file"), tab), "ExportTextRadio");
  text_radio_->setChecked(true);
  connect(excel_radio_, &QRadioButton::clicked, this, &ExportPage::ExportMSExcelRadioClick);
  connect(text_radio_, &QRadioButton::clicked, this, &ExportPage::ExportTextRadioClick);
  layout->addWidget(excel_radio_, 0, 0);
  layout->addWidget(text_radio_, 0, 1);

  // " Excel sheet ": where the block goes and which workbook takes it.
  excel_sheet_ = Named(new QGroupBox(QStringLiteral(" Excel sheet "), tab), "ExcelSheet");
  auto* sheet = new QGridLayout(excel_sheet_);
  // One validator, owned by the page, serves both cell fields; it accepts digits only and also the
  // empty text, so Options may pass an empty column or row.
  auto* digits =
      new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), this);
  // Adds a caption and a digit field defaulting to "2" on the given grid row, with the caption as
  // the field's buddy.
  const auto number_field = [&](const char* name, const char* caption, int row) {
    auto* label = new QLabel(QString::fromLatin1(caption), excel_sheet_);
    auto* edit = Named(new QLineEdit(QStringLiteral("2"), excel_sheet_), name);
    edit->setValidator(digits);
    edit->setMaximumWidth(80);
    label->setBuddy(edit);
    sheet->addWidget(label, row, 0);
    sheet->addWidget(edit, row, 1, Qt::AlignLeft);
    return edit;
  };
  excel_col_ = number_field("ExcelCol", "Cell column:", 0);
  excel_row_ = number_field("ExcelRow", "Cell row:", 1);
  excel_new_ = Named(new QRadioButton(QStringLiteral("New sheet"), excel_sheet_), "RadioExcelNew");
  excel_new_->setChecked(true);
  excel_template_ =
      Named(new QRadioButton(QStringLiteral("Use template"), excel_sheet_), "RadioExcelTemplate");
  connect(excel_new_, &QRadioButton::clicked, this, &ExportPage::RadioExcelNewClick);
  connect(excel_template_, &QRadioButton::clicked, this, &ExportPage::RadioExcelTemplateClick);
  sheet->addWidget(excel_new_, 2, 0, 1, 3);
  sheet->addWidget(excel_template_, 3, 0, 1, 3);
  template_label_ = new QLabel(QStringLiteral("File path:"), excel_sheet_);
  template_path_ = Named(new QLineEdit(excel_sheet_), "ExcelTemplateFilePath");
  template_label_->setBuddy(template_path_);
  button1_ = Named(new QToolButton(excel_sheet_), "Button1");
  button1_->setText(QStringLiteral("..."));
  button1_->setAccessibleName(QStringLiteral("Choose template file"));
  connect(button1_, &QToolButton::clicked, this, &ExportPage::Button1Click);
  sheet->addWidget(template_label_, 4, 0);
  sheet->addWidget(template_path_, 4, 1);
  sheet->addWidget(button1_, 4, 2);
  sheet->setColumnStretch(1, 1);
  sheet->setRowStretch(5, 1);
  // The sheet box spans rows 1 to 3 of column 0, beside the delimiter box, the text path row and
  // the open check box in column 1.
  layout->addWidget(excel_sheet_, 1, 0, 3, 1);

  // " Fields delimeter " and the text file.
  delimiter_box_ =
      Named(new QGroupBox(QStringLiteral(" Fields delimeter "), tab), "FieldsDelimeter");
  auto* delimiter = new QGridLayout(delimiter_box_);
  tabulation_ = Named(new QRadioButton(QStringLiteral("Tabulation"), delimiter_box_), "Tabulation");
  tabulation_->setChecked(true);
  custom_ = Named(new QRadioButton(QStringLiteral("Custom"), delimiter_box_), "Custom");
  fields_delimiter_ = Named(new QLineEdit(QStringLiteral("~"), delimiter_box_), "FieldsDelimiter");
  // The custom delimiter holds one character, "~" by default.
  fields_delimiter_->setMaxLength(1);
  fields_delimiter_->setMaximumWidth(40);
  fields_delimiter_->setAccessibleName(QStringLiteral("Custom delimiter"));
  delimiter->addWidget(tabulation_, 0, 0, 1, 2);
  delimiter->addWidget(custom_, 1, 0);
  delimiter->addWidget(fields_delimiter_, 1, 1, Qt::AlignLeft);
  delimiter->setColumnStretch(1, 1);
  layout->addWidget(delimiter_box_, 1, 1);

  auto* path_row = new QHBoxLayout;
  text_path_label_ = new QLabel(QStringLiteral("File path:"), tab);
  text_path_ = Named(new QLineEdit(tab), "ExportTextFilePath");
  text_path_label_->setBuddy(text_path_);
  button6_ = Named(new QToolButton(tab), "Button6");
  button6_->setText(QStringLiteral("..."));
  button6_->setAccessibleName(QStringLiteral("Choose text file"));
  connect(button6_, &QToolButton::clicked, this, &ExportPage::Button6Click);
  path_row->addWidget(text_path_label_);
  path_row->addWidget(text_path_, 1);
  path_row->addWidget(button6_);
  layout->addLayout(path_row, 2, 1);
  text_open_ =
      Named(new QCheckBox(QStringLiteral("Open composed text file"), tab), "ExportTextOpen");
  text_open_->setChecked(true);
  layout->addWidget(text_open_, 3, 1);

  // The calendar file: log records as events.
  calendar_radio_ =
      Named(new QRadioButton(QStringLiteral("Calendar file"), tab), "ExportCalendarRadio");
  connect(calendar_radio_, &QRadioButton::clicked, this, &ExportPage::ExportCalendarRadioClick);
  layout->addWidget(calendar_radio_, 4, 0);
  auto* calendar_row = new QHBoxLayout;
  calendar_path_label_ = new QLabel(QStringLiteral("File path:"), tab);
  calendar_path_ = Named(new QLineEdit(tab), "ExportCalendarFilePath");
  calendar_path_label_->setBuddy(calendar_path_);
  calendar_path_->setAccessibleName(QStringLiteral("Calendar file path"));
  calendar_button_ = Named(new QToolButton(tab), "ChooseCalendarFile");
  calendar_button_->setText(QStringLiteral("..."));
  calendar_button_->setAccessibleName(QStringLiteral("Choose calendar file"));
  connect(calendar_button_, &QToolButton::clicked, this, &ExportPage::ChooseCalendarFileClick);
  calendar_row->addWidget(calendar_path_label_);
  calendar_row->addWidget(calendar_path_, 1);
  calendar_row->addWidget(calendar_button_);
  layout->addLayout(calendar_row, 4, 1);
  layout->setColumnStretch(0, 1);
  layout->setColumnStretch(1, 1);
  // Row 5 takes the spare height so the controls stay packed at the top.
  layout->setRowStretch(5, 1);
  return tab;
}

void ExportPage::SetProgramFolder(const QString& folder) {
  program_folder_ = folder;
  // This platform's spreadsheet files are .xlsx; the template keeps its name.
  template_path_->setText(QDir(folder).filePath(QStringLiteral("rvrtempl.xlsx")));
  text_path_->setText(QDir(folder).filePath(QStringLiteral("report.txt")));
  calendar_path_->setText(QDir(folder).filePath(QStringLiteral("report.ics")));
}

// Only the pointer is kept; the message boxes must stay alive for every later export.
void ExportPage::SetMessages(MessageBoxes& messages) { messages_ = &messages; }

void ExportPage::SetAutomation(SpreadsheetAutomation* automation) {
  // Null restores the page's own automation; SetOpener and SetFileChooser fall back to their
  // defaults the same way.
  automation_ = automation ? automation : own_automation_.get();
}

void ExportPage::SetOpener(DesktopOpener* opener) { opener_ = opener ? opener : own_opener_.get(); }

void ExportPage::SetFileChooser(FileChooser chooser) {
  // An empty function falls back to RunDialog.
  chooser_ = chooser ? std::move(chooser) : FileChooser(&RunDialog);
}

ExportOptions ExportPage::Options() const {
  // A snapshot of the controls at call time; the cell column, row and custom delimiter pass as raw
  // text, unparsed here.
  ExportOptions options;
  options.all_records = all_records_->isChecked();
  options.totals = scope_totals_->isChecked();
  options.insert_titles = insert_titles_->isChecked();
  options.spreadsheet = excel_radio_->isChecked();
  options.excel_col = excel_col_->text();
  options.excel_row = excel_row_->text();
  options.use_template = excel_template_->isChecked();
  options.template_path = template_path_->text();
  options.tabulation = tabulation_->isChecked();
  options.custom_delimiter = fields_delimiter_->text();
  options.text_path = text_path_->text();
  options.open_text = text_open_->isChecked();
  options.calendar = calendar_radio_->isChecked();
  options.calendar_path = calendar_path_->text();
  return options;
}

void ExportPage::RunExportClick() {
  // Built per click from the current pointers, so what the setters replace applies from the next
  // export on.
  DataExport run(tables_, *export_views_, *automation_, *opener_, *messages_);
  run.RunExport(Options());
}

void ExportPage::ShowEnabling() {
  // EnablingOf decides from the options; this only maps its flags onto groups of controls, e.g.
  // text_file enables the delimiter box, the text path row and the open check box together.
  const ExportEnabling enabling = EnablingOf(Options());
  data_source_->setEnabled(enabling.data_source);
  for (QWidget* w : std::initializer_list<QWidget*>{delimiter_box_, text_path_label_, text_path_,
                                                    button6_, text_open_}) {
    w->setEnabled(enabling.text_file);
  }
  excel_sheet_->setEnabled(enabling.sheet);
  calendar_radio_->setEnabled(enabling.calendar_choice);
  for (QWidget* w :
       std::initializer_list<QWidget*>{calendar_path_label_, calendar_path_, calendar_button_}) {
    w->setEnabled(enabling.calendar_file);
  }
  for (QWidget* w : std::initializer_list<QWidget*>{template_label_, template_path_, button1_}) {
    w->setEnabled(enabling.template_file);
  }
}

void ExportPage::ExportAllRecordsClick() {
  // Checking the radio again lets code call the handler and reach the same state as a click; each
  // handler below works the same way.
  all_records_->setChecked(true);
  ShowEnabling();
}

void ExportPage::ExportSelectedRecordsClick() {
  selected_records_->setChecked(true);
  ShowEnabling();
}

void ExportPage::ExportMSExcelRadioClick() {
  excel_radio_->setChecked(true);
  ShowEnabling();
}

void ExportPage::ExportTextRadioClick() {
  text_radio_->setChecked(true);
  ShowEnabling();
}

void ExportPage::ExportCalendarRadioClick() {
  calendar_radio_->setChecked(true);
  ShowEnabling();
}

void ExportPage::RadioExcelNewClick() {
  excel_new_->setChecked(true);
  ShowEnabling();
}

void ExportPage::RadioExcelTemplateClick() {
  excel_template_->setChecked(true);
  ShowEnabling();
}

QString ExportPage::ChooseFileToSave(const QString& object_name, const QString& title,
                                     const QString& folder, const QString& filter,
                                     const QString& suffix, const QString& name) {
  QFileDialog dialog(this, title, folder, filter);
  dialog.setObjectName(object_name);
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  // A file name typed without a suffix gets this one appended by the dialog.
  dialog.setDefaultSuffix(suffix);
  // The first filter is the file kind's own; "All files" may follow it.
  dialog.selectNameFilter(filter.section(QStringLiteral(";;"), 0, 0));
  // A proposed name is preselected inside the folder; without one nothing is preselected.
  if (!name.isEmpty()) dialog.selectFile(QDir(folder).filePath(name));
  // The chooser runs the dialog, so SetFileChooser replaces every save dialog of the page at once.
  return chooser_(dialog);
}

void ExportPage::Button6Click() {
  // Starts in the program folder, not in the folder of the current path.
  const QString chosen = ChooseFileToSave(
      QStringLiteral("SaveTextDialog"), QStringLiteral("Text file"), program_folder_,
      QStringLiteral("Text files (*.txt);;All files (*)"), QStringLiteral("txt"));
  // A cancelled dialog returns an empty text and leaves the path as it was.
  if (!chosen.isEmpty()) text_path_->setText(chosen);
}

void ExportPage::Button1Click() {
  // Opens in the folder of the current template path; ExistingFile accepts only a file that
  // exists.
  QFileDialog dialog(this, QStringLiteral("Template"), QFileInfo(template_path_->text()).path(),
                     QStringLiteral("Microsoft Excel files (*.xlsx)"));
  dialog.setObjectName(QStringLiteral("OpenTemplateDialog"));
  dialog.setAcceptMode(QFileDialog::AcceptOpen);
  dialog.setFileMode(QFileDialog::ExistingFile);
  dialog.setDefaultSuffix(QStringLiteral("xlsx"));
  const QString chosen = chooser_(dialog);
  if (!chosen.isEmpty()) template_path_->setText(chosen);
}

void ExportPage::ChooseCalendarFileClick() {
  const QString chosen = ChooseFileToSave(
      QStringLiteral("SaveCalendarDialog"), QStringLiteral("Calendar file"), program_folder_,
      QStringLiteral("Calendar files (*.ics);;All files (*)"), QStringLiteral("ics"));
  if (!chosen.isEmpty()) calendar_path_->setText(chosen);
}

QString ExportPage::ChooseWorkbookFile(const QString& name) {
  QString folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
  // Falls back to the home folder when there is no documents location or it is not a directory.
  if (folder.isEmpty() || !QFileInfo(folder).isDir()) folder = QDir::homePath();
  return ChooseFileToSave(QStringLiteral("SaveWorkbookDialog"), QStringLiteral("Save the workbook"),
                          folder, QStringLiteral("Microsoft Excel files (*.xlsx)"),
                          QStringLiteral("xlsx"), name);
}

}  // namespace ravell
