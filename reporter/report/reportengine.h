#pragma once

#include <QFont>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <vector>

#include "common/clock.h"
#include "data/recordtable.h"
#include "quickreport.h"

namespace ravell {

// The installed family a report font name prints with: the report's classic
// names map to metric-compatible free fonts, so lines break where they did.
QString ResolveFontFamily(const QString& family);
// The font of a report element for a device of the given vertical dpi whose
// painter is scaled to layout units (1/96 in); 96 is the layout itself.
QFont ResolveFont(const ReportFont& font, qreal device_dpi = 96);

// The font a font dialog opens on for a report font: the installed family it
// prints with (its classic name is not installed here), with its style and
// size, so the dialog can select them.
QFont FontDialogStart(const ReportFont& font);
// The report font after the dialog opened on FontDialogStart(stored) closed
// with OK on chosen: the stored font itself when nothing was changed, and the
// stored family name as long as the family was kept.
ReportFont FontDialogResult(const ReportFont& stored, const QFont& chosen);

// Which column of the report a text stands in: the text column (titles,
// subtotal and detail texts, captions), the time or the earnings figures.
enum class ReportColumn { kText, kTime, kRate };

// One positioned piece of a laid-out page, in layout units (1/96 in) from
// the page's top left corner.
struct ReportItem {
  enum class Kind { kBand, kText };
  Kind kind = Kind::kText;
  QRectF rect;
  QString band;     // the band it belongs to
  QString element;  // texts: the element that printed it
  QString text;     // one line as it prints: elided ("…") to the element's width
  QString whole;    // the same line before eliding
  ReportFont font;
  ReportAlignment alignment = ReportAlignment::kLeft;
  QRgb color = 0xffffffff;  // bands: the background
  // A group header, and its title, repeated at the top of a page inside its
  // group.
  bool continued = false;
};

struct LaidOutPage {
  std::vector<ReportItem> items;
  // The texts of the page in print order; of one element when named.
  // Repeated headers are left out: they repeat what an earlier page printed.
  QStringList Texts(const QString& element = QString()) const;
  // The bands printed on the page, in print order.
  QStringList Bands() const;
};

// One text of a printed band, whole: all its lines, never elided.
struct ReportCell {
  QString element;
  ReportColumn column = ReportColumn::kText;
  QStringList lines;
  ReportFont font;
  ReportAlignment alignment = ReportAlignment::kLeft;
  int left = 0;  // from the band's left edge
};

// A band as the report's content prints it, once, without pages: the title
// block, the column header, group headers, details, subtotals and summary in
// print order. Page headers, footers and repeated headers are not content.
struct ReportRow {
  QString band;
  ReportBandKind kind = ReportBandKind::kDetail;
  int level = 0;  // group headers and footers: 1 outermost … 5
  QRgb color = 0xffffffff;
  std::vector<ReportCell> cells;
};

struct ReportDocument {
  QSizeF page_size;  // layout units
  std::vector<LaidOutPage> pages;
  std::vector<ReportRow> rows;
};

// The marker a group header carries when it is repeated on a new page.
QString ContinuedSuffix();

// A4 portrait in layout units.
QSizeF A4PageSize();

// Lays out the report over the view of DisplayLog as it stands (its order and
// range), walking it once. The clock gives the date and time the page header
// and footer print; dates, times and numbers follow the default locale.
// Pages lose nothing: a band grows to hold its texts, a band taller than the
// space left continues on the next page between its lines, a text wider than
// its element is elided; group headers stay with the line that follows them,
// and a page that begins inside groups repeats their headers, marked.
ReportDocument LayOutReport(const QuickReport& report, const RecordTable& display_log,
                            const Clock& clock);

}  // namespace ravell
