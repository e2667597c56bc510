#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Every source file says its licence in its first lines.

    check-licence-headers.py [SOURCE_ROOT]

The project's sources, scripts, build files and packaging sources carry the
line "SPDX-License-Identifier: GPL-3.0-or-later" within their first three
lines, in their own comment syntax. Test data, pictures and documents do
not; nor does anything in a build or output folder.
"""

import os
import sys
from pathlib import Path

TAG = "SPDX-License-Identifier: GPL-3.0-or-later"
SUFFIXES = {".h", ".cpp", ".py", ".sh", ".in", ".cmake", ".desktop", ".xml", ".wxs"}
NAMES = {"CMakeLists.txt", "run"}
SKIPPED = {".git", "out", "dist", "fixtures"}


def sources(root: Path):
    for folder, subfolders, files in os.walk(root):
        # Build, output and test-data folders are not walked at all.
        subfolders[:] = sorted(name for name in subfolders if name not in SKIPPED and not name.startswith("build"))
        for name in sorted(files):
            path = Path(folder) / name
            if path.suffix in SUFFIXES or path.name in NAMES:
                yield path


def main() -> int:
    root = Path(sys.argv[1] if len(sys.argv) > 1 else Path(__file__).resolve().parent.parent)
    missing = []
    for path in sources(root):
        with path.open(encoding="utf-8") as file:
            head = [file.readline() for _ in range(3)]
        if not any(TAG in line for line in head):
            missing.append(str(path.relative_to(root)))
    for name in missing:
        print(f"{name}: no \"{TAG}\" in its first three lines")
    return 1 if missing else 0


if __name__ == "__main__":
    sys.exit(main())
