#include <gtest/gtest.h>
#include <zlib.h>

#include <QBuffer>
#include <QFontDatabase>
#include <QFontInfo>
#include <QGlyphRun>
#include <QPageLayout>
#include <QPainterPath>
#include <QPdfWriter>
#include <QProcess>
#include <QRawFont>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTextLayout>
#include <QThread>
#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <set>

#include "common/textcodec.h"
#include "report/pdfdocument.h"
#include "report/reportengine.h"
#include "report/reportrender.h"

namespace ravell {
namespace {

ReportFont Font(const char* family, int size, bool bold = false, bool italic = false,
                QRgb color = 0xff000000) {
  ReportFont font;
  font.family = QString::fromLatin1(family);
  font.point_size = size;
  font.bold = bold;
  font.italic = italic;
  font.color = color;
  return font;
}

ReportItem Band(qreal top, qreal height, QRgb color) {
  ReportItem item;
  item.kind = ReportItem::Kind::kBand;
  item.rect = QRectF(38, top, 718, height);
  item.color = color;
  return item;
}

ReportItem Text(qreal left, qreal top, qreal width, const QString& text, const ReportFont& font,
                ReportAlignment alignment = ReportAlignment::kLeft) {
  ReportItem item;
  item.rect = QRectF(left, top, width, 20);
  item.text = item.whole = text;
  item.font = font;
  item.alignment = alignment;
  return item;
}

// Two pages of what reports print: coloured bands, the classic families in
// several styles and sizes, the three alignments, underlined and struck-out
// texts, names in other scripts and a name with a byte kept raw.
ReportDocument Sample() {
  ReportDocument document;
  document.page_size = A4PageSize();
  LaidOutPage first;
  first.items.push_back(Band(38, 40, 0xffc8dcf0));
  first.items.push_back(Text(38, 44, 718, "Weekly hours",
                             Font("Arial", 16, true, false, 0xff000080), ReportAlignment::kCenter));
  first.items.push_back(Band(90, 24, 0xffffffff));
  first.items.push_back(Text(40, 92, 300, "Project", Font("Times New Roman", 11, false, true)));
  first.items.push_back(
      Text(500, 92, 254, "Time", Font("Times New Roman", 11, true, true), ReportAlignment::kRight));
  // A font that joins "fi" and "ffl" into one glyph each.
  first.items.push_back(
      Text(200, 92, 280, "Office staff fit", Font("DejaVu Sans", 10), ReportAlignment::kCenter));
  const QStringList names = {"Ωμέγα Δέλτα", "日本語の計画", "Straße & Co (AVT) fi fl",
                             FromFileText("Caf\xE9 Bar"), "Проект Альфа"};
  qreal top = 120;
  for (int i = 0; i < 12; ++i) {
    first.items.push_back(Band(top, 22, i % 2 ? 0xfff0f0e0 : 0xffffffff));
    first.items.push_back(Text(48, top + 2, 400, names[i % names.size()], Font("Arial", 10)));
    first.items.push_back(Text(500, top + 2, 254, QStringLiteral("%1:%2:05").arg(i + 1).arg(i * 4),
                               Font("Courier New", 10, false, false, 0xffc00000),
                               ReportAlignment::kRight));
    top += 22;
  }
  ReportFont underlined = Font("Arial", 12, true);
  underlined.underline = true;
  first.items.push_back(Text(48, top + 10, 300, "Total", underlined));
  ReportFont struck = Font("Arial", 12);
  struck.strike_out = true;
  first.items.push_back(Text(500, top + 10, 254, "137:44:05", struck, ReportAlignment::kRight));
  document.pages.push_back(first);

  LaidOutPage second;
  second.items.push_back(Band(38, 30, 0xffe0e0e0));
  second.items.push_back(
      Text(38, 42, 718, "Page 2 of 2", Font("MS Sans Serif", 8), ReportAlignment::kCenter));
  second.items.push_back(Band(80, 24, 0xffffffff));
  second.items.push_back(Text(48, 82, 400, "Ωμέγα Δέλτα (continued)", Font("Arial", 10)));
  // Bold Japanese: the fallback font has no bold, so it is made up.
  second.items.push_back(Text(48, 106, 400, "デザイン確認 (continued)", Font("Arial", 12, true)));
  document.pages.push_back(second);
  return document;
}

// The PDF of Qt's own writer, painted page by page as printing does.
QByteArray PaintedPdf(const ReportDocument& document) {
  QBuffer buffer;
  buffer.open(QIODevice::WriteOnly);
  {
    QPdfWriter writer(&buffer);
    writer.setTitle("Ravell Report");
    writer.setPageLayout(
        QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(0, 0, 0, 0)));
    PaintReport(document, writer);
  }
  return buffer.data();
}

QByteArray Inflate(const QByteArray& data) {
  QByteArray out(static_cast<qsizetype>(data.size()) * 20 + 1024, Qt::Uninitialized);
  for (;;) {
    uLongf size = static_cast<uLongf>(out.size());
    const int result = uncompress(reinterpret_cast<Bytef*>(out.data()), &size,
                                  reinterpret_cast<const Bytef*>(data.constData()),
                                  static_cast<uLong>(data.size()));
    if (result == Z_BUF_ERROR) {
      out.resize(out.size() * 2);
      continue;
    }
    if (result != Z_OK) return {};
    out.truncate(static_cast<qsizetype>(size));
    return out;
  }
}

// Just enough of a reader for the files PdfDocument writes: objects found
// through the cross-reference table.
class PdfReader {
 public:
  explicit PdfReader(const QByteArray& file) : file_(file) {
    const qsizetype at = file.lastIndexOf("startxref\n");
    if (at < 0) return;
    const qsizetype xref = file.mid(at + 10).split('\n').value(0).toLongLong();
    const QList<QByteArray> lines = file.mid(xref).split('\n');
    if (lines.value(0) != "xref") return;
    const int count = lines.value(1).split(' ').value(1).toInt();
    for (int i = 1; i < count; ++i) {
      const QByteArray entry = lines.value(2 + i);
      if (!entry.endsWith("n ")) continue;
      offsets_[i] = entry.left(10).toLongLong();
    }
  }
  const std::map<int, qsizetype>& offsets() const { return offsets_; }
  QByteArray Object(int number) const {
    const auto found = offsets_.find(number);
    if (found == offsets_.end()) return {};
    const qsizetype end = file_.indexOf("endobj", found->second);
    return file_.mid(found->second, end - found->second);
  }
  QByteArray Stream(int number) const {
    const QByteArray object = Object(number);
    const qsizetype start = object.indexOf("stream\n") + 7;
    const QRegularExpression length("/Length (\\d+)");
    const qsizetype size = length.match(QString::fromLatin1(object)).captured(1).toLongLong();
    return Inflate(object.mid(start, size));
  }
  // The object a key of an object's dictionary refers to.
  int Ref(int number, const char* key) const {
    const QRegularExpression ref(QStringLiteral("%1 \\[?(\\d+) 0 R").arg(key));
    return ref.match(QString::fromLatin1(Object(number))).captured(1).toInt();
  }

 private:
  QByteArray file_;
  std::map<int, qsizetype> offsets_;
};

TEST(PdfDocumentTest, ObjectsPagesGlyphWidthsAndOutlinesHoldTogether) {
  const ReportDocument document = Sample();
  const QByteArray pdf = ReportToPdf(document, "Ravell Report");
  ASSERT_TRUE(pdf.startsWith("%PDF-1.4\n"));
  ASSERT_TRUE(pdf.endsWith("%%EOF\n"));
  // Our own writer, not the slow way: no producer line of Qt's.
  ASSERT_FALSE(pdf.contains("/Producer"));

  const PdfReader reader(pdf);
  ASSERT_GT(reader.offsets().size(), 10u);
  for (const auto& [number, offset] : reader.offsets())
    EXPECT_TRUE(pdf.mid(offset).startsWith(QByteArray::number(number) + " 0 obj\n"))
        << "object " << number << " at " << offset;

  const int pages = reader.Ref(1, "/Pages");
  EXPECT_TRUE(reader.Object(pages).contains("/Count 2 "));
  EXPECT_EQ(pdf.count("/Type /Page "), 2);
  QByteArray title = "/Title <FEFF";
  for (char ch : QByteArray("Ravell Report")) title += "00" + QByteArray(1, ch).toHex().toUpper();
  EXPECT_TRUE(reader.Object(3).contains(title + '>'));

  // The glyphs each page shows, by font resource name.
  std::map<QString, std::set<int>> shown;
  const int first_page = reader.Ref(pages, "/Kids");
  for (int page : {first_page, first_page + 2}) {
    const QString content = QString::fromLatin1(reader.Stream(reader.Ref(page, "/Contents")));
    ASSERT_FALSE(content.isEmpty());
    QString font;
    // Font selections and glyph strings (two bytes a glyph, escaped); the
    // texts given to readers of ligatures are no glyphs.
    const QRegularExpression token(
        "/(F[0-9A-Za-z]+) [\\d.]+ Tf|/ActualText<[0-9A-F]*>|\\(((?:\\\\.|[^\\\\)])*)\\)");
    for (const auto& match : token.globalMatch(content)) {
      if (!match.captured(1).isEmpty()) {
        font = match.captured(1);
        continue;
      }
      if (match.capturedLength(2) == 0) continue;
      ASSERT_FALSE(font.isEmpty());
      QByteArray bytes;
      const QString escaped = match.captured(2);
      for (qsizetype i = 0; i < escaped.size(); ++i) {
        QChar ch = escaped[i];
        if (ch == '\\') {
          ch = escaped[++i];
          if (ch == 'r') ch = '\r';
          if (ch == 'n') ch = '\n';
        }
        bytes += static_cast<char>(ch.unicode());
      }
      ASSERT_EQ(bytes.size() % 2, 0);
      for (qsizetype i = 0; i < bytes.size(); i += 2)
        shown[font].insert((quint8(bytes[i]) << 8) | quint8(bytes[i + 1]));
    }
  }
  // Latin, Greek, Cyrillic and Japanese texts, in more than one face.
  EXPECT_GE(shown.size(), 4u);

  const QString resources =
      QString::fromLatin1(reader.Object(reader.Ref(first_page, "/Resources")));
  // No face is embedded that no page shows.
  EXPECT_EQ(resources.count(QRegularExpression("/F[0-9A-Za-z]+ \\d+ 0 R")),
            static_cast<qsizetype>(shown.size()))
      << resources.toStdString();
  for (const auto& [name, glyphs] : shown) {
    const QRegularExpression ref(QStringLiteral("/%1 (\\d+) 0 R").arg(name));
    const int type0 = ref.match(resources).captured(1).toInt();
    ASSERT_GT(type0, 0) << name.toStdString();
    const int cid = reader.Ref(type0, "/DescendantFonts");
    const QString cid_font = QString::fromLatin1(reader.Object(cid));
    // /W [first [w w …] first [w …] …]
    std::set<int> widths;
    const QString w = cid_font.section("/W [", 1).section("] >>", 0, 0);
    const QRegularExpression group("(\\d+) \\[([^\\]]*)\\]");
    for (const auto& match : group.globalMatch(w)) {
      const int first = match.captured(1).toInt();
      const QStringList values = match.captured(2).split(' ', Qt::SkipEmptyParts);
      for (int i = 0; i < values.size(); ++i) widths.insert(first + i);
    }
    for (int glyph : glyphs) EXPECT_TRUE(widths.count(glyph)) << name.toStdString() << " " << glyph;

    // The embedded outlines hold every glyph shown that has one in the
    // installed font.
    const int descriptor = reader.Ref(cid, "/FontDescriptor");
    const QByteArray program = reader.Stream(reader.Ref(descriptor, "/FontFile2"));
    ASSERT_FALSE(program.isEmpty());
    const QRawFont embedded(program, 20);
    ASSERT_TRUE(embedded.isValid()) << name.toStdString();
    int outlines = 0;
    for (int glyph : glyphs) outlines += embedded.pathForGlyph(glyph).isEmpty() ? 0 : 1;
    // Spaces have none.
    EXPECT_GE(outlines, static_cast<int>(glyphs.size()) - 1) << name.toStdString();
    // The whole file sums to the font format's constant, through head's
    // checksum adjustment.
    ASSERT_EQ(program.size() % 4, 0);
    quint32 sum = 0;
    for (qsizetype i = 0; i < program.size(); i += 4)
      sum += (quint32(quint8(program[i])) << 24) | (quint32(quint8(program[i + 1])) << 16) |
             (quint32(quint8(program[i + 2])) << 8) | quint8(program[i + 3]);
    EXPECT_EQ(sum, 0xB1B0AFBAu) << name.toStdString();
    const QByteArray to_unicode = reader.Stream(reader.Ref(type0, "/ToUnicode"));
    EXPECT_TRUE(to_unicode.contains("beginbfchar")) << name.toStdString();
  }
}

QString Output(const QString& program, const QStringList& arguments) {
  QProcess process;
  process.start(program, arguments);
  process.waitForFinished(60000);
  return QString::fromUtf8(process.readAllStandardOutput());
}

TEST(PdfDocumentTest, TextExtractsAsFromQtsWriter) {
  const QString pdftotext = QStandardPaths::findExecutable("pdftotext");
  if (pdftotext.isEmpty()) GTEST_SKIP() << "pdftotext (poppler-utils) is not installed";
  const ReportDocument document = Sample();
  QTemporaryDir dir;
  const QString ours = dir.filePath("ours.pdf"), qts = dir.filePath("qt.pdf");
  SaveReport(document, ours, "Ravell Report");
  QFile file(qts);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write(PaintedPdf(document));
  file.close();

  const QString text = Output(pdftotext, {"-enc", "UTF-8", ours, "-"});
  // Qt's writer gives a ligature glyph its ligature character ("ﬁ"); this
  // one gives the letters, so that a search for "fit" finds it. Where no
  // installed font has the Japanese letters, Qt's writer leaves them out of
  // the text while this one keeps them: the two agree only when one has.
  if (!QFontDatabase::families(QFontDatabase::Japanese).isEmpty()) {
    EXPECT_EQ(
        text.normalized(QString::NormalizationForm_KC),
        Output(pdftotext, {"-enc", "UTF-8", qts, "-"}).normalized(QString::NormalizationForm_KC));
  }
  for (const char* expected :
       {"Weekly hours", "Ωμέγα Δέλτα", "日本語の計画", "Проект Альфа", "Straße & Co (AVT) fi fl",
        "12:44:05", "137:44:05", "Page 2 of 2", "デザイン確認 (continued)", "Office staff fit"})
    EXPECT_TRUE(text.contains(QString::fromUtf8(expected))) << expected;
  EXPECT_EQ(text.count(QLatin1Char('\f')), 2);

  const QString info = Output(QStandardPaths::findExecutable("pdfinfo"), {ours});
  EXPECT_TRUE(info.contains(QRegularExpression("Title: +Ravell Report\n"))) << info.toStdString();
  EXPECT_TRUE(info.contains(QRegularExpression("Pages: +2\n"))) << info.toStdString();
}

// The faces a text of the font would be drawn in, as Qt lays it out.
std::vector<QRawFont> FacesOf(const ReportFont& font, const QString& text) {
  QTextLayout layout(text, ResolveFont(font));
  layout.beginLayout();
  layout.createLine();
  layout.endLayout();
  std::vector<QRawFont> faces;
  for (const QGlyphRun& run : layout.glyphRuns()) faces.push_back(run.rawFont());
  return faces;
}

// A face without TrueType outlines, or an italic that Qt makes up from a
// face without one (a fallback font for a script, drawn slanted), is not
// shown by this writer; the report then goes through Qt's writer whole rather
// than lose its texts or their look. A face only asked for, whose texts all
// fall back to other fonts, neither sends the report there nor is embedded.
TEST(PdfDocumentTest, FacesItCannotShowLeaveTheReportToQtsWriterWhenDrawn) {
  struct Case {
    const char* what;
    ReportFont font;
    QString text;
    bool ours = false;  // written by PdfDocument after all
  };
  std::vector<Case> cases;
  const QString japanese = QString::fromUtf8("日本語");
  for (const QString& installed : QFontDatabase::families()) {
    const QFont font(installed);
    if (QFontInfo(font).family().startsWith(installed) &&
        QRawFont::fromFont(font).fontTable("glyf").isEmpty()) {
      const ReportFont other = Font(qPrintable(installed), 12);
      cases.push_back({"other outlines", other, "Other outlines"});
      const std::vector<QRawFont> fallbacks = FacesOf(other, japanese);
      if (!fallbacks.empty() &&
          std::all_of(fallbacks.begin(), fallbacks.end(), [&](const QRawFont& raw) {
            return raw.familyName() != installed && !raw.fontTable("glyf").isEmpty();
          }))
        cases.push_back({"other outlines, never drawn", other, japanese, true});
      break;
    }
  }
  // Whether the face Qt falls back to for Japanese has an italic of its own.
  const ReportFont italic = Font("Arial", 12, false, true);
  const std::vector<QRawFont> runs = FacesOf(italic, japanese);
  if (!runs.empty()) {
    const QByteArray os2 = runs[0].fontTable("OS/2");
    if (os2.size() > 64 && !(quint8(os2[63]) & 0x01) && !(quint8(os2[62]) & 0x02))
      cases.push_back({"made-up italic", italic, japanese});
  }
  if (cases.empty()) GTEST_SKIP() << "every installed face can be shown as it is";

  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ReportDocument document;
    document.page_size = A4PageSize();
    document.pages.emplace_back();
    document.pages.back().items.push_back(Text(40, 40, 400, c.text, c.font));
    PdfDocument pdf(document.page_size);
    const std::optional<QByteArray> written = pdf.Write(1, [&](int, PdfPage& page) {
      const ReportItem& item = document.pages[0].items[0];
      page.DrawText(item.rect, item.alignment, item.font, item.text);
    });
    EXPECT_EQ(written.has_value(), c.ours);
    if (written) {
      const QByteArray family = c.font.family.toLatin1().replace(' ', "");
      EXPECT_FALSE(written->contains('+' + family)) << "embedded unused";
    }
    const QByteArray bytes = ReportToPdf(document, "Ravell Report");
    EXPECT_TRUE(bytes.startsWith("%PDF"));
    EXPECT_EQ(bytes.contains("/Producer"), !c.ours);  // Qt's writer
  }
}

// The file is the same whichever thread meets a font or a character first:
// the pages name the fonts, and each glyph's text is chosen, by what they
// are. Pages 0, 32 and 64 begin a thread's share of pages, each in a font of
// its own, and pages 32 and 64 show two characters of one glyph. One run
// holds page 0 back until page 64 is drawn (by page 32's thread), the other
// holds page 32.
TEST(PdfDocumentTest, SameFileWhicheverThreadDrawsFirst) {
  const bool two_threads = QThread::idealThreadCount() > 1;
  const ReportFont fonts[] = {Font("Liberation Serif", 10), Font("Liberation Mono", 10, true),
                              Font("Liberation Sans", 10)};
  // Two characters one glyph stands for, where a fallback font has such.
  QStringList alike = {QString::fromUtf8("年"), QString::fromUtf8("\uF98E")};
  const std::vector<QRawFont> faces = FacesOf(fonts[2], alike.join(QString()));
  if (faces.size() != 1 || faces[0].fontTable("glyf").isEmpty() ||
      faces[0].glyphIndexesForString(alike[0]) != faces[0].glyphIndexesForString(alike[1]))
    alike.clear();
  const ReportFont bold = Font("Liberation Sans", 10, true);
  const QString mixed = QString::fromUtf8("Ωμέγα 日本語 (continued)");
  const std::vector<QRawFont> mixed_faces = FacesOf(bold, mixed);
  const bool mixed_ok =
      std::all_of(mixed_faces.begin(), mixed_faces.end(),
                  [](const QRawFont& raw) { return !raw.fontTable("glyf").isEmpty(); });
  const auto write = [&](int held) {
    std::mutex mutex;
    std::condition_variable drawn;
    bool page64 = false;
    PdfDocument pdf(A4PageSize());
    std::optional<QByteArray> bytes = pdf.Write(96, [&](int index, PdfPage& page) {
      if (index == held && two_threads) {
        std::unique_lock lock(mutex);
        drawn.wait_for(lock, std::chrono::seconds(60), [&] { return page64; });
      }
      const ReportFont& font = fonts[index / 32];
      page.DrawText(QRectF(40, 40, 400, 20), ReportAlignment::kLeft, font,
                    QStringLiteral("Page %1 of 96").arg(index + 1));
      // Runs of two fonts, which Qt gives in no fixed order.
      if (mixed_ok) page.DrawText(QRectF(40, 60, 400, 20), ReportAlignment::kLeft, bold, mixed);
      if (index % 32 == 0 && index > 0 && !alike.isEmpty())
        page.DrawText(QRectF(40, 80, 400, 20), ReportAlignment::kLeft, fonts[2], alike[index / 64]);
      if (index == 64) {
        std::lock_guard lock(mutex);
        page64 = true;
        drawn.notify_all();
      }
    });
    // The one thing meant to differ.
    const qsizetype date = bytes ? bytes->indexOf("/CreationDate (") : -1;
    if (date >= 0) bytes->remove(date, bytes->indexOf(')', date) + 1 - date);
    return bytes;
  };
  const std::optional<QByteArray> first = write(0);
  ASSERT_TRUE(first.has_value());
  const std::optional<QByteArray> second = write(32);
  ASSERT_TRUE(second.has_value());
  EXPECT_TRUE(*first == *second);
}

}  // namespace
}  // namespace ravell
