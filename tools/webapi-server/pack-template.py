#!/usr/bin/python3
"""Packs one template workbook, kept in the repository as its XML parts so that a change reads in
a diff, into the .xlsx file the web API server hands out.

  pack-template.py PARTS_DIR OUT.xlsx

Every part must be well-formed XML (a broken part fails the build, not a download). The archive
is the same for the same parts: "[Content_Types].xml" first, the rest by name, one fixed time
stamp, so that its MD5 only changes with the parts.
"""
import os
import sys
import xml.etree.ElementTree as ET
import zipfile


def main(parts_dir, out_path):
    names = []
    for folder, _, files in os.walk(parts_dir):
        for f in files:
            names.append(os.path.relpath(os.path.join(folder, f), parts_dir).replace(os.sep, "/"))
    names.sort(key=lambda n: (n != "[Content_Types].xml", n))
    if not names or names[0] != "[Content_Types].xml":
        sys.exit("%s: no [Content_Types].xml" % parts_dir)
    temp = out_path + ".tmp"
    with zipfile.ZipFile(temp, "w", zipfile.ZIP_DEFLATED) as z:
        for name in names:
            with open(os.path.join(parts_dir, name), "rb") as f:
                data = f.read()
            try:
                ET.fromstring(data)
            except ET.ParseError as e:
                os.remove(temp) if os.path.exists(temp) else None
                sys.exit("%s/%s: %s" % (parts_dir, name, e))
            info = zipfile.ZipInfo(name, date_time=(2026, 1, 1, 0, 0, 0))
            info.compress_type = zipfile.ZIP_DEFLATED
            info.external_attr = 0o644 << 16
            z.writestr(info, data)
    os.replace(temp, out_path)


if __name__ == "__main__":
    if len(sys.argv) != 3:
        sys.exit("usage: pack-template.py PARTS_DIR OUT.xlsx")
    main(sys.argv[1], sys.argv[2])
