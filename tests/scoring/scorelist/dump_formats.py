"""Describes an .xls workbook as JSON through xlrd with formatting info.

usage: dump_formats.py PATH
Output: {"sheets": [{"name", "cells": rows of [type, value, format], "widths", "merges",
                     "shrink": [row, column] of the cells that shrink to fit}],
         "names": defined names, "titles": each sheet's columns and rows printed
         on every page ("$B:$D,$1:$2"), "pages": each sheet's page setup
         (landscape, paper size, scale, pages wide and tall to fit, fit on),
         "formulas": count of formula cells,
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
        xf.alignment.hor_align, xf.alignment.vert_align, xf.alignment.text_wrapped, xf.alignment.shrink_to_fit,
        b.left_line_style, b.right_line_style, b.top_line_style, b.bottom_line_style,
        xf.background.fill_pattern, xf.background.pattern_colour_index))


def records(path):
    """Counts what the workbook stream holds beyond values and formats.
    LibreOffice gives every sheet an empty drawing layer: its top group (the
    patriarch every layer has) is not counted as a shape."""
    data = olefile.OleFileIO(path).openstream("Workbook").read()
    formulas = objects = shapes = 0
    pages = []  # per sheet: landscape, paper, scale, pages wide and tall to fit (0: as many as needed), fit on
    titles = {}  # sheet index: the print titles' areas, read from the built-in name 7
    i = 0
    while i + 4 <= len(data):
        kind, size = struct.unpack_from("<HH", data, i)
        body = data[i + 4:i + 4 + size]
        if kind == 0x0809 and struct.unpack_from("<H", body, 2)[0] == 0x10:  # BOF of a sheet
            pages.append({})
        elif kind == 0x00A1 and pages:  # SETUP
            paper, scale, _, wide, tall, flags = struct.unpack_from("<6H", body, 0)
            pages[-1].update(landscape=not flags & 0x6, paper=paper, scale=scale, wide=wide, tall=tall)
        elif kind == 0x0081 and pages:  # WSBOOL
            pages[-1]["fit"] = bool(struct.unpack_from("<H", body, 0)[0] & 0x100)
        elif kind == 0x0018 and body[0] & 0x20 and body[3] == 1 and body[15] == 7:  # NAME: built-in Print_Titles
            titles[struct.unpack_from("<H", body, 8)[0] - 1] = title_areas(body[16:16 + struct.unpack_from("<H", body, 4)[0]])
        elif kind == 0x0006:  # FORMULA
            formulas += 1
        elif kind in (0x005D, 0x001C, 0x01B6):  # OBJ, NOTE, TXO
            objects += 1
        elif kind == 0x00EC and len(body) >= 20 and struct.unpack_from("<H", body, 10)[0] == 0xF008:
            shapes += struct.unpack_from("<I", body, 16)[0] - 1  # the layer's shape count, patriarch included
        i += 4 + size
    return {"formulas": formulas, "objects": objects, "shapes": shapes, "pages": pages, "titles": titles}


def title_areas(rgce):
    """The areas of a print-titles formula as text: whole columns ("$B:$D")
    and whole rows ("$1:$2"), in the formula's order, joined by ","."""
    out = []
    i = 0
    while i < len(rgce):
        t = rgce[i]
        if t & 0x1F == 0x1B:  # 3-D area: sheet reference, rows, columns
            r1, r2, c1, c2 = struct.unpack_from("<4H", rgce, i + 3)
            c1, c2 = c1 & 0xFF, c2 & 0xFF
            col = lambda c: (chr(65 + c // 26 - 1) if c >= 26 else "") + chr(65 + c % 26)
            if r1 == 0 and r2 == 0xFFFF:
                out.append("$%s:$%s" % (col(c1), col(c2)))
            elif c1 == 0 and c2 == 0xFF:
                out.append("$%d:$%d" % (r1 + 1, r2 + 1))
            else:
                out.append("$%s$%d:$%s$%d" % (col(c1), r1 + 1, col(c2), r2 + 1))
            i += 11
        elif t & 0x1F == 0x09 and t != 0x09:  # memory function wrapper
            i += 3
        elif t in (0x10, 0x15):  # union, parentheses
            i += 1
        else:
            return "unexpected token %#x" % t
    return ",".join(out)


def main(path):
    book = xlrd.open_workbook(path, formatting_info=True)
    out = {"sheets": [], "names": [n.name for n in book.name_obj_list], **records(path)}
    out["titles"] = {book.sheet_by_index(k).name: v for k, v in out["titles"].items()}
    for s in book.sheets():
        cells = [[[s.cell_type(r, c), s.cell_value(r, c), describe(book, s.cell_xf_index(r, c))]
                  for c in range(s.ncols)] for r in range(s.nrows)]
        widths = [s.colinfo_map[c].width if c in s.colinfo_map else None for c in range(s.ncols)]
        shrink = [[r, c] for r in range(s.nrows) for c in range(s.ncols)
                  if book.xf_list[s.cell_xf_index(r, c)].alignment.shrink_to_fit]
        out["sheets"].append({"name": s.name, "cells": cells, "widths": widths,
                              "merges": sorted(list(m) for m in s.merged_cells), "shrink": shrink})
    json.dump(out, sys.stdout, ensure_ascii=False)


if __name__ == "__main__":
    main(sys.argv[1])
