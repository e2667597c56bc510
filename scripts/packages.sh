# SPDX-License-Identifier: GPL-3.0-or-later
# The Debian packages the scripts install (sourced): those that build and run
# the programs, those the test suite needs besides, those that make the
# packages in dist/ (the Windows build's own are in scripts/build-windows.sh)
# and those that check them.
build_packages=(
  g++ cmake ninja-build pkg-config icoutils
  qt6-base-dev libgl-dev zlib1g-dev
  tzdata qt6-translations-l10n
)
test_packages=(
  libgtest-dev libbenchmark-dev
  locales fonts-dejavu-core fonts-liberation2 fonts-comfortaa
  python3 unzip p7zip-full libarchive-tools gdal-bin libxml2-utils gpsbabel util-linux
  valgrind strace
  clang-14 libclang-rt-14-dev
)
package_packages=(dpkg-dev wixl zip python3)
package_test_packages=(lintian desktop-file-utils appstream man-db msitools unzip wine wine64)
