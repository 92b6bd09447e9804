#!/usr/bin/env python3
"""Times `k10 report --csv` and `k10 report` (the table) on a record file of
about 200 MB against `grep -c "TODAYS DATE"` and `wc -l` on the same file,
and shows the report's peak memory. The CSV is timed twice: as it is, when it reads the
file's dates once ahead to learn the order of day and month, and with
`--dates dmy`, when it reads the file once. It also times `read_floor`, which
only reads the file and looks once at every byte: no reader of records can
cost less. Every command writes to a pipe that this script drains, and the
time compared is the CPU time the command itself used (user plus system).
The commands take turns, round after round, so that a machine that speeds up
or slows down during the run weighs on all of them alike; each ratio is the
median of its ratios to grep (or to wc -l) in the same round.

Targets: the CSV, in either form, takes no more CPU than wc -l, the table at
most 1.5 times as much, and the report stays under 16 MB.
Usage: bench/report_bench.py [build directory] [megabytes]
"""
import os
import statistics
import subprocess
import sys
import tempfile

BUILD = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else "build")
MEGABYTES = sys.argv[2] if len(sys.argv) > 2 else "200"
RUNS = 15


def cpu_seconds(command):
    """Runs `command` with its output drained from a pipe (GNU grep stops at
    the first match when its output is /dev/null): the CPU seconds it used."""
    child = subprocess.Popen(command, stdout=subprocess.PIPE)
    while child.stdout.read(1 << 16):
        pass
    child.stdout.close()
    _, status, usage = os.wait4(child.pid, 0)
    child.returncode = os.waitstatus_to_exitcode(status)
    if child.returncode != 0:
        sys.exit(f"{' '.join(command)} failed")
    return usage.ru_utime + usage.ru_stime


def peak_memory_kib(command):
    """The command's own peak memory. A child's peak as Python's wait4 sees it
    includes this Python process, from before the child's exec, so GNU time
    (Debian's package "time") measures it from a small process."""
    if not os.path.exists("/usr/bin/time"):
        return None
    with open(os.devnull, "wb") as devnull:
        result = subprocess.run(["/usr/bin/time", "-f", "%M", *command], stdout=devnull,
                                stderr=subprocess.PIPE, check=True, text=True)
    return int(result.stderr.strip().splitlines()[-1])


def main():
    with tempfile.TemporaryDirectory() as work:
        records = os.path.join(work, "k10.txt")
        subprocess.run([os.path.join(BUILD, "make_records"), records, MEGABYTES], check=True)
        size = os.path.getsize(records) / (1 << 20)
        k10 = os.path.join(BUILD, "k10")
        commands = {
            "grep -c 'TODAYS DATE'": ["grep", "-c", "TODAYS DATE", records],
            "wc -l": ["wc", "-l", records],
            "read_floor": [os.path.join(BUILD, "read_floor"), records],
            "k10 report --csv": [k10, "report", "--csv", records],
            "  ... --dates dmy": [k10, "report", "--csv", "--dates", "dmy", records],
            "k10 report": [k10, "report", records],
        }
        times = {name: [] for name in commands}
        for _ in range(RUNS):
            for name, command in commands.items():
                times[name].append(cpu_seconds(command))
        memory = [peak_memory_kib([k10, "report", *form, records]) for form in (["--csv"], [])]
    grep = times["grep -c 'TODAYS DATE'"]
    wc = times["wc -l"]
    floor = times["read_floor"]
    print(f"record file: {size:.0f} MiB; CPU time, median of {RUNS} rounds")
    for name, seconds in times.items():
        ratios = [statistics.median(t / base for t, base in zip(seconds, against))
                  for against in (grep, wc, floor)]
        print(f"{name + ':':24}{statistics.median(seconds) * 1000:7.1f} ms   ratio to grep "
              f"{ratios[0]:.2f}, to wc -l {ratios[1]:.2f}, to read_floor {ratios[2]:.2f}")
    print("targets, as ratios to wc -l: the CSV at most 1, the table at most 1.5")
    if None in memory:
        print("peak memory: unknown (install Debian's package \"time\" to see it)")
    else:
        print(f"peak memory of the report: {max(memory) / 1024:.1f} MiB (target: under 16)")


if __name__ == "__main__":
    main()
