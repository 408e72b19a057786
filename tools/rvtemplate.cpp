// Writes the default spreadsheet template rvrtempl.xlsx: the built-in blank
// workbook with a title, a styled row for the column titles where the export
// puts them by default (B2), column widths and that row frozen. Made by the
// project's own workbook code, so the reporter can always read it back.
//   rvtemplate OUT.xlsx
#include <QCoreApplication>
#include <QString>
#include <cstdio>

#include "common/atomicfile.h"
#include "common/error.h"
#include "export/xlsxworkbook.h"

namespace {

constexpr char kStyles[] =
    R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)"
    "\n"
    R"(<styleSheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main">)"
    R"(<fonts count="3">)"
    R"(<font><sz val="11"/><name val="Calibri"/><family val="2"/></font>)"
    R"(<font><b/><sz val="14"/><color rgb="FF1F3A68"/><name val="Calibri"/><family val="2"/></font>)"
    R"(<font><b/><sz val="11"/><color rgb="FF1F3A68"/><name val="Calibri"/><family val="2"/></font>)"
    R"(</fonts>)"
    R"(<fills count="3"><fill><patternFill patternType="none"/></fill>)"
    R"(<fill><patternFill patternType="gray125"/></fill>)"
    R"(<fill><patternFill patternType="solid"><fgColor rgb="FFDDE6F3"/><bgColor indexed="64"/></patternFill></fill>)"
    R"(</fills>)"
    R"(<borders count="2"><border><left/><right/><top/><bottom/><diagonal/></border>)"
    R"(<border><left/><right/><top/><bottom style="thin"><color rgb="FF1F3A68"/></bottom><diagonal/></border>)"
    R"(</borders>)"
    R"(<cellStyleXfs count="1"><xf numFmtId="0" fontId="0" fillId="0" borderId="0"/></cellStyleXfs>)"
    R"(<cellXfs count="3">)"
    R"(<xf numFmtId="0" fontId="0" fillId="0" borderId="0" xfId="0"/>)"
    R"(<xf numFmtId="0" fontId="1" fillId="0" borderId="0" xfId="0" applyFont="1"/>)"
    R"(<xf numFmtId="0" fontId="2" fillId="2" borderId="1" xfId="0" applyFont="1" applyFill="1" applyBorder="1"/>)"
    R"(</cellXfs>)"
    R"(<cellStyles count="1"><cellStyle name="Normal" xfId="0" builtinId="0"/></cellStyles>)"
    R"(</styleSheet>)";

// Row 1 holds the title, row 2 the column titles of an export at B2 (the
// page's default); B to M covers the widest grid.
QByteArray Sheet() {
  QByteArray titles;
  for (char column = 'B'; column <= 'M'; ++column) {
    titles += QByteArray(R"(<c r=")") + column + R"(2" s="2"/>)";
  }
  return QByteArray(
             R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)"
             "\n"
             R"(<worksheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main" )"
             R"(xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships">)"
             R"(<sheetViews><sheetView workbookViewId="0">)"
             R"(<pane ySplit="2" topLeftCell="A3" activePane="bottomLeft" state="frozen"/>)"
             R"(</sheetView></sheetViews>)"
             R"(<sheetFormatPr defaultRowHeight="15"/>)"
             R"(<cols><col min="1" max="1" width="3" customWidth="1"/>)"
             R"(<col min="2" max="13" width="15" customWidth="1"/></cols>)"
             R"(<sheetData>)"
             R"(<row r="1" ht="22" customHeight="1">)"
             R"(<c r="B1" s="1" t="inlineStr"><is><t>Ravell time records</t></is></c></row>)"
             R"(<row r="2">)") +
         titles + R"(</row></sheetData></worksheet>)";
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  if (argc != 2) {
    std::fputs("usage: rvtemplate OUT.xlsx\n", stderr);
    return 2;
  }
  try {
    ravell::XlsxPackage package = ravell::XlsxPackage::FromBytes(ravell::BlankWorkbook());
    package.SetPart(QStringLiteral("xl/styles.xml"), kStyles);
    package.SetPart(QStringLiteral("xl/worksheets/sheet1.xml"), Sheet());
    QByteArray workbook = package.Part(QStringLiteral("xl/workbook.xml"));
    workbook.replace(R"(name="Sheet1")", R"(name="Records")");
    package.SetPart(QStringLiteral("xl/workbook.xml"), workbook);
    ravell::WriteFileAtomic(QString::fromLocal8Bit(argv[1]), package.ToBytes());
  } catch (const ravell::Error& e) {
    std::fprintf(stderr, "rvtemplate: %s\n", qPrintable(e.message()));
    return 1;
  }
  return 0;
}
