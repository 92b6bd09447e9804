#!/usr/bin/env bash
# Opens k10's CSV in LibreOffice Calc, headless, as
# docs/spreadsheets-and-databases.md says: UTF-8, commas only, and Text for
# each column the page's LibreOffice step names (the others Standard); then
# reads each sheet back, saved as xlsx, and checks that every column the page
# names keeps k10's text (a client code 0042 stays 0042, a date as typed
# stays that text, =Ruth keeps the mark k10 put before it), that no cell is
# a formula, that the numbers are numbers and each iso_date the day.
#   libreoffice_recipe_test.sh K10 PAGE FIXTURES
# Exits 77 (skipped) when LibreOffice is not installed.
set -euo pipefail
k10=$(realpath "$1")
page=$(realpath "$2")
fixtures=$(realpath "$3")
command -v soffice >/dev/null || { echo "LibreOffice is not installed: skipped"; exit 77; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
cat "$fixtures/report_history.txt" "$fixtures/report_guarded_names.txt" >k10.txt
"$k10" report --csv --dates dmy >records.csv
"$k10" report --clients --csv --dates dmy >caseload.csv
"$k10" report --client =Ruth +61 --csv --dates dmy >history.csv
"$k10" report --clients --csv --dates dmy --pseudonyms network.key >pseudonymous.csv 2>/dev/null

# The columns that the page's LibreOffice step sets to Text.
text_columns=$(python3 - "$page" <<'PY'
import re, sys
page = open(sys.argv[1], encoding="utf-8").read()
step = re.search(r"^- LibreOffice Calc:(.*?)^- ", page, re.S | re.M)
text = step and re.search(r"set to Text(.*?)\.\s", step.group(1), re.S)
print(" ".join(sorted(set(re.findall(r"`([a-z_]+)`", text.group(1))))) if text else "")
PY
)
[ -n "$text_columns" ] || { echo "FAIL: no LibreOffice step that sets columns to Text in $page" >&2; exit 1; }

# Each CSV opened with the page's settings: 44 a comma, 34 a quote, 76 UTF-8,
# from line 1, then each column's type: 2 Text, 1 Standard.
for name in records caseload history pseudonymous; do
  formats=$(head -n 1 "$name.csv" | tr -d '\r' | tr ',' '\n' |
    awk -v text=" $text_columns " '{ printf "%s%d/%d", (NR > 1 ? "/" : ""), NR, (index(text, " " $0 " ") ? 2 : 1) }')
  timeout 120 soffice "-env:UserInstallation=file://$work/profile" --headless --norestore \
    --infilter="CSV:44,34,76,1,$formats" --convert-to xlsx --outdir sheets "$name.csv" >/dev/null 2>&1
  [ -s "sheets/$name.xlsx" ] || { echo "FAIL: LibreOffice made no sheet of $name.csv" >&2; exit 1; }
done

python3 - $text_columns <<'PY'
import csv
import datetime
import re
import sys
import zipfile
import xml.etree.ElementTree as tree

text_columns = set(sys.argv[1:])
main = "{http://schemas.openxmlformats.org/spreadsheetml/2006/main}"
failures = []


def sheet(path):
    """The cells of an xlsx file's first sheet, by row and column from 0:
    ("text", value), ("number", value) or ("formula", its text)."""
    with zipfile.ZipFile(path) as book:
        strings = ["".join(t.text or "" for t in item.iter(main + "t"))
                   for item in tree.fromstring(book.read("xl/sharedStrings.xml"))]
        cells = {}
        for cell in tree.fromstring(book.read("xl/worksheets/sheet1.xml")).iter(main + "c"):
            letters, row = re.fullmatch(r"([A-Z]+)(\d+)", cell.get("r")).groups()
            column = 0
            for letter in letters:
                column = column * 26 + ord(letter) - ord("A") + 1
            value, formula = cell.find(main + "v"), cell.find(main + "f")
            if formula is not None:
                cells[int(row) - 1, column - 1] = ("formula", formula.text)
            elif cell.get("t") == "s":
                cells[int(row) - 1, column - 1] = ("text", strings[int(value.text)])
            elif value is not None:
                cells[int(row) - 1, column - 1] = ("number", float(value.text))
        return cells


def expected(column, text):
    """The cell a CSV field should give."""
    if text == "":
        return None
    if column in text_columns:
        return ("text", text)
    if column.endswith("iso_date"):
        day = datetime.date.fromisoformat(text)
        return ("number", float((day - datetime.date(1899, 12, 30)).days))
    if re.fullmatch(r"[+-]?[0-9]+", text):
        return ("number", float(text))
    return ("text", text)


named = {}  # the cells of each sheet's names, by the CSV's names
for name in ("records", "caseload", "history", "pseudonymous"):
    rows = list(csv.reader(open(f"{name}.csv", encoding="utf-8", newline="")))
    cells = sheet(f"sheets/{name}.xlsx")
    header = rows[0]
    wrong = [(header[column], rows[row][column], cells.get((row, column)))
             for row in range(1, len(rows)) for column in range(len(header))
             if cells.get((row, column)) != expected(header[column], rows[row][column])]
    if wrong:
        failures.append(f"{name}: {len(wrong)} cells not as the CSV has them, such as {wrong[:3]}")
    if name in ("records", "caseload"):
        first, last = header.index("first_name"), header.index("last_name")
        named[name] = {(rows[row][first], rows[row][last]): (cells.get((row, first)), cells.get((row, last)))
                       for row in range(1, len(rows))}

# A client code that looks like a number and names that look like formulas,
# as the CSV has them: the sheet shows what k10 wrote, the mark too, and runs
# nothing.
for first, last in (("0042", "O'Brien"), ("0107", "0017"), ("'=Ruth", "'+61"), ("'-x", "'@y"),
                    ("''=x", "''plain")):
    want = (("text", first), ("text", last))
    for name, shown in named.items():
        if shown.get((first, last)) != want:
            failures.append(f"{name}: the names {first} {last}: {shown.get((first, last))}, not {want}")

if failures:
    raise SystemExit("FAIL: " + "; ".join(failures))
print(f"LibreOffice keeps the text of {' '.join(sorted(text_columns))} as k10 wrote it")
PY
