/*
 * Writes a set of spreadsheet files to disk and reports the sheets and cells the well-formed ones
 * should show, so that tests can hold a workbook reader's output against them. MakeBooks runs the
 * embedded script with the test folder and the names of extras. The script first writes all the
 * files asked for, then reads nine of them back and prints one JSON object, which MakeBooks
 * returns. BookPath gives the path under which a test opens a file by name. The two functions meet
 * only through the folder on disk, so MakeBooks has to run before a test opens a made book.
 */
#pragma once
// Workbooks made for the tests by python3-openpyxl (.xlsx), python3-xlwt (.xls) and by hand
// (.xlsx parts written directly: odd part names, inline and rich strings, cells and rows
// without references, formulas, booleans, errors, date formats, hostile and damaged books),
// with every cell of the good books as the independent readers (openpyxl, python3-xlrd) see
// it, rendered by the rule the reader follows (booleans of .xls books as 1 and 0).
#include "lib/PythonJson.h"
#include "TestEnv.h"

#include <QJsonObject>
#include <QStringList>

#include <gtest/gtest.h>

namespace bookfix {

// The first argument is the output folder, the others name extras. render() tests bool before int
// and datetime before date, since Python derives each first type from the second: True would
// otherwise read 1 and a datetime would lose its time. Whole numbers below 1e15 print as integers,
// so 13600136000.0 gives 13600136000; other numbers keep 15 significant digits, so
// 0.30000000000000004 gives 0.3. The two .xls patches overwrite bytes in place and keep the
// stream's length, because a BIFF stream stores the absolute positions of its sheets and a shift
// would break them.
inline constexpr char kMakeBooks[] = R"PY(
import sys, os, json, datetime, zipfile, io
out = sys.argv[1]
P = lambda n: os.path.join(out, n)

def render(v):
    if v is None: return ""
    if isinstance(v, bool): return "TRUE" if v else "FALSE"
    if isinstance(v, datetime.datetime):
        s = v.strftime("%Y-%m-%d")
        if (v.hour, v.minute, v.second) != (0, 0, 0): s += v.strftime(" %H:%M:%S")
        return s
    if isinstance(v, datetime.date): return v.strftime("%Y-%m-%d")
    if isinstance(v, datetime.time): return v.strftime("%H:%M:%S")
    if isinstance(v, (int, float)):
        if float(v).is_integer() and abs(v) < 1e15: return str(int(v))
        return "%.15g" % v
    return str(v)

D = datetime.datetime
DATA = [
    ["张三", 13800138000, 12.5, D(2024, 3, 5), "男性"],
    ["李四", 13900139000, 0.1, D(2024, 3, 5, 10, 30, 15), "女"],
    ["  王五 ", "13700137000", 3, True, "男"],
    ["多行\n文本", 13600136000.0, -7.25, D(1999, 12, 31), None],
    ["赵六", 13500135000, 1234567.891, None, "女"],
]
FIRST = [["first", 1], ["sheet", 2]]

# ---- .xlsx through openpyxl
import openpyxl
def xlsx(name, sheets, dates=None):
    wb = openpyxl.Workbook(); wb.remove(wb.active)
    for title, rows, origin in sheets:
        ws = wb.create_sheet(title)
        r0, c0 = origin
        for i, row in enumerate(rows):
            for j, v in enumerate(row):
                if v is None: continue
                cell = ws.cell(row=r0 + i, column=c0 + j, value=v)
                if isinstance(v, D):
                    cell.number_format = "mm-dd-yy" if v.year == 1999 else "yyyy-mm-dd h:mm:ss"
    wb.save(P(name))
xlsx("main.xlsx", [("客户", FIRST, (1, 1)), ("名单", DATA, (1, 1)), ("备注", [], (1, 1))])
xlsx("c5.xlsx", [("数据", [["陈七", 13300133000], ["周八", 13200132000], ["", None]][:2], (5, 3))])
xlsx("many.xlsx", [("表%d" % i, [["表", i]], (1, 1)) for i in range(1, 31)])

# ---- .xlsx written by hand: relations with odd part names, inline and rich strings, cells
# and rows without references, formulas, booleans, errors, built-in and custom date formats.
def raw_zip(name, parts):
    with zipfile.ZipFile(P(name), "w", zipfile.ZIP_DEFLATED) as z:
        for n, data in parts: z.writestr(n, data)
NS = 'xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main" xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships"'
RT = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/"
def content_types(sheets):
    o = "".join('<Override PartName="/%s" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml"/>' % s for s in sheets)
    return ('<?xml version="1.0" encoding="UTF-8"?><Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">'
            '<Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/>'
            '<Default Extension="xml" ContentType="application/xml"/>'
            '<Override PartName="/xl/book.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml"/>'
            '<Override PartName="/xl/strings.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.sharedStrings+xml"/>'
            '<Override PartName="/xl/styles.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.styles+xml"/>'
            + o + '</Types>')
PKG_RELS = ('<?xml version="1.0" encoding="UTF-8"?><Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">'
            '<Relationship Id="rId1" Type="%sofficeDocument" Target="xl/book.xml"/></Relationships>' % RT)
def book(sheets, doctype=""):
    s = "".join('<sheet name="%s" sheetId="%d" r:id="rS%d"/>' % (n, i + 1, i) for i, (n, _) in enumerate(sheets))
    return '<?xml version="1.0" encoding="UTF-8"?>%s<workbook %s><workbookPr/><sheets>%s</sheets></workbook>' % (doctype, NS, s)
def book_rels(sheets):
    s = "".join('<Relationship Id="rS%d" Type="%sworksheet" Target="%s"/>' % (i, RT, t) for i, (_, t) in enumerate(sheets))
    return ('<?xml version="1.0" encoding="UTF-8"?><Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">'
            '<Relationship Id="rX" Type="%ssharedStrings" Target="strings.xml"/><Relationship Id="rY" Type="%sstyles" Target="/xl/styles.xml"/>%s</Relationships>' % (RT, RT, s))
STYLES = ('<?xml version="1.0" encoding="UTF-8"?><styleSheet %s><numFmts count="2">'
          '<numFmt numFmtId="164" formatCode="yyyy&quot;年&quot;m&quot;月&quot;d&quot;日&quot;"/>'
          '<numFmt numFmtId="165" formatCode="0.00_ ;[Red]\\-0.00\\ "/></numFmts>'
          '<fonts count="1"><font><sz val="11"/><name val="Calibri"/></font></fonts>'
          '<fills count="1"><fill><patternFill patternType="none"/></fill></fills>'
          '<borders count="1"><border><left/><right/><top/><bottom/><diagonal/></border></borders>'
          '<cellStyleXfs count="1"><xf numFmtId="14" fontId="0" fillId="0" borderId="0"/></cellStyleXfs>'
          '<cellXfs count="5"><xf numFmtId="0" fontId="0" fillId="0" borderId="0" xfId="0"/>'
          '<xf numFmtId="14" fontId="0" fillId="0" borderId="0" xfId="0" applyNumberFormat="1"/>'
          '<xf numFmtId="164" fontId="0" fillId="0" borderId="0" xfId="0" applyNumberFormat="1"/>'
          '<xf numFmtId="165" fontId="0" fillId="0" borderId="0" xfId="0" applyNumberFormat="1"/>'
          '<xf numFmtId="22" fontId="0" fillId="0" borderId="0" xfId="0" applyNumberFormat="1"/></cellXfs></styleSheet>' % NS)
def strings(items):
    return '<?xml version="1.0" encoding="UTF-8"?><sst %s count="%d" uniqueCount="%d">%s</sst>' % (NS, len(items), len(items), "".join(items))
SST = ['<si><r><rPr><b/></rPr><t>富</t></r><r><t>文本</t></r><rPh sb="0" eb="1"><t>フ</t></rPh></si>', '<si><t>二</t></si>']
def sheet(rows, dim="A1:E4", doctype=""):
    dimension = '<dimension ref="%s"/>' % dim if dim else ""
    return '<?xml version="1.0" encoding="UTF-8"?>%s<worksheet %s>%s<sheetData>%s</sheetData></worksheet>' % (doctype, NS, dimension, rows)
ODD = ('<row r="1"><c r="A1" t="s"><v>0</v></c><c t="inlineStr"><is><r><t>内</t></r><r><t xml:space="preserve">联 </t></r></is></c>'
       '<c r="C1" t="b"><v>1</v></c><c r="D1" t="e"><v>#DIV/0!</v></c><c r="E1" t="str"><f>"a"&amp;"b"</f><v>ab</v></c></row>'
       '<row><c r="A2" s="1"><v>45356</v></c><c s="2"><v>45357</v></c><c s="3"><v>1234.5</v></c><c s="4"><v>45356.25</v></c><c><f>1+1</f><v>2</v></c></row>'
       '<row r="4"><c r="B4" t="s"><v>1</v></c><c r="C4"><v>1E+20</v></c><c r="D4"><v>0.30000000000000004</v></c><c r="E4" t="b"><v>0</v></c></row>')
SECOND = '<row r="3"><c r="B3"><v>42</v></c></row>'
RAW_SHEETS = [("原始", "/xl/data/b.xml"), ("第二", "pages/other.xml")]
def raw_book(name, sheets, sheet_xml, sst=SST, book_doctype=""):
    parts = [("[Content_Types].xml", content_types([t.lstrip("/") if t.startswith("/") else "xl/" + t for _, t in sheets])),
             ("_rels/.rels", PKG_RELS), ("xl/book.xml", book(sheets, book_doctype)), ("xl/_rels/book.xml.rels", book_rels(sheets)),
             ("xl/strings.xml", strings(sst)), ("xl/styles.xml", STYLES)]
    for (_, t), x in zip(sheets, sheet_xml):
        parts.append((t.lstrip("/") if t.startswith("/") else "xl/" + t, x))
    raw_zip(name, parts)
raw_book("odd.xlsx", RAW_SHEETS, [sheet(ODD, "A1:XFD1048576"), sheet(SECOND)])
# Markup that only looks like rows (a comment, a CDATA section, a processing instruction, ">"
# inside attribute values), rows and cells without a value after the last one, and elements
# written with a namespace prefix.
MARKUP = ('<!-- <row r="90"><c r="Z90"><v>1</v></c></row> -->'
          '<row r="1" spans="1:3"><c r="A1" t="inlineStr"><is><t><![CDATA[<row r="80"><c r="Y80"><v>2</v></c></row>]]></t></is></c>'
          '<c r="B1" x="a>b" y=\'c"/>d\'><v>5</v></c><?pi <row r="70"> ?></row>'
          '<row r="3"><c r="C3"><v>7</v></c><c r="G3"/></row><row r="9"/><row r="10"><c r="H10" s="1"/></row>')
raw_book("markup.xlsx", RAW_SHEETS[:1], [sheet(MARKUP)])
PREFIXED = ('<?xml version="1.0" encoding="UTF-8"?><x:worksheet xmlns:x="http://schemas.openxmlformats.org/spreadsheetml/2006/main">'
            '<x:sheetData><x:row r="2"><x:c r="B2"><x:v>4</x:v></x:c></x:row><x:row><x:c><x:v>6</x:v></x:c></x:row></x:sheetData></x:worksheet>')
raw_book("prefixed.xlsx", RAW_SHEETS[:1], [PREFIXED])
# Hostile or damaged books, read by hand in the tests.
raw_book("badindex.xlsx", RAW_SHEETS[:1], [sheet('<row r="1"><c r="A1" t="s"><v>1</v></c><c r="B1" t="s"><v>2</v></c>'
                                                 '<c r="C1" t="s"><v>-1</v></c><c r="D1" t="s"><v>99999999999999999999</v></c>'
                                                 '<c r="XFE1"><v>7</v></c></row><row r="2000000"><c r="A2000000"><v>8</v></c></row>')])
LAUGH = '<!DOCTYPE lolz [<!ENTITY lol "lol"><!ENTITY lol2 "&lol;&lol;&lol;&lol;&lol;&lol;&lol;&lol;&lol;&lol;">]>'
raw_book("dtdbook.xlsx", RAW_SHEETS[:1], [sheet(ODD)], book_doctype=LAUGH)
raw_book("dtdsheet.xlsx", RAW_SHEETS[:1], [sheet('<row r="1"><c r="A1" t="inlineStr"><is><t>&lol2;</t></is></c></row>', doctype=LAUGH)])
many_rows = "".join('<row r="%d"><c r="A%d"><v>%d</v></c><c r="B%d" t="s"><v>0</v></c></row>' % (i, i, i, i) for i in range(1, 2001))
raw_book("cutsheet.xlsx", RAW_SHEETS[:1], [sheet(many_rows)[:len(sheet(many_rows)) // 2]])
# Rows of blank (styled) cells around two values, at rows 50 and 151; the second sheet the same
# with prefixed elements, read token by token.
def blank_head(p):
    blank = lambda i: '<%srow r="%d">%s</%srow>' % (p, i, "".join('<%sc r="%s%d" s="1"/>' % (p, chr(65 + j), i) for j in range(20)), p)
    value = lambda i, t: '<%srow r="%d"><%sc r="A%d" t="inlineStr"><%sis><%st>%s</%st></%sis></%sc></%srow>' % (p, i, p, i, p, p, t, p, p, p, p)
    return "".join(value(i, "甲") if i == 50 else value(i, "乙") if i == 151 else blank(i) for i in range(1, 152))
raw_book("blankhead.xlsx", RAW_SHEETS, [sheet(blank_head("")),
          '<?xml version="1.0" encoding="UTF-8"?><x:worksheet xmlns:x="http://schemas.openxmlformats.org/spreadsheetml/2006/main">'
          '<x:sheetData>%s</x:sheetData></x:worksheet>' % blank_head("x:")])
if "million" in sys.argv[2:]:
  MILLION = ["<si><t>s%d</t></si>" % i for i in range(1000000)]
  raw_book("million.xlsx", RAW_SHEETS[:1], [sheet('<row r="1"><c r="A1" t="s"><v>0</v></c><c r="B1" t="s"><v>500000</v></c><c r="C1" t="s"><v>999999</v></c></row>')], sst=MILLION)
open(P("notzip.xlsx"), "wb").write(b"name,mobile\n")
# Long sheets of a name and a number a row (kLongRows below): without the size (as streaming
# writers make them), stating it, and stating fewer rows than it has.
LONG = 20000
if "long" in sys.argv[2:]:
  long_rows = "".join('<row r="%d"><c r="A%d" t="inlineStr"><is><t>名%d</t></is></c><c r="B%d"><v>%d</v></c></row>'
                      % (i, i, i, i, 13800000000 + i) for i in range(1, LONG + 1))
  for name, dim in [("nodim.xlsx", None), ("dim.xlsx", "A1:B%d" % LONG), ("underdim.xlsx", "A1:B5")]:
    raw_book(name, RAW_SHEETS[:1], [sheet(long_rows, dim)])

# ---- .xls through xlwt
import xlwt
from xlwt import CompoundDoc
def xls(name, sheets, patch=None):
    wb = xlwt.Workbook(encoding="utf-8")
    date_style = xlwt.easyxf(num_format_str="YYYY-MM-DD")
    datetime_style = xlwt.easyxf(num_format_str="YYYY-MM-DD HH:MM:SS")
    for title, rows, origin in sheets:
        ws = wb.add_sheet(title)
        r0, c0 = origin
        for i, row in enumerate(rows):
            for j, v in enumerate(row):
                if v is None: continue
                if isinstance(v, D):
                    ws.write(r0 - 1 + i, c0 - 1 + j, v, date_style if v.hour == 0 and v.minute == 0 else datetime_style)
                else:
                    ws.write(r0 - 1 + i, c0 - 1 + j, v)
    stream = wb.get_biff_data()
    if patch: stream = patch(stream)
    CompoundDoc.XlsDoc().save(P(name), stream)
xls("main.xls", [("客户", FIRST, (1, 1)), ("名单", DATA, (1, 1)), ("备注", [], (1, 1))])
xls("c5.xls", [("数据", [["陈七", 13300133000], ["周八", 13200132000]], (5, 3))])
xls("many.xls", [("表%d" % i, [["表", i]], (1, 1)) for i in range(1, 31)])
def records(stream):
    pos = 0
    while pos + 4 <= len(stream):
        rid = int.from_bytes(stream[pos:pos + 2], "little"); ln = int.from_bytes(stream[pos + 2:pos + 4], "little")
        yield pos, rid, ln
        pos += 4 + ln
def encrypt(stream):
    # The book says it is encrypted: its WRITEACCESS record becomes a FILEPASS of the same size.
    for pos, rid, ln in records(stream):
        if rid == 0x5C:
            return stream[:pos] + b"\x2f\x00" + stream[pos + 2:]
    raise SystemExit("no WRITEACCESS")
def lying_dimension(stream):
    b = bytearray(stream)
    for pos, rid, ln in records(stream):
        if rid == 0x200:
            b[pos + 4:pos + 18] = (0).to_bytes(4, "little") + (65536).to_bytes(4, "little") + (0).to_bytes(2, "little") + (256).to_bytes(2, "little") + b"\0\0"
    return bytes(b)
xls("encrypted.xls", [("名单", DATA, (1, 1))], encrypt)
xls("liedim.xls", [("名单", [["a"], [None, "b"], [None, None, "c"]], (1, 1))], lying_dimension)
xls("farcell.xls", [("名单", [["z"]], (65536, 256))])
if "long" in sys.argv[2:]:
    xls("long.xls", [("名单", [["名%d" % i, 13800000000 + i] for i in range(1, LONG + 1)], (1, 1))])

# ---- What the independent readers see.
import xlrd
def read_xlsx(name):
    wb = openpyxl.load_workbook(P(name), data_only=True)
    out = {"sheets": wb.sheetnames, "cells": {}}
    for ws in wb.worksheets:
        grid = {}
        for row in ws.iter_rows():
            for c in row:
                if c.value is None: continue
                grid[(c.row, c.column)] = "" if c.data_type == "e" else render(c.value)
        out["cells"][ws.title] = to_rows(grid)
    return out
def read_xls(name):
    wb = xlrd.open_workbook(P(name))
    out = {"sheets": wb.sheet_names(), "cells": {}}
    for sh in wb.sheets():
        grid = {}
        for r in range(sh.nrows):
            for c in range(sh.ncols):
                cell = sh.cell(r, c)
                if cell.ctype in (xlrd.XL_CELL_EMPTY, xlrd.XL_CELL_BLANK): continue
                if cell.ctype == xlrd.XL_CELL_DATE: v = xlrd.xldate.xldate_as_datetime(cell.value, wb.datemode)
                # libfreexl hands booleans of .xls books over as the integers 1 and 0.
                elif cell.ctype == xlrd.XL_CELL_BOOLEAN: v = int(cell.value)
                elif cell.ctype == xlrd.XL_CELL_ERROR: v = None
                else: v = cell.value
                grid[(r + 1, c + 1)] = render(v)
        out["cells"][sh.name] = to_rows(grid)
    return out
def to_rows(grid):
    if not grid: return []
    rows = max(r for r, _ in grid); cols = max(c for _, c in grid)
    return [[grid.get((r, c), "") for c in range(1, cols + 1)] for r in range(1, rows + 1)]
books = {}
for n in ["main.xlsx", "c5.xlsx", "many.xlsx", "odd.xlsx", "markup.xlsx", "prefixed.xlsx"]: books[n] = read_xlsx(n)
for n in ["main.xls", "c5.xls", "many.xls"]: books[n] = read_xls(n)
print(json.dumps(books, ensure_ascii=False))
)PY";

// Makes the books in the test's data folder and returns, per good book, {"sheets": [...],
// "cells": {sheet: [[row texts]]}}. Extras: "million" adds million.xlsx (a million shared
// strings), "long" the sheets of kLongRows rows nodim.xlsx (no size stated), dim.xlsx (its size
// stated), underdim.xlsx (5 rows stated) and long.xls.
inline constexpr int kLongRows = 20000;
// Rows and columns count from cell A1 even when the values start further in: c5.xlsx holds two
// rows of two from row 5, column 3, so its sheet gives 6 rows of 4 texts, the first four rows
// blank. Error cells become empty texts but still widen the rectangle, and a sheet without values
// gives an empty list. Only the nine books named in the script's closing loops have a key;
// liedim.xls and million.xlsx have none even when they are made. The script keeps the length of
// the long sheets in its own LONG, which has to change together with kLongRows.
inline QJsonObject MakeBooks(const QStringList& extras = {})
{
    // Passed by pointer to the run below and read only by the check after it. GoogleTest evaluates
    // the streamed message only when the expectation fails, so after a good run the text is never
    // looked at.
    QString error;
    // The folder has to come first: the script takes sys.argv[1] as its output folder and looks
    // for extras only from sys.argv[2:] on. Extras are matched as whole words, so their order
    // among themselves is free and a word the script does not know changes nothing. With "million"
    // the list is the folder followed by "million"; without extras it is the folder alone, and the
    // large books are left unwritten, which keeps ordinary tests from paying for a million strings
    // or 20000-row sheets.
    const QStringList args = QStringList{testenv::Home()} + extras;
    // The script prints once, at its very end, so its standard output is the JSON text and nothing
    // else; another print added to it would land in the same stream. An exception on the way, or
    // the SystemExit that encrypt() raises when it finds no WRITEACCESS record, ends the script
    // before that print, so a partly filled object is never printed, though files written up to
    // then stay in the folder. The whole script runs again on each call, so the books are written
    // anew for every test that calls this.
    const auto books = testenv::RunPythonJson(kMakeBooks, args, &error);
    // EXPECT rather than ASSERT, because a fatal GoogleTest assertion returns without a value and
    // does not compile in a function that returns an object. A failed run is therefore recorded as
    // a test failure, but the caller carries on. A test that cannot go on without the books has to
    // stop itself, as the cell comparison does with ASSERT_EQ(books.size(), 9); that number has to
    // grow when a book is added to the script's closing loops.
    EXPECT_TRUE(books.has_value()) << error.toStdString();
    // After a failed run the caller gets an empty object. Qt's JSON lookups on it give empty
    // objects and arrays instead of stopping the test, so ExpectedSheets() returns no names and a
    // loop over books.keys() runs zero times without a single comparison. Copying the object out
    // of the const result is cheap, since QJsonObject is implicitly shared.
    return books.value_or(QJsonObject());
}

inline QString BookPath(const QString& name)
{
    // This has to resolve to the folder that MakeBooks hands to the script as testenv::Home(). If
    // the two came apart, the books would be written in one place and looked for in another; tests
    // that open good books would fail, while those that expect a refusal, such as the one for
    // notzip.xlsx, would pass merely because the file is not there.
    return testenv::Path(name);
}

}  // namespace bookfix
