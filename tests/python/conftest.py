"""What the module's tests share: the tessary program whose pixels the
module must give, and small images made from the sample photograph."""

import os
import pathlib
import subprocess

import numpy
import pytest
from PIL import Image

import tessary

SOURCE = pathlib.Path(__file__).resolve().parents[2]
SAMPLE = SOURCE / "hosts" / "tessary" / "sample.png"
TEXTURE_FILE = SOURCE / "tests" / "fixtures" / "texture" / "grey8_lzw.tif"
PROGRAM = os.environ.get("TESSARY_PROGRAM", "")

# The nineteen effects of the product.
EFFECTS = ["bramil", "dovrak", "dranth", "fennow", "hesket", "kesmid", "lumtar", "mirvel", "nimbrel", "orvale",
           "ostrum", "pewlin", "pribel", "quorn", "tindle", "vossin", "welmor", "yorrin", "zarrow"]


def run_program(*arguments, check=True, env=None):
    """Runs the tessary program; its completed process."""
    if not PROGRAM:
        pytest.fail("TESSARY_PROGRAM must name the tessary program the module is compared with")
    done = subprocess.run([PROGRAM, *map(str, arguments)], capture_output=True, text=True, env=env, timeout=120)
    if check and done.returncode != 0:
        pytest.fail(f"tessary {' '.join(map(str, arguments))} failed: {done.stderr}")
    return done


def pixels(path):
    """The pixels of an image file as Pillow reads them."""
    with Image.open(path) as image:
        return numpy.asarray(image)


class CommandLine:
    """`tessary apply` on files in a folder of the test's own."""

    def __init__(self, folder):
        self.folder = folder
        self.count = 0

    def save(self, array, name=None):
        """`array` as a PNG file; its path."""
        self.count += 1
        path = self.folder / (name or f"in{self.count}.png")
        Image.fromarray(array).save(path)
        return path

    def apply(self, effect, source, *options):
        """The pixels `tessary apply` writes for `source` (a path or an array)."""
        path = source if isinstance(source, (str, pathlib.Path)) else self.save(source)
        self.count += 1
        output = self.folder / f"out{self.count}.png"
        run_program("apply", effect, path, output, *options)
        return pixels(output)


@pytest.fixture
def command_line(tmp_path):
    return CommandLine(tmp_path)


@pytest.fixture(scope="session")
def photo():
    """The sample photograph, RGB, 451 x 300."""
    return pixels(SAMPLE)


@pytest.fixture(scope="session")
def small_photo(photo):
    """A 64 x 48 piece of the photograph, for the many quick runs."""
    return numpy.ascontiguousarray(photo[100:148, 200:264])


@pytest.fixture(scope="session")
def photo_with_alpha(small_photo):
    """The piece with an alpha channel that varies in both directions."""
    height, width = small_photo.shape[:2]
    alpha = (numpy.add.outer(numpy.arange(height) * 3, numpy.arange(width) * 2) % 256).astype(numpy.uint8)
    return numpy.dstack([small_photo, alpha])


@pytest.fixture(scope="session")
def grey_photo(small_photo):
    with Image.fromarray(small_photo) as image:
        return numpy.asarray(image.convert("L"))

