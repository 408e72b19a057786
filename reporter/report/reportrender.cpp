/*
 * Turns a laid-out report into painted pages, a PDF, plain text or HTML, and saves it to a file
 * chosen by its extension. Painting goes page by page through PaintPage, and PaintReport shares
 * one PaintFonts cache across all pages so that fonts are resolved and texts measured once.
 * ReportToPdf first tries PdfDocument and falls back to Qt's PDF writer, which paints through the
 * same PaintReport path. Plain text is rebuilt from the laid-out items' positions band by band.
 * HTML is built from the report's rows and cells rather than its pages. SaveReport picks the
 * format and hands the bytes to WriteFileAtomic.
 */
#include "reportrender.h"

#include <QBuffer>
#include <QFileInfo>
#include <QFontMetricsF>
#include <QHash>
#include <QPageLayout>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QPdfWriter>
#include <QRegularExpression>
#include <QtMath>
#include <algorithm>
#include <deque>
#include <optional>

#include "common/atomicfile.h"
#include "common/error.h"
#include "common/textcodec.h"
#include "pdfdocument.h"

namespace ravell {
namespace {

// Bands of this colour are not painted in any output, and no background rule is written for them
// in HTML.
constexpr QRgb kWhite = 0xffffffff;
const QString kPdfCreator = QStringLiteral("Ravell Reporter");
// Characters of plain text per layout unit: 718 units make about 90 columns.
constexpr qreal kUnitsPerColumn = 8;
// Texts of one band whose tops lie this close share a line of plain text.
constexpr qreal kSameLine = 6;

// The pages' items split at each band: a band and the texts it printed.
template <typename Visit>
void ForEachBand(const LaidOutPage& page, Visit visit) {
  // The first item is passed as the band, and every item up to the next band or the end of the
  // page as its texts; an empty page visits nothing.
  auto begin = page.items.begin();
  while (begin != page.items.end()) {
    auto end = std::find_if(begin + 1, page.items.end(), [](const ReportItem& item) {
      return item.kind == ReportItem::Kind::kBand;
    });
    // The texts are copied into a new vector for each band, so the visitor gets them without the
    // band item.
    visit(*begin, std::vector<ReportItem>(begin + 1, end));
    begin = end;
  }
}

// Lays the texts of one printed line out as columns: items are sorted by left edge, each is placed
// at the column of its aligned edge relative to origin, and each is pushed right when it would run
// into the text before it.
QString TextLine(std::vector<const ReportItem*> row, qreal origin) {
  std::sort(row.begin(), row.end(), [](const ReportItem* a, const ReportItem* b) {
    return a->rect.left() < b->rect.left();
  });
  QString line;
  for (const ReportItem* item : row) {
    const QString& text = item->whole;
    if (text.isEmpty()) continue;
    // The small epsilon keeps a position that floating arithmetic leaves just under a column
    // boundary, such as 79.9999999, from falling one column short; x = origin + 80 gives column
    // 10.
    const auto column = [&](qreal x) { return qFloor((x - origin) / kUnitsPerColumn + 1e-6); };
    const int size = static_cast<int>(text.size());
    int start = column(item->rect.left());
    // Right-aligned text ends at its rect's right column, and centred text straddles its centre: a
    // 4-character text centred at column 20 starts at 18.
    if (item->alignment == ReportAlignment::kRight) start = column(item->rect.right()) - size;
    if (item->alignment == ReportAlignment::kCenter)
      start = column(item->rect.center().x()) - size / 2;
    // After the first text, a text starts no earlier than one column past the line so far: with
    // "Total" (5 characters) written, a text wanting column 3 starts at 6, leaving one space.
    start = std::max(start, line.isEmpty() ? 0 : static_cast<int>(line.size()) + 1);
    line = line.leftJustified(start, QLatin1Char(' ')) + text;
  }
  return line;
}

QString CssColor(QRgb color) { return QColor::fromRgb(color).name(QColor::HexRgb); }

QString CssFont(const ReportFont& font) {
  QString family = ResolveFontFamily(font.family);
  // Only word characters, spaces and hyphens are kept, so the family cannot close the single
  // quotes it is placed in.
  family.remove(QRegularExpression(QStringLiteral("[^\\w \\-]")));
  // Gives for example "italic bold 10pt 'Mono',sans-serif"; a style word is dropped when it is not
  // set.
  return QStringLiteral("%1%2%3pt '%4',sans-serif")
      .arg(font.italic ? QStringLiteral("italic ") : QString(),
           font.bold ? QStringLiteral("bold ") : QString(), QString::number(font.point_size),
           family);
}

}  // namespace

namespace {

// The fonts of a painted report, kept from page to page, and the widths of
// the texts aligned with them: a report prints the same times and sums on
// page after page, and measuring a text means shaping it.
class PaintFonts {
 public:
  explicit PaintFonts(QPaintDevice* device) : device_(device) {}

  // A report font with its Qt font, its metrics on the paint device, and the widths already
  // measured in it.
  struct Resolved {
    ReportFont report_font;
    QFont font;
    QFontMetricsF metrics;
    QHash<QString, qreal> widths;
  };

  // Finds a font by comparing it with each font already resolved; a new one is resolved at the
  // device's vertical DPI and appended. The reference stays valid while more fonts are appended,
  // so PaintPage can keep a pointer to it from item to item.
  Resolved& Resolve(const ReportFont& font) {
    for (Resolved& resolved : fonts_)
      if (resolved.report_font == font) return resolved;
    const QFont qt_font = ResolveFont(font, device_->logicalDpiY());
    fonts_.push_back({font, qt_font, QFontMetricsF(qt_font, device_), {}});
    return fonts_.back();
  }

  // Each distinct text is measured once per font; later calls with the same text return the stored
  // advance.
  qreal Width(Resolved& font, const QString& text) {
    const auto found = font.widths.constFind(text);
    if (found != font.widths.constEnd()) return found.value();
    return *font.widths.insert(text, font.metrics.horizontalAdvance(text));
  }

 private:
  QPaintDevice* device_;
  std::deque<Resolved> fonts_;  // stays where it is while growing
};

// Paints one page's items in order, bands as filled rectangles and texts as single lines, in
// layout units scaled to the device.
void PaintPage(QPainter& painter, const LaidOutPage& page, PaintFonts& fonts) {
  QPaintDevice* device = painter.device();
  const qreal dpi_y = device->logicalDpiY();
  painter.save();
  // Layout coordinates are 96 units per inch, so a 1200 dpi device scales them by 12.5; save and
  // restore keep this scale from staying on the caller's painter.
  painter.scale(device->logicalDpiX() / 96.0, dpi_y / 96.0);
  // Switching fonts and pens costs the PDF writer dearly; only on change.
  PaintFonts::Resolved* current = nullptr;
  // Empty until the first text, so the first text always sets the pen.
  std::optional<QRgb> last_color;
  for (const ReportItem& item : page.items) {
    if (item.kind == ReportItem::Kind::kBand) {
      if (item.color != kWhite) painter.fillRect(item.rect, QColor::fromRgb(item.color));
      continue;
    }
    // Empty texts are skipped before any font or pen change is made for them.
    if (item.text.isEmpty()) continue;
    if (!current || !(current->report_font == item.font)) {
      current = &fonts.Resolve(item.font);
      painter.setFont(current->font);
    }
    if (last_color != item.font.color) {
      painter.setPen(QColor::fromRgb(item.font.color));
      last_color = item.font.color;
    }
    // Single lines placed by their baseline: far quicker than laying text
    // out in a rectangle.
    qreal x = item.rect.left();
    if (item.alignment != ReportAlignment::kLeft) {
      // free is the room left beside the text: right alignment moves the text by all of it and
      // centring by half. A text wider than its rect gives a negative free and starts left of the
      // rect.
      const qreal free = item.rect.width() - fonts.Width(*current, item.text);
      x += item.alignment == ReportAlignment::kRight ? free : free / 2;
    }
    // The baseline is the rect's top plus the font's ascent, so the glyphs hang from the rect's
    // top edge.
    painter.drawText(QPointF(x, item.rect.top() + current->metrics.ascent()), item.text);
  }
  painter.restore();
}

}  // namespace

void PaintReportPage(QPainter& painter, const LaidOutPage& page) {
  // A fresh font cache that serves only this page.
  PaintFonts fonts(painter.device());
  PaintPage(painter, page, fonts);
}

void PaintReport(const ReportDocument& document, QPagedPaintDevice& device) {
  QPainter painter;
  if (!painter.begin(&device)) throw Error(QStringLiteral("Cannot print the report."));
  // One cache for all pages, so widths measured on the first page serve the later ones.
  PaintFonts fonts(&device);
  for (size_t i = 0; i < document.pages.size(); ++i) {
    // The device starts with its first page open, so a new page is asked for only between pages.
    if (i > 0) device.newPage();
    PaintPage(painter, document.pages[i], fonts);
  }
  painter.end();
}

namespace {

// The report through Qt's own PDF writer: every font it can draw, but slow,
// as it writes and compresses each glyph's own placement.
QByteArray PaintedPdf(const ReportDocument& document, const QString& title) {
  // The PDF is written to memory, not to a file.
  QBuffer buffer;
  buffer.open(QIODevice::WriteOnly);
  {
    // The writer lives in its own scope so that its destruction finishes the PDF into the buffer
    // before the buffer's data is read below.
    QPdfWriter writer(&buffer);
    writer.setTitle(title);
    writer.setCreator(kPdfCreator);
    // Zero margins put the painter's origin at the paper's corner, as the layout's coordinates
    // expect.
    writer.setPageLayout(
        QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(0, 0, 0, 0)));
    PaintReport(document, writer);
  }
  return buffer.data();
}

}  // namespace

QByteArray ReportToPdf(const ReportDocument& document, const QString& title) {
  // A report without pages goes straight to Qt's writer.
  if (document.pages.empty()) return PaintedPdf(document, title);
  // The document's page size when it is set, otherwise A4.
  PdfDocument pdf(document.page_size.isValid() ? document.page_size : A4PageSize());
  pdf.SetTitle(title);
  pdf.SetCreator(kPdfCreator);
  const std::optional<QByteArray> bytes =
      pdf.Write(static_cast<int>(document.pages.size()), [&](int index, PdfPage& page) {
        for (const ReportItem& item : document.pages[static_cast<size_t>(index)].items) {
          if (item.kind == ReportItem::Kind::kBand) {
            if (item.color != kWhite) page.FillRect(item.rect, item.color);
            continue;
          }
          // Each text goes on with its rect, alignment and font; unlike painting, this path does
          // not skip empty texts.
          page.DrawText(item.rect, item.alignment, item.font, item.text);
        }
      });
  // A font this writer cannot embed: the slow way, which loses no text.
  return bytes ? *bytes : PaintedPdf(document, title);
}

// Each band's texts are sorted by top and gathered into rows whose tops lie within kSameLine of
// the row's first text. TextLine turns each row into one line, using the band's left edge as
// column 0.
QString ReportToText(const ReportDocument& document) {
  QStringList pages;
  for (const LaidOutPage& page : document.pages) {
    QString text;
    ForEachBand(page, [&](const ReportItem& band, const std::vector<ReportItem>& texts) {
      std::vector<const ReportItem*> sorted;
      for (const ReportItem& item : texts) sorted.push_back(&item);
      // Texts with equal tops keep their layout order.
      std::stable_sort(sorted.begin(), sorted.end(), [](const ReportItem* a, const ReportItem* b) {
        return a->rect.top() < b->rect.top();
      });
      std::vector<const ReportItem*> row;
      const auto flush = [&] {
        const QString line = TextLine(row, band.rect.left());
        // A row that comes out blank, such as one made only of empty texts, adds no line.
        if (!line.trimmed().isEmpty()) text += line + QStringLiteral("\r\n");
        row.clear();
      };
      for (const ReportItem* item : sorted) {
        // A text is compared with the row's first text, not its last: tops 10, 14 and 17 give the
        // rows {10, 14} and {17}, since 17 > 10 + 6.
        if (!row.empty() && item->rect.top() > row.front()->rect.top() + kSameLine) flush();
        row.push_back(item);
      }
      flush();
    });
    pages << text;
  }
  // Form feeds go only between pages, with none after the last; a report without pages gives an
  // empty string.
  return pages.join(QLatin1Char('\f'));
}

// Built from document.rows and their cells, not from laid-out pages: a stylesheet from the
// formats, a header from the leading title and child rows, then one table.
QString ReportToHtml(const ReportDocument& document, const QString& title) {
  // Each line is escaped on its own, and a cell's lines are joined with <br/>.
  const auto escaped = [](const QString& text) { return ShownText(text).toHtmlEscaped(); };
  const auto lines = [&](const QStringList& texts) {
    QStringList out;
    for (const QString& text : texts) out << escaped(text);
    return out.join(QStringLiteral("<br/>"));
  };
  // Classes are the band and element names; never anything else.
  const auto css_class = [](const QString& name) {
    QString cls = name;
    // Letters, digits, underscores and hyphens are kept, so a name cannot close the class
    // attribute or the CSS selector it goes into; a name made only of other characters gives an
    // empty class.
    cls.remove(QRegularExpression(QStringLiteral("[^A-Za-z0-9_-]")));
    return cls;
  };

  bool has_time = false, has_rate = false;
  // The report's formats once per band and element: the stylesheet.
  QStringList band_rules, element_rules, styled;
  // One pass over all rows records whether any cell is a time or rate cell and writes one rule for
  // each distinct class, taken from the first cell that has it; later cells of the same class add
  // nothing.
  for (const ReportRow& row : document.rows) {
    for (const ReportCell& cell : row.cells) {
      has_time = has_time || cell.column == ReportColumn::kTime;
      has_rate = has_rate || cell.column == ReportColumn::kRate;
      const QString cls = css_class(cell.element);
      // Band and element classes share this list, so a band and an element with the same name get
      // only the rule written first.
      if (styled.contains(cls)) continue;
      styled << cls;
      const ReportFont& font = cell.font;
      QString rule = QStringLiteral(".%1 { font: %2; color: %3; text-align: %4;")
                         .arg(cls, CssFont(font), CssColor(font.color),
                              QLatin1String(cell.alignment == ReportAlignment::kRight    ? "right"
                                            : cell.alignment == ReportAlignment::kCenter ? "center"
                                                                                         : "left"));
      // With only strike-out set, the join gives " line-through", and trimmed leaves
      // "line-through".
      if (font.underline || font.strike_out)
        rule += QStringLiteral(" text-decoration: %1;")
                    .arg(QStringList{font.underline ? "underline" : "",
                                     font.strike_out ? "line-through" : ""}
                             .join(QLatin1Char(' '))
                             .trimmed());
      // A text cell's left offset becomes padding only in group headers, group footers and
      // details; in other bands it is dropped.
      if (cell.column == ReportColumn::kText && cell.left > 0 &&
          (row.kind == ReportBandKind::kGroupHeader || row.kind == ReportBandKind::kGroupFooter ||
           row.kind == ReportBandKind::kDetail))
        rule += QStringLiteral(" padding-left: %1px;").arg(cell.left);
      element_rules << rule + QStringLiteral(" }");
    }
    const QString cls = css_class(row.band);
    if (row.color != kWhite && !styled.contains(cls)) {
      styled << cls;
      band_rules << QStringLiteral(".%1 { background: %2; }").arg(cls, CssColor(row.color));
    }
  }
  // The text column plus one each for time and rate when any row has them; a group header's single
  // cell spans all of them.
  const int columns = 1 + (has_time ? 1 : 0) + (has_rate ? 1 : 0);

  QString html;
  html += QStringLiteral(
              "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\"/>\n"
              "<title>%1</title>\n<style>\n"
              "body { margin: 2em; background: #fff; color: #000; }\n"
              "header { margin-bottom: 1em; }\n"
              "h1, header p { margin: 0 0 0.4em; }\n"
              "table.report { border-collapse: collapse; width: 100%; }\n"
              "th { text-align: left; font-weight: normal; }\n"
              "th, td { padding: 1px 8px 1px 0; vertical-align: top; }\n"
              "td.time, td.rate, th.time, th.rate { white-space: nowrap; width: 1%; }\n"
              "tr.group-header > th { padding-top: 0.5em; }\n"
              "tr.summary > td { border-top: 1px solid #000; padding-top: 0.4em; }\n"
              "tr { break-inside: avoid; }\n"
              "@page { margin: 10mm; }\n"
              "@media print { body { margin: 0; } * { print-color-adjust: exact; "
              "-webkit-print-color-adjust: exact; } }\n")
              .arg(escaped(title));
  for (const QString& rule : band_rules + element_rules) html += rule + QLatin1Char('\n');
  html += QStringLiteral("</style>\n</head>\n<body>\n");

  // Texts of a row by column; a row of one kind of text keeps its lines.
  const auto column_text = [&](const ReportRow& row, ReportColumn column, QString* cls) {
    QStringList texts;
    QStringList classes;
    for (const ReportCell& cell : row.cells) {
      if (cell.column != column) continue;
      texts << lines(cell.lines);
      classes << css_class(cell.element);
    }
    *cls = classes.join(QLatin1Char(' '));
    return texts.join(QLatin1Char(' '));
  };
  // The class attribute is left out when no class remains, and colspan when the span is 1.
  const auto cell = [](const char* tag, const QString& classes, const QString& text, int span = 1) {
    QString out = QStringLiteral("<%1").arg(QLatin1String(tag));
    if (!classes.trimmed().isEmpty()) out += QStringLiteral(" class=\"%1\"").arg(classes.trimmed());
    if (span > 1) out += QStringLiteral(" colspan=\"%1\"").arg(span);
    return out + QStringLiteral(">%1</%2>").arg(text, QLatin1String(tag));
  };
  // Time and rate cells are emitted only when the report has those columns at all, so every row
  // carries the same number of cells; a row without a value there gets an empty cell.
  const auto figures = [&](const ReportRow& row, const char* tag) {
    QString out, cls;
    if (has_time) {
      const QString text = column_text(row, ReportColumn::kTime, &cls);
      out += cell(tag, QStringLiteral("time ") + cls, text);
    }
    if (has_rate) {
      const QString text = column_text(row, ReportColumn::kRate, &cls);
      out += cell(tag, QStringLiteral("rate ") + cls, text);
    }
    return out;
  };

  // The title block.
  bool header_open = false;
  size_t i = 0;
  // The header takes the leading title and child rows, one element per cell, h1 for titles and p
  // for child rows. The first row of any other kind ends it, and the table loop carries on from
  // that index.
  for (; i < document.rows.size(); ++i) {
    const ReportRow& row = document.rows[i];
    if (row.kind != ReportBandKind::kTitle && row.kind != ReportBandKind::kChild) break;
    if (!header_open) html += QStringLiteral("<header>\n");
    header_open = true;
    for (const ReportCell& c : row.cells) {
      const char* tag = row.kind == ReportBandKind::kTitle ? "h1" : "p";
      html +=
          cell(tag, css_class(row.band) + QLatin1Char(' ') + css_class(c.element), lines(c.lines)) +
          QLatin1Char('\n');
    }
  }
  if (header_open) html += QStringLiteral("</header>\n");

  html += QStringLiteral("<table class=\"report\">\n");
  bool body_open = false;
  for (; i < document.rows.size(); ++i) {
    const ReportRow& row = document.rows[i];
    QString cls;
    // Only a column header met before any body row becomes the table head; one met after the body
    // has opened falls to the default case and is written as a detail row.
    if (row.kind == ReportBandKind::kColumnHeader && !body_open) {
      const QString text = column_text(row, ReportColumn::kText, &cls);
      html += QStringLiteral("<thead>\n<tr class=\"column-header %1\">").arg(css_class(row.band)) +
              cell("th", cls, text) + figures(row, "th") + QStringLiteral("</tr>\n</thead>\n");
      continue;
    }
    if (!body_open) html += QStringLiteral("<tbody>\n");
    body_open = true;
    const QString band = css_class(row.band);
    const QString text = column_text(row, ReportColumn::kText, &cls);
    switch (row.kind) {
      case ReportBandKind::kGroupHeader:
        // The level number goes into the class, so levels can be styled apart; the group header's
        // single cell spans all columns and has no figures.
        html += QStringLiteral("<tr class=\"group-header level%1 %2\">").arg(row.level).arg(band) +
                cell("th", cls, text, columns);
        break;
      case ReportBandKind::kGroupFooter:
        html += QStringLiteral("<tr class=\"subtotal level%1 %2\">").arg(row.level).arg(band) +
                cell("td", cls, text) + figures(row, "td");
        break;
      case ReportBandKind::kSummary:
        html += QStringLiteral("<tr class=\"summary %1\">").arg(band) + cell("td", cls, text) +
                figures(row, "td");
        break;
      default:
        html += QStringLiteral("<tr class=\"detail %1\">").arg(band) + cell("td", cls, text) +
                figures(row, "td");
        break;
    }
    html += QStringLiteral("</tr>\n");
  }
  if (body_open) html += QStringLiteral("</tbody>\n");
  html += QStringLiteral("</table>\n</body>\n</html>\n");
  return html;
}

void SaveReport(const ReportDocument& document, const QString& path, const QString& title) {
  const QString suffix = QFileInfo(path).suffix().toLower();
  QByteArray bytes;
  // The extension is compared in lower case, so .PDF and .Htm count too; a path without an
  // extension gets plain text.
  if (suffix == QLatin1String("pdf")) {
    bytes = ReportToPdf(document, title);
  } else if (suffix == QLatin1String("html") || suffix == QLatin1String("htm")) {
    // HTML is written as UTF-8, matching the charset its head declares.
    bytes = ToUtf8Text(ReportToHtml(document, title));
  } else {
    bytes = ToFileText(ReportToText(document));
  }
  WriteFileAtomic(path, bytes);
}

}  // namespace ravell
