"""The README and the pages under docs/: every relative link reaches a file
and, where it names one, a heading; the README links every page."""
import os
import re

import pytest

from conftest import REPO

DOCS = os.path.join(REPO, "docs")
FENCE = re.compile(r"^```.*?^```", re.S | re.M)
LINK = re.compile(r"\]\(([^)\s]+)\)")


def pages() -> list[str]:
    return [os.path.join(REPO, "README.md")] + sorted(
        os.path.join(DOCS, f) for f in os.listdir(DOCS) if f.endswith(".md"))


def anchor(heading: str) -> str:
    """The anchor a Markdown renderer gives a heading: lower case, punctuation
    dropped, blanks as hyphens."""
    return re.sub(r"[^\w\- ]", "", heading.strip().lower()).replace(" ", "-")


def anchors(path: str) -> set[str]:
    text = FENCE.sub("", open(path, encoding="utf-8").read())
    return {anchor(m.group(1)) for m in re.finditer(r"^#+ (.*)$", text, re.M)}


def links(path: str) -> list[str]:
    text = FENCE.sub("", open(path, encoding="utf-8").read())
    return [t for t in LINK.findall(text) if not re.match(r"[a-z]+:", t)]


@pytest.mark.parametrize("page", pages(), ids=os.path.basename)
def test_every_link_reaches_its_file_and_heading(page):
    broken = []
    for target in links(page):
        path, _, name = target.partition("#")
        file = os.path.normpath(os.path.join(os.path.dirname(page), path)) if path else page
        if not os.path.exists(file):
            broken.append(f"{target}: no file")
        elif name and file.endswith(".md") and name not in anchors(file):
            broken.append(f"{target}: no heading")
    assert broken == []


def test_the_readme_links_every_page():
    linked = {os.path.normpath(os.path.join(REPO, t.partition("#")[0]))
              for t in links(os.path.join(REPO, "README.md"))}
    assert [p for p in pages()[1:] if p not in linked] == []


@pytest.mark.parametrize("heading, expected", [
    ("Options by program family", "options-by-program-family"),
    ("Making list files: `bclist-pad`", "making-list-files-bclist-pad"),
    ("Exact optimum: exactfit", "exact-optimum-exactfit"),
])
def test_anchor(heading, expected):
    assert anchor(heading) == expected
