/*
 * Tests ReportSettings, which copies a page of settings (ReportPageValues) into the bands and
 * elements of a QuickReport and reads them back. SetReportPage fills the page from the report for
 * a grouping key. ApplyReportPage writes the page into the report; it returns false and changes
 * nothing when a value is refused. Per-level settings go through the level tab chosen with
 * ReportDataTabsChange, so each test picks a tab before it edits level values. The fixture binds
 * the report's groups before it reads the page, and the tests rely on that order.
 */
#include "report/reportsettings.h"

#include <gtest/gtest.h>

#include "../support/recordingmessages.h"

namespace ravell {
namespace {

// Five field names, all five of which are grouping levels. The level tabs show the last one as
// Task.
const GroupingKey kFiveLevels{{"Year", "Month", "Day", "Project", "Name"}, 5};
// Five names, but only the first three are levels. Their tabs read Date, Project and Task.
const GroupingKey kDateLevels{{"RecordDate", "Project", "Name", "Rate", "Seconds"}, 3};

// ARGB values with full alpha.
constexpr QRgb kRed = 0xffff0000;
constexpr QRgb kWhite = 0xffffffff;

// A report bound to the default grouping and the page read back from it, as
// at start-up without a layout file.
class ReportSettingsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The data scope callback supplies the info label's caption at apply time, whatever the page
    // holds.
    settings_.SetDataScope([] { return QStringLiteral("Data for date 3/4/24"); });
    report_.BindReportGroups(kFiveLevels);
    settings_.SetReportPage(kFiveLevels);
  }

  ReportPageValues& Values() { return settings_.values(); }
  const ReportElement& Element(const char* name) { return *report_.Element(name); }
  const ReportBand& Band(const char* name) { return *report_.Band(name); }

  QuickReport report_;
  testing::RecordingMessages messages_;
  // Members are initialised in declaration order, so report_ and messages_ exist before settings_
  // binds to them.
  ReportSettings settings_{report_, messages_};
};

TEST_F(ReportSettingsTest, DefaultsAreReadFromTheFreshReport) {
  const ReportPageValues& v = Values();
  // The page holds its numbers as edit-field text, so the defaults are compared as strings.
  EXPECT_EQ(v.report_interval, "10");
  EXPECT_EQ(v.text_title, "Ravell Report");
  EXPECT_EQ(v.text_time_header, "Spent time");
  EXPECT_EQ(v.text_rate_header, "Rate");
  EXPECT_EQ(v.description_memo, "Your report description");
  EXPECT_EQ(v.details_shift, "10");
  EXPECT_EQ(v.text_header, "");
  // On a fresh report only the date is checked in the header, and only the page number in the
  // footer.
  EXPECT_EQ((std::array{v.header_check_page, v.header_check_date, v.header_check_time}),
            (std::array{false, true, false}));
  EXPECT_EQ((std::array{v.footer_check_page, v.footer_check_date, v.footer_check_time}),
            (std::array{true, false, false}));
  EXPECT_TRUE(v.check_report_title && v.check_show_info && v.check_show_description &&
              v.check_show_time && v.check_show_rate && v.check_show_colummn_header &&
              v.check_show_details && v.check_show_summary && v.check_page_header &&
              v.check_page_footer && v.check_data_bands);
  EXPECT_FALSE(v.check_data_total_only);

  const FormatSample title = v.Sample(SampleId::kPanelTitle);
  EXPECT_EQ(title.alignment, ReportAlignment::kCenter);
  EXPECT_EQ(title.font.point_size, 16);
  EXPECT_TRUE(title.font.bold);
  EXPECT_EQ(v.Sample(SampleId::kPanelDetailsTime).font.family, "MS Sans Serif");
  EXPECT_EQ(v.Sample(SampleId::kPanelDescription).alignment, ReportAlignment::kLeft);
  EXPECT_EQ(v.Sample(SampleId::kPanelDataTitle).font.point_size, 13);

  // Tabs count levels from 1, but LevelFormats is indexed from 0, so [3] is level 4, Project.
  EXPECT_EQ(settings_.level_tabs(),
            QStringList({"1: Year", "2: Month", "3: Day", "4: Project", "5: Task"}));
  EXPECT_EQ(settings_.LevelFormats()[3].header_color, 0xffc0c0c0u);
  EXPECT_EQ(settings_.LevelFormats()[3].title_font.point_size, 10);

  // Reading the page with another key rebuilds the tabs from that key's levels.
  settings_.SetReportPage(kDateLevels);
  EXPECT_EQ(settings_.level_tabs(), QStringList({"1: Date", "2: Project", "3: Task"}));
}

// Apply then read back gives the page the values it had: nothing is lost or
// changed on the way through the report.
TEST_F(ReportSettingsTest, ReadBackReturnsWhatWasApplied) {
  ReportPageValues& v = Values();
  v.report_interval = "7";
  v.check_show_info = false;
  v.text_title = "Week 12";
  v.description_memo = "first line\nsecond line";
  v.text_footer = "Bob's \"best\" week";
  v.footer_check_time = true;
  v.details_shift = "40";
  v.check_show_rate = false;
  v.Sample(SampleId::kPanelInfo).alignment = ReportAlignment::kRight;
  settings_.CheckDataTotalOnlyClick(true);
  // A copy taken before apply, to compare against once the round trip is done.
  const ReportPageValues applied = v;
  const auto levels = settings_.LevelFormats();

  ASSERT_TRUE(settings_.ApplyReportPage());
  // Memo newlines are stored as CRLF in the caption. Read back turns them into \n again, since the
  // page compares equal afterwards.
  EXPECT_EQ(Element("DescriptionLabel").caption, "first line\r\nsecond line");
  EXPECT_EQ(Element("InfoLabel").caption, "Data for date 3/4/24");
  settings_.SetReportPage(kFiveLevels);
  EXPECT_EQ(v, applied);
  EXPECT_EQ(settings_.LevelFormats(), levels);
}

// Each band's height is its text height plus the interval. For example, the title at 16 pt is 21
// px, plus 5, giving 26. The page header adds 3 more. The summary has the interval above and below
// its text, and its elements start at 5 + 3 = 8.
TEST_F(ReportSettingsTest, BandHeightsFollowTextHeightsAndInterval) {
  Values().report_interval = "5";
  Values().check_show_description = false;
  ASSERT_TRUE(settings_.ApplyReportPage());
  // Arial 10 pt is 13 px, 16 pt 21 px, 12 pt 16 px, 8 pt 11 px.
  EXPECT_EQ(Band("TitleBand1").height, 21 + 5);
  EXPECT_EQ(Band("Info").height, 13 + 5);
  EXPECT_EQ(Band("Description").height, 0);
  EXPECT_EQ(Band("QRColummnHeader").height, 13 + 5);
  EXPECT_EQ(Band("PageHeaderBand1").height, 13 + 5 + 3);
  EXPECT_EQ(Band("PageFooterBand1").height, 13 + 5);
  EXPECT_EQ(Band("Summary").height, 16 + 2 * 5);
  EXPECT_EQ(Element("SummaryTitle").top, 5 + 3);
  EXPECT_EQ(Element("SummaryRate").top, 5 + 3);
  EXPECT_EQ(Band("Details").height, 11 + 5);
  EXPECT_EQ(Band("GroupLevel1").height, 17 + 5);
  EXPECT_EQ(Band("GroupTotalLevel1").height, 13 + 5);
  EXPECT_EQ(Element("GroupTotalLevel2Title").expression, "'Month subtotal:'");
  // The details text width is 475 less the default details shift of 10, giving 465.
  EXPECT_EQ(Element("DetailsExp").width, 475 - 10);
  EXPECT_EQ(report_.interval, 5);
}

TEST_F(ReportSettingsTest, HeaderTextWithAllAdditionsReadsBack) {
  Values().text_header = "Weekly";
  Values().header_check_page = Values().header_check_date = Values().header_check_time = true;
  ASSERT_TRUE(settings_.ApplyReportPage());
  // The expression joins the quoted header text with each checked addition, in the order page,
  // date, time.
  EXPECT_EQ(Element("HeaderExp").expression,
            "'Weekly'+' Page: '+PAGENUMBER+' Report date: '+Date+' '+Time");

  // The page is reset to defaults first, so the values that come back can only come from parsing
  // the report's expression.
  Values() = ReportPageValues();
  settings_.SetReportPage(kFiveLevels);
  EXPECT_EQ(Values().text_header, "Weekly");
  EXPECT_TRUE(Values().header_check_page && Values().header_check_date &&
              Values().header_check_time);
}

TEST_F(ReportSettingsTest, TimeColumnOffParksEveryTimeFigure) {
  Values().check_show_time = false;
  ASSERT_TRUE(settings_.ApplyReportPage());
  QStringList times = {"QRTimeText", "DetailsTime", "SummaryTime"};
  // The time figures on every level, from 1 to kReportLevels, are parked as well as the three
  // fixed ones.
  for (int level = 1; level <= kReportLevels; ++level) times << QuickReport::LevelTimeName(level);
  for (const QString& name : times)
    EXPECT_EQ(report_.Element(name)->top, kHiddenPosition) << name.toStdString();

  // With time off, the rate elements stay visible at left 620.
  EXPECT_EQ(Element("QRRateText").top, 1);
  EXPECT_EQ(Element("QRRateText").left, 620);
  EXPECT_EQ(Element("DetailsRate").top, 3);
  EXPECT_EQ(Element("DetailsRate").left, 620);
  EXPECT_EQ(Element("GroupLevel3Rate").top, 3);

  // Read back works out check_show_time from where the elements are placed.
  settings_.SetReportPage(kFiveLevels);
  EXPECT_FALSE(Values().check_show_time);
  EXPECT_TRUE(Values().check_show_rate);
}

TEST_F(ReportSettingsTest, LevelShiftSurvivesSwitchingTabs) {
  // The shift field shows the selected tab's value. Switching tabs stores the edited value and
  // loads the other level's value, which is 0 for level 1.
  settings_.ReportDataTabsChange(2);
  Values().report_data_level_shift = "20";
  settings_.ReportDataTabsChange(0);
  EXPECT_EQ(Values().report_data_level_shift, "0");
  settings_.ReportDataTabsChange(2);
  EXPECT_EQ(Values().report_data_level_shift, "20");

  ASSERT_TRUE(settings_.ApplyReportPage());
  // A shift of 20 on level 3 moves both of its titles to the right and narrows them: 705 − 20 =
  // 685 and 475 − 20 = 455. Level 2 keeps left 0.
  EXPECT_EQ(Element("GroupLevel3Title").left, 20);
  EXPECT_EQ(Element("GroupLevel3Title").width, 705 - 20);
  EXPECT_EQ(Element("GroupTotalLevel3Title").left, 20);
  EXPECT_EQ(Element("GroupTotalLevel3Title").width, 475 - 20);
  EXPECT_EQ(Element("GroupLevel2Title").left, 0);

  // Leaving the field empty stores 0.
  Values().report_data_level_shift = "";
  // Tab 2 (level 3) is still selected, so the cleared field ends up as 0 in LevelFormats[2].
  settings_.ReportDataLevelShiftExit();
  EXPECT_EQ(Values().report_data_level_shift, "0");
  EXPECT_EQ(settings_.LevelFormats()[2].subtotal_left, 0);
  Values().details_shift = "";
  settings_.DetailsShiftExit();
  EXPECT_EQ(Values().details_shift, "0");
}

TEST_F(ReportSettingsTest, SubtotalOnlyShowsTheFooterHeadedByTheGroupValue) {
  // With subtotal only, the header band is 0 high and the footer is 13 + 10 (the default
  // interval). Its title prints the group's field value with flag 1, instead of the fixed caption.
  settings_.ReportDataTabsChange(3);  // 4: Project
  settings_.CheckDataTotalOnlyClick(true);
  ASSERT_TRUE(settings_.ApplyReportPage());
  EXPECT_EQ(Band("GroupLevel4").height, 0);
  EXPECT_EQ(Band("GroupTotallevel4").height, 13 + 10);
  EXPECT_EQ(Element("GroupTotalLevel4Title").expression, "DisplayLog.Project");
  EXPECT_EQ(Element("GroupTotalLevel4Title").flag, 1);

  // Read back keeps it on although the header band is gone.
  settings_.SetReportPage(kFiveLevels);
  // Read back still reports the level as visible and subtotal-only, even though its header band
  // has height 0.
  EXPECT_TRUE(settings_.LevelFormats()[3].visible);
  EXPECT_TRUE(settings_.LevelFormats()[3].subtotal_only);

  settings_.ReportDataTabsChange(3);
  EXPECT_TRUE(Values().check_data_total_only);
  // Clearing the check brings back the caption, flag 0 and the header band.
  settings_.CheckDataTotalOnlyClick(false);
  ASSERT_TRUE(settings_.ApplyReportPage());
  EXPECT_EQ(Element("GroupTotalLevel4Title").expression, "'Project subtotal:'");
  EXPECT_EQ(Element("GroupTotalLevel4Title").flag, 0);
  EXPECT_GT(Band("GroupLevel4").height, 0);
}

TEST_F(ReportSettingsTest, HidingALevelClearsSubtotalOnly) {
  settings_.ReportDataTabsChange(1);
  settings_.CheckDataTotalOnlyClick(true);
  // Hiding a level also clears its subtotal-only setting, both on the page and in LevelFormats, so
  // both of its bands drop to 0.
  settings_.CheckDataBandsClick(false);
  EXPECT_FALSE(Values().check_data_total_only);
  EXPECT_FALSE(settings_.LevelFormats()[1].subtotal_only);

  ASSERT_TRUE(settings_.ApplyReportPage());
  EXPECT_EQ(Band("GroupLevel2").height, 0);
  EXPECT_EQ(Band("GroupTotalLevel2").height, 0);
  EXPECT_EQ(Element("GroupTotalLevel2Title").flag, 0);
  settings_.SetReportPage(kFiveLevels);
  EXPECT_FALSE(settings_.LevelFormats()[1].visible);
}

// A level set to "subtotal only" must not print once the grouping has only
// three levels and levels 4 and 5 are hidden.
TEST_F(ReportSettingsTest, ShortDateGroupingHidesSubtotalOnlyLevels) {
  settings_.ReportDataTabsChange(4);
  settings_.CheckDataTotalOnlyClick(true);
  ASSERT_TRUE(settings_.ApplyReportPage());

  // After rebinding to three levels, levels 4 and 5 are hidden. Level 5 stays at 0 even though it
  // was set to subtotal only.
  report_.BindReportGroups(kDateLevels);
  settings_.SetReportPage(kDateLevels);
  ASSERT_TRUE(settings_.ApplyReportPage());
  EXPECT_EQ(Band("GroupLevel5").height, 0);
  EXPECT_EQ(Band("GroupTotallevel5").height, 0);
}

TEST_F(ReportSettingsTest, BackgroundColourReachesTheSamplesOfOneBand) {
  // A colour set on one sample spreads to every sample of the same band and to the band itself.
  // Other bands keep white.
  ASSERT_TRUE(settings_.SetSampleColor(SampleId::kPanelDetailsTime, kRed));
  for (SampleId id :
       {SampleId::kPanelDetailsTitle, SampleId::kPanelDetailsTime, SampleId::kPanelDetailsRate})
    EXPECT_EQ(Values().Sample(id).color, kRed);
  EXPECT_EQ(Band("Details").color, kRed);
  EXPECT_EQ(Values().Sample(SampleId::kPanelSummary).color, kWhite);

  // On the levels: the subtotal, time and rate samples share the footer.
  settings_.ReportDataTabsChange(1);
  // Only the selected level (2) changes. Its rate, total and time samples share the footer, while
  // the title sample colours the header band.
  ASSERT_TRUE(settings_.SetSampleColor(SampleId::kPanelDataRate, kRed));
  EXPECT_EQ(Values().Sample(SampleId::kPanelDataTotal).color, kRed);
  EXPECT_EQ(Values().Sample(SampleId::kPanelDataTitle).color, kWhite);
  EXPECT_EQ(Band("GroupTotalLevel2").color, kRed);
  EXPECT_EQ(Band("GroupLevel2").color, kWhite);
  EXPECT_EQ(Band("GroupTotalLevel1").color, kWhite);
  ASSERT_TRUE(settings_.SetSampleColor(SampleId::kPanelDataTitle, kRed));
  EXPECT_EQ(Band("GroupLevel2").color, kRed);
}

TEST_F(ReportSettingsTest, FontAndAlignmentReachTheirElements) {
  ReportFont courier;
  courier.family = "Courier";
  courier.point_size = 14;
  courier.bold = true;
  ASSERT_TRUE(settings_.SetSampleFont(SampleId::kPanelColummns, courier));
  EXPECT_EQ(Element("QRTimeText").font, courier);
  EXPECT_EQ(Element("QRRateText").font, courier);
  // Courier 14 pt bold gives 19 px of text, plus the default interval of 10.
  EXPECT_EQ(Band("QRColummnHeader").height, 19 + 10);

  settings_.ReportDataTabsChange(2);
  // Level fonts and alignment reach only the selected tab's level (3) and are kept in
  // LevelFormats[2].
  ASSERT_TRUE(settings_.SetSampleFont(SampleId::kPanelDataTime, courier));
  ASSERT_TRUE(settings_.SetSampleAlignment(SampleId::kPanelDataTitle, ReportAlignment::kRight));
  EXPECT_EQ(Element("GroupLevel3Time").font, courier);
  EXPECT_EQ(Element("GroupLevel3Title").alignment, ReportAlignment::kRight);
  EXPECT_NE(Element("GroupLevel2Time").font, courier);
  EXPECT_EQ(settings_.LevelFormats()[2].time_font, courier);
}

TEST_F(ReportSettingsTest, EmptyIntervalStopsApplyAndChangesNothing) {
  Values().text_title = "Changed";
  // A whole copy of the report, to show that nothing changed.
  const QuickReport before = report_;
  // Both the empty and the non-numeric interval are refused. Each of the two calls shows a
  // message, so two values give four messages, the first for the empty text.
  for (const char* interval : {"", "1x"}) {
    Values().report_interval = interval;
    EXPECT_FALSE(settings_.ApplyReportPage());
    EXPECT_FALSE(settings_.SetSampleColor(SampleId::kPanelTitle, kRed));
  }
  EXPECT_EQ(report_, before);
  EXPECT_EQ(messages_.Texts().first(), "'' is not a valid integer value");
  EXPECT_EQ(messages_.shown.size(), 4);
}

// A shift past the time column would leave its text no width to print in:
// such a value is refused with a message and the report stays as it was.
TEST_F(ReportSettingsTest, ShiftsBeyondTheTextColumnAreRefused) {
  // Each row sets a details shift and one level's shift. A shift is accepted only from 0 to 400.
  // The first row puts both at 400, so both widths come to kSubtotalRight − 400.
  const struct {
    const char* details;
    int level;  // 0-based level given the shift
    int level_shift;
    const char* message;  // empty: accepted
  } cases[] = {
      {"400", 2, 400, ""},
      {"401", 0, 0, "Details shift must be from 0 to 400 px"},
      {"999", 0, 0, "Details shift must be from 0 to 400 px"},
      {"10", 2, 600, "Level shift of level 3 must be from 0 to 400 px"},
      {"10", 4, 999, "Level shift of level 5 must be from 0 to 400 px"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.message);
    // Each case starts from the page read back and with no messages.
    settings_.SetReportPage(kFiveLevels);
    messages_.shown.clear();
    settings_.ReportDataTabsChange(c.level);
    Values().report_data_level_shift = QString::number(c.level_shift);
    // The exit handler stores the shift without checking its range; the range is checked only at
    // apply.
    settings_.ReportDataLevelShiftExit();
    Values().details_shift = c.details;
    Values().text_title = "Changed";
    const QuickReport before = report_;
    if (QLatin1String(c.message).isEmpty()) {
      ASSERT_TRUE(settings_.ApplyReportPage());
      EXPECT_EQ(Element("DetailsExp").width, kSubtotalRight - 400);
      EXPECT_EQ(Element("GroupTotalLevel3Title").width, kSubtotalRight - 400);
      EXPECT_TRUE(messages_.shown.isEmpty());
      continue;
    }
    EXPECT_FALSE(settings_.ApplyReportPage());
    EXPECT_EQ(report_, before);
    ASSERT_EQ(messages_.shown.size(), 1);
    EXPECT_TRUE(messages_.Texts().first().startsWith(c.message))
        << messages_.Texts().first().toStdString();
    // Sets the refused level's shift back to 0 so that it cannot make the next case's apply fail.
    settings_.LevelFormats()[c.level].title_left = 0;
  }
}

// The interval is kept by itself, so hiding the title does not lose it.
TEST_F(ReportSettingsTest, IntervalReadsBackWithTheTitleHidden) {
  Values().report_interval = "15";
  Values().check_report_title = false;
  ASSERT_TRUE(settings_.ApplyReportPage());
  // A hidden title band has height 0, so the interval cannot come from that band. It still reads
  // back as 15.
  EXPECT_EQ(Band("TitleBand1").height, 0);
  settings_.SetReportPage(kFiveLevels);
  EXPECT_EQ(Values().report_interval, "15");
  EXPECT_FALSE(Values().check_report_title);
}

}  // namespace
}  // namespace ravell
