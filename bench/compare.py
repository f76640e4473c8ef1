"""Times the peers of our filters and effects on the benchmark picture and
prints our figures beside theirs, with the ratio and the target of each pair,
then each effect's own speed against its floor. Like the benchmark program's
figures, every time is processor time on one thread, so other work on the
machine does not tilt the ratios. A peer whose tool is missing is skipped.

    compare.py TESSARY_JSON PICTURE_PPM
"""
import json
import os
import resource
import shutil
import subprocess
import sys
import tempfile
import time

import cv2

MEGAPIXELS = 4000 * 3000 / 1e6
# The real ImageMagick, not a stand-in earlier on the path.
CONVERT = "/usr/bin/convert"

# Each effect beside the filters a user would pick instead: (ours, tool,
# operation, minimum ratio ours / peer).
EFFECT_PEERS = [
    ("dovrak", "convert", "-lat 15x15-5%", 1),
    ("dovrak", "gegl", "gegl:photocopy", 1),
    ("pewlin", "convert", "-blur 0x2 -lat 15x15-5%", 1),
    ("pewlin", "gegl", "gegl:photocopy", 1),
    ("yorrin", "gegl", "gegl:softglow", 1),
    ("ostrum", "convert", "-emboss 2", 1),
    ("ostrum", "gegl", "gegl:emboss", 1),
    ("vossin", "convert", "+noise Uniform", 1),
    ("vossin", "gegl", "gegl:noise-spread", 1),
    ("mirvel", "convert", "-statistic Median 5x5 -statistic Gradient 3x3", 1),
    ("mirvel", "convert", "-edge 1", 1),
    ("nimbrel", "convert", "-statistic Median 5x5 -statistic Gradient 3x3", 1),
    ("nimbrel", "convert", "-edge 1", 1),
    ("orvale", "convert", "-paint 7", 1),
    ("orvale", "gegl", "gegl:oilify", 1),
    ("kesmid", "convert", "-motion-blur 7x3+45", 1),
    ("kesmid", "gegl", "gegl:texturize-canvas", 1),
    ("dranth", "gegl", "gegl:texturize-canvas", 1),
    ("dranth", "convert", "-charcoal 1", 1),
    ("quorn", "gegl", "gegl:mosaic", 1),
    ("quorn", "convert", "-emboss 1", 1),
    ("tindle", "gegl", "gegl:emboss", 1),
    ("tindle", "convert", "-emboss 1", 1),
    ("lumtar", "convert", "-sketch 0x8+135", 1),
    ("lumtar", "gegl", "gegl:photocopy", 1),
    ("hesket", "convert", "-motion-blur 0x4+45", 1),
    ("hesket L50 strength3", "convert", "-motion-blur 0x25+45", None),
    ("zarrow", "convert", "-motion-blur 0x7+45", 1),
    ("zarrow", "gegl", "gegl:motion-blur-linear", 1),
    ("zarrow L50", "convert", "-motion-blur 0x25+45", None),
    ("fennow", "convert", "-spread 13", 1),
    ("fennow", "gegl", "gegl:noise-spread", 1),
    ("bramil", "convert", "-paint 12", 1),
    ("bramil", "gegl", "gegl:oilify", 1),
    ("pribel", "convert", "-paint 4", 1),
    ("welmor", "gegl", "gegl:texturize-canvas", 1),
    ("welmor", "convert", "-emboss 1", 1),
]

# The speed each effect must reach at its defaults, MP/s, on one thread.
EFFECT_FLOORS = {
    "dovrak": 20, "pewlin": 20, "yorrin": 15, "ostrum": 15, "vossin": 15, "mirvel": 15, "nimbrel": 15,
    "orvale": 15, "kesmid": 15, "dranth": 15, "quorn": 15, "tindle": 15, "lumtar": 10, "hesket": 10,
    "zarrow": 10, "fennow": 10, "bramil": 10, "pribel": 2, "welmor": 15,
}


def ours(path):
    """The best of each benchmark's repetitions, as the peers' best of three."""
    with open(path) as f:
        report = json.load(f)
    rates = {}
    for b in report["benchmarks"]:
        if b.get("run_type", "iteration") == "iteration" and "MP/s" in b:
            rates[b["run_name"]] = max(rates.get(b["run_name"], 0.0), b["MP/s"])
    return rates


def held_megabytes(path, name):
    """The most memory the named benchmark's effect held while it ran."""
    with open(path) as f:
        report = json.load(f)
    return max(b["heldMB"] for b in report["benchmarks"] if b["run_name"].startswith(name) and "heldMB" in b)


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


def command_rate(plain, filtered, env=None):
    """Megapixels per second of a peer's command line, less the time the same
    command takes to read and write the picture alone."""
    quiet = dict(check=True, env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    # The same number of tries on both sides, or a cheap operation's cost
    # drowns in the noise of reading and writing.
    io = best_seconds(lambda: subprocess.run(plain, **quiet), 3, children_seconds)
    seconds = best_seconds(lambda: subprocess.run(filtered, **quiet), 3, children_seconds) - io
    return MEGAPIXELS / seconds if seconds > 0 else float("inf")


def peer_rate(tool, operation, picture, scratch):
    """MP/s of `operation` run by convert or gegl on one thread, or None
    where the tool is not installed."""
    if tool == "convert" and os.access(CONVERT, os.X_OK):
        plain = [CONVERT, "-limit", "thread", "1", picture]
        return command_rate(plain + [scratch], plain + operation.split() + [scratch])
    if tool == "gegl" and shutil.which("gegl"):
        plain = ["gegl", "-i", picture, "-o", scratch + ".png"]
        return command_rate(plain, plain + ["--", operation], dict(os.environ, GEGL_THREADS="1"))
    return None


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

    def statistic(name, side):
        return peer_rate("convert", f"-statistic {name} {side}x{side}", picture, scratch)

    # (ours, peer name, peer MP/s, minimum ratio ours / peer)
    rows = []
    for side in (11, 25):
        name = f"boxMean/{side}"
        rows.append((name, f"convert -statistic Mean {side}x{side}", statistic("Mean", side), 20))
        rows.append((name, f"cv2.blur {side}x{side}", opencv(image, "blur", side), 0.5))
    for side in (5, 25):
        name = f"rankFilter median/{side}"
        rows.append((name, f"convert -statistic Median {side}x{side}", statistic("Median", side), 20))
        rows.append((name, f"cv2.medianBlur {side}", opencv(image, "median", side), 0.5 if side == 25 else None))
    for side in (11, 25):
        rows.append((f"modeFilter/{side}", f"convert -statistic Mode {side}x{side}", statistic("Mode", side), 20))
    for effect, tool, operation, minimum in EFFECT_PEERS:
        peer = f"{tool} {operation}" if tool == "convert" else operation
        rows.append((effect, peer, peer_rate(tool, operation, picture, scratch), minimum))

    print(f"{'ours':24} {'MP/s':>8}   {'peer':48} {'MP/s':>8} {'ratio':>8}  target")
    for name, peer, rate_of_peer, minimum in rows:
        if rate_of_peer is None:
            print(f"{name:24} {'':8}   {peer:48} skipped: the tool is not installed")
            continue
        rate = tessary[name]
        ratio = rate / rate_of_peer
        target = "-" if minimum is None else f">= {minimum:g} {'met' if ratio >= minimum else 'MISSED'}"
        print(f"{name:24} {rate:8.2f}   {peer:48} {rate_of_peer:8.3f} {ratio:8.2f}  {target}")
    for effect, floor in EFFECT_FLOORS.items():
        rate = tessary[effect]
        print(f"{effect:24} {rate:8.2f}   {'(defaults, full host protocol)':48} {'':8} {'':8}  >= {floor} MP/s "
              f"{'met' if rate >= floor else 'MISSED'}")
    print(f"pribel holds at most {held_megabytes(sys.argv[1], 'pribel memory'):.1f} MB (level map and pieces)")


if __name__ == "__main__":
    main()
