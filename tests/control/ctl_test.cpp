// ravellctl's command line and output; its runs against the real tracker
// are in control_bus_test.py.
#include <gtest/gtest.h>

#include "../support/rawnames.h"
#include "ravellctl/ctl.h"

namespace ravell {
namespace {

using Verb = CtlCommand::Verb;

QByteArrayList Split(const char* line) {
  // Empty pieces are dropped, so "" gives an empty argument list and double blanks make no empty
  // argument.
  QByteArrayList words = QByteArray(line).split(' ');
  words.removeAll(QByteArray());
  return words;
}

TEST(CtlTest, ReadsTheCommandLine) {
  const struct {
    const char* line;
    Verb verb;
    const char* task;
    const char* project;
    const char* resume;
    int index;
  } cases[] = {
      {"start Report --project Alpha", Verb::kStart, "Report", "Alpha", "skip", -1},
      {"start --project=Alpha", Verb::kStart, "", "Alpha", "skip", -1},
      {"--folder /x pause", Verb::kPause, "", "", "skip", -1},
      {"resume", Verb::kResume, "", "", "skip", -1},
      {"resume --cancel", Verb::kResume, "", "", "cancel", -1},
      {"resume --task Call --project Alpha", Verb::kResume, "Call", "Alpha", "create", -1},
      {"switch 3", Verb::kSwitch, "", "", "skip", 2},
      {"switch Report", Verb::kSwitch, "Report", "", "skip", -1},
      {"switch 2 --project Alpha", Verb::kSwitch, "2", "Alpha", "skip", -1},
      {"switch --task 2", Verb::kSwitch, "2", "", "skip", -1},
      {"toggle", Verb::kToggle, "", "", "skip", -1},
      {"list", Verb::kList, "", "", "skip", -1},
      {"--help", Verb::kHelp, "", "", "skip", -1},
  };
  // resume defaults to "skip" and index to -1; a bare number after switch becomes a zero-based
  // index ("switch 3" gives 2), but with --project or --task the number stays a task name.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    QString problem;
    const std::optional<CtlCommand> command = ParseCtlArguments(Split(c.line), &problem);
    ASSERT_TRUE(command) << problem.toStdString();
    EXPECT_EQ(command->verb, c.verb);
    EXPECT_EQ(command->task, c.task);
    EXPECT_EQ(command->project, c.project);
    EXPECT_EQ(command->resume, c.resume);
    EXPECT_EQ(command->index, c.index);
  }
  QString problem;
  // Only --json differs between the two status calls, so the flag is what sets json.
  EXPECT_TRUE(ParseCtlArguments({"status", "--json"}, &problem)->json);
  EXPECT_EQ(ParseCtlArguments({"--folder", "/x", "stop"}, &problem)->folder, "/x");
  // A name is its bytes, also one that looks like nothing.
  EXPECT_EQ(ParseCtlArguments({"start", testing::kCafeE9}, &problem)->task, testing::kCafeE9);
  // "--" ends the options, so "--odd" is the task name.
  EXPECT_EQ(ParseCtlArguments({"start", "--", "--odd"}, &problem)->task, "--odd");
}

TEST(CtlTest, RefusesCommandLinesThatMakeNoCommand) {
  // Among these, "switch 0" is refused because switch numbers start at 1, and "list --json" is
  // refused although status takes --json.
  for (const char* line : {"", "begin", "start a b", "pause now", "resume --skip --cancel",
                           "resume --skip --task T", "switch", "switch 0", "stop --project P",
                           "status --verbose", "list --json", "start --project", "pause --skip"}) {
    SCOPED_TRACE(line);
    QString problem;
    EXPECT_FALSE(ParseCtlArguments(Split(line), &problem));
    EXPECT_FALSE(problem.isEmpty());
  }
}

TEST(CtlTest, WritesNamesAsTheirBytes) {
  QVariantMap status{{"state", "running"},    {"task", testing::kCafeE9}, {"project", "A\"b"},
                     {"time", "1:23:45"},     {"earnings", "2.50"},       {"day_time", "3:00:00"},
                     {"day_earnings", "9.00"}};
  // Running gives "task (project) time" with the names' raw bytes; paused appends " paused";
  // stopped gives only the day's time.
  EXPECT_EQ(StatusLine(status), "Caf\xE9 (A\"b) 1:23:45\n");
  EXPECT_EQ(StatusJson(status),
            "{\"state\":\"running\",\"task\":\"Caf\\udce9\",\"project\":\"A\\\"b\","
            "\"time\":\"1:23:45\",\"earnings\":\"2.50\",\"day_time\":\"3:00:00\","
            "\"day_earnings\":\"9.00\"}\n");
  // A character of two UTF-16 units, its second half in the kept bytes' range.
  QVariantMap skull = status;
  skull["task"] = QByteArray("\xF0\x9F\x92\x80\xFF");
  EXPECT_TRUE(StatusJson(skull).contains("\"task\":\"\xF0\x9F\x92\x80\\udcff\""))
      << StatusJson(skull).toStdString();
  status["state"] = "paused";
  EXPECT_EQ(StatusLine(status), "Caf\xE9 (A\"b) 1:23:45 paused\n");
  status["state"] = "stopped";
  EXPECT_EQ(StatusLine(status), "stopped, today 3:00:00\n");

  status["tasks"] = QVariant::fromValue(QList<QVariantMap>{{{"task", testing::kCafeE9},
                                                            {"project", "Alpha"},
                                                            {"time", "0:10:00"},
                                                            {"earnings", "2.00"},
                                                            {"state", "running"}},
                                                           {{"task", "Mail"},
                                                            {"project", "Beta"},
                                                            {"time", "0:05:00"},
                                                            {"earnings", ""},
                                                            {"state", ""}}});
  // Rows are numbered from 1 and separated by tabs; the second row, with empty earnings and state,
  // ends in one tab after its time.
  EXPECT_EQ(ListLines(status),
            "1\tCaf\xE9 (Alpha)\t0:10:00\t2.00\trunning\n2\tMail (Beta)\t0:05:00\t\n");
}

// JSON holds each name's characters as themselves and each kept byte as
// \udcXX, also where a character's second UTF-16 half lies in that range.
TEST(CtlTest, JsonKeepsCharactersWholeAndEscapesOnlyKeptBytes) {
  const struct {
    QByteArray name, json;
  } cases[] = {
      {"\xE9\xFF", "\\udce9\\udcff"},
      {"\xED\xB2\xB0", "\\udced\\udcb2\\udcb0"},  // a surrogate's bytes are no character
      {"\xF0\x90\x92\xB0\xF0\x90\x93\x98", "\xF0\x90\x92\xB0\xF0\x90\x93\x98"},
      {"\xF0\x90\x92\xB0\xFF", "\xF0\x90\x92\xB0\\udcff"},
      {"\xFF\xF0\x90\x92\xB0", "\\udcff\xF0\x90\x92\xB0"},
      {"\xF0\x90\x92\xB0\xF0\x90\x92", "\xF0\x90\x92\xB0\\udcf0\\udc90\\udc92"},
      {"a\"\\\x01\xF0\x90\x92\xB0\"", "a\\\"\\\\\\u0001\xF0\x90\x92\xB0\\\""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name.toHex().toStdString());
    const QVariantMap status{{"state", "running"}, {"task", c.name}, {"project", "P"}};
    const QByteArray json = StatusJson(status);
    // The task must sit whole between the state and the project fields.
    EXPECT_TRUE(json.contains(",\"task\":\"" + c.json + "\",\"project\":\"P\","))
        << json.toStdString();
  }
}

}  // namespace
}  // namespace ravell
