#!/usr/bin/env bash
# Runs the pandas recipe of docs/spreadsheets-and-databases.md, as it stands,
# on k10's JSON Lines of records that k10 itself saved, and checks that a
# day-first date comes back as that day and that text stays text.
#   pandas_recipe_test.sh K10 PAGE
# Exits 77 (skipped) when no Python at hand has pandas.
set -euo pipefail
k10=$(realpath "$1")
page=$(realpath "$2")

python=
for candidate in python3 /usr/bin/python3; do
  if "$candidate" -c 'import pandas' 2>/dev/null; then
    python=$candidate
    break
  fi
done
[ -n "$python" ] || { echo "pandas is not installed: skipped"; exit 77; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"

# Clients known by codes alone, so that every name looks like a number, and
# 03/04/2025, which is 3 April read day first and 4 March read month first.
for assessment in "0042 0017 03/04/2025 3 1 2 4 1 2 1 2 3 1" \
  "0042 0017 13/05/2025 1 1 1 1 1 1 1 1 1 1" \
  "0107 0003 01/02/2025 4 4 4 4 4 4 4 4 4 4"; do
  echo "$assessment" | "$k10" >/dev/null
done
"$k10" report --json --dates dmy >records.jsonl
"$k10" report --clients --json --dates dmy >caseload.jsonl
"$k10" report --json --dates dmy --pseudonyms network.key >pseudonymous.jsonl 2>/dev/null

# The fenced block after the page's marker line.
sed -n '/tests\/pandas_recipe_test.sh runs this recipe/,/^```$/p' "$page" | sed '1,2d;$d' >recipe.py
grep -q "read_json" recipe.py || { echo "FAIL: no pandas recipe found in $page" >&2; exit 1; }
grep -qF 'k10 report --json --dates dmy > records.jsonl' "$page" &&
  grep -qF 'k10 report --clients --json --dates dmy > caseload.jsonl' "$page" ||
  { echo "FAIL: the page no longer shows the commands this test runs" >&2; exit 1; }

cat recipe.py - >check.py <<'PY'

import datetime
import json

failures = []


def check(what, got, want):
    if got != want:
        failures.append(f"{what}: {got!r}, not {want!r}")


check("the dates as typed", list(records["date"]), ["03/04/2025", "13/05/2025", "01/02/2025"])
check("their days", [day.date() for day in records["iso_date"]],
      [datetime.date(2025, 4, 3), datetime.date(2025, 5, 13), datetime.date(2025, 2, 1)])
check("the first names", list(records["first_name"]), ["0042", "0042", "0107"])
check("the last names", list(records["last_name"]), ["0017", "0017", "0003"])
check("the totals", list(records["total"]), [20, 10, 40])
check("a query by day", list(records[records["iso_date"] < "2025-04-01"]["record"]), [3])
check("the caseload's first days",
      sorted(day.date() for day in caseload["first_iso_date"]),
      [datetime.date(2025, 2, 1), datetime.date(2025, 4, 3)])
check("the caseload's latest dates as typed", sorted(caseload["latest_date"]),
      ["01/02/2025", "13/05/2025"])

raw = [json.loads(line)["client_id"] for line in open("pseudonymous.jsonl", encoding="utf-8")]
check("the client ids", list(read_k10("pseudonymous.jsonl")["client_id"]), raw)

if failures:
    raise SystemExit("FAIL: " + "; ".join(failures))
print(f"the pandas recipe reads {len(records)} records, 03/04/2025 as 3 April")
PY
"$python" check.py
