#!/usr/bin/env python3
"""Times whole k10 runs appending to an empty record file and to a 1 GB one.

A run only appends, so its time must not grow with what the file already
holds. Usage: bench/append_bench.py [path/to/k10] [runs]
"""
import os
import statistics
import subprocess
import sys
import tempfile
import time

K10 = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else "build/k10")
RUNS = int(sys.argv[2]) if len(sys.argv) > 2 else 50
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


def main():
    with tempfile.TemporaryDirectory() as empty, tempfile.TemporaryDirectory() as large:
        make_file(os.path.join(large, "k10.txt"), GIB)
        small = time_runs(empty)
        big = time_runs(large)
    print(f"median of {RUNS} runs, empty k10.txt: {small * 1000:.2f} ms")
    print(f"median of {RUNS} runs, 1 GB k10.txt:  {big * 1000:.2f} ms")
    print(f"ratio 1 GB / empty: {big / small:.2f}")


if __name__ == "__main__":
    main()
