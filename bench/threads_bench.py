"""Times tessary apply on one picture with every processor against one thread,
and against libvips copying the same picture, and writes a Markdown table.

For every effect of `tessary list`, on a 12 MP and a 100 MP JPEG (the bundled
sample enlarged, with a fixed grain so it compresses like a photograph):
  - wall-clock seconds of `tessary apply EFFECT in.jpg out.jpg` with the default
    threads and with --threads 1, and their ratio;
  - the default run as a multiple of `vips copy in.jpg out.jpg`;
  - the default run's peak memory (maximum resident set size, /usr/bin/time -v),
    and with TESSARY_BASELINE=an-older-tessary that program's, from one run.
Times are medians over --runs runs (--large-runs of tessary on the 100 MP
picture). Every default-threads output must have the pixels of the --threads 1
output: the script fails at the end if one differs.

    /usr/bin/python3 bench/threads_bench.py OUT.txt [--effects a,b] [--no-threads-option]

TESSARY picks the program (default build/bin/tessary).
"""
import argparse
import filecmp
import os
import re
import statistics
import subprocess
import sys
import tempfile
import time
from pathlib import Path

ROOT = Path(__file__).resolve().parent.parent
SAMPLE = ROOT / "hosts" / "tessary" / "sample.png"
SIZES = (("12 MP", 4000, 3000), ("100 MP", 12000, 8334))
GRAIN_SIGMA = 6
GRAIN_SEED = 7
RSS = re.compile(rb"Maximum resident set size \(kbytes\): (\d+)")


def run(command):
    """Runs `command`, which must succeed; its output is not wanted."""
    done = subprocess.run(command, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                          stderr=subprocess.PIPE)
    if done.returncode != 0:
        raise SystemExit(f"{' '.join(map(str, command))} failed: {done.stderr.decode().strip()}")


def measured(command, work):
    """(wall-clock seconds, peak resident megabytes) of one run of `command`."""
    report = work / "time.txt"
    start = time.perf_counter()
    run(["/usr/bin/time", "-v", "-o", report, *command])
    seconds = time.perf_counter() - start
    return seconds, int(RSS.search(report.read_bytes()).group(1)) / 1024


def header(path, *fields):
    """The named header fields of an image file, as vipsheader prints them."""
    return tuple(subprocess.check_output(["vipsheader", "-f", field, path], text=True).strip() for field in fields)


def make_photo(path, width, height, work):
    """The sample enlarged to width x height with grain added, as a quality-90 JPEG."""
    sample_width, sample_height = map(int, header(SAMPLE, "width", "height"))
    wide, cropped, grain, grainy = (work / name for name in ("wide.v", "cropped.v", "grain.v", "grainy.v"))
    run(["vips", "resize", SAMPLE, wide, str(width / sample_width), "--vscale", str(height / sample_height)])
    run(["vips", "crop", wide, cropped, "0", "0", str(width), str(height)])
    run(["vips", "gaussnoise", grain, str(width), str(height), "--sigma", str(GRAIN_SIGMA), "--mean", "0",
         "--seed", str(GRAIN_SEED)])
    run(["vips", "add", cropped, grain, grainy])
    run(["vips", "cast", grainy, f"{path}[Q=90]", "uchar"])
    for scratch in (wide, cropped, grain, grainy):
        scratch.unlink()


def same_pixels(first, second, work):
    """Whether two image files hold the same pixels: equal files do; others are decoded and compared."""
    if filecmp.cmp(first, second, shallow=False):
        return True
    shape = ("width", "height", "bands", "format")
    raws = [work / "first.raw", work / "second.raw"]
    for path, raw in zip((first, second), raws):
        run(["vips", "rawsave", path, raw])
    same = header(first, *shape) == header(second, *shape) and filecmp.cmp(*raws, shallow=False)
    for raw in raws:
        raw.unlink()
    return same


class Report:
    """Writes each line to the output file and to standard output as soon as it is known."""

    def __init__(self, path):
        self.file = open(path, "w")

    def line(self, text=""):
        for stream in (self.file, sys.stdout):
            print(text, file=stream, flush=True)


def load():
    return subprocess.check_output(["uptime"], text=True).strip()


def table_header(baseline):
    columns = ["effect", "default threads s", "1 thread s", "speed-up", "x vips copy", "peak MB"]
    if baseline:
        columns += ["baseline peak MB", "peak / baseline"]
    return [" | ".join(columns), " | ".join(["---"] + ["---:"] * (len(columns) - 1))]


def bench_effect(effect, photo, copy_seconds, runs, options, work):
    """One table row for `effect` on `photo`, and whether every run's pixels matched."""
    default_output, one_output, reference = (work / name for name in ("default.jpg", "one.jpg", "reference.jpg"))
    one_thread = [options.tessary, "apply", effect, photo, one_output, *options.one_thread]
    default = [options.tessary, "apply", effect, photo, default_output]
    seconds = {"default": [], "one": []}
    peaks = []
    matched = True
    for repetition in range(runs):
        # Alternating, so a change in the machine's load falls on both alike.
        wall, _ = measured(one_thread, work)
        seconds["one"].append(wall)
        wall, peak = measured(default, work)
        seconds["default"].append(wall)
        peaks.append(peak)
        if repetition == 0:
            one_output.replace(reference)
        matched = same_pixels(reference, default_output, work) and matched
    default_seconds, one_seconds = statistics.median(seconds["default"]), statistics.median(seconds["one"])
    cells = [effect, f"{default_seconds:.2f}", f"{one_seconds:.2f}", f"{one_seconds / default_seconds:.2f}",
             f"{default_seconds / copy_seconds:.2f}", f"{max(peaks):.0f}"]
    if options.baseline:
        # The older program's peak hardly moves from run to run, so one run gives it.
        _, baseline_peak = measured([options.baseline, "apply", effect, photo, work / "baseline.jpg"], work)
        cells += [f"{baseline_peak:.0f}", f"{max(peaks) / baseline_peak:.2f}"]
    if not matched:
        cells[0] += " (PIXELS DIFFER)"
    return " | ".join(cells), matched


def bench_size(report, label, width, height, runs, copy_runs, effects, options, work):
    """The table of one picture size; returns the effects whose threaded pixels differed."""
    photo = work / "photo.jpg"
    make_photo(photo, width, height, work)
    copy = ["vips", "copy", photo, work / "copy.jpg"]
    copy_seconds = statistics.median([measured(copy, work)[0] for _ in range(copy_runs)])
    how_often = f"median of {runs} runs" if runs > 1 else "1 run each, as runs this size are slow"
    report.line(f"### {label}: {width} x {height} JPEG, {how_often}; "
                f"vips copy {copy_seconds:.2f} s (median of {copy_runs})")
    report.line()
    for text in table_header(options.baseline):
        report.line(text)
    differing = []
    for effect in effects:
        row, matched = bench_effect(effect, photo, copy_seconds, runs, options, work)
        report.line(row)
        if not matched:
            differing.append(f"{effect} ({label})")
    report.line()
    return differing


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("output", type=Path, help="the Markdown file to write")
    parser.add_argument("--runs", type=int, default=3, help="runs per figure on the 12 MP picture")
    parser.add_argument("--large-runs", type=int, default=1, help="runs per figure on the 100 MP picture")
    parser.add_argument("--effects", help="comma-separated effects (default: every one)")
    parser.add_argument("--no-threads-option", action="store_true",
                        help="run the one-thread commands without --threads 1, for a tessary that lacks it")
    options = parser.parse_args()
    options.tessary = Path(os.environ.get("TESSARY", ROOT / "build" / "bin" / "tessary"))
    options.baseline = os.environ.get("TESSARY_BASELINE")
    options.one_thread = [] if options.no_threads_option else ["--threads", "1"]
    listing = subprocess.check_output([options.tessary, "list"], text=True)
    effects = options.effects.split(",") if options.effects else [line.split()[0] for line in listing.splitlines()]

    options.output.parent.mkdir(parents=True, exist_ok=True)
    report = Report(options.output)
    report.line("## tessary apply on one picture: default threads against one")
    report.line()
    report.line(f"{os.cpu_count()} processors (the default threads); times in wall-clock seconds; peak MB:")
    report.line("the largest maximum resident set size of the default-threads runs; x vips copy: the")
    report.line("default-threads time over vips copy's.")
    if options.baseline:
        report.line(f"Baseline: {options.baseline}.")
    if options.no_threads_option:
        report.line("Run without --threads: both columns are the program's default.")
    report.line()
    report.line(f"Load before: {load()}")
    report.line()
    differing = []
    with tempfile.TemporaryDirectory(prefix="threads_bench.") as folder:
        for (label, width, height), runs in zip(SIZES, (options.runs, options.large_runs)):
            differing += bench_size(report, label, width, height, runs, options.runs, effects, options,
                                    Path(folder))
    report.line(f"Load after: {load()}")
    if differing:
        raise SystemExit("default threads and one thread gave different pixels: " + ", ".join(differing))


if __name__ == "__main__":
    main()
