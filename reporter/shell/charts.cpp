/*
 * Draws two chart widgets on the palette's base colour: a bar chart with a numeric or time value
 * axis, and a Gantt chart with time of day across and days down. Each chart works out its plot
 * rectangle from font metrics and the widget's size on every call. Axis labels, bar rectangles,
 * hit tests and painting all recompute from that rectangle, so nothing goes stale after a resize.
 * The setters store data and call update(). A click maps back to a bar index by testing each
 * BarRect. Text colours pass through ReadableOn so they keep contrast with the background.
 */
#include "charts.h"

#include <QDate>
#include <QLinearGradient>
#include <QLocale>
#include <QMouseEvent>
#include <QPainter>
#include <algorithm>
#include <cmath>

#include "analysis/totals.h"

namespace ravell {

namespace {

const QColor kBarColor(0x80, 0x80, 0xFF);
const QColor kGanttColor(0xCC, 0xDB, 0xFF);
constexpr int kGanttBarHeight = 10;
constexpr qint64 kHourMs = 3600000;

// A step of 1, 2 or 5 times a power of ten that gives at most `ticks` steps.
double NiceStep(double span, int ticks) {
  // A non-positive span gives 1. Example: span 730 with 5 ticks gives raw 146 and power 100;
  // factor 1 gives 100, which is under 146, and factor 2 gives 200, so the step is 200.
  if (span <= 0) return 1;
  const double raw = span / ticks;
  const double power = std::pow(10.0, std::floor(std::log10(raw)));
  for (const double factor : {1.0, 2.0, 5.0, 10.0}) {
    if (factor * power >= raw) return factor * power;
  }
  return 10 * power;
}

// Steps of a time axis in seconds: whole minutes and hours.
double TimeStep(double span, int ticks) {
  // Returns the first step that gives at most `ticks` steps. Example: span 5000 s with 5 ticks
  // yields 83, 17, 8.3 and 5.6 steps, then 2.8 at 1800 s, so the step is 1800. Spans beyond ticks
  // × one day get a NiceStep counted in whole days.
  static const double kSteps[] = {60, 300, 600, 900, 1800, 3600, 7200, 10800, 21600, 43200, 86400};
  for (const double step : kSteps) {
    if (span / step <= ticks) return step;
  }
  return NiceStep(span / 86400, ticks) * 86400;
}

double Luminance(const QColor& color) {
  // Relative luminance as in sRGB: each channel is linearised, then the channels are weighted
  // green, red, blue in falling order.
  const auto channel = [](double c) {
    return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
  };
  const QColor rgb = color.toRgb();
  return 0.2126 * channel(rgb.redF()) + 0.7152 * channel(rgb.greenF()) +
         0.0722 * channel(rgb.blueF());
}

// `share` of `ink` over `paper`: grid lines and axes in the scheme's own tones.
QColor Blend(const QColor& ink, const QColor& paper, double share) {
  // A share of 1 gives the ink, 0 gives the paper, and values between mix linearly per channel.
  const QColor a = ink.toRgb(), b = paper.toRgb();
  return QColor::fromRgbF(static_cast<float>(a.redF() * share + b.redF() * (1 - share)),
                          static_cast<float>(a.greenF() * share + b.greenF() * (1 - share)),
                          static_cast<float>(a.blueF() * share + b.blueF() * (1 - share)));
}

struct ChartColors {
  QColor text, grid, axis;
};

// Charts draw on the view background of the widget's palette, like a grid.
ChartColors ColorsOf(const QPalette& palette) {
  const QColor paper = palette.color(QPalette::Base);
  const QColor text = ReadableOn(palette.color(QPalette::Text), paper);
  // The text colour is made readable on Base first. The grid then takes 15% of it and the axes
  // 45%, so the grid stays fainter than the axes.
  return {text, Blend(text, paper, 0.15), Blend(text, paper, 0.45)};
}

QString DayText(qint64 day) {
  // `day` is a Julian day number, formatted in the default locale's short date format.
  return QLocale().toString(QDate::fromJulianDay(day), QLocale::ShortFormat);
}

// Whole hours between time labels so they do not touch.
qint64 HourStep(qint64 span_ms, int plot_width, const QFontMetrics& metrics) {
  // Each label gets the width of "00:00" plus 16 px of gap, with at least one label. Hours are
  // divided by labels, rounding up: 10 h with 3 labels gives (10+2)/3 = 4 hours.
  const int max_labels =
      std::max(1, plot_width / (metrics.horizontalAdvance(QStringLiteral("00:00")) + 16));
  return std::max<qint64>(1, (span_ms / kHourMs + max_labels - 1) / max_labels);
}

// Days between day labels so they are no closer than a line.
qint64 DayStep(qint64 days, int plot_height, const QFontMetrics& metrics) {
  if (days <= 0) return 1;
  // `row` is the pixels per day, and the step is the line height divided by row, rounded up.
  // Example: 30 days in 300 px with 15 px lines gives row 10 and step 2.
  const double row = static_cast<double>(plot_height) / days;
  return std::max<qint64>(1, static_cast<qint64>(std::ceil(metrics.height() / row)));
}

void SetUpChartWidget(QWidget* chart) {
  chart->setBackgroundRole(QPalette::Base);
  chart->setForegroundRole(QPalette::Text);
  // Filling with the Base role makes the widget's background the same paper colour that ColorsOf
  // blends against.
  chart->setAutoFillBackground(true);
}

}  // namespace

double ContrastRatio(const QColor& a, const QColor& b) {
  const double la = Luminance(a), lb = Luminance(b);
  // The ratio is symmetric in its arguments and runs from 1 for equal luminance to 21 for black on
  // white.
  return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

QColor ReadableOn(const QColor& color, const QColor& background) {
  constexpr double kReadable = 4.5;
  if (ContrastRatio(color, background) >= kReadable) return color;
  // Away from the background's lightness, in the colour's own hue, well past
  // the least that reads, so a changed colour does not look faded.
  constexpr double kChanged = 7;
  // A background whose luminance is under 0.18 counts as dark, so the colour is lightened;
  // otherwise it is darkened.
  const bool lighter = Luminance(background) < 0.18;
  const QColor hsl = color.toHsl();
  const float hue = hsl.hslHueF(), saturation = hsl.hslSaturationF();
  float lightness = hsl.lightnessF();
  // Moves HSL lightness in steps of 0.02 and stops at 0 or 1. When no lightness of this hue
  // reaches 7:1, the result is plain white or black.
  for (int i = 0; i < 100; ++i) {
    lightness = std::clamp(lightness + (lighter ? 0.02F : -0.02F), 0.0F, 1.0F);
    const QColor candidate = QColor::fromHslF(hue, saturation, lightness).toRgb();
    if (ContrastRatio(candidate, background) >= kChanged) return candidate;
    if (lightness <= 0 || lightness >= 1) break;
  }
  return lighter ? QColor(Qt::white) : QColor(Qt::black);
}

BarChart::BarChart(QWidget* parent) : QWidget(parent) { SetUpChartWidget(this); }

void BarChart::SetBars(const QList<double>& values, const QStringList& labels, bool time_axis) {
  // With time_axis the values are seconds, as AxisText formats them through ChartTimeText.
  values_ = values;
  labels_ = labels;
  time_axis_ = time_axis;
  update();
}

// The largest value is rounded up to a whole step, for example 730 becomes 800. Empty, zero or
// negative data falls back to one hour or 1. Negative values never lower the top below 0.
double BarChart::AxisMax() const {
  double top = 0;
  for (const double value : values_) top = std::max(top, value);
  if (top <= 0) top = time_axis_ ? 3600 : 1;
  const double step = time_axis_ ? TimeStep(top, 5) : NiceStep(top, 5);
  return std::ceil(top / step) * step;
}

double BarChart::AxisStep() const {
  return time_axis_ ? TimeStep(AxisMax(), 5) : NiceStep(AxisMax(), 5);
}

QString BarChart::AxisText(double value) const {
  return time_axis_ ? ChartTimeText(std::llround(value)) : ChartNumberText(value);
}

// The bound of top + step/2 absorbs floating error so the line at AxisMax is kept. For example 800
// with step 200 gives 0, 200, 400, 600 and 800.
QList<double> BarChart::AxisValues() const {
  const double top = AxisMax();
  const double step = AxisStep();
  QList<double> values;
  for (int i = 0; i * step <= top + step / 2; ++i) values << i * step;
  return values;
}

QRect BarChart::PlotRect() const {
  const QFontMetrics metrics = fontMetrics();
  // Room for the widest label, which need not be the top one ("1.5" under "2").
  int widest = 0;
  for (const double value : AxisValues()) {
    widest = std::max(widest, metrics.horizontalAdvance(AxisText(value)));
  }
  // The 12 px covers the 6 px gap that AxisLabels leaves between label and axis, plus a margin.
  const int left = widest + 12;
  // The top label is centred on the top line.
  const int top = std::max(10, metrics.height() / 2 + 2);
  // Leaves a line for the category labels, which AxisLabels and paintEvent draw 4 px under the
  // plot.
  const int bottom = metrics.height() + 8;
  return QRect(left, top, std::max(1, width() - left - 10), std::max(1, height() - top - bottom));
}

QList<ChartLabel> BarChart::AxisLabels() const {
  const QRect plot = PlotRect();
  const QFontMetrics metrics = fontMetrics();
  const double top = AxisMax();
  QList<ChartLabel> labels;
  int last_y = 0;
  for (const double value : AxisValues()) {
    // Value 0 maps to plot.bottom() and AxisMax to plot.top(). Labels go bottom-up, so a label
    // that is skipped only drops its text, not its grid line.
    const int y = plot.bottom() - static_cast<int>(value / top * plot.height());
    // Labels closer than a line would overprint each other.
    if (!labels.isEmpty() && last_y - y < metrics.height()) continue;
    const QString text = AxisText(value);
    const int w = metrics.horizontalAdvance(text);
    labels.append(
        {QRect(plot.left() - 6 - w, y - metrics.height() / 2, w, metrics.height()), text});
    last_y = y;
  }
  return labels;
}

QRect BarChart::BarRect(int index) const {
  if (index < 0 || index >= values_.size()) return {};
  const QRect plot = PlotRect();
  // Each value gets an equal slot, and the bar fills 60% of it, centred, at least 2 px wide.
  // Example: a 300 px plot with 5 values gives slot 60, bar 36, and the first bar at left + 12.
  const double slot = static_cast<double>(plot.width()) / values_.size();
  const int bar_width = std::max(2, static_cast<int>(slot * 0.6));
  const int x = plot.left() + static_cast<int>(slot * index + (slot - bar_width) / 2);
  // Negative values are drawn as zero-height bars.
  const int bar_height =
      static_cast<int>(std::max(0.0, values_[index]) / AxisMax() * plot.height());
  // Even a zero bar keeps a sliver that a click can hit.
  const int h = std::max(1, bar_height);
  // Since QRect's bottom is top + h - 1, the +1 puts the bar's last row on plot.bottom().
  return QRect(x, plot.bottom() - h + 1, bar_width, h);
}

int BarChart::BarAt(const QPoint& point) const {
  for (int i = 0; i < values_.size(); ++i) {
    if (BarRect(i).contains(point)) return i;
  }
  return -1;
}

void BarChart::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  const QRect plot = PlotRect();
  const QFontMetrics metrics = fontMetrics();
  const ChartColors colors = ColorsOf(palette());

  const double top = AxisMax();
  painter.setPen(colors.grid);
  // A grid line is drawn for every axis value, even where AxisLabels dropped the label.
  for (const double value : AxisValues()) {
    const int y = plot.bottom() - static_cast<int>(value / top * plot.height());
    painter.drawLine(plot.left(), y, plot.right(), y);
  }
  painter.setPen(colors.text);
  for (const ChartLabel& label : AxisLabels()) {
    painter.drawText(label.rect, Qt::AlignRight | Qt::AlignVCenter | Qt::TextDontClip, label.text);
  }
  painter.setPen(colors.axis);
  painter.drawLine(plot.bottomLeft(), plot.bottomRight());
  painter.drawLine(plot.bottomLeft(), plot.topLeft());

  // The axes are drawn even when there is no data.
  if (values_.isEmpty()) return;
  const double slot = static_cast<double>(plot.width()) / values_.size();
  for (int i = 0; i < values_.size(); ++i) {
    const QRect bar = BarRect(i);
    QLinearGradient gradient(bar.topLeft(), bar.topRight());
    gradient.setColorAt(0, kBarColor.lighter(160));
    gradient.setColorAt(1, kBarColor);
    painter.fillRect(bar, gradient);
    painter.setPen(kBarColor.darker(130));
    // Shrinking by one pixel keeps the outline inside the filled area, because drawRect covers
    // width+1 by height+1.
    painter.drawRect(bar.adjusted(0, 0, -1, -1));
    painter.setPen(colors.text);
    const QRect label(plot.left() + static_cast<int>(slot * i), plot.bottom() + 4,
                      static_cast<int>(slot), metrics.height());
    painter.drawText(label, Qt::AlignHCenter | Qt::AlignTop,
                     metrics.elidedText(labels_.value(i), Qt::ElideRight, label.width()));
  }
}

void BarChart::mousePressEvent(QMouseEvent* event) {
  const int index = BarAt(event->position().toPoint());
  if (index >= 0) emit BarClicked(index);
  QWidget::mousePressEvent(event);
}

GanttChart::GanttChart(QWidget* parent) : QWidget(parent) { SetUpChartWidget(this); }

void GanttChart::SetBars(std::vector<Bar> bars) {
  bars_ = std::move(bars);
  // The time axis spans the bars' whole hours; a whole day when there are none.
  time_min_ = 0;
  time_max_ = 24 * kHourMs;
  if (!bars_.empty()) {
    // An end before its start wraps past midnight, so only the start counts toward `hi` then.
    // Example: bars from 9:30 to 11:15 span 9:00 to 12:00. The span is never under one hour, which
    // keeps TimeX's divisor nonzero.
    qint64 lo = bars_.front().start_ms, hi = bars_.front().end_ms;
    for (const Bar& bar : bars_) {
      lo = std::min(lo, bar.start_ms);
      hi = std::max(hi, std::max(bar.start_ms, bar.end_ms));
    }
    time_min_ = lo / kHourMs * kHourMs;
    time_max_ = std::max(time_min_ + kHourMs, (hi + kHourMs - 1) / kHourMs * kHourMs);
  }
  update();
}

void GanttChart::SetDayAxis(qint64 min, qint64 max) {
  // Days are Julian day numbers. Unless max is above min, no day lines are drawn and BarRect
  // returns an empty rectangle.
  day_min_ = min;
  day_max_ = max;
  update();
}

QRect GanttChart::PlotRect() const {
  const QFontMetrics metrics = fontMetrics();
  // The width of a sample date with a two-digit day and month sets a floor, so the margin does not
  // shrink for short dates such as the first of a month.
  int widest =
      metrics.horizontalAdvance(QLocale().toString(QDate(2000, 12, 28), QLocale::ShortFormat));
  for (const qint64 day : {day_min_, day_max_}) {
    widest = std::max(widest, metrics.horizontalAdvance(DayText(day)));
  }
  const int left = widest + 14;
  const int top = metrics.height() + 8;
  // Room on the right for half of the last hour's label, below for half of
  // the last day's.
  const int right = metrics.horizontalAdvance(QStringLiteral("00:00")) / 2 + 6;
  const int bottom = std::max(8, metrics.height() / 2 + 2);
  return QRect(left, top, std::max(1, width() - left - right),
               std::max(1, height() - top - bottom));
}

QList<ChartLabel> GanttChart::AxisLabels() const {
  const QRect plot = PlotRect();
  const QFontMetrics metrics = fontMetrics();
  QList<ChartLabel> labels;
  // Time of day along the top, h:mm.
  const qint64 hour_step = HourStep(time_max_ - time_min_, plot.width(), metrics);
  for (qint64 ms = time_min_; ms <= time_max_; ms += hour_step * kHourMs) {
    const QString text = ChartTimeText(ms / 1000);
    const int w = metrics.horizontalAdvance(text);
    // Labels are centred on their hour line but clamped so that none runs past the widget's edges.
    const int x = std::clamp(TimeX(ms) - w / 2, 0, std::max(0, width() - w));
    labels.append({QRect(x, 2, w, metrics.height()), text});
  }
  // Days downwards, earlier at the top.
  if (day_max_ > day_min_) {
    const qint64 day_step = DayStep(day_max_ - day_min_, plot.height(), metrics);
    for (qint64 day = day_min_; day <= day_max_; day += day_step) {
      const QString text = DayText(day);
      const int w = metrics.horizontalAdvance(text);
      labels.append(
          {QRect(plot.left() - 6 - w, DayY(day) - metrics.height() / 2, w, metrics.height()),
           text});
    }
  }
  return labels;
}

int GanttChart::DayY(qint64 day) const {
  const QRect plot = PlotRect();
  // With a single day or an empty range, every day sits on the top edge.
  if (day_max_ <= day_min_) return plot.top();
  // Linear mapping: day_min_ lands on the plot's top and day_max_ on its bottom.
  return plot.top() + static_cast<int>(static_cast<double>(day - day_min_) / (day_max_ - day_min_) *
                                       plot.height());
}

int GanttChart::TimeX(qint64 ms) const {
  const QRect plot = PlotRect();
  // Linear mapping of milliseconds since midnight: time_min_ lands on the left edge and time_max_
  // on the right.
  return plot.left() + static_cast<int>(static_cast<double>(ms - time_min_) /
                                        (time_max_ - time_min_) * plot.width());
}

QRect GanttChart::BarRect(int index) const {
  if (index < 0 || index >= static_cast<int>(bars_.size())) return {};
  const Bar& bar = bars_[static_cast<size_t>(index)];
  if (day_max_ <= day_min_ || bar.day < day_min_ || bar.day > day_max_) return {};
  // An interval past midnight ends at the end of its day.
  const qint64 end = bar.end_ms >= bar.start_ms ? bar.end_ms : 24 * kHourMs;
  const int x0 = TimeX(bar.start_ms);
  // A bar is at least 2 px wide, so very short intervals stay visible and clickable.
  const int x1 = std::max(x0 + 2, TimeX(end));
  // The bar is kGanttBarHeight tall and centred on its day's line.
  return QRect(x0, DayY(bar.day) - kGanttBarHeight / 2, x1 - x0, kGanttBarHeight);
}

int GanttChart::BarAt(const QPoint& point) const {
  for (int i = 0; i < static_cast<int>(bars_.size()); ++i) {
    if (BarRect(i).contains(point)) return i;
  }
  return -1;
}

void GanttChart::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  const QRect plot = PlotRect();
  const QFontMetrics metrics = fontMetrics();
  const ChartColors colors = ColorsOf(palette());

  painter.setPen(colors.grid);
  const qint64 hour_step = HourStep(time_max_ - time_min_, plot.width(), metrics);
  for (qint64 ms = time_min_; ms <= time_max_; ms += hour_step * kHourMs) {
    painter.drawLine(TimeX(ms), plot.top(), TimeX(ms), plot.bottom());
  }
  if (day_max_ > day_min_) {
    const qint64 day_step = DayStep(day_max_ - day_min_, plot.height(), metrics);
    for (qint64 day = day_min_; day <= day_max_; day += day_step) {
      painter.drawLine(plot.left(), DayY(day), plot.right(), DayY(day));
    }
  }
  painter.setPen(colors.text);
  for (const ChartLabel& label : AxisLabels()) {
    painter.drawText(label.rect, Qt::AlignCenter | Qt::TextDontClip, label.text);
  }
  painter.setPen(colors.axis);
  painter.drawRect(plot.adjusted(0, 0, -1, -1));

  // Clipping keeps a bar that reaches past the time axis, such as one ended at midnight, inside
  // the plot.
  painter.setClipRect(plot);
  for (int i = 0; i < static_cast<int>(bars_.size()); ++i) {
    const QRect bar = BarRect(i);
    // Bars whose day lies outside the day range get a null rectangle and are not drawn.
    if (bar.isNull()) continue;
    painter.fillRect(bar, kGanttColor);
    painter.setPen(kGanttColor.darker(140));
    painter.drawRect(bar.adjusted(0, 0, -1, -1));
  }
}

void GanttChart::mousePressEvent(QMouseEvent* event) {
  const int index = BarAt(event->position().toPoint());
  if (index >= 0) emit BarClicked(index);
  QWidget::mousePressEvent(event);
}

void GanttChart::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  // Emitted after the base handling on each resize.
  emit Resized();
}

}  // namespace ravell
