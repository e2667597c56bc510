#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Writes the sections of packaging/THIRD-PARTY-NOTICES.txt that come from Debian.

    make-notices.py [NOTICES_FILE]

Run by hand on Debian 12 when the Windows build takes another Qt, zlib,
MinGW-w64 or GCC, with the packages that carry their copyright files
installed (libqt6core6, zlib1g, mingw-w64-common, gcc-mingw-w64-base). The
file's head, up to the first section, is written by hand and kept as it is;
the sections after it are made anew from those copyright files: the entries
for the parts built into the Windows programs and the licence texts they
name, the GCC Runtime Library Exception, and the LGPL-3.0.
"""

import re
import sys
from pathlib import Path

DOC = Path("/usr/share/doc")
FIRST_SECTION = "A. Qt and the code of others that Qt carries"

# Qt as a whole, and the code of others in its source that QtCore, QtGui,
# QtWidgets and their Windows plugins build in.
QT_PARTS = {
    "*", "src/corelib/text/qunicodetables.cpp", "src/3rdparty/double-conversion/*", "src/3rdparty/easing/*",
    "src/3rdparty/harfbuzz-ng/*", "src/3rdparty/harfbuzz-ng/src/hb-ucd.cc", "src/3rdparty/freetype/*",
    "src/3rdparty/freetype/src/pcf/*", "src/3rdparty/freetype/src/pcf/pcfutil.c", "src/3rdparty/freetype/src/bdf/*",
    "src/3rdparty/freetype/src/gzip/*", "src/3rdparty/icc/sRGB2014.icc", "src/3rdparty/libjpeg/src/*",
    "src/3rdparty/libpng/*.c", "src/3rdparty/md4/*", "src/3rdparty/md4c/*", "src/3rdparty/pcre2/src/*",
    "src/3rdparty/pcre2/src/sljit/*", "src/3rdparty/rfc6234/*", "src/3rdparty/sha1/sha1.cpp", "src/3rdparty/sha3/*",
    "src/3rdparty/sha3/brg_endian.h", "src/3rdparty/tinycbor/*",
}
# Qt is taken under the LGPL-3.0, given whole in the last section, and
# FreeType under its own licence, not the GPL.
QT_LICENCES_NOT_TAKEN = {"GPL-2", "GPL-2+", "LGPL-3"}


def is_mingw_runtime(pattern: str) -> bool:
    """The C runtime and the threads library, which go into every program."""
    if pattern == "*":
        return True
    if pattern.startswith("mingw-w64-crt/"):
        return "/profile/" not in pattern
    return pattern.startswith("mingw-w64-libraries/winpthreads/") and "tests" not in pattern


def paragraphs(path: Path):
    """The paragraphs of a machine-readable copyright file, with their fields."""
    for text in re.split(r"\n\s*\n", path.read_text(encoding="utf-8")):
        lines = [line for line in text.split("\n") if line.strip() and not line.startswith("#")]
        fields, key = {}, None
        for line in lines:
            match = re.match(r"^([A-Za-z-]+):\s?(.*)$", line)
            if match and not line[0].isspace():
                key = match.group(1)
                fields[key] = [match.group(2)]
            elif key:
                fields[key].append(line)
        if fields:
            yield "\n".join(lines), fields


def licence_names(expression: str):
    expression = re.sub(r"\s+with\s+.*exception", "", expression)
    return [name.strip() for name in re.split(r"\s+(?:or|and)\s+", expression)]


def entries(path: Path, wanted, licences_not_taken=frozenset()):
    """The entries whose files are wanted, then the licence texts they name."""
    texts, chosen, named = {}, [], []
    for text, fields in paragraphs(path):
        licence = fields.get("License", [])
        if "Files" not in fields:
            if len(licence) > 1:
                texts[licence[0].strip()] = text
            continue
        if not any(wanted(pattern) for pattern in " ".join(fields["Files"]).split()):
            continue
        chosen.append(text)
        # A licence whose text follows its name is in the entry already.
        if len(licence) == 1:
            named += [n for n in licence_names(licence[0]) if n not in licences_not_taken and n not in named]
    return chosen + [texts[name] for name in named]


def section(title: str, intro: str, blocks) -> str:
    return "\n\n".join([f"{title}\n{'=' * len(title)}", intro, *blocks])


def main() -> int:
    notices = Path(sys.argv[1] if len(sys.argv) > 1 else Path(__file__).resolve().parent.parent
                   / "packaging" / "THIRD-PARTY-NOTICES.txt")
    head = notices.read_text(encoding="utf-8").split(FIRST_SECTION)[0].rstrip()
    gcc = (DOC / "gcc-mingw-w64-base" / "copyright").read_text(encoding="utf-8")
    exception = gcc[gcc.index("GCC RUNTIME LIBRARY EXCEPTION"):gcc.index("libquadmath/")].rstrip()
    sections = [
        section(FIRST_SECTION,
                "From the copyright file of Debian's qt6-base, the entries for Qt as a\n"
                "whole and for the code of others in its source that is built into QtCore,\n"
                "QtGui, QtWidgets and their Windows plugins, with the licence texts these\n"
                "entries name. Qt itself is used under the LGPL-3.0 (section E).",
                entries(DOC / "libqt6core6" / "copyright", QT_PARTS.__contains__, QT_LICENCES_NOT_TAKEN)),
        section("B. zlib", "From the copyright file of Debian's zlib.",
                entries(DOC / "zlib1g" / "copyright", lambda pattern: pattern == "*")),
        section("C. The MinGW-w64 runtime",
                "From the copyright file of Debian's mingw-w64, the entries for the C\n"
                "runtime (mingw-w64-crt) and the threads library (winpthreads), with the\n"
                "licence texts these entries name.",
                entries(DOC / "mingw-w64-common" / "copyright", is_mingw_runtime)),
        section("D. The GCC runtime libraries (libgcc, libstdc++)",
                "Copyright (C) Free Software Foundation, Inc. Licensed under the GNU General\n"
                "Public License, version 3 or later (LICENSE.txt), with this exception:",
                [exception]),
        section("E. GNU Lesser General Public License, version 3", "The licence under which Qt is used.",
                [Path("/usr/share/common-licenses/LGPL-3").read_text(encoding="utf-8").rstrip()]),
    ]
    text = "\n\n\n".join([head, *sections]) + "\n"
    notices.write_text("\n".join(line.rstrip() for line in text.split("\n")), encoding="utf-8")
    return 0


if __name__ == "__main__":
    sys.exit(main())
