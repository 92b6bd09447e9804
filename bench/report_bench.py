#!/usr/bin/env python3
"""Times every view of `k10 report` on a record file of about 200 MB against
`wc -l`, `read_floor` and `read_records` on the same file, and shows each
view's peak memory.

The views: the CSV of the records (as it is, when the file's own dates tell
the order of day and month, and with `--dates dmy`), the text table, and the
caseload in text and in CSV, and the caseload under --pseudonyms, which
keeps the most. `read_floor` only reads the file and looks once
at every byte: no reader of records can cost less. `read_records` parses
every record with the report's own reader and shows them to no view: what
the reading costs before any view does its work. Every command writes to a
pipe that this script drains, and the time compared is the CPU time the
command itself used (user plus system). The commands take turns, round after
round, so that a machine that speeds up or slows down during the run weighs on
all of them alike; each ratio is the median of its ratios to wc -l (or to
read_floor, or to read_records) in the same round.

With --baseline OTHER_BUILD, every view of OTHER_BUILD's k10 takes its turn
beside the same view of BUILD's, in the same rounds, and the ratio of the
two (the median of their ratios round by round) shows what a change costs or
saves, however busy the machine.

Targets: the peak memory of every view at most 64 MiB on a file of 1 GiB
(made only with --peak-gb 1, as it takes a minute and a gigabyte of disk),
under --pseudonyms too; with --baseline, every view at most 1.08 times the
CPU time of the same view of the baseline.

Usage: bench/report_bench.py [BUILD] [--megabytes N] [--rounds N] [--peak-gb N]
                             [--baseline OTHER_BUILD]
"""
import argparse
import os
import statistics
import subprocess
import sys
import tempfile

TARGET_TO_BASELINE = 1.08
TARGET_PEAK_MIB = 64

VIEWS = {
    "k10 report --csv": ["--csv"],
    "k10 report --csv --dates dmy": ["--csv", "--dates", "dmy"],
    "k10 report": [],
    "k10 report --clients": ["--clients"],
    "k10 report --clients --csv": ["--clients", "--csv"],
    "k10 report --clients --pseudonyms KEY": ["--clients", "--pseudonyms", "KEY"],
}


def view_command(k10, form, records, key):
    """The command of the view `form` of `k10` on `records`, KEY being `key`."""
    return [k10, "report", *[key if word == "KEY" else word for word in form], records]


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


def peaks(k10, records, key):
    return {name: peak_memory_mib(view_command(k10, form, records, key))
            for name, form in VIEWS.items()}


def show_peak(peak):
    return "unknown" if peak is None else f"{peak:.1f} MiB"


def median_ratio(seconds, base):
    return statistics.median(t / b for t, b in zip(seconds, base))


def show_times(times, rounds, size):
    """The table of each command's CPU time against wc -l and read_floor."""
    wc = times["wc -l"]
    floor = times["read_floor"]
    reading = times["read_records"]
    print(f"record file: {size:.0f} MiB; CPU time of each command, output to a pipe, "
          f"median of {rounds} rounds")
    print(f"{'command':40} {'ms':>7} {'/ wc -l':>8} {'/ floor':>8} {'/ read':>8}")
    for name, seconds in times.items():
        if name.startswith("baseline "):
            continue
        print(f"{name:40} {statistics.median(seconds) * 1000:7.1f} "
              f"{median_ratio(seconds, wc):8.2f} {median_ratio(seconds, floor):8.2f} "
              f"{median_ratio(seconds, reading):8.2f}")


def show_baseline(times):
    """Each view of the build against the same view of the baseline: true when
    every one is within the target."""
    print(f"\n{'view':40} {'ms':>7} {'baseline':>8} {'/ base':>8}")
    met = True
    for name in VIEWS:
        mine = times[name]
        theirs = times["baseline " + name]
        ratio = median_ratio(mine, theirs)
        met &= ratio <= TARGET_TO_BASELINE
        print(f"{name:40} {statistics.median(mine) * 1000:7.1f} "
              f"{statistics.median(theirs) * 1000:8.1f} {ratio:8.3f}")
    return met


def show_peaks(peak_small, peak_large, large_size):
    """Each view's peak memory: true when every one on the large file is within the target."""
    header = f"\n{'view':40} {'peak':>10}"
    if peak_large:
        header += f" {'peak ' + str(round(large_size / 1024)) + ' GiB':>12}"
    print(header)
    met = True
    for name in VIEWS:
        line = f"{name:40} {show_peak(peak_small[name]):>10}"
        if peak_large:
            line += f" {show_peak(peak_large[name]):>12}"
            met &= peak_large[name] is not None and peak_large[name] <= TARGET_PEAK_MIB
        print(line)
    return met


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("build", nargs="?", default="build-release")
    parser.add_argument("--megabytes", type=int, default=200)
    parser.add_argument("--rounds", type=int, default=7)
    parser.add_argument("--peak-gb", type=int, default=0,
                        help="also measure peak memory on a file of this many GiB")
    parser.add_argument("--baseline", metavar="OTHER_BUILD",
                        help="also time every view of OTHER_BUILD's k10, round by round")
    args = parser.parse_args()
    build = os.path.abspath(args.build)
    k10 = os.path.join(build, "k10")
    with tempfile.TemporaryDirectory() as work:
        records = os.path.join(work, "k10.txt")
        key = os.path.join(work, "k10.key")
        size = make_records(build, records, args.megabytes)
        # The key made once, before any command is timed.
        subprocess.run(view_command(k10, VIEWS["k10 report --clients --pseudonyms KEY"],
                                    records, key), stdout=subprocess.DEVNULL,
                       stderr=subprocess.DEVNULL, check=True)
        commands = {"wc -l": ["wc", "-l", records],
                    "read_floor": [os.path.join(build, "read_floor"), records],
                    "read_records": [os.path.join(build, "read_records"), records]}
        for name, form in VIEWS.items():
            commands[name] = view_command(k10, form, records, key)
            if args.baseline:
                other = os.path.join(os.path.abspath(args.baseline), "k10")
                commands["baseline " + name] = view_command(other, form, records, key)
        times = {name: [] for name in commands}
        for _ in range(args.rounds):
            for name, command in commands.items():
                times[name].append(cpu_seconds(command))
        peak_small = peaks(k10, records, key)
        os.remove(records)
        peak_large = {}
        large_size = 0
        if args.peak_gb > 0:
            large_size = make_records(build, records, args.peak_gb * 1024)
            peak_large = peaks(k10, records, key)
    show_times(times, args.rounds, size)
    met = show_baseline(times) if args.baseline else True
    met &= show_peaks(peak_small, peak_large, large_size)
    print(f"\ntargets: peak memory at most {TARGET_PEAK_MIB} MiB on 1 GiB (--peak-gb 1)" +
          (f"; every view at most {TARGET_TO_BASELINE} times the baseline's CPU time"
           if args.baseline else ""))
    print("every target met" if met else "some target missed")


if __name__ == "__main__":
    main()
