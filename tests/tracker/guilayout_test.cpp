/*
 * Tests how saved window geometry and tool-bar settings are read, fitted and written.
 * FitWindowSize takes the window's own size, an optional saved width and height, and the available
 * screen, and returns the size to use. Bar flags travel as words that each end in a semicolon,
 * through ParseBarFlags and BarFlagsText. ReadGuiLayout and WriteGuiLayout map the [GUI] section
 * of ravell.ini to a GuiLayout through a Settings object opened on a temporary folder, and the
 * fixture rewrites that file before each read.
 */
#include "core/guilayout.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "common/atomicfile.h"

namespace ravell {
namespace {

// A saved size from another screen, or a damaged one, must not put the menu
// and the tool bars out of reach.
TEST(WindowSizeTest, SavedSizeIsFittedToTheScreen) {
  // The window's own size. It is used when nothing usable was saved.
  const QSize own(793, 435);
  const QSize screen(1280, 1024);
  struct Case {
    const char* what;
    std::optional<int> width, height;
    QSize available, want;
  };
  // Each side is fitted on its own. For "wider than the screen", 3000 is cut to 1280 while the
  // missing height falls back to 435. Zero or negative sides fall back to the own size, and so
  // does a 20 by 10 size too small to use. An own size larger than the screen is cut to it too.
  // With no screen known (an empty size), the saved 3000 by 2000 is kept.
  const Case cases[] = {
      {"fits as saved", 700, 400, screen, {700, 400}},
      {"nothing saved", {}, {}, screen, own},
      {"wider than the screen", 3000, {}, screen, {1280, 435}},
      {"both larger", 3000, 2000, screen, {1280, 1024}},
      {"negative height", {}, -50, screen, own},
      {"zero width", 0, 300, screen, {793, 300}},
      {"too small to use", 20, 10, screen, own},
      {"own size larger than a small screen", {}, {}, {640, 400}, {640, 400}},
      {"no screen known", 3000, 2000, {}, {3000, 2000}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FitWindowSize(own, c.width, c.height, c.available), c.want) << c.what;
  }
}

TEST(BarFlagsTest, ReadStopsAtTheFirstWordWithoutSemicolon) {
  struct Case {
    const char* text;
    BarFlags want;
  };
  // Each word must end in ";" to count, and order does not matter. Reading ends at the first text
  // without a semicolon or at an empty word, so "Visible;;Captions;" sets only Visible.
  const Case cases[] = {
      {"Visible;Captions;List;", {true, true, true}},
      {"Visible;", {true, false, false}},
      {"Visible", {false, false, false}},  // no ";": no word
      {"", {false, false, false}},
      {"List;Visible;", {true, false, true}},
      {"visible;Captions;", {false, true, false}},   // case matters
      {"Big;Visible;", {true, false, false}},        // unknown words are skipped
      {"Visible;;Captions;", {true, false, false}},  // an empty word ends reading
      {"Visible;Captions", {true, false, false}},
  };
  for (const Case& c : cases) EXPECT_EQ(ParseBarFlags(c.text), c.want) << c.text;
}

TEST(BarFlagsTest, WrittenAsTheSetWordsEachWithSemicolon) {
  // The set words are written in the fixed order Visible, Captions, List, whatever order they were
  // read in.
  EXPECT_EQ(BarFlagsText({true, true, true}), "Visible;Captions;List;");
  EXPECT_EQ(BarFlagsText({true, false, false}), "Visible;");
  EXPECT_EQ(BarFlagsText({false, true, false}), "Captions;");
  EXPECT_EQ(BarFlagsText({}), "");
}

// Writes ravell.ini into a fresh temporary folder. folder_ must be declared before settings_,
// because settings_ is built from folder_.path() and members are initialized in declaration order.
class GuiLayoutTest : public ::testing::Test {
 protected:
  void WriteIni(const QByteArray& text) { WriteFileAtomic(folder_.path() + "/ravell.ini", text); }
  QTemporaryDir folder_;
  Settings settings_{folder_.path()};
};

// With no [GUI] section, all three panels are visible, the context bar shows Visible only, and no
// window size is stored.
TEST_F(GuiLayoutTest, MissingSectionGivesTheDefaults) {
  EXPECT_EQ(ReadGuiLayout(settings_), GuiLayout{});
  const GuiLayout defaults;
  EXPECT_TRUE(defaults.todo_visible && defaults.log_visible && defaults.rate_visible);
  EXPECT_EQ(defaults.context_bar, (BarFlags{true, false, false}));
  EXPECT_FALSE(defaults.window_width.has_value());
}

TEST_F(GuiLayoutTest, SwitchesAreYesOnlyAndBadNumbersAreIgnored) {
  // Only "Yes" switches on: "yes" and "No" both read as false. Numbers must be plain decimal
  // integers: "-12" reads, while "12px", an empty value, "9 0" and "0x20" are dropped.
  WriteIni(
      "[GUI]\r\nToDoVisible=yes\r\nLogVisible=No\r\nRateVisible=Yes\r\n"
      "WindowTop=-12\r\nWindowLeft=12px\r\nWindowWidth= 700 \r\nWindowHeight=\r\n"
      "LogHeight=9 0\r\nToDoWidth=0x20\r\nVisBar=\r\nContextBar=Visible\r\n");
  const GuiLayout layout = ReadGuiLayout(settings_);
  EXPECT_FALSE(layout.todo_visible);
  EXPECT_FALSE(layout.log_visible);
  EXPECT_TRUE(layout.rate_visible);
  EXPECT_EQ(layout.window_top, -12);
  EXPECT_EQ(layout.window_left, std::nullopt);
  EXPECT_EQ(layout.window_width, 700);  // the settings file trims values
  EXPECT_EQ(layout.window_height, std::nullopt);
  EXPECT_EQ(layout.log_height, std::nullopt);
  EXPECT_EQ(layout.todo_width, std::nullopt);
  // OptionsBar is absent here, so its default remains. VisBar and ContextBar are present but
  // contain no word ending in ";", so they read as all false, replacing even the context bar's
  // default.
  EXPECT_EQ(layout.options_bar, (BarFlags{true, false, false}));
  EXPECT_EQ(layout.vis_bar, BarFlags{});
  EXPECT_EQ(layout.context_bar, BarFlags{});
}

TEST_F(GuiLayoutTest, WrittenInOrderAndReadBack) {
  // The [GUI] section must be appended after the [Storage] section that already exists, leaving
  // that section untouched.
  WriteIni("[Storage]\r\nTarget=Log\r\n");
  GuiLayout layout;
  layout.log_visible = false;
  layout.rate_visible = false;
  layout.window_top = 5;
  layout.window_left = 6;
  layout.window_width = 700;
  layout.window_height = 400;
  layout.log_height = 90;
  layout.todo_width = 160;
  layout.options_bar = {true, true, true};
  layout.vis_bar = {};
  WriteGuiLayout(settings_, layout);
  // Keys are written in a fixed order, switches as Yes or No, and bars as their words. An
  // all-false bar is written as an empty value, and the untouched context bar keeps its default
  // "Visible;".
  EXPECT_EQ(ReadWholeFile(folder_.path() + "/ravell.ini"),
            "[Storage]\r\nTarget=Log\r\n[GUI]\r\nToDoVisible=Yes\r\nLogVisible=No\r\n"
            "RateVisible=No\r\nWindowTop=5\r\nWindowLeft=6\r\nWindowWidth=700\r\n"
            "WindowHeight=400\r\nLogHeight=90\r\nToDoWidth=160\r\n"
            "OptionsBar=Visible;Captions;List;\r\nVisBar=\r\nContextBar=Visible;\r\n");
  // The written text must read back to an equal layout.
  EXPECT_EQ(ReadGuiLayout(settings_), layout);
}

}  // namespace
}  // namespace ravell
