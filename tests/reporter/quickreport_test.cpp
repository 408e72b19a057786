/*
 * Tests the quick report model and its free helpers. Each test builds its own default QuickReport
 * or calls the helpers directly, so nothing carries over between tests. The first test checks the
 * stored band list and the bands and elements that every group level must have. The second checks
 * how BindReportGroups retitles levels and hides unused ones. The last two check the header
 * expression builder and parser, the time figure and the font height.
 */
#include "report/quickreport.h"

#include <gtest/gtest.h>

namespace ravell {
namespace {

// The names are compared as one joined string, so both their order and their exact spelling are
// checked. The order is the stored one, not sorted by level, which is why the level 5 footer comes
// first.
TEST(QuickReportTest, DefaultStructureKeepsStoredOrderAndNames) {
  QuickReport report;
  QStringList names;
  for (const ReportBand& band : report.bands()) names << band.name;
  EXPECT_EQ(names.join(QLatin1Char(' ')),
            QStringLiteral("GroupTotallevel5 Details GroupLevel1 GroupTotalLevel1 GroupLevel2 "
                           "GroupTotalLevel2 QRColummnHeader Summary GroupLevel3 GroupLevel4 "
                           "GroupTotalLevel3 GroupTotallevel4 GroupLevel5 TitleBand1 "
                           "PageHeaderBand1 PageFooterBand1 Info Description"));
  // Each level's header is found by its generated name and must point at the generated footer
  // name, and that footer must also exist as a band.
  for (int level = 1; level <= kReportLevels; ++level) {
    const ReportBand* header = report.Band(QuickReport::GroupHeaderName(level));
    ASSERT_NE(header, nullptr);
    EXPECT_EQ(header->footer_band, QuickReport::GroupFooterName(level));
    EXPECT_NE(report.Band(header->footer_band), nullptr);
    // The element name is streamed on failure, so a missing element is named in the output.
    for (const QString& element :
         {QuickReport::LevelTitleName(level), QuickReport::LevelSubtotalName(level),
          QuickReport::LevelTimeName(level), QuickReport::LevelRateName(level)})
      EXPECT_NE(report.Element(element), nullptr) << element.toStdString();
  }
  EXPECT_EQ(report.Band("GroupLevel4")->color, 0xffc0c0c0u);
  EXPECT_EQ(report.Element("GroupLevel2Title")->data_field, "sMonth");
  EXPECT_EQ(report.Element("QRTitleText")->caption, "Ravell Report");
  EXPECT_EQ(report.Element("QRRateText")->left, 620);
  EXPECT_EQ(report.Band("Description")->parent, "Info");
}

TEST(QuickReportTest, BindingFollowsTheGroupingKey) {
  QuickReport report;
  // A key of five fields with 3 in use binds levels 1 to 3 to RecordDate, Project and Name.
  // Subtotal titles follow the field, so level 1 reads 'Date subtotal:' and level 3, bound to
  // Name, reads 'Task subtotal:'.
  report.BindReportGroups({{"RecordDate", "Project", "Name", "Rate", "Seconds"}, 3});
  EXPECT_EQ(report.LevelField(1), "RecordDate");
  EXPECT_EQ(report.Element("GroupTotalLevel1Title")->expression, "'Date subtotal:'");
  EXPECT_EQ(report.Element("GroupTotalLevel3Title")->expression, "'Task subtotal:'");
  // Levels past the count are hidden by a zero height, the level 4 header and the level 5 footer
  // alike.
  EXPECT_EQ(report.Band("GroupLevel4")->height, 0);
  EXPECT_EQ(report.Band("GroupTotallevel5")->height, 0);

  // Binding again with all five levels in use shows every band at height 20, and Month at level 1
  // takes the sMonth field.
  report.BindReportGroups({{"Month", "Year", "Day", "Project", "Name"}, 5});
  EXPECT_EQ(report.Element("GroupLevel1Title")->data_field, "sMonth");
  EXPECT_EQ(report.Element("GroupTotalLevel1Title")->expression, "'Month subtotal:'");
  EXPECT_EQ(report.Band("GroupLevel5")->height, 20);
  EXPECT_EQ(report.Band("GroupTotallevel4")->height, 20);

  report.SetReportGroup(6, false);  // no such level: nothing changes
  // Level 0 is out of range as well; the check below shows that neither call hid level 5.
  report.SetReportGroup(0, false);
  EXPECT_EQ(report.Band("GroupLevel5")->height, 20);
}

TEST(QuickReportTest, HeaderExpressionsReadBackAsTyped) {
  // The cases are every flag set, an empty text, a text holding a quote and a plus sign, and a
  // text made of two quotes. Each must come back unchanged from the parser.
  const HeaderExpression cases[] = {
      {"Weekly", true, true, true},
      {"", false, true, false},
      {"It's +Time", false, false, false},
      {"''", true, false, true},
  };
  for (const HeaderExpression& parts : cases) {
    const QString expression = BuildHeaderExpression(parts);
    EXPECT_EQ(ParseHeaderExpression(expression), parts) << expression.toStdString();
  }
  // With all three flags set, the page number, the report date and the time follow the quoted
  // text, joined with +.
  EXPECT_EQ(BuildHeaderExpression({"Weekly", true, true, true}),
            "'Weekly'+' Page: '+PAGENUMBER+' Report date: '+Date+' '+Time");
  // A doubled quote inside a literal reads back as one quote.
  EXPECT_EQ(LiteralText("'a''b'"), QString("a'b"));
  // An expression that is not a quoted literal gives no value, not an empty text.
  EXPECT_FALSE(LiteralText("DisplayLog.Name").has_value());
}

TEST(QuickReportTest, FiguresAndHeights) {
  // Hours do not wrap at a day: 360000 s is 100 h, and 400000 s is 111 h (399600 s) plus 400 s,
  // shown as 06:40.
  const std::pair<qint64, const char*> times[] = {{0, "00:00:00"},
                                                  {1809, "00:30:09"},
                                                  {5409, "01:30:09"},
                                                  {360000, "100:00:00"},
                                                  {400000, "111:06:40"}};
  for (const auto& [seconds, text] : times) EXPECT_EQ(ReportTimeFigure(seconds), text);
  ReportFont font;
  const std::pair<int, int> heights[] = {{8, 11}, {10, 13}, {12, 16}, {13, 17}, {16, 21}};
  for (const auto& [points, pixels] : heights) {
    font.point_size = points;
    EXPECT_EQ(TextHeight(font), pixels);
  }
}

}  // namespace
}  // namespace ravell
