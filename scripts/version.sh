#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Prints the project's version, set once by project(VERSION) in CMakeLists.txt.
set -euo pipefail
version=$(sed -n 's/^project([A-Za-z]* VERSION \([0-9][0-9.]*\)[ )].*/\1/p' "$(dirname "$0")/../CMakeLists.txt")
[[ -n $version ]] || { echo "version.sh: no project(... VERSION ...) in CMakeLists.txt" >&2; exit 1; }
echo "$version"
