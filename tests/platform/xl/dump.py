"""Describes a workbook as JSON, read by an independent reader, for the tests.

usage: dump.py xls|xlsx|ole PATH
  xls:  xlrd with formatting info: sheets (name, selected, shown), cells
        [type, value, xf], merges, row heights; defined names [name, scope, sheet of its area].
  xlsx: openpyxl: sheets (name), active index, cells [value, number format,
        left border style, bold], merges, row heights.
  ole:  olefile: streams and sizes, count of FAT sectors.
"""
import io
import json
import sys


def dump_xls(path):
    import xlrd
    # xlrd reports the names it cannot place to its log, not to our output.
    book = xlrd.open_workbook(path, formatting_info=True, logfile=io.StringIO())
    sheets = []
    for s in book.sheets():
        cells = [[[s.cell_type(r, c), s.cell_value(r, c), s.cell_xf_index(r, c)]
                  for c in range(s.ncols)] for r in range(s.nrows)]
        sheets.append({"name": s.name, "selected": s.sheet_selected, "shown": s.sheet_visible,
                       "merges": [list(m) for m in s.merged_cells], "cells": cells,
                       "heights": {str(r): i.height for r, i in s.rowinfo_map.items()}})
    names = []
    for n in book.name_obj_list:
        try:
            area = book.sheets().index(n.area2d()[0])
        except Exception:
            area = -1
        names.append([n.name, n.scope, area])
    return {"sheets": sheets, "names": names}


def dump_xlsx(path):
    import openpyxl
    book = openpyxl.load_workbook(path)
    sheets = []
    for s in book.worksheets:
        cells = []
        for row in s.iter_rows(min_row=1, max_row=s.max_row, max_col=s.max_column):
            cells.append([[c.value, c.number_format, c.border.left.style, bool(c.font.b)] for c in row])
        sheets.append({"name": s.title, "cells": cells,
                       "heights": {str(r - 1): d.height for r, d in s.row_dimensions.items() if d.height},
                       "merges": [[m.min_row - 1, m.max_row - 1, m.min_col - 1, m.max_col - 1]
                                  for m in s.merged_cells.ranges]})
    return {"sheets": sheets, "active": book.worksheets.index(book.active)}


def dump_ole(path):
    import olefile
    ole = olefile.OleFileIO(path)
    streams = {"/".join(e): ole.get_size("/".join(e)) for e in ole.listdir()}
    data = ole.openstream("Workbook").read()
    return {"streams": streams, "fatSectors": ole.num_fat_sectors, "workbookRead": len(data)}


if __name__ == "__main__":
    kind, path = sys.argv[1], sys.argv[2]
    out = {"xls": dump_xls, "xlsx": dump_xlsx, "ole": dump_ole}[kind](path)
    json.dump(out, sys.stdout, ensure_ascii=False)
