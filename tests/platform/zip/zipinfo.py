"""Describes a ZIP archive as JSON through Python's zipfile.

usage: zipinfo.py PATH
Output: {"bad": first damaged entry or null, "entries": [{"name", "utf8",
         "method", "size", "packed", "time", "sha1"}]}
"""
import hashlib
import json
import sys
import zipfile


def main(path):
    with zipfile.ZipFile(path) as z:
        out = {"bad": z.testzip(), "entries": []}
        for i in z.infolist():
            out["entries"].append({
                "name": i.filename,
                "utf8": bool(i.flag_bits & 0x800),
                "method": i.compress_type,
                "size": i.file_size,
                "packed": i.compress_size,
                "time": list(i.date_time),
                "sha1": hashlib.sha1(z.read(i)).hexdigest(),
            })
    json.dump(out, sys.stdout, ensure_ascii=False)


if __name__ == "__main__":
    main(sys.argv[1])
