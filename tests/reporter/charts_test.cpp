// The charts and the totals grid drawn under a light and a dark colour
// scheme: axis labels whole, inside the widget and legible on its background.
// RAVELL_KEEP_PICTURES=<folder> keeps the pictures there for a look.
#include <QApplication>
#include <QDir>
#include <QHeaderView>
#include <QImage>
#include <QPalette>
#include <QStyle>
#include <QTableView>
#include <QTest>

#include "data/logtables.h"
#include "shell/charts.h"
#include "shell/recordgrid.h"

using namespace ravell;

namespace {

// The style's standard palette serves as the light scheme, so its colours follow whatever style
// the platform has loaded.
QPalette LightPalette() { return QApplication::style()->standardPalette(); }

// A dark scheme as desktops set it: light text on dark grey.
QPalette DarkPalette() {
  // Starts from a default-constructed palette and sets only the roles below; every other role
  // keeps its default value.
  QPalette palette;
  const QColor window(53, 53, 53), base(42, 42, 42), text(230, 230, 230);
  for (const auto role : {QPalette::Window, QPalette::Button}) palette.setColor(role, window);
  palette.setColor(QPalette::Base, base);
  palette.setColor(QPalette::AlternateBase, QColor(66, 66, 66));
  for (const auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText}) {
    palette.setColor(role, text);
  }
  palette.setColor(QPalette::Highlight, QColor(42, 130, 218));
  palette.setColor(QPalette::HighlightedText, Qt::black);
  return palette;
}

// The contrast of the pixel in `rect` that stands out most from `background`.
double InkContrast(const QImage& image, const QRect& rect, const QColor& background) {
  // Starting at 1, the ratio of a colour with itself, means an empty rect or one wholly outside
  // the image yields 1 and fails any higher threshold.
  double best = 1;
  // Clipping to the image keeps pixelColor within bounds when a label's rect reaches past the
  // grabbed picture.
  const QRect inside = rect.intersected(image.rect());
  for (int y = inside.top(); y <= inside.bottom(); ++y) {
    for (int x = inside.left(); x <= inside.right(); ++x) {
      // The maximum is kept, not an average, so a few ink pixels with enough contrast are enough
      // even among many background pixels.
      best = std::max(best, ContrastRatio(image.pixelColor(x, y), background));
    }
  }
  return best;
}

// Pairs the scheme's name, used in failure messages and kept picture names, with its palette.
struct Scheme {
  const char* name;
  QPalette palette;
};

QList<Scheme> Schemes() { return {{"light", LightPalette()}, {"dark", DarkPalette()}}; }

// Does nothing unless the environment variable names a folder; otherwise the folder is created if
// needed and the picture saved there as name.png.
void Keep(const QImage& image, const QString& name) {
  const QString folder = qEnvironmentVariable("RAVELL_KEEP_PICTURES");
  if (folder.isEmpty()) return;
  QDir().mkpath(folder);
  image.save(QDir(folder).filePath(name + QStringLiteral(".png")));
}

// Every label lies inside the chart, has room for its whole text, and is
// drawn legibly from its first character on.
void CheckLabels(QWidget& chart, const QList<ChartLabel>& labels, const QString& what) {
  // The checks run on a grab of the widget, so they judge what was actually painted with the
  // palette and font set on it.
  const QImage image = chart.grab().toImage();
  // The background is sampled one pixel in from the top-left corner, where no ink is expected.
  const QColor background = image.pixelColor(1, 1);
  const QFontMetrics metrics = chart.fontMetrics();
  // An empty label list fails at once; otherwise the loop below would pass with nothing checked.
  QVERIFY2(!labels.isEmpty(), qPrintable(what));
  for (const ChartLabel& label : labels) {
    const QString where = what + QStringLiteral(" label \"%1\"").arg(label.text);
    QVERIFY2(chart.rect().contains(label.rect), qPrintable(where));
    // The label's width must hold the full advance of its text in the widget's font, so a clipped
    // label fails.
    QVERIFY2(label.rect.width() >= metrics.horizontalAdvance(label.text), qPrintable(where));
    QVERIFY2(InkContrast(image, label.rect, background) >= 4.5, qPrintable(where));
    // The strip is as wide as the first character's advance, measured from the label's left edge,
    // so a label whose start is not drawn there fails the lower bar of 3.
    QRect first = label.rect;
    first.setWidth(metrics.horizontalAdvance(label.text.left(1)));
    QVERIFY2(InkContrast(image, first, background) >= 3, qPrintable(where + " first character"));
  }
}

QStringList Texts(const QList<ChartLabel>& labels) {
  QStringList texts;
  for (const ChartLabel& label : labels) texts << label.text;
  return texts;
}

}  // namespace

class ChartsTest : public QObject {
  Q_OBJECT

 private slots:
  // A fixed US English locale keeps number grouping ("5,000") and short dates ("1/7/04") in the
  // expected axis texts independent of the machine's locale.
  void initTestCase() { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); }

  void ContrastAndReadableColors() {
    // Rounded, since black on white is expected to come out near 21 rather than exactly 21.
    QCOMPARE(qRound(ContrastRatio(Qt::black, Qt::white)), 21);
    QCOMPARE(ContrastRatio(Qt::gray, Qt::gray), 1.0);
    const QColor maroon(0x80, 0, 0), green(0, 0x80, 0), dark_grey(42, 42, 42);
    struct Case {
      QColor color, background;
      bool kept;
    } cases[] = {
        {maroon, Qt::white, true},
        {green, Qt::white, true},
        {maroon, dark_grey, false},
        {green, dark_grey, false},
        {Qt::white, Qt::white, false},
        {QColor(0xD0, 0xD0, 0xFF), Qt::white, false},
        {QColor(230, 230, 230), dark_grey, true},
    };
    // ReadableOn must reach 4.5 on the background and return the input unchanged exactly when kept
    // is true; for example maroon stays on white but is replaced on the grey 42,42,42.
    for (const Case& c : cases) {
      const QColor readable = ReadableOn(c.color, c.background);
      const QString what = c.color.name() + QStringLiteral(" on ") + c.background.name();
      QVERIFY2(ContrastRatio(readable, c.background) >= 4.5, qPrintable(what));
      QVERIFY2((readable == c.color) == c.kept, qPrintable(what));
      // A colour that had to change reads well, not just barely.
      if (!c.kept) QVERIFY2(ContrastRatio(readable, c.background) >= 7, qPrintable(what));
      // A coloured text keeps its hue.
      if (c.color.hsvSaturation() > 0 && readable.hsvSaturation() > 0) {
        // Hue may drift at most 10 degrees; the check needs both colours saturated, since a grey
        // has no meaningful hue.
        QVERIFY2(std::abs(readable.hsvHue() - c.color.hsvHue()) <= 10, qPrintable(what));
      }
    }
  }

  void BarChartLabelsAreWholeAndLegible() {
    struct Case {
      const char* name;
      QList<double> values;
      bool time;
      QStringList axis;
    } cases[] = {
        // The widest label is not the top one.
        {"rate", {0.5, 1.8}, false, {"0", "0.5", "1", "1.5", "2"}},
        {"time", {5400, 1800}, true, {"0:00", "0:30", "1:00", "1:30"}},
        {"large sums",
         {1234.5, 20480},
         false,
         {"0", "5,000", "10,000", "15,000", "20,000", "25,000"}},
    };
    for (const Scheme& scheme : Schemes()) {
      for (const int point_size : {9, 16}) {
        for (const Case& c : cases) {
          const QString what =
              QStringLiteral("%1 %2 pt %3").arg(scheme.name).arg(point_size).arg(c.name);
          BarChart chart;
          chart.setPalette(scheme.palette);
          QFont font = chart.font();
          font.setPointSize(point_size);
          chart.setFont(font);
          chart.resize(360, 220);
          chart.SetBars(c.values, {"Report", "Mail"}, c.time);
          // Ticks are compared exactly: bar values of 5400 and 1800 seconds give half-hour ticks
          // up to 1:30 in h:mm form, and 20480 gives steps of 5,000 up to 25,000.
          QCOMPARE(Texts(chart.AxisLabels()), c.axis);
          CheckLabels(chart, chart.AxisLabels(), what);
          // Only the 9 pt pictures are kept, one per case and scheme, with spaces in the case name
          // turned into dashes.
          if (point_size == 9) {
            Keep(chart.grab().toImage(),
                 QStringLiteral("bar-chart-%1-%2").arg(c.name, scheme.name).replace(' ', '-'));
          }
        }
      }
    }
  }

  void GanttChartLabelsAreInsideAndLegible() {
    const qint64 day = QDate(2004, 1, 7).toJulianDay();
    for (const Scheme& scheme : Schemes()) {
      for (const int point_size : {9, 16}) {
        const QString what = QStringLiteral("%1 %2 pt").arg(scheme.name).arg(point_size);
        GanttChart chart;
        chart.setPalette(scheme.palette);
        QFont font = chart.font();
        font.setPointSize(point_size);
        chart.setFont(font);
        chart.resize(420, 200);
        // Each bar holds a Julian day, then a start and an end in milliseconds: 8:00 to 9:00, 9:00
        // to 10:30, and 13:00 to 17:00 on three consecutive days.
        chart.SetBars({{day - 1, 8 * 3600000LL, 9 * 3600000LL},
                       {day, 9 * 3600000LL, 10 * 3600000LL + 1800000},
                       {day + 1, 13 * 3600000LL, 17 * 3600000LL}});
        // The day axis runs from two days before the middle bar's day to two days after it, five
        // days in all.
        chart.SetDayAxis(day - 2, day + 2);
        const QStringList texts = Texts(chart.AxisLabels());
        // The first label must be the earliest start time, 8:00; value(0) gives an empty string
        // rather than failing when there are no labels.
        QVERIFY2(texts.value(0) == "8:00", qPrintable(what));
        QVERIFY2(texts.contains("1/7/04"), qPrintable(what));
        CheckLabels(chart, chart.AxisLabels(), what);
        if (point_size == 9)
          Keep(chart.grab().toImage(), QStringLiteral("log-chart-") + scheme.name);
      }
    }
  }

  // The totals grid's green time and maroon money stay legible on a dark
  // view background; on a light one they are the given colours.
  void GridColorsFollowTheScheme() {
    // The application palette is replaced for each scheme and set back to this saved one after the
    // loop.
    const QPalette old_palette = QApplication::palette();
    for (const Scheme& scheme : Schemes()) {
      QApplication::setPalette(scheme.palette);
      ReporterTables tables;
      // One posted totals row gives the model a row 0 whose time and rate cells carry the column
      // colours.
      RecordTable& totals = tables.tasks_total;
      totals.Append();
      totals.SetValue("Project", "Alpha");
      totals.SetValue("Name", "Report");
      totals.SetValue("TotalTime", "2:15:00");
      totals.SetValue("Rate", 28.125);
      totals.Post();
      const QColor green(0, 0x80, 0), maroon(0x80, 0, 0);
      RecordGridModel model(tables.tasks_total,
                            {{"Project", "", 119, Qt::AlignLeft, QColor()},
                             {"Name", "Task", 228, Qt::AlignLeft, QColor()},
                             {"TotalTime", "Spent time", 60, Qt::AlignRight, green},
                             {"Rate", "", 64, Qt::AlignRight, maroon}});
      QTableView view;
      model.Install(&view);
      view.resize(520, 90);
      const QColor base = scheme.palette.color(QPalette::Base);
      // Columns 2 and 3 are the ones given green and maroon; the first two have an invalid colour.
      for (const int column : {2, 3}) {
        const QColor shown = model.data(model.index(0, column), Qt::ForegroundRole).value<QColor>();
        const QString what = QStringLiteral("%1 column %2").arg(scheme.name).arg(column);
        QVERIFY2(ContrastRatio(shown, base) >= 4.5, qPrintable(what));
        // Only under the light scheme must the given colours come through unchanged.
        if (QString(scheme.name) == "light") QCOMPARE(shown, column == 2 ? green : maroon);
        // As drawn: the cell's text stands out from the cell.
        const QImage image = view.grab().toImage();
        // visualRect is in viewport coordinates; shifting it by the viewport's offset inside the
        // view maps it onto the grab of the whole view, header included.
        const QRect cell = view.visualRect(model.index(0, column))
                               .translated(view.viewport()->mapTo(&view, QPoint(0, 0)));
        // The cell's own background is sampled one pixel inside its top-left corner, and ink is
        // sought 2 pixels in from each edge so the cell's border pixels are not counted.
        QVERIFY2(InkContrast(image, cell.adjusted(2, 2, -2, -2),
                             image.pixelColor(cell.topLeft() + QPoint(1, 1))) >= 4.5,
                 qPrintable(what + " drawn"));
      }
      Keep(view.grab().toImage(), QStringLiteral("totals-grid-") + scheme.name);
    }
    QApplication::setPalette(old_palette);
  }
};

// QTEST_MAIN creates the application object that the widgets and palettes need, then runs each
// private slot in turn.
QTEST_MAIN(ChartsTest)
#include "charts_test.moc"
