#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Checks what scripts/package.sh wrote into dist/, installing none of it on
# this machine:
#   1. the three packages and SHA256SUMS: there, of the project's version,
#      matching their checksums;
#   2. the Debian package: its files, lintian, the desktop entry, the
#      AppStream metadata and the manual pages through their validators, the
#      packaged rte2kmz converting the examples, the packaged window program
#      starting, and apt resolving its dependencies (simulated);
#   3. the zip and the installer: their files, the programs' version
#      resources, one build in both;
#   4. the installer under Wine, in a Wine prefix of its own: installed
#      silently per user, with its shortcut and its entry in the list of
#      programs; the installed rte2kmz.exe converts a route; an older build
#      is replaced by it and may not replace it; uninstalling leaves nothing
#      of ours, and the chart software's key and data folder as they were.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
source scripts/packages.sh
bash scripts/install-missing.sh "${package_test_packages[@]}"

version=$(bash scripts/version.sh)
deb=route-conversie_${version}_amd64.deb
msi=route-conversie-$version-x64.msi
zip=route-conversie-$version-x64.zip
app_id=nl.ostrelon.routeconversie
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failed=0
fail() {
  echo "test-packages: $*" >&2
  failed=1
}
# The lines of the first text that the second lacks, and the other way round.
differs() { [[ $1 != "$2" ]] && diff <(echo "$1") <(echo "$2"); }

echo "== Packages: the files in dist/ and their checksums"
for file in "$deb" "$msi" "$zip" SHA256SUMS; do
  [[ -s dist/$file ]] || fail "dist/$file is missing"
done
((failed == 0)) || exit 1
listed=$(awk '{ print $2 }' dist/SHA256SUMS | LC_ALL=C sort | tr '\n' ' ')
[[ $listed == "$msi $zip $deb " ]] || fail "SHA256SUMS lists $listed"
(cd dist && sha256sum --check --strict --quiet SHA256SUMS) || fail "a package does not match SHA256SUMS"

echo "== Debian package: fields, files, lintian"
fields=$(dpkg-deb --field "dist/$deb" Package Version Architecture | tr '\n' ' ')
[[ $fields == "Package: route-conversie Version: $version Architecture: amd64 " ]] || fail "$deb: $fields"
expected_files="./usr/bin/route-conversie
./usr/bin/rte2kmz
./usr/share/applications/$app_id.desktop
./usr/share/doc/route-conversie/THIRD-PARTY-NOTICES.txt.gz
./usr/share/doc/route-conversie/changelog.gz
./usr/share/doc/route-conversie/copyright
./usr/share/icons/hicolor/16x16/apps/$app_id.png
./usr/share/icons/hicolor/256x256/apps/$app_id.png
./usr/share/icons/hicolor/32x32/apps/$app_id.png
./usr/share/icons/hicolor/48x48/apps/$app_id.png
./usr/share/icons/hicolor/64x64/apps/$app_id.png
./usr/share/man/man1/route-conversie.1.gz
./usr/share/man/man1/rte2kmz.1.gz
./usr/share/metainfo/$app_id.metainfo.xml"
files=$(dpkg-deb --contents "dist/$deb" | awk '$1 !~ /^d/ { print $6 }' | LC_ALL=C sort)
differs "$files" "$expected_files" && fail "$deb holds other files than expected"
# What lintian still warns of must be mended or be justified in docs/DEVELOPING.md.
lintian --fail-on error,warning --display-level '>=pedantic' "dist/$deb" 2>/dev/null ||
  fail "lintian: $(lintian --display-level '>=warning' "dist/$deb" 2>/dev/null)"

echo "== Debian package: desktop entry, AppStream metadata, manual pages"
tree=$work/deb
dpkg-deb --extract "dist/$deb" "$tree"
desktop-file-validate "$tree/usr/share/applications/$app_id.desktop" || fail "the desktop entry does not validate"
grep -qx "Icon=$app_id" "$tree/usr/share/applications/$app_id.desktop" || fail "the desktop entry names another icon"
metainfo=$tree/usr/share/metainfo/$app_id.metainfo.xml
appstream=$(appstreamcli validate --no-net --pedantic "$metainfo" 2>&1) || true
[[ $appstream == *"Validation was successful."* && $(grep -c '^[EWIP]: ' <<<"$appstream") == 0 ]] ||
  fail "the AppStream metadata does not validate cleanly: $appstream"
grep -q "<release version=\"$version\"" "$metainfo" || fail "the AppStream metadata has no release $version"
for page in "$tree"/usr/share/man/man1/*.1.gz; do
  warnings=$(LC_ALL=C.UTF-8 MANROFFSEQ='' MANWIDTH=80 man --warnings -E UTF-8 -l -Tutf8 -Z "$page" 2>&1 >/dev/null)
  [[ -z $warnings ]] || fail "${page##*/}: $warnings"
  zcat "$page" | grep -q "^\.TH .*\"Route Conversie $version\"" || fail "${page##*/} does not carry version $version"
done

echo "== Debian package: the packaged programs"
[[ $("$tree/usr/bin/rte2kmz" --version) == "rte2kmz $version" ]] || fail "the packaged rte2kmz is not version $version"
mkdir "$work/converted"
status=0
"$tree/usr/bin/rte2kmz" --target "$work/converted" examples/*.rte >"$work/converted.out" || status=$?
((status == 0)) || fail "the packaged rte2kmz ended with status $status"
# Every example with waypoints becomes an archive; Leeg.rte has none.
archives=$(cd "$work/converted" && ls)
[[ $archives == $'Amstel.kmz\nBiesbosch.kmz\nIJsselmeer.kmz\nVecht.kmz\nWaddenzee.kmz' ]] ||
  fail "the packaged rte2kmz wrote $archives"
for archive in "$work"/converted/*.kmz; do
  unzip -tq "$archive" >/dev/null || fail "${archive##*/} does not test whole"
done
# The window program starts and makes the library folders in the data
# directory its registry file names, then waits for its user.
home=$work/home
mkdir -p "$home/.config/Ostrelon" "$home/Nautiva/maps/Nederland.zoom" "$home/Nautiva/almanak"
printf 'Windows Registry Editor Version 5.00\n\n[HKEY_CURRENT_USER\\Software\\Ostrelon\\Nautiva]\n"DatabaseDir"="%s"\n' \
  "$home/Nautiva" >"$home/.config/Ostrelon/Nautiva.reg"
status=0
HOME=$home XDG_CONFIG_HOME=$home/.config XDG_RUNTIME_DIR=$work QT_QPA_PLATFORM=offscreen \
  timeout 5 "$tree/usr/bin/route-conversie" >/dev/null 2>&1 || status=$?
((status == 124)) || fail "the packaged window program ended with status $status instead of running"
[[ -d $home/Nautiva/routes/kml ]] || fail "the packaged window program made no library folders"
simulation=$(apt-get install --simulate "$root/dist/$deb" 2>&1) || fail "apt cannot install $deb: $simulation"
grep -q "^Inst route-conversie " <<<"$simulation" || fail "apt would not install $deb: $simulation"

echo "== Windows: the zip and the installer"
portable=route-conversie-$version-x64
entries=$(unzip -Z1 "dist/$zip")
differs "$entries" "$portable/
$portable/LEESMIJ.txt
$portable/LICENSE.txt
$portable/THIRD-PARTY-NOTICES.txt
$portable/route-conversie.exe
$portable/rte2kmz.exe" && fail "$zip holds other files than expected"
unzip -q "dist/$zip" -d "$work/zip"
grep -q "Route Conversie $version voor Windows" "$work/zip/$portable/LEESMIJ.txt" || fail "LEESMIJ.txt is not of version $version"
msiextract --directory "$work/msi" "dist/$msi" >/dev/null
installed=$work/msi/Programs/Route\ Conversie
for file in route-conversie.exe rte2kmz.exe LICENSE.txt THIRD-PARTY-NOTICES.txt; do
  cmp -s "$installed/$file" "$work/zip/$portable/$file" || fail "the installer's $file is not the zip's"
done
for program in route-conversie rte2kmz; do
  wrestool --extract --raw --type=16 "$work/zip/$portable/$program.exe" >"$work/$program.version"
  strings -e l "$work/$program.version" | grep -qx "$version" || fail "$program.exe's version resource is not $version"
done
properties=$(msiinfo export "dist/$msi" Property | tr -d '\r')
for property in "ProductName	Route Conversie" "ProductVersion	$version" "Manufacturer	Ostrelon"; do
  grep -qxF "$property" <<<"$properties" || fail "the installer's properties lack $property"
done
# Per user: no ALLUSERS, and the summary's word count says no elevation is needed (8).
grep -q "^ALLUSERS" <<<"$properties" && fail "the installer sets ALLUSERS"
word_count=$(msiinfo suminfo "dist/$msi" | sed -n 's/^Source: \([0-9]*\).*/\1/p')
((word_count & 8)) || fail "the installer asks for administrator rights (word count $word_count)"

echo "== Windows: the installer under Wine"
export WINEPREFIX=$work/wine WINEDEBUG=-all WINEDLLOVERRIDES=winemenubuilder.exe=d
unset DISPLAY
wineboot --init >/dev/null 2>&1
trap 'wineserver -k 2>/dev/null || true; rm -rf "$work"' EXIT
windows_path() { printf 'Z:%s' "${1//\//\\}"; }
wine_path() { winepath --unix "$(wine cmd /c "echo $1" | tr -d '\r')"; }
programs_folder=$(wine_path '%LOCALAPPDATA%')/Programs
install_dir=$programs_folder/Route\ Conversie
shortcut=$(wine_path '%APPDATA%')/Microsoft/Windows/Start\ Menu/Programs/Route\ Conversie.lnk

# The chart software, as a sailor has it: its key, its data folder, a route and its archive.
data=$work/Nautiva
mkdir -p "$data/routes"
cp examples/Amstel.rte "$data/routes/"
"$tree/usr/bin/rte2kmz" --target "$data/routes" "$data/routes/Amstel.rte" >/dev/null
wine reg add 'HKCU\Software\Ostrelon\Nautiva' /v DatabaseDir /t REG_SZ /d "$(windows_path "$data")" /f >/dev/null
wine reg add 'HKCU\Software\Ostrelon\Nautiva' /v VersionInfo /t REG_SZ /d 7.1 /f >/dev/null
chart_state() {
  wine reg query 'HKCU\Software\Ostrelon\Nautiva' /s | tr -d '\r'
  (cd "$data" && find . -printf '%p %s %T@\n' | LC_ALL=C sort && find . -type f -exec md5sum {} + | LC_ALL=C sort)
}
wineserver --wait
files_before=$(cd "$WINEPREFIX/drive_c" && find . | LC_ALL=C sort)
chart_before=$(chart_state)

msiexec() { wine msiexec "$@" /qn; }
older_msi=$work/older.msi
mkdir "$work/older"
cp "$installed"/* app/resources/route-conversie.ico "$work/older/"
bash scripts/make-msi.sh "$work/older" 0.0.1 "$older_msi"
msiexec /i "$(windows_path "$older_msi")" || fail "the older installer failed"
msiexec /i "$(windows_path "$root/dist/$msi")" || fail "the installer failed over the older one"

programs=$(wine uninstaller --list | tr -d '\r')
product_code=$(grep '|||Route Conversie$' <<<"$programs" | cut -d'|' -f1)
[[ $(grep -c '|||Route Conversie$' <<<"$programs") == 1 ]] || fail "the list of programs holds: $programs"
entry=$(wine reg query "HKLM\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\$product_code" 2>/dev/null ||
  wine reg query "HKCU\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\$product_code")
for value in "DisplayName    REG_SZ    Route Conversie" "DisplayVersion    REG_SZ    $version" \
  "Publisher    REG_SZ    Ostrelon"; do
  grep -qF "$value" <<<"$entry" || fail "the list of programs' entry lacks $value: $entry"
done
# Registered for this user alone, with the icon the list shows.
# Windows Installer keys a product by its code with the digits of each group
# reversed, the last two groups byte by byte.
packed=$(python3 -c 'import sys
digits = sys.argv[1].strip("{}").replace("-", "")
print(digits[7::-1] + digits[11:7:-1] + digits[15:11:-1] + "".join(digits[i + 1] + digits[i] for i in range(16, 32, 2)))' \
  "$product_code")
icon=$(wine reg query "HKCU\\Software\\Microsoft\\Installer\\Products\\$packed" /v ProductIcon | tr -d '\r' |
  sed -n 's/.*ProductIcon    REG_SZ    //p')
[[ -n $icon && -s $(winepath --unix "$icon") ]] || fail "the product is not registered for the user with its icon"
installed_files=$(cd "$install_dir" && ls)
[[ $installed_files == $'LICENSE.txt\nTHIRD-PARTY-NOTICES.txt\nroute-conversie.exe\nrte2kmz.exe' ]] ||
  fail "installed in $install_dir: $installed_files"
[[ -f $shortcut ]] || fail "no shortcut in the Start menu"
strings "$shortcut" | grep -qF "AppData\\Local\\Programs\\Route Conversie\\route-conversie.exe" ||
  fail "the shortcut does not start the installed window program"

rte2kmz_exe=$install_dir/rte2kmz.exe
[[ $(wine "$rte2kmz_exe" --version | tr -d '\r') == "rte2kmz $version" ]] || fail "the installed rte2kmz.exe is not version $version"
mkdir "$work/windows-out"
wine "$rte2kmz_exe" --target "$(windows_path "$work/windows-out")" "$(windows_path "$root/examples/Biesbosch.rte")" \
  >/dev/null || fail "the installed rte2kmz.exe failed"
unzip -tq "$work/windows-out/Biesbosch.kmz" >/dev/null || fail "the installed rte2kmz.exe wrote no whole archive"

# An older build may not replace a newer one.
msiexec /i "$(windows_path "$older_msi")" && fail "the older installer replaced the newer one"
[[ $(wine uninstaller --list | tr -d '\r' | grep -c '|||Route Conversie$') == 1 ]] ||
  fail "the older installer added itself to the list of programs"

msiexec /x "$(windows_path "$root/dist/$msi")" || fail "uninstalling failed"
wineserver --wait
files_after=$(cd "$WINEPREFIX/drive_c" && find . | LC_ALL=C sort)
# Windows Installer keeps folders of its own, which real Windows has from the start.
installer_folder=./$(realpath --relative-to="$WINEPREFIX/drive_c" "$(wine_path '%APPDATA%')/Microsoft/Installer")
left=$(comm -13 <(echo "$files_before") <(echo "$files_after") |
  grep -vx -e ./windows/Installer -e "$installer_folder" || true)
[[ -z $left ]] || fail "uninstalling left $left"
for name in 'Route Conversie' 'route-conversie' 'rte2kmz' "${product_code//[\{\}]/}" "$packed"; do
  grep -qiF "$name" "$WINEPREFIX"/*.reg && fail "uninstalling left \"$name\" in the registry"
done
differs "$(chart_state)" "$chart_before" && fail "the chart software's key or data folder changed"

((failed == 0)) || exit 1
echo "Packages: all passed"
