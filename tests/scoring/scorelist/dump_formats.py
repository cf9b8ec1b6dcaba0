"""Describes an .xls workbook as JSON through xlrd with formatting info.

usage: dump_formats.py PATH
Output: {"sheets": [{"name", "cells": rows of [type, value, format]}],
         "names": defined names, "titles": each sheet's rows printed on every page,
         "pages": each sheet's page setup, "formulas": count of formula cells,
         "objects": pictures, charts, notes and controls, "shapes": drawn shapes}
A cell's format is one text built from what the cell looks like (number
format, font, alignment, borders, fill), so two books that number their
formats apart still compare equal.
"""
import json
import struct
import sys

import olefile
import xlrd


def describe(book, xf_index):
    xf = book.xf_list[xf_index]
    font = book.font_list[xf.font_index]
    b = xf.border
    return "|".join(str(v) for v in (
        book.format_map[xf.format_key].format_str,
        font.name, font.height, font.bold, font.italic, font.colour_index,
        xf.alignment.hor_align, xf.alignment.vert_align, xf.alignment.text_wrapped,
        b.left_line_style, b.right_line_style, b.top_line_style, b.bottom_line_style,
        xf.background.fill_pattern, xf.background.pattern_colour_index))


def records(path):
    """Counts what the workbook stream holds beyond values and formats.
    LibreOffice gives every sheet an empty drawing layer: its top group (the
    patriarch every layer has) is not counted as a shape."""
    data = olefile.OleFileIO(path).openstream("Workbook").read()
    formulas = objects = shapes = 0
    pages = []  # per sheet: landscape, pages wide and tall to fit (0: as many as needed), fit on
    i = 0
    while i + 4 <= len(data):
        kind, size = struct.unpack_from("<HH", data, i)
        body = data[i + 4:i + 4 + size]
        if kind == 0x0809 and struct.unpack_from("<H", body, 2)[0] == 0x10:  # BOF of a sheet
            pages.append({})
        elif kind == 0x00A1 and pages:  # SETUP
            _, _, _, wide, tall, flags = struct.unpack_from("<6H", body, 0)
            pages[-1].update(landscape=not flags & 0x6, wide=wide, tall=tall)
        elif kind == 0x0081 and pages:  # WSBOOL
            pages[-1]["fit"] = bool(struct.unpack_from("<H", body, 0)[0] & 0x100)
        elif kind == 0x0006:  # FORMULA
            formulas += 1
        elif kind in (0x005D, 0x001C, 0x01B6):  # OBJ, NOTE, TXO
            objects += 1
        elif kind == 0x00EC and len(body) >= 20 and struct.unpack_from("<H", body, 10)[0] == 0xF008:
            shapes += struct.unpack_from("<I", body, 16)[0] - 1  # the layer's shape count, patriarch included
        i += 4 + size
    return {"formulas": formulas, "objects": objects, "shapes": shapes, "pages": pages}


def main(path):
    book = xlrd.open_workbook(path, formatting_info=True)
    out = {"sheets": [], "names": [n.name for n in book.name_obj_list], **records(path),
           "titles": {book.sheet_by_index(n.scope).name: n.result.text.split("!")[-1]
                      for n in book.name_obj_list if n.name == "Print_Titles" and n.scope >= 0}}
    for s in book.sheets():
        cells = [[[s.cell_type(r, c), s.cell_value(r, c), describe(book, s.cell_xf_index(r, c))]
                  for c in range(s.ncols)] for r in range(s.nrows)]
        widths = [s.colinfo_map[c].width if c in s.colinfo_map else None for c in range(s.ncols)]
        out["sheets"].append({"name": s.name, "cells": cells, "widths": widths,
                              "merges": sorted(list(m) for m in s.merged_cells)})
    json.dump(out, sys.stdout, ensure_ascii=False)


if __name__ == "__main__":
    main(sys.argv[1])
