"""Times the Python package against the command line on 12-megapixel pictures
and prints two plain tables.

1. One picture in memory: tessary.apply on a numpy array against tessary
   apply on the same picture as PPM files in a tmpfs (its spilled rows there
   too). The command line cannot skip reading and writing, so the same
   command with --rect of the effect's minimum size, which reads and writes
   the whole picture but filters almost nothing, stands for its start-up and
   I/O; the effect's part is the difference, and apply's overhead is what it
   takes beyond that part. apply with the same rect shows its fixed cost per
   call. Each figure is the median of --runs runs, in processor and in
   wall-clock seconds.
2. A folder of 12 JPEGs made from the picture: images per second through
   tessary apply -j 2 and -j 1, and tessary.dask.map_files on local clusters
   of two and of one worker process (one thread each). Cluster start-up is
   left out, and every way gets one untimed pass before its --batch-runs
   timed ones, so workers have imported the package and files are cached.
   Beside the median rate stands the processor time per image, summed over
   every process of the run (for Dask: this one, with the scheduler, and the
   workers), which another program's load on the machine hardly changes.

    PYTHONPATH=build/python /usr/bin/python3 bench/python_bench.py PICTURE_PPM OUT_DIR

PICTURE_PPM is the benchmark picture (tessary_bench --write-image); the
JPEGs and the outputs land in OUT_DIR.
"""
import argparse
import logging
import os
import resource
import shutil
import statistics
import subprocess
import tempfile
import time
from pathlib import Path

import distributed
import numpy
from PIL import Image

import tessary
from tessary.dask import map_files

ROOT = Path(__file__).resolve().parent.parent
SINGLE_EFFECTS = ("dovrak", "fennow", "pribel")  # a light one and two heavy ones
BATCH_EFFECT = "dovrak"
BATCH_IMAGES = 12
# A tmpfs, so the command line's files and spilled rows stay in memory.
MEMORY_FOLDER = "/dev/shm"


def processor_seconds(who=resource.RUSAGE_SELF):
    """Processor time of this process, or of its children waited for (RUSAGE_CHILDREN)."""
    usage = resource.getrusage(who)
    return usage.ru_utime + usage.ru_stime


def child_seconds():
    return processor_seconds(resource.RUSAGE_CHILDREN)


def run_command(command, env=None):
    """Runs `command`, which must succeed; its standard error is no terminal, so it draws no progress bar."""
    done = subprocess.run(command, env=env, stdin=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True)
    if done.returncode != 0:
        raise SystemExit(f"{' '.join(command[:3])} ... failed: {done.stderr.strip()}")


def timed_command(command, env=None):
    """(wall-clock, processor) seconds of one run of `command`."""
    wall, cpu = time.perf_counter(), child_seconds()
    run_command(command, env)
    return time.perf_counter() - wall, child_seconds() - cpu


def timed_apply(effect, picture, **options):
    """(wall-clock, processor) seconds of one tessary.apply, and its result."""
    wall, cpu = time.perf_counter(), time.process_time()
    result = tessary.apply(effect, picture, **options)
    return (time.perf_counter() - wall, time.process_time() - cpu), result


def print_table(header, rows):
    widths = [max(len(str(row[i])) for row in [header, *rows]) for i in range(len(header))]
    for row in [header, *rows]:
        print("  ".join(str(cell).rjust(width) if i else str(cell).ljust(width)
                        for i, (cell, width) in enumerate(zip(row, widths))).rstrip())


def single_picture_row(effect, clock, figures):
    """One effect's row of the first table, from its median seconds on one clock (0 wall, 1 processor)."""
    apply, apply_fixed, command, command_fixed = (statistics.median(run[clock] for run in runs) for runs in figures)
    effect_part = command - command_fixed
    overhead = apply - effect_part
    return [effect, f"{apply:.3f}", f"{apply_fixed:.3f}", f"{command:.3f}", f"{command_fixed:.3f}",
            f"{effect_part:.3f}", f"{overhead:.3f}", f"{100 * overhead / effect_part:+.0f}%"]


def single_picture(tessary_program, picture_path, runs):
    """The first table: the array call against the command line on PPM files in memory."""
    picture = numpy.asarray(Image.open(picture_path).convert("RGB"))
    height, width = picture.shape[:2]
    minimum = {info.name: info.minimum_size for info in tessary.effects()}
    figures_of = {}
    with tempfile.TemporaryDirectory(dir=MEMORY_FOLDER) as folder:
        source, output, corner_output = f"{folder}/picture.ppm", f"{folder}/out.ppm", f"{folder}/corner.ppm"
        shutil.copyfile(picture_path, source)
        env = {**os.environ, "TMPDIR": folder}
        for effect in SINGLE_EFFECTS:
            side = minimum[effect]
            whole = [tessary_program, "apply", effect, source, output]
            corner = [tessary_program, "apply", effect, source, corner_output, "--rect", f"0,0,{side},{side}"]
            figures = figures_of[effect] = ([], [], [], [])
            # Interleaved, so a change in the machine's load falls on all four alike.
            for _ in range(runs):
                seconds, result = timed_apply(effect, picture)
                figures[0].append(seconds)
                figures[1].append(timed_apply(effect, picture, rect=(0, 0, side, side))[0])
                figures[2].append(timed_command(whole, env))
                figures[3].append(timed_command(corner, env))
            if not numpy.array_equal(result, numpy.asarray(Image.open(output))):
                raise SystemExit(f"tessary.apply and tessary apply give different pixels with {effect}")
    print(f"A {width} x {height} RGB picture, median of {runs} runs. \"smallest rect\" filters only the effect's "
          "smallest square: what is left is the cost of the call, or of the command's start-up and I/O.")
    header = ["effect", "tessary.apply", "same, smallest rect", "tessary apply", "same, smallest rect",
              "effect in tessary apply", "apply overhead", "overhead/effect"]
    for clock, name in ((1, "Processor seconds"), (0, "Wall-clock seconds")):
        print(f"{name}:")
        print_table(header, [single_picture_row(effect, clock, figures) for effect, figures in figures_of.items()])


def make_jpegs(picture_path, folder):
    """BATCH_IMAGES different JPEGs, each the picture shifted (and every other one mirrored)."""
    folder.mkdir(parents=True, exist_ok=True)
    picture = numpy.asarray(Image.open(picture_path).convert("RGB"))
    paths = []
    for i in range(BATCH_IMAGES):
        shifted = numpy.roll(picture, (241 * i, 367 * i), axis=(0, 1))
        path = folder / f"photo-{i + 1:02}.jpg"
        Image.fromarray(shifted[:, ::-1] if i % 2 else shifted).save(path, quality=90)
        paths.append(str(path))
    return paths


def fresh_folder(folder):
    shutil.rmtree(folder, ignore_errors=True)
    folder.mkdir(parents=True)
    return folder


def batch_row(how, run, runs):
    """A table row from `runs` timed calls of `run` after an untimed one: median seconds, images per
    second, and processor seconds per image (`run` returns those it used in all processes)."""
    run()
    walls, processor = [], []
    for _ in range(runs):
        start = time.perf_counter()
        processor.append(run())
        walls.append(time.perf_counter() - start)
    wall = statistics.median(walls)
    return [how, f"{wall:.2f}", f"{BATCH_IMAGES / wall:.2f}", f"{statistics.median(processor) / BATCH_IMAGES:.3f}"]


def command_batch(tessary_program, jpegs, outputs, jobs):
    def run():
        command = [tessary_program, "apply", BATCH_EFFECT, *jpegs, "-o", str(fresh_folder(outputs)), "-j", str(jobs)]
        return timed_command(command)[1]
    return run


def cluster_seconds(client):
    """Processor time of this process (client, scheduler, nannies) and of every worker."""
    return processor_seconds() + sum(client.run(processor_seconds).values())


def cluster_batch(client, jpegs, outputs):
    def run():
        before = cluster_seconds(client)
        results = map_files(BATCH_EFFECT, jpegs, fresh_folder(outputs), client=client, skip_existing=False,
                            progress=False)
        used = cluster_seconds(client) - before
        failed = [f"{r.input}: {r.error}" for r in results if not r.ok]
        if failed:
            raise SystemExit("map_files failed: " + "; ".join(failed))
        return used
    return run


def same_files(first, second):
    names = sorted(path.name for path in first.iterdir())
    return names == sorted(path.name for path in second.iterdir()) and all(
        (first / name).read_bytes() == (second / name).read_bytes() for name in names)


def folder_of_jpegs(tessary_program, picture_path, out_dir, runs):
    """The second table: images per second over a folder of JPEGs."""
    jpegs = make_jpegs(picture_path, out_dir / "python-jpegs")
    outputs = out_dir / "python-outputs"
    rows = [batch_row(f"tessary apply -j {jobs}", command_batch(tessary_program, jpegs, outputs / f"j{jobs}", jobs),
                      runs) for jobs in (2, 1)]
    for workers in (2, 1):
        with distributed.LocalCluster(n_workers=workers, threads_per_worker=1, processes=True,
                                      dashboard_address=None, silence_logs=logging.ERROR) as cluster, \
                distributed.Client(cluster) as client:
            client.wait_for_workers(workers)
            rows.append(batch_row(f"map_files, {workers} worker{'s' * (workers > 1)}",
                                  cluster_batch(client, jpegs, outputs / f"dask{workers}"), runs))
    if not same_files(outputs / "j2", outputs / "dask2"):
        raise SystemExit("tessary apply and map_files wrote different files")
    print(f"{BATCH_IMAGES} JPEGs of the picture (quality 90) through {BATCH_EFFECT} into JPEGs, median of {runs} "
          "runs after an untimed one; cluster start-up excluded.")
    print_table(["how", "seconds", "images/s", "processor s/image"], rows)


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("picture", type=Path, help="the benchmark picture, a 4000 x 3000 PPM")
    parser.add_argument("out_dir", type=Path, help="where the JPEGs and outputs are written")
    parser.add_argument("--tessary", default=str(ROOT / "build/bin/tessary"), help="the tessary program")
    parser.add_argument("--runs", type=int, default=5, help="runs per figure of the first table")
    parser.add_argument("--batch-runs", type=int, default=3, help="timed runs per figure of the second table")
    arguments = parser.parse_args()
    print(f"{os.cpu_count()} cores, load average {os.getloadavg()[0]:.2f} at the start")
    single_picture(arguments.tessary, arguments.picture, arguments.runs)
    print()
    folder_of_jpegs(arguments.tessary, arguments.picture, arguments.out_dir, arguments.batch_runs)
    print(f"load average {os.getloadavg()[0]:.2f} at the end")


if __name__ == "__main__":
    main()
