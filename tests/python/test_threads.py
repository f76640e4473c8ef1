"""Threads and stops: the GIL is released while an effect runs; different
effects run at the same time, runs of one effect one after the other, each
from a freshly loaded library, so every result is the single-threaded one;
progress reaches the caller, whose False stops the run; Ctrl-C raises
KeyboardInterrupt promptly and leaves no file behind."""

import os
import signal
import subprocess
import sys
import textwrap
import threading
import time

import numpy
import pytest

import tessary

# The probe pauses this long on every row, in milliseconds; a run of it is
# long and spends its time asleep, not computing.
PAUSE = 20


def in_threads(calls):
    """Runs each call in a thread of its own, all starting together; their results."""
    start = threading.Barrier(len(calls))
    results, errors = [None] * len(calls), []

    def run(index):
        start.wait()
        try:
            results[index] = calls[index]()
        except BaseException as error:  # handed to the test
            errors.append(error)

    threads = [threading.Thread(target=run, args=(i,)) for i in range(len(calls))]
    for thread in threads:
        thread.start()
    for thread in threads:
        thread.join(120)
    if errors:
        raise errors[0]
    return results


@pytest.mark.parametrize("effect", ["vossin", "fennow", "pribel"])
def test_one_effect_from_four_threads_gives_the_single_threaded_pixels(effect, small_photo, photo, command_line):
    info = next(info for info in tessary.effects() if info.name == effect)
    first = info.controls[0]
    values = [first.minimum + (first.maximum - first.minimum) * i // 3 for i in range(4)]
    expected = [tessary.apply(effect, small_photo, s1=value) for value in values]
    for _ in range(2):
        results = in_threads([lambda value=value: tessary.apply(effect, small_photo, s1=value) for value in values])
        for result, single in zip(results, expected):
            numpy.testing.assert_array_equal(result, single)
    # A run after others starts as fresh as the command line's one run.
    numpy.testing.assert_array_equal(tessary.apply(effect, photo), command_line.apply(effect, photo))


@pytest.mark.parametrize("effect, options", [("dovrak", {"detail": 9}), ("hesket", {}), ("welmor", {"scaling": 150}),
                                             ("pribel", {})])
def test_one_call_in_bands_gives_the_pixels_of_one_thread(effect, options, photo_with_alpha, tmp_path, monkeypatch):
    monkeypatch.setenv("TESSARY_BAND_ROWS", "5")  # a seam every five rows
    one = tessary.apply(effect, photo_with_alpha, threads=1, **options)
    numpy.testing.assert_array_equal(tessary.apply(effect, photo_with_alpha, threads=3, **options), one)
    from PIL import Image
    Image.fromarray(photo_with_alpha).save(tmp_path / "in.png")
    for threads in (1, 3):
        tessary.apply_file(effect, tmp_path / "in.png", tmp_path / f"out{threads}.png", threads=threads, **options)
    numpy.testing.assert_array_equal(numpy.asarray(Image.open(tmp_path / "out3.png")),
                                     numpy.asarray(Image.open(tmp_path / "out1.png")))


@pytest.mark.parametrize("threads", [0, 257, 2.0])
def test_threads_outside_their_range_are_refused(threads, small_photo):
    with pytest.raises((ValueError, TypeError), match="threads"):
        tessary.apply("dovrak", small_photo, threads=threads)


def test_different_effects_at_once_give_the_single_threaded_pixels(small_photo, photo_with_alpha):
    calls = [lambda: tessary.apply("vossin", small_photo), lambda: tessary.apply("fennow", photo_with_alpha),
             lambda: tessary.apply("welmor", small_photo, scaling=150), lambda: tessary.apply("mirvel", small_photo)]
    expected = [call() for call in calls]
    for result, single in zip(in_threads(calls), expected):
        numpy.testing.assert_array_equal(result, single)


def test_an_effect_runs_while_another_is_running():
    long_image = numpy.zeros((100, 40, 3), numpy.uint8)  # 100 rows of PAUSE ms
    finished = {}

    def timed(name, call):
        def run():
            call()
            finished[name] = time.monotonic()
        return run

    in_threads([timed("probe", lambda: tessary.apply("probe", long_image, row_pause=PAUSE)),
                timed("mirvel", lambda: (time.sleep(0.2), tessary.apply("mirvel", long_image)))])
    assert finished["mirvel"] < finished["probe"] - 0.5


def test_runs_of_one_effect_take_turns():
    image = numpy.zeros((30, 40, 3), numpy.uint8)

    def run():
        seen = []
        tessary.apply("probe", image, row_pause=PAUSE, progress=lambda fraction: seen.append(time.monotonic()))
        return seen[0], seen[-1]

    first, second = sorted(in_threads([run, run]))
    assert first[1] <= second[0]


def test_the_gil_is_released_while_an_effect_runs():
    ticks = []
    running = True

    def tick():
        while running:
            ticks.append(time.monotonic())
            time.sleep(0.01)

    ticker = threading.Thread(target=tick)
    ticker.start()
    try:
        started = time.monotonic()
        tessary.apply("probe", numpy.zeros((60, 40, 3), numpy.uint8), row_pause=PAUSE, threads=1)
        ended = time.monotonic()
    finally:
        running = False
        ticker.join()
    during = [t for t in ticks if started <= t <= ended]
    assert ended - started > 1.0
    assert len(during) > 20
    assert max(numpy.diff([started, *during, ended])) < 0.5


@pytest.mark.parametrize("threads", [1, 3])
def test_progress_rises_to_the_end(threads):
    fractions = []
    tessary.apply("probe", numpy.zeros((50, 40, 3), numpy.uint8), row_pause=2, threads=threads,
                  progress=fractions.append)
    assert len(fractions) >= 10
    assert fractions == sorted(fractions) and fractions[0] >= 0 and fractions[-1] == 1.0


def test_progress_answering_false_stops_the_run():
    image = numpy.zeros((200, 40, 3), numpy.uint8)  # four seconds when not stopped
    fractions = []

    def halfway(fraction):
        fractions.append(fraction)
        return fraction < 0.1

    started = time.monotonic()
    with pytest.raises(tessary.EffectError) as raised:
        tessary.apply("probe", image, row_pause=PAUSE, progress=halfway)
    assert time.monotonic() - started < 2
    assert raised.value.message == "stopped" and raised.value.code == 1 and str(raised.value) == "probe: stopped"
    assert fractions[-1] < 0.2
    # The next run goes through.
    assert tessary.apply("probe", image[:20], progress=lambda fraction: True).shape == (20, 40, 3)


def test_what_the_progress_function_raises_reaches_the_caller():
    def fails(fraction):
        if fraction > 0.2:
            raise LookupError("from the progress function")

    with pytest.raises(LookupError, match="from the progress function"):
        tessary.apply("probe", numpy.zeros((50, 40, 3), numpy.uint8), progress=fails)


def test_progress_answering_false_leaves_no_file(tmp_path, small_photo):
    from PIL import Image
    Image.fromarray(small_photo).save(tmp_path / "in.png")
    with pytest.raises(tessary.EffectError, match="^probe: stopped$"):
        tessary.apply_file("probe", tmp_path / "in.png", tmp_path / "out.png", progress=lambda fraction: False)
    assert os.listdir(tmp_path) == ["in.png"]


INTERRUPTED = textwrap.dedent("""
    import sys, time, numpy, tessary
    from PIL import Image
    folder = sys.argv[1]
    Image.fromarray(numpy.zeros((500, 40, 3), numpy.uint8)).save(folder + "/in.png")
    print("ready", flush=True)
    started = time.monotonic()
    try:
        if sys.argv[2] == "array":
            tessary.apply("probe", numpy.zeros((500, 40, 3), numpy.uint8), row_pause=20)
        else:
            tessary.apply_file("probe", folder + "/in.png", folder + "/out.png", row_pause=20)
        print("finished")
    except KeyboardInterrupt:
        print("interrupted", round(time.monotonic() - started, 2))
""")


@pytest.mark.parametrize("kind", ["array", "file"])
def test_ctrl_c_raises_keyboard_interrupt_promptly_and_leaves_nothing(kind, tmp_path):
    script = tmp_path / "interrupted.py"
    script.write_text(INTERRUPTED)
    folder = tmp_path / "files"
    folder.mkdir()
    child = subprocess.Popen([sys.executable, str(script), str(folder), kind], stdout=subprocess.PIPE, text=True)
    try:
        assert child.stdout.readline() == "ready\n"
        time.sleep(1.0)  # well into the ten-second run
        child.send_signal(signal.SIGINT)
        sent = time.monotonic()
        output, _ = child.communicate(timeout=60)
        answered = time.monotonic() - sent
    finally:
        child.kill()
    assert output.startswith("interrupted"), output
    assert answered < 2
    assert os.listdir(folder) == ["in.png"]


def test_a_progress_function_may_run_other_effects_but_not_its_own():
    image = numpy.zeros((30, 40, 3), numpy.uint8)
    inner = []

    def other_effect(fraction):
        if not inner:
            inner.append(tessary.apply("mirvel", image))

    tessary.apply("probe", image, progress=other_effect)
    numpy.testing.assert_array_equal(inner[0], tessary.apply("mirvel", image))
    with pytest.raises(RuntimeError, match="^probe cannot be run from inside its own run \\(its progress function\\)$"):
        tessary.apply("probe", image, progress=lambda fraction: tessary.apply("probe", image))
