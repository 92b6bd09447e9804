#!/usr/bin/env bash
# Runs the sqlite3 recipe of docs/spreadsheets-and-databases.md, as it stands,
# which loads both CSV forms,
# and checks that the columns hold numbers a query can compare, and that names
# such as 0042, =Ruth, +61, -x, @y and '=x (typed with the apostrophe) load
# as typed: every row as k10's JSON gives it.
#   sqlite_recipe_test.sh K10 PAGE FIXTURES
# Exits 77 (skipped) when sqlite3 is not installed.
set -euo pipefail
k10=$(realpath "$1")
page=$(realpath "$2")
fixtures=$(realpath "$3")
command -v sqlite3 >/dev/null || { echo "sqlite3 is not installed: skipped"; exit 77; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
cat "$fixtures/report_history.txt" "$fixtures/report_guarded_names.txt" >k10.txt
"$k10" report --csv --dates dmy >records.csv
"$k10" report --clients --csv --dates dmy >caseload.csv
"$k10" report --json --dates dmy >records.jsonl
"$k10" report --clients --json --dates dmy >caseload.jsonl

# The fenced block after the page's marker line.
sed -n '/tests\/sqlite_recipe_test.sh runs this recipe/,/^```$/p' "$page" |
  sed '1,2d;$d' >recipe.sql
grep -q "CREATE TABLE records" recipe.sql || { echo "FAIL: no recipe found in $page" >&2; exit 1; }
sqlite3 -bail k10.db <recipe.sql

query() { sqlite3 -bail k10.db "$1"; }
expected_records=$(($(wc -l <records.csv) - 1))
expected_clients=$(($(wc -l <caseload.csv) - 1))
expected_high=$(python3 -c "
import csv
rows = list(csv.DictReader(open('records.csv', encoding='utf-8', newline='')))
print(sum(int(r['total']) > 29 for r in rows))")
failures=0
check() {
  if [ "$2" != "$3" ]; then
    echo "FAIL: $1: $2, not $3" >&2
    failures=$((failures + 1))
  fi
}
check "records loaded" "$(query 'SELECT count(*) FROM records')" "$expected_records"
check "records with a total over 29" "$(query 'SELECT count(*) FROM records WHERE total > 29')" \
  "$expected_high"
check "types of record, total, k6, iso_date" \
  "$(query "SELECT DISTINCT typeof(record), typeof(total), typeof(k6), typeof(iso_date) FROM records WHERE record = 1")" \
  "integer|integer|integer|text"
# March2026, and dates typed as - and as '21/06/2025.
check "dates that stay text" "$(query "SELECT count(*) FROM records WHERE iso_date IS NULL")" 3
# The records of report_guarded_names.txt, after the 101 of report_history.txt.
check "names as typed" \
  "$(query "SELECT group_concat(first_name || ' ' || last_name, ', ') FROM (SELECT first_name,
    last_name FROM records WHERE record > 101 ORDER BY record)")" \
  "=Ruth +61, -x @y, '=x 'plain, 0042 O'Brien, NA Null, =Ruth +61, 0107 0017"
check "a query by a name as typed" \
  "$(query "SELECT count(*) FROM records WHERE first_name = '=Ruth' AND last_name = '+61'")" 2
check "dates as typed" \
  "$(query "SELECT group_concat(date, ' ') FROM (SELECT date FROM records
    WHERE first_name IN ('NA', '0107') ORDER BY record)")" \
  "- '21/06/2025"
check "the caseload's dates as typed" \
  "$(query "SELECT first_date || ' ' || latest_date FROM caseload WHERE first_name = 'NA'")" "- -"
check "every row as k10's JSON gives it" "$(python3 -c "
import json, sqlite3
db = sqlite3.connect('k10.db')
for table in ('records', 'caseload'):
    rows = db.execute(f'SELECT * FROM {table} ORDER BY rowid').fetchall()
    given = [tuple(json.loads(line).values()) for line in open(table + '.jsonl', encoding='utf-8')]
    wrong = [row for row, want in zip(rows, given) if row != want]
    print(f'{table}: {len(rows)} rows of {len(given)}, {len(wrong)} not as given', wrong[:2])
")" "records: $expected_records rows of $expected_records, 0 not as given []
caseload: $expected_clients rows of $expected_clients, 0 not as given []"
check "Ann Long's visits over 29, by date" \
  "$(query "SELECT count(*) FROM records WHERE first_name = 'Ann' AND last_name = 'Long' AND total > 29 AND iso_date BETWEEN '2021-01-01' AND '2025-12-31'")" \
  "$(python3 -c "
import csv
rows = csv.DictReader(open('records.csv', encoding='utf-8', newline=''))
print(sum(r['first_name'] == 'Ann' and r['last_name'] == 'Long' and int(r['total']) > 29 for r in rows))")"
check "clients with a rise" "$(query 'SELECT count(*) FROM caseload WHERE change > 0')" \
  "$(python3 -c "
import csv
rows = csv.DictReader(open('caseload.csv', encoding='utf-8', newline=''))
print(sum(r['change'] != '' and int(r['change']) > 0 for r in rows))")"
check "types of assessments, change" \
  "$(query "SELECT DISTINCT typeof(assessments), typeof(change) FROM caseload
    WHERE change IS NOT NULL")" "integer|integer"
# An episode of one assessment has no change, never a 0 that reads as stable.
check "no change with one assessment" \
  "$(query "SELECT count(*) FROM caseload WHERE (change IS NULL) <> (assessments < 2)")" 0
[ "$failures" -eq 0 ] || exit 1
echo "the sqlite3 recipe loads $expected_records records with typed columns"
