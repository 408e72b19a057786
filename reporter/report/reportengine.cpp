#include "reportengine.h"

#include <QFontInfo>
#include <QFontMetricsF>
#include <QHash>
#include <QImage>
#include <QLocale>
#include <QRegularExpression>
#include <array>
#include <cmath>
#include <deque>

#include "common/timetext.h"

namespace ravell {
namespace {

constexpr qreal kUnitsPerInch = 96;
constexpr qreal kMmPerInch = 25.4;

qreal Mm(qreal mm) { return mm * kUnitsPerInch / kMmPerInch; }

// Texts break their lines with CR LF (the description) or LF CR (the data
// scope text); either, and a lone one, ends a line.
QStringList SplitLines(const QString& text) {
  // Nearly every text is one line: no expression to run on it.
  if (!text.contains(u'\n') && !text.contains(u'\r')) return {text};
  static const QRegularExpression line_end(QStringLiteral("\r\n|\n\r|\n|\r"));
  return text.split(line_end);
}

// A font's metrics and the widths of the texts measured with it: a report
// prints the same times, sums and names thousands of times, and shaping a
// text is the costly part of measuring it.
class FontMeasure {
 public:
  explicit FontMeasure(QFontMetricsF metrics) : metrics_(std::move(metrics)) {}
  const QFontMetricsF& metrics() const { return metrics_; }
  qreal Advance(const QString& text) const {
    const auto found = widths_.constFind(text);
    if (found != widths_.constEnd()) return found.value();
    const qreal width = metrics_.horizontalAdvance(text);
    widths_.insert(text, width);
    return width;
  }

 private:
  QFontMetricsF metrics_;
  mutable QHash<QString, qreal> widths_;
};

// Metrics at exactly 96 dpi, whatever the screen says.
class Metrics96 {
 public:
  Metrics96() : device_(1, 1, QImage::Format_ARGB32) {
    const int dots_per_meter = qRound(kUnitsPerInch / kMmPerInch * 1000);
    device_.setDotsPerMeterX(dots_per_meter);
    device_.setDotsPerMeterY(dots_per_meter);
  }
  const FontMeasure& Metrics(const ReportFont& font) const {
    for (const auto& [key, metrics] : cache_)
      if (key == font) return metrics;
    cache_.emplace_back(font, FontMeasure(QFontMetricsF(ResolveFont(font), &device_)));
    return cache_.back().second;
  }

 private:
  QImage device_;
  // A report has a dozen fonts; a deque keeps the references valid.
  mutable std::deque<std::pair<ReportFont, FontMeasure>> cache_;
};

// Greedy word wrap within a width; a word longer than the width breaks
// between characters so nothing runs off the page.
QStringList WrapLine(const QString& line, qreal width, const FontMeasure& measure) {
  if (line.isEmpty() || measure.Advance(line) <= width) return {line};
  const QFontMetricsF& metrics = measure.metrics();
  QStringList lines;
  QString current;
  const auto flush = [&] {
    lines << current;
    current.clear();
  };
  for (const QString& word : line.split(QLatin1Char(' '))) {
    const QString candidate = current.isEmpty() ? word : current + QLatin1Char(' ') + word;
    if (metrics.horizontalAdvance(candidate) <= width) {
      current = candidate;
      continue;
    }
    if (!current.isEmpty()) flush();
    QString rest = word;
    while (metrics.horizontalAdvance(rest) > width && rest.size() > 1) {
      qsizetype fit = 1;
      while (fit < rest.size() && metrics.horizontalAdvance(rest.left(fit + 1)) <= width) ++fit;
      lines << rest.left(fit);
      rest = rest.mid(fit);
    }
    current = rest;
  }
  lines << current;
  return lines;
}

// What an element prints, decided once per band from its kind and name.
enum class Role {
  kCaption,
  kDataField,
  kPageText,    // HeaderExp, FooterExp
  kDetailText,  // DetailsExp
  kRecordTime,  // DetailsTime
  kRecordRate,  // DetailsRate
  kLevelTime,   // GroupLevelNTime
  kLevelRate,   // GroupLevelNRate
  kTotalTime,   // SummaryTime
  kTotalRate,   // SummaryRate
  kExpression,  // a literal or a field of the record (the subtotal texts)
};

struct ElementPlan {
  const ReportElement* element;
  Role role;
  int level = 0;
  int field = -1;
  const FontMeasure* measure = nullptr;  // of the element's font, found once
};

struct BandPlan {
  const ReportBand* band = nullptr;
  std::vector<ElementPlan> elements;
  bool Shown() const { return band && band->height > 0; }
};

struct Sums {
  qint64 seconds = 0;
  double rate = 0;
};

class Layout {
 public:
  Layout(const QuickReport& report, const RecordTable& table, const Clock& clock) : table_(table) {
    const DateTime now = clock.Now();
    date_text_ = locale_.toString(DateOf(now), QLocale::ShortFormat);
    time_text_ = locale_.toString(TimeOf(now), QLocale::ShortFormat);
    money_locale_.setNumberOptions(QLocale::OmitGroupSeparator);
    seconds_field_ = table.FieldIndex(QStringLiteral("Seconds"));
    rate_field_ = table.FieldIndex(QStringLiteral("dRate"));
    start_field_ = table.FieldIndex(QStringLiteral("TimeStart"));
    end_field_ = table.FieldIndex(QStringLiteral("TimeEnd"));

    for (const ReportBand& band : report.bands()) {
      switch (band.kind) {
        case ReportBandKind::kPageHeader:
          page_header_ = Plan(&band);
          break;
        case ReportBandKind::kPageFooter:
          page_footer_ = Plan(&band);
          break;
        case ReportBandKind::kColumnHeader:
          column_header_ = Plan(&band);
          break;
        case ReportBandKind::kDetail:
          details_ = Plan(&band);
          break;
        case ReportBandKind::kSummary:
          summary_ = Plan(&band);
          break;
        default:
          break;
      }
    }
    // The title block: the title band and its chain of children.
    for (const ReportBand& band : report.bands()) {
      if (band.kind != ReportBandKind::kTitle) continue;
      title_block_.push_back(Plan(&band));
      for (QString parent = band.name; !parent.isEmpty();) {
        const ReportBand* child = nullptr;
        for (const ReportBand& candidate : report.bands())
          if (candidate.kind == ReportBandKind::kChild && candidate.parent == parent)
            child = &candidate;
        if (!child || title_block_.size() > report.bands().size()) break;
        title_block_.push_back(Plan(child));
        parent = child->name;
      }
      break;
    }
    for (int level = 1; level <= kReportLevels; ++level) {
      headers_[level - 1] = Plan(report.Band(QuickReport::GroupHeaderName(level)));
      footers_[level - 1] = Plan(report.Band(QuickReport::GroupFooterName(level)));
      level_fields_[level - 1] = table.FieldIndex(report.LevelField(level));
    }
    document_.page_size = A4PageSize();
    left_ = Mm(report.page.left_margin_mm);
    top_ = Mm(report.page.top_margin_mm);
    bottom_ = document_.page_size.height() - Mm(report.page.bottom_margin_mm);
    printed_open_.fill(-1);
    FixPageBands();
  }

  ReportDocument Run() {
    StartPage();
    for (const BandPlan& plan : title_block_) Place(plan, -1, 0);
    // Page tops show the column header once the first one has printed.
    Hold(column_header_, -1, kColumnHeaderLevel);
    if (!column_header_.Shown()) title_done_ = true;

    int previous = -1;
    for (const int record : table_.ViewRecords()) {
      const int changed = previous < 0 ? 1 : FirstChangedLevel(previous, record);
      if (changed > 0) {
        if (previous >= 0) CloseGroups(changed, previous);
        for (int level = changed; level <= kReportLevels; ++level)
          Hold(headers_[level - 1], record, level);
      }
      const Sums sums = RecordSums(record);
      for (Sums& level : level_sums_) Add(level, sums);
      Add(total_, sums);
      Place(details_, record, 0);
      previous = record;
    }
    if (previous >= 0) CloseGroups(1, previous);
    Place(summary_, previous, 0);
    FlushPending(nullptr);
    FinishPage();
    return std::move(document_);
  }

 private:
  BandPlan Plan(const ReportBand* band) const {
    BandPlan plan;
    plan.band = band;
    if (!band) return plan;
    for (const ReportElement& element : band->elements) {
      ElementPlan e{&element, Role::kCaption};
      e.measure = &measure_.Metrics(element.font);
      const QString& name = element.name;
      if (element.kind == ReportElementKind::kLabel) {
        e.role = Role::kCaption;
      } else if (element.kind == ReportElementKind::kDataField) {
        e.role = Role::kDataField;
        e.field = table_.FieldIndex(element.data_field);
      } else if (name == QLatin1String("HeaderExp") || name == QLatin1String("FooterExp")) {
        e.role = Role::kPageText;
      } else if (name == QLatin1String("DetailsExp")) {
        e.role = Role::kDetailText;
      } else if (name == QLatin1String("DetailsTime")) {
        e.role = Role::kRecordTime;
      } else if (name == QLatin1String("DetailsRate")) {
        e.role = Role::kRecordRate;
      } else if (name == QLatin1String("SummaryTime")) {
        e.role = Role::kTotalTime;
      } else if (name == QLatin1String("SummaryRate")) {
        e.role = Role::kTotalRate;
      } else {
        e.role = Role::kExpression;
        e.field = table_.FieldIndex(ExpressionField(element.expression));
        for (int level = 1; level <= kReportLevels; ++level) {
          if (name == QuickReport::LevelTimeName(level)) {
            e.role = Role::kLevelTime;
            e.level = level;
          } else if (name == QuickReport::LevelRateName(level)) {
            e.role = Role::kLevelRate;
            e.level = level;
          }
        }
      }
      plan.elements.push_back(e);
    }
    return plan;
  }

  int FirstChangedLevel(int a, int b) const {
    for (int level = 1; level <= kReportLevels; ++level) {
      const int field = level_fields_[level - 1];
      if (field >= 0 && !SameValue(a, b, field)) return level;
    }
    return 0;
  }

  bool SameValue(int a, int b, int field) const {
    if (table_.IsNull(a, field) || table_.IsNull(b, field))
      return table_.IsNull(a, field) == table_.IsNull(b, field);
    switch (table_.fields()[field].type) {
      case FieldType::kDouble:
        return table_.Double(a, field) == table_.Double(b, field);
      case FieldType::kText:
        return table_.Text(a, field) == table_.Text(b, field);
      default:
        return table_.Int(a, field) == table_.Int(b, field);
    }
  }

  // Footers of the ended groups, deepest first; each level's sums restart.
  void CloseGroups(int from_level, int last_record) {
    for (int level = kReportLevels; level >= from_level; --level) {
      Place(footers_[level - 1], last_record, level);
      level_sums_[level - 1] = Sums();
      printed_open_[level - 1] = -1;
    }
    // Headers still waiting belong to groups that are over now.
    for (Pending& pending : pending_)
      if (pending.level >= from_level) pending.level = 0;
  }

  Sums RecordSums(int record) const {
    Sums sums;
    if (seconds_field_ >= 0 && !table_.IsNull(record, seconds_field_))
      sums.seconds = table_.Int(record, seconds_field_);
    if (rate_field_ >= 0 && !table_.IsNull(record, rate_field_))
      sums.rate = table_.Double(record, rate_field_);
    return sums;
  }

  static void Add(Sums& to, const Sums& sums) {
    to.seconds += sums.seconds;
    to.rate += sums.rate;
  }

  QString Money(double value) const {
    // No "-0.00" for sums that cancel out.
    if (std::abs(value) < 0.005) value = 0;
    return money_locale_.toString(value, 'f', 2);
  }

  QString TimeText(int record, int field) const {
    if (record < 0 || field < 0 || table_.IsNull(record, field)) return QString();
    return FormatTime(FromMilliseconds(table_.Int(record, field)));
  }

  QString PageText(const QString& expression) const {
    const HeaderExpression parts = ParseHeaderExpression(expression);
    QString text = parts.text;
    if (parts.page) text += QStringLiteral(" Page: ") + QString::number(document_.pages.size());
    if (parts.date) text += QStringLiteral(" Report date: ") + date_text_;
    if (parts.time) text += QLatin1Char(' ') + time_text_;
    return text;
  }

  QString Evaluate(const ElementPlan& plan, int record, int level) const {
    const ReportElement& element = *plan.element;
    switch (plan.role) {
      case Role::kCaption:
        return element.caption;
      case Role::kDataField:
        return record >= 0 && plan.field >= 0 ? table_.DisplayText(record, plan.field) : QString();
      case Role::kPageText:
        return PageText(element.expression);
      case Role::kDetailText:
        return QStringLiteral("From ") + TimeText(record, start_field_) + QStringLiteral(" To ") +
               TimeText(record, end_field_);
      case Role::kRecordTime:
        return ReportTimeFigure(RecordSums(record).seconds);
      case Role::kRecordRate:
        return Money(RecordSums(record).rate);
      case Role::kLevelTime:
        return ReportTimeFigure(level_sums_[(plan.level > 0 ? plan.level : level) - 1].seconds);
      case Role::kLevelRate:
        return Money(level_sums_[(plan.level > 0 ? plan.level : level) - 1].rate);
      case Role::kTotalTime:
        return ReportTimeFigure(total_.seconds);
      case Role::kTotalRate:
        return Money(total_.rate);
      case Role::kExpression:
        if (std::optional<QString> literal = LiteralText(element.expression)) return *literal;
        return record >= 0 && plan.field >= 0 ? table_.DisplayText(record, plan.field) : QString();
    }
    return QString();
  }

  // One printed line of an element, from the band's top.
  struct Line {
    const ReportElement* element;
    QString text;   // as it prints
    QString whole;  // before eliding
    qreal top;
    qreal height;
    qreal Bottom() const { return top + height; }
  };

  // A band measured for one record: its lines and its height, grown to hold
  // them.
  struct Measured {
    const BandPlan* plan = nullptr;
    qreal height = 0;
    std::vector<Line> lines;
    bool continued = false;
    // Just below its lowest line: the band without its blank space.
    qreal ContentBottom() const {
      qreal bottom = 0;
      for (const Line& line : lines) bottom = std::max(bottom, line.Bottom());
      return bottom;
    }
    // A cut at y leaves every line whole on one side.
    bool CanCut(qreal y) const {
      for (const Line& line : lines)
        if (line.top < y && line.Bottom() > y) return false;
      return true;
    }
    bool HasLineIn(qreal from, qreal to) const {
      for (const Line& line : lines)
        if (line.top >= from && line.top < to) return true;
      return false;
    }
    // The lowest cut at or below limit with a line between from and it; -1
    // when even the first line below from does not fit.
    qreal LastCut(qreal from, qreal limit) const {
      qreal best = -1;
      if (limit >= height) return height;
      if (CanCut(limit) && HasLineIn(from, limit)) best = limit;
      for (const Line& line : lines) {
        const qreal cut = line.Bottom();
        if (cut > from && cut <= limit && cut > best && CanCut(cut) && HasLineIn(from, cut))
          best = cut;
      }
      return best;
    }
    // The first cut below from that holds a line: what must fit at least.
    qreal FirstCut(qreal from) const {
      qreal best = height;
      for (const Line& line : lines) {
        const qreal cut = line.Bottom();
        if (line.top >= from && cut > from && cut < best && CanCut(cut)) best = cut;
      }
      return best;
    }
    // The top of the first line at or below from; height when none is left.
    qreal NextLineTop(qreal from) const {
      qreal top = height;
      for (const Line& line : lines)
        if (line.top >= from) top = std::min(top, line.top);
      return top;
    }
  };

  // Elided to the element's width within its band, a suffix kept whole.
  QString Fit(const QString& text, const ReportElement& element, const ReportBand& band,
              const FontMeasure& measure, const QString& suffix = QString()) const {
    const qreal width = std::min<qreal>(element.width, band.width - element.left);
    const QString whole = suffix.isEmpty() ? text : text + suffix;
    if (measure.Advance(whole) <= width) return whole;
    const qreal room = width - measure.Advance(suffix);
    return measure.metrics().elidedText(text, Qt::ElideRight, std::max<qreal>(room, 0)) + suffix;
  }

  // The band's printed lines and its height, grown for stretching texts.
  Measured Measure(const BandPlan& plan, int record, int level, bool continued = false) const {
    const ReportBand& band = *plan.band;
    Measured measured;
    measured.plan = &plan;
    measured.continued = continued;
    measured.height = band.height;
    for (const ElementPlan& e : plan.elements) {
      const ReportElement& element = *e.element;
      if (element.top >= band.height) continue;  // parked outside its band
      const QString text = Evaluate(e, record, level);
      const FontMeasure& metrics = *e.measure;
      if (element.auto_stretch) {
        QStringList lines;
        for (const QString& line : SplitLines(text))
          lines << (element.word_wrap ? WrapLine(line, element.width, metrics) : QStringList{line});
        const qreal spacing = std::max<qreal>(metrics.metrics().lineSpacing(), 1);
        for (qsizetype i = 0; i < lines.size(); ++i)
          measured.lines.push_back({&element, Fit(lines[i], element, band, metrics), lines[i],
                                    element.top + i * spacing, static_cast<qreal>(element.height)});
        const qreal grown = element.height + (lines.size() - 1) * spacing;
        measured.height = std::max(measured.height, band.height + grown - element.height);
      } else {
        const QStringList parts = SplitLines(text);
        const QString line = parts.size() == 1 ? parts.front() : parts.join(QLatin1Char(' '));
        const bool title = continued && e.role == Role::kDataField;
        const QString suffix = title ? ContinuedSuffix() : QString();
        measured.lines.push_back({&element, Fit(line, element, band, metrics, suffix),
                                  line + suffix, static_cast<qreal>(element.top),
                                  static_cast<qreal>(element.height)});
      }
    }
    // A band holds its texts: one in a larger font than the band was made
    // for, or one set lower, would print over the next band.
    for (const Line& line : measured.lines)
      measured.height = std::max(measured.height, line.Bottom());
    return measured;
  }

  static ReportColumn ColumnOf(const ElementPlan& plan) {
    switch (plan.role) {
      case Role::kRecordTime:
      case Role::kLevelTime:
      case Role::kTotalTime:
        return ReportColumn::kTime;
      case Role::kRecordRate:
      case Role::kLevelRate:
      case Role::kTotalRate:
        return ReportColumn::kRate;
      default:
        break;
    }
    if (plan.element->name == QLatin1String("QRTimeText")) return ReportColumn::kTime;
    if (plan.element->name == QLatin1String("QRRateText")) return ReportColumn::kRate;
    return ReportColumn::kText;
  }

  // The band once as content, for the renderers that have no pages.
  void AddRow(const Measured& measured, int level) {
    const BandPlan& plan = *measured.plan;
    ReportRow row;
    row.band = plan.band->name;
    row.kind = plan.band->kind;
    row.level = level;
    row.color = plan.band->color;
    for (const ElementPlan& e : plan.elements) {
      ReportCell cell;
      cell.element = e.element->name;
      cell.column = ColumnOf(e);
      cell.font = e.element->font;
      cell.alignment = e.element->alignment;
      cell.left = e.element->left;
      bool printed = false;
      for (const Line& line : measured.lines) {
        if (line.element != e.element) continue;
        cell.lines << line.whole;
        printed = true;
      }
      if (printed) row.cells.push_back(std::move(cell));
    }
    document_.rows.push_back(std::move(row));
  }

  // The part [from, to) of a band at y.
  void Emit(const Measured& measured, qreal from, qreal to, qreal y) {
    const ReportBand& band = *measured.plan->band;
    std::vector<ReportItem>& items = document_.pages.back().items;
    ReportItem background;
    background.kind = ReportItem::Kind::kBand;
    background.rect = QRectF(left_ + band.left, y, band.width, to - from);
    background.band = band.name;
    background.color = band.color;
    background.continued = measured.continued;
    items.push_back(std::move(background));
    for (const Line& line : measured.lines) {
      if (line.top < from || line.top >= to) continue;
      const ReportElement& element = *line.element;
      ReportItem item;
      item.rect =
          QRectF(left_ + band.left + element.left, y + line.top - from, element.width, line.height);
      item.band = band.name;
      item.element = element.name;
      item.text = line.text;
      item.whole = line.whole;
      item.font = element.font;
      item.alignment = element.alignment;
      item.continued = measured.continued;
      items.push_back(std::move(item));
    }
  }

  qreal Space() const { return bottom_ - footer_height_ - y_; }

  // Puts a band below the last one. A band that does not fit in what is left
  // of the page goes to the next page whole when it is one row of text that
  // fits there; otherwise it is cut between its lines and continues on the
  // next page. The blank space of a band at a page break is dropped.
  void PlaceMeasured(const Measured& m) {
    qreal from = 0;
    for (;;) {
      const qreal space = Space();
      if (m.height - from <= space) {
        Emit(m, from, m.height, y_);
        y_ += m.height - from;
        page_has_content_ = true;
        return;
      }
      // Its blank space below the last line is dropped where a page ends.
      if (m.ContentBottom() - from <= space) {
        const qreal to = from + std::max<qreal>(space, 0);
        Emit(m, from, to, y_);
        y_ += to - from;
        page_has_content_ = true;
        return;
      }
      qreal cut = -1;
      if (page_has_content_) {
        const bool one_row = from == 0 && m.FirstCut(0) >= m.ContentBottom();
        const bool fits_a_page = m.height <= fresh_space_;
        if (!(one_row && fits_a_page)) cut = m.LastCut(from, from + space);
        if (cut < 0) {
          NewPage();
          continue;
        }
      } else {
        // Taller than a whole page: it starts at its first line.
        from = m.NextLineTop(from);
        if (m.height - from <= space) continue;
        cut = m.LastCut(from, from + space);
        if (cut < 0) cut = m.FirstCut(from);  // a line taller than the page
      }
      Emit(m, from, cut, y_);
      y_ += cut - from;
      page_has_content_ = true;
      from = cut;
      if (m.NextLineTop(from) >= m.height) return;
      NewPage();
    }
  }

  // What must fit on the page for a band to start there.
  qreal FirstUnit(const Measured& m) const {
    return m.height <= fresh_space_ && m.FirstCut(0) >= m.ContentBottom() ? m.height
                                                                          : m.FirstCut(0);
  }

  // Headers wait for the band that follows them, so that they never end a
  // page without it.
  void FlushPending(const Measured* next) {
    if (pending_.empty()) return;
    qreal need = next ? FirstUnit(*next) : 0;
    for (const Pending& pending : pending_) need += pending.measured.height;
    if (page_has_content_ && need > Space()) NewPage();
    std::vector<Pending> pending;
    pending.swap(pending_);
    for (const Pending& p : pending) {
      PlaceMeasured(p.measured);
      if (p.level > 0) printed_open_[p.level - 1] = p.record;
      if (p.level == kColumnHeaderLevel) title_done_ = true;
    }
  }

  void Place(const BandPlan& plan, int record, int level) {
    if (!plan.Shown()) return;
    const Measured measured = Measure(plan, record, level);
    AddRow(measured, level);
    FlushPending(&measured);
    PlaceMeasured(measured);
  }

  // A group header, or the first page's column header, waiting for what
  // follows it.
  void Hold(const BandPlan& plan, int record, int level) {
    if (!plan.Shown()) return;
    Pending pending{Measure(plan, record, level), record, level};
    AddRow(pending.measured, std::max(level, 0));
    pending_.push_back(std::move(pending));
  }

  void NewPage() {
    FinishPage();
    StartPage();
    RepeatOpenHeaders();
  }

  void StartPage() {
    document_.pages.emplace_back();
    y_ = top_;
    if (page_header_.Shown()) PlaceFixed(page_header_, page_header_height_);
    if (title_done_ && column_header_.Shown()) PlaceFixed(column_header_, column_header_height_);
    fresh_space_ = Space();
    page_has_content_ = false;
  }

  // A page that begins inside groups shows their headers again, marked; they
  // give up their blank space, or are left out, rather than crowd out the
  // content.
  void RepeatOpenHeaders() {
    std::vector<Measured> repeated;
    qreal total = 0, content = 0;
    for (int level = 1; level <= kReportLevels; ++level) {
      const int record = printed_open_[level - 1];
      if (record < 0 || !headers_[level - 1].Shown()) continue;
      repeated.push_back(Measure(headers_[level - 1], record, level, true));
      total += repeated.back().height;
      content += repeated.back().ContentBottom();
    }
    const qreal limit = fresh_space_ / 2;
    if (repeated.empty() || content > limit) return;
    for (const Measured& m : repeated) {
      const qreal height = total <= limit ? m.height : m.ContentBottom();
      Emit(m, 0, height, y_);
      y_ += height;
    }
  }

  // Page header and column header: always on the page they start, at their
  // height on every page.
  void PlaceFixed(const BandPlan& plan, qreal height) {
    const Measured measured = Measure(plan, -1, 0);
    Emit(measured, 0, height, y_);
    y_ += height;
  }

  void FinishPage() {
    if (!page_footer_.Shown()) return;
    const Measured measured = Measure(page_footer_, -1, 0);
    Emit(measured, 0, footer_height_, bottom_ - footer_height_);
  }

  // The page header, column header and footer take their whole height while
  // they leave at least half the page to the content, else only their text.
  void FixPageBands() {
    const BandPlan* bands[] = {&page_header_, &column_header_, &page_footer_};
    qreal* heights[] = {&page_header_height_, &column_header_height_, &footer_height_};
    qreal total = 0;
    for (int i = 0; i < 3; ++i) {
      *heights[i] = bands[i]->Shown() ? Measure(*bands[i], -1, 0).height : 0;
      total += *heights[i];
    }
    if (total <= (bottom_ - top_) / 2) return;
    for (int i = 0; i < 3; ++i)
      if (bands[i]->Shown()) *heights[i] = Measure(*bands[i], -1, 0).ContentBottom();
  }

  // A held band: a group header of its level, or the first column header.
  struct Pending {
    Measured measured;
    int record;
    int level;
  };
  static constexpr int kColumnHeaderLevel = -1;

  const RecordTable& table_;
  QLocale locale_;
  QLocale money_locale_;
  QString date_text_, time_text_;
  int seconds_field_ = -1, rate_field_ = -1, start_field_ = -1, end_field_ = -1;
  Metrics96 measure_;

  BandPlan page_header_, page_footer_, column_header_, details_, summary_;
  std::vector<BandPlan> title_block_;
  std::array<BandPlan, kReportLevels> headers_, footers_;
  std::array<int, kReportLevels> level_fields_{};
  std::array<Sums, kReportLevels> level_sums_{};
  Sums total_;

  ReportDocument document_;
  qreal left_ = 0, top_ = 0, bottom_ = 0;
  qreal page_header_height_ = 0, column_header_height_ = 0, footer_height_ = 0;
  qreal y_ = 0;
  // What a page holds below its page header and column header when it starts.
  qreal fresh_space_ = 0;
  // Something besides page header, column header and repeated headers.
  bool page_has_content_ = false;
  bool title_done_ = false;
  std::vector<Pending> pending_;
  // Per level: a record of the open group whose header printed, else -1.
  std::array<int, kReportLevels> printed_open_;
};

}  // namespace

QString ResolveFontFamily(const QString& family) {
  static const std::pair<const char*, const char*> kFamilies[] = {
      {"Arial", "Liberation Sans"},
      {"MS Sans Serif", "Liberation Sans"},
      {"Times New Roman", "Liberation Serif"},
      {"Courier New", "Liberation Mono"},
  };
  for (const auto& [name, installed] : kFamilies)
    if (family.compare(QLatin1String(name), Qt::CaseInsensitive) == 0)
      return QString::fromLatin1(installed);
  return family;
}

QFont ResolveFont(const ReportFont& font, qreal device_dpi) {
  QFont resolved(ResolveFontFamily(font.family));
  resolved.setPointSizeF(std::max(font.point_size, 1) * kUnitsPerInch / device_dpi);
  resolved.setBold(font.bold);
  resolved.setItalic(font.italic);
  resolved.setUnderline(font.underline);
  resolved.setStrikeOut(font.strike_out);
  // The same advances on screen, printer and PDF.
  resolved.setHintingPreference(QFont::PreferNoHinting);
  return resolved;
}

QFont FontDialogStart(const ReportFont& font) {
  const QFontInfo installed(ResolveFont(font));
  QFont start(installed.family());
  start.setPointSize(std::max(font.point_size, 1));
  start.setBold(font.bold);
  start.setItalic(font.italic);
  start.setUnderline(font.underline);
  start.setStrikeOut(font.strike_out);
  // The dialog selects its style list by name.
  start.setStyleName(installed.styleName());
  return start;
}

ReportFont FontDialogResult(const ReportFont& stored, const QFont& chosen) {
  const QFont start = FontDialogStart(stored);
  ReportFont font = stored;
  if (chosen.family() != start.family()) font.family = chosen.family();
  if (chosen.pointSize() > 0) font.point_size = chosen.pointSize();
  font.bold = chosen.bold();
  font.italic = chosen.italic();
  font.underline = chosen.underline();
  font.strike_out = chosen.strikeOut();
  return font;
}

QString ContinuedSuffix() { return QStringLiteral(" (continued)"); }

QSizeF A4PageSize() { return {Mm(210), Mm(297)}; }

QStringList LaidOutPage::Texts(const QString& element) const {
  QStringList texts;
  for (const ReportItem& item : items)
    if (item.kind == ReportItem::Kind::kText && !item.continued &&
        (element.isEmpty() || item.element == element))
      texts << item.text;
  return texts;
}

QStringList LaidOutPage::Bands() const {
  QStringList bands;
  for (const ReportItem& item : items)
    if (item.kind == ReportItem::Kind::kBand) bands << item.band;
  return bands;
}

ReportDocument LayOutReport(const QuickReport& report, const RecordTable& display_log,
                            const Clock& clock) {
  return Layout(report, display_log, clock).Run();
}

}  // namespace ravell
