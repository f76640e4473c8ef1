"""The Debian package as it ships: scripts/build-deb.sh packs this build, and
the package, unpacked into a folder of its own (not installed), runs
`tessary` and imports `tessary` from there, each finding the plug-ins inside
that folder and nowhere else."""

import gzip
import json
import os
import pathlib
import re
import shutil
import subprocess
import sys

import numpy
import pytest

from conftest import EFFECTS, SAMPLE, SOURCE, pixels, run_program

BUILD = os.environ.get("TESSARY_BUILD_DIR", "")
BUILD_DEB = SOURCE / "scripts" / "build-deb.sh"
VERSION = re.search(r"project\(Tessary VERSION ([0-9.]+)", (SOURCE / "CMakeLists.txt").read_text()).group(1)

pytestmark = pytest.mark.skipif(shutil.which("dpkg-deb") is None, reason="packages are built only where dpkg is")


def build_package(folder):
    """The package build-deb.sh makes of this build in `folder`; its path."""
    if not BUILD:
        pytest.fail("TESSARY_BUILD_DIR must name the build to package")
    done = subprocess.run([BUILD_DEB, BUILD, folder], capture_output=True, text=True, timeout=600)
    assert done.returncode == 0, done.stderr
    package = pathlib.Path(done.stdout.strip())
    assert package == pathlib.Path(folder) / f"tessary_{VERSION}_amd64.deb"
    return package


@pytest.fixture(scope="module")
def package(tmp_path_factory):
    return build_package(tmp_path_factory.mktemp("deb"))


@pytest.fixture(scope="module")
def root(package, tmp_path_factory):
    """The package's files under a folder of their own, as dpkg-deb -x leaves them."""
    folder = tmp_path_factory.mktemp("root")
    subprocess.run(["dpkg-deb", "-x", package, folder], check=True)
    return folder


@pytest.fixture(scope="module")
def small_input(tmp_path_factory):
    """A 64 x 48 piece of the sample photograph, as a PNG file."""
    from PIL import Image

    path = tmp_path_factory.mktemp("input") / "piece.png"
    with Image.open(SAMPLE) as photo:
        photo.convert("RGB").crop((200, 100, 264, 148)).save(path)
    return path


def site_packages(root):
    """The folder of the unpacked tree that holds the tessary package."""
    found = sorted(root.glob("usr/lib/python3*/dist-packages/tessary/__init__.py"))
    assert len(found) == 1, found
    return found[0].parent.parent


def plugin_folder(root):
    found = sorted(root.glob("usr/lib/**/tessary/libdovrak.so"))
    assert len(found) == 1, found
    return found[0].parent


def run_unpacked(command, *, extra=None):
    """Runs `command` with nothing of the build in its environment and the
    dynamic loader naming each file it loads; the process and those files."""
    environment = {name: value for name, value in os.environ.items()
                   if name not in ("TESSARY_PLUGIN_PATH", "PYTHONPATH", "LD_LIBRARY_PATH", "TESSARY_PROGRAM")}
    environment.update(extra or {}, LD_DEBUG="files")
    done = subprocess.run([str(part) for part in command], capture_output=True, text=True, env=environment,
                          timeout=300)
    assert done.returncode == 0, done.stderr[-4000:]
    loaded = set(re.findall(r"file=(\S+) \[\d+\];\s+dynamically loaded by", done.stderr))
    return done, {pathlib.Path(path) for path in loaded}


def loaded_effects(loaded):
    """The effect libraries among loaded files, by effect name: their folders."""
    folders = {}
    for path in loaded:
        match = re.fullmatch(r"lib([a-z0-9_]+)\.so", path.name)
        if match and match.group(1) in EFFECTS:
            folders.setdefault(match.group(1), set()).add(path.resolve().parent)
    return folders


def test_the_package_holds_every_part_where_debian_looks_for_it(package, root):
    plugins = plugin_folder(root)
    expected = [plugins / f"lib{name}.so" for name in EFFECTS] + [plugins / "Tomex2.hlp", plugins / "Tomex3.hlp"]
    expected += [root / "usr/bin/tessary", root / "usr/share/bash-completion/completions/tessary",
                 root / "usr/share/doc/tessary/copyright", root / "usr/share/doc/tessary/changelog.gz"]
    python = site_packages(root) / "tessary"
    expected += [python / name for name in ("__init__.py", "__init__.pyi", "dask.py", "py.typed")]
    missing = [str(path.relative_to(root)) for path in expected if not path.is_file()]
    assert not missing
    assert len(list(python.glob("_tessary.cpython-*.so"))) == 1
    assert len(list(root.glob("usr/lib/**/plug-ins/tessary-gimp/tessary-gimp"))) == 1
    with gzip.open(root / "usr/share/man/man1/tessary.1.gz", "rb") as manual:
        assert manual.read() == (SOURCE / "hosts/tessary/tessary.1").read_bytes()
    assert not list(root.rglob("__pycache__"))
    assert os.access(root / "usr/bin/tessary", os.X_OK)

    listing = subprocess.run(["dpkg-deb", "-c", package], capture_output=True, text=True, check=True).stdout
    owners = {line.split()[1] for line in listing.splitlines()}
    assert owners == {"root/root"}


def test_the_control_file_names_debians_own_packages(package):
    def field(name):
        return subprocess.run(["dpkg-deb", "-f", package, name], capture_output=True, text=True,
                              check=True).stdout.strip()

    assert field("Package") == "tessary"
    assert field("Version") == VERSION
    assert field("Architecture") == "amd64"
    depends = [alternative.split()[0] for alternative in field("Depends").split(", ")]
    python = f"{sys.version_info.major}.{sys.version_info.minor}"
    assert f"python3 (>= {python})" in field("Depends")
    for name in ("libvips42", "python3", "python3-numpy", "libc6", "libstdc++6"):
        assert name in depends
    # Every package named is one this Debian has, installed here to build.
    for name in set(depends):
        known = subprocess.run(["dpkg-query", "-W", name], capture_output=True, text=True)
        assert known.returncode == 0, f"{name} is not a Debian package here"


def test_the_same_build_gives_the_same_package(package, tmp_path):
    again = build_package(tmp_path)
    assert again.read_bytes() == package.read_bytes()


def test_lintian_finds_no_errors(package):
    if shutil.which("lintian") is None:
        pytest.fail("lintian is not installed (scripts/install-deps.sh test installs it)")
    done = subprocess.run(["lintian", "--fail-on", "error", "--tag-display-limit", "0", package],
                          capture_output=True, text=True, timeout=600)
    assert done.returncode == 0, done.stdout + done.stderr
    assert not [line for line in done.stdout.splitlines() if line.startswith("E:")]


def test_the_unpacked_command_line_finds_its_own_plugins(root, small_input, tmp_path):
    program = root / "usr/bin/tessary"
    listed, loaded = run_unpacked([program, "list"])
    for name in EFFECTS:
        assert re.search(rf"^{name}\b", listed.stdout, re.MULTILINE), f"{name} not listed"
    assert loaded_effects(loaded) == {name: {plugin_folder(root).resolve()} for name in EFFECTS}

    output = tmp_path / "toner.png"
    _, loaded = run_unpacked([program, "apply", "dovrak", small_input, output])
    assert loaded_effects(loaded) == {"dovrak": {plugin_folder(root).resolve()}}
    reference = tmp_path / "reference.png"
    run_program("apply", "dovrak", small_input, reference)
    assert numpy.array_equal(pixels(output), pixels(reference))


def test_the_unpacked_python_package_finds_its_own_plugins(root, small_input, tmp_path):
    result = tmp_path / "toner.npy"
    script = (
        "import json, sys, numpy, tessary\n"
        "from PIL import Image\n"
        "image = numpy.asarray(Image.open(sys.argv[1]))\n"
        "numpy.save(sys.argv[2], tessary.apply('dovrak', image))\n"
        "print(json.dumps({'file': tessary.__file__, 'effects': [effect.name for effect in tessary.effects()]}))\n")
    done, loaded = run_unpacked(["/usr/bin/python3", "-c", script, small_input, result],
                                extra={"PYTHONPATH": str(site_packages(root)), "PYTHONDONTWRITEBYTECODE": "1"})
    report = json.loads(done.stdout.splitlines()[-1])
    assert pathlib.Path(report["file"]) == site_packages(root) / "tessary" / "__init__.py"
    assert sorted(report["effects"]) == EFFECTS
    assert all(folders == {plugin_folder(root).resolve()} for folders in loaded_effects(loaded).values())
    assert sorted(loaded_effects(loaded)) == EFFECTS

    reference = tmp_path / "reference.png"
    run_program("apply", "dovrak", small_input, reference)
    assert numpy.array_equal(numpy.load(result), pixels(reference))
