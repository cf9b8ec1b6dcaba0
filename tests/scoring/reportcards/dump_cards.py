"""Describes .xlsx workbooks as JSON through openpyxl, and ZIP archives
through zipfile.

usage: dump_cards.py PATH...
Output: {PATH: {"sheets": names, "cells": {"row,col": [kind, value, style]},
         "merges": sorted ranges}} for a workbook (rows and columns from 0,
         kind "s" text or "n" number, every cell that holds a value or a
         style); {PATH: {"bad": damaged entry or null, "entries": [{"name",
         "utf8", "method", "size", "packed", "sha1"}]}} for a .zip.
A style is one text built from what the cell looks like, so two books that
number their styles apart still compare equal.
"""
import hashlib
import json
import sys
import zipfile

import openpyxl


def style(c):
    f, b, a = c.font, c.border, c.alignment
    return "|".join(str(v) for v in (
        c.number_format, f.name, f.sz, f.b, f.color.rgb if f.color else None,
        c.fill.fgColor.rgb, b.left.style, b.right.style, b.top.style, b.bottom.style,
        a.horizontal, a.vertical, a.shrink_to_fit))


def workbook(path):
    book = openpyxl.load_workbook(path)
    ws = book.worksheets[0]
    cells = {}
    for row in ws.iter_rows():
        for c in row:
            if c.value is None and not c.has_style:
                continue
            kind = "n" if isinstance(c.value, (int, float)) else ("s" if c.value is not None else "")
            cells["%d,%d" % (c.row - 1, c.column - 1)] = [kind, c.value, style(c)]
    return {"sheets": book.sheetnames, "cells": cells,
            "merges": sorted(str(m) for m in ws.merged_cells.ranges)}


def archive(path):
    with zipfile.ZipFile(path) as z:
        return {"bad": z.testzip(), "entries": [
            {"name": i.filename, "utf8": bool(i.flag_bits & 0x800), "method": i.compress_type,
             "size": i.file_size, "packed": i.compress_size, "sha1": hashlib.sha1(z.read(i)).hexdigest()}
            for i in z.infolist()]}


def main(paths):
    json.dump({p: archive(p) if p.endswith(".zip") else workbook(p) for p in paths}, sys.stdout, ensure_ascii=False)


if __name__ == "__main__":
    main(sys.argv[1:])
