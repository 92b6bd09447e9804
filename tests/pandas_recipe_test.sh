#!/usr/bin/env bash
# Runs the pandas recipes of docs/spreadsheets-and-databases.md, as they
# stand, on k10's JSON Lines and CSV of records that k10 itself saved, and
# checks that a day-first date comes back as that day, that text stays text,
# that names such as 0042, =Ruth, +61, -x, @y and '=x come back as typed,
# and that both recipes give the same frames.
#   pandas_recipe_test.sh K10 PAGE FIXTURES
# Exits 77 (skipped) when no Python at hand has pandas.
set -euo pipefail
k10=$(realpath "$1")
page=$(realpath "$2")
fixtures=$(realpath "$3")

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

# Each export as JSON Lines and as CSV, in PATH.jsonl and PATH.csv.
export_both() {
  local path=$1
  shift
  "$k10" report "$@" --json --dates dmy >"$path.jsonl"
  "$k10" report "$@" --csv --dates dmy >"$path.csv"
}
export_both records
export_both caseload --clients
export_both pseudonymous --pseudonyms network.key 2>/dev/null
# Names that the CSV marks, and many clients: an unnamed record, a date that
# stays text, a name such as NA, a history.
cat "$fixtures/report_history.txt" "$fixtures/report_guarded_names.txt" >names.txt
export_both names names.txt
export_both names-caseload --clients names.txt
export_both names-history --client =Ruth +61 names.txt
export_both names-pseudonymous --clients --pseudonyms network.key names.txt 2>/dev/null

# A fenced block after a marker line of the page.
block() { sed -n "/tests\/pandas_recipe_test.sh $1/,/^\`\`\`\$/p" "$page" | sed '1,2d;$d'; }
block "runs this recipe as it stands" >recipe.py
block "runs this CSV recipe as it stands" >csv_recipe.py
grep -q "read_json" recipe.py || { echo "FAIL: no pandas recipe found in $page" >&2; exit 1; }
grep -q "read_csv" csv_recipe.py || { echo "FAIL: no pandas CSV recipe found in $page" >&2; exit 1; }
for command in 'k10 report --json --dates dmy > records.jsonl' \
  'k10 report --clients --json --dates dmy > caseload.jsonl' \
  'k10 report --csv --dates dmy > records.csv' 'k10 report --clients --csv --dates dmy > caseload.csv'; do
  grep -qF "$command" "$page" ||
    { echo "FAIL: the page no longer shows the commands this test runs: $command" >&2; exit 1; }
done

{
  cat recipe.py
  echo 'from_json = (records, caseload)'
  cat csv_recipe.py
  echo 'from_csv = (records, caseload)'
  cat
} >check.py <<'PY'

import datetime
import json

import pandas.testing

failures = []


def check(what, got, want):
    if got != want:
        failures.append(f"{what}: {got!r}, not {want!r}")


for form, (records, caseload) in (("JSON", from_json), ("CSV", from_csv)):
    def check_form(what, got, want):
        check(f"{form}: {what}", got, want)

    check_form("the dates as typed", list(records["date"]),
               ["03/04/2025", "13/05/2025", "01/02/2025"])
    check_form("their days", [day.date() for day in records["iso_date"]],
               [datetime.date(2025, 4, 3), datetime.date(2025, 5, 13), datetime.date(2025, 2, 1)])
    check_form("the first names", list(records["first_name"]), ["0042", "0042", "0107"])
    check_form("the last names", list(records["last_name"]), ["0017", "0017", "0003"])
    check_form("the totals", list(records["total"]), [20, 10, 40])
    check_form("a query by day", list(records[records["iso_date"] < "2025-04-01"]["record"]), [3])
    check_form("the caseload's first days",
               sorted(day.date() for day in caseload["first_iso_date"]),
               [datetime.date(2025, 2, 1), datetime.date(2025, 4, 3)])
    check_form("the caseload's latest dates as typed", sorted(caseload["latest_date"]),
               ["01/02/2025", "13/05/2025"])

raw = [json.loads(line)["client_id"] for line in open("pseudonymous.jsonl", encoding="utf-8")]
check("the client ids", list(read_k10("pseudonymous.jsonl")["client_id"]), raw)
check("the client ids from the CSV", list(read_k10_csv("pseudonymous.csv")["client_id"]), raw)

# The records of report_guarded_names.txt, after the 101 of report_history.txt.
typed = ["=Ruth +61", "-x @y", "'=x 'plain", "0042 O'Brien", "NA Null", "=Ruth +61", "0107 0017"]
for read, path in ((read_k10, "names.jsonl"), (read_k10_csv, "names.csv")):
    names = read(path)
    names = names[names["record"] > 101]
    check(f"{path}: the names as typed", list(names["first_name"] + " " + names["last_name"]), typed)
    check(f"{path}: a date as typed", list(names[names["first_name"] == "NA"]["date"]), ["-"])

# Both recipes give the same frame, for every export.
for path in ("records", "caseload", "pseudonymous", "names", "names-caseload", "names-history",
             "names-pseudonymous"):
    try:
        pandas.testing.assert_frame_equal(read_k10_csv(path + ".csv"), read_k10(path + ".jsonl"))
    except AssertionError as error:
        failures.append(f"{path}: the CSV's frame is not the JSON's: "
                        + " ".join(str(error).split()[:40]))

if failures:
    raise SystemExit("FAIL: " + "; ".join(failures))
print(f"the pandas recipes read {len(records)} records, 03/04/2025 as 3 April, alike")
PY
"$python" check.py
