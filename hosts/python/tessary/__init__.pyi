# Type stubs of the tessary package.
import os
from typing import Any, Callable, Optional, Sequence, Union

import numpy
import numpy.typing

__all__ = ["Control", "Effect", "EffectError", "EffectInfo", "TextureControls", "apply", "apply_file", "effects"]

Progress = Optional[Callable[[float], Optional[bool]]]
Colour = Union[str, tuple[int, int, int]]
Rect = tuple[int, int, int, int]
PathLike = Union[str, os.PathLike[str]]

class EffectError(RuntimeError):
    effect: str
    message: str
    code: int

class Control:
    label: str
    keyword: str
    option: str
    minimum: int
    maximum: int
    default: int
    entries: tuple[str, ...]

class TextureControls:
    types: tuple[str, ...]
    type: str
    scaling: int
    relief: int
    light: int
    invert: bool

class EffectInfo:
    name: str
    display_name: str
    summary: str
    description: str
    minimum_size: int
    needs_distinct_colours: bool
    has_texture: bool
    controls: tuple[Control, ...]
    texture: Optional[TextureControls]

def effects() -> list[EffectInfo]: ...
def apply(
    effect: str,
    image: numpy.typing.ArrayLike,
    /,
    *,
    progress: Progress = None,
    s1: int = ...,
    s2: int = ...,
    s3: int = ...,
    fg: Colour = ...,
    bg: Colour = ...,
    texture: PathLike = ...,
    scaling: int = ...,
    relief: int = ...,
    light: int = ...,
    invert: bool = ...,
    rect: Rect = ...,
    grey: bool = ...,
    memory: int = ...,
    threads: int = ...,
    setting: str = ...,
    **controls: Union[int, str],
) -> numpy.ndarray[Any, numpy.dtype[Any]]: ...
def apply_file(
    effect: str,
    input: PathLike,
    output: PathLike,
    /,
    *,
    progress: Progress = None,
    format: str = ...,
    rotate: bool = ...,
    s1: int = ...,
    s2: int = ...,
    s3: int = ...,
    fg: Colour = ...,
    bg: Colour = ...,
    texture: PathLike = ...,
    scaling: int = ...,
    relief: int = ...,
    light: int = ...,
    invert: bool = ...,
    rect: Rect = ...,
    grey: bool = ...,
    memory: int = ...,
    threads: int = ...,
    setting: str = ...,
    **controls: Union[int, str],
) -> None: ...

class Effect:
    def __init__(self, name: str, /, **options: Any) -> None: ...
    @property
    def name(self) -> str: ...
    @property
    def options(self) -> dict[str, Any]: ...
    @property
    def info(self) -> EffectInfo: ...
    def __call__(
        self, image: numpy.typing.ArrayLike, /, *, progress: Progress = None, **options: Any
    ) -> numpy.ndarray[Any, numpy.dtype[Any]]: ...
    def apply_file(self, input: PathLike, output: PathLike, /, *, progress: Progress = None, **options: Any) -> None: ...
