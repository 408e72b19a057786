#include "pdfdocument.h"

#include <zlib.h>

#include <QDateTime>
#include <QFontMetricsF>
#include <QGlyphRun>
#include <QHash>
#include <QImage>
#include <QRawFont>
#include <QTextLayout>
#include <QThread>
#include <algorithm>
#include <atomic>
#include <cctype>
#include <cmath>
#include <deque>
#include <limits>
#include <map>
#include <mutex>
#include <tuple>
#include <vector>

#include "common/textcodec.h"
#include "reportengine.h"

namespace ravell {
namespace {

// Layout units are 1/96 in, PDF units 1/72 in.
constexpr double kPointsPerUnit = 0.75;
// Characters below this may take the quick way of shaping.
constexpr char16_t kSimpleEnd = 0x250;
constexpr quint32 kUnknownGlyph = 0xffffffff;
// A glyph drawn this far (layout units; 0.03 mm) from where the font's
// advances put it is moved there: kerning, and the shaper's advances, which
// are rounded down to 1/64 unit, adding up along a line.
constexpr double kMoveAt = 0.1;
// Pages a drawing thread takes at a time: neighbouring pages repeat each
// other's dates and names, which the thread then shapes once.
constexpr int kPagesAtATime = 32;

// Appends a number with at most `decimals` decimals and no trailing zeros:
// far quicker than formatting through a locale-aware string.
void AppendNumber(QByteArray& out, double value, int decimals = 2) {
  static constexpr long long kScale[] = {1, 10, 100, 1000};
  const long long scale = kScale[decimals];
  long long fixed = std::llround(value * static_cast<double>(scale));
  if (fixed < 0) {
    out += '-';
    fixed = -fixed;
  }
  char buffer[32];
  int length = 0;
  long long whole = fixed / scale;
  long long fraction = fixed % scale;
  int digits = decimals;
  while (digits > 0 && fraction % 10 == 0) {
    fraction /= 10;
    --digits;
  }
  if (digits > 0) {
    for (int i = 0; i < digits; ++i) {
      buffer[length++] = static_cast<char>('0' + fraction % 10);
      fraction /= 10;
    }
    buffer[length++] = '.';
  }
  do {
    buffer[length++] = static_cast<char>('0' + whole % 10);
    whole /= 10;
  } while (whole > 0);
  for (int i = length - 1; i >= 0; --i) out += buffer[i];
}

void AppendHex4(QByteArray& out, quint32 value) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  const char digits[4] = {kHex[(value >> 12) & 15], kHex[(value >> 8) & 15],
                          kHex[(value >> 4) & 15], kHex[value & 15]};
  out.append(digits, 4);
}

// A glyph id as the two bytes of a literal string: half the size of hex,
// which keeps compressing the pages quick.
void AppendGlyph(QByteArray& out, quint32 glyph) {
  for (const char byte :
       {static_cast<char>((glyph >> 8) & 0xff), static_cast<char>(glyph & 0xff)}) {
    switch (byte) {
      case '(':
      case ')':
      case '\\':
        out += '\\';
        out += byte;
        break;
      case '\r':  // a bare end of line in a string reads as a line feed
        out += "\\r";
        break;
      case '\n':
        out += "\\n";
        break;
      default:
        out += byte;
    }
  }
}

quint16 U16(const QByteArray& data, qsizetype at) {
  if (at < 0 || at + 2 > data.size()) return 0;
  return static_cast<quint16>((static_cast<quint8>(data[at]) << 8) |
                              static_cast<quint8>(data[at + 1]));
}
qint16 S16(const QByteArray& data, qsizetype at) { return static_cast<qint16>(U16(data, at)); }
quint32 U32(const QByteArray& data, qsizetype at) {
  return (static_cast<quint32>(U16(data, at)) << 16) | U16(data, at + 2);
}
void PutU16(QByteArray& data, qsizetype at, quint16 value) {
  data[at] = static_cast<char>(value >> 8);
  data[at + 1] = static_cast<char>(value & 0xff);
}
void PutU32(QByteArray& data, qsizetype at, quint32 value) {
  PutU16(data, at, static_cast<quint16>(value >> 16));
  PutU16(data, at + 2, static_cast<quint16>(value & 0xffff));
}
void AppendU16(QByteArray& out, quint16 value) {
  out += static_cast<char>(value >> 8);
  out += static_cast<char>(value & 0xff);
}
void AppendU32(QByteArray& out, quint32 value) {
  AppendU16(out, static_cast<quint16>(value >> 16));
  AppendU16(out, static_cast<quint16>(value & 0xffff));
}

}  // namespace

// A font file the texts use, embedded once whatever its sizes.
struct PdfFace {
  bool embeddable = false;
  QString key;          // which face, as fonts are told apart here
  QByteArray resource;  // its name in the pages' font resources
  QByteArray name;      // PostScript-like, without the subset tag
  QHash<QByteArray, QByteArray> tables;
  int units_per_em = 1000;
  int glyph_count = 0;
  std::vector<quint16> advances;  // font units, per glyph
  bool italic = false;
  bool fixed_pitch = false;
  bool made_up_bold = false;

  // The width of a glyph in thousandths of the font size, as /W says it.
  double Width(quint32 glyph) const {
    const quint16 advance = glyph < advances.size() ? advances[glyph] : 0;
    return std::round(advance * 1000000.0 / units_per_em) / 1000.0;
  }

  void Read(const QRawFont& raw);
};

namespace {

void AppendFontSelection(QByteArray& out, const PdfFace& face, double size) {
  out += '/';
  out += face.resource;
  out += ' ';
  AppendNumber(out, size, 3);
  out += " Tf\n";
}

// Moves the start of the text line to `to` from `from` (layout units, y
// down) and notes where it went. Text space runs upwards, the page's y axis
// being turned over; each move is rounded as written, so that a page of
// relative moves does not drift.
void AppendMove(QByteArray& out, QPointF to, QPointF& from) {
  const double dx = std::llround((to.x() - from.x()) * 100) / 100.0;
  const double dy = std::llround((to.y() - from.y()) * 100) / 100.0;
  if (dx == 0 && dy == 0) return;
  AppendNumber(out, dx);
  out += ' ';
  AppendNumber(out, -dy);
  out += " Td\n";
  from += QPointF(dx, dy);
}

QByteArray Deflate(const QByteArray& data) {
  uLongf size = compressBound(static_cast<uLong>(data.size()));
  QByteArray out(static_cast<qsizetype>(size), Qt::Uninitialized);
  // The quickest level: page content is so repetitive that it still shrinks
  // about tenfold.
  if (compress2(reinterpret_cast<Bytef*>(out.data()), &size,
                reinterpret_cast<const Bytef*>(data.constData()), static_cast<uLong>(data.size()),
                Z_BEST_SPEED) != Z_OK)
    return {};
  out.truncate(static_cast<qsizetype>(size));
  return out;
}

// A text string of the document information: UTF-16 with its byte order mark.
QByteArray PdfTextString(const QString& text) {
  QByteArray out = "<FEFF";
  for (QChar ch : text) AppendHex4(out, ch.unicode());
  return out + '>';
}

}  // namespace

void PdfFace::Read(const QRawFont& raw) {
  for (const char* tag :
       {"head", "hhea", "maxp", "loca", "glyf", "hmtx", "cvt ", "fpgm", "prep", "post", "OS/2"}) {
    const QByteArray table = raw.fontTable(tag);
    if (!table.isEmpty()) tables.insert(QByteArray(tag), table);
  }
  name = (raw.familyName() + QLatin1Char('-') + raw.styleName()).toLatin1();
  name.replace(' ', "");
  for (char& ch : name)
    if (!std::isalnum(static_cast<unsigned char>(ch)) && ch != '-') ch = '_';
  // Outlines in 'glyf' are what this writer embeds; anything else (CFF
  // outlines, bitmaps) goes the slow way.
  for (const char* tag : {"head", "hhea", "maxp", "loca", "glyf", "hmtx"})
    if (!tables.contains(tag)) return;
  const QByteArray& head = tables["head"];
  const QByteArray& hhea = tables["hhea"];
  if (head.size() < 54 || hhea.size() < 36) return;
  units_per_em = U16(head, 18);
  glyph_count = U16(tables["maxp"], 4);
  if (units_per_em == 0 || glyph_count == 0) return;
  // A font whose licence forbids embedding is left to the slow way too.
  const QByteArray os2 = tables.value("OS/2");
  if (os2.size() >= 10 && (U16(os2, 8) & 0x000f) == 0x0002) return;
  // A bold that Qt makes up from a face without one (a fallback font for a
  // script) is drawn twice, as Qt's writer does; a made-up italic is left
  // to that writer.
  const bool face_bold =
      (os2.size() >= 6 && U16(os2, 4) >= QFont::DemiBold) || (U16(head, 44) & 0x0001);
  const bool face_italic =
      (os2.size() >= 64 && (U16(os2, 62) & 0x0201)) || (U16(head, 44) & 0x0002);
  made_up_bold = raw.weight() >= QFont::DemiBold && !face_bold;
  if (raw.style() != QFont::StyleNormal && !face_italic) return;
  const QByteArray& hmtx = tables["hmtx"];
  const int metrics = U16(hhea, 34);
  if (metrics == 0 || hmtx.size() < metrics * 4) return;
  advances.resize(static_cast<size_t>(glyph_count));
  for (int g = 0; g < glyph_count; ++g)
    advances[static_cast<size_t>(g)] = U16(hmtx, std::min(g, metrics - 1) * 4);
  italic = raw.style() != QFont::StyleNormal;
  fixed_pitch = U32(tables.value("post"), 12) != 0;
  embeddable = true;
}

// The faces found while shaping, shared by the drawing threads.
class PdfFaces {
 public:
  // A shaped run's face and its index; read from the font the first time.
  // Faces stay where they are while others are added.
  std::pair<int, const PdfFace*> Find(const QRawFont& raw) {
    const QString key = raw.familyName() + QLatin1Char('\n') + raw.styleName() + QLatin1Char('\n') +
                        QString::number(raw.weight()) + QLatin1Char('\n') +
                        QString::number(raw.style());
    std::lock_guard lock(mutex_);
    const auto found = index_.constFind(key);
    if (found != index_.constEnd())
      return {found.value(), faces_[static_cast<size_t>(found.value())].get()};
    faces_.push_back(std::make_unique<PdfFace>());
    PdfFace& face = *faces_.back();
    face.Read(raw);
    face.key = key;
    // Named by what it is, not by which thread met it first, so that the
    // same report gives the same file: five letters or digits from a
    // checksum of its key, short since pages select fonts often. Two faces
    // of one name (about one report in twenty million, for ten faces) send
    // the report to Qt's writer when the file is written.
    static constexpr char kDigits[] =
        "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
    const QByteArray utf8 = key.toUtf8();
    quint32 crc = static_cast<quint32>(crc32(crc32(0L, nullptr, 0),
                                             reinterpret_cast<const Bytef*>(utf8.constData()),
                                             static_cast<uInt>(utf8.size())));
    face.resource = "F";
    for (int i = 0; i < 5; ++i, crc /= 62) face.resource += kDigits[crc % 62];
    const int index = static_cast<int>(faces_.size()) - 1;
    index_.insert(key, index);
    return {index, faces_.back().get()};
  }
  // Only while no thread shapes.
  const PdfFace& Face(int index) const { return *faces_[static_cast<size_t>(index)]; }
  int Count() const { return static_cast<int>(faces_.size()); }

 private:
  std::mutex mutex_;
  std::vector<std::unique_ptr<PdfFace>> faces_;
  QHash<QString, int> index_;
};

// Shapes texts for one drawing thread and keeps what it shaped: a report
// prints the same times and sums on every page.
class PdfShaper {
 public:
  explicit PdfShaper(PdfFaces& faces) : faces_(faces), device_(1, 1, QImage::Format_ARGB32) {
    // Shaped at the layout's 96 dpi, a pixel is a layout unit.
    const int dots_per_meter = qRound(96 / 0.0254);
    device_.setDotsPerMeterX(dots_per_meter);
    device_.setDotsPerMeterY(dots_per_meter);
  }

  // A shaped text: the content operators that show it from its origin
  // (the left end of its baseline) in the face and size it starts with.
  struct Shaped {
    qreal width = 0;
    QByteArray show;
    const PdfFace* first_face = nullptr;  // none: nothing to show
    double first_size = 0;
    const PdfFace* last_face = nullptr;
    double last_size = 0;
    QPointF end;  // where the show leaves the line start, from the origin
    // Adds a run of glyphs of one face and size; a made-up bold adds it
    // again `embolden` to the left.
    void Add(const PdfFace& face, double size, const QList<quint32>& glyphs,
             const QList<QPointF>& positions, qreal baseline, qreal embolden = 0);
  };
  struct Font {
    ReportFont report;
    QFont font;
    qreal ascent = 0;
    qreal underline = 0;   // below the baseline
    qreal strike_out = 0;  // above the baseline
    qreal line_width = 0;
    QHash<QString, Shaped> texts;
    // The quick way for simple texts (ShapeSimple): the font's own face,
    // and per character its glyph and advance, per pair its kerning.
    bool simple_ready = false;
    QRawFont raw;
    int face = -1;
    const PdfFace* pdf_face = nullptr;
    std::vector<quint32> glyphs;
    std::vector<qreal> advances;
    QHash<quint32, qreal> kerns;
    std::vector<bool> noted;  // per character: its glyph's text offered
  };

  Font& Resolve(const ReportFont& report) {
    for (Font& font : fonts_)
      if (font.report == report) return font;
    Font font;
    font.report = report;
    font.font = ResolveFont(report);
    const QFontMetricsF metrics(font.font, &device_);
    font.ascent = metrics.ascent();
    font.underline = metrics.underlinePos();
    font.strike_out = metrics.strikeOutPos();
    font.line_width = metrics.lineWidth();
    fonts_.push_back(std::move(font));
    return fonts_.back();
  }

  const Shaped& Shape(Font& font, const QString& text) {
    const auto found = font.texts.constFind(text);
    if (found != font.texts.constEnd()) return found.value();
    Shaped shaped;
    if (!ShapeSimple(font, text, shaped)) shaped = ShapeLaidOut(font, text);
    return *font.texts.insert(text, std::move(shaped));
  }

  bool failed() const { return failed_; }
  // Per face: the glyphs shown, and the text each stands for where known.
  struct Used {
    std::vector<bool> glyphs;
    std::map<quint32, QString> text;
    QHash<QString, quint32> cmap;  // a character's own glyph, 0 for none
  };
  // Where a glyph stands for more than one character (a space and a
  // no-break space), readers are given the least of those shown, whichever
  // page a thread met first.
  static void Offer(std::map<quint32, QString>& text, quint32 glyph, const QString& character) {
    const auto [at, added] = text.emplace(glyph, character);
    if (!added && character < at->second) at->second = character;
  }
  std::map<int, Used> TakeUsed() { return std::move(used_); }

 private:
  // A line of text as Qt lays it out: its advance and glyph runs, the
  // glyphs' positions from its left end, baseline at `baseline`.
  struct LaidOut {
    qreal width = 0;
    qreal baseline = 0;
    QList<QGlyphRun> runs;
  };
  LaidOut Lay(const QFont& font, const QString& text) {
    QTextLayout layout(text, font, &device_);
    QTextOption option;
    option.setWrapMode(QTextOption::NoWrap);
    layout.setTextOption(option);
    layout.beginLayout();
    QTextLine line = layout.createLine();
    LaidOut laid_out;
    if (line.isValid()) {
      line.setLineWidth(1e6);
      line.setPosition(QPointF(0, 0));
      laid_out.width = line.horizontalAdvance();
      laid_out.baseline = line.ascent();
    }
    layout.endLayout();
    if (line.isValid()) laid_out.runs = layout.glyphRuns();
    // Qt gives a text's runs (one per font) in no fixed order: taken from
    // left to right, the same text is shown by the same bytes every time.
    const auto order = [](const QGlyphRun& run) {
      const QRawFont raw = run.rawFont();
      return std::tuple(run.positions().value(0).x(), raw.familyName(), raw.styleName(),
                        raw.pixelSize(), raw.weight(), static_cast<int>(raw.style()));
    };
    std::sort(laid_out.runs.begin(), laid_out.runs.end(),
              [&](const QGlyphRun& a, const QGlyphRun& b) { return order(a) < order(b); });
    return laid_out;
  }

  Shaped ShapeLaidOut(const Font& font, const QString& text) {
    // A kept raw byte of a name shows as the replacement character, as the
    // shaper makes of a lone surrogate anyway; its text is that character.
    const QString shown = ShownText(text);
    const LaidOut laid_out = Lay(font.font, shown);
    Shaped shaped;
    shaped.width = laid_out.width;
    bool mapped = true;
    for (const QGlyphRun& glyph_run : laid_out.runs) {
      const QRawFont raw = glyph_run.rawFont();
      const QList<quint32> glyphs = glyph_run.glyphIndexes();
      if (glyphs.isEmpty()) continue;
      const auto [index, face] = faces_.Find(raw);
      if (!face->embeddable) {
        failed_ = true;
        continue;
      }
      mapped = Note(index, *face, raw, shown, glyphs) && mapped;
      shaped.Add(*face, raw.pixelSize(), glyphs, glyph_run.positions(), laid_out.baseline,
                 face->made_up_bold ? raw.lineThickness() / 2 : 0);
    }
    // A glyph that stands for no one character (a ligature) has no text of
    // its own: the whole text is given to readers instead.
    if (!mapped && !shaped.show.isEmpty())
      shaped.show = "/Span<</ActualText" + PdfTextString(shown) + ">>BDC\n" + shaped.show + "EMC\n";
    return shaped;
  }

  // Most texts of a report are Latin in the element's own font: their glyphs
  // and advances are looked up per character, and kerning per pair of
  // characters, each taken once from Qt's layout of that pair. Twenty times
  // quicker than laying out each text, with the very same positions; a text
  // with any other character, or a pair the font substitutes or places
  // otherwise (ligatures), is laid out whole.
  static bool Simple(char16_t ch) {
    return (ch >= 0x20 && ch < 0x7f) || (ch >= 0xa0 && ch < kSimpleEnd && ch != 0xad);
  }

  bool ShapeSimple(Font& font, const QString& text, Shaped& shaped) {
    if (text.size() < 2) return false;
    if (!font.simple_ready) {
      font.simple_ready = true;
      const LaidOut probe = Lay(font.font, QStringLiteral("0"));
      if (probe.runs.size() != 1) return false;
      const auto [index, face] = faces_.Find(probe.runs[0].rawFont());
      if (!face->embeddable || face->made_up_bold) return false;
      font.raw = probe.runs[0].rawFont();
      font.face = index;
      font.pdf_face = face;
      font.glyphs.assign(kSimpleEnd, kUnknownGlyph);
      font.advances.assign(kSimpleEnd, 0);
      font.noted.assign(kSimpleEnd, false);
    }
    if (!font.pdf_face) return false;
    QList<quint32> glyphs;
    QList<QPointF> positions;
    glyphs.reserve(text.size());
    positions.reserve(text.size());
    qreal x = 0;
    char16_t previous = 0;
    for (QChar qch : text) {
      const char16_t ch = qch.unicode();
      if (!Simple(ch)) return false;
      quint32& glyph = font.glyphs[ch];
      if (glyph == kUnknownGlyph) {
        const QChar one(ch);
        quint32 index = 0;
        int count = 1;
        if (!font.raw.glyphIndexesForChars(&one, 1, &index, &count) || count != 1) index = 0;
        glyph = index;
        if (index != 0)
          font.advances[ch] =
              font.raw.advancesForGlyphIndexes(QList<quint32>{index}, QRawFont::SeparateAdvances)
                  .value(0)
                  .x();
      }
      if (glyph == 0) return false;
      if (previous) {
        const qreal kern = Kern(font, previous, ch);
        if (std::isnan(kern)) return false;
        x += kern;
      }
      glyphs.push_back(glyph);
      positions.push_back(QPointF(x, 0));
      x += font.advances[ch];
      previous = ch;
    }
    shaped.width = x;
    NoteSimple(font, text, glyphs);
    shaped.Add(*font.pdf_face, font.raw.pixelSize(), glyphs, positions, 0);
    return true;
  }

  // How far Qt's layout moves the second glyph of a pair from where the
  // first one's advance puts it; not a number when the layout shows the pair
  // by other glyphs than each character's own.
  qreal Kern(Font& font, char16_t first, char16_t second) {
    const quint32 key = (quint32(first) << 16) | second;
    const auto found = font.kerns.constFind(key);
    if (found != font.kerns.constEnd()) return found.value();
    qreal kern = std::numeric_limits<qreal>::quiet_NaN();
    const LaidOut pair = Lay(font.font, QString(QChar(first)) + QChar(second));
    if (pair.runs.size() == 1 &&
        pair.runs[0].glyphIndexes() == QList<quint32>{font.glyphs[first], font.glyphs[second]}) {
      const QList<QPointF> at = pair.runs[0].positions();
      kern = at[1].x() - at[0].x() - font.advances[first];
    }
    font.kerns.insert(key, kern);
    return kern;
  }

  // Simple texts show each character by its own glyph.
  void NoteSimple(Font& font, const QString& text, const QList<quint32>& glyphs) {
    Used& used = used_[font.face];
    if (used.glyphs.empty())
      used.glyphs.assign(static_cast<size_t>(font.pdf_face->glyph_count), false);
    for (qsizetype i = 0; i < glyphs.size(); ++i) {
      const quint32 g = glyphs[i];
      if (g < used.glyphs.size()) used.glyphs[g] = true;
      const char16_t ch = text[i].unicode();
      if (font.noted[ch]) continue;
      font.noted[ch] = true;
      Offer(used.text, g, QString(QChar(ch)));
    }
  }

  // Marks the glyphs a run shows and which characters of the text they
  // stand for (the font's own map), so that the text can be found and
  // copied. Gives whether each glyph of the run stands for a character of
  // the text.
  bool Note(int index, const PdfFace& face, const QRawFont& raw, const QString& shown,
            const QList<quint32>& glyphs) {
    Used& used = used_[index];
    if (used.glyphs.empty()) used.glyphs.assign(static_cast<size_t>(face.glyph_count), false);
    for (quint32 g : glyphs)
      if (g < used.glyphs.size()) used.glyphs[g] = true;
    std::vector<bool> mapped(static_cast<size_t>(glyphs.size()), false);
    for (qsizetype i = 0; i < shown.size(); ++i) {
      qsizetype length = 1;
      if (shown[i].isHighSurrogate() && i + 1 < shown.size() && shown[i + 1].isLowSurrogate())
        length = 2;
      const QString character = shown.mid(i, length);
      i += length - 1;
      auto own = used.cmap.constFind(character);
      if (own == used.cmap.constEnd()) {
        const QList<quint32> found = raw.glyphIndexesForString(character);
        own = used.cmap.insert(character, found.size() == 1 ? found[0] : 0);
      }
      if (own.value() == 0) continue;
      const qsizetype at = glyphs.indexOf(own.value());
      if (at < 0) continue;
      Offer(used.text, own.value(), character);
      for (qsizetype j = at; j < glyphs.size(); ++j)
        if (glyphs[j] == own.value()) mapped[static_cast<size_t>(j)] = true;
    }
    return std::all_of(mapped.begin(), mapped.end(), [](bool m) { return m; });
  }

  PdfFaces& faces_;
  QImage device_;
  std::deque<Font> fonts_;  // stays where it is while growing
  std::map<int, Used> used_;
  bool failed_ = false;
};

// The glyphs as one text-showing array, moved where the shaper placed them
// whenever the font's advances would put them elsewhere.
void PdfShaper::Shaped::Add(const PdfFace& face, double size, const QList<quint32>& glyphs,
                            const QList<QPointF>& positions, qreal baseline, qreal embolden) {
  if (glyphs.isEmpty()) return;
  if (!first_face) {
    first_face = &face;
    first_size = size;
  } else if (&face != last_face || size != last_size) {
    AppendFontSelection(show, face, size);
  }
  last_face = &face;
  last_size = size;
  const double to_adjust = -1000.0 / size;
  const auto append = [&](qreal shift) {
    double pen = 0;
    double segment_y = 0;
    bool open = false;  // inside [ … ]
    bool in_string = false;
    const auto close = [&] {
      if (in_string) show += ')';
      if (open) show += "]TJ\n";
      in_string = open = false;
    };
    for (qsizetype i = 0; i < glyphs.size(); ++i) {
      const double x = positions[i].x() - shift;
      const double y = positions[i].y() - baseline;
      if (!open || std::abs(y - segment_y) > 1e-3) {
        close();
        AppendMove(show, QPointF(x, y), end);
        show += '[';
        segment_y = y;
        pen = x;
        open = true;
      } else if (std::abs(x - pen) > kMoveAt) {
        if (in_string) show += ')';
        in_string = false;
        AppendNumber(show, (x - pen) * to_adjust);
        pen = x;
      }
      if (!in_string) show += '(';
      in_string = true;
      AppendGlyph(show, glyphs[i]);
      pen += face.Width(glyphs[i]) * size / 1000.0;
    }
    close();
  };
  append(0);
  if (embolden > 0) {
    // The copy is no text of its own to a reader.
    show += "/Span<</ActualText<>>>BDC\n";
    append(embolden);
    show += "EMC\n";
  }
}

namespace {

void AppendColor(QByteArray& out, QRgb color) {
  const auto part = [&](int value) {
    AppendNumber(out, value / 255.0, 3);
    out += ' ';
  };
  part(qRed(color));
  part(qGreen(color));
  part(qBlue(color));
  out += "rg\n";
}

}  // namespace

void PdfPage::SetFill(QRgb color) {
  color |= 0xff000000;
  if (fill_ == color) return;
  AppendColor(content_, color);
  fill_ = color;
}

void PdfPage::EndText() {
  if (!in_text_) return;
  content_ += "ET\n";
  in_text_ = false;
}

void PdfPage::FillRect(const QRectF& rect, QRgb color) {
  EndText();
  SetFill(color);
  AppendNumber(content_, rect.left());
  content_ += ' ';
  AppendNumber(content_, rect.top());
  content_ += ' ';
  AppendNumber(content_, rect.width());
  content_ += ' ';
  AppendNumber(content_, rect.height());
  content_ += " re f\n";
}

void PdfPage::DrawText(const QRectF& rect, ReportAlignment alignment, const ReportFont& font,
                       const QString& text) {
  if (text.isEmpty()) return;
  PdfShaper::Font& resolved = shaper_.Resolve(font);
  const PdfShaper::Shaped& shaped = shaper_.Shape(resolved, text);
  qreal x = rect.left();
  if (alignment != ReportAlignment::kLeft) {
    const qreal free = rect.width() - shaped.width;
    x += alignment == ReportAlignment::kRight ? free : free / 2;
  }
  const qreal baseline = rect.top() + resolved.ascent;
  SetFill(font.color);
  if (shaped.first_face) {
    // One text object for the texts between two rectangles, each placed by
    // a move from the one before.
    if (!in_text_) {
      content_ += "BT\n1 0 0 -1 0 0 Tm\n";
      line_ = QPointF(0, 0);
      in_text_ = true;
    }
    AppendMove(content_, QPointF(x, baseline), line_);
    if (shaped.first_face != face_ || shaped.first_size != size_)
      AppendFontSelection(content_, *shaped.first_face, shaped.first_size);
    content_ += shaped.show;
    line_ += shaped.end;
    face_ = shaped.last_face;
    size_ = shaped.last_size;
  }
  // Lines as the painter draws them: the font's thickness, at its offsets.
  const qreal thickness = std::max<qreal>(resolved.line_width, 0.5);
  // The painter rounds the underline's offset up to a whole unit and centres
  // its line half a unit below that.
  if (font.underline)
    FillRect(QRectF(x, baseline + std::ceil(resolved.underline) + 0.5 - thickness / 2, shaped.width,
                    thickness),
             font.color);
  if (font.strike_out)
    FillRect(QRectF(x, baseline - resolved.strike_out - thickness / 2, shaped.width, thickness),
             font.color);
}

namespace {

// The glyphs a subset keeps: those shown, the empty glyph, and the parts of
// composite glyphs.
std::vector<bool> Keep(const PdfFace& face, const std::vector<bool>& shown) {
  std::vector<bool> keep(shown);
  keep.resize(static_cast<size_t>(face.glyph_count), false);
  if (keep.empty()) return keep;
  keep[0] = true;
  const QByteArray& head = face.tables["head"];
  const QByteArray& loca = face.tables["loca"];
  const QByteArray& glyf = face.tables["glyf"];
  const bool long_offsets = S16(head, 50) != 0;
  const auto offset = [&](quint32 g) -> quint32 {
    return long_offsets ? U32(loca, g * 4) : U16(loca, g * 2) * 2u;
  };
  std::vector<quint32> pending;
  for (quint32 g = 0; g < keep.size(); ++g)
    if (keep[g]) pending.push_back(g);
  while (!pending.empty()) {
    const quint32 g = pending.back();
    pending.pop_back();
    const quint32 start = offset(g), end = offset(g + 1);
    if (end <= start || end > static_cast<quint32>(glyf.size())) continue;
    if (S16(glyf, start) >= 0) continue;  // a simple glyph
    qsizetype at = start + 10;
    for (;;) {
      const quint16 flags = U16(glyf, at);
      const quint16 part = U16(glyf, at + 2);
      if (part < keep.size() && !keep[part]) {
        keep[part] = true;
        pending.push_back(part);
      }
      at += 4 + ((flags & 0x0001) ? 4 : 2);
      if (flags & 0x0008)
        at += 2;
      else if (flags & 0x0040)
        at += 4;
      else if (flags & 0x0080)
        at += 8;
      if (!(flags & 0x0020) || at >= end) break;
    }
  }
  return keep;
}

// The font file with only the kept glyphs' outlines; glyph numbers stay.
QByteArray SubsetFont(const PdfFace& face, const std::vector<bool>& keep) {
  QHash<QByteArray, QByteArray> tables;
  for (const char* tag : {"head", "hhea", "maxp", "hmtx", "cvt ", "fpgm", "prep"})
    if (face.tables.contains(tag)) tables.insert(tag, face.tables[tag]);
  if (tables.value("head").size() < 54) return {};
  const QByteArray& loca = face.tables["loca"];
  const QByteArray& glyf = face.tables["glyf"];
  const bool long_offsets = S16(tables["head"], 50) != 0;
  const auto offset = [&](quint32 g) -> quint32 {
    return long_offsets ? U32(loca, g * 4) : U16(loca, g * 2) * 2u;
  };
  QByteArray new_glyf, new_loca;
  for (quint32 g = 0; g < static_cast<quint32>(face.glyph_count); ++g) {
    AppendU32(new_loca, static_cast<quint32>(new_glyf.size()));
    if (!keep[g]) continue;
    const quint32 start = offset(g), end = offset(g + 1);
    if (end <= start || end > static_cast<quint32>(glyf.size())) continue;
    new_glyf += glyf.mid(start, end - start);
    while (new_glyf.size() % 4) new_glyf += '\0';
  }
  AppendU32(new_loca, static_cast<quint32>(new_glyf.size()));
  tables.insert("glyf", new_glyf);
  tables.insert("loca", new_loca);
  QByteArray& head = tables["head"];
  PutU16(head, 50, 1);  // long offsets
  PutU32(head, 8, 0);   // the whole file's checksum adjustment, set below

  QList<QByteArray> tags = tables.keys();
  std::sort(tags.begin(), tags.end());
  const int count = static_cast<int>(tags.size());
  int power = 1, log2 = 0;
  while (power * 2 <= count) {
    power *= 2;
    ++log2;
  }
  QByteArray out;
  AppendU32(out, 0x00010000);
  AppendU16(out, static_cast<quint16>(count));
  AppendU16(out, static_cast<quint16>(power * 16));
  AppendU16(out, static_cast<quint16>(log2));
  AppendU16(out, static_cast<quint16>(count * 16 - power * 16));
  const quint32 at = 12 + 16 * static_cast<quint32>(count);
  QByteArray body;
  quint32 head_at = 0;
  const auto sum = [](const QByteArray& data) {
    quint32 total = 0;
    for (qsizetype i = 0; i < data.size(); i += 4) total += U32(data, i);
    return total;
  };
  for (const QByteArray& tag : tags) {
    QByteArray table = tables[tag];
    const quint32 length = static_cast<quint32>(table.size());
    while (table.size() % 4) table += '\0';
    if (tag == "head") head_at = at + static_cast<quint32>(body.size());
    out += tag;
    AppendU32(out, sum(table));
    AppendU32(out, at + static_cast<quint32>(body.size()));
    AppendU32(out, length);
    body += table;
  }
  out += body;
  // Every table is padded to four bytes, so the file is too.
  PutU32(out, head_at + 8, 0xB1B0AFBA - sum(out));
  return out;
}

QByteArray ToUnicodeMap(const std::map<quint32, QString>& text) {
  QByteArray out =
      "/CIDInit /ProcSet findresource begin\n12 dict begin\nbegincmap\n"
      "/CIDSystemInfo << /Registry (Adobe) /Ordering (UCS) /Supplement 0 >> def\n"
      "/CMapName /Adobe-Identity-UCS def\n/CMapType 2 def\n"
      "1 begincodespacerange\n<0000> <FFFF>\nendcodespacerange\n";
  auto it = text.begin();
  while (it != text.end()) {
    const int block = static_cast<int>(std::min<size_t>(100, std::distance(it, text.end())));
    out += QByteArray::number(block) + " beginbfchar\n";
    for (int i = 0; i < block; ++i, ++it) {
      out += '<';
      AppendHex4(out, it->first);
      out += "> <";
      for (QChar ch : it->second) AppendHex4(out, ch.unicode());
      out += ">\n";
    }
    out += "endbfchar\n";
  }
  return out + "endcmap\nCMapName currentdict /CMap defineresource pop\nend\nend\n";
}

// The file as it grows: objects numbered in advance, each offset noted.
class PdfFile {
 public:
  explicit PdfFile(int objects) : offsets_(static_cast<size_t>(objects) + 1, 0) {
    out_ = "%PDF-1.4\n%\xE2\xE3\xCF\xD3\n";
  }
  QByteArray& Begin(int number) {
    offsets_[static_cast<size_t>(number)] = out_.size();
    out_ += QByteArray::number(number) + " 0 obj\n";
    return out_;
  }
  void End() { out_ += "endobj\n"; }
  void Object(int number, const QByteArray& body) {
    Begin(number) += body;
    out_ += '\n';
    End();
  }
  void Stream(int number, const QByteArray& dictionary, const QByteArray& data, bool deflated) {
    QByteArray& out = Begin(number);
    out += "<<" + dictionary + " /Length " + QByteArray::number(data.size());
    if (deflated) out += " /Filter /FlateDecode";
    out += ">>\nstream\n";
    out += data;
    out += "\nendstream\n";
    End();
  }
  QByteArray Finish(int root, int info) {
    const qsizetype xref = out_.size();
    out_ += "xref\n0 " + QByteArray::number(static_cast<qsizetype>(offsets_.size())) + '\n';
    out_ += "0000000000 65535 f \n";
    for (size_t i = 1; i < offsets_.size(); ++i)
      out_ += QByteArray::number(offsets_[i]).rightJustified(10, '0') + " 00000 n \n";
    out_ += "trailer\n<< /Size " + QByteArray::number(static_cast<qsizetype>(offsets_.size())) +
            " /Root " + QByteArray::number(root) + " 0 R /Info " + QByteArray::number(info) +
            " 0 R >>\nstartxref\n" + QByteArray::number(xref) + "\n%%EOF\n";
    return std::move(out_);
  }
  void Reserve(qsizetype size) { out_.reserve(size); }

 private:
  QByteArray out_;
  std::vector<qsizetype> offsets_;
};

QByteArray Ref(int number) { return QByteArray::number(number) + " 0 R"; }

QByteArray Scaled(const PdfFace& face, int value) {
  QByteArray out;
  AppendNumber(out, value * 1000.0 / face.units_per_em, 0);
  return out;
}

}  // namespace

PdfDocument::PdfDocument(QSizeF page_size) : page_size_(page_size) {}

PdfDocument::~PdfDocument() = default;

std::optional<QByteArray> PdfDocument::Write(int count, const DrawPage& draw) {
  count = std::max(count, 0);
  PdfFaces faces;
  std::vector<QByteArray> contents(static_cast<size_t>(count));
  std::atomic<int> next{0};
  QByteArray start = "0.75 0 0 -0.75 0 ";
  AppendNumber(start, page_size_.height() * kPointsPerUnit);
  start += " cm\n";
  const auto work = [&](PdfShaper& shaper) {
    for (int first = next.fetch_add(kPagesAtATime); first < count;
         first = next.fetch_add(kPagesAtATime)) {
      for (int i = first; i < std::min(count, first + kPagesAtATime); ++i) {
        PdfPage page(shaper);
        page.content_ = start;
        draw(i, page);
        page.EndText();
        contents[static_cast<size_t>(i)] = Deflate(page.content_);
      }
    }
  };
  // Two threads when there are two cores: shaping, writing and compressing
  // a page need nothing of another page. Each thread has its own shaper,
  // made and ended there, since fonts belong to the thread that loaded them.
  struct Shaped {
    bool failed = false;
    std::map<int, PdfShaper::Used> used;
  };
  std::vector<Shaped> shaped(count > 1 && QThread::idealThreadCount() > 1 ? 2 : 1);
  const auto run = [&](Shaped& result) {
    PdfShaper shaper(faces);
    work(shaper);
    result.failed = shaper.failed();
    result.used = shaper.TakeUsed();
  };
  if (shaped.size() > 1) {
    std::unique_ptr<QThread> helper(QThread::create([&] { run(shaped[1]); }));
    helper->start();
    run(shaped[0]);
    helper->wait();
  } else {
    run(shaped[0]);
  }
  for (const Shaped& result : shaped)
    if (result.failed) return std::nullopt;
  for (const QByteArray& content : contents)
    if (content.isEmpty()) return std::nullopt;
  // The faces some page shows (the font a text asks for may show none of
  // it, nor be fit to embed), in an order of their own.
  std::vector<int> written;
  for (int f = 0; f < faces.Count(); ++f)
    if (std::any_of(shaped.begin(), shaped.end(),
                    [&](const Shaped& result) { return result.used.count(f) > 0; }))
      written.push_back(f);
  std::sort(written.begin(), written.end(),
            [&](int a, int b) { return faces.Face(a).key < faces.Face(b).key; });
  for (size_t i = 0; i < written.size(); ++i) {
    const PdfFace& face = faces.Face(written[i]);
    if (!face.embeddable) return std::nullopt;
    for (size_t j = 0; j < i; ++j)
      if (faces.Face(written[j]).resource == face.resource) return std::nullopt;
  }

  // Objects: catalog, page tree, information, resources, then a page and its
  // content per page, then five per font.
  const int kCatalog = 1, kPages = 2, kInfo = 3, kResources = 4, kFirstPage = 5;
  const int first_font = kFirstPage + 2 * count;
  const int font_count = static_cast<int>(written.size());
  PdfFile file(first_font + 5 * font_count - 1);
  qsizetype total = 0;
  for (const QByteArray& content : contents) total += content.size() + 200;
  file.Reserve(total + 4096);

  file.Object(kCatalog, "<< /Type /Catalog /Pages " + Ref(kPages) + " >>");
  QByteArray kids;
  for (int i = 0; i < count; ++i) kids += Ref(kFirstPage + 2 * i) + ' ';
  file.Object(kPages,
              "<< /Type /Pages /Count " + QByteArray::number(count) + " /Kids [" + kids + "] >>");
  file.Object(kInfo, "<< /Title " + PdfTextString(title_) + " /Creator " + PdfTextString(creator_) +
                         " /CreationDate (D:" +
                         QDateTime::currentDateTimeUtc().toString("yyyyMMddHHmmss").toLatin1() +
                         "Z) >>");
  QByteArray fonts;
  for (int f = 0; f < font_count; ++f)
    fonts += '/' + faces.Face(written[static_cast<size_t>(f)]).resource + ' ' +
             Ref(first_font + 5 * f) + ' ';
  file.Object(kResources, "<< /ProcSet [/PDF /Text] /Font << " + fonts + ">> >>");
  QByteArray media_box = "[0 0 ";
  AppendNumber(media_box, page_size_.width() * kPointsPerUnit);
  media_box += ' ';
  AppendNumber(media_box, page_size_.height() * kPointsPerUnit);
  media_box += ']';
  for (int i = 0; i < count; ++i) {
    const int page = kFirstPage + 2 * i;
    file.Object(page, "<< /Type /Page /Parent " + Ref(kPages) + " /MediaBox " + media_box +
                          " /Resources " + Ref(kResources) + " /Contents " + Ref(page + 1) + " >>");
    file.Stream(page + 1, QByteArray(), contents[static_cast<size_t>(i)], true);
    contents[static_cast<size_t>(i)].clear();
  }

  for (int f = 0; f < font_count; ++f) {
    const PdfFace& face = faces.Face(written[static_cast<size_t>(f)]);
    // Every thread's glyphs and texts of the face, together.
    std::vector<bool> shown(static_cast<size_t>(face.glyph_count), false);
    std::map<quint32, QString> text;
    for (const Shaped& result : shaped) {
      const auto used = result.used.find(written[static_cast<size_t>(f)]);
      if (used == result.used.end()) continue;
      for (size_t g = 0; g < used->second.glyphs.size() && g < shown.size(); ++g)
        if (used->second.glyphs[g]) shown[g] = true;
      for (const auto& [glyph, character] : used->second.text)
        PdfShaper::Offer(text, glyph, character);
    }
    // A subset's name has a tag of six capitals, one per font here.
    QByteArray tag = "RAVAAA";
    for (int n = f, at = 5; n > 0 && at >= 3; n /= 26, --at)
      tag[at] = static_cast<char>('A' + n % 26);
    const QByteArray name = '/' + tag + '+' + face.name;
    const int type0 = first_font + 5 * f;
    const int cid = type0 + 1, descriptor = type0 + 2, program = type0 + 3, unicode = type0 + 4;
    file.Object(type0, "<< /Type /Font /Subtype /Type0 /BaseFont " + name +
                           " /Encoding /Identity-H /DescendantFonts [" + Ref(cid) +
                           "] /ToUnicode " + Ref(unicode) + " >>");
    QByteArray widths;
    for (quint32 g = 0; g < shown.size(); ++g) {
      if (!shown[g]) continue;
      widths += QByteArray::number(g) + " [";
      for (; g < shown.size() && shown[g]; ++g) {
        AppendNumber(widths, face.Width(g), 3);
        widths += ' ';
      }
      widths.chop(1);
      widths += "] ";
    }
    file.Object(cid, "<< /Type /Font /Subtype /CIDFontType2 /BaseFont " + name +
                         " /CIDSystemInfo << /Registry (Adobe) /Ordering (Identity) /Supplement 0 "
                         ">> /FontDescriptor " +
                         Ref(descriptor) + " /CIDToGIDMap /Identity /DW 0 /W [" + widths + "] >>");
    const QByteArray& head = face.tables["head"];
    const QByteArray& hhea = face.tables["hhea"];
    const QByteArray os2 = face.tables.value("OS/2");
    const int ascent = S16(hhea, 4), descent = S16(hhea, 6);
    const int cap_height = os2.size() >= 90 && U16(os2, 0) >= 2 ? S16(os2, 88) : ascent;
    const double italic_angle =
        S16(face.tables.value("post"), 4) + U16(face.tables.value("post"), 6) / 65536.0;
    QByteArray angle;
    AppendNumber(angle, italic_angle);
    const int flags = 4 | (face.italic ? 64 : 0) | (face.fixed_pitch ? 1 : 0);
    file.Object(descriptor,
                "<< /Type /FontDescriptor /FontName " + name + " /Flags " +
                    QByteArray::number(flags) + " /FontBBox [" + Scaled(face, S16(head, 36)) + ' ' +
                    Scaled(face, S16(head, 38)) + ' ' + Scaled(face, S16(head, 40)) + ' ' +
                    Scaled(face, S16(head, 42)) + "] /ItalicAngle " + angle + " /Ascent " +
                    Scaled(face, ascent) + " /Descent " + Scaled(face, descent) + " /CapHeight " +
                    Scaled(face, cap_height) + " /StemV 80 /FontFile2 " + Ref(program) + " >>");
    const QByteArray font_file = SubsetFont(face, Keep(face, shown));
    if (font_file.isEmpty()) return std::nullopt;
    file.Stream(program, " /Length1 " + QByteArray::number(font_file.size()), Deflate(font_file),
                true);
    file.Stream(unicode, QByteArray(), Deflate(ToUnicodeMap(text)), true);
  }
  return file.Finish(kCatalog, kInfo);
}

}  // namespace ravell
