"""Prints a dBASE table as dbfread sees it, as JSON on stdout.

The text encoding comes from the table's code-page byte, so a table that does
not declare Korean (0x79) fails to decode here.
"""
import json
import sys

import dbfread

table = dbfread.DBF(sys.argv[1], char_decode_errors="strict", load=True)
json.dump(
    {
        "codepage": table.header.language_driver,
        "count": table.header.numrecords,
        "fields": [[f.name, f.type, f.length] for f in table.fields],
        "records": [list(r.values()) for r in table.records],
        "deleted": len(table.deleted),
    },
    sys.stdout,
    ensure_ascii=False,
)
