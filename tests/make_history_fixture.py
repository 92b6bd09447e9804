#!/usr/bin/env python3
"""Writes the record files behind the golden files of long histories, with the
built k10 itself:  tests/make_history_fixture.py build/k10 tests/fixtures

report_history.txt, day first: Ann Long seen monthly for five years (60
assessments, one form entered late), clients with 1, 8 and 20 assessments,
one with ISO dates, one with a date stored as text, names that sort by
accent and number, a name of 200 characters and one written right to left.
report_history_mdy.txt: the same kind of dates, month first.
"""
import os
import subprocess
import sys
import tempfile

K10, OUT = os.path.abspath(sys.argv[1]), sys.argv[2]


def answers(seed, count=10):
    values = []
    for i in range(count):
        seed = (seed * 1103515245 + 12345) % (1 << 31)
        values.append(str((seed >> 16) % 5 + 1))
    return " ".join(values)


def write(path, visits):
    with tempfile.TemporaryDirectory() as work:
        for first, last, date, replies in visits:
            run = subprocess.run([K10], input=f"{first}\n{last}\n{date}\n{replies}\n".encode(),
                                 cwd=work, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
            if run.returncode != 0:
                sys.exit(f"k10 refused {first} {last} {date}: {run.stderr.decode()}")
        data = open(os.path.join(work, "k10.txt"), "rb").read()
    return data


def day_first():
    visits = []
    # Ann Long: the 13th of every month from 2021 to 2025, her totals falling
    # and rising again; the form of November 2025 is entered after December's.
    months = [(year, month) for year in range(2021, 2026) for month in range(1, 13)]
    late = (2025, 11)
    for n, (year, month) in enumerate(months):
        if (year, month) == late:
            continue
        visits.append(("Ann", "Long", f"13/{month:02d}/{year}", answers(n)))
        if (year, month) == (2025, 12):
            visits.append(("Ann", "Long", f"13/{late[1]:02d}/{late[0]}", answers(99)))
    for count, name in ((1, "One"), (8, "Eight"), (20, "Twenty")):
        for n in range(count):
            visits.append((name, "Visits", f"{n % 28 + 1}/{n // 28 % 12 + 3}/2026", answers(n + count)))
    for n, date in enumerate(("2026-01-05", "2026-01-07", "2026-06-20", "2026-06-21")):
        visits.append(("Iso", "Dates", date, answers(n + 7)))
    for first, last in (("Zola", "P49"), ("Zola", "P5"), ("Ann", "\u00c1balos"), ("Ann", "Zola")):
        visits.append((first, last, "20/03/2026", answers(len(last))))
    visits.append(("L" + "o" * 197 + "ng", "Name", "21/03/2026", answers(3)))
    visits.append(("\u05e9\u05e8\u05d4", "\u05db\u05d4\u05df", "22/03/2026", answers(4)))
    visits.append(("Text", "Date", "23/03/2026", answers(5)))
    visits.append(("Text", "Date", "24/03/2026", answers(6)))
    data = write("report_history.txt", visits)
    # An older record whose date is text, as records were before dates were checked.
    data = data.replace(b"TODAYS DATE:  24/03/2026", b"TODAYS DATE:  March2026", 1)
    return data


def month_first():
    visits = [("Mo", "First", date, answers(n)) for n, date in
              enumerate(("12/25/2025", "01/02/2026", "03/01/2026", "02/14/2026"))]
    return write("report_history_mdy.txt", visits)


open(os.path.join(OUT, "report_history.txt"), "wb").write(day_first())
open(os.path.join(OUT, "report_history_mdy.txt"), "wb").write(month_first())
