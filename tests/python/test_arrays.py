"""The array conventions: uint8 as the effects take it, float32 and
float64 in [0, 1] filtered at 8 bits and returned in their dtype, any
layout, the input never changed, the result a new array."""

import numpy
import pytest

import tessary


def test_floats_are_filtered_at_eight_bits_and_returned_in_their_dtype(small_photo):
    expected = tessary.apply("mirvel", small_photo)
    for dtype in (numpy.float32, numpy.float64):
        result = tessary.apply("mirvel", small_photo.astype(dtype) / dtype(255))
        assert result.dtype == dtype and result.shape == small_photo.shape
        numpy.testing.assert_array_equal(numpy.rint(result * 255).astype(numpy.uint8), expected)
        assert result.min() >= 0 and result.max() <= 1


def test_floats_between_steps_round_to_the_nearest_step(small_photo):
    # A quarter step above or below each level is still that level.
    levels = small_photo.astype(numpy.float64)
    nudged = (levels + numpy.where(levels < 255, 0.25, -0.25)) / 255
    numpy.testing.assert_array_equal(numpy.rint(tessary.apply("quorn", nudged) * 255),
                                     tessary.apply("quorn", small_photo))


def test_float_alpha_comes_back_as_it_was(photo_with_alpha):
    floats = photo_with_alpha.astype(numpy.float32) / 255
    floats[:, :, 3] = numpy.linspace(0, 1, floats[:, :, 3].size, dtype=numpy.float32).reshape(floats.shape[:2])
    result = tessary.apply("vossin", floats)
    numpy.testing.assert_array_equal(result[:, :, 3], floats[:, :, 3])
    eight_bit = photo_with_alpha.copy()
    eight_bit[:, :, 3] = numpy.rint(floats[:, :, 3] * 255)
    numpy.testing.assert_array_equal(numpy.rint(result[:, :, :3] * 255), tessary.apply("vossin", eight_bit)[:, :, :3])


LAYOUTS = {
    "reversed columns": lambda image: image[:, ::-1],
    "every other row": lambda image: image[::2],
    "fortran order": numpy.asfortranarray,
    "channels reversed twice": lambda image: image[:, :, ::-1][:, :, ::-1],
    "transposed twice": lambda image: image.transpose(1, 0, 2).transpose(1, 0, 2),
    "a list of lists": lambda image: image.tolist(),
}


@pytest.mark.parametrize("layout", LAYOUTS)
def test_any_layout_gives_the_pixels_of_a_contiguous_copy(layout, small_photo):
    image = LAYOUTS[layout](small_photo)
    if layout == "a list of lists":
        with pytest.raises(TypeError, match="image must be of dtype uint8, float32 or float64, not int64"):
            tessary.apply("mirvel", image)
        return
    numpy.testing.assert_array_equal(tessary.apply("mirvel", image),
                                     tessary.apply("mirvel", numpy.ascontiguousarray(image)))


def test_a_read_only_input_works_and_no_input_is_changed(small_photo):
    image = small_photo.copy()
    image.setflags(write=False)
    result = tessary.apply("fennow", image)
    numpy.testing.assert_array_equal(image, small_photo)
    assert result.flags.writeable and not numpy.shares_memory(result, image)
    writable = small_photo.copy()
    tessary.apply("fennow", writable)
    numpy.testing.assert_array_equal(writable, small_photo)


def test_an_image_that_pillow_holds_is_taken_as_an_array(small_photo):
    from PIL import Image
    with Image.fromarray(small_photo) as picture:
        numpy.testing.assert_array_equal(tessary.apply("mirvel", picture), tessary.apply("mirvel", small_photo))


@pytest.mark.parametrize("shape, grey, expected", [
    ((40, 30), False, (40, 30)),
    ((40, 30, 1), False, (40, 30, 1)),
    ((40, 30, 2), False, (40, 30, 2)),
    ((40, 30, 3), False, (40, 30, 3)),
    ((40, 30, 4), False, (40, 30, 4)),
    ((40, 30, 3), True, (40, 30)),
    ((40, 30, 4), True, (40, 30, 2)),
    ((40, 30, 1), True, (40, 30, 1)),
])
def test_shapes_in_and_out(shape, grey, expected):
    image = numpy.random.default_rng(7).integers(0, 256, shape, dtype=numpy.uint8)
    assert tessary.apply("mirvel", image, grey=grey).shape == expected


def test_grey_and_alpha_filters_the_grey_and_keeps_the_alpha(grey_photo, photo_with_alpha):
    pair = numpy.dstack([grey_photo, photo_with_alpha[:, :, 3]])
    result = tessary.apply("yorrin", pair)
    numpy.testing.assert_array_equal(result[:, :, 0], tessary.apply("yorrin", grey_photo))
    numpy.testing.assert_array_equal(result[:, :, 1], pair[:, :, 1])


def test_an_image_of_the_minimum_size_is_filtered_and_a_smaller_one_refused():
    info = next(info for info in tessary.effects() if info.name == "dovrak")
    thin = numpy.zeros((info.minimum_size, 2000, 3), numpy.uint8)
    assert tessary.apply("dovrak", thin).shape == thin.shape
    with pytest.raises(tessary.EffectError) as refused:
        tessary.apply("dovrak", thin[:-1])
    assert refused.value.code == 3
