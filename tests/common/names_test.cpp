// The rules every typed task and project name passes before it is kept.
#include "common/names.h"

#include <gtest/gtest.h>

#include "common/textcodec.h"

namespace ravell {
namespace {

// TypedName removes spaces, tabs, CR and LF only at the two ends. Inner runs and tag text stay as
// typed, and an all-blank name becomes empty.
TEST(Names, TypedNameLosesBlanksAtTheEndsOnly) {
  const struct {
    const char* typed;
    const char* kept;
  } cases[] = {
      {" Lead", "Lead"},
      {"tk ", "tk"},
      {" \t Two  words \r\n", "Two  words"},
      {"   ", ""},
      {"", ""},
      {"a\tb", "a\tb"},
      {"x</Name>y", "x</Name>y"},
  };
  for (const auto& c : cases) EXPECT_EQ(TypedName(c.typed), c.kept) << c.typed;
}

// NameProblem returns an empty string for a name it accepts, otherwise the message for the rule
// the name breaks.
TEST(Names, ProblemNamesTheRuleTheNameBreaks) {
  const QString breaks = "Task and project names cannot hold tabs or line breaks.";
  const auto tag = [](const char* element) {
    return QString(
               "Task and project names cannot hold \"</%1\": the day log file ends a field "
               "at \"</%1>\".")
        .arg(element);
  };
  const QString long_name =
      "Task and project names can hold at most 127 bytes with the storage target Notes or "
      "Combine; this one holds %1.";
  const QString eacute = QString::fromUtf8("\xc3\xa9");
  // A max_bytes of 0 sets no length limit, as the 200-byte name shows. The limit counts encoded
  // bytes: 63 copies of é make 126 bytes and pass, while 64 make 128 and are refused. With two
  // closing tags, the one earlier in the text is named.
  const struct {
    QString name;
    qsizetype max_bytes;
    QString problem;  // empty: kept
  } cases[] = {
      {"x</Name>y", 0, tag("Name")},
      {"a</Project>", 0, tag("Project")},
      {"</TaskInstance>", 0, tag("TaskInstance")},
      {"</Rate", 0, tag("Rate")},  // cut off before ">" still refused
      {"</TimeDelta> and </Name>", 0, tag("TimeDelta")},
      {"a\tb", 0, breaks},
      {"a\rb", 0, breaks},
      {"a\nb", 0, breaks},
      // Other tags, their opening forms, other case and plain "<" and ">" harm no file.
      {"<Name>x", 0, ""},
      {"See <TaskInstance> doc", 0, ""},
      {"x</name>", 0, ""},
      {"a < b > c", 0, ""},
      {"</>", 0, ""},
      {"</Other>", 0, ""},
      {"Write = draft", 0, ""},
      {"", 0, ""},
      // The storage target's limit counts bytes of the file encoding.
      {QString(127, 'a'), 127, ""},
      {QString(128, 'a'), 127, long_name.arg(128)},
      {QString(200, 'a'), 127, long_name.arg(200)},
      {QString(200, 'a'), 0, ""},
      {eacute.repeated(63), 127, ""},
      {eacute.repeated(64), 127, long_name.arg(128)},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(NameProblem(c.name, NameSubject::kTaskOrProject, c.max_bytes), c.problem)
        << c.name.toStdString();
  }
  // Confirms the byte count behind the last case: 64 two-byte characters encode to 128 bytes.
  EXPECT_EQ(ToFileText(eacute.repeated(64)).size(), 128);
  // With the project subject, the messages start with "A project name" instead of "Task and
  // project names".
  EXPECT_EQ(NameProblem("a\tb", NameSubject::kProject),
            "A project name cannot hold tabs or line breaks.");
  EXPECT_EQ(NameProblem("p</Name>", NameSubject::kProject),
            "A project name cannot hold \"</Name\": the day log file ends a field at \"</Name>\".");
}

}  // namespace
}  // namespace ravell
