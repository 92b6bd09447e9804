#!/usr/bin/env python3
"""Times whole k10 runs: beside a bare C++ program of the same I/O, and
appending to an empty record file and to a 1 GB one.

An interview run should cost little more than the bare program
(bare_interview, built beside k10 and linked as k10 is, so that it loads
what k10 loads), which reads the same replies, writes as much dialogue and
appends as much under the same lock: the CPU times of the
two are taken in pairs, one after the other, so that whatever else the
machine does weighs on both alike. A run only appends, so its time must not
grow with what the file already holds.
Usage: bench/append_bench.py [path/to/k10] [runs]
"""
import os
import statistics
import subprocess
import sys
import tempfile
import time

K10 = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else "build/k10")
BARE = os.path.join(os.path.dirname(K10), "bare_interview")
RUNS = int(sys.argv[2]) if len(sys.argv) > 2 else 60
INPUT = b"Ann Lee 13/12/2026 3 1 2 4 1 2 1 2 3 1\n"
GIB = 1 << 30


def make_file(path, size):
    """Writes `size` bytes of real data, so that reading it back would cost."""
    block = (b"FIRST NAME:  x\t LAST NAME:  y\tTODAYS DATE:  1/1\n" * 20000)[: 1 << 20]
    with open(path, "wb") as f:
        while size > 0:
            f.write(block[:size])
            size -= len(block)


def time_runs(directory):
    times = []
    for _ in range(RUNS):
        start = time.perf_counter()
        subprocess.run([K10], input=INPUT, cwd=directory, stdout=subprocess.DEVNULL, check=True)
        times.append(time.perf_counter() - start)
    return statistics.median(times)


def cpu_time(command, directory):
    """The CPU time, user and system, of one run of `command` on INPUT."""
    with tempfile.TemporaryFile() as replies:
        replies.write(INPUT)
        replies.seek(0)
        run = subprocess.Popen(command, stdin=replies, stdout=subprocess.DEVNULL, cwd=directory)
        _, status, usage = os.wait4(run.pid, 0)
        run.returncode = os.waitstatus_to_exitcode(status)
    if run.returncode != 0:
        sys.exit(f"{command[0]} failed with status {run.returncode}")
    return usage.ru_utime + usage.ru_stime


def against_bare():
    """Median CPU times of k10 and of the bare program, run in pairs."""
    with tempfile.TemporaryDirectory() as directory:
        subprocess.run([K10], input=INPUT, cwd=directory, check=True, capture_output=True)
        dialogue = subprocess.run([K10], input=INPUT, cwd=directory, check=True,
                                  capture_output=True).stdout
        record = os.path.getsize(os.path.join(directory, "k10.txt")) // 2
        bare = [BARE, str(len(dialogue)), str(record)]
        k10_times, bare_times = [], []
        for _ in range(RUNS):
            k10_times.append(cpu_time([K10], directory))
            bare_times.append(cpu_time(bare, directory))
    return statistics.median(k10_times), statistics.median(bare_times)


def main():
    k10_cpu, bare_cpu = against_bare()
    print(f"CPU median of {RUNS} pairs: k10 {k10_cpu * 1000:.2f} ms, "
          f"bare C++ program {bare_cpu * 1000:.2f} ms, ratio {k10_cpu / bare_cpu:.2f}")
    with tempfile.TemporaryDirectory() as empty, tempfile.TemporaryDirectory() as large:
        make_file(os.path.join(large, "k10.txt"), GIB)
        small = time_runs(empty)
        big = time_runs(large)
    print(f"median of {RUNS} runs, empty k10.txt: {small * 1000:.2f} ms")
    print(f"median of {RUNS} runs, 1 GB k10.txt:  {big * 1000:.2f} ms")
    print(f"ratio 1 GB / empty: {big / small:.2f}")


if __name__ == "__main__":
    main()
