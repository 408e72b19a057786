#pragma once

#include <QByteArray>
#include <QPointF>
#include <QRectF>
#include <QRgb>
#include <QSizeF>
#include <QString>
#include <functional>
#include <optional>

#include "quickreport.h"

namespace ravell {

struct PdfFace;
class PdfShaper;

// One page's drawing: filled rectangles and single lines of text, in layout
// units (1/96 in) from the page's top left corner. Made by PdfDocument.
class PdfPage {
 public:
  void FillRect(const QRectF& rect, QRgb color);
  // One line of text in a report font, aligned within the rectangle's width,
  // its baseline the font's ascent below the rectangle's top.
  void DrawText(const QRectF& rect, ReportAlignment alignment, const ReportFont& font,
                const QString& text);

 private:
  friend class PdfDocument;
  explicit PdfPage(PdfShaper& shaper) : shaper_(shaper) {}
  void SetFill(QRgb color);
  void EndText();

  PdfShaper& shaper_;
  QByteArray content_;
  std::optional<QRgb> fill_;
  const PdfFace* face_ = nullptr;
  qreal size_ = 0;
  bool in_text_ = false;
  QPointF line_;  // the start of the text line, inside a text object
};

// A PDF of pages that hold nothing but filled rectangles and lines of text:
// the printed report. Texts are shaped once per font and text and shown by
// glyph with the fonts they use embedded (TrueType outlines, only the glyphs
// used); pages are drawn and compressed on two threads.
class PdfDocument {
 public:
  explicit PdfDocument(QSizeF page_size);
  ~PdfDocument();
  void SetTitle(const QString& title) { title_ = title; }
  void SetCreator(const QString& creator) { creator_ = creator; }

  // Draws page 0 … count - 1 by calling draw (from up to two threads at once,
  // each page once) and gives the file, or nothing when a face the texts
  // need cannot be shown by this writer as Qt draws it (outlines other than
  // TrueType, embedding forbidden, an italic made up from an upright face).
  using DrawPage = std::function<void(int index, PdfPage& page)>;
  std::optional<QByteArray> Write(int count, const DrawPage& draw);

 private:
  QSizeF page_size_;
  QString title_;
  QString creator_;
};

}  // namespace ravell
