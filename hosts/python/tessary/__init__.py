"""Tessary's effects on numpy arrays and image files.

The same plug-in libraries and the same run as the ``tessary`` command line
give exactly the pixels of ``tessary apply``.

Arrays: H x W (grey), H x W x 1, H x W x 2 (grey and alpha), H x W x 3 (RGB,
in that order: not OpenCV's BGR) or H x W x 4 (RGBA, alpha returned
unchanged), of dtype uint8, or float32 / float64 holding 0 ... 1 (filtered
at 8 bits and returned in the same dtype). Any layout works: strided,
non-contiguous, read-only. The result is always a new array; the input is
never changed.

    >>> import numpy, tessary
    >>> from PIL import Image
    >>> photo = numpy.asarray(Image.open("photo.jpg").convert("RGB"))
    >>> print(tessary.effects()[0])            # what an effect does, its controls
    >>> toner = tessary.apply("dovrak", photo, detail=9, fg="203060")
    >>> Image.fromarray(toner).save("toner.png")
    >>> tessary.apply_file("vossin", "photo.jpg", "grain.jpg", grain_type="clumped")

Threads: the GIL is released while an effect runs, so threads filter in
parallel. A plug-in keeps process-wide state, so calls of the same effect
are serialised (one at a time, each from a freshly loaded library, exactly
as one run of ``tessary apply``); different effects run at the same time.

Errors: ValueError for a bad option (named as the command line names it,
with the control's range), TypeError for a wrong dtype, shape or option
type, EffectError (a RuntimeError) when an effect refuses or is stopped,
OSError for a file that cannot be read or written.
"""

from __future__ import annotations

import os
import textwrap
from dataclasses import dataclass
from typing import Any, Callable, Optional

from . import _tessary
from ._tessary import EffectError

__all__ = ["Control", "Effect", "EffectError", "EffectInfo", "TextureControls", "apply", "apply_file", "effects"]

Progress = Optional[Callable[[float], Optional[bool]]]


@dataclass(frozen=True)
class Control:
    """One control of an effect: a slider, or a list of named entries."""

    label: str  #: as the plug-in shows it, "Grain Type"
    keyword: str  #: the keyword apply takes for it, "grain_type"
    option: str  #: the same control by position: "s1", "s2" or "s3"
    minimum: int
    maximum: int
    default: int
    entries: tuple[str, ...]  #: a list's entries, by index; empty for a slider

    def __str__(self) -> str:
        text = f"{self.keyword} ({self.option}, \"{self.label}\"): {self.minimum} ... {self.maximum}, default {self.default}"
        if self.entries:
            text += "; " + ", ".join(f"{i} {entry!r}" for i, entry in enumerate(self.entries))
        return text


@dataclass(frozen=True)
class TextureControls:
    """The texture options of a texture effect, with their defaults."""

    types: tuple[str, ...]  #: the built-in textures; a TIFF file's path is taken too
    type: str
    scaling: int  #: 50 ... 200
    relief: int  #: 0 ... 50
    light: int  #: 0 ... 7
    invert: bool

    def __str__(self) -> str:
        return (f"texture: {', '.join(self.types)} or a TIFF file, default {self.type}; scaling 50 ... 200, "
                f"default {self.scaling}; relief 0 ... 50, default {self.relief}; light 0 ... 7, default {self.light}; "
                f"invert, default {self.invert}")


@dataclass(frozen=True)
class EffectInfo:
    """What an effect says about itself."""

    name: str  #: the name apply takes, "dovrak"
    display_name: str
    summary: str  #: what it does, in one line
    description: str  #: what it does and what its controls do, in full
    minimum_size: int  #: the smallest width and height it filters
    needs_distinct_colours: bool  #: refuses equal fg and bg on colour images
    has_texture: bool
    controls: tuple[Control, ...]
    texture: Optional[TextureControls]  #: texture effects only

    def __str__(self) -> str:
        needs = ", needs different fg and bg" if self.needs_distinct_colours else ""
        lines = [f"{self.name} (\"{self.display_name}\"): {self.summary}; minimum {self.minimum_size} x "
                 f"{self.minimum_size}{needs}"]
        lines += textwrap.wrap(self.description, 76, initial_indent="    ", subsequent_indent="    ")
        lines += [f"    {control}" for control in self.controls]
        if self.texture is not None:
            lines.append(f"    {self.texture}")
        return "\n".join(lines)


def _info_of(entry: dict[str, Any]) -> EffectInfo:
    controls = tuple(Control(**{**control, "entries": tuple(control["entries"])}) for control in entry["controls"])
    texture = entry["texture"]
    return EffectInfo(**{**entry, "controls": controls,
                         "texture": None if texture is None else TextureControls(**{**texture, "types": tuple(texture["types"])})})


# The plug-ins are found once, when the package is imported: TESSARY_PLUGIN_PATH,
# then ../lib beside the package's folder (the build tree), then the installed folder.
_EFFECTS = {entry["name"]: _info_of(entry) for entry in _tessary.effects()}


def effects() -> list[EffectInfo]:
    """Every effect found, sorted by name, each with what it does and its controls."""
    return list(_EFFECTS.values())


def _effect_name(effect: object) -> str:
    if not isinstance(effect, str):
        raise TypeError(f"effect must be an effect's name (str), not {type(effect).__name__}")
    return effect


def apply(effect: str, image: Any, /, *, progress: Progress = None, **options: Any) -> Any:
    """Applies `effect` to `image` and returns the result as a new numpy array.

    image: H x W, H x W x 1, x 2 (grey, alpha), x 3 (RGB) or x 4 (RGBA), uint8, or
    float32 / float64 in [0, 1]; the result has the input's dtype and form (with
    grey=True an RGB image comes back as H x W, an RGBA one as H x W x 2).

    Options, all keywords:
      s1, s2, s3        a control's value by position (a list's entry by index)
      <control keyword> the same by the control's label: detail=7, grain_type="clumped"
                        (a list's entry by name or index)
      fg, bg            host colours, "RRGGBB" or (r, g, b); default 000000 and ffffff
      texture           "brick", "burlap", "canvas", "sandstone" or a TIFF file's path
      scaling, relief, light, invert   the texture's controls
      rect=(x, y, w, h) filter only this rectangle
      grey=True         filter as a grey image
      memory=BYTES      the memory the host allows the effect
      threads=N         threads filtering the picture (default: one per processor)
      setting="Name"    start from a stored setting (the file tessary settings and GIMP use)
      progress          called with the fraction done; returning False stops the run
                        with EffectError

    Raises ValueError for a bad option, TypeError for a wrong dtype, shape or option
    type, EffectError when the effect refuses (image too small, equal colours, not
    enough memory) or is stopped; Ctrl-C raises KeyboardInterrupt.
    """
    return _tessary.apply(_effect_name(effect), image, options, progress)


def apply_file(effect: str, input: str | os.PathLike[str], output: str | os.PathLike[str], /, *,
               progress: Progress = None, **options: Any) -> None:
    """Applies `effect` to the image file `input` and writes `output`, as `tessary apply` does.

    Rows stream from the input through the effect to the output, so a large
    photograph costs little memory; metadata (profile, EXIF, XMP, resolution) is
    kept, the picture is turned upright by its EXIF orientation (rotate=False keeps
    it as stored), and the output appears whole or not at all. Its format is the one
    its name asks for, or format="png" (jpg, tif, webp, gif, ppm). The options are
    those of apply; OSError for a file that cannot be read or written.
    """
    _tessary.apply_file(_effect_name(effect), os.fspath(input), os.fspath(output), options, progress)


class Effect:
    """An effect with its options, to apply again and again.

        >>> toner = tessary.Effect("dovrak", detail=9)
        >>> out = toner(image)                  # tessary.apply("dovrak", image, detail=9)
        >>> toner.apply_file("in.jpg", "out.jpg")

    The options are checked when it is made; options given to a call are added to
    (or replace) its own. `info` is its entry of tessary.effects().
    """

    def __init__(self, name: str, /, **options: Any) -> None:
        _tessary.check_options(_effect_name(name), options)
        self._name = name
        self._options = dict(options)

    @property
    def name(self) -> str:
        return self._name

    @property
    def options(self) -> dict[str, Any]:
        return dict(self._options)

    @property
    def info(self) -> EffectInfo:
        return _EFFECTS[self._name]

    def __call__(self, image: Any, /, *, progress: Progress = None, **options: Any) -> Any:
        return _tessary.apply(self._name, image, {**self._options, **options}, progress)

    def apply_file(self, input: str | os.PathLike[str], output: str | os.PathLike[str], /, *,
                   progress: Progress = None, **options: Any) -> None:
        _tessary.apply_file(self._name, os.fspath(input), os.fspath(output), {**self._options, **options}, progress)

    def __repr__(self) -> str:
        options = "".join(f", {key}={value!r}" for key, value in self._options.items())
        return f"Effect({self._name!r}{options})"


if _EFFECTS:
    apply.__doc__ = (apply.__doc__ or "") + "\n    The effects:\n\n" + "\n\n".join(
        textwrap.indent(str(info), "    ") for info in _EFFECTS.values())
