#!/usr/bin/env python3
"""Times `k10 report --csv` on a record file of about 200 MB against
`grep -c "TODAYS DATE"` on the same file, and shows the report's peak memory.

Target: the report takes at most twice as long as grep, in under 16 MB.
Usage: bench/report_bench.py [build directory] [megabytes]
"""
import os
import statistics
import subprocess
import sys
import tempfile
import time

BUILD = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else "build")
MEGABYTES = sys.argv[2] if len(sys.argv) > 2 else "200"
RUNS = 9


def timed(command, to_pipe):
    """Runs `command` with its output thrown away: seconds.

    GNU grep stops at the first match when its output is /dev/null, so its
    output goes to a pipe instead.
    """
    with open(os.devnull, "wb") as devnull:
        start = time.perf_counter()
        child = subprocess.Popen(command, stdout=subprocess.PIPE if to_pipe else devnull)
        if to_pipe:
            child.stdout.read()
            child.stdout.close()
        _, status = os.waitpid(child.pid, 0)
        elapsed = time.perf_counter() - start
    if os.waitstatus_to_exitcode(status) != 0:
        sys.exit(f"{command[0]} failed")
    return elapsed


def median_time(command, to_pipe=False):
    return statistics.median(timed(command, to_pipe) for _ in range(RUNS))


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
        report = [os.path.join(BUILD, "k10"), "report", "--csv", records]
        grep_time = median_time(["grep", "-c", "TODAYS DATE", records], to_pipe=True)
        report_time = median_time(report)
        report_memory = peak_memory_kib(report)
    print(f"record file: {size:.0f} MiB; median of {RUNS} runs each")
    print(f"grep -c 'TODAYS DATE': {grep_time * 1000:.1f} ms")
    print(f"k10 report --csv:      {report_time * 1000:.1f} ms")
    if report_memory is None:
        print("peak memory: unknown (install Debian's package \"time\" to see it)")
    else:
        print(f"peak memory of the report: {report_memory / 1024:.1f} MiB (target: under 16)")
    print(f"ratio report / grep:   {report_time / grep_time:.2f} (target: at most 2)")


if __name__ == "__main__":
    main()
