// The "Create Report" page: its controls, the numeric fields, the format
// popup with scripted dialogs, and the page inside the reporter's window.
#include <QAction>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFontDialog>
#include <QFontInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <deque>

#include "../support/modal.h"
#include "../support/recordingmessages.h"
#include "common/atomicfile.h"
#include "common/daylogrecord.h"
#include "common/timetext.h"
#include "report/reportlayoutfile.h"
#include "shell/mainwindow.h"
#include "shell/progresswindow.h"
#include "shell/reportpage.h"

using ravell::QuickReport;
using ravell::ReportAlignment;
using ravell::ReportFont;
using ravell::ReportPage;
using ravell::SampleId;

namespace {

// Dialogs answering from queues; an empty queue answers Cancel.
class ScriptedDialogs : public ravell::ReportDialogs {
 public:
  // Each offered font is recorded even on Cancel, so tests can check what the dialog would open
  // on.
  std::optional<ReportFont> ChooseFont(const ReportFont& font, QWidget*) override {
    offered_fonts.push_back(font);
    if (fonts.empty()) return std::nullopt;
    ReportFont chosen = fonts.front();
    fonts.pop_front();
    return chosen;
  }
  // This works like ChooseFont: it records the offered colour, then takes the front of the queue
  // or answers Cancel.
  std::optional<QRgb> ChooseColor(QRgb color, QWidget*) override {
    offered_colors.push_back(color);
    if (colors.empty()) return std::nullopt;
    const QRgb chosen = colors.front();
    colors.pop_front();
    return chosen;
  }
  std::deque<ReportFont> fonts;
  std::deque<QRgb> colors;
  std::vector<ReportFont> offered_fonts;
  std::vector<QRgb> offered_colors;
};

// Lookups go by object name and stop the whole test binary with qFatal instead of returning null,
// so callers need no null checks.
template <typename T>
T* Find(QWidget* parent, const char* name) {
  T* widget = parent->findChild<T*>(QString::fromLatin1(name));
  if (!widget) qFatal("no control %s", name);
  return widget;
}

// The label joined to a control.
QString CaptionOf(QWidget* parent, QWidget* control) {
  for (QLabel* label : parent->findChildren<QLabel*>())
    if (label->buddy() == control) return label->text();
  return QString();
}

// Actions are looked up in the popup menu that the page returns, not in the page's own children.
QAction* Action(ReportPage& page, const char* name) {
  auto* action = page.ReportPopup()->findChild<QAction*>(QString::fromLatin1(name));
  if (!action) qFatal("no action %s", name);
  return action;
}

// Sample colours are read from the palette's Window role.
QColor Background(QLabel* sample) { return sample->palette().color(QPalette::Window); }

}  // namespace

class ReportPageTest : public QObject {
  Q_OBJECT

 private slots:
  // A fixed default locale keeps the number and date formats in the checked texts the same on
  // every machine.
  void initTestCase() { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); }

  void ControlsShowTheDefaults() {
    QuickReport report;
    ravell::testing::RecordingMessages messages;
    ReportPage page(report, messages);

    // The settings tabs are on the left side, and the first one is current.
    auto* tabs = Find<QTabWidget>(&page, "ReportSettingsTabs");
    QCOMPARE(tabs->tabPosition(), QTabWidget::West);
    QCOMPARE(tabs->currentIndex(), 0);
    QStringList captions;
    for (int i = 0; i < tabs->count(); ++i) captions << tabs->tabText(i);
    QCOMPARE(captions, (QStringList{"Basic", "Page Header", "Page Footer", "Description", "Columns",
                                    "Details", "Grouping Levels", "Summary"}));

    const struct {
      const char* name;
      const char* caption;
      const char* text;
    } texts[] = {
        {"ReportInterval", "Interval:", "10"},
        {"TextTitle", "Title text:", "Ravell Report"},
        {"TextHeader", "Text:", ""},
        {"TextFooter", "Text:", ""},
        {"TextRateHeader", "Rate header text:", "Rate"},
        {"TextTimeHeader", "Time header text:", "Spent time"},
        {"DetailsShift", "Details shift:", "10"},
        {"ReportDataLevelShift", "Level shift:", "0"},
    };
    // Each line edit is checked for its default text and for the caption of the label joined to
    // it.
    for (const auto& t : texts) {
      auto* edit = Find<QLineEdit>(&page, t.name);
      QCOMPARE(edit->text(), QString::fromLatin1(t.text));
      QCOMPARE(CaptionOf(&page, edit), QString::fromLatin1(t.caption));
    }
    auto* memo = Find<QPlainTextEdit>(&page, "DescriptionMemo");
    QCOMPARE(memo->toPlainText(), QStringLiteral("Your report description"));
    QCOMPARE(CaptionOf(&page, memo), QStringLiteral("Description:"));

    const struct {
      const char* name;
      const char* caption;
      bool checked;
    } checks[] = {
        {"CheckReportTitle", "Show title", true},
        {"CheckShowInfo", "Show data scope information", true},
        {"CheckPageHeader", "Show page header", true},
        {"HeaderCheckPage", "+ Page Number", false},
        {"HeaderCheckDate", "+ Current Date", true},
        {"HeaderCheckTime", "+ Current Time", false},
        {"CheckPageFooter", "Show page footer", true},
        {"FooterCheckPage", "+ Page Number", true},
        {"FooterCheckDate", "+ Current Date", false},
        {"FooterCheckTime", "+ Current Time", false},
        {"CheckShowDescription", "Show description", true},
        {"CheckShowTime", "Show time column", true},
        {"CheckShowRate", "Show rate column", true},
        {"CheckShowColummnHeader", "Show headers:", true},
        {"CheckShowDetails", "Show details", true},
        {"CheckDataBands", "Show this grouping level", true},
        {"CheckDataTotalOnly", "Show subtotal only for this grouping level", false},
        {"CheckShowSummary", "Show summary", true},
    };
    for (const auto& c : checks) {
      auto* box = Find<QCheckBox>(&page, c.name);
      QCOMPARE(box->text(), QString::fromLatin1(c.caption));
      // QVERIFY2 passes the control name, so a failure says which box was wrong.
      QVERIFY2(box->isChecked() == c.checked, c.name);
    }

    auto* title = Find<QLabel>(&page, "PanelTitle");
    QCOMPARE(title->text(), QStringLiteral("Text"));
    QCOMPARE(title->toolTip(), QStringLiteral("Click right button mouse\r\nfor setting format"));
    QCOMPARE(CaptionOf(&page, title), QStringLiteral("Title format sample:"));
    QVERIFY(title->font().bold());
    QCOMPARE(title->font().pointSize(), 16);
    QCOMPARE(title->alignment(), Qt::AlignCenter);
    QCOMPARE(Find<QLabel>(&page, "PanelDataTitle")->font().pointSize(), 13);

    // Level tab captions are the level number followed by a name.
    auto* levels = Find<QTabBar>(&page, "ReportDataTabs");
    QStringList level_tabs;
    for (int i = 0; i < levels->count(); ++i) level_tabs << levels->tabText(i);
    QCOMPARE(level_tabs, (QStringList{"1: Year", "2: Month", "3: Day", "4: Project", "5: Task"}));
    // The page is never shown, so visibility is checked relative to the page.
    for (const char* button : {"SaveReport", "GenerateReport", "LoadReport"})
      QVERIFY(Find<QPushButton>(&page, button)->isVisibleTo(&page));
  }

  void NumericFieldsTakeThreeDigitsOnly() {
    QuickReport report;
    ravell::testing::RecordingMessages messages;
    ReportPage page(report, messages);
    for (const char* name : {"ReportInterval", "DetailsShift", "ReportDataLevelShift"}) {
      auto* edit = Find<QLineEdit>(&page, name);
      edit->clear();
      // Only digits are accepted, up to three of them: from "a1-b2 34" the keys 1, 2 and 3 are
      // taken, and 4 is refused because the field is full, giving "123".
      QTest::keyClicks(edit, "a1-b2 34");
      QCOMPARE(edit->text(), QStringLiteral("123"));
      QTest::keyClick(edit, Qt::Key_Backspace);
      QCOMPARE(edit->text(), QStringLiteral("12"));
    }
  }

  void LevelControlsFollowTheTabs() {
    QuickReport report;
    ravell::testing::RecordingMessages messages;
    ReportPage page(report, messages);
    auto* levels = Find<QTabBar>(&page, "ReportDataTabs");
    auto* shift = Find<QLineEdit>(&page, "ReportDataLevelShift");
    auto* only = Find<QCheckBox>(&page, "CheckDataTotalOnly");
    auto* shown = Find<QCheckBox>(&page, "CheckDataBands");

    // Shift and subtotal-only are stored per level: the values entered on tab 2 vanish on tab 0
    // and return on tab 2.
    levels->setCurrentIndex(2);
    shift->setText(QStringLiteral("20"));
    only->click();
    levels->setCurrentIndex(0);
    QCOMPARE(shift->text(), QStringLiteral("0"));
    QVERIFY(!only->isChecked());
    levels->setCurrentIndex(2);
    QCOMPARE(shift->text(), QStringLiteral("20"));
    QVERIFY(only->isChecked());

    // Hiding a level also clears its subtotal-only box and marks the level invisible.
    shown->click();
    QVERIFY(!only->isChecked());
    QVERIFY(!page.settings().LevelFormats()[2].visible);
    // ApplyReportPage pushes the page into the report, so the level 3 title moves to the shift of
    // 20 and its total band gets height 0.
    QVERIFY(page.ApplyReportPage());
    QCOMPARE(report.Element("GroupLevel3Title")->left, 20);
    QCOMPARE(report.Band("GroupTotalLevel3")->height, 0);
  }

  void PopupReachesTheReport() {
    QuickReport report;
    ravell::testing::RecordingMessages messages;
    ScriptedDialogs dialogs;
    ReportPage page(report, messages);
    page.SetDialogs(&dialogs);

    ReportFont courier;
    courier.family = "Courier";
    courier.point_size = 14;
    dialogs.fonts.push_back(courier);
    auto* columns = Find<QLabel>(&page, "PanelColummns");
    // Opening the popup on a sample selects it as the target, and the alignment items are checked
    // to match that sample's current alignment.
    page.ReportPopupPopup(columns);
    QVERIFY(Action(page, "Left1")->isChecked());
    // The font dialog opens on the columns' current 10 pt bold italic font, and the choice goes to
    // both column header elements and to the sample label.
    Action(page, "Settext1")->trigger();
    QCOMPARE(dialogs.offered_fonts.at(0).point_size, 10);
    QVERIFY(dialogs.offered_fonts.at(0).bold && dialogs.offered_fonts.at(0).italic);
    QCOMPARE(report.Element("QRTimeText")->font, courier);
    QCOMPARE(report.Element("QRRateText")->font, courier);
    QCOMPARE(columns->font().family(), QStringLiteral("Courier"));

    // Cancel changes nothing.
    Action(page, "Settext1")->trigger();
    QCOMPARE(report.Element("QRTimeText")->font, courier);

    dialogs.colors.push_back(0xffff0000);
    // The details background dialog opens on white; red goes to the Details band and to all three
    // detail samples.
    page.ReportPopupPopup(Find<QLabel>(&page, "PanelDetailsTime"));
    Action(page, "Setbackgroundcolor1")->trigger();
    QCOMPARE(dialogs.offered_colors.at(0), 0xffffffffu);
    QCOMPARE(report.Band("Details")->color, 0xffff0000u);
    for (const char* name : {"PanelDetailsTitle", "PanelDetailsTime", "PanelDetailsRate"})
      QCOMPARE(Background(Find<QLabel>(&page, name)), QColor(Qt::red));

    auto* title = Find<QLabel>(&page, "PanelTitle");
    page.ReportPopupPopup(title);
    QVERIFY(Action(page, "Center1")->isChecked());
    // Right1 sets the report element to kRight, and the sample label shows it as right and
    // vertically centred.
    Action(page, "Right1")->trigger();
    QCOMPARE(report.Element("QRTitleText")->alignment, ReportAlignment::kRight);
    QCOMPARE(title->alignment(), Qt::AlignRight | Qt::AlignVCenter);

    // Off a sample the commands do nothing.
    page.ReportPopupPopup(Find<QLineEdit>(&page, "TextTitle"));
    dialogs.colors.push_back(0xff00ff00);
    Action(page, "Setbackgroundcolor1")->trigger();
    QCOMPARE(dialogs.offered_colors.size(), size_t{1});
    QVERIFY(messages.shown.isEmpty());
  }

  // The platform's font dialog on the classic default fonts, which are not
  // installed here: it opens on the family they print with, in their style
  // and size, and OK without a change leaves the report's font as it was.
  void FontDialogOpensOnTheSampleAndOkChangesNothing() {
    const struct {
      const char* sample;
      const char* element;
      const char* style;
      int size;
    } cases[] = {
        {"PanelColummns", "QRTimeText", "Bold Italic", 10},
        {"PanelDetailsTime", "DetailsTime", "Regular", 8},
        {"PanelTitle", "QRTitleText", "Bold", 16},
    };
    // Each case uses a fresh report and page, so one case's changes cannot affect the next.
    for (const auto& c : cases) {
      QuickReport report;
      ravell::testing::RecordingMessages messages;
      ReportPage page(report, messages);
      page.show();
      const ReportFont before = report.Element(c.element)->font;
      page.ReportPopupPopup(Find<QLabel>(&page, c.sample));
      QFont offered;
      // The callback passed to WhenModal gets the modal widget; it records the font the dialog
      // starts on and presses OK.
      ravell::testing::WhenModal([&](QWidget* modal) {
        auto* dialog = qobject_cast<QFontDialog*>(modal);
        if (!dialog) qFatal("no font dialog");
        offered = dialog->currentFont();
        dialog->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
      });
      Action(page, "Settext1")->trigger();
      QCOMPARE(QFontInfo(offered).family(), QStringLiteral("Liberation Sans"));
      QCOMPARE(QFontInfo(offered).styleName(), QString::fromLatin1(c.style));
      QCOMPARE(offered.pointSize(), c.size);
      // The element's font was taken before the popup, so any change made by pressing OK would
      // show here.
      QCOMPARE(report.Element(c.element)->font, before);
      QVERIFY(messages.shown.isEmpty());
    }
  }

  // A single day log record and a saved layout with its own title are written into a temporary
  // folder before the window starts from that folder.
  void WindowLoadsTheLayoutAtStartAndAppliesOnGenerate() {
    QTemporaryDir folder;
    ravell::DayLogRecord record;
    record.year = 2004;
    record.month = 5;
    record.day = 12;
    record.time_start = "9:00:00";
    record.time_end = "10:00:00";
    record.time_delta = "1:00:00";
    record.name = "A";
    record.project = "P";
    record.task_id = "1";
    record.rate = 1000;
    ravell::WriteFileAtomic(ravell::DayLogPath(folder.path(), QDate(2004, 5, 12)),
                            ravell::ComposeDayLogRecord(record, ravell::DayLogForm::kTracker));
    QuickReport saved;
    saved.Element("QRTitleText")->caption = "Saved title";
    ravell::SaveReportLayout(saved, folder.filePath("report.rvr"));

    ravell::testing::RecordingMessages messages;
    // The window is pointed at the temporary folder, so InitForm1 finds that layout file and loads
    // it into the page.
    ravell::ReporterWindow window{{QCoreApplication::applicationDirPath()}};
    window.SetProgramFolder(folder.path());
    window.SetMessages(&messages);
    ravell::ProgressWindow progress;
    QVERIFY(window.InitForm1(progress));
    QVERIFY(messages.shown.isEmpty());
    auto* page = Find<QWidget>(&window, "ReportPage");
    QCOMPARE(Find<QLineEdit>(page, "TextTitle")->text(), QStringLiteral("Saved title"));

    Find<QLineEdit>(page, "TextTitle")->setText(QStringLiteral("Generated"));
    QStringList printed_titles;
    // The preview callback replaces the preview and records the titles printed on the first page
    // of the generated document.
    window.SetReportPreview([&](const ravell::ReportDocument& document) {
      printed_titles = document.pages.at(0).Texts("QRTitleText");
    });
    // Generate applies the page to the window's report before printing, so the edited title is
    // both printed and stored, and the info label starts with the locale-formatted data date.
    Find<QPushButton>(page, "GenerateReport")->click();
    QCOMPARE(printed_titles, QStringList{"Generated"});
    QCOMPARE(window.report().Element("QRTitleText")->caption, QStringLiteral("Generated"));
    QVERIFY(window.report().Element("InfoLabel")->caption.startsWith("Data for date 5/12/04"));

    // An empty interval makes the save fail with one message, and the file keeps the title it held
    // before.
    Find<QLineEdit>(page, "ReportInterval")->clear();
    Find<QPushButton>(page, "SaveReport")->click();
    QCOMPARE(messages.Texts(), QStringList{"'' is not a valid integer value"});
    QuickReport on_disk;
    ravell::LoadReportLayout(on_disk, folder.filePath("report.rvr"));
    QCOMPARE(on_disk.Element("QRTitleText")->caption, QStringLiteral("Saved title"));

    // A details shift past the time column is refused, not printed at width 0.
    Find<QLineEdit>(page, "ReportInterval")->setText(QStringLiteral("10"));
    // 999 is outside the allowed 0 to 400 px, so nothing is printed and one message is shown.
    Find<QLineEdit>(page, "DetailsShift")->setText(QStringLiteral("999"));
    messages.shown.clear();
    printed_titles.clear();
    Find<QPushButton>(page, "GenerateReport")->click();
    QVERIFY(printed_titles.isEmpty());
    QCOMPARE(messages.shown.size(), 1);
    QVERIFY(messages.Texts().first().startsWith("Details shift must be from 0 to 400 px"));
  }
};

// QTEST_MAIN creates the application and runs each private slot; the moc include is needed because
// the Q_OBJECT class lives in this .cpp file.
QTEST_MAIN(ReportPageTest)
#include "reportpage_test.moc"
