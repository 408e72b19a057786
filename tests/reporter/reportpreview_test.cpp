// The report's preview window and "Generate" from the main window.
#include <QAction>
#include <QApplication>
#include <QFile>
#include <QLocale>
#include <QPrintPreviewWidget>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include "../support/logrecord.h"
#include "../support/modal.h"
#include "../support/recordingmessages.h"
#include "report/reportgenerator.h"
#include "shell/mainwindow.h"
#include "shell/reportpreview.h"

using ravell::ReportDocument;
using ravell::ReporterWindow;
using ravell::ReportPreview;

namespace {

// A report of many records on several pages, laid out by the window.
ReportDocument GenerateInWindow(ReporterWindow& window, int days) {
  // Each day from March 1, 2004 gets three 20-minute records, one per task A, B and C. Two days
  // give six records, and 31 days give 93, which PreviewPagesThroughAndSaves expects to fill at
  // least three pages.
  ravell::RecordTable& log = window.tables().log_records;
  for (int day = 1; day <= days; ++day)
    for (const char* task : {"A", "B", "C"})
      ravell::testing::AppendLogRecord(log, QDate(2004, 3, day), "9:00:00", "0:20:00", "P", task,
                                       1000);
  // The key orders are built once, after every append and before the query reads the table.
  log.BuildOrders();
  window.analysis().StartQueryButtonClick({}, true);
  ReportDocument shown;
  // The hook captures `shown` by reference. The returned document is filled only if
  // GenerateReportClick calls the hook before it returns.
  window.SetReportPreview([&](const ReportDocument& document) { shown = document; });
  window.GenerateReportClick();
  return shown;
}

}  // namespace

class ReportPreviewTest : public QObject {
  Q_OBJECT

 private slots:
  // The US English locale fixes how dates are printed, so the info label reads 3/1/04 rather than
  // a form that depends on the machine's locale.
  void initTestCase() { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); }

  void GenerateBindsTheReportAndRestoresTheOrder() {
    ReporterWindow window{{QCoreApplication::applicationDirPath()}};
    ravell::RecordTable& display = window.tables().display_log;
    const ReportDocument document = GenerateInWindow(window, 2);
    QCOMPARE(document.pages.size(), size_t{1});
    // The texts are looked up by element name on the first page. The subtotal caption shows the
    // group footer bands were printed.
    QCOMPARE(document.pages[0].Texts("GroupTotalLevel5Title").first(), QString("Task subtotal:"));
    QCOMPARE(document.pages[0].Texts("InfoLabel").first(),
             QString("Data for period from 3/1/04 to 3/2/04"));
    // The group view of the root leaves DisplayLog by start time.
    QCOMPARE(display.order(), QString("ByTimeStart"));
    // The button is found by its object name.
    QVERIFY(window.findChild<QPushButton*>("GenerateReport"));
  }

  void PreviewPagesThroughAndSaves() {
    ReporterWindow window{{QCoreApplication::applicationDirPath()}};
    const ReportDocument document = GenerateInWindow(window, 31);
    QVERIFY(document.pages.size() >= 3);
    ravell::testing::RecordingMessages messages;
    // RecordingMessages collects the messages the preview would show, so a failed save is counted
    // instead of being shown to a user.
    ReportPreview preview(document, "Ravell Report", messages,
                          QCoreApplication::applicationDirPath());
    QCOMPARE(preview.objectName(), QString("ReportPreview"));
    QCOMPARE(preview.page_count(), static_cast<int>(document.pages.size()));
    for (const char* name :
         {"PrintButton", "SaveButton", "ZoomInButton", "ZoomOutButton", "FirstPageButton",
          "PriorPageButton", "NextPageButton", "LastPageButton", "CloseButton"}) {
      auto* button = preview.findChild<QToolButton*>(name);
      QVERIFY2(button, name);
      // Each named toolbar button must exist and carry an accessible name.
      QVERIFY2(!button->accessibleName().isEmpty(), name);
    }
    QCOMPARE(preview.view()->accessibleName(), QString("Report pages"));

    preview.findChild<QToolButton*>("NextPageButton")->click();
    QCOMPARE(preview.current_page(), 2);
    preview.findChild<QToolButton*>("LastPageButton")->click();
    QCOMPARE(preview.current_page(), preview.page_count());
    // Next on the last page neither wraps nor goes past the page count.
    preview.NextPageClick();  // stays on the last page
    QCOMPARE(preview.current_page(), preview.page_count());
    preview.findChild<QToolButton*>("FirstPageButton")->click();
    QCOMPARE(preview.current_page(), 1);

    QTemporaryDir dir;
    // The HTML save writes the page text, so the subtotal caption can be found in the file.
    QVERIFY(preview.SaveTo(dir.filePath("report.html")));
    QFile html(dir.filePath("report.html"));
    QVERIFY(html.open(QIODevice::ReadOnly));
    QVERIFY(html.readAll().contains("Task subtotal:"));
    // A path inside a missing folder makes SaveTo return false and show a message. It is the only
    // message in this test.
    QVERIFY(!preview.SaveTo(dir.filePath("no/such/folder/report.pdf")));
    QCOMPARE(messages.shown.size(), 1);
  }

  void ModalPreviewClosesFromItsButton() {
    ReporterWindow window{{QCoreApplication::applicationDirPath()}};
    ravell::testing::RecordingMessages messages;
    window.SetMessages(&messages);
    GenerateInWindow(window, 1);
    // With the hook cleared, GenerateReportClick shows the preview as a modal window instead.
    window.SetReportPreview(nullptr);
    bool shown = false;
    // The callback runs once the modal window opens. Clicking Close ends it, which lets
    // GenerateReportClick return.
    ravell::testing::WhenModal([&](QWidget* modal) {
      shown = modal->objectName() == "ReportPreview";
      modal->findChild<QToolButton*>("CloseButton")->click();
    });
    window.GenerateReportClick();
    QVERIFY(shown);
    // Closing the preview in the ordinary way shows no message.
    QVERIFY(messages.shown.isEmpty());
  }
};

QTEST_MAIN(ReportPreviewTest)
#include "reportpreview_test.moc"
