#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Builds the Windows packages in dist/ from the programs that
# scripts/build-windows.sh cross-builds, stripped:
#   route-conversie-VERSION-x64.msi   the installer, per user (scripts/make-msi.sh)
#   route-conversie-VERSION-x64.zip   the two programs to run without
#                                     installing, with LEESMIJ.txt and the
#                                     licence texts, in a folder of that name
# Texts are UTF-8 with a byte-order mark and CR LF, as Notepad reads them.
# Installs what is missing; safe to run again.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
bash scripts/build-windows.sh route-conversie rte2kmz
source scripts/packages.sh
bash scripts/install-missing.sh "${package_packages[@]}"

version=$(bash scripts/version.sh)
SOURCE_DATE_EPOCH=$(dpkg-parsechangelog -l packaging/changelog -STimestamp)
export SOURCE_DATE_EPOCH
name=route-conversie-$version-x64
work=build-windows/package
payload=$work/payload
portable=$work/$name
rm -rf "$work"
mkdir -p "$payload" "$portable" dist

windows_text() {
  printf '\xef\xbb\xbf'
  sed -e "s/@VERSION@/$version/g" -e 's/$/\r/' "$1"
}
for program in route-conversie rte2kmz; do
  x86_64-w64-mingw32-strip -o "$payload/$program.exe" "build-windows/bin/$program.exe"
done
windows_text LICENSE >"$payload/LICENSE.txt"
windows_text packaging/THIRD-PARTY-NOTICES.txt >"$payload/THIRD-PARTY-NOTICES.txt"
cp app/resources/route-conversie.ico "$payload/"
bash scripts/make-msi.sh "$payload" "$version" "dist/$name.msi"

cp "$payload"/*.exe "$payload"/*.txt "$portable/"
windows_text packaging/windows/LEESMIJ.txt >"$portable/LEESMIJ.txt"
touch --date="@$SOURCE_DATE_EPOCH" "$portable" "$portable"/*
rm -f "dist/$name.zip"
(cd "$work" && find "$name" | LC_ALL=C sort | TZ=UTC zip -X -9 -q "$root/dist/$name.zip" -@)
