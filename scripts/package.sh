#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Makes everything a user downloads, in dist/:
#   route-conversie_VERSION_amd64.deb   the Debian package (scripts/package-deb.sh)
#   route-conversie-VERSION-x64.msi     the Windows installer  } (scripts/package-windows.sh)
#   route-conversie-VERSION-x64.zip     the portable programs  }
#   SHA256SUMS                          the checksums of the three
# VERSION is the project's one version (scripts/version.sh). Installs what
# is missing and builds what it needs; safe to run again.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/package-deb.sh
bash scripts/package-windows.sh

version=$(bash scripts/version.sh)
cd dist
sha256sum "route-conversie_${version}_amd64.deb" "route-conversie-$version-x64.msi" "route-conversie-$version-x64.zip" \
  >SHA256SUMS
cat SHA256SUMS
