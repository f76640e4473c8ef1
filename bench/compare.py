"""Times the peers of our window filters on the benchmark picture and prints
our figures beside theirs, with the ratio and the target of each pair. Like
the benchmark program's figures, every time is processor time on one thread,
so other work on the machine does not tilt the ratios.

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


def convert_rate(picture, operation, scratch):
    """Megapixels per second of convert OPERATION on one thread, less the
def imagemagick(picture, statistic, side, scratch):
    return imagemagick_operation(picture, ["-statistic", statistic, f"{side}x{side}"], scratch)


def imagemagick_operation(picture, operation, scratch):
    return convert_rate(picture, ["-statistic", statistic, f"{side}x{side}"], scratch)
def convert_rate(picture, operation, scratch):
    """Megapixels per second of a convert operation on one thread, less the
def convert_rate(picture, scratch, *operation):
    """Megapixels per second of one convert operation on one thread, less the
    time convert takes to read and write the picture alone."""
    def convert(*operation):
        return lambda: subprocess.run(["convert", "-limit", "thread", "1", picture, *operation, scratch], check=True)
    io = best_seconds(convert(), 2, children_seconds)
    seconds = best_seconds(convert(*operation), 1, children_seconds) - io
    return MEGAPIXELS / seconds


def gegl(picture, operation, scratch):
    """Megapixels per second of a GEGL operation through the gegl command on
    one thread, less the time gegl takes to read and write the picture alone."""
    environment = dict(os.environ, GEGL_THREADS="1", GEGL_USE_OPENCL="no")
    def chain(*operation):
        return lambda: subprocess.run(["gegl", picture, "-o", scratch, "--", *operation], check=True,
                                      env=environment, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    io = best_seconds(chain(), 2, children_seconds)
    seconds = best_seconds(chain(operation), 1, children_seconds) - io
    return MEGAPIXELS / seconds


def imagemagick(picture, statistic, side, scratch):
    return convert_rate(picture, ["-statistic", statistic, f"{side}x{side}"], scratch)
    return convert_rate(picture, scratch, "-statistic", statistic, f"{side}x{side}")
def command_rate(plain, filtered, env=None):
    """Megapixels per second of a peer's command line, less the time the same
    command takes to read and write the picture alone."""
    io = best_seconds(lambda: subprocess.run(plain, check=True, env=env), 2, children_seconds)
    seconds = best_seconds(lambda: subprocess.run(filtered, check=True, env=env), 1, children_seconds) - io
def effect_peers(picture, scratch):
    """The filters a user would pick instead of each textured-media effect,
    each on one thread: (ours, peer name, MP/s)."""
    pairs = {
        "quorn": [("gegl", "gegl:mosaic"), ("convert", "-emboss 1")],
        "tindle": [("gegl", "gegl:emboss"), ("convert", "-emboss 1")],
        "dranth": [("gegl", "gegl:texturize-canvas"), ("convert", "-charcoal 1")],
    }
    gegl_env = dict(os.environ, GEGL_THREADS="1")
    rows = []
    for effect, peers in pairs.items():
        for tool, operation in peers:
            if tool == "gegl" and shutil.which("gegl"):
                plain = ["gegl", "-i", picture, "-o", scratch + ".png"]
                rate = command_rate(plain, plain + ["--", operation], gegl_env)
            elif tool == "convert" and shutil.which("convert"):
                plain = ["convert", "-limit", "thread", "1", picture, scratch]
                rate = command_rate(plain, plain[:-1] + operation.split() + [scratch])
            else:
                continue
            rows.append((effect, f"{tool} {operation}" if tool == "convert" else operation, rate))
    return rows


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
    # Effects against the filter a user would pick instead.
    for name, operation in (("orvale", ["-paint", "7"]), ("kesmid", ["-motion-blur", "7x3+45"])):
        rows.append((name, "convert " + " ".join(operation), convert_rate(picture, operation, scratch), 1))
    # Effects at their defaults beside the filter a user would pick instead.
    rows.append(("yorrin", "gegl:softglow", gegl(picture, "gegl:softglow", scratch), 1))
    rows.append(("ostrum", "convert -emboss 2", imagemagick_operation(picture, ["-emboss", "2"], scratch), 1))
    rows.append(("ostrum", "gegl:emboss", gegl(picture, "gegl:emboss", scratch), 1))
    # Flat patches at the defaults: the oil-paint filter with the same window.
    rows.append(("bramil", "convert -paint 12", convert_rate(picture, ["-paint", "12"], scratch), 1))
    rows.append(("pribel", "convert -paint 4", convert_rate(picture, ["-paint", "4"], scratch), 1))
    # The stroke effects beside the filters a user would pick for a drawn or
    # hatched look: a pencil sketch, and smears along a diagonal.
    for name, operation, minimum in (("lumtar", ["-sketch", "0x8+135"], 1),
                                     ("hesket", ["-motion-blur", "0x4+45"], 1),
                                     ("hesket L50 strength3", ["-motion-blur", "0x25+45"], None)):
        rows.append((name, "convert " + " ".join(operation), convert_rate(picture, scratch, *operation), minimum))
    # zarrow's strokes (length 15, and 50) beside a diagonal smear of the same
    # reach; fennow's spray (steps up to 13 pixels at its defaults) beside a
    # random spread of the same reach.
    for name, operation in (("zarrow", ["-motion-blur", "0x7+45"]), ("zarrow L50", ["-motion-blur", "0x25+45"]),
                            ("fennow", ["-spread", "13"])):
        rows.append((name, "convert " + " ".join(operation), convert_rate(picture, scratch, *operation), 1))

    print(f"{'ours':24} {'MP/s':>8}   {'peer':34} {'MP/s':>8} {'ratio':>8}  target")
    for name, peer, peer_rate, minimum in rows:
        rate = tessary[name]
        ratio = rate / peer_rate
        target = "-" if minimum is None else f">= {minimum:g} {'met' if ratio >= minimum else 'MISSED'}"
        print(f"{name:24} {rate:8.2f}   {peer:34} {peer_rate:8.3f} {ratio:8.2f}  {target}")
    for effect, floor in (("dovrak", 20), ("pewlin", 20), ("orvale", 15), ("kesmid", 15)):
    for effect, floor in (("dovrak", 20), ("pewlin", 20), ("yorrin", 15), ("ostrum", 15)):
    for effect, minimum in (("dovrak", 20), ("pewlin", 20), ("lumtar", 10), ("hesket", 10), ("zarrow", 10),
                            ("fennow", 10)):
        rate = tessary[effect]
        print(f"{effect:24} {rate:8.2f}   {'(defaults, full host protocol)':34} {'':8} {'':8}  >= {floor} MP/s "
              f"{'met' if rate >= floor else 'MISSED'}")
    for effect, minimum in (("dovrak", 20), ("pewlin", 20), ("bramil", 10), ("pribel", 2)):
        print(f"{effect:24} {rate:8.2f}   {'(defaults, full host protocol)':34} {'':8} {'':8}  >= {minimum} MP/s "
              f"{'met' if rate >= minimum else 'MISSED'}")
    print(f"pribel holds at most {held_megabytes(sys.argv[1], 'pribel memory'):.1f} MB (level map and pieces)")
    for effect, minimum in (("dovrak", 20), ("pewlin", 20), ("lumtar", 10), ("hesket", 10)):
        print(f"{effect:24} {rate:8.2f}   {'(defaults, full host protocol)':34} {'':8} {'':8}  >= 20 MP/s "
              f"{'met' if rate >= 20 else 'MISSED'}")
    for effect in ("quorn", "tindle", "dranth"):
        rate = tessary[effect]
        print(f"{effect:24} {rate:8.2f}   {'(defaults, full host protocol)':34} {'':8} {'':8}  >= 15 MP/s "
              f"{'met' if rate >= 15 else 'MISSED'}")
    for effect, peer, peer_rate in effect_peers(picture, scratch):
        rate = tessary[effect]
        ratio = rate / peer_rate
        print(f"{effect:24} {rate:8.2f}   {peer:34} {peer_rate:8.3f} {ratio:8.2f}  >= 1 {'met' if ratio >= 1 else 'MISSED'}")


if __name__ == "__main__":
    main()
