#!/usr/bin/env python3
"""Checks that the README and the pages under docs/ say what k10 does.

  docs_test.py SOURCE K10

- every relative link names a file that exists, and a heading of it when the
  link names one;
- every section of the README that k10's messages send a reader to is there;
- every installer named is of the version that the build makes;
- every example session `$ k10 report ...` prints what the page shows, on
  the records of tests/fixtures/report_records.txt as k10.txt, on 2026-12-14;
- the README's assessment is what k10 shows for the answers that its piped
  command gives, and the record on docs/record-format.md is what it saves.
"""
import os
import re
import shlex
import subprocess
import sys
import tempfile
from pathlib import Path

SOURCE = Path(sys.argv[1]).resolve()
K10 = str(Path(sys.argv[2]).resolve())
PAGES = [SOURCE / "README.md"] + sorted((SOURCE / "docs").glob("*.md"))
# 2026-12-14, 09:30 UTC: the day the examples' caseload counts to.
EXAMPLE_DAY = "1797240600"
failures = []


def fail(message):
    failures.append(message)


def blocks(text):
    """The indented code blocks of a page: lists of lines, the indent taken off."""
    found, current, previous_blank = [], None, True
    for line in text.split("\n") + [""]:
        if current is not None and (line.startswith("    ") or line == ""):
            current.append(line[4:])
            continue
        if current is not None:
            while current and current[-1] == "":
                current.pop()
            found.append(current)
            current = None
        if line.startswith("    ") and previous_blank and not line.lstrip().startswith("- "):
            current = [line[4:]]
        previous_blank = line.strip() == ""
    return found


def prose(text):
    """The page without its code: fenced and indented blocks and code spans."""
    text = re.sub(r"^```.*?^```$", "", text, flags=re.M | re.S)
    text = re.sub(r"`[^`]*`", "", text)
    return "\n".join(line for line in text.split("\n") if not line.startswith("    "))


def slug(heading):
    """The anchor a heading gets where the pages are read (GitHub's rule)."""
    heading = re.sub(r"[^\w\- ]", "", heading.strip().lower())
    return heading.replace(" ", "-")


def anchors(page):
    seen, result = {}, set()
    for heading in re.findall(r"^#+ (.+)$", prose(page.read_text(encoding="utf-8")), flags=re.M):
        base = slug(heading)
        name = base if base not in seen else f"{base}-{seen[base]}"
        seen[base] = seen.get(base, 0) + 1
        result.add(name)
    return result


def check_links():
    for page in PAGES:
        for target in re.findall(r"\]\(([^)\s]+)\)", prose(page.read_text(encoding="utf-8"))):
            if re.match(r"[a-z]+:", target):
                continue
            path, _, anchor = target.partition("#")
            linked = (page.parent / path).resolve() if path else page
            name = f"{page.relative_to(SOURCE)}: {target}"
            if not linked.exists():
                fail(f"{name} names no file")
            elif anchor and linked.suffix == ".md" and anchor not in anchors(linked):
                fail(f"{name} names no heading of {linked.relative_to(SOURCE)}")


def check_sections_named_by_messages():
    readme = anchors(SOURCE / "README.md")
    for source in sorted(SOURCE.rglob("*.cc")):
        if source.relative_to(SOURCE).parts[0].startswith(("build", ".")):
            continue
        text = source.read_text(encoding="utf-8")
        for section in re.findall(r'see \\"([^"\\]+)\\" in the README', text):
            if slug(section) not in readme:
                fail(f"{source.relative_to(SOURCE)} sends readers to \"{section}\", "
                     "which the README does not have")


def check_installer_versions():
    cmake = (SOURCE / "CMakeLists.txt").read_text(encoding="utf-8")
    version = re.search(r"project\(k10 VERSION (\S+)", cmake).group(1)
    for page in PAGES:
        for named in re.findall(r"k10-([0-9.]+)-win(?:32|64)\.msi", page.read_text(encoding="utf-8")):
            if named != version:
                fail(f"{page.relative_to(SOURCE)} names the installer of version {named}, not {version}")


def run(args, cwd, stdin=""):
    env = dict(os.environ, SOURCE_DATE_EPOCH=EXAMPLE_DAY)
    return subprocess.run([K10] + args, cwd=cwd, input=stdin.encode(), env=env,
                          stdout=subprocess.PIPE, stderr=subprocess.PIPE, check=False)


def check_report_examples():
    shown = 0
    records = (SOURCE / "tests/fixtures/report_records.txt").read_bytes()
    for page in PAGES:
        for block in blocks(page.read_text(encoding="utf-8")):
            if not block[0].startswith("$ k10 report"):
                continue
            shown += 1
            with tempfile.TemporaryDirectory() as folder:
                Path(folder, "k10.txt").write_bytes(records)
                result = run(shlex.split(block[0])[2:], folder)
            want = "\n".join(block[1:]) + "\n"
            got = result.stdout.decode("utf-8", "replace")
            if result.returncode != 0 or got != want:
                fail(f"{page.relative_to(SOURCE)}: `{block[0][2:]}` (status "
                     f"{result.returncode}) prints\n{got}\nnot\n{want}")
    if shown < 3:
        fail(f"only {shown} example sessions of k10 report found")


def ends(text):
    """The lines of a text without the blanks that end them, nor empty last lines."""
    lines = [line.rstrip() for line in text.split("\n")]
    while lines and lines[-1] == "":
        lines.pop()
    return lines


def check_assessment():
    readme = (SOURCE / "README.md").read_text(encoding="utf-8")
    piped = re.search(r'^    echo "(.+)" \| k10$', readme, flags=re.M)
    found = blocks(readme)
    session = next((i for i, block in enumerate(found) if block[0] == "$ k10"), None)
    if piped is None or session is None or session + 1 >= len(found):
        fail("the README shows no session of k10 and no piped assessment")
        return
    with tempfile.TemporaryDirectory() as folder:
        result = run([], folder, piped.group(1) + "\n")
        record = Path(folder, "k10.txt").read_text(encoding="utf-8") if result.returncode == 0 else ""
    shown = ends(result.stdout.decode("utf-8"))
    # At a terminal the typed replies stand on lines of their own, which a
    # pipe does not echo.
    replies = piped.group(1).split()
    opening = [line for line in found[session][1:] if line not in replies[:4]]
    closing = found[session + 1]
    if result.returncode != 0 or shown[: len(opening)] != opening:
        fail("the README's session does not begin as k10 does for " + piped.group(1))
    if shown[-len(closing) :] != closing:
        fail("the README's session does not end as k10 does for " + piped.group(1))
    page = (SOURCE / "docs/record-format.md").read_text(encoding="utf-8")
    first = next((block for block in blocks(page) if block[0].startswith("FIRST NAME:")), None)
    last = next((block for block in blocks(page) if block[0].startswith("Q10 Answer:")), None)
    saved = ends(record)
    if first is None or saved[: len(first)] != first:
        fail("docs/record-format.md does not show the start of the record k10 saves")
    if last is None or saved[-len(last) :] != last:
        fail("docs/record-format.md does not show the end of the record k10 saves")


check_links()
check_sections_named_by_messages()
check_installer_versions()
check_report_examples()
check_assessment()
for failure in failures:
    print("FAIL:", failure, file=sys.stderr)
sys.exit(1 if failures else 0)
