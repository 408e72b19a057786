/*
 * Builds the modal preview dialog for a ReportDocument: a toolbar of actions above a
 * QPrintPreviewWidget that repaints the document through PaintReport whenever the view asks for
 * pages. The dialog holds one high-resolution A4 printer that both the preview and printing paint
 * on, so settings the print dialog writes into it are the ones later pages are drawn with.
 * AddButton creates every toolbar action, and some are found again by object name to wire zoom and
 * close. Page navigation goes through ShowPage, which clamps and refreshes the label. Print and
 * save failures become error messages instead of exceptions.
 */
#include "reportpreview.h"

#include <QAction>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QPageLayout>
#include <QPrintDialog>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include "common/error.h"
#include "report/reportrender.h"

namespace ravell {
namespace {

// These strings are also compared against the filter the save dialog hands back in SaveClick to
// pick an extension, so the shown text and the comparison must stay identical.
constexpr char kPdfFilter[] = "PDF files (*.pdf)";
constexpr char kTextFilter[] = "Text files (*.txt)";
constexpr char kHtmlFilter[] = "HTML files (*.html *.htm)";

}  // namespace

ReportPreview::ReportPreview(const ReportDocument& document, const QString& title,
                             MessageBoxes& messages, QString program_folder, QWidget* parent)
    : QDialog(parent),
      document_(document),
      title_(title),
      messages_(messages),
      program_folder_(std::move(program_folder)),
      printer_(std::make_unique<QPrinter>(QPrinter::HighResolution)) {
  setObjectName(QStringLiteral("ReportPreview"));
  setWindowTitle(QStringLiteral("Report preview"));
  setModal(true);
  resize(1000, 720);

  // The layout already holds the margins: the printer paints the whole sheet.
  printer_->setDocName(title_);
  printer_->setFullPage(true);
  printer_->setPageLayout(
      QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(0, 0, 0, 0)));

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  tool_bar_ = new QToolBar(this);
  tool_bar_->setObjectName(QStringLiteral("PreviewToolBar"));
  tool_bar_->setToolButtonStyle(Qt::ToolButtonTextOnly);
  layout->addWidget(tool_bar_);

  // The view paints through printer_, so it takes the full-page A4 portrait layout set just above.
  view_ = new QPrintPreviewWidget(printer_.get(), this);
  view_->setObjectName(QStringLiteral("PreviewPages"));
  view_->setAccessibleName(QStringLiteral("Report pages"));
  view_->setZoomMode(QPrintPreviewWidget::FitToWidth);
  // No exception may leave a slot: a page view that cannot paint stays empty.
  connect(view_, &QPrintPreviewWidget::paintRequested, this, [this](QPrinter* printer) {
    try {
      PaintReport(document_, *printer);
    } catch (const Error&) {
    }
  });
  // previewChanged keeps the "Page x of y" label in step whenever the view regenerates or its page
  // count changes.
  connect(view_, &QPrintPreviewWidget::previewChanged, this, &ReportPreview::UpdatePageLabel);
  layout->addWidget(view_, 1);

  AddButton("PrintButton", QStringLiteral("Print..."), QStringLiteral("Ctrl+P"),
            &ReportPreview::PrintClick);
  AddButton("SaveButton", QStringLiteral("Save..."), QStringLiteral("Ctrl+S"),
            &ReportPreview::SaveClick);
  tool_bar_->addSeparator();
  // A null click leaves these actions unconnected here; they are wired below to view_ slots or to
  // accept, looked up by name.
  AddButton("ZoomInButton", QStringLiteral("Zoom in"), QStringLiteral("Ctrl++"), nullptr);
  AddButton("ZoomOutButton", QStringLiteral("Zoom out"), QStringLiteral("Ctrl+-"), nullptr);
  AddButton("FitWidthButton", QStringLiteral("Fit width"), QString(), nullptr);
  AddButton("WholePageButton", QStringLiteral("Whole page"), QString(), nullptr);
  tool_bar_->addSeparator();
  AddButton("FirstPageButton", QStringLiteral("First page"), QStringLiteral("Home"),
            &ReportPreview::FirstPageClick);
  AddButton("PriorPageButton", QStringLiteral("Previous page"), QStringLiteral("PgUp"),
            &ReportPreview::PriorPageClick);
  page_label_ = new QLabel(tool_bar_);
  page_label_->setObjectName(QStringLiteral("PageLabel"));
  page_label_->setContentsMargins(8, 0, 8, 0);
  tool_bar_->addWidget(page_label_);
  AddButton("NextPageButton", QStringLiteral("Next page"), QStringLiteral("PgDown"),
            &ReportPreview::NextPageClick);
  AddButton("LastPageButton", QStringLiteral("Last page"), QStringLiteral("End"),
            &ReportPreview::LastPageClick);
  tool_bar_->addSeparator();
  AddButton("CloseButton", QStringLiteral("Close"), QString(), nullptr);

  // The toolbar button widget gets the same object name as its action, but findChild<QAction*>
  // matches only QAction children, so the action is returned.
  const auto action = [this](const char* name) {
    return tool_bar_->findChild<QAction*>(QString::fromLatin1(name));
  };
  connect(action("ZoomInButton"), &QAction::triggered, view_, [this] { view_->zoomIn(); });
  connect(action("ZoomOutButton"), &QAction::triggered, view_, [this] { view_->zoomOut(); });
  connect(action("FitWidthButton"), &QAction::triggered, view_, &QPrintPreviewWidget::fitToWidth);
  connect(action("WholePageButton"), &QAction::triggered, view_, &QPrintPreviewWidget::fitInView);
  connect(action("CloseButton"), &QAction::triggered, this, &QDialog::accept);
  // Generating the preview before UpdatePageLabel lets the label show the real page count from the
  // start instead of zero pages.
  view_->updatePreview();
  UpdatePageLabel();
}

ReportPreview::~ReportPreview() = default;

// The tooltip is always the text, and a shortcut is set only when one is given. Naming both the
// action and its button, when the toolbar made one, lets either be looked up by the same name.
QAction* ReportPreview::AddButton(const char* name, const QString& text, const QString& shortcut,
                                  void (ReportPreview::*click)()) {
  auto* action = new QAction(text, tool_bar_);
  action->setObjectName(QString::fromLatin1(name));
  if (!shortcut.isEmpty()) action->setShortcut(QKeySequence(shortcut));
  action->setToolTip(text);
  tool_bar_->addAction(action);
  if (QWidget* button = tool_bar_->widgetForAction(action)) {
    button->setObjectName(QString::fromLatin1(name));
    button->setAccessibleName(text);
  }
  // The member pointer is connected directly to triggered, so the click runs on this dialog.
  if (click) connect(action, &QAction::triggered, this, click);
  return action;
}

int ReportPreview::page_count() const { return view_->pageCount(); }
int ReportPreview::current_page() const { return view_->currentPage(); }

void ReportPreview::ShowPage(int page) {
  // With 5 pages, PriorPageClick on page 1 asks for 0 and stays on 1, and NextPageClick on page 5
  // asks for 6 and stays on 5. The max keeps the upper bound at least 1 when there are no pages,
  // since std::clamp needs low <= high.
  view_->setCurrentPage(std::clamp(page, 1, std::max(1, page_count())));
  UpdatePageLabel();
}

void ReportPreview::UpdatePageLabel() {
  page_label_->setText(QStringLiteral("Page %1 of %2").arg(current_page()).arg(page_count()));
}

void ReportPreview::FirstPageClick() { ShowPage(1); }
void ReportPreview::PriorPageClick() { ShowPage(current_page() - 1); }
void ReportPreview::NextPageClick() { ShowPage(current_page() + 1); }
void ReportPreview::LastPageClick() { ShowPage(page_count()); }

void ReportPreview::PrintClick() {
  QPrintDialog dialog(printer_.get(), this);
  dialog.setWindowTitle(QStringLiteral("Print report"));
  // The selectable range covers only existing pages; max(1, ...) keeps min <= max for an empty
  // report.
  dialog.setMinMax(1, std::max(1, page_count()));
  if (dialog.exec() != QDialog::Accepted) return;
  try {
    // Painting happens only after the dialog is accepted, onto printer_ with whatever the dialog
    // wrote into it; an Error is shown instead of escaping the slot.
    PaintReport(document_, *printer_);
  } catch (const Error& error) {
    messages_.Show(error.message(), QString(), MsgIcon::kError);
  }
}

void ReportPreview::SaveClick() {
  // filter starts as the PDF entry so the dialog preselects PDF, and the dialog writes the user's
  // chosen filter back into it.
  QString filter = QString::fromLatin1(kPdfFilter);
  QString path = QFileDialog::getSaveFileName(
      this, QStringLiteral("Save report"), program_folder_ + QStringLiteral("/report.pdf"),
      QStringList{QString::fromLatin1(kPdfFilter), QString::fromLatin1(kTextFilter),
                  QString::fromLatin1(kHtmlFilter)}
          .join(QStringLiteral(";;")),
      &filter);
  if (path.isEmpty()) return;
  // A name typed without an extension takes the chosen type's.
  if (QFileInfo(path).suffix().isEmpty()) {
    // For example, "summary" saved with the text filter becomes "summary.txt", while "summary.htm"
    // keeps its suffix whatever filter was chosen, so a typed extension wins.
    path += filter == QLatin1String(kTextFilter)   ? QStringLiteral(".txt")
            : filter == QLatin1String(kHtmlFilter) ? QStringLiteral(".html")
                                                   : QStringLiteral(".pdf");
  }
  SaveTo(path);
}

bool ReportPreview::SaveTo(const QString& path) {
  try {
    // Any Error is shown to the user and turned into false; SaveClick ignores the result.
    SaveReport(document_, path, title_);
    return true;
  } catch (const Error& error) {
    messages_.Show(error.message(), QString(), MsgIcon::kError);
    return false;
  }
}

}  // namespace ravell
