#!/usr/bin/env python3
"""Writes src/core/ShapingTables.inc, the tables by which the name rule tells
where a joiner or a variation selector shapes a word (core/ShapingCharacters),
from Unicode's character data (Debian's unicode-data, installed by
scripts/deps.sh):

  extracted/DerivedJoiningType.txt      how the letters of the cursive scripts
                                        join (dual, right, left, join causing,
                                        transparent)
  extracted/DerivedCombiningClass.txt   the viramas (canonical combining class 9)
  PropList.txt                          the unified ideographs
  StandardizedVariants.txt              the standardized variation sequences
  emoji/emoji-variation-sequences.txt   the emoji's text and emoji forms
  emoji/emoji-zwj-sequences.txt         the emoji that a zero-width joiner joins
                                        into one picture
  emoji/emoji-data.txt                  the pictographs (Extended_Pictographic)

Running it again on the same data gives the same file.

Usage: tools/unicode_tables.py [data folder] [output file]
       (default /usr/share/unicode and src/core/ShapingTables.inc)
"""
import os
import re
import sys

JOINING_TYPES = {
    "D": "JoiningType::Dual",
    "R": "JoiningType::Right",
    "L": "JoiningType::Left",
    "C": "JoiningType::JoinCausing",
    "T": "JoiningType::Transparent",
}


def records(path):
    """The fields of each line of a data file, its comment left out."""
    with open(path, encoding="utf-8") as data:
        for line in data:
            line = line.split("#", 1)[0].strip()
            if line:
                yield [field.strip() for field in line.split(";")]


def code_range(field):
    first, _, last = field.partition("..")
    return int(first, 16), int(last or first, 16)


def merged(ranges):
    """Sorted ranges (first, last, value), neighbours of one value joined."""
    out = []
    for first, last, value in sorted(ranges):
        if out and out[-1][2] == value and out[-1][1] + 1 == first:
            out[-1] = (out[-1][0], last, value)
        else:
            out.append((first, last, value))
    return out


def ranges_of(path, value):
    """The merged ranges (first, last, 1) of the code points whose second
    field in the data file is the value."""
    found = []
    for fields in records(path):
        if fields[1] == value:
            first, last = code_range(fields[0])
            found.append((first, last, 1))
    return merged(found)


def read_version(folder):
    """The version of Unicode the data is of ("15.0.0")."""
    with open(os.path.join(folder, "ReadMe.txt"), encoding="utf-8") as readme:
        found = re.search(r"Version (\d+\.\d+\.\d+) of the Unicode Standard", readme.read())
    if not found:
        raise SystemExit("%s/ReadMe.txt names no version of Unicode" % folder)
    return found.group(1)


def main():
    folder = sys.argv[1] if len(sys.argv) > 1 else "/usr/share/unicode"
    here = os.path.dirname(os.path.abspath(__file__))
    target = sys.argv[2] if len(sys.argv) > 2 else os.path.join(
        here, "..", "src", "core", "ShapingTables.inc")

    joining = []
    for fields in records(os.path.join(folder, "extracted", "DerivedJoiningType.txt")):
        if fields[1] in JOINING_TYPES:
            first, last = code_range(fields[0])
            joining.append((first, last, fields[1]))
    joining = merged(joining)

    viramas = ranges_of(os.path.join(folder, "extracted", "DerivedCombiningClass.txt"), "9")
    ideographs = ranges_of(os.path.join(folder, "PropList.txt"), "Unified_Ideograph")
    pictographs = ranges_of(os.path.join(folder, "emoji", "emoji-data.txt"),
                            "Extended_Pictographic")

    sequences = set()
    for name in ("StandardizedVariants.txt",
                 os.path.join("emoji", "emoji-variation-sequences.txt")):
        for fields in records(os.path.join(folder, name)):
            codes = [int(code, 16) for code in fields[0].split()]
            if len(codes) != 2:
                raise SystemExit("%s: a sequence of %d characters" % (name, len(codes)))
            sequences.add(tuple(codes))
    sequences = sorted(sequences)

    # The emoji ZWJ sequences without their emoji selectors (U+FE0F): a
    # sequence written without one (minimally qualified, as a keyboard may
    # give it) joins as well, and each selector is looked up in the variation
    # sequences above on its own.
    joins = {}
    for fields in records(os.path.join(folder, "emoji", "emoji-zwj-sequences.txt")):
        codes = [int(code, 16) for code in fields[0].split()]
        for at, code in enumerate(codes):
            if code == 0xFE0F and (codes[at - 1], code) not in sequences:
                raise SystemExit("emoji-zwj-sequences.txt: %s holds a selector of no variation "
                                 "sequence" % fields[0])
        joined = tuple(code for code in codes if code != 0xFE0F)
        joins.setdefault(joined, fields[2])

    lines = [
        "// Made by tools/unicode_tables.py from the character data of Unicode %s;"
        % read_version(folder),
        "// run it again rather than editing this file.  Each table is in ascending",
        "// order, for a binary search.",
        "",
        "// How the letters of the cursive scripts join (Joining_Type); a character",
        "// not listed joins nothing.",
        "constexpr JoiningRange kJoining[] = {",
    ]
    lines += ["  {0x%04X, 0x%04X, %s}," % (f, l, JOINING_TYPES[t]) for f, l, t in joining]
    lines += ["};", "", "// The viramas (canonical combining class 9).",
              "constexpr CodeRange kViramas[] = {"]
    lines += ["  {0x%04X, 0x%04X}," % (f, l) for f, l, _ in viramas]
    lines += ["};", "", "// The unified ideographs, the base characters of ideographic variation",
              "// sequences.", "constexpr CodeRange kIdeographs[] = {"]
    lines += ["  {0x%04X, 0x%04X}," % (f, l) for f, l, _ in ideographs]
    lines += ["};", "", "// The pictographs: the emoji and the symbols kept for emoji to come.",
              "constexpr CodeRange kPictographs[] = {"]
    lines += ["  {0x%04X, 0x%04X}," % (f, l) for f, l, _ in pictographs]
    lines += ["};", "",
              "// The standardized and the emoji variation sequences: a base character and",
              "// its variation selector.", "constexpr VariationSequence kSequences[] = {"]
    for at in range(0, len(sequences), 4):
        lines.append("  " + " ".join("{0x%04X, 0x%04X}," % pair for pair in sequences[at:at + 4]))
    lines += ["};", "",
              "// The emoji ZWJ sequences, their emoji selectors (U+FE0F) left out: the",
              "// emoji that a zero-width joiner joins into one picture.",
              "constexpr std::u32string_view kEmojiJoins[] = {"]
    for codes in sorted(joins):
        lines.append('  U"%s", // %s' % ("".join("\\U%08X" % code for code in codes),
                                         joins[codes]))
    lines.append("};")

    with open(target, "w", encoding="utf-8") as out:
        out.write("\n".join(lines) + "\n")
    print("%s: %d joining ranges, %d virama ranges, %d ideograph ranges, %d pictograph "
          "ranges, %d sequences, %d emoji ZWJ sequences"
          % (os.path.relpath(target), len(joining), len(viramas), len(ideographs),
             len(pictographs), len(sequences), len(joins)))


if __name__ == "__main__":
    main()
