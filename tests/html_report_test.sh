#!/usr/bin/env bash
# Opens the HTML reports of k10 in a real browser (headless Chromium): each
# page loads from a file with nothing else to fetch and no script, shows one
# chart point per assessment and names with markup in them as text, prints to
# at most two pages for eight assessments, and draws something; then checks
# the pages as readers and printers meet them (tests/browser/check_pages.mjs).
#   html_report_test.sh K10 FIXTURES
# Exits 77 (skipped) when Chromium is not installed, or when the checks of
# tests/browser cannot run (no node, no pdftotext, or no `npm ci` there).
set -euo pipefail
k10=$(realpath "$1")
fixtures=$(realpath "$2")
browser=$(command -v chromium || command -v chromium-browser || true)
[ -n "$browser" ] || { echo "chromium is not installed: skipped"; exit 77; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp "$fixtures/report_caseload.txt" "$work/k10.txt"
cd "$work"
"$k10" report --client ann lee --html >ann.html
"$k10" report --client '<script>alert(1)</script>' '"><img/src=x/onerror=alert(2)>' --html >markup.html
"$k10" report --clients --html >clients.html

chrome() {
  # As the machine's own checks start it: no sandbox for root, and nothing
  # that reaches for the network.
  timeout 120 "$browser" --headless --no-sandbox --disable-gpu --disable-quic --no-first-run \
    --disable-background-networking --disable-component-update --disable-sync \
    --user-data-dir="$work/profile" --enable-logging=stderr --v=0 "$@"
}

failures=0
for page in ann markup clients; do
  chrome --dump-dom "file://$work/$page.html" >"$page.dom" 2>"$page.log"
  chrome --print-to-pdf="$work/$page.pdf" --no-pdf-header-footer "file://$work/$page.html" \
    >/dev/null 2>>"$page.log"
  chrome --screenshot="$work/$page.png" --window-size=900,1300 --hide-scrollbars \
    "file://$work/$page.html" >/dev/null 2>>"$page.log"
  expected_points=$(case $page in ann) echo 8 ;; markup) echo 2 ;; clients) echo 0 ;; esac)
  python3 - "$page" "$expected_points" <<'PY' || failures=$((failures + 1))
import re, struct, sys, zlib
from html.parser import HTMLParser

page, expected_points = sys.argv[1], int(sys.argv[2])
problems = []

class Page(HTMLParser):
    def __init__(self):
        super().__init__()
        self.tags, self.points, self.text, self.chart = [], 0, [], None
    def handle_starttag(self, tag, attrs):
        self.tags.append(tag)
        attrs = dict(attrs)
        if tag == "svg":
            self.chart = (attrs.get("class") or "").split()
        # The chart for a page or a desk; the one for a phone has the same points.
        if tag == "circle" and "point" in (attrs.get("class") or "").split() and "wide" in self.chart:
            self.points += 1
        for name, value in attrs.items():
            if name.startswith("on") or (name in ("src", "href") and value):
                problems.append(f"attribute {name}={value!r} on <{tag}>")
    def handle_data(self, data):
        self.text.append(data)

dom = Page()
dom.feed(open(f"{page}.dom", encoding="utf-8").read())
text = "".join(dom.text)
for tag in ("script", "img", "link", "iframe", "object", "embed"):
    if tag in dom.tags:
        problems.append(f"a <{tag}> element")
if "url(" in text:
    problems.append("a style that fetches something")
if dom.points != expected_points:
    problems.append(f"{dom.points} chart points, not {expected_points}")
if page in ("markup", "clients"):
    for name in ("<script>alert(1)</script>", '"><img/src=x/onerror=alert(2)>'):
        if name not in text:
            problems.append(f"the name {name} is not shown as text")

log = open(f"{page}.log", encoding="utf-8", errors="replace").read()
for line in log.splitlines():
    if "CONSOLE" in line or "Failed to load" in line or "Uncaught" in line:
        problems.append(f"the browser said: {line.strip()}")

pdf = open(f"{page}.pdf", "rb").read()
pages = len(re.findall(rb"/Type\s*/Page(?![s\w])", pdf))
if not 1 <= pages <= 2:
    problems.append(f"{pages} printed pages")

# The screenshot: a PNG whose pixels are not all alike.
png = open(f"{page}.png", "rb").read()
if png[:8] != b"\x89PNG\r\n\x1a\n":
    problems.append("the screenshot is no PNG")
else:
    at, data = 8, b""
    while at < len(png):
        length, kind = struct.unpack(">I4s", png[at:at + 8])
        if kind == b"IDAT":
            data += png[at + 8:at + 8 + length]
        at += 12 + length
    pixels = zlib.decompress(data)
    if len(set(pixels)) < 16 or pixels.count(255) > 0.99 * len(pixels):
        problems.append("the screenshot is blank")

for problem in problems:
    print(f"FAIL: {page}.html: {problem}", file=sys.stderr)
print(f"{page}.html: {dom.points} points, {pages} pages" + (" ok" if not problems else ""))
sys.exit(1 if problems else 0)
PY
done

# Long histories, long names and names written right to left, checked by
# axe-core, on printed A4 and Letter pages, and for the grey of the zones
# (tests/browser/check_pages.mjs, with the npm packages `npm ci` installs in
# tests/browser).
browser_checks=$(dirname "$fixtures")/browser
if [ -d "$browser_checks/node_modules/puppeteer-core" ] && command -v node >/dev/null &&
  command -v pdftotext >/dev/null; then
  cp "$fixtures/report_history.txt" "$work/k10.txt"
  long_name=L$(printf 'o%.0s' $(seq 197))ng
  "$k10" report --client one visits --html >history-1.html
  "$k10" report --client eight visits --html >history-8.html
  "$k10" report --client twenty visits --html >history-20.html
  "$k10" report --client ann long --html >history-60.html
  "$k10" report --client text date --html >history-text-dates.html
  "$k10" report --client "$long_name" name --html >history-long-name.html
  "$k10" report --client $'\u05e9\u05e8\u05d4' $'\u05db\u05d4\u05df' --html >history-rtl.html
  "$k10" report --clients --html >caseload-long-names.html
  # Names as the interview stores them: wide characters, a letter with 199
  # combining marks, letters with accents.
  mkdir names
  marks=a$(printf '\u0301%.0s' $(seq 199))
  while IFS='|' read -r first last date answer; do
    printf '%s\n%s\n%s\n' "$first" "$last" "$date" >answers
    for _ in 1 2 3 4 5 6 7 8 9 10; do echo "$answer" >>answers; done
    (cd names && "$k10" <../answers >/dev/null)
  done <<NAMES
Zoë|Müller|01/02/2026|3
Zoë|Müller|01/09/2026|5
小明|王|02/02/2026|2
小明|王|02/05/2026|4
Peter|Anderson|05/02/2026|3
Ruth|Jackson|06/02/2026|4
Ali|Mohammed|07/02/2026|5
Hans|MÜLLER|08/02/2026|2
Hans|MÜLLER|08/03/2026|3
$marks|Marks|03/02/2026|4
$long_name|name|04/02/2026|3
Hugh|Featherstonehaugh|20/11/2026|4
Gone|Longago|04/03/2025|3
NAMES
  (cd names && "$k10" report --clients --html --dates dmy --as-of 2026-12-01 >../caseload-names.html &&
    "$k10" report --client Zoë Müller --html --dates dmy >../history-names.html &&
    "$k10" report --client 小明 王 --html --dates dmy >../history-cjk.html)
  K10_CHROMIUM=$browser node "$browser_checks/check_pages.mjs" "$work" \
    ann.html clients.html history-1.html history-8.html history-20.html history-60.html \
    history-text-dates.html history-long-name.html history-rtl.html caseload-long-names.html \
    caseload-names.html history-names.html history-cjk.html ||
    failures=$((failures + 1))
else
  skipped="the axe-core and print checks need node, pdftotext and 'npm ci' in tests/browser (tools/setup.sh tests)"
fi

[ "$failures" -eq 0 ] || { echo "$failures pages failed" >&2; exit 1; }
# Part of the checks could not run: the test is skipped, not passed.
if [ -n "${skipped:-}" ]; then
  echo "$skipped: skipped"
  exit 77
fi
