#!/usr/bin/env python3
"""Writes N machines' trace folders for the summary's benchmark, from the real
traces of the Wine tests kept in tests/tracer/data: machine i takes one of them
(in turn), named PC-00001 and so on, its times stretched by a factor between
0.7 and 1.6; every 50th is cut in the middle of its run, every 500th is no
trace at all. With --installtrace, each whole trace gets the report.html a run
leaves beside it (installtrace writes one at the end of every run), made by
that installtrace from the trace it stands for, so that the summary links it
instead of writing one.

    bench/fleet_traces.py N OUT_DIR [--installtrace INSTALLTRACE]
"""
import json
import os
import random
import shutil
import subprocess
import sys
import tempfile

DATA = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "tracer", "data")
SOURCES = ["wine_mixed_run.jsonl", "wine_sample_run.jsonl", "sample_run.jsonl"]


def report_page(installtrace, name):
    """The report.html installtrace makes of one source trace."""
    folder = tempfile.mkdtemp(prefix="fleet-report-")
    try:
        shutil.copy(os.path.join(DATA, name), os.path.join(folder, "trace.jsonl"))
        subprocess.run([installtrace, "--report", os.path.join(folder, "trace.jsonl")],
                       stdout=subprocess.DEVNULL, check=False)
        with open(os.path.join(folder, "report.html"), "rb") as f:
            return f.read()
    finally:
        shutil.rmtree(folder)


def main():
    count, out = int(sys.argv[1]), sys.argv[2]
    installtrace = sys.argv[sys.argv.index("--installtrace") + 1] if "--installtrace" in sys.argv else None
    sources = []
    for name in SOURCES:
        with open(os.path.join(DATA, name)) as f:
            sources.append([json.loads(line) for line in f if line.strip()])
    # In the order of SOURCES: machine i's page is its own trace's.
    report_pages = [report_page(installtrace, name) for name in SOURCES] if installtrace else []
    rng = random.Random(1)
    for i in range(1, count + 1):
        computer = "PC-%05d" % i
        folder = os.path.join(out, "site-%02d" % (i % 7), computer)
        os.makedirs(folder, exist_ok=True)
        path = os.path.join(folder, "trace.jsonl")
        if i % 500 == 0:
            with open(path, "w") as f:
                f.write("not a trace: the disk gave out\n")
            continue
        lines = sources[i % len(sources)]
        stretch = rng.uniform(0.7, 1.6)
        run = "20261213T052249Z-%d" % (1000 + i)
        text = []
        for number, line in enumerate(lines):
            line = dict(line)
            line["t"] = round(line["t"] * stretch, 6)
            if number == 0:
                line["windows"] = {"version": "10.0.19045", "product": "Windows 10 Pro"}
            line["computer"], line["run"] = computer, run
            text.append(json.dumps(line, separators=(",", ":")))
        cut = i % 50 == 0
        if cut:
            text = text[: len(text) // 2]
        with open(path, "w") as f:
            f.write("\n".join(text) + "\n")
        if report_pages and not cut:
            with open(os.path.join(folder, "report.html"), "wb") as f:
                f.write(report_pages[i % len(report_pages)])


if __name__ == "__main__":
    main()
