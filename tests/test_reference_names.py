"""Every public name of the extension has an entry in the reference under docs/reference/: each
submodule a page of its own, each class a section of its submodule's page, and each method,
property, static method and class attribute an entry of its class's section; module functions and
constants are entries of their module's page. The names come from the built module, so a name
added to the code without its entry fails here, and so does an entry left for a name the code no
longer has."""
import re
import types
from pathlib import Path

import pytest

import vorantis._vorantis as root
from vorantis._vorantis.bodies import Constellation, Observatory, Satellite
from vorantis._vorantis.elements import TLE
from vorantis._vorantis.enums import ReferenceFrame

REFERENCE = Path(__file__).resolve().parent.parent / "docs" / "reference"
ROOT_PAGE = "vorantis._vorantis"


def field_of_view_candidate_class():
    # The class stands in no module: only a report hands one out.
    sat = Satellite.from_tle(TLE.from_lines(
        "1 25544U 98067A   20301.20589127  .00001534  00000-0  35580-4 0  9998",
        "2 25544  51.6453  55.2282 0001671  66.3623   4.1804 15.49339680252487"))
    site = Observatory(40.4, -4.2, 0.8)
    epoch = sat.keplerian_state.epoch
    members = Constellation()
    members.add("iss", sat)
    boresight = site.get_topocentric_to_satellite(epoch, sat, ReferenceFrame.TEME)
    report = site.get_field_of_view_report(epoch, boresight, 1.0, members, ReferenceFrame.TEME)
    assert len(report.candidates) == 1
    return type(report.candidates[0])


def submodules():
    return {name: getattr(root, name) for name in root.__all__ if isinstance(getattr(root, name), types.ModuleType)}


def class_members(cls):
    return sorted(name for name in vars(cls) if not name.startswith("_"))


def public_classes():
    """(page, class) for every class of every submodule. The candidate class, which only a report
    hands out, is walked by its own test: making a report at collection would build the worker pool
    before any test runs."""
    found = []
    for module_name, module in submodules().items():
        for name in module.__all__:
            value = getattr(module, name)
            if isinstance(value, type):
                found.append((module_name, value))
    return found


def module_values():
    """(page, name) for every function and constant of the root module and the submodules."""
    found = [(ROOT_PAGE, name) for name in root.__all__ if not isinstance(getattr(root, name), types.ModuleType)]
    for module_name, module in submodules().items():
        found.extend((module_name, name) for name in module.__all__ if not isinstance(getattr(module, name), type))
    return found


def page(name):
    path = REFERENCE / f"{name}.md"
    assert path.is_file(), f"no reference page {path.name}"
    return path.read_text(encoding="utf-8")


def entry_pattern(name):
    # An entry is a list item or a small heading that starts with the name in backticks, followed by
    # its argument list or the closing backtick; names documented together lead their item as a
    # list ("- `x`, `y` and `z` (km)").
    return re.compile(r"^(?:- |#{3,4} )(?:`\w+`(?:, | and ))*`" + re.escape(name) + r"[(`]", re.MULTILINE)


def class_section(text, class_name):
    """The text of a class's section: from its `## `Name`` heading to the next level-2 heading."""
    heading = re.search(r"^## `" + re.escape(class_name) + r"`", text, re.MULTILINE)
    if heading is None:
        return None
    following = re.search(r"^## ", text[heading.end():], re.MULTILINE)
    return text[heading.end(): heading.end() + following.start()] if following else text[heading.end():]


CLASSES = public_classes()


@pytest.mark.parametrize("module_name", sorted(submodules()) + [ROOT_PAGE])
def test_every_submodule_has_a_page_linked_from_the_index(module_name):
    page(module_name)
    index = (REFERENCE.parent / "reference.md").read_text(encoding="utf-8")
    assert f"reference/{module_name}.md" in index


ENTRY_NAMES = re.compile(r"^(?:- |#{3,4} )((?:`\w+`(?:, | and ))*`\w+)[(`]", re.MULTILINE)


def entry_names(section):
    """The names the entries of a section document."""
    return {name for entry in ENTRY_NAMES.finditer(section) for name in re.findall(r"`(\w+)", entry.group(1))}


def assert_class_documented(module_name, cls):
    section = class_section(page(module_name), cls.__name__)
    assert section is not None, f"no section for {cls.__name__} on the {module_name} page"
    missing = [name for name in class_members(cls) if not entry_pattern(name).search(section)]
    assert not missing, f"{cls.__name__} members without an entry: {missing}"
    # An entry for a name the class no longer has would describe what is not there.
    stale = sorted(name for name in entry_names(section) if not hasattr(cls, name))
    assert not stale, f"entries of {cls.__name__} for names it does not have: {stale}"


@pytest.mark.parametrize("module_name, cls", CLASSES, ids=[f"{m}.{c.__name__}" for m, c in CLASSES])
def test_every_class_member_has_an_entry_in_its_class_section(module_name, cls):
    assert_class_documented(module_name, cls)


def test_the_field_of_view_candidate_has_its_section_on_the_events_page():
    candidate = field_of_view_candidate_class()
    assert candidate.__name__ == "FieldOfViewCandidate"
    assert class_members(candidate)
    assert_class_documented("events", candidate)


@pytest.mark.parametrize("module_name, name", module_values(), ids=[f"{m}.{n}" for m, n in module_values()])
def test_every_function_and_constant_has_an_entry_on_its_page(module_name, name):
    assert entry_pattern(name).search(page(module_name)), f"{name} has no entry on the {module_name} page"


def module_sections(text):
    """The texts of a page's `## Functions` and `## Constants` sections, each to the next level-2 heading."""
    parts = re.split(r"^(## .*)$", text, flags=re.MULTILINE)
    return [body for heading, body in zip(parts[1::2], parts[2::2]) if heading in ("## Functions", "## Constants")]


@pytest.mark.parametrize("module_name", sorted(submodules()) + [ROOT_PAGE])
def test_every_function_and_constant_entry_names_one_the_module_has(module_name):
    module = root if module_name == ROOT_PAGE else getattr(root, module_name)
    documented = set().union(*[entry_names(body) for body in module_sections(page(module_name))])
    stale = sorted(documented - set(module.__all__))
    assert not stale, f"entries on the {module_name} page for names the module does not have: {stale}"


def test_the_names_walked_are_the_module_surface():
    # A walk that found nothing would let every page pass.
    assert len(CLASSES) > 40
    assert sum(len(class_members(cls)) for _, cls in CLASSES) > 300
    assert ("astro_func_interface", "XA_TOPO_RA") in module_values()
    assert (ROOT_PAGE, "set_thread_count") in module_values()


def test_a_section_ends_at_the_next_class():
    text = "## `A`\n- `x` one\n## `B`\n- `y` two\n"
    assert entry_pattern("x").search(class_section(text, "A"))
    assert not entry_pattern("y").search(class_section(text, "A"))
    assert class_section(text, "C") is None
    assert entry_pattern("z").search("- `x`, `y` and `z` (km)")
    assert not entry_pattern("z").search("- `x` is the sum of `z` and `y`")
    assert entry_names("- `x`, `y` and `z` (km)\n- `f(a)` → float\n- a `w` here\n") == {"x", "y", "z", "f"}
