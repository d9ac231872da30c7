#!/usr/bin/python3
"""Workbooks for the workbook engine's tests, written and read back with openpyxl, independently
of the office that the engine drives.

  workbooks.py make KIND PATH      writes the fixture workbook KIND to PATH
  workbooks.py dump PATH           prints the workbook as JSON: sheets in order with their cells,
                                   merges, row heights, column widths, print titles and area,
                                   page setup, header, footer and row breaks; and the shared
                                   strings with their rich runs (read from the XML: openpyxl 3.0
                                   reads no runs)
"""
import json
import sys
import zipfile
import xml.etree.ElementTree as ET

import openpyxl
from openpyxl.styles import Alignment, Border, Font, NamedStyle, Side
from openpyxl.worksheet.pagebreak import Break

TAG = 10  # the tag column of the small fixtures (printed columns 1 to 8)
THIN = Side(style="thin")
BOX = Border(left=THIN, right=THIN, top=THIN, bottom=THIN)


def tag(ws, row, text):
    ws.cell(row=row, column=TAG, value=text)


def markers(path):
    wb = openpyxl.Workbook()
    ws = wb.active
    ws.title = "TPL"
    # Block WORK: opening marker in lower case after a blank; a merged header, borders, a
    # wrapped text, tags and a formula; heights 12.75, 30 and 15 points.
    tag(ws, 2, " <work>")
    ws["A3"] = "Заголовок блока"
    ws.merge_cells("A3:C3")
    ws["A3"].border = BOX
    ws["D3"] = "#NAME"
    ws["A4"] = "Текст, который переносится по словам в узкой ячейке"
    ws["A4"].alignment = Alignment(wrap_text=True)
    ws["B4"] = "$TABLE"
    ws["C5"] = 4
    ws["D5"] = "=C5*2"
    ws["E5"] = "=ROW()"  # a value that depends on where the block lands
    ws.row_dimensions[3].height = 12.75
    ws.row_dimensions[4].height = 30
    ws.row_dimensions[5].height = 15
    tag(ws, 6, "<WORK/>")
    # Block LATE: its closing marker in row 501, beyond the rows searched.
    tag(ws, 10, "<LATE>")
    ws["A11"] = "late"
    tag(ws, 501, "<LATE/>")
    # Block SHORT: a closing marker right under the opening one, another lower.
    tag(ws, 20, "<SHORT>")
    tag(ws, 21, "<SHORT/>")
    ws["A22"] = "short"
    tag(ws, 25, "<short/>")
    # Structure LIST with a blank row between its entries; structure EMPTY closed at once.
    tag(ws, 30, "[LIST]")
    ws["A31"] = "Первый"
    tag(ws, 31, "WORK")
    ws.cell(row=31, column=TAG + 1, value="key1")
    ws.cell(row=31, column=TAG + 2, value="merge")
    ws["A33"] = " Второй "
    tag(ws, 33, "$ROWS")
    ws.cell(row=33, column=TAG + 1, value="TABLE")
    tag(ws, 34, "[LIST/]")
    tag(ws, 40, "[EMPTY]")
    tag(ws, 41, "[EMPTY/]")
    # Structure OPEN without its closing marker: entries collected to row 500.
    tag(ws, 45, "[OPEN]")
    tag(ws, 46, "WORK")
    tag(ws, 499, "LATE")
    # Cyrillic marker: only Latin letters are upper-cased.
    tag(ws, 50, "<блок>")
    ws["A51"] = "кириллица"
    tag(ws, 52, "<блок/>")
    out = wb.create_sheet("OUT")
    out["A1"] = "вывод"
    wb.save(path)


def sheets(path):
    wb = openpyxl.Workbook()
    wb.active.title = "Base"
    wb.create_sheet("BASE")["A1"] = "upper"
    wb["Base"]["A1"] = "mixed"
    wb.create_sheet("осн")["A1"] = "кириллица"
    wb.save(path)
    # openpyxl, like Excel, keeps no two names that differ only in case; the file gets them.
    with zipfile.ZipFile(path) as z:
        parts = {n: z.read(n) for n in z.namelist()}
    parts["xl/workbook.xml"] = parts["xl/workbook.xml"].replace(b'name="BASE1"', b'name="BASE"')
    with zipfile.ZipFile(path, "w", zipfile.ZIP_DEFLATED) as z:
        for n, data in parts.items():
            z.writestr(n, data)


def library(path):
    wb = openpyxl.Workbook()
    first = wb.active
    first.title = "index"
    first["A1"] = "index"
    for name in ["REL", "ADD", "BASE", "TEMPLATE"]:
        ws = wb.create_sheet(name)
        ws["A1"] = name.lower()
        ws.row_dimensions[1].height = 25.5
    land = wb.create_sheet("LAND")
    style = NamedStyle(name="Шапка")
    style.font = Font(name="Liberation Serif", bold=True, size=14)
    wb.add_named_style(style)
    land["A1"] = "Альбомный лист"
    land["A1"].style = "Шапка"
    land.merge_cells("A1:F1")
    land["A2"] = "=2+3"
    land.column_dimensions["B"].width = 30
    land.row_dimensions[2].height = 40
    land.page_setup.orientation = "landscape"
    land.page_setup.paperSize = land.PAPERSIZE_A4
    land.page_setup.fitToWidth = 1
    land.page_setup.fitToHeight = 0
    land.sheet_properties.pageSetUpPr.fitToPage = True
    land.page_margins.left = 1.2
    land.page_margins.top = 0.9
    land.oddHeader.center.text = "Верхний колонтитул"
    land.oddFooter.right.text = "Нижний колонтитул"
    land.print_title_rows = "$1:$2"
    land.print_area = "A1:F40"
    wb.save(path)


def link(path, url):
    wb = openpyxl.Workbook()
    ws = wb.active
    ws.title = "LINK"
    ws["A1"] = '=WEBSERVICE("%s")' % url
    ws["A2"] = "ссылка"
    wb.save(path)


def blocks(path):
    """Blocks B1..B12 of 1 to 12 rows, wrapped texts in three font families, merged ranges,
    a title row, fit to width; block V3 with ranges merged over its rows."""
    wb = openpyxl.Workbook()
    ws = wb.active
    ws.title = "TPL"
    row = 1
    fonts = ["Liberation Sans", "Liberation Serif", "DejaVu Sans"]
    for n in range(1, 13):
        tag(ws, row, "<B%d>" % n)
        for i in range(n):
            r = row + 1 + i
            ws.cell(row=r, column=1, value="#T%d" % (i % 3)).alignment = Alignment(wrap_text=True)
            ws.cell(row=r, column=1).font = Font(name=fonts[i % 3], size=10)
            ws.merge_cells(start_row=r, start_column=2, end_row=r, end_column=4)
            c = ws.cell(row=r, column=2, value="#M")
            c.alignment = Alignment(wrap_text=True)
            c.font = Font(name=fonts[(i + 1) % 3], size=9)
            ws.cell(row=r, column=5, value="B%d.%d" % (n, i + 1)).border = BOX
        tag(ws, row + n + 1, "<B%d/>" % n)
        row += n + 3
    # Block V3: ranges merged over its three rows, a column and three columns, in the fonts of
    # row 1 of the blocks above.
    tag(ws, row, "<V3>")
    ws.merge_cells(start_row=row + 1, start_column=1, end_row=row + 3, end_column=1)
    ws.merge_cells(start_row=row + 1, start_column=2, end_row=row + 3, end_column=4)
    for col, font in ((1, Font(name=fonts[0], size=10)), (2, Font(name=fonts[1], size=9))):
        c = ws.cell(row=row + 1, column=col, value="#V")
        c.alignment = Alignment(wrap_text=True, vertical="top")
        c.font = font
    for i in range(3):
        ws.cell(row=row + 1 + i, column=5, value="V3.%d" % (i + 1)).border = BOX
    tag(ws, row + 4, "<V3/>")
    ws.column_dimensions["A"].width = 18
    out = wb.create_sheet("OUT")
    out["A1"] = "Заголовок документа"
    out.print_title_rows = "$1:$1"
    out.page_setup.fitToWidth = 1
    out.page_setup.fitToHeight = 0
    out.sheet_properties.pageSetUpPr.fitToPage = True
    out.column_dimensions["A"].width = 18
    wb.save(path)


def bench(path):
    """The benchmark's template: block ROW6 of 6 rows x 60 columns (tag column 62) with 12 tags,
    borders, a merged range and rows of 25 pt, so that 200 blocks fill some 40 pages; the output
    sheet OUT among four others."""
    wb = openpyxl.Workbook()
    ws = wb.active
    ws.title = "TPL"
    ws.cell(row=1, column=62, value="<ROW6>")
    for r in range(2, 8):
        ws.row_dimensions[r].height = 25
        for c in range(1, 61):
            cell = ws.cell(row=r, column=c, value="t%d.%d" % (r, c))
            cell.border = BOX
        ws.cell(row=r, column=1, value="#A%d" % r)
        ws.cell(row=r, column=30, value="#B%d" % r).alignment = Alignment(wrap_text=True)
    ws.merge_cells(start_row=2, start_column=2, end_row=2, end_column=10)
    ws.cell(row=8, column=62, value="<ROW6/>")
    out = wb.create_sheet("OUT")
    out["A1"] = "Документ"
    out.print_title_rows = "$1:$1"
    out.page_setup.fitToWidth = 1
    out.page_setup.fitToHeight = 0
    out.sheet_properties.pageSetUpPr.fitToPage = True
    for name in ["S3", "S4", "S5"]:
        other = wb.create_sheet(name)
        for r in range(1, 200):
            other.cell(row=r, column=1, value="%s строка %d" % (name, r))
    wb.save(path)


def docfw(path):
    """The document framework's template: structure HEADER naming a plain block, a table block
    "$ROWS" keyed by TABLE and a block without markers; blocks of tags from several sources, a
    block of two rows and a period-index row; the output sheets OUT and OUT2."""
    wb = openpyxl.Workbook()
    ws = wb.active
    ws.title = "TPL"
    tag(ws, 1, "[HEADER]")
    ws["A2"] = "Заголовок"
    tag(ws, 2, "TITLE")
    tag(ws, 3, "$ROWS")
    ws.cell(row=3, column=TAG + 1, value="TABLE")
    tag(ws, 5, "MISSING")
    tag(ws, 6, "[HEADER/]")
    wrap = Alignment(wrap_text=True)
    # TITLE: the estimate's name in a narrow wrapped cell (its row is fitted), a user tag, a "$"
    # cell outside a repeated block, plain text.
    tag(ws, 8, "<TITLE>")
    ws["A9"] = "#SM-NAME"
    ws["A9"].alignment = wrap
    ws["B9"] = "#USER"
    ws["C9"] = "$LOOSE"
    ws["D9"] = "plain text"
    ws.row_dimensions[9].height = 15
    tag(ws, 10, "<TITLE/>")
    # TITLE2: the same tag followed by a blank: no fitting.
    tag(ws, 12, "<TITLE2>")
    ws["A13"] = "#SM-NAME "
    ws["A13"].alignment = wrap
    ws.row_dimensions[13].height = 15
    tag(ws, 14, "<TITLE2/>")
    tag(ws, 16, "<$ROWS>")
    ws["A17"] = "$COL1"
    ws["B17"] = "$COL2"
    ws["C17"] = "#USER"
    tag(ws, 18, "<$ROWS/>")
    tag(ws, 20, "<OBJ>")
    ws["A21"] = "#O-CNTR"
    ws["B21"] = "#BW-PRC-PRD"
    tag(ws, 22, "<OBJ/>")
    tag(ws, 24, "<MAN>")
    ws["A25"] = "#NZT"
    ws["B25"] = "#DOL"
    tag(ws, 26, "<MAN/>")
    tag(ws, 28, "<TWO>")
    ws["A29"] = "a1"
    ws["B29"] = "b1"
    ws["A30"] = "a2"
    ws["B30"] = "#USER"
    ws.row_dimensions[29].height = 24
    ws.row_dimensions[30].height = 30
    tag(ws, 31, "<TWO/>")
    tag(ws, 33, "<IDX>")
    ws["A34"] = "#PN"
    ws["B34"] = "#PS"
    ws["C34"] = "#PF"
    tag(ws, 35, "<IDX/>")
    ws.column_dimensions["A"].width = 10
    out = wb.create_sheet("OUT")
    out.column_dimensions["A"].width = 10
    wb.create_sheet("OUT2")
    wb.save(path)


# The estimate documents' fixtures: every body block one row (two where a row-height action
# works on its second row) whose column A names the block, so that a saved document reads as the
# order of its blocks; column B a tag of the block's source.
DOC_BLOCKS = {
    "OBJ_NAME": "#O-CNTR", "COEFF": "#CF-IND", "WORK": "#DOL", "WORK-2": "#COUNTER",
    "WORK_TITLE": "#USER", "IND_PERIOD": "#PN", "CREATE": None,
}
SHORT_BLOCKS = [
    "OBJ_NAME", "NZT_SMR", "NZT_NET_NAME", "NZT_SMR_LESS", "NZT_SMR_BETWEEN", "NZT_SMR_MORE",
    "NZT_NET_LESS", "NZT_NET_BETWEEN", "NZT_NET_MORE", "NZT_LESS", "NZT_BETWEEN", "NZT_MORE",
    "NZT_COUNT", "COEFF", "COEFF_TOTAL", "BASEWORK_TOTAL", "BASEWORK_TOTAL_USN",
    "BASEWORK_TOTAL_NOINDEX", "WORK_TITLE", "WORK", "WORK-2", "WORK_RESULT", "WORK_RESULT_USN",
    "WORK_RESULT_NOINDEX", "WORK_ADD_TOTAL", "WORK_ADD_TOTAL_USN", "WORK_ADD_TOTAL_NOINDEX",
    "WORK_REL_TOTAL", "WORK_REL_TOTAL_USN", "WORK_REL_TOTAL_NOINDEX", "SMETA_TOTAL",
    "SMETA_TOTAL_USN", "SMETA_TTL", "SMETA_TTLIND", "CREATE", "IND_TITLE", "IND_PERIOD",
]
EXPORT_BLOCKS = ["OBJ-HEADER", "OBJ-TITLE", "OBJ-BASE", "OBJ-NOBASE", "ADDWORK-HEADER",
                 "RELWORK-HEADER", "TITLE1", "TITLE2", "WORK1", "WORK2"]


def doc_blocks(ws, names, tagcol, tags, two_rows):
    row = 1
    for name in names:
        ws.cell(row=row, column=tagcol, value="<%s>" % name)
        ws.cell(row=row + 1, column=1, value=name)
        if tags.get(name):
            ws.cell(row=row + 1, column=2, value=tags[name])
        last = row + 1
        if name in two_rows:
            ws.cell(row=row + 2, column=1, value=name + " 2")
            last = row + 2
        ws.cell(row=last + 1, column=tagcol, value="<%s/>" % name)
        row = last + 3


def dochidden(path, *variant):
    """The hidden template of the estimates: TEMPLATE and the output sheets."""
    wb = openpyxl.Workbook()
    ws = wb.active
    ws.title = "TEMPLATE"
    doc_blocks(ws, SHORT_BLOCKS, 62, DOC_BLOCKS, {"IND_PERIOD"})
    for name in ["BASE", "ADD", "REL", "INDEX"]:
        wb.create_sheet(name)
    wb.save(path)


def docuser(path, *variant):
    """The user template: HEADER and FOOTER on each works sheet ("nodop": no ДОП; "nosopfooter":
    СОП without FOOTER; "clash": a sheet named BASE of its own)."""
    wb = openpyxl.Workbook()
    wb.remove(wb.active)
    for name in ["ОСН", "ДОП", "СОП"]:
        if name == "ДОП" and "nodop" in variant:
            continue
        ws = wb.create_sheet(name)
        ws.cell(row=1, column=62, value="[HEADER]")
        ws.cell(row=2, column=62, value="H")
        ws.cell(row=3, column=62, value="[HEADER/]")
        if not (name == "СОП" and "nosopfooter" in variant):
            ws.cell(row=4, column=62, value="[FOOTER]")
            ws.cell(row=5, column=62, value="F")
            ws.cell(row=6, column=62, value="[FOOTER/]")
        for block, text in (("H", "HEADER " + name), ("F", "FOOTER " + name)):
            top = 10 if block == "H" else 14
            ws.cell(row=top, column=62, value="<%s>" % block)
            ws.cell(row=top + 1, column=1, value=text)
            ws.cell(row=top + 1, column=2, value="#USER")
            ws.cell(row=top + 2, column=62, value="<%s/>" % block)
    if "clash" in variant:
        wb.create_sheet("BASE")
    wb.save(path)


def docexport(path, *variant):
    """The export template: MAIN and TEMPLATE."""
    wb = openpyxl.Workbook()
    ws = wb.active
    ws.title = "MAIN"
    tpl = wb.create_sheet("TEMPLATE")
    doc_blocks(tpl, EXPORT_BLOCKS, 94, {"WORK1": "#COUNTER", "WORK2": "#COUNTER",
                                        "OBJ-BASE": "#O-CNTR"},
               {"OBJ-BASE", "OBJ-NOBASE", "WORK1", "WORK2"})
    wb.save(path)


def dump(path):
    wb = openpyxl.load_workbook(path)
    out = {"sheets": [], "shared": []}
    for ws in wb.worksheets:
        cells = {}
        for row in ws.iter_rows():
            for c in row:
                if c.value is not None:
                    cells[c.coordinate] = c.value if isinstance(c.value, (int, float, str)) else str(c.value)
        heights = {str(r): d.height for r, d in ws.row_dimensions.items() if d.height is not None}
        widths = {k: d.width for k, d in ws.column_dimensions.items() if d.width}
        ps = ws.page_setup
        out["sheets"].append({
            "title": ws.title,
            "state": ws.sheet_state,
            "cells": cells,
            "merges": sorted(str(m) for m in ws.merged_cells.ranges),
            "heights": heights,
            "widths": widths,
            "fonts": {c.coordinate: c.font.name for row in ws.iter_rows() for c in row if c.value is not None},
            "bold": {c.coordinate: bool(c.font.b) for row in ws.iter_rows() for c in row if c.value is not None},
            "print_titles": ws.print_title_rows or "",
            "print_area": str(ws.print_area or ""),
            "orientation": ps.orientation or "",
            "fit_to_width": str(ps.fitToWidth or ""),
            "margin_left": ws.page_margins.left,
            "header": ws.oddHeader.center.text or "",
            "footer": ws.oddFooter.right.text or "",
            "row_breaks": [b.id for b in ws.row_breaks.brk],
        })
    with zipfile.ZipFile(path) as z:
        if "xl/sharedStrings.xml" in z.namelist():
            ns = {"m": "http://schemas.openxmlformats.org/spreadsheetml/2006/main"}
            root = ET.fromstring(z.read("xl/sharedStrings.xml"))
            for si in root.findall("m:si", ns):
                runs = []
                for r in si.findall("m:r", ns):
                    rpr = r.find("m:rPr", ns)
                    va = rpr.find("m:vertAlign", ns) if rpr is not None else None
                    runs.append({
                        "t": "".join(t.text or "" for t in r.findall("m:t", ns)),
                        "b": rpr is not None and rpr.find("m:b", ns) is not None
                        and rpr.find("m:b", ns).get("val", "true") not in ("0", "false"),
                        "sub": va is not None and va.get("val") == "subscript",
                    })
                if not runs:
                    runs.append({"t": "".join(t.text or "" for t in si.iter("{%s}t" % ns["m"])),
                                 "b": False, "sub": False})
                out["shared"].append(runs)
    json.dump(out, sys.stdout, ensure_ascii=False)


if __name__ == "__main__":
    if sys.argv[1] == "make":
        kind = sys.argv[2]
        if kind == "link":
            link(sys.argv[3], sys.argv[4])
        elif kind in ("dochidden", "docuser", "docexport"):
            {"dochidden": dochidden, "docuser": docuser,
             "docexport": docexport}[kind](sys.argv[3], *sys.argv[4:])
        else:
            {"markers": markers, "sheets": sheets, "library": library, "blocks": blocks,
             "bench": bench, "docfw": docfw}[kind](sys.argv[3])
    elif sys.argv[1] == "dump":
        dump(sys.argv[2])
    else:
        sys.exit("usage: workbooks.py make KIND PATH | dump PATH")
