#!/usr/bin/env bash
# The bundle as a user gets it: CPack makes the .tar.gz, it is unpacked into a folder whose name needs
# quoting, the desktop entry is installed for a scratch user, and the launcher, started through that
# entry and through a link to it, runs the program in the unpacked folder.
set -euo pipefail
build=$1
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
failures=0
fail() {
  echo "$1"
  failures=$((failures + 1))
}

cpack -G TGZ --config "$build/CPackConfig.cmake" -B "$scratch/out" >/dev/null
bundles=("$scratch"/out/*.tar.gz)
[[ ${#bundles[@]} -eq 1 && -f ${bundles[0]} ]] || { echo "cpack made no single .tar.gz"; exit 1; }

place="$scratch/Moje programy/a \"b\" \`c\` \$d 50% & e\\f 'g'"
mkdir -p "$place"
(cd "$place" && tar -xzf "${bundles[0]}")
folders=("$place"/*/)
folder=${folders[0]%/}
for file in vuvedida-launcher install-desktop-entry.sh bin/vuvedida bin/vuvedida-db csdat.vrn ruddat.vrn \
            Help/readme.htm share/applications/cz.velkoran.vuvedida.desktop.in \
            share/metainfo/cz.velkoran.vuvedida.metainfo.xml share/icons/hicolor/scalable/apps/vuvedida.svg; do
  [[ -e "$folder/$file" ]] || fail "missing from the bundle: $file"
done
for size in 16 22 24 32 48 64 128 256; do
  [[ -e "$folder/share/icons/hicolor/${size}x${size}/apps/vuvedida.png" ]] || fail "no ${size}x${size} icon"
done
[[ -x "$folder/vuvedida-launcher" && -x "$folder/install-desktop-entry.sh" ]] || fail "the scripts are not executable"
if command -v file >/dev/null && file "$folder/bin/vuvedida" | grep -q "not stripped"; then
  fail "the program in the bundle is not stripped"
fi
(cd "$folder" && bin/vuvedida-db --locale cs_CZ check >/dev/null) || fail "the unpacked dictionaries do not check"

# A stand-in for the program records where it was started from and as what.
record="$scratch/started"
cat >"$folder/bin/vuvedida" <<STUB
#!/bin/sh
printf '%s\n%s\n' "\$PWD" "\$0" >"$record"
STUB
chmod +x "$folder/bin/vuvedida"
started_in_folder() {
  local waited=0
  while [[ ! -s $record && $waited -lt 100 ]]; do
    sleep 0.1
    waited=$((waited + 1))
  done
  [[ -s $record ]] || return 1
  [[ "$(sed -n 1p "$record")" == "$folder" && "$(sed -n 2p "$record")" == "$folder/bin/vuvedida" ]]
}

home="$scratch/home"
entry="$home/applications/cz.velkoran.vuvedida.desktop"
XDG_DATA_HOME="$home" sh "$folder/install-desktop-entry.sh" >/dev/null
[[ -f $entry ]] || fail "no desktop entry was installed"
[[ -f "$home/icons/hicolor/48x48/apps/vuvedida.png" ]] || fail "no icon was installed"
[[ -f "$home/metainfo/cz.velkoran.vuvedida.metainfo.xml" ]] || fail "no metainfo was installed"
if command -v desktop-file-validate >/dev/null; then
  desktop-file-validate "$entry" || fail "the installed desktop entry does not validate"
fi
if command -v appstreamcli >/dev/null; then
  appstreamcli validate --no-net "$home/metainfo/cz.velkoran.vuvedida.metainfo.xml" >/dev/null \
    || fail "the installed metainfo does not validate"
fi
if command -v gio >/dev/null; then
  rm -f "$record"
  (cd "$scratch" && XDG_DATA_HOME="$home" gio launch "$entry" >/dev/null 2>&1) || true
  started_in_folder || fail "the desktop entry does not start the program in its folder"
fi
mkdir -p "$scratch/links"
ln -s "$folder/vuvedida-launcher" "$scratch/links/vuvedida"
rm -f "$record"
(cd / && "$scratch/links/vuvedida")
started_in_folder || fail "the launcher, started through a link, does not run the program in its folder"

XDG_DATA_HOME="$home" sh "$folder/install-desktop-entry.sh" --remove >/dev/null
[[ ! -e $entry && ! -e "$home/icons/hicolor/48x48/apps/vuvedida.png" ]] || fail "--remove left the entry or an icon"

if [[ $failures -ne 0 ]]; then
  echo "$failures check(s) failed"
  exit 1
fi
echo "the bundle unpacks, installs into the menu and starts"
