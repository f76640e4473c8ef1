"""The package as a user meets it: tessary.effects() tells what `tessary
list` tells, from the same plug-ins; help() and str() are enough to use
it; the type stubs cover what it offers; make install puts it where the
system's Python finds it."""

import ast
import os
import pathlib
import re
import subprocess
import sys

import pytest

import tessary
from conftest import EFFECTS, run_program

PACKAGE = pathlib.Path(tessary.__file__).parent


def listed(name):
    """What `tessary list NAME` says of an effect, read back from its lines."""
    lines = run_program("list", name).stdout.splitlines()
    head = re.fullmatch(r'(\w+)  "(.*)"  minimum (\d+) x \d+(, needs different --fg and --bg)?(, texture options)?', lines[0])
    assert head, lines[0]
    said = {"name": head[1], "display_name": head[2], "minimum_size": int(head[3]),
            "needs_distinct_colours": bool(head[4]), "has_texture": bool(head[5]), "controls": [], "texture": None}
    description = []
    for line in lines[1:]:
        control = re.fullmatch(r'  --s(\d)  "(.*?)"\s+(-?\d+)\.\.\.(-?\d+), default (-?\d+)(, list: (.*))?', line)
        textures = re.fullmatch(r"  --texture  (.*) or FILE\.tif, default (\w+)", line)
        texture_values = re.fullmatch(r"  --scaling 50\.\.\.200, default (\d+); --relief 0\.\.\.50, default (\d+); "
                                      r"--light 0\.\.\.7, default (\d+); --invert", line)
        if control:
            entries = re.findall(r'\d+ "([^"]*)"', control[7] or "")
            said["controls"].append(("s" + control[1], control[2], int(control[3]), int(control[4]), int(control[5]),
                                     tuple(entries)))
        elif textures:
            said["texture"] = [tuple(t.lower() for t in textures[1].split()), textures[2].lower()]
        elif texture_values:
            said["texture"] += [int(value) for value in texture_values.groups()]
        else:
            description.append(line.strip())
    said["description"] = " ".join(description)
    return said


def test_the_effects_are_those_the_command_line_lists():
    lines = run_program("list").stdout.splitlines()
    summaries = dict(re.fullmatch(r"(\w+)\s+(.*)", line).groups() for line in lines)
    assert [info.name for info in tessary.effects()] == sorted(summaries)
    assert {info.name: info.summary for info in tessary.effects()} == summaries


@pytest.mark.parametrize("effect", EFFECTS)
def test_an_effects_entry_says_what_tessary_list_says(effect):
    info = next(info for info in tessary.effects() if info.name == effect)
    said = listed(effect)
    assert (info.name, info.display_name, info.minimum_size, info.needs_distinct_colours, info.has_texture) == (
        said["name"], said["display_name"], said["minimum_size"], said["needs_distinct_colours"], said["has_texture"])
    assert " ".join(info.description.split()) == said["description"]
    assert [(c.option, c.label, c.minimum, c.maximum, c.default, c.entries) for c in info.controls] == said["controls"]
    if info.has_texture:
        texture = info.texture
        assert [texture.types, texture.type, texture.scaling, texture.relief, texture.light] == said["texture"]
        assert texture.invert is False
    else:
        assert info.texture is None and said["texture"] is None


@pytest.mark.parametrize("label, keyword", [("Detail", "detail"), ("Grain Type", "grain_type"),
                                            ("Light/Dark Balance", "light_dark_balance"),
                                            ("No. of Levels", "no_of_levels")])
def test_a_controls_keyword_is_its_label_in_lower_case_with_underscores(label, keyword):
    controls = {control.label: control.keyword for info in tessary.effects() for control in info.controls}
    assert controls[label] == keyword


def test_the_plug_ins_beside_the_package_are_found_without_a_path():
    environment = {key: value for key, value in os.environ.items() if key != "TESSARY_PLUGIN_PATH"}
    found = subprocess.run([sys.executable, "-c", "import tessary; print(*[e.name for e in tessary.effects()])"],
                           env=environment, capture_output=True, text=True, timeout=60)
    assert found.stdout.split() == EFFECTS, found.stderr


def test_help_tells_every_effect_and_its_controls():
    text = tessary.apply.__doc__
    for info in tessary.effects():
        assert f"{info.name} (\"{info.display_name}\")" in text
        for control in info.controls:
            assert f"{control.keyword} ({control.option}, \"{control.label}\")" in text
    vossin = str(next(info for info in tessary.effects() if info.name == "vossin"))
    assert "grain_type (s2, \"Grain Type\"): 0 ... 9, default 0; 0 'Regular', 1 'Soft'" in vossin
    overview = " ".join(tessary.__doc__.split())
    assert "RGB, in that order" in overview and "serialised" in overview


def test_an_effect_object_keeps_its_options_and_its_entry():
    effect = tessary.Effect("vossin", grain_type="soft", graininess=20)
    assert effect.name == "vossin" and effect.options == {"grain_type": "soft", "graininess": 20}
    assert effect.info is next(info for info in tessary.effects() if info.name == "vossin")
    assert repr(effect) == "Effect('vossin', grain_type='soft', graininess=20)"
    with pytest.raises(ValueError, match="^unknown effect 'vossen' \\(see tessary.effects\\(\\)\\)$"):
        tessary.Effect("vossen")


def test_the_stubs_cover_what_the_package_offers():
    assert (PACKAGE / "py.typed").exists()
    stub = ast.parse((PACKAGE / "__init__.pyi").read_text())
    defined = {node.name for node in stub.body if isinstance(node, (ast.FunctionDef, ast.ClassDef))}
    declared = next(node for node in stub.body if isinstance(node, ast.Assign) and node.targets[0].id == "__all__")
    assert sorted(ast.literal_eval(declared.value)) == sorted(tessary.__all__)
    assert set(tessary.__all__) <= defined
    apply = next(node for node in stub.body if isinstance(node, ast.FunctionDef) and node.name == "apply")
    keywords = {argument.arg for argument in apply.args.kwonlyargs}
    assert keywords == {"progress", "s1", "s2", "s3", "fg", "bg", "texture", "scaling", "relief", "light", "invert",
                        "rect", "grey", "memory", "threads", "setting"}
    error = next(node for node in stub.body if isinstance(node, ast.ClassDef) and node.name == "EffectError")
    assert {node.target.id for node in error.body} == {"effect", "message", "code"}


def test_make_install_puts_the_package_where_the_systems_python_finds_it(tmp_path):
    build = os.environ.get("TESSARY_BUILD_DIR")
    if not build:
        pytest.skip("TESSARY_BUILD_DIR names no build folder to install from")
    root = tmp_path / "root"
    subprocess.run(["cmake", "--install", build, "--component", "python"], check=True,
                   env={**os.environ, "DESTDIR": str(root)}, capture_output=True, timeout=120)
    [init] = root.rglob("tessary/__init__.py")
    installed = init.parent
    assert sorted(path.name for path in installed.iterdir() if not path.name.startswith("_tessary")) == [
        "__init__.py", "__init__.pyi", "dask.py", "py.typed"]
    assert len(list(installed.glob("_tessary.cpython-*.so"))) == 1
    # Without DESTDIR the folder is one the system's Python reads.
    clean = {key: value for key, value in os.environ.items() if key != "PYTHONPATH"}
    searched = subprocess.run([sys.executable, "-c", "import sys; print(chr(10).join(sys.path))"], env=clean,
                              capture_output=True, text=True, check=True).stdout.split()
    assert "/" + str(installed.parent.relative_to(root)) in searched
    # The plug-ins are not installed here: the built ones stand in.
    plugins = pathlib.Path(os.environ["TESSARY_PROGRAM"]).parent.parent / "lib"
    check = subprocess.run([sys.executable, "-c", "import tessary, numpy; print(tessary.__file__, "
                            "tessary.apply('mirvel', numpy.zeros((20, 20), numpy.uint8)).shape)"],
                           env={**os.environ, "PYTHONPATH": str(installed.parent), "TESSARY_PLUGIN_PATH": str(plugins)},
                           capture_output=True, text=True, timeout=60)
    assert check.returncode == 0, check.stderr
    assert check.stdout == f"{init} (20, 20)\n"
