#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Builds the Windows installer from packaging/windows/route-conversie.wxs with
# wixl (Debian's msitools):
#   scripts/make-msi.sh PAYLOAD VERSION OUTPUT.msi
# PAYLOAD is the folder with the files the installer carries (the .wxs names
# them). A version's product code follows from the upgrade code and the
# version alone, so two builds of one version are one product to Windows.
set -euo pipefail
wxs=$(realpath "$(dirname "$0")/../packaging/windows/route-conversie.wxs")
payload=$1 version=$2 output=$(realpath -m "$3")
upgrade_code=$(sed -n 's/.*UpgradeCode="\([0-9A-F-]*\)".*/\1/p' "$wxs")
product_code=$(python3 -c 'import sys, uuid; print(str(uuid.uuid5(uuid.UUID(sys.argv[1]), sys.argv[2])).upper())' \
  "$upgrade_code" "$version")
# wixl finds the files named in the .wxs from the folder it runs in.
cd "$payload"
wixl --arch x64 --define "Version=$version" --define "ProductCode=$product_code" --output "$output" "$wxs"
