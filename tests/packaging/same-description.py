#!/usr/bin/python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Checks that a Debian package's Description field says what its AppStream
metainfo says.

    same-description.py METAINFO < DESCRIPTION_FIELD

The synopsis (the field's first line) is the metainfo's untranslated
<summary>; the extended description, its " ." lines taken as paragraph
breaks, is the paragraphs of the untranslated <description>. White space is
compared folded, so the field may wrap its lines anywhere. Prints each
difference and exits 1 when there is one.
"""
import sys
import xml.etree.ElementTree as ET


def folded(text):
    return " ".join(text.split())


def untranslated(root, tag):
    for element in root.findall(tag):
        if not element.attrib:
            return element
    sys.exit(f"{sys.argv[1]}: no untranslated <{tag}>")


def metainfo_text(path):
    root = ET.parse(path).getroot()
    summary = folded("".join(untranslated(root, "summary").itertext()))
    paragraphs = [folded("".join(p.itertext())) for p in untranslated(root, "description")]
    return summary, paragraphs


def field_text(field):
    lines = field.rstrip("\n").split("\n")
    paragraphs, current = [], []
    for line in lines[1:]:
        if line.strip() == ".":
            paragraphs.append(current)
            current = []
        else:
            current.append(line)
    paragraphs.append(current)
    return folded(lines[0]), [folded(" ".join(p)) for p in paragraphs if p]


def main():
    want_summary, want_paragraphs = metainfo_text(sys.argv[1])
    have_summary, have_paragraphs = field_text(sys.stdin.read())
    differences = []
    if have_summary != want_summary:
        differences.append(f"synopsis: '{have_summary}'\n  summary: '{want_summary}'")
    for i in range(max(len(want_paragraphs), len(have_paragraphs))):
        have = have_paragraphs[i] if i < len(have_paragraphs) else "(none)"
        want = want_paragraphs[i] if i < len(want_paragraphs) else "(none)"
        if have != want:
            differences.append(f"paragraph {i + 1} of the package: '{have}'\n"
                               f"  of the metainfo: '{want}'")
    for d in differences:
        print(f"the Description differs from the metainfo, {d}", file=sys.stderr)
    return 1 if differences else 0


if __name__ == "__main__":
    sys.exit(main())
