"""Filters a folder of image files across a Dask cluster, one task per file.

    >>> from tessary.dask import map_files
    >>> results = map_files("dovrak", glob.glob("photos/*.jpg"), "toned", detail=9)
    >>> [(r.input, r.error) for r in results if not r.ok]

Tasks carry file names, never pixels: each worker reads its input and writes
its output itself through tessary.apply_file, so every worker must see the
files under the same absolute paths (one machine, or a shared folder mounted
alike everywhere). An output appears whole or not at all, so a task retried
after its worker died leaves nothing half written, and skip_existing=True
makes a rerun filter only what is missing.

The same as a command:

    python3 -m tessary.dask EFFECT INPUT... (-o OUTDIR | --suffix TEXT) [--scheduler ADDRESS] [options]
"""

from __future__ import annotations

import argparse
import contextlib
import logging
import os
import sys
from dataclasses import dataclass
from typing import Any, Callable, Iterable, Iterator, Optional, Sequence, Union

import distributed

from . import Effect, EffectError, EffectInfo, apply_file, effects

__all__ = ["FileResult", "main", "map_files", "output_path"]

PathLike = Union[str, "os.PathLike[str]"]

# The command line's exit statuses, which the command gives too.
EXIT_SUCCESS, EXIT_STOPPED, EXIT_USAGE, EXIT_IMAGE_FILE = 0, 1, 2, 3

# Called with each input's result as it comes in, the number done and the total.
Listener = Callable[["FileResult", int, int], None]

_OUTPUT_FORMATS = ("png", "jpg", "tif", "webp", "gif", "ppm")
_FORMAT_ALIASES = {"jpeg": "jpg", "tiff": "tif"}
_EXTENSION_ALIASES = {**_FORMAT_ALIASES, "pgm": "ppm", "pnm": "ppm"}


@dataclass(frozen=True)
class FileResult:
    """What became of one input."""

    input: str  #: as given
    output: str  #: where its result is (or would have been) written
    ok: bool
    error: Optional[str] = None  #: why it failed, in the words of tessary apply
    skipped: bool = False  #: the output was there already and was left alone
    status: int = EXIT_SUCCESS  #: tessary apply's exit status for it: 1 effect refused, 3 file unreadable


def _format_of_name(path: str) -> str:
    """The output format a file name asks for by its extension, or ""."""
    name = path.rsplit("/", 1)[-1]
    if "." not in name:
        return ""
    extension = name.rsplit(".", 1)[1].lower()
    extension = _EXTENSION_ALIASES.get(extension, extension)
    return extension if extension in _OUTPUT_FORMATS else ""


def _format_named(fmt: str) -> str:
    fmt = fmt.lower()
    return _FORMAT_ALIASES.get(fmt, fmt)


def output_path(input: PathLike, out_dir: Optional[PathLike] = None, *, suffix: Optional[str] = None,
                fmt: Optional[str] = None) -> str:
    """The output `tessary apply -o OUT_DIR` (or `--suffix SUFFIX`) writes for `input`.

    Its name is the input's, in out_dir, or beside the input with the suffix before
    the extension; the extension is fmt's when given, and .png when the input's is no
    output format.
    """
    if (out_dir is None) == (suffix is None):
        raise ValueError("give either out_dir or suffix")
    if suffix is not None and (not suffix or "/" in suffix):
        raise ValueError(f"suffix needs a text without '/', not '{suffix}'")
    path = os.fspath(input)
    folder, _, name = path.rpartition("/")
    dot = name.rfind(".")
    stem, extension = (name, "") if dot <= 0 else (name[:dot], name[dot:])
    if fmt and _format_named(fmt) != _format_of_name(name):
        extension = "." + _format_named(fmt)
    if not extension or not _format_of_name(extension):
        extension = ".png"
    if out_dir is not None:
        return f"{os.fspath(out_dir)}/{stem}{extension}"
    return f"{folder}/" * bool(folder) + stem + suffix + extension


def _filter_file(input: str, output: str, *, effect: str, options: dict[str, Any], skip_existing: bool) -> bool:
    """One task, run on a worker: filters `input` into `output`; True when it was there already."""
    if skip_existing and os.path.isfile(output):
        return True
    os.makedirs(os.path.dirname(output), exist_ok=True)
    apply_file(effect, input, output, **options)
    return False


def _info(effect: str) -> Optional[EffectInfo]:
    return next((info for info in effects() if info.name == effect), None)


def _for_workers(effect: str, options: dict[str, Any]) -> dict[str, Any]:
    """The options with a texture file named by its absolute path, as a worker may run in another folder."""
    texture = options.get("texture")
    info = _info(effect)
    built_in = [name.lower() for name in info.texture.types] if info and info.texture else []
    if texture is None or os.fspath(texture).lower() in built_in:
        return options
    return {**options, "texture": os.path.abspath(texture)}


def _status_of(error: BaseException) -> int:
    if isinstance(error, OSError):
        return EXIT_IMAGE_FILE
    if isinstance(error, (ValueError, TypeError)):
        return EXIT_USAGE
    return EXIT_STOPPED


def _reason(error: BaseException, names: dict[str, str]) -> str:
    """Why a task failed, naming the files as the caller named them."""
    if isinstance(error, distributed.KilledWorker):
        return "every worker that filtered it died"
    if isinstance(error, (OSError, ValueError, TypeError, EffectError)):
        text = str(error)
    else:
        text = f"{type(error).__name__}: {error}"
    for task_path, given in names.items():
        text = text.replace(task_path, given)
    return text


def _outcome(future: distributed.Future, input: str, output: str, task_input: str, task_output: str) -> FileResult:
    if future.status == "finished":
        return FileResult(input, output, True, skipped=future.result())
    error = future.exception() if future.status == "error" else None
    if error is None:
        return FileResult(input, output, False, f"the task was {future.status}", status=EXIT_STOPPED)
    return FileResult(input, output, False, _reason(error, {task_output: output, task_input: input}),
                      status=_status_of(error))


@contextlib.contextmanager
def _client_for(client: Optional[distributed.Client]) -> Iterator[distributed.Client]:
    """`client`, else the current client, else a local cluster of one worker process per core."""
    if client is None:
        try:
            client = distributed.get_client()
        except ValueError:  # there is no current client
            pass
    if client is not None:
        yield client
        return
    # No dashboard, and the scheduler's web server on a free port: 8787 may be another scheduler's.
    cluster = distributed.LocalCluster(n_workers=os.cpu_count() or 1, threads_per_worker=1, processes=True,
                                       dashboard_address=None, scheduler_kwargs={"dashboard_address": ":0"},
                                       silence_logs=logging.ERROR)
    with cluster, distributed.Client(cluster) as local:
        yield local


def _progress_line(result: FileResult, done: int, total: int) -> None:
    counter = f"[{done:{len(str(total))}}/{total}]"
    if not result.ok:
        text = f"{result.input} failed: {result.error}"
    elif result.skipped:
        text = f"{result.input}: {result.output} exists, skipped"
    else:
        text = f"{result.input} -> {result.output}"
    print(counter, text, file=sys.stderr, flush=True)


def _run(effect: str, inputs: Iterable[PathLike], out_dir: Optional[PathLike], client: Optional[distributed.Client],
         retries: int, skip_existing: bool, suffix: Optional[str], fmt: Optional[str], options: dict[str, Any],
         listener: Optional[Listener]) -> list[FileResult]:
    if "format" in options:
        raise TypeError("map_files takes the output format as fmt=, not format=")
    if fmt is not None:
        options = {**options, "format": fmt}
    Effect(effect, **options)  # every mistake in the options before any work
    given = [os.fspath(input) for input in inputs]
    outputs: list[str] = []
    for input in given:
        if input == "-":
            raise ValueError("standard input ('-') cannot be one of a batch's inputs")
        outputs.append(output_path(input, out_dir, suffix=suffix, fmt=fmt))
    if len(set(outputs)) < len(outputs):
        twice = next(output for i, output in enumerate(outputs) if output in outputs[:i])
        raise ValueError(f"two inputs would both be written to {twice}")
    if not given:
        return []
    task_inputs = [os.path.abspath(input) for input in given]
    task_outputs = [os.path.abspath(output) for output in outputs]
    results: list[Optional[FileResult]] = [None] * len(given)
    with _client_for(client) as runner:
        futures = runner.map(_filter_file, task_inputs, task_outputs, effect=effect,
                             options=_for_workers(effect, options), skip_existing=skip_existing, retries=retries,
                             pure=False)
        index = {future.key: i for i, future in enumerate(futures)}
        try:
            for done, future in enumerate(distributed.as_completed(futures), 1):
                i = index[future.key]
                results[i] = _outcome(future, given[i], outputs[i], task_inputs[i], task_outputs[i])
                if listener is not None:
                    listener(results[i], done, len(futures))
        except BaseException:
            runner.cancel(futures)  # nothing left running when stopped early
            raise
    return [result for result in results if result is not None]


def map_files(effect: str, inputs: Iterable[PathLike], out_dir: Optional[PathLike], *,
              client: Optional[distributed.Client] = None, retries: int = 2, skip_existing: bool = True,
              suffix: Optional[str] = None, fmt: Optional[str] = None, progress: Optional[bool] = None,
              **options: Any) -> list[FileResult]:
    """Applies `effect` to every file of `inputs` on a Dask cluster, one task per file.

    Each output is named as `tessary apply -o OUT_DIR` names it (see output_path);
    with out_dir=None and suffix="_x" it is written beside its input instead. The
    output folder is made where missing. fmt: the output format ("png", "jpg", "tif",
    "webp", "gif", "ppm"); default the input's. options: those of tessary.apply_file
    (s1, detail=7, fg, texture, rect, grey, setting, rotate, ...), checked before any
    work (ValueError, TypeError).

    client: the Dask client to run on; default the current one, else a local cluster
    of one worker process per core, closed when done. A task that raises is tried
    again up to `retries` times; one whose worker dies is given to another worker.
    skip_existing: an output already there is left alone, so a rerun does only what
    is missing. progress: one line on standard error per file done (default: when
    standard error is a terminal).

    Returns one FileResult per input, in order; a file that cannot be read or that
    the effect refuses does not stop the others.
    """
    listener = _progress_line if (sys.stderr.isatty() if progress is None else progress) else None
    return _run(effect, inputs, out_dir, client, retries, skip_existing, suffix, fmt, options, listener)


def _rect(text: str) -> tuple[int, ...]:
    values = tuple(int(value) for value in text.split(","))
    if len(values) != 4:
        raise ValueError(text)
    return values


def _arguments() -> argparse.ArgumentParser:
    parser = argparse.ArgumentParser(
        prog="python3 -m tessary.dask",
        description="Filters image files with EFFECT across a Dask cluster, one task per file, as "
                    "'tessary apply EFFECT INPUT... -o OUTDIR' does on one machine. Outputs already "
                    "there are left alone, so running the same command again finishes a batch.",
        epilog="Exit status: 0 done; 1 an effect refused an image or was stopped; 2 usage error; "
               "3 an image file that cannot be read or written. With several failures, the highest.")
    parser.add_argument("effect", metavar="EFFECT", help="the effect, as 'tessary list' names it")
    parser.add_argument("inputs", metavar="INPUT", nargs="+", help="an image file")
    where = parser.add_mutually_exclusive_group(required=True)
    where.add_argument("-o", "--output-dir", metavar="OUTDIR", help="write each output into OUTDIR")
    where.add_argument("--suffix", metavar="TEXT", help="write each output beside its input, TEXT added to its name")
    parser.add_argument("--scheduler", metavar="ADDRESS",
                        help="the Dask scheduler to run on (default: a local cluster, one worker per core)")
    parser.add_argument("--overwrite", action="store_true", help="filter again images whose output is there")
    parser.add_argument("--retries", type=int, default=2, metavar="N", help="tries after a task fails (default 2)")
    for name in ("s1", "s2", "s3"):
        parser.add_argument("--" + name, type=int, metavar="N",
                            help=f"control {name[1]}'s value (a list's entry by index)")
    parser.add_argument("--set", action="append", default=[], metavar="LABEL=VALUE",
                        help="a control by its label, e.g. --set detail=7")
    parser.add_argument("--fg", metavar="RRGGBB", help="the foreground colour (default 000000)")
    parser.add_argument("--bg", metavar="RRGGBB", help="the background colour (default ffffff)")
    parser.add_argument("--texture", metavar="brick|burlap|canvas|sandstone|FILE.tif", help="texture effects only")
    parser.add_argument("--scaling", type=int, metavar="N", help="the texture's scaling, 50 ... 200")
    parser.add_argument("--relief", type=int, metavar="N", help="the texture's relief, 0 ... 50")
    parser.add_argument("--light", type=int, metavar="N", help="where the light comes from, 0 ... 7")
    parser.add_argument("--invert", action="store_const", const=True, help="invert the texture")
    parser.add_argument("--rect", type=_rect, metavar="X,Y,W,H", help="filter only this rectangle")
    parser.add_argument("--grey", action="store_const", const=True, help="filter as a grey image")
    parser.add_argument("--setting", metavar="NAME", help="start from a saved setting; the options above override it")
    parser.add_argument("--memory", type=int, metavar="BYTES", help="the memory the effect may use")
    parser.add_argument("--threads", type=int, metavar="N",
                        help="threads filtering each picture (default: one per processor)")
    parser.add_argument("--format", metavar="png|jpg|tif|webp|gif|ppm",
                        help="the output format (default: the input's)")
    parser.add_argument("--no-rotate", dest="rotate", action="store_const", const=False,
                        help="keep the pixels as stored instead of turning them upright")
    return parser


def _keyword_of(effect: str, label: str) -> str:
    """The keyword of the control labelled `label`; the label itself when there is none, for apply to refuse."""
    info = _info(effect)
    for control in info.controls if info else ():
        if label.lower() in (control.label.lower(), control.keyword):
            return control.keyword
    return label


def _options_of(arguments: argparse.Namespace) -> dict[str, Any]:
    names = ("s1", "s2", "s3", "fg", "bg", "texture", "scaling", "relief", "light", "memory", "threads", "rect",
             "setting", "invert", "grey", "rotate")
    options = {name: getattr(arguments, name) for name in names if getattr(arguments, name) is not None}
    for setting in arguments.set:
        label, equals, value = setting.partition("=")
        if not equals or not label:
            raise ValueError(f"--set needs LABEL=VALUE, not '{setting}'")
        options[_keyword_of(arguments.effect, label)] = value
    return options


def _command_line_listener(on_terminal: bool) -> Listener:
    """Failures as tessary apply prints them; on a terminal, every file done."""
    def report(result: FileResult, done: int, total: int) -> None:
        if on_terminal:
            _progress_line(result, done, total)
        elif not result.ok:
            named = result.error if result.status == EXIT_IMAGE_FILE else f"{result.input}: {result.error}"
            print(f"tessary: {named}", file=sys.stderr, flush=True)
    return report


def main(argv: Optional[Sequence[str]] = None) -> int:
    """`python3 -m tessary.dask`: the command's exit status."""
    arguments = _arguments().parse_intermixed_args(argv)
    try:
        options = _options_of(arguments)
        with contextlib.ExitStack() as stack:
            client = stack.enter_context(distributed.Client(arguments.scheduler)) if arguments.scheduler else None
            results = _run(arguments.effect, arguments.inputs, arguments.output_dir, client, arguments.retries,
                           not arguments.overwrite, arguments.suffix, arguments.format, options,
                           _command_line_listener(sys.stderr.isatty()))
    except (ValueError, TypeError) as error:
        print(f"tessary: {error}", file=sys.stderr)
        return EXIT_USAGE
    except KeyboardInterrupt:
        return EXIT_STOPPED
    failed = [result for result in results if not result.ok]
    if not failed:
        return EXIT_SUCCESS
    print(f"tessary: {len(failed)} of {len(results)} images failed: {', '.join(r.input for r in failed)}",
          file=sys.stderr)
    return max(result.status for result in failed)


if __name__ == "__main__":
    # Run from the package's own module, so tasks name tessary.dask, not __main__.
    from tessary.dask import main as package_main
    sys.exit(package_main())
