#!/usr/bin/env python3
"""Times every view of `k10 report` on a record file of about 200 MB against
`wc -l`, `read_floor` and `read_records` on the same file, and shows each
view's peak memory.

The views: the CSV of the records (as it is, when the file's own dates tell
the order of day and month, and with `--dates dmy`), the text table, and the
caseload in text and in CSV. `read_floor` only reads the file and looks once
at every byte: no reader of records can cost less. `read_records` parses
every record with the report's own reader and shows them to no view: what
the reading costs before any view does its work. Every command writes to a
pipe that this script drains, and the time compared is the CPU time the
command itself used (user plus system). The commands take turns, round after
round, so that a machine that speeds up or slows down during the run weighs on
all of them alike; each ratio is the median of its ratios to wc -l (or to
read_floor) in the same round.

Targets: every view at most 1.4 times the CPU time of wc -l; the peak memory
of every view at most 64 MiB on a file of 1 GiB (made only with --peak-gb 1,
as it takes a minute and a gigabyte of disk).

Usage: bench/report_bench.py [BUILD] [--megabytes N] [--rounds N] [--peak-gb N]
"""
import argparse
import os
import statistics
import subprocess
import sys
import tempfile

TARGET_RATIO = 1.4
TARGET_PEAK_MIB = 64

VIEWS = {
    "k10 report --csv": ["--csv"],
    "k10 report --csv --dates dmy": ["--csv", "--dates", "dmy"],
    "k10 report": [],
    "k10 report --clients": ["--clients"],
    "k10 report --clients --csv": ["--clients", "--csv"],
}


def cpu_seconds(command):
    """Runs `command` with its output drained from a pipe: the CPU seconds it used."""
    child = subprocess.Popen(command, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
    while child.stdout.read(1 << 16):
        pass
    child.stdout.close()
    _, status, usage = os.wait4(child.pid, 0)
    if os.waitstatus_to_exitcode(status) != 0:
        sys.exit(f"{' '.join(command)} failed")
    return usage.ru_utime + usage.ru_stime


def peak_memory_mib(command):
    """The command's own peak memory. A child's peak as Python's wait4 sees it
    includes this Python process, from before the child's exec, so GNU time
    (Debian's package "time") measures it from a small process."""
    if not os.path.exists("/usr/bin/time"):
        return None
    with tempfile.TemporaryFile() as sink:
        result = subprocess.run(["/usr/bin/time", "-f", "%M", *command], stdout=sink,
                                stderr=subprocess.PIPE, check=True, text=True)
    return int(result.stderr.strip().splitlines()[-1]) / 1024


def make_records(build, path, megabytes):
    subprocess.run([os.path.join(build, "make_records"), path, str(megabytes)], check=True)
    return os.path.getsize(path) / (1 << 20)


def peaks(k10, records):
    return {name: peak_memory_mib([k10, "report", *form, records]) for name, form in VIEWS.items()}


def show_peak(peak):
    return "unknown" if peak is None else f"{peak:.1f} MiB"


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("build", nargs="?", default="build-release")
    parser.add_argument("--megabytes", type=int, default=200)
    parser.add_argument("--rounds", type=int, default=7)
    parser.add_argument("--peak-gb", type=int, default=0,
                        help="also measure peak memory on a file of this many GiB")
    args = parser.parse_args()
    build = os.path.abspath(args.build)
    k10 = os.path.join(build, "k10")
    with tempfile.TemporaryDirectory() as work:
        records = os.path.join(work, "k10.txt")
        size = make_records(build, records, args.megabytes)
        commands = {"wc -l": ["wc", "-l", records],
                    "read_floor": [os.path.join(build, "read_floor"), records],
                    "read_records": [os.path.join(build, "read_records"), records]}
        commands.update({name: [k10, "report", *form, records] for name, form in VIEWS.items()})
        times = {name: [] for name in commands}
        for _ in range(args.rounds):
            for name, command in commands.items():
                times[name].append(cpu_seconds(command))
        peak_small = peaks(k10, records)
        os.remove(records)
        peak_large = {}
        large_size = 0
        if args.peak_gb > 0:
            large_size = make_records(build, records, args.peak_gb * 1024)
            peak_large = peaks(k10, records)
    wc = times["wc -l"]
    floor = times["read_floor"]
    print(f"record file: {size:.0f} MiB; CPU time of each command, output to a pipe, "
          f"median of {args.rounds} rounds")
    header = f"{'command':30} {'ms':>7} {'/ wc -l':>8} {'/ floor':>8} {'peak':>10}"
    if peak_large:
        header += f" {'peak ' + str(round(large_size / 1024)) + ' GiB':>12}"
    print(header)
    met = True
    for name, seconds in times.items():
        to_wc = statistics.median(t / base for t, base in zip(seconds, wc))
        to_floor = statistics.median(t / base for t, base in zip(seconds, floor))
        line = f"{name:30} {statistics.median(seconds) * 1000:7.1f} {to_wc:8.2f} {to_floor:8.2f}"
        if name in VIEWS:
            line += f" {show_peak(peak_small[name]):>10}"
            met &= to_wc <= TARGET_RATIO
            if peak_large:
                line += f" {show_peak(peak_large[name]):>12}"
                met &= peak_large[name] is not None and peak_large[name] <= TARGET_PEAK_MIB
        print(line)
    print(f"targets: every view at most {TARGET_RATIO} times wc -l; peak memory at most "
          f"{TARGET_PEAK_MIB} MiB on 1 GiB (--peak-gb 1)")
    print("every target met" if met else "some target missed")


if __name__ == "__main__":
    main()
