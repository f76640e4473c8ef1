"""tessary.apply gives exactly the pixels `tessary apply` writes for the
same image and options: every effect at its defaults and at a set of other
values, options by keyword and by position alike, and the image kinds
(grey, RGB filtered as grey, RGBA) the command line reads from files."""

import numpy
import pytest

import tessary
from conftest import EFFECTS, TEXTURE_FILE

COLOURS = ({"fg": "1e3c78", "bg": "f0e6c8"}, ["--fg", "1e3c78", "--bg", "f0e6c8"])

# Each effect's other values, as keywords and as the command line's options.
OTHER_VALUES = {
    "bramil": ({"stroke_size": 10, "stroke_detail": 1, "softness": 4}, ["--s1", 10, "--s2", 1, "--s3", 4]),
    "dovrak": ({"detail": 12, "darkness": 30, **COLOURS[0]}, ["--s1", 12, "--s2", 30, *COLOURS[1]]),
    "dranth": ({"foreground_level": 5, "background_level": 12, **COLOURS[0], "texture": str(TEXTURE_FILE),
                "scaling": 150, "relief": 20, "light": 2, "invert": True},
               ["--s1", 5, "--s2", 12, *COLOURS[1], "--texture", TEXTURE_FILE, "--scaling", 150, "--relief", 20,
                "--light", 2, "--invert"]),
    "fennow": ({"stroke_length": 6, "stroke_direction": "Vertical", "spray_radius": 3}, ["--s1", 6, "--s2", 3, "--s3", 3]),
    "hesket": ({"stroke_length": 20, "sharpness": 12, "strength": 3}, ["--s1", 20, "--s2", 12, "--s3", 3]),
    "kesmid": ({"stroke_length": 15, "stroke_detail": 9, "texture": TEXTURE_FILE, "scaling": 75, "relief": 35,
                "light": 6}, ["--s1", 15, "--s2", 9, "--texture", TEXTURE_FILE, "--scaling", 75, "--relief", 35,
                              "--light", 6]),
    "lumtar": ({"pencil_width": 9, "stroke_pressure": 3, "paper_brightness": 40}, ["--s1", 9, "--s2", 3, "--s3", 40]),
    "mirvel": ({"edge_width": 5, "edge_brightness": 10, "smoothness": 12}, ["--s1", 5, "--s2", 10, "--s3", 12]),
    "nimbrel": ({"edge_width": 6, "edge_brightness": 15, "smoothness": 2}, ["--s1", 6, "--s2", 15, "--s3", 2]),
    "orvale": ({"brush_size": 20, "texture_coverage": 30, "texture": str(TEXTURE_FILE), "scaling": 200, "relief": 10,
                "light": 0, "invert": True}, ["--s1", 20, "--s2", 30, "--texture", TEXTURE_FILE, "--scaling", 200,
                                              "--relief", 10, "--light", 0, "--invert"]),
    "ostrum": ({"detail": 5, "light_position": "top left", "smoothness": 9, **COLOURS[0]},
               ["--s1", 5, "--s2", 3, "--s3", 9, *COLOURS[1]]),
    "pewlin": ({"light_dark_balance": 10, "smoothness": 20, **COLOURS[0]}, ["--s1", 10, "--s2", 20, *COLOURS[1]]),
    "pribel": ({"no_of_levels": 6, "edge_simplicity": 8, "edge_fidelity": 1}, ["--s1", 6, "--s2", 8, "--s3", 1]),
    "quorn": ({"square_size": 8, "relief": 20}, ["--s1", 8, "--s2", 20]),
    "tindle": ({"image_balance": 35, "graininess": 4, "relief": 20, **COLOURS[0]},
               ["--s1", 35, "--s2", 4, "--s3", 20, *COLOURS[1]]),
    "vossin": ({"graininess": 70, "grain_type": "Clumped", "contrast": 80, **COLOURS[0]},
               ["--s1", 70, "--s2", 3, "--s3", 80, *COLOURS[1]]),
    "welmor": ({"texture": str(TEXTURE_FILE), "scaling": 60, "relief": 30, "light": 3},
               ["--texture", TEXTURE_FILE, "--scaling", 60, "--relief", 30, "--light", 3]),
    "yorrin": ({"graininess": 2, "glow_amount": 15, "clear_amount": 5}, ["--s1", 2, "--s2", 15, "--s3", 5]),
    "zarrow": ({"direction_balance": 20, "stroke_length": 30, "sharpness": 7}, ["--s1", 20, "--s2", 30, "--s3", 7]),
}


def test_every_effect_has_other_values_here():
    assert sorted(OTHER_VALUES) == EFFECTS


@pytest.mark.parametrize("effect", EFFECTS)
def test_defaults_give_the_command_lines_pixels(effect, photo, command_line):
    expected = command_line.apply(effect, command_line.save(photo))
    result = tessary.apply(effect, photo)
    assert result.dtype == numpy.uint8 and result.shape == photo.shape
    numpy.testing.assert_array_equal(result, expected)


@pytest.mark.parametrize("effect", EFFECTS)
def test_other_values_give_the_command_lines_pixels(effect, photo, command_line):
    keywords, arguments = OTHER_VALUES[effect]
    expected = command_line.apply(effect, command_line.save(photo), *arguments)
    numpy.testing.assert_array_equal(tessary.apply(effect, photo, **keywords), expected)
    # Different values make a different picture, so the values did arrive.
    assert not numpy.array_equal(expected, tessary.apply(effect, photo))


@pytest.mark.parametrize("effect", EFFECTS)
def test_options_by_keyword_and_by_position_are_the_same(effect, small_photo):
    keywords, _ = OTHER_VALUES[effect]
    info = next(info for info in tessary.effects() if info.name == effect)
    by_position = {}
    for control in info.controls:
        if control.keyword in keywords:
            value = keywords[control.keyword]
            # A list's entry by name is its index, in any case.
            index = [entry.lower() for entry in control.entries].index(value.lower()) if isinstance(value, str) else value
            by_position[control.option] = index
    others = {key: value for key, value in keywords.items() if key not in [c.keyword for c in info.controls]}
    numpy.testing.assert_array_equal(tessary.apply(effect, small_photo, **keywords),
                                     tessary.apply(effect, small_photo, **by_position, **others))


def test_a_list_entry_by_name_by_index_and_by_position_are_the_same(small_photo):
    by_name = tessary.apply("vossin", small_photo, grain_type="STIPPLED")
    numpy.testing.assert_array_equal(by_name, tessary.apply("vossin", small_photo, grain_type=6))
    numpy.testing.assert_array_equal(by_name, tessary.apply("vossin", small_photo, s2=6))
    numpy.testing.assert_array_equal(by_name, tessary.apply("vossin", small_photo, **{"Grain Type": "stippled"}))


# Effects of each kind: random, texture, two colours, holding the area, shapes.
KINDS = ["vossin", "welmor", "dovrak", "fennow", "pribel"]


@pytest.mark.parametrize("effect", KINDS)
def test_grey_images_give_the_command_lines_pixels(effect, grey_photo, command_line):
    expected = command_line.apply(effect, grey_photo)
    result = tessary.apply(effect, grey_photo)
    assert result.shape == grey_photo.shape
    numpy.testing.assert_array_equal(result, expected)
    numpy.testing.assert_array_equal(tessary.apply(effect, grey_photo[:, :, numpy.newaxis]), expected[:, :, numpy.newaxis])


@pytest.mark.parametrize("effect", KINDS)
def test_rgb_filtered_as_grey_gives_the_command_lines_pixels(effect, small_photo, command_line):
    expected = command_line.apply(effect, small_photo, "--grey")
    assert expected.ndim == 2
    numpy.testing.assert_array_equal(tessary.apply(effect, small_photo, grey=True), expected)


@pytest.mark.parametrize("effect", KINDS)
def test_rgba_keeps_its_alpha_as_the_command_line_does(effect, photo_with_alpha, command_line):
    expected = command_line.apply(effect, photo_with_alpha)
    result = tessary.apply(effect, photo_with_alpha)
    numpy.testing.assert_array_equal(result, expected)
    numpy.testing.assert_array_equal(result[:, :, 3], photo_with_alpha[:, :, 3])
    grey = tessary.apply(effect, photo_with_alpha, grey=True)
    assert grey.shape == photo_with_alpha.shape[:2] + (2,)
    numpy.testing.assert_array_equal(grey, command_line.apply(effect, photo_with_alpha, "--grey"))


@pytest.mark.parametrize("effect", ["vossin", "mirvel", "pribel"])
def test_a_rectangle_gives_the_command_lines_pixels(effect, small_photo, command_line):
    expected = command_line.apply(effect, small_photo, "--rect", "5,7,40,30")
    result = tessary.apply(effect, small_photo, rect=(5, 7, 40, 30))
    numpy.testing.assert_array_equal(result, expected)
    outside = numpy.ones(small_photo.shape[:2], bool)
    outside[7:37, 5:45] = False
    numpy.testing.assert_array_equal(result[outside], small_photo[outside])


def test_colours_as_tuples_are_the_colours_as_text(small_photo):
    numpy.testing.assert_array_equal(tessary.apply("dovrak", small_photo, fg=(30, 60, 120), bg=[240, 230, 200]),
                                     tessary.apply("dovrak", small_photo, fg="#1E3C78", bg="f0e6c8"))
