#!/usr/bin/env bash
# Runs the PostgreSQL recipe for a network of clinics of
# docs/spreadsheets-and-databases.md, as it stands,
# against a real server: Debian's PostgreSQL on a cluster of its own in a
# temporary folder, started as an unprivileged user (nobody, when the test
# runs as root) with no TCP port, and stopped at the end. Checks that every
# row of k10's CSV loads, with integers and real dates where k10 writes them,
# and with each text as typed: every row as k10's JSON gives it, for clients
# named 0042, =Ruth, +61, -x, @y and '=x and dates typed as - and '21/06/2025.
#   postgres_recipe_test.sh K10 PAGE FIXTURES
# Exits 77 (skipped) when PostgreSQL is not installed.
set -euo pipefail
k10=$(realpath "$1")
page=$(realpath "$2")
fixtures=$(realpath "$3")
bin=$(ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -V | tail -n 1 || true)
[ -x "$bin/initdb" ] || { echo "PostgreSQL is not installed: skipped"; exit 77; }

as_server=()
if [ "$(id -u)" = 0 ]; then
  as_server=(setpriv --reuid=nobody --regid=nogroup --clear-groups)
  # Under /tmp, which nobody can reach, whatever TMPDIR says.
  work=$(mktemp -d /tmp/k10-postgres.XXXXXX)
else
  work=$(mktemp -d)
fi
chmod 755 "$work"
cluster="$work/cluster"
socket="$work/socket"
mkdir "$cluster" "$socket"
[ ${#as_server[@]} -eq 0 ] || chown nobody:nogroup "$cluster" "$socket"
stop_server() {
  "${as_server[@]}" "$bin/pg_ctl" -D "$cluster" -m fast -w stop >/dev/null 2>&1 || true
  rm -rf "$work"
}
trap stop_server EXIT
"${as_server[@]}" "$bin/initdb" -D "$cluster" -U k10 --auth=trust -E UTF8 --no-locale >/dev/null
"${as_server[@]}" "$bin/pg_ctl" -D "$cluster" -l "$socket/server.log" -w \
  -o "-c listen_addresses='' -k $socket" start >/dev/null
export PGHOST=$socket PGUSER=k10 PGDATABASE=postgres
# psql from the same release as the server.
PATH="$bin:$PATH"

cd "$work"
mkdir north south
cp "$fixtures/report_history.txt" north/k10.txt
cp "$fixtures/report_caseload.txt" north/desk2.txt
cp "$fixtures/report_records.txt" south/k10.txt
cp "$fixtures/report_guarded_names.txt" south/names.txt
k10() { "$k10" "$@"; }
# A desk with a void: its voids file is among north/*.txt, read as voids.
(cd north && "$k10" void --client Twenty Visits --date 9/3/2026 --reason "entered in error" >/dev/null)
[ -s north/k10-voids.txt ] || { echo "FAIL: no voids file made in north" >&2; exit 1; }

# A fenced block after a marker line of the page.
block() {
  sed -n "/tests\/postgres_recipe_test.sh $1/,/^\`\`\`\$/p" "$page" | sed '1,2d;$d'
}
block "runs this recipe as it stands" >network.sql
block "runs these queries" >queries.sql
block "runs these commands as they stand" >commands.sh
grep -q "CREATE TABLE assessments" network.sql || { echo "FAIL: no recipe in $page" >&2; exit 1; }
grep -q "psql" commands.sh || { echo "FAIL: no commands in $page" >&2; exit 1; }
# The exports' notices (a key made, dates no day) are k10's to tell, not failures.
source ./commands.sh 2>exports.log
psql -v ON_ERROR_STOP=1 -q -f queries.sql >answers.txt

query() { psql -v ON_ERROR_STOP=1 -At -c "$1"; }
from_csv() {
  python3 - "$@" <<'PY'
import csv, sys
what, path = sys.argv[1], sys.argv[2]
rows = list(csv.DictReader(open(path, encoding="utf-8", newline="")))
if what == "rows": print(len(rows))
if what == "total": print(sum(int(r["total"]) for r in rows))
if what == "no_day": print(sum(r["iso_date"] == "" for r in rows))
if what == "rises": print(sum(r["change"] != "" and int(r["change"]) > 0 for r in rows))
PY
}
failures=0
check() {
  if [ "$2" != "$3" ]; then
    echo "FAIL: $1: $2, not $3" >&2
    failures=$((failures + 1))
  fi
}
for site in north south; do
  check "$site: assessments" "$(query "SELECT count(*) FROM assessments WHERE site = '$site'")" \
    "$(from_csv rows "$site-assessments.csv")"
  check "$site: sum of totals" \
    "$(query "SELECT sum(total) FROM assessments WHERE site = '$site'")" \
    "$(from_csv total "$site-assessments.csv")"
  check "$site: dates that stay text" \
    "$(query "SELECT count(*) FROM assessments WHERE site = '$site' AND iso_date IS NULL")" \
    "$(from_csv no_day "$site-assessments.csv")"
  check "$site: clients" "$(query "SELECT count(*) FROM caseload WHERE site = '$site'")" \
    "$(from_csv rows "$site-caseload.csv")"
  check "$site: clients with a rise" \
    "$(query "SELECT count(*) FROM caseload WHERE site = '$site' AND change > 0")" \
    "$(from_csv rises "$site-caseload.csv")"
done
# The voids file among north/*.txt is no record file: nothing damaged, and
# north's desks keep their places among its two record files.
check "north: the voids file is told as such" \
  "$(grep -c "voids file 1 of 1: its lines are voids, not records" exports.log)" 2
check "north: nothing read as damage" "$(grep -c damaged exports.log || true)" 0
check "north: the desks' sources" \
  "$(query "SELECT string_agg(DISTINCT source, ', ') FROM assessments WHERE site = 'north'")" \
  "file 1 of 2, file 2 of 2"
check "column types" "$(query "SELECT string_agg(column_name || ' ' || data_type, ', ' ORDER BY column_name)
  FROM information_schema.columns WHERE table_name = 'assessments'
  AND column_name IN ('client_id', 'iso_date', 'k6', 'source', 'total')")" \
  "client_id text, iso_date date, k6 integer, source text, total integer"
check "the network's ids, not its names" \
  "$(query "SELECT count(*) FROM assessments WHERE client_id !~ '^[0-9a-f]{16}$'")" 0
check "a record with no name is no client" \
  "$(query "SELECT count(*) FROM assessments WHERE client_id IS NULL")" 1
# Ann Lee is seen at both sites, in one stretch of care: each site's caseload
# has her, and the network counts her one episode once.
check "a client seen at two sites is in both caseloads" \
  "$(query "SELECT count(*) FROM (SELECT client_id FROM caseload WHERE client_id IS NOT NULL
    GROUP BY client_id HAVING count(DISTINCT site) = 2) AS both_sites")" 1
check "and counts once for an episode across the network" \
  "$(query "SELECT count(*), sum(assessments) FROM network_episodes WHERE client_id IN (
    SELECT client_id FROM caseload GROUP BY client_id HAVING count(DISTINCT site) = 2)")" "1|11"
check "every dated assessment of a client is in one of the network's episodes" \
  "$(query "SELECT sum(assessments) FROM network_episodes")" \
  "$(query "SELECT count(*) FROM assessments WHERE client_id IS NOT NULL AND iso_date IS NOT NULL")"
# An episode of one assessment has no change, in each site's caseload and
# across the network alike.
check "no change with one assessment, in the caseloads" \
  "$(query "SELECT count(*) FROM caseload WHERE (change IS NULL) <> (assessments < 2)")" 0
check "nor across the network" \
  "$(query "SELECT count(*) FROM network_episodes WHERE (change IS NULL) <> (assessments < 2)")" 0
grep -q "episodes" answers.txt || { echo "FAIL: no outcomes across the network" >&2; failures=$((failures + 1)); }
check "a client's days between visits, by date arithmetic" \
  "$(query "SELECT count(*) FROM assessments a JOIN assessments b USING (site, client_id)
    WHERE b.iso_date - a.iso_date = 31 AND a.iso_date = DATE '2021-01-13'")" 1
# Each table as k10's JSON gives its rows, an empty text loading as NULL.
for site in north south; do
  k10 report --json --dates dmy --pseudonyms network.key $site/*.txt >$site-assessments.jsonl
  k10 report --clients --json --dates dmy --pseudonyms network.key $site/*.txt >$site-caseload.jsonl
  for table in assessments caseload; do
    query "SELECT row_to_json(t) FROM (SELECT * FROM $table WHERE site = '$site') AS t" >$site-$table.db.jsonl
    check "$site: $table as k10's JSON gives them" "$(python3 - $site-$table.db.jsonl $site-$table.jsonl <<'PY'
import collections, json, sys
def rows(path):
    for line in open(path, encoding="utf-8"):
        row = {key: None if value == "" else value for key, value in json.loads(line).items()}
        row.pop("site", None)
        yield json.dumps(row, sort_keys=True)
loaded, given = collections.Counter(rows(sys.argv[1])), collections.Counter(rows(sys.argv[2]))
wrong = list((loaded - given).elements())
print(sum(loaded.values()), "rows of", sum(given.values()), len(wrong), "not as given", wrong[:1])
PY
)" "$(wc -l <$site-$table.jsonl) rows of $(wc -l <$site-$table.jsonl) 0 not as given []"
  done
done
check "dates as typed" "$(query "SELECT string_agg(date, ' ' ORDER BY date) FROM assessments
  WHERE site = 'south' AND iso_date IS NULL")" "'21/06/2025 -"
grep -q "improvement" answers.txt || { echo "FAIL: the queries found no outcome" >&2; failures=$((failures + 1)); }
[ "$failures" -eq 0 ] || exit 1
echo "the PostgreSQL recipe loads $(query 'SELECT count(*) FROM assessments') assessments of two sites with typed columns"
