/*
 * Edits spreadsheet workbooks without a spreadsheet program. XlsxPackage holds the zip parts in
 * memory, XlsxWorkbook and XlsxWorksheet parse the XML parts with pugixml and change cells,
 * styles, column widths and panes in those documents, and Bytes writes every changed document back
 * into the package before zipping it. The styles part is parsed once, on first need, and style
 * lookups and added styles are cached for the workbook's lifetime. XlsxApplication creates each
 * workbook from the blank parts or a template. SetVisible(true) writes each workbook not yet shown
 * into a private temporary folder and asks the desktop to open it.
 */
#include "xlsxworkbook.h"

#include <zip.h>

#include <QDate>
#include <QDateTime>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTime>
#include <algorithm>
#include <cstring>
#include <functional>
#include <map>
#include <pugixml.hpp>
#include <string>
#include <string_view>

#include "common/atomicfile.h"
#include "common/error.h"
#include "common/textcodec.h"

namespace ravell {

namespace {

// Namespace for a relationships part that AddStylesPart has to create from scratch.
constexpr char kPackageRelNs[] = "http://schemas.openxmlformats.org/package/2006/relationships";
constexpr char kStylesType[] =
    "http://schemas.openxmlformats.org/officeDocument/2006/relationships/styles";
constexpr char kStylesContentType[] =
    "application/vnd.openxmlformats-officedocument.spreadsheetml.styles+xml";
// The sheet's bounds. Cells rejects anything outside them, and ParseCellName clamps to one past
// them.
constexpr int kMaxRows = 1048576;
constexpr int kMaxColumns = 16384;
constexpr int kDateFormat = 14;  // built-in short date
constexpr int kTimeFormat = 21;  // built-in h:mm:ss
// Far above any template's part; a damaged size field must not have the
// whole size allocated before the read fails.
constexpr zip_uint64_t kMaxPartSize = zip_uint64_t{256} << 20;

// ---- zip container

class ZipError : public Error {
 public:
  // The message copies libzip's text. The caller still owns `error` and must finish it afterwards,
  // as FromBytes does.
  explicit ZipError(zip_error_t* error)
      : Error(QStringLiteral("The workbook is not a valid spreadsheet file (%1).")
                  .arg(QString::fromUtf8(zip_error_strerror(error)))) {}
};

// ---- XML helpers: elements are matched by local name, so a prefixed
// document (x:row) reads like an unprefixed one.

std::string_view LocalName(const pugi::xml_node& node) {
  // "x:row" gives "row", and "row" stays "row".
  std::string_view name = node.name();
  const size_t colon = name.find(':');
  return colon == std::string_view::npos ? name : name.substr(colon + 1);
}

// The colon is kept, so prefix + local is a full name: "x:sheetData" gives "x:", and an unprefixed
// node gives "". Elements that are added this way carry the document's own prefix.
std::string PrefixOf(const pugi::xml_node& node) {
  std::string_view name = node.name();
  const size_t colon = name.find(':');
  return colon == std::string_view::npos ? std::string() : std::string(name.substr(0, colon + 1));
}

// Returns the first element child with that local name. When there is none it returns a null node,
// which tests false and whose attribute reads give their defaults.
pugi::xml_node Child(const pugi::xml_node& parent, std::string_view local) {
  for (pugi::xml_node child : parent.children()) {
    if (child.type() == pugi::node_element && LocalName(child) == local) return child;
  }
  return {};
}

// An attribute by local name (r:id whatever the prefix).
pugi::xml_attribute LocalAttribute(const pugi::xml_node& node, std::string_view local) {
  // The xmlns check keeps a declaration such as xmlns:r from matching the local name "r". The
  // first prefixed attribute with the right local name wins; r:id="rId3" is found with local "id".
  for (pugi::xml_attribute attribute : node.attributes()) {
    std::string_view name = attribute.name();
    const size_t colon = name.find(':');
    if (colon != std::string_view::npos && name.substr(0, 5) != "xmlns" &&
        name.substr(colon + 1) == local) {
      return attribute;
    }
  }
  // No prefixed match: fall back to the attribute with the plain name.
  return node.attribute(std::string(local).c_str());
}

pugi::xml_node AddElement(pugi::xml_node parent, const std::string& prefix, const char* local) {
  return parent.append_child((prefix + local).c_str());
}

// `changed` marks a document whose serialized form must replace the package's bytes when Bytes
// runs.
struct XmlPart {
  pugi::xml_document doc;
  bool changed = false;
};

// The declaration is kept so Serialize writes it back. parse_ws_pcdata_single keeps a
// whitespace-only text that is an element's only child, so a cell holding only spaces survives the
// round trip.
void Parse(XmlPart& part, const QByteArray& bytes, const QString& name) {
  const pugi::xml_parse_result result = part.doc.load_buffer(
      bytes.constData(), static_cast<size_t>(bytes.size()),
      pugi::parse_default | pugi::parse_declaration | pugi::parse_ws_pcdata_single);
  if (!result) {
    throw Error(QStringLiteral("The workbook part %1 cannot be read: %2.")
                    .arg(name, QString::fromUtf8(result.description())));
  }
}

// Collects pugixml's output chunks into one byte array.
class ByteWriter : public pugi::xml_writer {
 public:
  void write(const void* data, size_t size) override {
    bytes.append(static_cast<const char*>(data), static_cast<qsizetype>(size));
  }
  QByteArray bytes;
};

// format_raw adds no indentation or line breaks, so cell text is written back exactly as stored.
QByteArray Serialize(const pugi::xml_document& doc) {
  ByteWriter writer;
  doc.save(writer, "", pugi::format_raw, pugi::encoding_utf8);
  return writer.bytes;
}

// "xl/workbook.xml" -> "xl/_rels/workbook.xml.rels"; "" -> "_rels/.rels".
QString RelsPathOf(const QString& part) {
  // With no slash, lastIndexOf gives -1, so left(0) is empty and mid(0) is the whole name.
  const int slash = static_cast<int>(part.lastIndexOf(QLatin1Char('/')));
  return part.left(slash + 1) + QStringLiteral("_rels/") + part.mid(slash + 1) +
         QStringLiteral(".rels");
}

// Package names here carry no leading slash. "/xl/styles.xml" becomes "xl/styles.xml", and
// "worksheets/sheet1.xml" from "xl/workbook.xml" becomes "xl/worksheets/sheet1.xml"; cleanPath
// collapses any "../".
QString ResolveTarget(const QString& source_part, const QString& target) {
  if (target.startsWith(QLatin1Char('/'))) return target.mid(1);
  const int slash = static_cast<int>(source_part.lastIndexOf(QLatin1Char('/')));
  return QDir::cleanPath(source_part.left(slash + 1) + target);
}

// Bijective base 26. For 28: (27 % 26) = 1 gives 'B', then 27 / 26 = 1 and (0 % 26) = 0 gives 'A',
// so the result is "AB". Zero or less gives "".
QString ColumnLetters(int column) {
  QString letters;
  while (column > 0) {
    const int digit = (column - 1) % 26;
    letters.prepend(QChar(u'A' + digit));
    column = (column - 1) / 26;
  }
  return letters;
}

// CellName(12, 28) is "AB12".
std::string CellName(int row, int column) {
  return (ColumnLetters(column) + QString::number(row)).toStdString();
}

// Column and row of a reference like "AB12"; 0 for what is not one. A
// reference past the sheet's edge stops one past it, so a damaged one cannot
// overflow.
void ParseCellName(std::string_view name, int* row, int* column) {
  *row = 0;
  *column = 0;
  // For "AB12", column = 1, then 1 * 26 + 2 = 28, and row = 12. Only uppercase letters count, so
  // "ab12" leaves the column at 0 and stops reading there.
  size_t i = 0;
  for (; i < name.size() && name[i] >= 'A' && name[i] <= 'Z'; ++i) {
    *column = std::min(*column * 26 + (name[i] - 'A' + 1), kMaxColumns + 1);
  }
  for (; i < name.size() && name[i] >= '0' && name[i] <= '9'; ++i) {
    *row = std::min(*row * 10 + (name[i] - '0'), kMaxRows + 1);
  }
}

// XML cannot hold most control characters; the spreadsheet format escapes
// them as _xHHHH_.
std::string CellText(const QString& text) {
  QString safe;
  safe.reserve(text.size());
  for (const QChar ch : text) {
    // Tab, LF and CR are legal in XML and stay as they are; U+0001, for example, becomes
    // "_x0001_".
    if (ch.unicode() < 0x20 && ch != u'\t' && ch != u'\n' && ch != u'\r') {
      safe += QStringLiteral("_x") +
              QString::number(ch.unicode(), 16).toUpper().rightJustified(4, u'0') +
              QStringLiteral("_");
    } else {
      safe += ch;
    }
  }
  return ToUtf8Text(safe).toStdString();
}

// The six blank parts make a workbook with one empty sheet and a styles part; each XML part is
// declared by its own Override.
constexpr char kBlankContentTypes[] =
    R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)"
    "\n"
    R"(<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">)"
    R"(<Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/>)"
    R"(<Default Extension="xml" ContentType="application/xml"/>)"
    R"(<Override PartName="/xl/workbook.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml"/>)"
    R"(<Override PartName="/xl/worksheets/sheet1.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml"/>)"
    R"(<Override PartName="/xl/styles.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.styles+xml"/>)"
    R"(</Types>)";

constexpr char kBlankRootRels[] =
    R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)"
    "\n"
    R"(<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">)"
    R"(<Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument" Target="xl/workbook.xml"/>)"
    R"(</Relationships>)";

constexpr char kBlankWorkbook[] =
    R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)"
    "\n"
    R"(<workbook xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main" xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships">)"
    R"(<sheets><sheet name="Sheet1" sheetId="1" r:id="rId1"/></sheets>)"
    R"(</workbook>)";

constexpr char kBlankWorkbookRels[] =
    R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)"
    "\n"
    R"(<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">)"
    R"(<Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet" Target="worksheets/sheet1.xml"/>)"
    R"(<Relationship Id="rId2" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/styles" Target="styles.xml"/>)"
    R"(</Relationships>)";

constexpr char kBlankSheet[] =
    R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)"
    "\n"
    R"(<worksheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main" xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships">)"
    R"(<sheetData/></worksheet>)";

// One font, the two fills, one border and one default xf. AddStylesPart also adds this part to a
// template that has no styles.
constexpr char kBlankStyles[] =
    R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)"
    "\n"
    R"(<styleSheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main">)"
    R"(<fonts count="1"><font><sz val="11"/><name val="Calibri"/><family val="2"/></font></fonts>)"
    R"(<fills count="2"><fill><patternFill patternType="none"/></fill><fill><patternFill patternType="gray125"/></fill></fills>)"
    R"(<borders count="1"><border><left/><right/><top/><bottom/><diagonal/></border></borders>)"
    R"(<cellStyleXfs count="1"><xf numFmtId="0" fontId="0" fillId="0" borderId="0"/></cellStyleXfs>)"
    R"(<cellXfs count="1"><xf numFmtId="0" fontId="0" fillId="0" borderId="0" xfId="0"/></cellXfs>)"
    R"(<cellStyles count="1"><cellStyle name="Normal" xfId="0" builtinId="0"/></cellStyles>)"
    R"(</styleSheet>)";

// ---- workbook

class XlsxWorkbook;

// One parsed worksheet part. rows_ maps row numbers to their row elements for lookup and for
// sorted insertion, and xml_.changed tells the workbook to serialize the part when Bytes runs.
class XlsxWorksheet : public SpreadsheetWorksheet {
 public:
  // `rel_id` names the sheet in the workbook.
  XlsxWorksheet(XlsxWorkbook& workbook, QString rel_id, QString part, const QByteArray& bytes);

  SheetCell Cells(int row, int column) override;
  SheetRange Range(const SheetCell& first, const SheetCell& last) override;
  void SetValue(const SheetRange& range, const SheetValues& values) override;
  void SetName(const QString& name) override;
  void SetNumberFormat(const SheetRange& range, const QString& format) override;
  void SetBold(const SheetRange& range) override;
  void AutoFit(const SheetRange& range) override;
  void FreezeRows(int rows) override;

  const QString& PartName() const { return part_; }
  XmlPart& Xml() { return xml_; }

 private:
  pugi::xml_node RowNode(int row);
  pugi::xml_node CellNode(pugi::xml_node row_node, int row, int column);
  void WriteCell(pugi::xml_node cell, const QVariant& value);
  // Calls `use` with each cell of the range that the sheet holds, and its column.
  void ForCells(const SheetRange& range, const std::function<void(pugi::xml_node, int)>& use);
  void SetStyle(pugi::xml_node cell, int style);
  // The characters a cell shows, roughly, for the column's width.
  double ShownChars(const pugi::xml_node& cell);
  // A top-level element of the worksheet, added before the first of `later`
  // (the schema fixes their order) when it is missing.
  pugi::xml_node SheetElement(const char* local, std::initializer_list<const char*> later);

  XlsxWorkbook& workbook_;
  QString rel_id_;
  QString part_;
  XmlPart xml_;
  // The sheetData element; every row of the sheet lives under it.
  pugi::xml_node sheet_data_;
  // Taken from sheetData, so every element this class adds uses the sheet's own prefix.
  std::string prefix_;
  // Must stay in step with the document: RowNode adds each new row element to both.
  std::map<int, pugi::xml_node> rows_;
};

// One workbook package. Worksheet objects are created on request and kept; the styles part is
// parsed once, on first need.
class XlsxWorkbook : public SpreadsheetWorkbook {
 public:
  explicit XlsxWorkbook(const QByteArray& bytes);

  SpreadsheetWorksheet& WorkSheets(int index) override;

  void SaveAs(const QString& path) override;

  // A cell style like `style` showing numbers in `format`; `style` itself
  // when it already has a number format of its own.
  int NumberStyle(int style, int format);
  // A cell style like `style` in bold; `style` itself when it has a font of
  // its own.
  int BoldStyle(int style);
  // The number format and boldness of a cell style.
  int NumberFormatOf(int style) { return FactsOf(style).number_format; }
  bool IsBold(int style) { return FactsOf(style).bold; }
  void RenameSheet(const QString& rel_id, const QString& name);
  void FormulaRemoved() { formula_removed_ = true; }
  QByteArray Bytes();

 private:
  XmlPart& Styles();
  void AddStylesPart();
  pugi::xml_node CellXfs();
  pugi::xml_node Xf(int style);
  // A copy of `style` (a default one when the sheet has none such) added
  // to the cell styles, and its number.
  std::pair<pugi::xml_node, int> AddXf(int style);
  int BoldFont();
  struct StyleFacts {
    int number_format = 0;
    bool bold = false;
  };
  const StyleFacts& FactsOf(int style);

  // The zip parts in memory. Sheet and style documents reach it only in Bytes, while AddStylesPart
  // and RenameSheet write their parts at once.
  XlsxPackage package_;
  QString workbook_part_;
  // One object per worksheet part, returned by reference, so each call of WorkSheets(n) yields the
  // same object with its edits.
  std::vector<std::unique_ptr<XlsxWorksheet>> sheets_;
  std::unique_ptr<XmlPart> styles_;
  QString styles_part_;
  // (base style, number format) to the style that shows it, so every cell sharing a base style and
  // format shares one added xf.
  std::map<std::pair<int, int>, int> number_styles_;
  std::map<int, int> bold_styles_;
  // Facts per style index, read once from the styles part.
  std::map<int, StyleFacts> style_facts_;
  // -1 until BoldFont adds the bold font; after that it holds the font's index.
  int bold_font_ = -1;
  // Set by a worksheet when WriteCell drops a formula, and acted on in Bytes.
  bool formula_removed_ = false;
};

// Parses the source's rels part on every call and returns the first matching target, resolved to a
// package name, or "" when nothing matches. A missing rels part reads as empty bytes, which Parse
// rejects with an Error.
QString RelationshipTarget(const XlsxPackage& package, const QString& source_part,
                           const std::function<bool(const pugi::xml_node&)>& match) {
  const QString rels_path = RelsPathOf(source_part);
  XmlPart rels;
  Parse(rels, package.Part(rels_path), rels_path);
  for (pugi::xml_node rel : rels.doc.document_element().children()) {
    if (LocalName(rel) == "Relationship" && match(rel)) {
      return ResolveTarget(source_part, QString::fromUtf8(rel.attribute("Target").value()));
    }
  }
  return QString();
}

// Only the end of the Type URI is compared, so any relationship namespace whose type ends in, for
// example, "/worksheet" matches.
bool TypeEndsWith(const pugi::xml_node& rel, std::string_view suffix) {
  const std::string_view type = rel.attribute("Type").value();
  return type.size() >= suffix.size() && type.substr(type.size() - suffix.size()) == suffix;
}

XlsxWorkbook::XlsxWorkbook(const QByteArray& bytes) : package_(XlsxPackage::FromBytes(bytes)) {
  // An empty source part maps to the package root's "_rels/.rels".
  workbook_part_ = RelationshipTarget(package_, QString(), [](const pugi::xml_node& rel) {
    return TypeEndsWith(rel, "/officeDocument");
  });
  if (workbook_part_.isEmpty() || !package_.Has(workbook_part_)) {
    throw Error(QStringLiteral("The file is not a spreadsheet workbook."));
  }
}

// workbook.xml is parsed again on each call, so a name written by RenameSheet is seen. Sheets
// whose relationship is missing or not a worksheet are skipped, so they take no index.
SpreadsheetWorksheet& XlsxWorkbook::WorkSheets(int index) {
  XmlPart workbook;
  Parse(workbook, package_.Part(workbook_part_), workbook_part_);
  // Sheets in tab order; chart sheets are not worksheets and do not count.
  QStringList parts, ids;
  for (pugi::xml_node sheet : Child(workbook.doc.document_element(), "sheets").children()) {
    if (LocalName(sheet) != "sheet") continue;
    const std::string id = LocalAttribute(sheet, "id").value();
    const QString part =
        RelationshipTarget(package_, workbook_part_, [&](const pugi::xml_node& rel) {
          return rel.attribute("Id").value() == id && TypeEndsWith(rel, "/worksheet");
        });
    if (!part.isEmpty()) {
      parts << part;
      ids << QString::fromUtf8(id.c_str());
    }
  }
  // One-based index: WorkSheets(2) takes parts[1]. A sheet listed in the relationships but absent
  // from the package fails only when it is the one asked for.
  if (index < 1 || index > parts.size() || !package_.Has(parts[index - 1])) {
    throw Error(QStringLiteral("The workbook has no worksheet %1.").arg(index));
  }
  const QString part = parts[index - 1];
  // Reuse the sheet already loaded so its unsaved edits are not lost.
  for (const auto& sheet : sheets_) {
    if (sheet->PartName() == part) return *sheet;
  }
  sheets_.push_back(
      std::make_unique<XlsxWorksheet>(*this, ids[index - 1], part, package_.Part(part)));
  return *sheets_.back();
}

XmlPart& XlsxWorkbook::Styles() {
  if (styles_) return *styles_;
  styles_part_ = RelationshipTarget(package_, workbook_part_, [](const pugi::xml_node& rel) {
    return TypeEndsWith(rel, "/styles");
  });
  // styles_part_ is empty here when no styles relationship was found; AddStylesPart then sets it.
  if (styles_part_.isEmpty() || !package_.Has(styles_part_)) AddStylesPart();
  styles_ = std::make_unique<XmlPart>();
  Parse(*styles_, package_.Part(styles_part_), styles_part_);
  return *styles_;
}

// Adds three things that belong together: the blank styles part beside the workbook part, a
// relationship pointing to it, and a content-type override declaring it. Without the last two the
// part would not be found or would not be declared.
void XlsxWorkbook::AddStylesPart() {
  const int slash = static_cast<int>(workbook_part_.lastIndexOf(QLatin1Char('/')));
  styles_part_ = workbook_part_.left(slash + 1) + QStringLiteral("styles.xml");
  package_.SetPart(styles_part_, QByteArray(kBlankStyles));

  const QString rels_path = RelsPathOf(workbook_part_);
  XmlPart rels;
  if (package_.Has(rels_path)) {
    Parse(rels, package_.Part(rels_path), rels_path);
  } else {
    // A workbook without a rels part gets a new, empty one.
    rels.doc.append_child("Relationships").append_attribute("xmlns") = kPackageRelNs;
  }
  pugi::xml_node root = rels.doc.document_element();
  QString id;
  // Tries rIdStyles1, rIdStyles2 and so on until an Id is unused, so the new relationship never
  // clashes with a template's own ids.
  for (int n = 1; id.isEmpty(); ++n) {
    const QString candidate = QStringLiteral("rIdStyles%1").arg(n);
    if (!root.find_child_by_attribute("Id", candidate.toUtf8().constData())) id = candidate;
  }
  pugi::xml_node rel = AddElement(root, PrefixOf(root), "Relationship");
  rel.append_attribute("Id") = id.toUtf8().constData();
  rel.append_attribute("Type") = kStylesType;
  // An absolute target, whose leading slash ResolveTarget strips when it is read back.
  rel.append_attribute("Target") = ("/" + styles_part_).toUtf8().constData();
  package_.SetPart(rels_path, Serialize(rels.doc));

  const QString types_path = QStringLiteral("[Content_Types].xml");
  XmlPart types;
  Parse(types, package_.Part(types_path), types_path);
  pugi::xml_node types_root = types.doc.document_element();
  pugi::xml_node override_node = AddElement(types_root, PrefixOf(types_root), "Override");
  override_node.append_attribute("PartName") = ("/" + styles_part_).toUtf8().constData();
  override_node.append_attribute("ContentType") = kStylesContentType;
  package_.SetPart(types_path, Serialize(types.doc));
}

// Returns cellXfs, creating it when missing. It goes before the first of the later elements that
// exists, and at the end when none does.
pugi::xml_node XlsxWorkbook::CellXfs() {
  XmlPart& styles = Styles();
  pugi::xml_node root = styles.doc.document_element();
  pugi::xml_node cell_xfs = Child(root, "cellXfs");
  if (!cell_xfs) {
    // cellXfs follows the parts a style refers to; put it before the rest.
    pugi::xml_node before;
    for (const char* later : {"cellStyles", "dxfs", "tableStyles", "colors", "extLst"}) {
      if ((before = Child(root, later))) break;
    }
    const std::string name = PrefixOf(root) + "cellXfs";
    cell_xfs =
        before ? root.insert_child_before(name.c_str(), before) : root.append_child(name.c_str());
  }
  return cell_xfs;
}

// Counts xf elements only, so style 2 is the third xf. A negative or too large index gives a null
// node, whose attributes read as 0.
pugi::xml_node XlsxWorkbook::Xf(int style) {
  if (style < 0) return {};
  for (pugi::xml_node xf : CellXfs().children()) {
    if (LocalName(xf) != "xf") continue;
    if (style-- == 0) return xf;
  }
  return {};
}

// `count` is the number of xf elements before the append, and so it is the index of the new one.
// Without a base style, the new xf sets every id to 0.
std::pair<pugi::xml_node, int> XlsxWorkbook::AddXf(int style) {
  pugi::xml_node cell_xfs = CellXfs();
  int count = 0;
  for (pugi::xml_node xf : cell_xfs.children()) count += LocalName(xf) == "xf" ? 1 : 0;
  const pugi::xml_node base = Xf(style);
  pugi::xml_node xf =
      base ? cell_xfs.append_copy(base) : AddElement(cell_xfs, PrefixOf(cell_xfs), "xf");
  if (!base) {
    for (const char* id : {"numFmtId", "fontId", "fillId", "borderId", "xfId"}) {
      xf.append_attribute(id) = 0;
    }
  }
  // The count attribute is rewritten from the actual number of xf elements, whatever the template
  // said.
  if (!cell_xfs.attribute("count")) cell_xfs.append_attribute("count");
  cell_xfs.attribute("count") = count + 1;
  Styles().changed = true;
  return {xf, count};
}

// Adds the attribute when it is missing, then sets it.
void SetAttribute(pugi::xml_node node, const char* name, int value) {
  if (!node.attribute(name)) node.append_attribute(name);
  node.attribute(name) = value;
}

// Only a style with General (0) as its format gets a new xf; a style with a format of the
// template's own keeps it. Example: (0, 14) copies xf 0 into xf N with numFmtId 14 on the first
// call, and later calls return N from the cache.
int XlsxWorkbook::NumberStyle(int style, int format) {
  const auto known = number_styles_.find({style, format});
  if (known != number_styles_.end()) return known->second;
  int result = style;
  if (NumberFormatOf(style) == 0) {
    auto [xf, added] = AddXf(style);
    SetAttribute(xf, "numFmtId", format);
    SetAttribute(xf, "applyNumberFormat", 1);
    result = added;
  }
  number_styles_[{style, format}] = result;
  return result;
}

// Reads numFmtId and whether the style's font has a b element; a b with no val counts as bold. The
// returned reference points into a std::map, whose entries do not move when others are added.
const XlsxWorkbook::StyleFacts& XlsxWorkbook::FactsOf(int style) {
  // Styles are only ever added, so what one says stays true.
  const auto known = style_facts_.find(style);
  if (known != style_facts_.end()) return known->second;
  const pugi::xml_node xf = Xf(style);
  StyleFacts facts{xf.attribute("numFmtId").as_int(0), false};
  const int font = xf.attribute("fontId").as_int(0);
  int i = 0;
  for (pugi::xml_node node : Child(Styles().doc.document_element(), "fonts").children()) {
    if (LocalName(node) != "font") continue;
    if (i++ != font) continue;
    const pugi::xml_node bold = Child(node, "b");
    facts.bold = bold && bold.attribute("val").as_bool(true);
    break;
  }
  return style_facts_[style] = facts;
}

// Copies the first font, which is the default, drops any b element and prepends a new one, so the
// bold font keeps the default's size and name. Its index is the font count before the append.
int XlsxWorkbook::BoldFont() {
  if (bold_font_ >= 0) return bold_font_;
  XmlPart& styles = Styles();
  pugi::xml_node root = styles.doc.document_element();
  pugi::xml_node fonts = Child(root, "fonts");
  if (!fonts) {
    // Fonts come first, after the number formats.
    pugi::xml_node after = Child(root, "numFmts");
    const std::string name = PrefixOf(root) + "fonts";
    // With no numFmts element, fonts becomes the first child of the stylesheet.
    fonts = after ? root.insert_child_after(name.c_str(), after) : root.prepend_child(name.c_str());
  }
  int count = 0;
  pugi::xml_node first;
  for (pugi::xml_node node : fonts.children()) {
    if (LocalName(node) != "font") continue;
    if (!first) first = node;
    ++count;
  }
  // With no font at all, an empty one is added first, so the bold copy gets index 1 and font 0
  // still exists.
  if (!first) {
    first = AddElement(fonts, PrefixOf(fonts), "font");
    ++count;
  }
  pugi::xml_node bold = fonts.append_copy(first);
  if (pugi::xml_node old = Child(bold, "b")) bold.remove_child(old);
  bold.prepend_child((PrefixOf(fonts) + "b").c_str());
  SetAttribute(fonts, "count", count + 1);
  styles.changed = true;
  bold_font_ = count;
  return bold_font_;
}

// A new xf is made only for a style on font 0 that is not bold yet; a style with a font of its own
// keeps it. The result is cached per base style.
int XlsxWorkbook::BoldStyle(int style) {
  const auto known = bold_styles_.find(style);
  if (known != bold_styles_.end()) return known->second;
  int result = style;
  if (Xf(style).attribute("fontId").as_int(0) == 0 && !IsBold(style)) {
    const int font = BoldFont();
    auto [xf, added] = AddXf(style);
    SetAttribute(xf, "fontId", font);
    SetAttribute(xf, "applyFont", 1);
    result = added;
  }
  bold_styles_[style] = result;
  return result;
}

void XlsxWorkbook::RenameSheet(const QString& rel_id, const QString& name) {
  static const QString kForbidden = QStringLiteral("[]:*?/\\");
  // Names must have 1 to 31 characters and none of []:*?/\; the check runs before anything is
  // parsed or written.
  if (name.isEmpty() || name.size() > 31 ||
      std::any_of(name.begin(), name.end(), [](QChar ch) { return kForbidden.contains(ch); })) {
    throw Error(QStringLiteral("\"%1\" cannot be the name of a worksheet.").arg(name));
  }
  XmlPart workbook;
  Parse(workbook, package_.Part(workbook_part_), workbook_part_);
  pugi::xml_node target;
  for (pugi::xml_node sheet : Child(workbook.doc.document_element(), "sheets").children()) {
    if (LocalName(sheet) != "sheet") continue;
    const QString id = QString::fromUtf8(LocalAttribute(sheet, "id").value());
    // The sheet's own current name never counts as a clash, so it can be renamed to a different
    // case of the same name.
    if (id == rel_id) {
      target = sheet;
    } else if (QString::fromUtf8(sheet.attribute("name").value())
                   .compare(name, Qt::CaseInsensitive) == 0) {
      throw Error(QStringLiteral("The workbook already has a worksheet \"%1\".").arg(name));
    }
  }
  // An unknown rel_id changes nothing.
  if (!target) return;
  if (!target.attribute("name")) target.append_attribute("name");
  target.attribute("name") = name.toUtf8().constData();
  // Written to the package at once, so the next WorkSheets call parses the new name.
  package_.SetPart(workbook_part_, Serialize(workbook.doc));
}

void XlsxWorkbook::SaveAs(const QString& path) { WriteFileAtomic(path, Bytes()); }

// Changed sheets and styles are serialized first, then the calculation chain is dropped when
// needed, then everything is zipped. The changed flags stay set, so a later call serializes the
// same documents again.
QByteArray XlsxWorkbook::Bytes() {
  for (const auto& sheet : sheets_) {
    if (sheet->Xml().changed) package_.SetPart(sheet->PartName(), Serialize(sheet->Xml().doc));
  }
  if (styles_ && styles_->changed) package_.SetPart(styles_part_, Serialize(styles_->doc));
  if (formula_removed_) {
    // The calculation chain lists formula cells; one that lost its formula
    // would make the workbook look damaged. The program rebuilds the chain.
    const QString chain = RelationshipTarget(
        package_, workbook_part_,
        [](const pugi::xml_node& rel) { return TypeEndsWith(rel, "/calcChain"); });
    if (!chain.isEmpty()) {
      // The part, its relationship and its content-type override are all removed, so nothing
      // refers to a part that is gone.
      package_.RemovePart(chain);
      const QString rels_path = RelsPathOf(workbook_part_);
      XmlPart rels;
      Parse(rels, package_.Part(rels_path), rels_path);
      for (pugi::xml_node rel : rels.doc.document_element().children()) {
        if (TypeEndsWith(rel, "/calcChain")) {
          rels.doc.document_element().remove_child(rel);
          break;
        }
      }
      package_.SetPart(rels_path, Serialize(rels.doc));
      const QString types_path = QStringLiteral("[Content_Types].xml");
      XmlPart types;
      Parse(types, package_.Part(types_path), types_path);
      const std::string name = ("/" + chain).toStdString();
      for (pugi::xml_node type : types.doc.document_element().children()) {
        if (std::string_view(type.attribute("PartName").value()) == name) {
          types.doc.document_element().remove_child(type);
          break;
        }
      }
      package_.SetPart(types_path, Serialize(types.doc));
    }
    // Reset, so the next Bytes call does not look up the chain again.
    formula_removed_ = false;
  }
  return package_.ToBytes();
}

XlsxWorksheet::XlsxWorksheet(XlsxWorkbook& workbook, QString rel_id, QString part,
                             const QByteArray& bytes)
    : workbook_(workbook), rel_id_(std::move(rel_id)), part_(std::move(part)) {
  // A part without sheetData cannot hold cells, so the constructor throws.
  Parse(xml_, bytes, part_);
  pugi::xml_node root = xml_.doc.document_element();
  sheet_data_ = Child(root, "sheetData");
  if (!sheet_data_) throw Error(QStringLiteral("The worksheet %1 has no cells.").arg(part_));
  prefix_ = PrefixOf(sheet_data_);
  int implicit = 0;
  // A row without r takes the previous row's number plus one, and r is written into it so later
  // lookups by number work. Example: r=3, then none, then r=7 gives 3, 4 and 7.
  for (pugi::xml_node row : sheet_data_.children()) {
    if (LocalName(row) != "row") continue;
    const int r = row.attribute("r").as_int(implicit + 1);
    if (!row.attribute("r")) row.append_attribute("r") = r;
    rows_[r] = row;
    implicit = r;
  }
}

// Only builds a one-based reference after checking it lies within the sheet.
SheetCell XlsxWorksheet::Cells(int row, int column) {
  if (row < 1 || row > kMaxRows || column < 1 || column > kMaxColumns) {
    throw Error(QStringLiteral("The cell at row %1, column %2 lies outside the worksheet.")
                    .arg(row)
                    .arg(column));
  }
  return {row, column};
}

SheetRange XlsxWorksheet::Range(const SheetCell& first, const SheetCell& last) {
  return {first, last};
}

// The new row goes before the next higher row number, which keeps the rows in order as the format
// needs; it is appended when there is none.
pugi::xml_node XlsxWorksheet::RowNode(int row) {
  const auto found = rows_.find(row);
  if (found != rows_.end()) return found->second;
  const std::string name = prefix_ + "row";
  const auto next = rows_.upper_bound(row);
  pugi::xml_node node = next == rows_.end()
                            ? sheet_data_.append_child(name.c_str())
                            : sheet_data_.insert_child_before(name.c_str(), next->second);
  node.append_attribute("r") = row;
  rows_[row] = node;
  return node;
}

// A cell without r takes the previous cell's column plus one, and the row part of r is ignored. A
// missing cell is inserted before the first cell to its right: in a row with A1 and C1, column 2
// becomes "B1" before C1.
pugi::xml_node XlsxWorksheet::CellNode(pugi::xml_node row_node, int row, int column) {
  const std::string name = prefix_ + "c";
  const std::string reference = CellName(row, column);
  int implicit = 0;
  for (pugi::xml_node cell : row_node.children()) {
    if (LocalName(cell) != "c") continue;
    int cell_row = 0, cell_column = implicit + 1;
    if (cell.attribute("r")) ParseCellName(cell.attribute("r").value(), &cell_row, &cell_column);
    implicit = cell_column;
    if (cell_column == column) {
      if (!cell.attribute("r")) cell.append_attribute("r") = reference.c_str();
      return cell;
    }
    if (cell_column > column) {
      pugi::xml_node added = row_node.insert_child_before(name.c_str(), cell);
      added.append_attribute("r") = reference.c_str();
      return added;
    }
  }
  pugi::xml_node added = row_node.append_child(name.c_str());
  added.append_attribute("r") = reference.c_str();
  return added;
}

// The type and every child (v, f, is) are cleared, but s is kept so the template's formatting
// stays. A null value leaves an empty cell that keeps its style.
void XlsxWorksheet::WriteCell(pugi::xml_node cell, const QVariant& value) {
  cell.remove_attribute("t");
  while (pugi::xml_node child = cell.first_child()) {
    if (LocalName(child) == "f") workbook_.FormulaRemoved();
    cell.remove_child(child);
  }
  if (value.isNull()) return;
  const auto number = [&](const QString& text) {
    AddElement(cell, prefix_, "v").text().set(text.toUtf8().constData());
  };
  const auto styled = [&](int format) {
    const int style = workbook_.NumberStyle(cell.attribute("s").as_int(0), format);
    if (!cell.attribute("s")) cell.append_attribute("s");
    cell.attribute("s") = style;
  };
  switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
      number(QString::number(value.toLongLong()));
      break;
    case QMetaType::Double:
    case QMetaType::Float:
      // 17 significant digits give back the same double when read.
      number(QString::number(value.toDouble(), 'g', 17));
      break;
    case QMetaType::QDate:
      // Serial days since 1899-12-30: 2004-12-31 is 38352.
      number(QString::number(value.toDate().toJulianDay() - QDate(1899, 12, 30).toJulianDay()));
      styled(kDateFormat);
      break;
    case QMetaType::QTime:
      // A fraction of a day: 12:00:00 is 43200000 / 86400000 = 0.5.
      number(QString::number(value.toTime().msecsSinceStartOfDay() / 86400000.0, 'g', 17));
      styled(kTimeFormat);
      break;
    default: {
      // Text is stored inline, so the workbook needs no shared strings part.
      cell.append_attribute("t") = "inlineStr";
      const QString text = value.toString();
      pugi::xml_node t = AddElement(AddElement(cell, prefix_, "is"), prefix_, "t");
      // Without xml:space="preserve", leading and trailing spaces could be dropped when the file
      // is read.
      if (!text.isEmpty() && (text.front().isSpace() || text.back().isSpace())) {
        t.append_attribute("xml:space") = "preserve";
      }
      t.text().set(CellText(text).c_str());
      break;
    }
  }
}

// `values` is row-major and starts at the range's first cell. A position with no value is written
// as null and so cleared: a 2x3 range given one row of values clears its whole second row.
void XlsxWorksheet::SetValue(const SheetRange& range, const SheetValues& values) {
  for (int row = range.first.row; row <= range.last.row; ++row) {
    pugi::xml_node row_node = RowNode(row);
    // The row's cell span is a hint that the block may have made wrong.
    row_node.remove_attribute("spans");
    const qsizetype i = row - range.first.row;
    for (int column = range.first.column; column <= range.last.column; ++column) {
      const qsizetype j = column - range.first.column;
      const QVariant value = i < values.size() && j < values[i].size() ? values[i][j] : QVariant();
      WriteCell(CellNode(row_node, row, column), value);
    }
  }
  // The used area is optional and recomputed by the program that opens it.
  if (pugi::xml_node dimension = Child(xml_.doc.document_element(), "dimension")) {
    xml_.doc.document_element().remove_child(dimension);
  }
  xml_.changed = true;
}

// Visits only cells that exist in rows_; no cells are created, so formatting and fitting leave
// positions that were never written alone.
void XlsxWorksheet::ForCells(const SheetRange& range,
                             const std::function<void(pugi::xml_node, int)>& use) {
  for (auto row = rows_.lower_bound(range.first.row);
       row != rows_.end() && row->first <= range.last.row; ++row) {
    int implicit = 0;
    for (pugi::xml_node cell : row->second.children()) {
      if (LocalName(cell) != "c") continue;
      int cell_row = 0, column = implicit + 1;
      if (cell.attribute("r")) ParseCellName(cell.attribute("r").value(), &cell_row, &column);
      implicit = column;
      if (column >= range.first.column && column <= range.last.column) use(cell, column);
    }
  }
}

// The sheet is marked changed only when the style actually changes.
void XlsxWorksheet::SetStyle(pugi::xml_node cell, int style) {
  if (style == cell.attribute("s").as_int(0)) return;
  if (!cell.attribute("s")) cell.append_attribute("s");
  cell.attribute("s") = style;
  xml_.changed = true;
}

void XlsxWorksheet::SetName(const QString& name) { workbook_.RenameSheet(rel_id_, name); }

void XlsxWorksheet::SetNumberFormat(const SheetRange& range, const QString& format) {
  // The built-in formats this export uses; they need no format of their own.
  static const std::map<QString, int> kBuiltIn = {
      {QStringLiteral("General"), 0}, {QStringLiteral("0"), 1},        {QStringLiteral("0.00"), 2},
      {QStringLiteral("#,##0"), 3},   {QStringLiteral("#,##0.00"), 4},
  };
  // An unsupported format throws before any cell is touched.
  const auto id = kBuiltIn.find(format);
  if (id == kBuiltIn.end()) {
    throw Error(QStringLiteral("The number format %1 is not supported.").arg(format));
  }
  ForCells(range, [&](pugi::xml_node cell, int) {
    SetStyle(cell, workbook_.NumberStyle(cell.attribute("s").as_int(0), id->second));
  });
}

void XlsxWorksheet::SetBold(const SheetRange& range) {
  ForCells(range, [&](pugi::xml_node cell, int) {
    SetStyle(cell, workbook_.BoldStyle(cell.attribute("s").as_int(0)));
  });
}

// Estimates the shown width. A date counts as 10 characters and a time format (18 to 21) as 8. For
// formats 1 to 4 the rounded digits count, and formats 3 and 4 add one per thousands group.
// Example: format 4 with 1234567.891 gives "1234567.89", which is 10, plus floor(6.09 / 3) = 2, so
// 12. Other cell types count the length of their stored v text.
double XlsxWorksheet::ShownChars(const pugi::xml_node& cell) {
  const std::string_view type = cell.attribute("t").value();
  double chars = 0;
  if (type == "inlineStr") {
    // The text, plain or in runs.
    QString text;
    for (pugi::xml_node node : Child(cell, "is").children()) {
      if (LocalName(node) == "t") text += QString::fromUtf8(node.text().get());
      if (LocalName(node) == "r") text += QString::fromUtf8(Child(node, "t").text().get());
    }
    chars = text.size();
  } else if (pugi::xml_node v = Child(cell, "v")) {
    const QString value = QString::fromUtf8(v.text().get());
    const int style = cell.attribute("s").as_int(0);
    const int format = type.empty() || type == "n" ? workbook_.NumberFormatOf(style) : 0;
    const double number = value.toDouble();
    if (format == kDateFormat) {
      chars = 10;  // 12/31/2004
    } else if (format >= 18 && format <= 21) {
      chars = 8;  // 10:30:00
    } else if (format >= 1 && format <= 4) {
      chars = QString::number(number, 'f', format % 2 == 0 ? 2 : 0).size();
      if (format >= 3) chars += std::floor(std::log10(std::max(1.0, std::abs(number))) / 3);
    } else if (format == 0) {
      chars = type.empty() || type == "n" ? QString::number(number, 'g', 10).size() : value.size();
    } else {
      chars = std::max<double>(value.size(), 10);  // a format of the template's own
    }
  }
  // Bold text is counted as 10% wider.
  return workbook_.IsBold(cell.attribute("s").as_int(0)) ? chars * 1.1 : chars;
}

// Returns the element, adding it before the first of `later` that exists, or before sheetData.
pugi::xml_node XlsxWorksheet::SheetElement(const char* local,
                                           std::initializer_list<const char*> later) {
  pugi::xml_node root = xml_.doc.document_element();
  if (pugi::xml_node found = Child(root, local)) return found;
  const std::string name = prefix_ + local;
  for (const char* next : later) {
    if (pugi::xml_node before = Child(root, next)) {
      return root.insert_child_before(name.c_str(), before);
    }
  }
  return root.insert_child_before(name.c_str(), sheet_data_);
}

// Width is (characters + 2), rounded up to a quarter and clamped to 4..100. 10 characters give 12,
// and 10.3 give ceil(49.2) / 4 = 12.5. Columns that already have a col entry covering them are
// skipped.
void XlsxWorksheet::AutoFit(const SheetRange& range) {
  std::map<int, double> widest;
  ForCells(range, [&](pugi::xml_node cell, int column) {
    widest[column] = std::max(widest[column], ShownChars(cell));
  });
  if (widest.empty()) return;
  pugi::xml_node cols = SheetElement("cols", {"sheetData"});
  for (const auto& [column, chars] : widest) {
    // A column the template sized keeps its width.
    pugi::xml_node before;
    bool sized = false;
    for (pugi::xml_node col : cols.children()) {
      if (LocalName(col) != "col") continue;
      const int min = col.attribute("min").as_int(0), max = col.attribute("max").as_int(0);
      if (min <= column && column <= max) sized = true;
      // The first col that starts after this column; inserting before it keeps the entries sorted.
      if (!before && min > column) before = col;
    }
    if (sized) continue;
    const std::string name = prefix_ + "col";
    pugi::xml_node col =
        before ? cols.insert_child_before(name.c_str(), before) : cols.append_child(name.c_str());
    col.append_attribute("min") = column;
    col.append_attribute("max") = column;
    // Characters of the default font plus its padding; at most a readable page.
    const double width = std::clamp(std::ceil((chars + 2) * 4) / 4, 4.0, 100.0);
    col.append_attribute("width") = width;
    col.append_attribute("bestFit") = 1;
    col.append_attribute("customWidth") = 1;
  }
  // Nothing was added to a cols element that is still empty, so it is removed again.
  if (!cols.first_child()) xml_.doc.document_element().remove_child(cols);
  xml_.changed = true;
}

void XlsxWorksheet::FreezeRows(int rows) {
  // Zero, negative and too large counts freeze nothing.
  if (rows < 1 || rows >= kMaxRows) return;
  pugi::xml_node views = SheetElement("sheetViews", {"sheetFormatPr", "cols", "sheetData"});
  pugi::xml_node view = Child(views, "sheetView");
  if (!view) {
    view = AddElement(views, prefix_, "sheetView");
    view.append_attribute("workbookViewId") = 0;
  }
  // A template's own panes stay.
  if (Child(view, "pane")) return;
  // The pane goes first inside sheetView. With rows = 1, ySplit is 1 and the top-left cell of the
  // lower pane is "A2".
  pugi::xml_node pane = view.prepend_child((prefix_ + "pane").c_str());
  pane.append_attribute("ySplit") = rows;
  pane.append_attribute("topLeftCell") = CellName(rows + 1, 1).c_str();
  pane.append_attribute("activePane") = "bottomLeft";
  pane.append_attribute("state") = "frozen";
  xml_.changed = true;
}

// `folder_` and `written_` belong to the automation object, so every application writes into one
// export folder and records its paths in one list. `shown_` counts the workbooks already written
// and opened.
class XlsxApplication : public SpreadsheetApplication {
 public:
  XlsxApplication(DesktopOpener& opener, QString& folder, const Clock& clock, QStringList& written)
      : opener_(opener), folder_(folder), clock_(clock), written_(written) {}

  void SetEnableEvents(bool) override {}
  SpreadsheetWorkbook& WorkBooksAdd() override { return Add(BlankWorkbook()); }
  SpreadsheetWorkbook& WorkBooksAdd(const QString& template_path) override {
    return Add(ReadWholeFile(template_path));
  }
  void SetVisible(bool on) override;

 private:
  SpreadsheetWorkbook& Add(const QByteArray& bytes) {
    workbooks_.push_back(std::make_unique<XlsxWorkbook>(bytes));
    return *workbooks_.back();
  }
  QString NewFilePath();

  DesktopOpener& opener_;
  QString& folder_;
  const Clock& clock_;
  QStringList& written_;
  std::vector<std::unique_ptr<XlsxWorkbook>> workbooks_;
  size_t shown_ = 0;
};

// A folder of the user's own under the temporary folder, with a name nobody
// knows in advance: the records and earnings are nobody else's to read. It
// outlives the reporter, since the spreadsheet program may open the file late.
QString PrivateExportFolder() {
  // QTemporaryDir replaces XXXXXX with random characters and creates the folder.
  QTemporaryDir dir(QDir::tempPath() + QStringLiteral("/ravell-export-XXXXXX"));
  if (!dir.isValid()) {
    throw FileError(QStringLiteral("Cannot create a folder in \"%1\". %2")
                        .arg(QDir::tempPath(), dir.errorString()));
  }
  // Without this the folder would be deleted when `dir` goes out of scope.
  dir.setAutoRemove(false);
  return dir.path();
}

// The file name is the current time to the second. When that file exists, -2, -3 and so on are
// tried: "ravell-export-…-120000-2.xlsx".
QString XlsxApplication::NewFilePath() {
  if (folder_.isEmpty()) folder_ = PrivateExportFolder();
  const QString stem = folder_ + QStringLiteral("/ravell-export-") +
                       DateTimeOf(clock_.Now()).toString(QStringLiteral("yyyy-MM-dd-HHmmss"));
  QString path = stem + QStringLiteral(".xlsx");
  for (int n = 2; QFileInfo::exists(path); ++n) path = stem + QStringLiteral("-%1.xlsx").arg(n);
  return path;
}

// Each workbook is written once, readable by its owner only. A workbook added after this call is
// written on the next SetVisible(true). The path is recorded before opening, so a file that no
// program could open is still listed.
void XlsxApplication::SetVisible(bool on) {
  if (!on) return;
  for (; shown_ < workbooks_.size(); ++shown_) {
    const QString path = NewFilePath();
    WriteFileAtomic(path, workbooks_[shown_]->Bytes(), FileAccess::kOwnerOnly);
    written_ << path;
    if (!opener_.Open(path)) {
      throw Error(QStringLiteral("The workbook %1 was written, but no program could open it.")
                      .arg(QDir::toNativeSeparators(path)));
    }
  }
}

}  // namespace

XlsxPackage XlsxPackage::FromBytes(const QByteArray& zip) {
  zip_error_t error;
  zip_error_init(&error);
  // freep is 0, so libzip reads `zip` in place without freeing it; the archive is discarded before
  // this function returns.
  zip_source_t* source =
      zip_source_buffer_create(zip.constData(), static_cast<zip_uint64_t>(zip.size()), 0, &error);
  zip_t* archive = source ? zip_open_from_source(source, ZIP_RDONLY, &error) : nullptr;
  if (!archive) {
    // A source the archive did not take is still ours to free.
    if (source) zip_source_free(source);
    // The message is copied before zip_error_fini releases the error's text.
    const ZipError failure(&error);
    zip_error_fini(&error);
    throw failure;
  }
  XlsxPackage package;
  const zip_int64_t entries = zip_get_num_entries(archive, 0);
  for (zip_int64_t i = 0; i < entries; ++i) {
    zip_stat_t stat;
    if (zip_stat_index(archive, static_cast<zip_uint64_t>(i), 0, &stat) != 0) continue;
    const QString name = QString::fromUtf8(stat.name);
    // Directory entries hold no data and are skipped; the parts keep the archive's order.
    if (name.endsWith(QLatin1Char('/'))) continue;
    // The size is checked before the buffer is allocated.
    if (stat.size > kMaxPartSize) {
      zip_discard(archive);
      throw Error(QStringLiteral("The workbook part %1 is too large.").arg(name));
    }
    QByteArray bytes(static_cast<qsizetype>(stat.size), Qt::Uninitialized);
    zip_file_t* file = zip_fopen_index(archive, static_cast<zip_uint64_t>(i), 0);
    const zip_int64_t read = file ? zip_fread(file, bytes.data(), stat.size) : -1;
    if (file) zip_fclose(file);
    // A short read or a file that would not open both fail the whole load.
    if (read != static_cast<zip_int64_t>(stat.size)) {
      zip_discard(archive);
      throw Error(QStringLiteral("The workbook part %1 cannot be read.").arg(name));
    }
    package.parts_.emplace_back(name, bytes);
  }
  zip_discard(archive);
  return package;
}

QByteArray XlsxPackage::ToBytes() const {
  zip_error_t error;
  zip_error_init(&error);
  // An empty in-memory source that receives the finished archive.
  zip_source_t* source = zip_source_buffer_create(nullptr, 0, 0, &error);
  if (!source) throw ZipError(&error);
  // zip_close would otherwise free the source, and its bytes are read back after the close.
  zip_source_keep(source);
  zip_t* archive = zip_open_from_source(source, ZIP_TRUNCATE, &error);
  if (!archive) {
    zip_source_free(source);
    throw ZipError(&error);
  }
  for (const auto& [name, bytes] : parts_) {
    // Each part's bytes are used in place (freep 0); parts_ does not change before zip_close reads
    // them.
    zip_source_t* part =
        zip_source_buffer(archive, bytes.constData(), static_cast<zip_uint64_t>(bytes.size()), 0);
    const zip_int64_t index =
        part ? zip_file_add(archive, name.toUtf8().constData(), part, ZIP_FL_ENC_UTF_8) : -1;
    if (index < 0) {
      // A failed zip_file_add does not take the part's source, so it is freed here.
      if (part) zip_source_free(part);
      const ZipError failure(zip_get_error(archive));
      zip_discard(archive);
      zip_source_free(source);
      throw failure;
    }
    // Every entry is stored compressed with deflate.
    zip_set_file_compression(archive, static_cast<zip_uint64_t>(index), ZIP_CM_DEFLATE, 0);
  }
  if (zip_close(archive) != 0) {
    const ZipError failure(zip_get_error(archive));
    zip_discard(archive);
    zip_source_free(source);
    throw failure;
  }
  QByteArray zip;
  // Reads back the whole archive: seek to the end to get its size, return to the start, read it
  // all.
  if (zip_source_open(source) == 0) {
    zip_source_seek(source, 0, SEEK_END);
    const zip_int64_t size = zip_source_tell(source);
    zip_source_seek(source, 0, SEEK_SET);
    zip.resize(static_cast<qsizetype>(std::max<zip_int64_t>(size, 0)));
    const zip_int64_t read =
        zip_source_read(source, zip.data(), static_cast<zip_uint64_t>(zip.size()));
    zip_source_close(source);
    // A short read empties the result, and the check below turns that into an Error.
    if (read != size) zip.clear();
  }
  zip_source_free(source);
  if (zip.isEmpty()) throw Error(QStringLiteral("The workbook could not be composed."));
  return zip;
}

// Linear search by exact name.
bool XlsxPackage::Has(const QString& name) const {
  for (const auto& part : parts_) {
    if (part.first == name) return true;
  }
  return false;
}

// A missing part reads as empty bytes.
QByteArray XlsxPackage::Part(const QString& name) const {
  for (const auto& part : parts_) {
    if (part.first == name) return part.second;
  }
  return QByteArray();
}

// An existing part is replaced where it stands, so the zip order is kept; a new one is appended.
void XlsxPackage::SetPart(const QString& name, const QByteArray& bytes) {
  for (auto& part : parts_) {
    if (part.first == name) {
      part.second = bytes;
      return;
    }
  }
  parts_.emplace_back(name, bytes);
}

void XlsxPackage::RemovePart(const QString& name) {
  std::erase_if(parts_, [&](const auto& part) { return part.first == name; });
}

QStringList XlsxPackage::Names() const {
  QStringList names;
  for (const auto& part : parts_) names << part.first;
  return names;
}

// The static local is built once, on the first call, and every later call returns a copy of the
// same bytes.
QByteArray BlankWorkbook() {
  // Composed once: every "New sheet" starts from the same bytes.
  static const QByteArray bytes = [] {
    XlsxPackage package;
    package.SetPart(QStringLiteral("[Content_Types].xml"), kBlankContentTypes);
    package.SetPart(QStringLiteral("_rels/.rels"), kBlankRootRels);
    package.SetPart(QStringLiteral("xl/workbook.xml"), kBlankWorkbook);
    package.SetPart(QStringLiteral("xl/_rels/workbook.xml.rels"), kBlankWorkbookRels);
    package.SetPart(QStringLiteral("xl/worksheets/sheet1.xml"), kBlankSheet);
    package.SetPart(QStringLiteral("xl/styles.xml"), kBlankStyles);
    return package.ToBytes();
  }();
  return bytes;
}

// Without a clock, the object's own system clock is used.
XlsxAutomation::XlsxAutomation(DesktopOpener& opener, QString folder, const Clock* clock)
    : opener_(opener), folder_(std::move(folder)), clock_(clock ? clock : &system_clock_) {}

// True only for the spreadsheet prog id, and only when the desktop has a program for the xlsx
// type.
bool XlsxAutomation::ClassFromProgId(const QString& prog_id) {
  return prog_id == QLatin1String(kSpreadsheetProgId) &&
         opener_.HasProgramFor(QString::fromLatin1(kXlsxMimeType));
}

// References to this object's folder and written list go into the application, so it must not
// outlive this object.
std::unique_ptr<SpreadsheetApplication> XlsxAutomation::CreateObject(const QString& prog_id) {
  if (prog_id != QLatin1String(kSpreadsheetProgId)) {
    throw Error(QStringLiteral("Invalid class string"));
  }
  return std::make_unique<XlsxApplication>(opener_, folder_, *clock_, written_);
}

}  // namespace ravell
