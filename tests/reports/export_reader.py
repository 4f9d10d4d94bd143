#!/usr/bin/env python3
"""Reads an exported file with Python's own readers and prints its cells.

usage: export_reader.py xml|xlsx|xlsx-texts|csv FILE [SEPARATOR]

Prints one JSON document (UTF-8): {"sheet": name, "rows": [[cell, ...], ...]}
where a text cell is a string and a number cell is a number.  CSV cells are
all strings (the file has no types); the sheet is "" for CSV.
"xlsx-texts" opens the workbook with openpyxl, checks every part of the
package against its checksum and prints {"numbers": [text, ...]}: the text
each number cell holds in the sheet, row by row, with openpyxl's value.
"""
import csv
import json
import re
import sys
import xml.etree.ElementTree as ET
import zipfile

SS = "urn:schemas-microsoft-com:office:spreadsheet"
MAIN = "http://schemas.openxmlformats.org/spreadsheetml/2006/main"


def read_xml(path):
    root = ET.parse(path).getroot()
    sheet = root.find("{%s}Worksheet" % SS)
    rows = []
    for row in sheet.find("{%s}Table" % SS).findall("{%s}Row" % SS):
        cells = []
        for cell in row.findall("{%s}Cell" % SS):
            data = cell.find("{%s}Data" % SS)
            kind = data.get("{%s}Type" % SS)
            text = data.text or ""
            cells.append(float(text) if kind == "Number" else text)
        rows.append(cells)
    return {"sheet": sheet.get("{%s}Name" % SS), "rows": rows}


def column_index(ref):
    letters = re.match(r"[A-Z]+", ref).group(0)
    n = 0
    for ch in letters:
        n = n * 26 + ord(ch) - ord("A") + 1
    return n - 1


def read_xlsx(path):
    z = zipfile.ZipFile(path)
    book = ET.fromstring(z.read("xl/workbook.xml"))
    name = book.find("{%s}sheets/{%s}sheet" % (MAIN, MAIN)).get("name")
    shared = []
    if "xl/sharedStrings.xml" in z.namelist():
        for si in ET.fromstring(z.read("xl/sharedStrings.xml")).findall("{%s}si" % MAIN):
            shared.append("".join(t.text or "" for t in si.iter("{%s}t" % MAIN)))
    sheet = ET.fromstring(z.read("xl/worksheets/sheet1.xml"))
    rows = []
    for row in sheet.iter("{%s}row" % MAIN):
        r = int(row.get("r")) - 1
        while len(rows) < r:
            rows.append([])
        cells = []
        for c in row.findall("{%s}c" % MAIN):
            i = column_index(c.get("r"))
            while len(cells) < i:
                cells.append(None)
            kind = c.get("t")
            if kind == "inlineStr":
                cells.append("".join(t.text or "" for t in c.iter("{%s}t" % MAIN)))
            elif kind == "s":
                cells.append(shared[int(c.find("{%s}v" % MAIN).text)])
            elif kind == "str":
                raise SystemExit("formula cell " + c.get("r"))
            else:
                if c.find("{%s}f" % MAIN) is not None:
                    raise SystemExit("formula cell " + c.get("r"))
                cells.append(float(c.find("{%s}v" % MAIN).text))
        rows.append(cells)
    return {"sheet": name, "rows": rows}


def read_csv(path, separator):
    with open(path, encoding="cp1250", newline="") as f:
        return {"sheet": "", "rows": [row for row in csv.reader(f, delimiter=separator)]}


def read_xlsx_texts(path):
    import openpyxl
    z = zipfile.ZipFile(path)
    bad = z.testzip()
    if bad is not None:
        raise SystemExit("damaged part " + bad)
    values = [c.value for row in openpyxl.load_workbook(path).active.iter_rows() for c in row
              if isinstance(c.value, (int, float))]
    sheet = ET.fromstring(z.read("xl/worksheets/sheet1.xml"))
    texts = [c.find("{%s}v" % MAIN).text for c in sheet.iter("{%s}c" % MAIN)
             if c.get("t") is None and c.find("{%s}v" % MAIN) is not None]
    return {"numbers": [[t, v] for t, v in zip(texts, values)]}


def main():
    kind, path = sys.argv[1], sys.argv[2]
    if kind == "xml":
        doc = read_xml(path)
    elif kind == "xlsx":
        doc = read_xlsx(path)
    elif kind == "xlsx-texts":
        doc = read_xlsx_texts(path)
    else:
        doc = read_csv(path, sys.argv[3] if len(sys.argv) > 3 else ",")
    sys.stdout.write(json.dumps(doc, ensure_ascii=False))


if __name__ == "__main__":
    main()
