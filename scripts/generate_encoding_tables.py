#!/usr/bin/env python3
"""Writes framework/core/GEncodingTables.h and .cpp from the encoding data.

Inputs: the files in data/encodings (see its README.md) and the Unicode
character database's UnicodeData.txt (Debian package unicode-data). The build
never runs this script; run it by hand after changing an input and commit the
result. Standard library only.

    scripts/generate_encoding_tables.py            # write the two files
    scripts/generate_encoding_tables.py --check    # exit 1 if they are stale

The script stops with an error when an input does not have the shape the
encodings rely on (counts, order, unique names), rather than emit a table the
encodings would silently misread.
"""

import argparse
import re
import sys
from pathlib import Path

REPO = Path(__file__).resolve().parent.parent
DEFAULT_DATA_DIR = REPO / "data" / "encodings"
DEFAULT_UNICODE_DATA = Path("/usr/share/unicode/UnicodeData.txt")
DEFAULT_OUTPUT_DIR = REPO / "framework" / "core"

# The shape the encodings are written against.
GLYPH_LIST_SINGLE_COUNT = 4200
LATIN_ANNEX_ROW_COUNT = 229
MAC_EXPERT_ROW_COUNT = 165
DINGBAT_COUNT = 187
COMPAT_DECOMPOSITION_COUNT = 363

# Rows of the Latin table that come from the annex's notes, not its table:
# (std, mac, win, pdf, name).
LATIN_NOTE_ROWS = [(0, 0, 0xAD, 0, "hyphen"), (0, 0xCA, 0xA0, 0, "space")]

# Soft hyphen to hyphen-minus: not a decomposition in the character database,
# so added here, just before no-break space.
SOFT_HYPHEN_PAIR = (0x00AD, 0x002D)
NO_BREAK_SPACE = 0x00A0


class DataError(Exception):
    pass


def require(condition, message):
    if not condition:
        raise DataError(message)


def data_lines(path):
    """Lines of a data file without comments and blank lines, with line numbers."""
    with open(path, encoding="ascii") as f:
        for number, line in enumerate(f, 1):
            line = line.rstrip("\n")
            if line and not line.startswith("#"):
                yield number, line


def check_name(name, where):
    require(re.fullmatch(r"[\x20-\x7E]+", name) is not None and '"' not in name and "\\" not in name,
            f"{where}: unexpected characters in name {name!r}")


def read_glyph_list(path, what):
    """(name, [code points]) records of an Adobe-style glyph list, in file order."""
    records = []
    for number, line in data_lines(path):
        m = re.fullmatch(r"([^;\s]+);([0-9A-F]{4,6}(?: [0-9A-F]{4,6})*)", line)
        require(m is not None, f"{path}:{number}: malformed {what} record {line!r}")
        check_name(m.group(1), f"{path}:{number}")
        records.append((m.group(1), [int(v, 16) for v in m.group(2).split()]))
    names = [name for name, _ in records]
    require(len(set(names)) == len(names), f"{path}: a name is repeated")
    return records


def read_tsv(path, columns):
    rows = []
    for number, line in data_lines(path):
        fields = line.split("\t")
        require(len(fields) == columns, f"{path}:{number}: expected {columns} fields, got {line!r}")
        rows.append((number, fields))
    return rows


def byte_code(text, where):
    require(text.isdigit() and int(text) <= 255, f"{where}: bad code {text!r}")
    return int(text)


def read_unicode_data(path):
    """Names and decomposition fields of single characters, by code point."""
    names = {}
    decompositions = {}
    with open(path, encoding="ascii") as f:
        for line in f:
            fields = line.rstrip("\n").split(";")
            if len(fields) < 6:
                continue
            code = int(fields[0], 16)
            names[code] = fields[1]
            if fields[5]:
                decompositions[code] = fields[5]
    return names, decompositions


def build_tables(data_dir, unicode_data_path):
    # Adobe Glyph List: the single-code-point entries, in the list's own order.
    agl_path = data_dir / "glyphlist.txt"
    agl = read_glyph_list(agl_path, "glyph list")
    agl_names = [name for name, _ in agl]
    require(agl_names == sorted(agl_names), f"{agl_path}: records are not in byte order of name")
    agl_rows = [(values[0], name) for name, values in agl if len(values) == 1]
    require(len(agl_rows) == GLYPH_LIST_SINGLE_COUNT,
            f"{agl_path}: {len(agl_rows)} single-code-point entries, expected {GLYPH_LIST_SINGLE_COUNT}")
    require(all(value <= 0xFFFF for value, _ in agl_rows), f"{agl_path}: a value is outside 16 bits")
    agl_value = {name: value for value, name in agl_rows}

    # Latin character set, then the two note rows.
    latin_path = data_dir / "latin-charset.tsv"
    latin = []
    for number, (name, *codes) in read_tsv(latin_path, 5):
        check_name(name, f"{latin_path}:{number}")
        latin.append(tuple(byte_code(c, f"{latin_path}:{number}") for c in codes) + (name,))
    require(len(latin) == LATIN_ANNEX_ROW_COUNT,
            f"{latin_path}: {len(latin)} rows, expected {LATIN_ANNEX_ROW_COUNT}")
    latin_names = [row[4] for row in latin]
    require(latin_names == sorted(set(latin_names)), f"{latin_path}: names not unique and in byte order")
    latin += LATIN_NOTE_ROWS
    for column in range(4):
        codes = [row[column] for row in latin if row[column]]
        require(len(codes) == len(set(codes)), f"{latin_path}: a code is repeated in column {column + 1}")
    for row in latin:
        require(row[4] in agl_value, f"{latin_path}: {row[4]} has no single value in the glyph list")

    # MacExpert: sorted by name.
    expert_path = data_dir / "macexpert-encoding.tsv"
    expert = []
    for number, (code, name) in read_tsv(expert_path, 2):
        check_name(name, f"{expert_path}:{number}")
        expert.append((byte_code(code, f"{expert_path}:{number}"), name))
    require(len(expert) == MAC_EXPERT_ROW_COUNT,
            f"{expert_path}: {len(expert)} rows, expected {MAC_EXPERT_ROW_COUNT}")
    expert_names = [name for _, name in expert]
    require(expert_names == sorted(set(expert_names)), f"{expert_path}: names not unique and in byte order")
    require(len({code for code, _ in expert}) == len(expert), f"{expert_path}: a code is repeated")

    # Zapf Dingbats: in the font encoding's code order, each as its character
    # name and then its glyph name; "space" is in the encoding but no dingbat.
    zapf_path = data_dir / "zapfdingbats.txt"
    zapf_value = {}
    for name, values in read_glyph_list(zapf_path, "dingbat"):
        require(len(values) == 1 and values[0] <= 0xFFFF, f"{zapf_path}: {name} is not one 16-bit value")
        zapf_value[name] = values[0]
    zapf_encoding_path = data_dir / "zapfdingbats-encoding.tsv"
    dingbats = []
    previous_code = -1
    for number, (code, name) in read_tsv(zapf_encoding_path, 2):
        code = byte_code(code, f"{zapf_encoding_path}:{number}")
        require(code > previous_code, f"{zapf_encoding_path}:{number}: not in code order")
        previous_code = code
        if name in zapf_value:
            dingbats.append((zapf_value[name], name))
        else:
            require(name == "space", f"{zapf_encoding_path}:{number}: {name} is not a dingbat")
    require(len(dingbats) == DINGBAT_COUNT,
            f"{zapf_encoding_path}: {len(dingbats)} dingbats, expected {DINGBAT_COUNT}")
    require(len({value for value, _ in dingbats}) == len(dingbats),
            f"{zapf_encoding_path}: two dingbats share a value")

    char_names, decompositions = read_unicode_data(unicode_data_path)
    glyph_rows = list(agl_rows)
    for value, name in dingbats:
        char_name = char_names.get(value, "")
        require(char_name and not char_name.startswith("<"),
                f"{unicode_data_path}: U+{value:04X} ({name}) has no character name")
        check_name(char_name, f"{unicode_data_path}: U+{value:04X}")
        glyph_rows.append((value, char_name))
        glyph_rows.append((value, name))
    all_names = [name for _, name in glyph_rows]
    require(len(set(all_names)) == len(all_names), "glyph names: a character name is also a glyph name")

    # Compatibility characters: every BMP character whose decomposition is a
    # single <compat> character, by code; then soft hyphen and no-break space.
    compat = []
    for code in sorted(decompositions):
        fields = decompositions[code].split()
        if code <= 0xFFFF and fields[0] == "<compat>" and len(fields) == 2:
            target = int(fields[1], 16)
            require(target <= 0xFFFF, f"{unicode_data_path}: U+{code:04X} decomposes outside 16 bits")
            compat.append((code, target))
    require(len(compat) == COMPAT_DECOMPOSITION_COUNT,
            f"{unicode_data_path}: {len(compat)} single <compat> decompositions, "
            f"expected {COMPAT_DECOMPOSITION_COUNT}")
    nbsp = decompositions.get(NO_BREAK_SPACE, "").split()
    require(len(nbsp) == 2 and nbsp[0] == "<noBreak>", f"{unicode_data_path}: U+00A0 decomposition changed")
    compat.append(SOFT_HYPHEN_PAIR)
    compat.append((NO_BREAK_SPACE, int(nbsp[1], 16)))

    # Byte to Unicode: the glyph-list value of the glyph that the column puts
    # at each byte, then the encodings' own exceptions.
    def column_table(column):
        table = [0] * 256
        for row in latin:
            if row[column]:
                table[row[column]] = agl_value[row[4]]
        return table

    mac_roman = column_table(1)
    for b in list(range(0x01, 0x20)) + [0x7F]:
        mac_roman[b] = b
    win_ansi = column_table(2)
    for b in (0x09, 0x0A, 0x0D):
        win_ansi[b] = b
    for b in (0x7F, 0x81, 0x8D, 0x8F, 0x90, 0x9D):
        win_ansi[b] = 0x2022
    win_ansi[0xA0] = 0x0020
    win_ansi[0xAD] = 0x002D
    pdf_doc = column_table(3)
    for b in (0x09, 0x0A, 0x0D):
        pdf_doc[b] = b
    pdf_doc[0x87] = 0x00F7  # "fraction", kept as the division sign
    pdf_doc[0x8A] = 0x002D  # "minus", kept as hyphen-minus
    ascii_table = [b if 0x07 <= b <= 0x7F else 0 for b in range(256)]

    return {
        "latin": latin,
        "expert": expert,
        "glyphs": glyph_rows,
        "compat": compat,
        "byte_tables": [
            ("sASCIIToUnicode", "7-bit ASCII: 0x07 to 0x7F only.", ascii_table),
            ("sMacRomanToUnicode", "MacRoman.", mac_roman),
            ("sWinAnsiToUnicode", "WinAnsi.", win_ansi),
            ("sPDFDocToUnicode", "PDFDoc.", pdf_doc),
        ],
    }


GENERATED_NOTE = """\
// Generated by scripts/generate_encoding_tables.py from data/encodings and the
// Unicode character database (UnicodeData.txt). Do not edit: change the script
// or its inputs and run it again.
"""

HEADER = GENERATED_NOTE + """\
//
// The static tables behind the encodings: glyph names of the PDF single-byte
// encodings, byte-to-Unicode tables, glyph names to Unicode values and the
// compatibility characters. Plain constant arrays, initialised at load with no
// code, so any encoding may read them at any time.
//
// Glyph names are from the Adobe Glyph List and the ITC Zapf Dingbats Glyph
// List, Copyright 2002-2019 Adobe; see data/encodings/LICENSE-agl-aglfn.txt.
#pragma once

#include <cstddef>
#include <cstdint>

// A glyph of the Latin character set with its code in each PDF encoding;
// a code of 0 means the encoding lacks the glyph.
struct GLatinGlyphRow {
    uint8_t fStandardCode;
    uint8_t fMacRomanCode;
    uint8_t fWinAnsiCode;
    uint8_t fPDFDocCode;
    const char* fName;
};

struct GByteGlyphRow {
    uint8_t fCode;
    const char* fName;
};

struct GUnicodeGlyphRow {
    uint16_t fUnicode;
    const char* fName;
};

struct GCompatCharPair {
    uint16_t fCharacter;
    uint16_t fCompatCharacter;
};

struct GEncodingTables {
    static constexpr size_t cLatinAnnexRowCount = {latin_annex};
    static constexpr size_t cLatinGlyphNameCount = {latin};
    static constexpr size_t cMacExpertGlyphNameCount = {expert};
    static constexpr size_t cGlyphListRowCount = {agl};
    static constexpr size_t cUnicodeGlyphNameCount = {glyphs};
    static constexpr size_t cUnicodeCompatCharCount = {compat};

    // The Latin character set in byte order of glyph name ("A" to "zero",
    // cLatinAnnexRowCount rows), then two rows that add no-break space and
    // soft hyphen to MacRoman and WinAnsi: "hyphen" at WinAnsi 0xAD and
    // "space" at MacRoman 0xCA and WinAnsi 0xA0.
    static const GLatinGlyphRow sLatinGlyphNames[cLatinGlyphNameCount];

    // MacExpertEncoding in byte order of glyph name, so it can be searched
    // by name.
    static const GByteGlyphRow sMacExpertGlyphNames[cMacExpertGlyphNameCount];

    // The first cGlyphListRowCount rows are the Adobe Glyph List's
    // single-value entries in its own (byte) order; then each Zapf Dingbats
    // glyph in its font's code order, as two rows of one value: its Unicode
    // character name, then its "a" name. The order decides which of several
    // names of one value is preferred. All names differ. One more row with a
    // null name ends the table.
    static const GUnicodeGlyphRow sUnicodeGlyphNames[cUnicodeGlyphNameCount + 1];

    // Characters and their compatibility characters: the single-character
    // compatibility decompositions of the Basic Multilingual Plane by
    // character, then U+00AD to U+002D and, last, U+00A0 to U+0020. One more
    // pair {0, 0} ends the table.
    static const GCompatCharPair sUnicodeCompatChars[cUnicodeCompatCharCount + 1];

    // Byte to UTF-16 unit; 0 = the byte has no character.
    static const uint16_t sASCIIToUnicode[256];
    static const uint16_t sMacRomanToUnicode[256];
    static const uint16_t sWinAnsiToUnicode[256];
    static const uint16_t sPDFDocToUnicode[256];
};
"""


def render_header(tables):
    return (HEADER.replace("{latin_annex}", str(LATIN_ANNEX_ROW_COUNT))
            .replace("{latin}", str(len(tables["latin"])))
            .replace("{expert}", str(len(tables["expert"])))
            .replace("{agl}", str(GLYPH_LIST_SINGLE_COUNT))
            .replace("{glyphs}", str(len(tables["glyphs"])))
            .replace("{compat}", str(len(tables["compat"]))))


def render_source(tables):
    out = [GENERATED_NOTE, '#include "GEncodingTables.h"\n']

    out.append("\nconst GLatinGlyphRow GEncodingTables::sLatinGlyphNames[cLatinGlyphNameCount] = {\n")
    out.append("    // Standard, MacRoman, WinAnsi, PDFDoc, glyph name\n")
    for std, mac, win, pdf, name in tables["latin"]:
        out.append(f'    {{{std}, {mac}, {win}, {pdf}, "{name}"}},\n')
    out.append("};\n")

    out.append("\nconst GByteGlyphRow GEncodingTables::sMacExpertGlyphNames[cMacExpertGlyphNameCount] = {\n")
    for code, name in tables["expert"]:
        out.append(f'    {{{code}, "{name}"}},\n')
    out.append("};\n")

    out.append("\nconst GUnicodeGlyphRow GEncodingTables::sUnicodeGlyphNames[cUnicodeGlyphNameCount + 1] = {\n")
    for index, (value, name) in enumerate(tables["glyphs"]):
        if index == GLYPH_LIST_SINGLE_COUNT:
            out.append("    // Zapf Dingbats\n")
        out.append(f'    {{0x{value:04X}, "{name}"}},\n')
    out.append("    {0, nullptr},\n};\n")

    out.append("\nconst GCompatCharPair GEncodingTables::sUnicodeCompatChars[cUnicodeCompatCharCount + 1] = {\n")
    for code, target in tables["compat"]:
        out.append(f"    {{0x{code:04X}, 0x{target:04X}}},\n")
    out.append("    {0, 0},\n};\n")

    for name, comment, table in tables["byte_tables"]:
        out.append(f"\n// {comment}\nconst uint16_t GEncodingTables::{name}[256] = {{\n")
        for start in range(0, 256, 8):
            values = ", ".join(f"0x{v:04X}" for v in table[start:start + 8])
            out.append(f"    {values}, // 0x{start:02X}\n")
        out.append("};\n")
    return "".join(out)


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--data-dir", type=Path, default=DEFAULT_DATA_DIR,
                        help="folder of the encoding data files (default: %(default)s)")
    parser.add_argument("--unicode-data", type=Path, default=DEFAULT_UNICODE_DATA,
                        help="UnicodeData.txt (default: %(default)s)")
    parser.add_argument("--output-dir", type=Path, default=DEFAULT_OUTPUT_DIR,
                        help="where GEncodingTables.h and .cpp go (default: %(default)s)")
    parser.add_argument("--check", action="store_true",
                        help="write nothing; exit 1 when the files differ from what would be written")
    args = parser.parse_args()

    try:
        tables = build_tables(args.data_dir, args.unicode_data)
    except (DataError, OSError, ValueError) as error:
        print(f"generate_encoding_tables: {error}", file=sys.stderr)
        return 2

    outputs = {
        args.output_dir / "GEncodingTables.h": render_header(tables),
        args.output_dir / "GEncodingTables.cpp": render_source(tables),
    }
    stale = []
    for path, text in outputs.items():
        current = path.read_text(encoding="ascii") if path.exists() else None
        if current == text:
            continue
        stale.append(path)
        if not args.check:
            # Renamed into place, so a build running meanwhile never sees half a file.
            temporary = path.with_name(path.name + ".tmp")
            temporary.write_text(text, encoding="ascii")
            temporary.replace(path)
    if args.check and stale:
        for path in stale:
            print(f"generate_encoding_tables: {path} is out of date", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
