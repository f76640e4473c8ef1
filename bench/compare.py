"""Times the peers of our window filters on the benchmark picture and prints
our figures beside theirs, with the ratio and the target of each pair. Like
the benchmark program's figures, every time is processor time on one thread,
so other work on the machine does not tilt the ratios.

    compare.py TESSARY_JSON PICTURE_PPM
"""
import json
import os
import resource
import subprocess
import sys
import tempfile
import time

import cv2

MEGAPIXELS = 4000 * 3000 / 1e6


def ours(path):
    """The best of each benchmark's repetitions, as the peers' best of three."""
    with open(path) as f:
        report = json.load(f)
    rates = {}
    for b in report["benchmarks"]:
        if b.get("run_type", "iteration") == "iteration":
            rates[b["run_name"]] = max(rates.get(b["run_name"], 0.0), b["MP/s"])
    return rates


def best_seconds(run, repeats, clock=time.process_time):
    best = float("inf")
    for _ in range(repeats):
        start = clock()
        run()
        best = min(best, clock() - start)
    return best


def children_seconds():
    usage = resource.getrusage(resource.RUSAGE_CHILDREN)
    return usage.ru_utime + usage.ru_stime


def imagemagick(picture, statistic, side, scratch):
    """Megapixels per second of convert -statistic on one thread."""
    return imagemagick_operations(picture, ["-statistic", statistic, f"{side}x{side}"], scratch)


def imagemagick_operations(picture, operations, scratch):
    """Megapixels per second of convert running `operations` on one thread,
    less the time convert takes to read and write the picture alone."""
    def convert(*operation):
        return lambda: subprocess.run(["convert", "-limit", "thread", "1", picture, *operation, scratch], check=True)
    io = best_seconds(convert(), 2, children_seconds)
    seconds = best_seconds(convert(*operations), 1, children_seconds) - io
    return MEGAPIXELS / seconds


def opencv(image, operation, side):
    if operation == "blur":
        run = lambda: cv2.blur(image, (side, side), borderType=cv2.BORDER_REFLECT_101)
    else:
        run = lambda: cv2.medianBlur(image, side)
    return MEGAPIXELS / best_seconds(run, 3)


def main():
    tessary = ours(sys.argv[1])
    picture = sys.argv[2]
    cv2.setNumThreads(1)
    image = cv2.imread(picture)
    scratch = os.path.join(tempfile.mkdtemp(), "out.ppm")

    # (ours, peer name, peer MP/s, minimum ratio ours / peer)
    rows = []
    for side in (11, 25):
        name = f"boxMean/{side}"
        rows.append((name, f"convert -statistic Mean {side}x{side}", imagemagick(picture, "Mean", side, scratch), 20))
        rows.append((name, f"cv2.blur {side}x{side}", opencv(image, "blur", side), 0.5))
    for side in (5, 25):
        name = f"rankFilter median/{side}"
        rows.append((name, f"convert -statistic Median {side}x{side}", imagemagick(picture, "Median", side, scratch), 20))
        rows.append((name, f"cv2.medianBlur {side}", opencv(image, "median", side), 0.5 if side == 25 else None))
    for side in (11, 25):
        name = f"modeFilter/{side}"
        rows.append((name, f"convert -statistic Mode {side}x{side}", imagemagick(picture, "Mode", side, scratch), 20))
    # Effects at their defaults beside the nearest single operation: added
    # noise, and a median followed by the local range.
    contours = ["-statistic", "Median", "5x5", "-statistic", "Gradient", "3x3"]
    rows.append(("vossin", "convert +noise Uniform", imagemagick_operations(picture, ["+noise", "Uniform"], scratch), 1))
    for effect in ("mirvel", "nimbrel"):
        rows.append((effect, "convert -statistic Median, Gradient", imagemagick_operations(picture, contours, scratch), 1))

    print(f"{'ours':24} {'MP/s':>8}   {'peer':34} {'MP/s':>8} {'ratio':>8}  target")
    for name, peer, peer_rate, minimum in rows:
        rate = tessary[name]
        ratio = rate / peer_rate
        target = "-" if minimum is None else f">= {minimum:g} {'met' if ratio >= minimum else 'MISSED'}"
        print(f"{name:24} {rate:8.2f}   {peer:34} {peer_rate:8.3f} {ratio:8.2f}  {target}")
    for effect, minimum in (("dovrak", 20), ("pewlin", 20), ("vossin", 15), ("mirvel", 15), ("nimbrel", 15)):
        rate = tessary[effect]
        print(f"{effect:24} {rate:8.2f}   {'(defaults, full host protocol)':34} {'':8} {'':8}  >= {minimum} MP/s "
              f"{'met' if rate >= minimum else 'MISSED'}")


if __name__ == "__main__":
    main()
