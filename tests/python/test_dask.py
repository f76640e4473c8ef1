"""tessary.dask.map_files and `python3 -m tessary.dask` on a local cluster of
two worker processes: every output is the file `tessary apply` writes under
the name it gives, bad inputs are reported and do not stop the others, a
killed worker's task is done again elsewhere, and a rerun does only what is
missing."""

import logging
import os
import signal
import subprocess
import sys
import threading
import time

import numpy
import pytest
from PIL import Image

distributed = pytest.importorskip("distributed", reason="python3-distributed is not installed")

import tessary.dask  # noqa: E402
from conftest import TEXTURE_FILE, pixels, run_program  # noqa: E402

# The effect and its options, for the module and for the command line.
EFFECT = "dovrak"
OPTIONS = {"detail": 9, "fg": "203060"}
ARGUMENTS = ["--set", "detail=9", "--fg", "203060"]

# Pillow's modes and the formats the folder mixes.
KINDS = [("L", "png"), ("RGB", "png"), ("RGBA", "png"), ("RGB", "jpg"), ("L", "jpg")]


@pytest.fixture(scope="module")
def client():
    with distributed.LocalCluster(n_workers=2, threads_per_worker=1, processes=True, dashboard_address=None,
                                  silence_logs=logging.CRITICAL) as cluster, distributed.Client(cluster) as client:
        yield client


def save_image(path, mode, height, width, seed):
    """A picture of soft gradients and noise, of `mode`, as the file `path`."""
    random = numpy.random.default_rng(seed)
    y, x = numpy.mgrid[0:height, 0:width]
    planes = {"L": 1, "RGB": 3, "RGBA": 4}[mode]
    waves = [(numpy.sin(x / (3 + p) + y / (5 + 2 * p)) + 1) * 100 for p in range(planes)]
    pixels = numpy.dstack(waves) + random.integers(0, 55, (height, width, planes))
    Image.fromarray(pixels.astype(numpy.uint8).squeeze(), mode).save(path, format=None if path.suffix else "PNG")
    return path


def broken_jpeg(path, seed):
    """A JPEG cut off half way."""
    whole = save_image(path, "RGB", 80, 90, seed).read_bytes()
    path.write_bytes(whole[:len(whole) // 2])
    return path


def make_pictures(folder, count):
    """`count` pictures of every kind and size in a new folder, one with an
    upper-case extension and one with none."""
    folder.mkdir()
    pictures = []
    for i in range(count):
        mode, extension = KINDS[i % len(KINDS)]
        name = {0: "upper.JPEG", 1: "no_extension"}.get(i, f"picture{i:02}.{extension}")
        pictures.append(save_image(folder / name, mode, 40 + 7 * i % 50, 36 + 11 * i % 60, i))
    return pictures


def make_folder(folder, count):
    """`count` good pictures, a cut-off JPEG and a text file."""
    good = make_pictures(folder, count)
    text = folder / "notes.txt"
    text.write_text("a list of pictures, not a picture\n")
    return good, [broken_jpeg(folder / "broken.jpg", count), text]


def tessary_batch(inputs, *arguments, effect=EFFECT):
    """Runs `tessary apply` on a batch; its exit status and the lines it printed."""
    done = run_program("apply", effect, *inputs, *arguments, check=False)
    return done.returncode, done.stderr.splitlines()


def assert_same_pictures(folder, expected_folder):
    """The folders hold files of the same names and nothing else, and each pair decodes to the same pixels."""
    names = sorted(os.listdir(folder))
    assert names == sorted(os.listdir(expected_folder))
    for name in names:
        numpy.testing.assert_array_equal(pixels(folder / name), pixels(expected_folder / name), err_msg=name)


def snapshot(folder):
    return {name: (os.stat(folder / name).st_ino, os.stat(folder / name).st_mtime_ns) for name in os.listdir(folder)}


@pytest.fixture(scope="module")
def batch(tmp_path_factory, client):
    """A folder of 32 good pictures and two bad files, filtered once by map_files
    (on the current client) and once by `tessary apply -o`."""
    root = tmp_path_factory.mktemp("batch")
    good, bad = make_folder(root / "in", 32)
    inputs = [str(path) for path in good + bad]
    (root / "expected").mkdir()
    status, lines = tessary_batch(inputs, "-o", root / "expected", *ARGUMENTS)
    results = tessary.dask.map_files(EFFECT, inputs, root / "out", **OPTIONS)
    return {"inputs": inputs, "good": good, "bad": bad, "results": results, "out": root / "out",
            "expected": root / "expected", "status": status, "lines": lines}


def test_every_good_file_is_the_one_tessary_apply_writes(batch):
    assert [result.input for result in batch["results"]] == batch["inputs"]
    assert [result.ok for result in batch["results"]] == [True] * len(batch["good"]) + [False] * len(batch["bad"])
    assert not any(result.skipped for result in batch["results"])
    for result in batch["results"]:
        assert result.output == tessary.dask.output_path(result.input, batch["out"])
    # The same names, and nothing half written beside them.
    assert_same_pictures(batch["out"], batch["expected"])


def test_bad_files_are_reported_with_the_command_lines_reason(batch):
    assert batch["status"] == 3
    failed = {result.input: result for result in batch["results"] if not result.ok}
    assert sorted(failed) == sorted(map(str, batch["bad"]))
    for result in failed.values():
        assert f"tessary: {result.error}" in batch["lines"]
        assert result.status == 3
    assert "Premature end" in failed[str(batch["bad"][0])].error
    assert "not a known file format" in failed[str(batch["bad"][1])].error


def test_a_rerun_does_only_what_is_missing(batch, client):
    before = snapshot(batch["out"])
    results = tessary.dask.map_files(EFFECT, batch["inputs"], batch["out"], client=client, **OPTIONS)
    outcomes = [(result.ok, result.skipped) for result in results]
    assert outcomes == [(True, True)] * len(batch["good"]) + [(False, False)] * len(batch["bad"])
    assert snapshot(batch["out"]) == before

    missing = sorted(before)[:3]
    for name in missing:
        os.remove(batch["out"] / name)
    results = tessary.dask.map_files(EFFECT, batch["inputs"], batch["out"], client=client, **OPTIONS)
    redone = sorted(os.path.basename(result.output) for result in results if result.ok and not result.skipped)
    assert redone == missing
    after = snapshot(batch["out"])
    kept = set(before) - set(missing)
    assert {name: after[name] for name in kept} == {name: before[name] for name in kept}
    assert_same_pictures(batch["out"], batch["expected"])


def test_names_with_a_suffix_and_a_format_are_those_of_tessary_apply(tmp_path, client):
    pictures = make_pictures(tmp_path / "in", 4)
    results = tessary.dask.map_files(EFFECT, pictures, None, suffix="_toned", fmt="tif", client=client, **OPTIONS)
    assert all(result.ok for result in results)
    tessary_batch(make_pictures(tmp_path / "twin", 4), "--suffix", "_toned", "--format", "tif", *ARGUMENTS)
    assert_same_pictures(tmp_path / "in", tmp_path / "twin")


def test_progress_names_each_file_as_it_is_done(small_batch, client, tmp_path, capsys):
    good, broken = small_batch[0], small_batch[3]
    tessary.dask.map_files(EFFECT, [good, broken], tmp_path, client=client, progress=True)
    tessary.dask.map_files(EFFECT, [good], tmp_path, client=client, progress=True)
    counters, texts = zip(*(line.split(" ", 1) for line in capsys.readouterr().err.splitlines()))
    assert counters == ("[1/2]", "[2/2]", "[1/1]")
    assert sorted(texts[:2]) == sorted([f"{good} -> {tmp_path}/{good.name}",
                                        f"{broken} failed: cannot read {broken}: VipsJpeg: Premature end of input file"])
    assert texts[2] == f"{good}: {tmp_path}/{good.name} exists, skipped"


def test_a_texture_file_is_found_from_the_callers_folder(tmp_path, client, monkeypatch):
    picture = save_image(tmp_path / "picture.png", "RGB", 50, 60, 5)
    monkeypatch.chdir(TEXTURE_FILE.parent)  # not the workers' folder
    [result] = tessary.dask.map_files("welmor", [picture], tmp_path / "out", client=client, texture=TEXTURE_FILE.name)
    assert result.ok, result.error
    run_program("apply", "welmor", picture, tmp_path / "expected.png", "--texture", TEXTURE_FILE)
    numpy.testing.assert_array_equal(pixels(tmp_path / "out" / "picture.png"), pixels(tmp_path / "expected.png"))


@pytest.mark.parametrize("inputs, options, error, message", [
    (["a.png"], {"detail": 99}, ValueError, 'detail "Detail" must lie between 1 and 24, not 99'),
    (["a.png"], {"shade": 3}, ValueError, "dovrak has no control 'shade'"),
    (["a.png"], {"detail": 2.5}, TypeError, "detail must be an int or a str, not float"),
    (["a.png"], {"format": "tif"}, TypeError, "fmt="),
    (["a.png"], {"fmt": "bmp"}, ValueError, "format must be one of png, jpg, tif, webp, gif, ppm, not 'bmp'"),
    (["one/a.png", "two/a.png"], {}, ValueError, "two inputs would both be written to out/a.png"),
    (["a.jpg", "a.jpeg"], {"fmt": "png"}, ValueError, "two inputs would both be written to out/a.png"),
])
def test_mistakes_are_refused_before_any_work(inputs, options, error, message, tmp_path, monkeypatch):
    monkeypatch.chdir(tmp_path)
    with pytest.raises(error) as raised:
        tessary.dask.map_files(EFFECT, inputs, "out", client="no client may be asked", **options)
    assert message in str(raised.value)
    assert not (tmp_path / "out").exists()


def test_a_killed_worker_leaves_every_output_exactly_once(tmp_path, client):
    # Each picture takes the probe about a second, so a worker is killed while it filters one.
    good = [save_image(tmp_path / f"slow{i}.png", "RGB", 60, 40, i) for i in range(6)]
    options, arguments = {"row_pause": 15}, ["--s3", "15"]
    before = client.run(os.getpid)
    killed = []

    def kill_a_busy_worker():
        deadline = time.monotonic() + 20
        while not killed and time.monotonic() < deadline:
            busy = client.run(lambda dask_worker: len(dask_worker.state.executing))
            for address, count in busy.items():
                if count:
                    os.kill(before[address], signal.SIGKILL)
                    killed.append(before[address])
                    break
            time.sleep(0.05)

    killer = threading.Thread(target=kill_a_busy_worker)
    killer.start()
    try:
        results = tessary.dask.map_files("probe", good, tmp_path / "out", client=client, **options)
    finally:
        killer.join()
    assert killed, "no worker was seen filtering"
    assert [result.ok for result in results] == [True] * len(good), [result.error for result in results]
    client.wait_for_workers(2, timeout=30)
    assert killed[0] not in client.run(os.getpid).values()
    (tmp_path / "expected").mkdir()
    tessary_batch(good, "-o", tmp_path / "expected", *arguments, effect="probe")
    assert_same_pictures(tmp_path / "out", tmp_path / "expected")


def run_command(arguments, env=None):
    done = subprocess.run([sys.executable, "-m", "tessary.dask", *map(str, arguments)], capture_output=True, text=True,
                          timeout=120, env=env)
    return done.returncode, done.stderr.splitlines()


@pytest.fixture(scope="module")
def small_batch(tmp_path_factory):
    """Two good pictures, one too small for the effect, a cut-off JPEG and a text file."""
    folder = tmp_path_factory.mktemp("small")
    good, bad = make_folder(folder / "in", 2)
    tiny = save_image(folder / "in" / "tiny.png", "RGB", 12, 12, 99)
    return [*good, tiny, *bad]


@pytest.mark.parametrize("case, effect, arguments, same_words", [
    ("mixed", EFFECT, ARGUMENTS, True),
    ("good only", EFFECT, ARGUMENTS, True),
    ("more options", EFFECT, ["--s2", "30", "--bg=ffeedd", "--grey", "--format", "png"], True),
    ("texture options", "welmor", ["--texture", "canvas", "--scaling", "80", "--relief", "10", "--light", "3",
                                   "--invert"], True),
    ("unknown control", EFFECT, ["--set", "shade=3"], True),
    # The module names an option "s1", not "--s1"; and the command names the image a rectangle misses.
    ("value out of range", EFFECT, ["--s1", "99"], False),
    ("rectangle beyond an image", EFFECT, ["--rect", "4,4,30,30"], False),
])
def test_the_command_gives_the_lines_and_status_of_tessary_apply(case, effect, arguments, same_words, small_batch,
                                                                   client, tmp_path):
    inputs = small_batch[:2] if case == "good only" else small_batch
    (tmp_path / "out").mkdir()
    (tmp_path / "expected").mkdir()
    status, lines = run_command([effect, *inputs, "-o", tmp_path / "out", "--scheduler", client.scheduler.address,
                                 *arguments])
    expected_status, expected_lines = tessary_batch(inputs, "-o", tmp_path / "expected", *arguments, effect=effect)
    assert status == expected_status
    assert len(lines) == len(expected_lines)
    if same_words:
        assert lines[-1:] == expected_lines[-1:]  # the summary
        assert sorted(lines) == sorted(expected_lines)
    assert_same_pictures(tmp_path / "out", tmp_path / "expected")


def test_import_tessary_alone_does_not_import_dask():
    code = ("import sys, tessary\n"
            "print(sorted(name for name in sys.modules if name.split('.')[0] in ('dask', 'distributed')))")
    assert subprocess.run([sys.executable, "-c", code], capture_output=True, text=True, check=True).stdout == "[]\n"


def test_the_command_runs_its_own_local_cluster(small_batch, tmp_path):
    env = {key: value for key, value in os.environ.items() if not key.startswith("DASK_")}
    status, lines = run_command([EFFECT, *small_batch, "-o", tmp_path / "out", *ARGUMENTS], env=env)
    assert status == 3
    assert lines[-1] == f"tessary: 3 of 5 images failed: {', '.join(map(str, small_batch[2:]))}"
    assert len(os.listdir(tmp_path / "out")) == 2
