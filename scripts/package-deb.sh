#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Builds the Debian package dist/route-conversie_VERSION_amd64.deb with
# Debian's own tools: the programs built in Release with Debian's hardening
# flags into build-package/, installed by CMake into a staging tree, the
# dependencies computed from the binaries by dpkg-shlibdeps, the control file
# written by dpkg-gencontrol from packaging/linux/control and
# packaging/changelog. Installs what is missing; safe to run again.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
source scripts/packages.sh
bash scripts/install-missing.sh "${build_packages[@]}" "${package_packages[@]}"

version=$(bash scripts/version.sh)
# The records of each release must have one for this version.
changelog_version=$(dpkg-parsechangelog -l packaging/changelog -SVersion)
if [[ $changelog_version != "$version" ]]; then
  echo "package-deb: packaging/changelog's newest entry is $changelog_version, the project's version $version" >&2
  exit 1
fi
if ! grep -q "<release version=\"$version\"" packaging/linux/nl.ostrelon.routeconversie.metainfo.xml; then
  echo "package-deb: the AppStream metadata has no <release> for version $version" >&2
  exit 1
fi
# Every file of the package carries the time of its changelog entry, so the
# same source gives the same package.
SOURCE_DATE_EPOCH=$(dpkg-parsechangelog -l packaging/changelog -STimestamp)
export SOURCE_DATE_EPOCH

export DEB_BUILD_MAINT_OPTIONS=hardening=+all
cmake -S . -B build-package -G Ninja -DCMAKE_BUILD_TYPE=Release -DROUTE_CONVERSIE_WERROR=ON -DBUILD_TESTING=OFF \
  -DCMAKE_INSTALL_PREFIX=/usr \
  "-DCMAKE_CXX_FLAGS=$(dpkg-buildflags --get CPPFLAGS) $(dpkg-buildflags --get CXXFLAGS)" \
  "-DCMAKE_EXE_LINKER_FLAGS=$(dpkg-buildflags --get LDFLAGS)" >/dev/null
cmake --build build-package --target route-conversie rte2kmz desktop-icons

work=build-package/deb
stage=$work/debian/route-conversie
rm -rf "$work"
mkdir -p "$stage/DEBIAN"
DESTDIR=$root/$stage cmake --install build-package >/dev/null
# As Debian's own packages are stripped.
strip --remove-section=.comment --remove-section=.note --strip-unneeded "$stage"/usr/bin/*

doc=$stage/usr/share/doc/route-conversie
install -d -m 0755 "$doc"
install -m 0644 packaging/copyright "$doc/copyright"
gzip -9n <packaging/changelog >"$doc/changelog.gz"
gzip -9n <packaging/THIRD-PARTY-NOTICES.txt >"$doc/THIRD-PARTY-NOTICES.txt.gz"
gzip -9n "$stage"/usr/share/man/man1/*.1
chmod 0644 "$doc"/*.gz "$stage"/usr/share/man/man1/*.gz

cp packaging/linux/control "$work/debian/control"
cp packaging/changelog "$work/debian/changelog"
(cd "$work" &&
  dpkg-shlibdeps -Tdebian/substvars debian/route-conversie/usr/bin/route-conversie \
    debian/route-conversie/usr/bin/rte2kmz &&
  dpkg-gencontrol -proute-conversie -Pdebian/route-conversie -Tdebian/substvars)
(cd "$stage" && find . -path ./DEBIAN -prune -o -type f -printf '%P\0' | LC_ALL=C sort -z | xargs -0 md5sum) \
  >"$stage/DEBIAN/md5sums"
chmod 0644 "$stage/DEBIAN/md5sums"
find "$stage" -newermt "@$SOURCE_DATE_EPOCH" -exec touch --no-dereference --date="@$SOURCE_DATE_EPOCH" {} +

mkdir -p dist
dpkg-deb --root-owner-group -Zxz --build "$stage" "dist/route-conversie_${version}_amd64.deb"
