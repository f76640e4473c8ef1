"""Each way a call can go wrong, with its exception and message: ValueError
in the command line's words (the control, its range), TypeError for a
dtype, shape or option of the wrong type, EffectError with the plug-in's
own message and code, OSError for files; and no input crashes."""

import os
import subprocess
import sys
import textwrap

import numpy
import pytest

import tessary
from conftest import run_program

IMAGE = numpy.random.default_rng(3).integers(0, 256, (48, 64, 3), dtype=numpy.uint8)

BAD_VALUES = [
    ("dovrak", {"detail": 30}, 'dovrak: detail "Detail" must lie between 1 and 24, not 30'),
    ("dovrak", {"s1": 0}, 'dovrak: s1 "Detail" must lie between 1 and 24, not 0'),
    ("dovrak", {"s3": 1}, "dovrak has 2 controls; s3 is not one of them"),
    ("dovrak", {"sharpness": 1}, "dovrak has no control 'sharpness' (controls: Detail, Darkness)"),
    ("welmor", {"detail": 1}, "welmor has no control 'detail' (it has none)"),
    ("vossin", {"grain_type": "lumpy"}, "vossin: \"Grain Type\" has no entry 'lumpy' (choices: Regular, Soft, Sprinkles, "
                                        "Clumped, Contrasty, Enlarged, Stippled, Horizontal, Vertical, Speckle)"),
    ("vossin", {"grain_type": 10}, 'vossin: grain_type "Grain Type" must lie between 0 and 9, not 10'),
    ("dovrak", {"detail": "seven"}, "detail \"Detail\" needs a number, not 'seven'"),
    ("dovrak", {"fg": "red"}, "fg needs a colour as RRGGBB, not 'red'"),
    ("dovrak", {"bg": (1, 2, 256)}, "bg needs a colour as RRGGBB, not '(1, 2, 256)'"),
    ("dovrak", {"fg": [1, 2]}, "fg needs a colour as RRGGBB, not '[1, 2]'"),
    ("welmor", {"texture": "bricks"}, "welmor: no texture 'bricks' (choices: brick, burlap, canvas, sandstone, or a TIFF file)"),
    ("dovrak", {"texture": "brick"}, "dovrak has no texture controls"),
    ("dovrak", {"invert": False}, "dovrak has no texture controls"),
    ("welmor", {"scaling": 49}, "scaling must lie between 50 and 200, not 49"),
    ("welmor", {"relief": 51}, "relief must lie between 0 and 50, not 51"),
    ("welmor", {"light": 8}, "light must lie between 0 and 7, not 8"),
    ("welmor", {"texture": "x" * 252 + ".tif"}, "texture: the file name is longer than 255 characters"),
    ("dovrak", {"rect": (0, 0, 0, 5)}, "rect needs X,Y,W,H with a width and a height of at least 1, not '0,0,0,5'"),
    ("dovrak", {"rect": (1, 2, 3)}, "rect needs X,Y,W,H with a width and a height of at least 1, not '1,2,3'"),
    ("dovrak", {"memory": -1}, "memory must lie between 0 and 2147483647, not -1"),
    ("dovrak", {"memory": 2 ** 100}, f"memory needs a number, not '{2 ** 100}'"),
    ("dovrak", {"setting": "Nope"}, "dovrak has no stored setting 'Nope' (it has 'Defaults')"),
    ("nosuch", {}, "unknown effect 'nosuch' (see tessary.effects())"),
]


@pytest.mark.parametrize("effect, options, message", BAD_VALUES)
def test_a_bad_value_is_a_value_error_in_the_command_lines_words(effect, options, message, tmp_path, monkeypatch):
    monkeypatch.setenv("TESSARY_SETTINGS_DIR", str(tmp_path))
    with pytest.raises(ValueError) as raised:
        tessary.apply(effect, IMAGE, **options)
    assert str(raised.value) == message
    # An Effect refuses the same options when it is made.
    with pytest.raises(ValueError) as refused:
        tessary.Effect(effect, **options)
    assert str(refused.value) == message


def test_a_rectangle_outside_the_image_is_a_value_error():
    outside = tessary.Effect("dovrak", rect=(60, 0, 10, 10))  # it fits a larger image
    with pytest.raises(ValueError, match="^rect 60,0,10,10 does not lie inside the 64 x 48 image$"):
        outside(IMAGE)


def test_the_command_line_words_its_refusals_alike(tmp_path):
    input_file = tmp_path / "in.png"
    from PIL import Image
    Image.fromarray(IMAGE).save(input_file)
    done = run_program("apply", "dovrak", input_file, tmp_path / "out.png", "--set", "detail=30", check=False)
    assert done.stderr == 'tessary: dovrak: --set "Detail" must lie between 1 and 24, not 30\n'
    with pytest.raises(ValueError, match='^dovrak: detail "Detail" must lie between 1 and 24, not 30$'):
        tessary.apply("dovrak", IMAGE, detail=30)


WRONG_TYPES = [
    ({"detail": 1.5}, "detail must be an int or a str, not float"),
    ({"detail": None}, "detail must be an int or a str, not NoneType"),
    ({"detail": True}, "detail must be an int or a str, not bool"),
    ({"s1": "3"}, "s1 must be an int, not str"),
    ({"s2": 2.0}, "s2 must be an int, not float"),
    ({"fg": 3}, "fg must be a str or an (r, g, b) tuple, not int"),
    ({"bg": (1.0, 2, 3)}, "bg's items must be an int, not float"),
    ({"rect": "1,2,3,4"}, "rect must be an (x, y, width, height) tuple, not str"),
    ({"rect": None}, "rect must be an (x, y, width, height) tuple, not NoneType"),
    ({"grey": 1}, "grey must be True or False, not int"),
    ({"setting": 3}, "setting must be a str, not int"),
    ({"texture": 3}, "texture must be a str, not int"),
    ({"memory": 1.5}, "memory must be an int, not float"),
    ({"progress": 5}, "progress must be a function of the fraction done, not int"),
]


@pytest.mark.parametrize("options, message", WRONG_TYPES)
def test_an_option_of_the_wrong_type_is_a_type_error(options, message):
    with pytest.raises(TypeError) as raised:
        tessary.apply("dovrak", IMAGE, **options)
    assert str(raised.value) == message


BAD_IMAGES = [
    (numpy.zeros((40, 40), numpy.int16), TypeError, "image must be of dtype uint8, float32 or float64, not int16"),
    (numpy.zeros((40, 40), bool), TypeError, "image must be of dtype uint8, float32 or float64, not bool"),
    (numpy.zeros((40, 40), numpy.complex64), TypeError, "image must be of dtype uint8, float32 or float64, not complex64"),
    (numpy.zeros((40, 40), ">f4"), TypeError, "image must be of dtype uint8, float32 or float64, not >f4"),
    (None, TypeError, "image must be of dtype uint8, float32 or float64, not object"),
    ("a picture", TypeError, "image must be of dtype uint8, float32 or float64, not <U9"),
    (numpy.zeros(40, numpy.uint8), TypeError, "image must be H x W or H x W x C, not an array of 1 axes"),
    (numpy.zeros((4, 40, 40, 3), numpy.uint8), TypeError, "image must be H x W or H x W x C, not an array of 4 axes"),
    (numpy.zeros((40, 40, 5), numpy.uint8), TypeError,
     "image must have 1 (grey), 2 (grey and alpha), 3 (RGB) or 4 (RGBA) channels, not 5"),
    (numpy.zeros((40, 40, 0), numpy.uint8), TypeError,
     "image must have 1 (grey), 2 (grey and alpha), 3 (RGB) or 4 (RGBA) channels, not 0"),
    (numpy.zeros((0, 40, 3), numpy.uint8), ValueError, "image is empty (40 x 0)"),
    (numpy.zeros((5, 0), numpy.uint8), ValueError, "image is empty (0 x 5)"),
    (numpy.lib.stride_tricks.as_strided(numpy.zeros(1, numpy.uint8), (40000, 50, 3), (0, 0, 0)), ValueError,
     "image is 50 x 40000 pixels; effects filter at most 32767 x 32767"),
    (numpy.full((40, 40), 1.5), ValueError, "float images hold values from 0 to 1, not 1.5"),
    (numpy.full((40, 40), -0.25, numpy.float32), ValueError, "float images hold values from 0 to 1, not -0.25"),
    (numpy.full((40, 40), numpy.nan), ValueError, "float images hold values from 0 to 1, not nan"),
]


@pytest.mark.parametrize("image, error, message", BAD_IMAGES)
def test_an_image_no_effect_takes_is_refused(image, error, message):
    with pytest.raises(error) as raised:
        tessary.apply("mirvel", image)
    assert str(raised.value) == message


def test_an_effect_name_must_be_text():
    with pytest.raises(TypeError, match="^effect must be an effect's name \\(str\\), not int$"):
        tessary.apply(5, IMAGE)


def refusal_on_the_command_line(tmp_path, effect, image, *options):
    """The line `tessary apply` prints when the effect refuses, without "tessary: EFFECT: "."""
    from PIL import Image
    Image.fromarray(image).save(tmp_path / "in.png")
    done = run_program("apply", effect, tmp_path / "in.png", tmp_path / "out.png", *options, check=False)
    assert done.returncode == 1
    prefix = f"tessary: {effect}: "
    assert done.stderr.startswith(prefix)
    return done.stderr[len(prefix):].rstrip("\n")


@pytest.mark.parametrize("effect, image, options, arguments, code", [
    ("dovrak", IMAGE[:20], {}, [], 3),
    ("dovrak", numpy.zeros((1, 1, 3), numpy.uint8), {}, [], 3),
    ("pribel", IMAGE[:9, :9], {}, [], 3),
    ("dovrak", IMAGE, {"fg": "336699", "bg": (0x33, 0x66, 0x99)}, ["--fg", "336699", "--bg", "336699"], 18),
])
def test_an_effect_that_refuses_raises_its_own_message_and_code(effect, image, options, arguments, code, tmp_path):
    with pytest.raises(tessary.EffectError) as raised:
        tessary.apply(effect, image, **options)
    error = raised.value
    assert isinstance(error, RuntimeError)
    assert error.effect == effect and error.code == code
    assert error.message == refusal_on_the_command_line(tmp_path, effect, image, *arguments)
    assert str(error) == f"{effect}: {error.message}"


def test_an_unreadable_texture_file_is_a_refusal_naming_the_file(tmp_path):
    not_tiff = tmp_path / "texture.tif"
    not_tiff.write_bytes(b"not a TIFF file at all")
    with pytest.raises(tessary.EffectError) as raised:
        tessary.apply("welmor", IMAGE, texture=not_tiff)
    assert raised.value.code == 20  # the texture file cannot be read
    assert raised.value.message == refusal_on_the_command_line(tmp_path, "welmor", IMAGE, "--texture", not_tiff)
    assert raised.value.message.endswith(f"({not_tiff})")


def test_a_missing_texture_file_is_an_os_error(tmp_path):
    missing = tmp_path / "missing.tif"
    with pytest.raises(OSError, match=f"^cannot read the texture file {missing}: No such file or directory$"):
        tessary.apply("welmor", IMAGE, texture=missing)


OUT_OF_MEMORY = textwrap.dedent("""
    import resource, numpy, tessary
    # 8000 x 8000 grey: the host's two copies take 128 MB, the effect as much again.
    image = numpy.lib.stride_tricks.as_strided(numpy.full(1, 128, numpy.uint8), (8000, 8000), (0, 0))
    size = next(int(line.split()[1]) * 1024 for line in open("/proc/self/status") if line.startswith("VmSize"))
    resource.setrlimit(resource.RLIMIT_AS, (size + 150 * 2 ** 20,) * 2)
    try:
        tessary.apply("fennow", image)
    except tessary.EffectError as error:
        print(error.code, error)
""")


def test_an_effect_out_of_memory_raises_effect_error():
    done = subprocess.run([sys.executable, "-c", OUT_OF_MEMORY], capture_output=True, text=True, timeout=120,
                          env={**os.environ, "OPENBLAS_NUM_THREADS": "1"})
    assert done.stdout == "-108 fennow: not enough memory to complete this operation\n", done.stderr


# Values of every type an option might wrongly be given.
ODD_VALUES = [1.5, -1, 2 ** 70, None, True, "", "x" * 300, b"bytes", (1,), [1, 2, 3, 4, 5], {}, object(), numpy.int8(3),
              numpy.float64(2.0), numpy.zeros(3)]
OPTIONS = ["s1", "s2", "s3", "stroke_length", "stroke_direction", "fg", "bg", "texture", "scaling", "relief", "light",
           "invert", "rect", "grey", "memory", "setting", "progress", "no_such_option"]


@pytest.mark.parametrize("option", OPTIONS)
def test_no_value_of_any_option_crashes(option, tmp_path, monkeypatch):
    monkeypatch.setenv("TESSARY_SETTINGS_DIR", str(tmp_path))
    for effect in ("fennow", "kesmid"):
        for value in ODD_VALUES:
            try:
                result = tessary.apply(effect, IMAGE, **{option: value})
            except (TypeError, ValueError, OSError, tessary.EffectError):
                continue
            assert result.shape[:2] == IMAGE.shape[:2]
