"""tessary.apply_file takes the command line's own way through a file
(libvips reading and writing, metadata kept, turned upright, rows streamed,
written whole or not at all) and writes the same file as `tessary apply`;
setting= starts from the stored setting the command line saved."""

import os
import pathlib
import subprocess
import sys
import textwrap
import warnings

import numpy
import pytest
from PIL import Image

import tessary
from conftest import TEXTURE_FILE, pixels, run_program


@pytest.fixture
def photo_file(tmp_path, small_photo):
    path = tmp_path / "photo.png"
    Image.fromarray(small_photo).save(path)
    return path


@pytest.mark.parametrize("effect, options, arguments", [
    ("dovrak", {"detail": 12, "fg": (30, 60, 120)}, ["--s1", 12, "--fg", "1e3c78"]),
    ("welmor", {"texture": TEXTURE_FILE, "invert": True}, ["--texture", TEXTURE_FILE, "--invert"]),
    ("vossin", {"grain_type": "speckle", "rect": (4, 4, 30, 30)}, ["--s2", 9, "--rect", "4,4,30,30"]),
    ("fennow", {"grey": True}, ["--grey"]),
])
def test_a_file_is_written_as_the_command_line_writes_it(effect, options, arguments, photo_file, tmp_path):
    run_program("apply", effect, photo_file, tmp_path / "expected.png", *arguments)
    tessary.apply_file(effect, photo_file, tmp_path / "result.png", **options)
    assert (tmp_path / "result.png").read_bytes() == (tmp_path / "expected.png").read_bytes()


def test_an_effect_object_writes_the_same_file(photo_file, tmp_path):
    tessary.apply_file("yorrin", str(photo_file), str(tmp_path / "expected.png"), glow_amount=3)
    tessary.Effect("yorrin", glow_amount=3).apply_file(photo_file, tmp_path / "result.png")
    assert (tmp_path / "result.png").read_bytes() == (tmp_path / "expected.png").read_bytes()


def test_the_format_is_the_one_asked_for(photo_file, tmp_path):
    run_program("apply", "mirvel", photo_file, tmp_path / "expected.png", "--format", "tif")
    tessary.apply_file("mirvel", photo_file, tmp_path / "result.png", format="TIFF")
    assert (tmp_path / "result.png").read_bytes() == (tmp_path / "expected.png").read_bytes()
    assert (tmp_path / "result.png").read_bytes()[:2] == b"II"


@pytest.fixture
def turned_photo(tmp_path, small_photo):
    """A JPEG whose EXIF says to turn it a quarter clockwise, with a colour profile."""
    from PIL import ImageCms
    path = tmp_path / "turned.jpg"
    exif = Image.Exif()
    exif[0x0112] = 6
    profile = ImageCms.ImageCmsProfile(ImageCms.createProfile("sRGB")).tobytes()
    Image.fromarray(small_photo).save(path, exif=exif, icc_profile=profile, quality=95)
    return path, profile


@pytest.mark.parametrize("rotate, arguments", [(True, []), (False, ["--no-rotate"])])
def test_a_photograph_is_turned_upright_and_keeps_its_profile(rotate, arguments, turned_photo, tmp_path, small_photo):
    path, profile = turned_photo
    run_program("apply", "mirvel", path, tmp_path / "expected.png", *arguments)
    tessary.apply_file("mirvel", path, tmp_path / "result.png", rotate=rotate)
    result = pixels(tmp_path / "result.png")
    numpy.testing.assert_array_equal(result, pixels(tmp_path / "expected.png"))
    height, width = small_photo.shape[:2]
    assert result.shape[:2] == ((width, height) if rotate else (height, width))
    with Image.open(tmp_path / "result.png") as written:
        assert written.info.get("icc_profile") == profile


def test_what_was_changed_on_the_way_is_a_warning(tmp_path, photo_with_alpha):
    wide = tmp_path / "wide.png"
    Image.fromarray((photo_with_alpha[:, :, 0].astype(numpy.uint16) * 257)).save(wide)
    with pytest.warns(UserWarning, match=f"^{wide}: 16-bit samples reduced to 8 bits$"):
        tessary.apply_file("mirvel", wide, tmp_path / "out.png")
    rgba = tmp_path / "rgba.png"
    Image.fromarray(photo_with_alpha).save(rgba)
    with pytest.warns(UserWarning, match=f"^{tmp_path / 'out.jpg'}: JPEG keeps no alpha; it is left out$"):
        tessary.apply_file("mirvel", rgba, tmp_path / "out.jpg")
    with warnings.catch_warnings():
        warnings.simplefilter("error")
        tessary.apply_file("mirvel", rgba, tmp_path / "out.png")


def test_a_refused_run_writes_nothing_and_keeps_what_was_there(tmp_path):
    tiny = tmp_path / "tiny.png"
    Image.fromarray(numpy.zeros((10, 10, 3), numpy.uint8)).save(tiny)
    (tmp_path / "out.png").write_bytes(b"before")
    with pytest.raises(tessary.EffectError) as raised:
        tessary.apply_file("dovrak", tiny, tmp_path / "out.png")
    assert raised.value.code == 3
    assert (tmp_path / "out.png").read_bytes() == b"before"
    assert sorted(os.listdir(tmp_path)) == ["out.png", "tiny.png"]


@pytest.mark.parametrize("name, output, error, message", [
    ("missing.png", "out.png", OSError, "^cannot read {folder}/missing.png: "),
    ("not-an-image.png", "out.png", OSError, "^cannot read {folder}/not-an-image.png: "),
    ("photo.png", "out", ValueError, "^the output file must end in .png, .jpg, .jpeg, .tif, .tiff, .webp, .gif or "
                                     "\\.ppm, or format must name its format: {folder}/out$"),
    ("photo.png", "no-folder/out.png", OSError, "^cannot write {folder}/no-folder/out.png: the folder "
                                                "{folder}/no-folder does not exist$"),
])
def test_a_file_that_cannot_be_read_or_written_is_refused(name, output, error, message, photo_file):
    folder = photo_file.parent
    (folder / "not-an-image.png").write_bytes(b"plain text")
    with pytest.raises(error, match=message.format(folder=folder)):
        tessary.apply_file("mirvel", folder / name, folder / output)
    assert not (folder / output).exists()


def test_a_bad_format_is_a_value_error(photo_file):
    with pytest.raises(ValueError, match="^format must be one of png, jpg, tif, webp, gif, ppm, not 'bmp'$"):
        tessary.apply_file("mirvel", photo_file, photo_file.parent / "out.png", format="bmp")


@pytest.fixture
def settings_folder(tmp_path, monkeypatch):
    """A folder of stored settings of its own, for this process and the command line."""
    folder = tmp_path / "settings"
    monkeypatch.setenv("TESSARY_SETTINGS_DIR", str(folder))
    return folder


def test_a_stored_setting_is_the_one_the_command_line_saved(settings_folder, small_photo, photo_file, command_line):
    run_program("settings", "dovrak", "save", "Dark print", "--s1", 14, "--s2", 40)
    assert (settings_folder / "Tomex2.set").exists()
    stored = tessary.apply("dovrak", small_photo, setting="Dark print")
    numpy.testing.assert_array_equal(stored, command_line.apply("dovrak", photo_file, "--setting", "Dark print"))
    numpy.testing.assert_array_equal(stored, tessary.apply("dovrak", small_photo, detail=14, darkness=40))
    # Options go over the stored values.
    numpy.testing.assert_array_equal(tessary.apply("dovrak", small_photo, setting="Dark print", darkness=5),
                                     command_line.apply("dovrak", photo_file, "--setting", "Dark print", "--s2", 5))
    with pytest.raises(ValueError, match="^dovrak has no stored setting 'Light' \\(it has 'Defaults', 'Dark print'\\)$"):
        tessary.apply("dovrak", small_photo, setting="Light")


def test_a_stored_texture_setting_reaches_a_file(settings_folder, photo_file, tmp_path):
    run_program("settings", "kesmid", "save", "Rough", "--s1", 20, "--texture", "burlap", "--relief", 40)
    run_program("apply", "kesmid", photo_file, tmp_path / "expected.png", "--setting", "Rough")
    tessary.apply_file("kesmid", photo_file, tmp_path / "result.png", setting="Rough")
    assert (tmp_path / "result.png").read_bytes() == (tmp_path / "expected.png").read_bytes()


MEASURED = textwrap.dedent("""
    import resource, sys, tessary
    before = resource.getrusage(resource.RUSAGE_SELF).ru_maxrss
    tessary.apply_file("yorrin", sys.argv[1], sys.argv[2])
    print((resource.getrusage(resource.RUSAGE_SELF).ru_maxrss - before) * 1024)
""")


def test_a_large_file_streams_through_in_bounded_memory(tmp_path):
    # 8000 x 6000 RGB: 144 MB of pixels, which the run never holds whole.
    blocks = numpy.random.default_rng(5).integers(0, 256, (600, 800, 3), dtype=numpy.uint8)
    Image.fromarray(numpy.kron(blocks, numpy.ones((10, 10, 1), numpy.uint8))).save(tmp_path / "large.tif")
    grown = subprocess.run([sys.executable, "-c", MEASURED, str(tmp_path / "large.tif"), str(tmp_path / "out.ppm")],
                           capture_output=True, text=True, check=True, timeout=300)
    assert int(grown.stdout) < 144_000_000 // 2
    with Image.open(tmp_path / "out.ppm") as written:
        assert written.size == (8000, 6000)
