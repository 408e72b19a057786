/*
 * Tests the report pipeline: records are loaded into ReporterTables, the analysis is applied, and
 * ReportGenerator lays out a ReportDocument whose pages, texts and bands are checked, then
 * rendered to text, HTML and PDF. The ReportTest fixture holds the shared state: the report, the
 * tables, a view that binds the report's groups, the analysis and a fixed clock. Each test calls
 * Load, then Apply, then Generate, in that order. Helpers measure text advances at 96 dpi, check
 * that every page is sound, and read back band sequences and HTML rows. Two font tests check how
 * classic family names resolve and how they round-trip through the font dialog.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFontInfo>
#include <QFontMetricsF>
#include <QImage>
#include <QLocale>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QXmlStreamReader>
#include <random>
#include <stdexcept>

#include "analysis/analysis.h"
#include "common/error.h"
#include "common/textcodec.h"
#include "report/reportengine.h"
#include "report/reportgenerator.h"
#include "report/reportrender.h"
#include "report/reportsettings.h"

#include "../support/logrecord.h"
#include "../support/recordingmessages.h"

namespace ravell {
namespace {

// One log record for Load, written as an aggregate: date, project and task name, then an optional
// duration, start time and hourly rate in hundredths. With the defaults a record is one hour
// starting at 9:00:00 and earning 36.00.
struct Rec {
  QDate date;
  QString project, name;
  QString delta = QStringLiteral("1:00:00");
  QString start = QStringLiteral("9:00:00");
  int rate = 3600;  // 36.00 an hour: a second earns a cent
};

// The analysis binds the report at each Apply, as the main window does.
class BindingView : public AnalysisView {
 public:
  // Holds a reference, so the report must outlive the view. The fixture declares report_ before
  // view_, so the report is built first.
  explicit BindingView(QuickReport& report) : report_(report) {}
  // The analysis calls this at each Apply. Forwarding the key keeps the report's group bands in
  // step with the current grouping before Generate runs.
  void BindReportGroups(const GroupingKey& key) override { report_.BindReportGroups(key); }

 private:
  QuickReport& report_;
};

// The advance of a text at the layout's 96 dpi, as the engine measures it.
qreal Advance(const QString& text, const ReportFont& font) {
  // A 1×1 image serves only as a paint device that carries the resolution.
  QImage device(1, 1, QImage::Format_ARGB32);
  // 96 dots per inch is 96 / 25.4 × 1000 ≈ 3779.5 dots per metre, rounded to 3780, on both axes.
  device.setDotsPerMeterX(qRound(96 / 25.4 * 1000));
  device.setDotsPerMeterY(qRound(96 / 25.4 * 1000));
  // Measuring against this device rather than a screen ties the result to 96 dpi whatever the test
  // machine's display is.
  return QFontMetricsF(ResolveFont(font), &device).horizontalAdvance(text);
}

// The bands that repeat on every page rather than carry report content. The names are matched
// exactly as the report spells them.
bool IsPageFurniture(const QString& band) {
  return band == "PageHeaderBand1" || band == "QRColummnHeader" || band == "PageFooterBand1";
}

// What every laid-out page must hold to: texts inside the margins and above
// the page footer, no text over another, none wider than its element, and
// some content on every page.
void ExpectSoundPages(const ReportDocument& document) {
  // Ten millimetres at 96 dpi, 10 / 25.4 × 96 ≈ 37.8 px, on each side.
  const qreal margin = 10 / 25.4 * 96;
  // Allows for rounding in layout coordinates; an overlap area below this counts as edges
  // touching.
  const qreal tolerance = 0.01;
  bool column_header = false;  // the first one prints below the title block
  for (size_t p = 0; p < document.pages.size(); ++p) {
    SCOPED_TRACE(::testing::Message() << "page " << p + 1);
    const std::vector<ReportItem>& items = document.pages[p].items;
    // Without a footer band on the page, the bottom margin is the limit.
    qreal footer_top = document.page_size.height() - margin;
    bool content = false;
    for (const ReportItem& item : items) {
      if (item.kind != ReportItem::Kind::kBand) continue;
      if (item.band == "PageFooterBand1") footer_top = item.rect.top();
      // Only the document's very first column header counts as content, because on the first page
      // it follows the title block; later column headers are furniture.
      const bool first_column_header = item.band == "QRColummnHeader" && !column_header;
      column_header = column_header || item.band == "QRColummnHeader";
      // A page that holds nothing but furniture and continued, repeated headers fails this check.
      content = content || first_column_header || (!IsPageFurniture(item.band) && !item.continued);
    }
    EXPECT_TRUE(content);
    std::vector<const ReportItem*> texts;
    for (const ReportItem& item : items) {
      // Empty texts are skipped, so blank labels count neither for overlap nor for width.
      if (item.kind != ReportItem::Kind::kText || item.text.isEmpty()) continue;
      texts.push_back(&item);
      EXPECT_GE(item.rect.top(), margin - tolerance) << item.text.toStdString();
      EXPECT_LE(item.rect.right(), document.page_size.width() - margin + tolerance);
      // The footer's own texts are exempt from the above-the-footer rule.
      if (item.band != "PageFooterBand1") {
        EXPECT_LE(item.rect.bottom(), footer_top + tolerance) << item.text.toStdString();
      }
      // Each text must fit its rectangle, so any text wider than its element, such as an uncut
      // long name, fails here.
      EXPECT_LE(Advance(item.text, item.font), item.rect.width() + tolerance)
          << item.text.toStdString();
    }
    // Each pair of texts on the page is checked once for an overlap area at or above the
    // tolerance.
    for (size_t i = 0; i < texts.size(); ++i)
      for (size_t j = i + 1; j < texts.size(); ++j) {
        const QRectF overlap = texts[i]->rect.intersected(texts[j]->rect);
        EXPECT_TRUE(overlap.width() * overlap.height() < tolerance)
            << texts[i]->text.toStdString() << " over " << texts[j]->text.toStdString();
      }
  }
}

// Shared state for the report tests. Members are built in declaration order: report_ exists before
// view_ binds to it, and view_ exists before analysis_ takes its address.
class ReportTest : public ::testing::Test {
 protected:
  // Appends every record to the log, then calls BuildOrders once after all appends, so the orders
  // cover every record.
  void Load(std::initializer_list<Rec> records) {
    for (const Rec& r : records)
      testing::AppendLogRecord(tables_.log_records, r.date, r.start, r.delta, r.project, r.name,
                               r.rate);
    tables_.log_records.BuildOrders();
  }
  void Apply(const FilterSettings& settings = {}) {
    // The second argument is true only on a test's first Apply.
    analysis_.StartQueryButtonClick(settings, !applied_);
    applied_ = true;
  }
  ReportDocument Generate() {
    ReportDocument shown;
    ReportGenerator generator(report_, analysis_, clock_);
    // The first callback stands for the settings page and applies the defaults. The second stands
    // for the preview and copies the laid-out document out. If generation reports failure, the
    // test fails and an empty document comes back.
    EXPECT_TRUE(
        generator.GenerateReportClick([this] { return ApplyReportDefaults(report_, analysis_); },
                                      [&](const ReportDocument& document) { shown = document; }));
    return shown;
  }
  // Texts of one element over all pages.
  static QStringList Texts(const ReportDocument& document, const QString& element) {
    QStringList texts;
    // Pages are concatenated in order, so the list also shows the order in which the texts printed
    // across page breaks.
    for (const LaidOutPage& page : document.pages) texts << page.Texts(element);
    return texts;
  }
  static QStringList Bands(const ReportDocument& document) {
    QStringList bands;
    // Band names of all pages in print order, furniture included.
    for (const LaidOutPage& page : document.pages) bands << page.Bands();
    return bands;
  }

  // The settings page's apply with a few values changed, as the user would.
  void ApplySettings(const std::function<void(ReportPageValues&)>& change) {
    // Messages the settings page would show are recorded instead, and the test requires there to
    // be none.
    testing::RecordingMessages messages;
    ReportSettings settings(report_, messages);
    // Loads the page for the current grouping key, as opening the settings would, before any value
    // is changed.
    settings.SetReportPage(analysis_.grouping().Key());
    change(settings.values());
    // An ASSERT inside this void helper returns only from the helper. The test is still marked
    // failed, but the caller's later checks run.
    ASSERT_TRUE(settings.ApplyReportPage());
    ASSERT_TRUE(messages.shown.isEmpty());
  }

  QuickReport report_;
  ReporterTables tables_;
  BindingView view_{report_};
  ReporterAnalysis analysis_{tables_, &view_};
  // A fixed clock, so the report date and time texts come out the same on every run and match the
  // expected strings.
  ManualClock clock_{EncodeDate(QDate(2004, 6, 1)) + EncodeTime(14, 5, 0)};
  // Becomes true after the first Apply; see Apply.
  bool applied_ = false;
};

TEST_F(ReportTest, DefaultGroupingPrintsNestedGroupsWithSubtotals) {
  // The durations 1:00:00 + 0:30:09 + 0:10:00 + 0:01:00 add to 6069 s, so the summary is 01:41:09,
  // and at a cent a second 60.69. The second record starts at 10:00:00, so its detail line differs
  // from the others.
  Load({{{2004, 5, 12}, "P", "A", "1:00:00"},
        {{2004, 5, 12}, "P", "A", "0:30:09", "10:00:00"},
        {{2004, 5, 12}, "P", "B", "0:10:00"},
        {{2004, 5, 13}, "Q", "A", "0:01:00"}});
  Apply();
  const ReportDocument document = Generate();
  // All four records fit on one page, so the expected text holds a single page footer.
  ASSERT_EQ(document.pages.size(), 1u);
  // Columns: time at 490 px and rate at 620 px, eight pixels a character.
  const QString expected =
      "                                   Report date: 6/1/04\r\n"
      "                                      Ravell Report\r\n"
      "                         Data for period from 5/12/04 to 5/13/04\r\n"
      "                  Data grouping order: Year, Month, Day, Project, Task\r\n"
      "Your report description\r\n"
      "                                                             Spent time      Rate\r\n"
      "2004\r\n"
      "May\r\n"
      "12\r\n"
      "P\r\n"
      "A\r\n"
      " From 9:00:00 To 9:00:00                                     01:00:00        36.00\r\n"
      " From 10:00:00 To 10:00:00                                   00:30:09        18.09\r\n"
      "Task subtotal:                                               01:30:09        54.09\r\n"
      "B\r\n"
      " From 9:00:00 To 9:00:00                                     00:10:00        6.00\r\n"
      "Task subtotal:                                               00:10:00        6.00\r\n"
      "Project subtotal:                                            01:40:09        60.09\r\n"
      "Day subtotal:                                                01:40:09        60.09\r\n"
      "13\r\n"
      "Q\r\n"
      "A\r\n"
      " From 9:00:00 To 9:00:00                                     00:01:00        0.60\r\n"
      "Task subtotal:                                               00:01:00        0.60\r\n"
      "Project subtotal:                                            00:01:00        0.60\r\n"
      "Day subtotal:                                                00:01:00        0.60\r\n"
      "Month subtotal:                                              01:41:09        60.69\r\n"
      "Year subtotal:                                               01:41:09        60.69\r\n"
      "Report summary:                                              01:41:09        60.69\r\n"
      "                                         Page: 1\r\n";
  // Comparing the whole text checks order, indentation and every subtotal at once; moving any
  // element shifts this string.
  EXPECT_EQ(ReportToText(document), expected);
}

TEST_F(ReportTest, ShortDateFormatHasNoLevelFourAndFive) {
  // Two rates within one task would be groups of level 4 if it printed.
  Load({{{2004, 5, 12}, "P", "A", "1:00:00"},
        {{2004, 5, 12}, "P", "A", "0:30:00", "9:00:00", 7200},
        {{2004, 5, 13}, "P", "A", "0:15:00"}});
  // The short date form makes the date a single level, so the levels run date, project, task, and
  // the fourth and fifth band pairs must not print.
  analysis_.grouping().RadioDateShortClick();
  Apply();
  const ReportDocument document = Generate();
  const QStringList bands = Bands(document);
  // The footer band names use a lowercase "level", exactly as the report spells them.
  for (const char* hidden : {"GroupLevel4", "GroupLevel5", "GroupTotallevel4", "GroupTotallevel5"})
    EXPECT_FALSE(bands.contains(QLatin1String(hidden))) << hidden;
  EXPECT_EQ(Texts(document, "GroupLevel1Title"), (QStringList{"5/12/04", "5/13/04"}));
  EXPECT_EQ(Texts(document, "GroupLevel3Title"), (QStringList{"A", "A"}));
  EXPECT_EQ(Texts(document, "GroupTotalLevel1Title"),
            (QStringList{"Date subtotal:", "Date subtotal:"}));
  EXPECT_EQ(Texts(document, "GroupTotalLevel2Title"),
            (QStringList{"Project subtotal:", "Project subtotal:"}));
  EXPECT_EQ(Texts(document, "GroupTotalLevel3Title"),
            (QStringList{"Task subtotal:", "Task subtotal:"}));
  EXPECT_EQ(Texts(document, "GroupLevel3Time"), (QStringList{"01:30:00", "00:15:00"}));
  // Task A on the first date is 1 h at 36.00 plus 0:30 at rate 7200, that is 1800 s at two cents
  // or 36.00, giving 72.00. On the second date, 0:15 gives 9.00.
  EXPECT_EQ(Texts(document, "GroupLevel3Rate"), (QStringList{"72.00", "9.00"}));
}

TEST_F(ReportTest, MonthAtLevelOneAndLongTotals) {
  // Five days of 20 hours: a grand total of 360,000 s.
  Load({{{2004, 5, 10}, "P", "A", "20:00:00"},
        {{2004, 5, 11}, "P", "A", "20:00:00"},
        {{2004, 5, 12}, "P", "A", "20:00:00"},
        {{2004, 6, 1}, "P", "A", "20:00:00"},
        {{2005, 6, 2}, "P", "A", "20:00:00"}});
  analysis_.grouping().SortTreeDragDrop(1, 0);  // Month, Year, Day, Project, Task
  Apply();
  const ReportDocument document = Generate();
  // Level 1 groups merge months across years. May holds three days of 2004, and June holds one day
  // of 2004 and one of 2005, which is why level 2 lists 2004 twice.
  EXPECT_EQ(Texts(document, "GroupLevel1Title"), (QStringList{"May", "June"}));
  EXPECT_EQ(Texts(document, "GroupLevel2Title"), (QStringList{"2004", "2004", "2005"}));
  EXPECT_EQ(Texts(document, "GroupTotalLevel1Title"),
            (QStringList{"Month subtotal:", "Month subtotal:"}));
  // 60 h for May and 40 h for June. The summary prints 100:00:00 in full; hours past a day do not
  // wrap.
  EXPECT_EQ(Texts(document, "GroupLevel1Time"), (QStringList{"60:00:00", "40:00:00"}));
  EXPECT_EQ(Texts(document, "SummaryTime"), QStringList{"100:00:00"});
  EXPECT_EQ(Texts(document, "SummaryRate"), QStringList{"3600.00"});
}

TEST_F(ReportTest, SelectedDayNodeLimitsTheReport) {
  Load({{{2004, 5, 12}, "P", "A", "1:00:00"},
        {{2004, 5, 13}, "P", "A", "2:00:00"},
        {{2004, 5, 13}, "Q", "B", "0:30:00"},
        {{2004, 5, 14}, "P", "A", "4:00:00"}});
  Apply();
  const DataTreeModel& tree = analysis_.tree();
  // Walks from node 0 down the first child twice to the month node; the ASSERT on the day's text
  // guards the index that follows.
  const int may = tree.Children(tree.Children(0)[0])[0];
  const int day13 = tree.Children(may)[1];
  ASSERT_EQ(tree.Text(day13), "13");
  // Selecting a day node limits the report to that day's records and turns the info label into a
  // single-date line.
  analysis_.CustomLogTreeChange(day13);
  const ReportDocument document = Generate();
  EXPECT_EQ(Texts(document, "GroupLevel3Title"), QStringList{"13"});
  // The two records of the thirteenth, 2:00 and 0:30, sum to 02:30:00; the other days are left
  // out.
  EXPECT_EQ(Texts(document, "DetailsTime"), (QStringList{"02:00:00", "00:30:00"}));
  EXPECT_EQ(Texts(document, "SummaryTime"), QStringList{"02:30:00"});
  EXPECT_EQ(Texts(document, "InfoLabel"), (QStringList{"Data for date 5/13/04",
                                                       "Data grouping order: Year, Month, Day, "
                                                       "Project, Task"}));
}

TEST_F(ReportTest, NoRecordInScopeStillPrintsTheFrame) {
  Load({{{2004, 5, 12}, "P", "A"}});
  FilterSettings settings;
  // A task filter that matches no record leaves the display log empty.
  settings.tasks = true;
  settings.tasks_text = "nothing like it";
  Apply(settings);
  ASSERT_EQ(tables_.display_log.record_count(), 0);
  const ReportDocument document = Generate();
  ASSERT_EQ(document.pages.size(), 1u);
  // With no records only the frame prints: no group or detail bands, but the summary with zero
  // totals.
  EXPECT_EQ(document.pages[0].Bands(),
            (QStringList{"PageHeaderBand1", "TitleBand1", "Info", "Description", "QRColummnHeader",
                         "Summary", "PageFooterBand1"}));
  EXPECT_EQ(Texts(document, "SummaryTime"), QStringList{"00:00:00"});
  EXPECT_EQ(Texts(document, "SummaryRate"), QStringList{"0.00"});
  EXPECT_EQ(Texts(document, "FooterExp"), QStringList{" Page: 1"});
}

TEST_F(ReportTest, GenerateLeavesDisplayLogAsItWas) {
  Load({{{2004, 5, 12}, "P", "A"}, {{2004, 5, 13}, "P", "A"}, {{2004, 5, 14}, "Q", "B"}});
  Apply();
  // The group view of project P of 13 May: by start time over that day.
  const DataTreeModel& tree = analysis_.tree();
  const int may = tree.Children(tree.Children(0)[0])[0];
  analysis_.CustomLogTreeChange(tree.Children(may)[1]);
  RecordTable& display = tables_.display_log;
  // Snapshot of the display log's order, visible records and current record. Generate works over
  // the same tables, so each part is compared afterwards.
  const QString order = display.order();
  const std::vector<int> view = display.ViewRecords();
  // Moving to the last record makes the current position differ from the default, so a reset would
  // be noticed.
  display.Last();
  const int current = display.Current();
  int changes = 0;
  // Counts change notifications from the display log while the report is generated.
  const int listener = display.AddListener([&] { ++changes; });

  Generate();
  EXPECT_EQ(display.order(), order);
  EXPECT_EQ(display.ViewRecords(), view);
  EXPECT_EQ(display.Current(), current);
  // At most one notification is allowed for the whole generation.
  EXPECT_LE(changes, 1);

  // A preview that fails still puts the view back.
  ReportGenerator generator(report_, analysis_, clock_);
  // The preview callback throws. The Error must propagate out of GenerateReportClick, while order,
  // view and control state are still put back. The settings step is passed as null here.
  EXPECT_THROW(generator.GenerateReportClick(
                   nullptr, [](const ReportDocument&) { throw Error("no printer"); }),
               Error);
  EXPECT_EQ(display.order(), order);
  EXPECT_EQ(display.ViewRecords(), view);
  EXPECT_FALSE(display.controls_disabled());

  // A settings page that refuses stops before anything changes.
  changes = 0;
  // A settings callback that returns false makes GenerateReportClick return false without a single
  // change notification.
  EXPECT_FALSE(generator.GenerateReportClick([] { return false; }, nullptr));
  EXPECT_EQ(changes, 0);
  // The listener captures changes by reference, so it is removed before that local goes out of
  // scope.
  display.RemoveListener(listener);
}

TEST_F(ReportTest, PageBreaksRepeatHeadersAndNeverSplitBands) {
  // 28 days × 3 tasks of 20 minutes give 84 detail lines and 28:00:00 in all, enough for at least
  // three pages.
  for (int day = 1; day <= 28; ++day)
    for (const char* task : {"A", "B", "C"})
      testing::AppendLogRecord(tables_.log_records, QDate(2004, 2, day), "9:00:00", "0:20:00", "P",
                               task, 3600);
  tables_.log_records.BuildOrders();
  Apply();
  const ReportDocument document = Generate();
  ASSERT_GE(document.pages.size(), 3u);
  const QSizeF page = document.page_size;
  const qreal margin = 10 / 25.4 * 96;
  for (size_t i = 0; i < document.pages.size(); ++i) {
    const QStringList bands = document.pages[i].Bands();
    EXPECT_EQ(bands.first(), "PageHeaderBand1");
    // On the first page the column header follows the page header, title, info and description, at
    // index 4. On every later page it comes right after the page header.
    EXPECT_EQ(bands[i == 0 ? 4 : 1], "QRColummnHeader") << "page " << i + 1;
    EXPECT_EQ(bands.last(), "PageFooterBand1");
    EXPECT_EQ(document.pages[i].Texts("FooterExp"),
              QStringList{QStringLiteral(" Page: %1").arg(i + 1)});
    for (const ReportItem& item : document.pages[i].items) {
      if (item.kind != ReportItem::Kind::kBand) continue;
      // Bands, not only texts, must lie wholly within the top and bottom margins, so no band is
      // cut across a page break.
      EXPECT_GE(item.rect.top(), margin - 1e-6);
      EXPECT_LE(item.rect.bottom(), page.height() - margin + 1e-6) << item.band.toStdString();
    }
  }
  EXPECT_EQ(Texts(document, "DetailsTime").size(), 84);
  EXPECT_EQ(Texts(document, "SummaryTime"), QStringList{"28:00:00"});
}

TEST_F(ReportTest, HiddenBandsAndParkedElementsStillCount) {
  Load({{{2004, 5, 12}, "P", "A", "1:00:00"}, {{2004, 5, 12}, "P", "B", "2:00:00"}});
  Apply();
  // A zero height hides the band, yet the detail records still feed every subtotal.
  report_.Band("Details")->height = 0;
  // Turns off group level 5, so its header band does not print.
  report_.SetReportGroup(5, false);
  // kHiddenPosition parks an element off the report. Its text disappears, but the totals it would
  // show still count elsewhere.
  for (const char* name : {"QRTimeText", "GroupLevel4Time", "SummaryTime"})
    report_.Element(name)->top = kHiddenPosition;
  const ReportDocument document = Generate();
  const QStringList bands = Bands(document);
  EXPECT_FALSE(bands.contains("Details"));
  EXPECT_FALSE(bands.contains("GroupLevel5"));
  EXPECT_TRUE(Texts(document, "QRTimeText").isEmpty());
  EXPECT_TRUE(Texts(document, "GroupLevel4Time").isEmpty());
  EXPECT_TRUE(Texts(document, "SummaryTime").isEmpty());
  EXPECT_EQ(Texts(document, "QRRateText"), QStringList{"Rate"});
  // 1 h + 2 h on the day level is 03:00:00, and 10,800 s at a cent a second is 108.00.
  EXPECT_EQ(Texts(document, "GroupLevel3Time"), QStringList{"03:00:00"});
  EXPECT_EQ(Texts(document, "SummaryRate"), QStringList{"108.00"});
}

TEST_F(ReportTest, PageTextsSubtotalOnlyAndStretchingLabels) {
  Load({{{2004, 5, 12}, "P", "A", "1:00:00"}, {{2004, 5, 12}, "Q", "A", "2:00:00"}});
  Apply();
  // The header expression is built from a title and three switches; the expected text shows them
  // adding page number, report date and time.
  report_.Element("HeaderExp")->expression = BuildHeaderExpression({"Weekly", true, true, true});
  // "Subtotal only" on the project level: the footer is headed by the value.
  report_.Element("GroupTotalLevel4Title")->flag = 1;
  // The project header band is hidden too, so each project's name appears only in its footer
  // title.
  report_.Band("GroupLevel4")->height = 0;
  // A CRLF-separated caption: each line prints as a text of its own.
  report_.Element("DescriptionLabel")->caption = "one\r\ntwo\r\nthree";
  const ReportDocument document = Generate();
  EXPECT_EQ(Texts(document, "HeaderExp"),
            QStringList{"Weekly Page: 1 Report date: 6/1/04 2:05 PM"});
  EXPECT_EQ(Texts(document, "GroupTotalLevel4Title"), (QStringList{"P", "Q"}));
  EXPECT_TRUE(Texts(document, "GroupLevel4Title").isEmpty());
  EXPECT_EQ(Texts(document, "DescriptionLabel"), (QStringList{"one", "two", "three"}));
  // The description band grows by the two extra lines.
  const ReportBand& description = *report_.Band("Description");
  for (const ReportItem& item : document.pages[0].items) {
    if (item.kind == ReportItem::Kind::kBand && item.band == "Description") {
      // Expects the band to exceed its designed height by more than 13 px for each extra line.
      EXPECT_GT(item.rect.height(), description.height + 2 * 13);
    }
  }
}

// A band taller than what is left of a page continues on the next one, its
// label's lines split between the pages; neither a long description nor a
// huge interval loses a line or prints over the page footer.
TEST_F(ReportTest, TallBandsContinueOnTheNextPage) {
  Load({{{2004, 5, 12}, "P", "A", "1:00:00"},
        {{2004, 5, 12}, "P", "B", "0:30:00"},
        {{2004, 5, 13}, "Q", "A", "0:15:00"}});
  Apply();
  // Each case pairs a description length with a report interval. The 100 and 70 line cases exceed
  // a page, and the intervals run from 0 to 999.
  const struct {
    int description_lines;
    int interval;
  } cases[] = {{100, 10}, {3, 500}, {3, 999}, {70, 999}, {40, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.description_lines << " lines, interval " << c.interval);
    QStringList description;
    for (int i = 1; i <= c.description_lines; ++i) description << QStringLiteral("Line %1").arg(i);
    // Goes through the settings page, so the values are checked and applied as a user's would be.
    ApplySettings([&](ReportPageValues& v) {
      v.report_interval = QString::number(c.interval);
      v.description_memo = description.join('\n');
    });
    const ReportDocument document = Generate();
    EXPECT_EQ(Texts(document, "DescriptionLabel"), description);
    EXPECT_EQ(Texts(document, "DetailsTime"), (QStringList{"01:00:00", "00:30:00", "00:15:00"}));
    EXPECT_EQ(Texts(document, "GroupLevel5Title"), (QStringList{"A", "B", "A"}));
    EXPECT_EQ(Texts(document, "GroupTotalLevel1Title"), QStringList{"Year subtotal:"});
    EXPECT_EQ(Texts(document, "SummaryTime"), QStringList{"01:45:00"});
    EXPECT_EQ(Texts(document, "QRTitleText"), QStringList{"Ravell Report"});
    ExpectSoundPages(document);
    // Only the cases over 60 lines exceed a page here, and their label must print on exactly two
    // pages.
    if (c.description_lines > 60) {
      // Split: its lines run to the bottom of one page and on at the next.
      int pages = 0;
      for (const LaidOutPage& page : document.pages)
        pages += page.Texts("DescriptionLabel").isEmpty() ? 0 : 1;
      EXPECT_EQ(pages, 2);
    }
  }
}

// Names longer than their element are cut with an ellipsis where they print,
// also a "subtotal only" name before its time figure; the text save keeps
// them whole.
TEST_F(ReportTest, LongNamesAreElidedToTheirElement) {
  // 132 and 155 characters long, far wider than their elements.
  const QString project = QStringLiteral("Project ") + QString(120, 'P') + QStringLiteral(" end");
  const QString task = QStringLiteral("Task ") + QString(150, 'W');
  Load({{{2004, 5, 12}, project, task, "1:00:00"}});
  Apply();
  report_.Element("GroupTotalLevel4Title")->flag = 1;  // subtotal only
  report_.Band("GroupLevel4")->height = 0;
  const ReportDocument document = Generate();
  ExpectSoundPages(document);
  for (const char* element : {"GroupLevel5Title", "GroupTotalLevel4Title"}) {
    SCOPED_TRACE(element);
    const QStringList texts = Texts(document, element);
    ASSERT_EQ(texts.size(), 1);
    // U+2026, the horizontal ellipsis, marks where a name is cut. More than 20 characters must
    // remain, so the cut is not down to a stub.
    EXPECT_TRUE(texts[0].endsWith(QChar(0x2026)));
    EXPECT_GT(texts[0].size(), 20);
  }
  const QString printed = Texts(document, "GroupTotalLevel4Title")[0];
  // Dropping the ellipsis leaves a prefix of the full project name, so the cut keeps the start.
  EXPECT_TRUE(project.startsWith(printed.chopped(1)));
  // Before the time figure at 490 px: the subtotal text ends at 475.
  EXPECT_LE(Advance(printed, report_.Element("GroupTotalLevel4Title")->font), 475);
  // The text save writes the full names, with no ellipsis anywhere.
  const QString text = ReportToText(document);
  EXPECT_TRUE(text.contains(project));
  EXPECT_TRUE(text.contains(task));
  EXPECT_FALSE(text.contains(QChar(0x2026)));
}

// The headers and footers a page holds, in order, as level and title text.
struct PrintedBand {
  QString band;
  QString title;
  bool continued;
};
// Walks each page's items in order. A band item opens an entry, and any later item whose element
// name ends in Title sets that entry's title, so a band with several titles keeps the last. Titles
// before a page's first band are dropped.
std::vector<std::vector<PrintedBand>> PrintedBands(const ReportDocument& document) {
  std::vector<std::vector<PrintedBand>> pages;
  for (const LaidOutPage& page : document.pages) {
    pages.emplace_back();
    for (const ReportItem& item : page.items) {
      if (item.kind == ReportItem::Kind::kBand)
        pages.back().push_back({item.band, QString(), item.continued});
      else if (item.element.endsWith("Title") && !pages.back().empty())
        pages.back().back().title = item.text;
    }
  }
  return pages;
}

// The level, 1 to kReportLevels, of a group header band found by its name, or 0 for any other
// band. The 0 serves as false in the test's if.
int HeaderLevel(const QString& band) {
  for (int level = 1; level <= kReportLevels; ++level)
    if (band == QuickReport::GroupHeaderName(level)) return level;
  return 0;
}

// The level of a group footer band by its name, or 0 for any other band.
int FooterLevel(const QString& band) {
  for (int level = 1; level <= kReportLevels; ++level)
    if (band == QuickReport::GroupFooterName(level)) return level;
  return 0;
}

// No page ends with group headings whose first line is on the next page, and
// a page that begins inside groups repeats their headers, marked. The
// description's length moves every page break through the groups.
TEST_F(ReportTest, GroupHeadersKeepWithTheirFirstLineAndRepeatWhenContinued) {
  // Days 1 to 12 for projects P and Q with tasks A and B, leaving out task B on days divisible by
  // 3: 8 × 4 + 4 × 2 = 40 records. Odd days fall in March and even days in February, since the
  // month is 2 + day % 2.
  for (int day = 1; day <= 12; ++day)
    for (const char* project : {"P", "Q"})
      for (const char* task : {"A", "B"})
        if (day % 3 != 0 || QLatin1String(task) == QLatin1String("A"))
          testing::AppendLogRecord(tables_.log_records, QDate(2004, 2 + day % 2, day), "9:00:00",
                                   "0:20:00", project, task, 3600);
  tables_.log_records.BuildOrders();
  Apply();
  int continued_pages = 0;
  // Each extra description line pushes every later band down, so the 45 runs place page breaks at
  // many different points in the group tree.
  for (int lines = 1; lines <= 45; ++lines) {
    SCOPED_TRACE(::testing::Message() << lines << " description lines");
    report_.Element("DescriptionLabel")->caption = QStringList(lines, "Line").join("\r\n");
    const ReportDocument document = Generate();
    ASSERT_GE(document.pages.size(), 2u);
    ExpectSoundPages(document);
    EXPECT_EQ(Texts(document, "DetailsTime").size(), 40);

    // Title of the open group at each level, null when the level is closed. It carries over from
    // page to page to tell which headers the next page must repeat.
    std::array<QString, kReportLevels> open;  // title of each open group
    const auto pages = PrintedBands(document);
    for (size_t p = 0; p < pages.size(); ++p) {
      SCOPED_TRACE(::testing::Message() << "page " << p + 1);
      const std::vector<PrintedBand>& bands = pages[p];
      // The open groups' headers come right after the column header.
      QStringList expected, repeated;
      if (p > 0)
        for (const QString& title : open)
          if (!title.isNull()) expected << title + ContinuedSuffix();
      size_t i = 0;
      while (i < bands.size() && IsPageFurniture(bands[i].band)) ++i;
      // The continued headers must be the first bands after the furniture, one for each open
      // group.
      for (; i < bands.size() && bands[i].continued; ++i) repeated << bands[i].title;
      EXPECT_EQ(repeated, expected);
      continued_pages += repeated.isEmpty() ? 0 : 1;
      for (; i < bands.size(); ++i) {
        EXPECT_FALSE(bands[i].continued);
        if (const int level = HeaderLevel(bands[i].band)) {
          open[level - 1] = bands[i].title;
          // A header is followed on its page by a deeper header or its line.
          ASSERT_LT(i + 1, bands.size());
          const QString& next = bands[i + 1].band;
          EXPECT_TRUE(HeaderLevel(next) > level || next == "Details") << next.toStdString();
        }
        if (const int level = FooterLevel(bands[i].band))
          for (int deeper = level; deeper <= kReportLevels; ++deeper) open[deeper - 1] = QString();
      }
    }
  }
  // Over all 45 layouts, more than 20 pages must begin inside groups, so the repeat rule is truly
  // exercised.
  EXPECT_GT(continued_pages, 20);
}

// The HTML document as its rows: each row's class and its cells' texts, read
// back with an XML reader (the document is well-formed).
struct HtmlRow {
  QString cls;
  QStringList cells;
};
// The parts of the HTML the tests compare, filled by ReadHtml.
struct HtmlDocument {
  QString title;
  QStringList header;  // the title block's texts
  std::vector<HtmlRow> rows;
  int tables = 0;
  // Class names that start a rule at the beginning of a line in the style element.
  QStringList styled_classes;
};

// Parses with QXmlStreamReader, so the HTML must be well-formed XML. Character data builds up in
// text, which is cleared when a cell, heading, paragraph or title opens. A br adds a newline, so
// multi-line cells come back joined by newlines. A cell goes to the latest row; a cell before any
// row is dropped.
HtmlDocument ReadHtml(const QString& html) {
  HtmlDocument doc;
  QXmlStreamReader xml(html);
  QString text;
  bool in_header = false;
  while (!xml.atEnd()) {
    xml.readNext();
    const QString name = xml.name().toString();
    if (xml.isStartElement()) {
      if (name == "header") in_header = true;
      if (name == "table") ++doc.tables;
      if (name == "tr") doc.rows.push_back({xml.attributes().value("class").toString(), {}});
      if (name == "td" || name == "th" || name == "h1" || name == "p" || name == "title")
        text.clear();
      if (name == "br") text += '\n';
    } else if (xml.isCharacters()) {
      text += xml.text();
    } else if (xml.isEndElement()) {
      if (name == "header") in_header = false;
      if (name == "title") doc.title = text;
      if ((name == "h1" || name == "p") && in_header) doc.header << text;
      if ((name == "td" || name == "th") && !doc.rows.empty()) doc.rows.back().cells << text;
      if (name == "style") {
        // Matches a class selector at a line's start; for example ".GroupLevel4 {" captures
        // GroupLevel4.
        static const QRegularExpression rule(QStringLiteral("^\\.(\\w+) \\{"),
                                             QRegularExpression::MultilineOption);
        for (auto it = rule.globalMatch(text); it.hasNext();)
          doc.styled_classes << it.next().captured(1);
      }
      // Clears after style and title so their content cannot run into the next text collected.
      if (name == "style" || name == "title") text.clear();
    }
  }
  // A parse error means the HTML is not well-formed; the message gives the reader's line.
  EXPECT_FALSE(xml.hasError()) << xml.errorString().toStdString() << " at line "
                               << xml.lineNumber();
  return doc;
}

// One semantic document: the title block, then one table of group header,
// detail, subtotal and summary rows, whatever the pages; names escaped, a raw
// byte shown as the replacement character.
TEST_F(ReportTest, HtmlIsOneTableOfGroupsDetailsAndSubtotals) {
  // Project names with markup characters and quotes, and one read from file text with a raw byte,
  // test escaping and the replacement character.
  Load({{{2004, 5, 12}, "<b>&co \"x\"", "A", "1:00:00"},
        {{2004, 5, 12}, "<b>&co \"x\"", "A", "0:30:09", "10:00:00"},
        {{2004, 5, 13}, FromFileText("Caf\xE9"), "B", "0:10:00"}});
  Apply();
  // 70 description lines spread the report over at least two pages, yet the HTML must still be one
  // table.
  report_.Element("DescriptionLabel")->caption = QStringList(70, "Long description").join("\r\n");
  const ReportDocument document = Generate();
  ASSERT_GE(document.pages.size(), 2u);  // pages do not show in the document
  const QString html = ReportToHtml(document, "Ravell <Report>");
  // No absolute positioning: the HTML flows and does not copy the page layout.
  EXPECT_FALSE(html.contains("position: absolute"));
  const HtmlDocument doc = ReadHtml(html);
  EXPECT_EQ(doc.title, "Ravell <Report>");
  ASSERT_EQ(doc.header.size(), 3);
  EXPECT_EQ(doc.header[0], "Ravell Report");
  EXPECT_EQ(doc.header[1],
            "Data for period from 5/12/04 to 5/13/04\nData grouping order: Year, Month, Day, "
            "Project, Task");
  // 70 caption lines joined by br give 69 newlines.
  EXPECT_EQ(doc.header[2].count('\n'), 69);
  EXPECT_EQ(doc.tables, 1);

  const QString cafe = QStringLiteral("Caf") + QChar(0xFFFD);
  // The second day's project closes with subtotals of 00:10:00. Month, year and summary add
  // 01:30:09 + 00:10:00 = 01:40:09 and 54.09 + 6.00 = 60.09. Each class names the row kind, level
  // and band as the report spells it.
  const std::vector<std::pair<const char*, QStringList>> expected = {
      {"column-header QRColummnHeader", {"", "Spent time", "Rate"}},
      {"group-header level1 GroupLevel1", {"2004"}},
      {"group-header level2 GroupLevel2", {"May"}},
      {"group-header level3 GroupLevel3", {"12"}},
      {"group-header level4 GroupLevel4", {"<b>&co \"x\""}},
      {"group-header level5 GroupLevel5", {"A"}},
      {"detail Details", {"From 9:00:00 To 9:00:00", "01:00:00", "36.00"}},
      {"detail Details", {"From 10:00:00 To 10:00:00", "00:30:09", "18.09"}},
      {"subtotal level5 GroupTotallevel5", {"Task subtotal:", "01:30:09", "54.09"}},
      {"subtotal level4 GroupTotallevel4", {"Project subtotal:", "01:30:09", "54.09"}},
      {"subtotal level3 GroupTotalLevel3", {"Day subtotal:", "01:30:09", "54.09"}},
      {"group-header level3 GroupLevel3", {"13"}},
      {"group-header level4 GroupLevel4", {cafe}},
      {"group-header level5 GroupLevel5", {"B"}},
      {"detail Details", {"From 9:00:00 To 9:00:00", "00:10:00", "6.00"}},
      {"subtotal level5 GroupTotallevel5", {"Task subtotal:", "00:10:00", "6.00"}},
      {"subtotal level4 GroupTotallevel4", {"Project subtotal:", "00:10:00", "6.00"}},
      {"subtotal level3 GroupTotalLevel3", {"Day subtotal:", "00:10:00", "6.00"}},
      {"subtotal level2 GroupTotalLevel2", {"Month subtotal:", "01:40:09", "60.09"}},
      {"subtotal level1 GroupTotalLevel1", {"Year subtotal:", "01:40:09", "60.09"}},
      {"summary Summary", {"Report summary:", "01:40:09", "60.09"}},
  };
  ASSERT_EQ(doc.rows.size(), expected.size());
  for (size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(doc.rows[i].cls, expected[i].first) << "row " << i;
    EXPECT_EQ(doc.rows[i].cells, expected[i].second) << "row " << i;
  }
  // The report's formats in a stylesheet: the silver project level, fonts.
  for (const char* cls : {"GroupLevel4", "GroupLevel1Title", "DetailsExp", "SummaryTime"})
    EXPECT_TRUE(doc.styled_classes.contains(cls)) << cls;
  EXPECT_TRUE(html.contains(".GroupLevel4 { background: #c0c0c0; }"));
  EXPECT_TRUE(html.contains(QRegularExpression("\\.DetailsExp \\{[^}]*padding-left: 10px;")));

  // A hidden column leaves the table.
  for (const char* name : {"QRTimeText", "DetailsTime", "SummaryTime"})
    report_.Element(name)->top = kHiddenPosition;
  for (int level = 1; level <= kReportLevels; ++level)
    report_.Element(QuickReport::LevelTimeName(level))->top = kHiddenPosition;
  const HtmlDocument narrow = ReadHtml(ReportToHtml(Generate(), "Ravell Report"));
  for (const HtmlRow& row : narrow.rows) {
    if (!row.cls.startsWith("group-header")) {
      EXPECT_EQ(row.cells.size(), 2) << row.cls.toStdString();
    }
  }
  // The summary keeps its label and rate, 60.09.
  EXPECT_EQ(narrow.rows.back().cells, (QStringList{"Report summary:", "60.09"}));
}

TEST_F(ReportTest, EarningsFollowTheLocaleWithoutGrouping) {
  // Rate 99999 for 10 hours: 999.99 an hour × 10 = 9999.90, large enough that a grouping separator
  // would show.
  Load({{{2004, 5, 12}, "P", "A", "10:00:00", "9:00:00", 99999}});
  Apply();
  // The default locale is restored before any check, so it does not carry into later tests.
  const QLocale saved;
  QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
  const ReportDocument document = Generate();
  QLocale::setDefault(saved);
  // German decimals use a comma, and no thousands separator appears.
  EXPECT_EQ(Texts(document, "SummaryRate"), QStringList{"9999,90"});
  // Year titles get no locale grouping either.
  EXPECT_EQ(Texts(document, "GroupLevel1Title"), QStringList{"2004"});
}

TEST_F(ReportTest, PagesOverTheCopiedRecordsAreThoseOfARecordByRecordCopy) {
  // A random history; the second table gets its DisplayLog the plain way.
  ReporterTables plain;
  // A fixed seed makes the history the same on every run.
  std::mt19937 random(99);
  // Returns a value in 0 to n−1 from the generator.
  const auto pick = [&random](int n) {
    return static_cast<int>(random() % static_cast<unsigned>(n));
  };
  // Names that differ only by case or hold non-ASCII letters test the copy's sort order.
  const QStringList projects = {"Alpha", "alpha", "Beta", "\u00e9t\u00e9"};
  const QStringList names = {"Plan", "review", "Write the long report of the year"};
  for (int i = 0; i < 400; ++i) {
    const QDate date = QDate(2003, 11, 1).addDays(pick(120));
    const QString start =
        QStringLiteral("%1:%2:00").arg(pick(24)).arg(pick(60), 2, 10, QChar(u'0'));
    const QString delta = QStringLiteral("%1:%2:%3")
                              .arg(pick(3))
                              .arg(pick(60), 2, 10, QChar(u'0'))
                              .arg(pick(60), 2, 10, QChar(u'0'));
    const QString project = projects[pick(projects.size())], name = names[pick(names.size())];
    const int rate = 100 * pick(40);
    // Each generated record is appended identically to both logs.
    for (RecordTable* log : {&tables_.log_records, &plain.log_records})
      testing::AppendLogRecord(*log, date, start, start, delta, project, name, rate);
  }
  tables_.log_records.BuildOrders();
  plain.log_records.BuildOrders();
  // Runs the expanded and then the short date grouping; the short click comes before the second
  // Apply.
  for (const bool short_form : {false, true}) {
    SCOPED_TRACE(short_form ? "short" : "expanded");
    if (short_form) analysis_.grouping().RadioDateShortClick();
    Apply();
    // Generate fills tables_.display_log through the analysis. The plain table is filled record by
    // record, ordered by the same grouping key.
    Generate();
    plain.display_log.Clear();
    plain.display_log.DefineOrder(kCustom, analysis_.grouping().Key().fields);
    CopyToDisplayLogRecordByRecord(plain.log_records, plain.display_log);
    for (RecordTable* display : {&tables_.display_log, &plain.display_log}) {
      // Both logs get the custom order and no range, so the layouts can differ only if the copied
      // records do.
      display->SetOrder(kCustom);
      display->CancelRange();
    }
    const ReportDocument fast = LayOutReport(report_, tables_.display_log, clock_);
    const ReportDocument expected = LayOutReport(report_, plain.display_log, clock_);
    ASSERT_EQ(fast.pages.size(), expected.pages.size());
    // More than five pages, so page breaks fall in many places.
    EXPECT_GT(fast.pages.size(), 5u);
    for (size_t p = 0; p < fast.pages.size(); ++p) {
      ASSERT_EQ(fast.pages[p].Texts(), expected.pages[p].Texts()) << "page " << p + 1;
      ASSERT_EQ(fast.pages[p].Bands(), expected.pages[p].Bands()) << "page " << p + 1;
    }
    EXPECT_EQ(ReportToText(fast), ReportToText(expected));
  }
}

// Classic family names map to Liberation Sans whatever their case, while an installed family
// passes through unchanged.
TEST(ReportFontTest, ClassicNamesPrintWithMetricCompatibleFonts) {
  EXPECT_EQ(ResolveFontFamily("Arial"), "Liberation Sans");
  EXPECT_EQ(ResolveFontFamily("ms sans serif"), "Liberation Sans");
  EXPECT_EQ(ResolveFontFamily("DejaVu Serif"), "DejaVu Serif");
  ReportFont arial;
  arial.bold = true;
  // QFontInfo reports the font actually matched, so this also checks that the family is installed
  // and that bold survives.
  EXPECT_EQ(QFontInfo(ResolveFont(arial)).family(), "Liberation Sans");
  EXPECT_TRUE(QFontInfo(ResolveFont(arial)).bold());
}

// The font dialog opens on the installed family a classic name prints with,
// in its style and size; OK without a change gives the stored font back.
TEST(ReportFontTest, FontDialogOpensOnTheInstalledFontAndKeepsAnUnchangedOne) {
  const struct {
    const char* family;
    int size;
    bool bold, italic;
    const char* style;
  } cases[] = {
      {"Arial", 10, true, true, "Bold Italic"},
      {"MS Sans Serif", 8, false, false, "Regular"},
      {"Arial", 13, true, false, "Bold"},
      {"Arial", 10, false, true, "Italic"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.family << " " << c.style);
    ReportFont stored;
    stored.family = c.family;
    stored.point_size = c.size;
    stored.bold = c.bold;
    stored.italic = c.italic;
    stored.underline = true;
    // Underline and colour play no part in the start font's checks, yet they must come back
    // unchanged from FontDialogResult.
    stored.color = 0xff0000ff;
    const QFont start = FontDialogStart(stored);
    // The dialog starts on the installed family, not the classic name, with a style name that
    // matches the bold and italic flags.
    EXPECT_EQ(start.family(), "Liberation Sans");
    EXPECT_EQ(QFontInfo(start).family(), "Liberation Sans");
    EXPECT_EQ(start.styleName(), c.style);
    EXPECT_EQ(start.pointSize(), c.size);
    EXPECT_EQ(QFontInfo(start).bold(), c.bold);
    EXPECT_EQ(QFontInfo(start).italic(), c.italic);
    // OK with the start font unchanged returns the stored font exactly, classic family name
    // included.
    EXPECT_EQ(FontDialogResult(stored, start), stored);

    // A change keeps the classic name while the family stays.
    QFont bigger = start;
    bigger.setPointSize(c.size + 4);
    ReportFont expected = stored;
    expected.point_size = c.size + 4;
    // Changing only the size keeps the classic name, since the family is still the one it resolves
    // to.
    EXPECT_EQ(FontDialogResult(stored, bigger), expected);
    QFont other = start;
    other.setFamily("DejaVu Serif");
    other.setBold(!c.bold);
    expected = stored;
    expected.family = "DejaVu Serif";
    expected.bold = !c.bold;
    // Changing the family stores the new name along with the other changed attributes.
    EXPECT_EQ(FontDialogResult(stored, other), expected);
  }
}

TEST_F(ReportTest, ARawByteOfANameIsAReplacementInHtmlAndItselfInText) {
  Load({{{2004, 5, 12}, FromFileText("Caf\xE9"), "A"}});
  Apply();
  const ReportDocument document = Generate();
  QTemporaryDir dir;
  // The file extension picks the format: HTML and text saves of the same document.
  SaveReport(document, dir.filePath("r.html"), "Ravell Report");
  SaveReport(document, dir.filePath("r.txt"), "Ravell Report");
  QFile html(dir.filePath("r.html")), text(dir.filePath("r.txt"));
  ASSERT_TRUE(html.open(QIODevice::ReadOnly) && text.open(QIODevice::ReadOnly));
  // Checks for the replacement character's UTF-8 bytes after the name's start.
  EXPECT_TRUE(html.readAll().contains("Caf\xEF\xBF\xBD"));  // HTML must be UTF-8
  // The text save writes the name's raw byte back unchanged.
  EXPECT_TRUE(text.readAll().contains("Caf\xE9"));
}

TEST_F(ReportTest, RenderersEscapeAndSave) {
  Load({{{2004, 5, 12}, "<b>&co", "A"}});
  Apply();
  const ReportDocument document = Generate();
  const QString html = ReportToHtml(document, "Ravell Report");
  // Markup in a name is escaped as entities, and no raw b tag appears anywhere.
  EXPECT_TRUE(html.contains("&lt;b&gt;&amp;co"));
  EXPECT_FALSE(html.contains("<b>"));

  QTemporaryDir dir;
  // One document saved as PDF, HTML and text, the extension selecting the renderer each time.
  for (const char* name : {"r.pdf", "r.html", "r.txt"})
    SaveReport(document, dir.filePath(name), "Ravell Report");
  QFile pdf(dir.filePath("r.pdf"));
  ASSERT_TRUE(pdf.open(QIODevice::ReadOnly));
  const QByteArray bytes = pdf.readAll();
  EXPECT_TRUE(bytes.startsWith("%PDF"));
  // Counts page objects under each separator that can follow "/Type /Page", so "/Type /Pages" is
  // not counted; the one-record report is one page.
  EXPECT_EQ(bytes.count("/Type /Page\n") + bytes.count("/Type /Page\r") +
                bytes.count("/Type /Page/") + bytes.count("/Type /Page "),
            1);
  QFile text(dir.filePath("r.txt"));
  ASSERT_TRUE(text.open(QIODevice::ReadOnly));
  // The text file holds ReportToText's output encoded as UTF-8.
  EXPECT_EQ(QString::fromUtf8(text.readAll()), ReportToText(document));
  // A path into a directory that does not exist must throw FileError.
  EXPECT_THROW(SaveReport(document, dir.filePath("missing/r.txt"), "x"), FileError);
}

}  // namespace
}  // namespace ravell
