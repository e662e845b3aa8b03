#!/usr/bin/env bash
# Installs the build into a scratch folder and checks the portable layout, the desktop entry and the
# metainfo as a person's desktop would read them.
set -euo pipefail
build=$1
here=$2
prefix=$(mktemp -d)
demo=$build/demo
demo_kept=$(mktemp -d)
# The demo folder is where scripts/run-demo.sh lets a person try the program. A pair committed there
# first must not reach the installed folder; the demo is put back as it was afterwards.
cp -p "$demo/csdat.vrn" "$demo/ruddat.vrn" "$demo_kept/"
restore_demo() {
  cp -p "$demo_kept/csdat.vrn" "$demo_kept/ruddat.vrn" "$demo/"
  rm -rf "$prefix" "$demo_kept"
}
trap restore_demo EXIT
{ "$build/bin/vuvedida-db" export "$demo/csdat.vrn" && printf 'zkusebni|testovaci\n'; } >"$demo_kept/tried.txt"
(cd "$demo" && "$build/bin/vuvedida-db" --locale cs_CZ import "$demo_kept/tried.txt" >/dev/null)
cmake --install "$build" --prefix "$prefix" >/dev/null
failures=0
for name in csdat.vrn ruddat.vrn; do
  if ! cmp -s "$prefix/$name" "$build/sample-dictionary/$name"; then
    echo "the installed $name is not the one built from sample/"
    failures=$((failures + 1))
  fi
done
if ! (cd "$prefix" && bin/vuvedida-db export csdat.vrn | cmp -s - "$here/../sample/dictionary.txt"); then
  echo "the installed csdat.vrn does not hold the pairs of sample/dictionary.txt"
  failures=$((failures + 1))
fi
for file in vuvedida-launcher install-desktop-entry.sh bin/vuvedida bin/vuvedida-db csdat.vrn ruddat.vrn \
            Help/readme.htm share/applications/cz.velkoran.vuvedida.desktop.in \
            share/metainfo/cz.velkoran.vuvedida.metainfo.xml share/icons/hicolor/48x48/apps/vuvedida.png \
            share/icons/hicolor/256x256/apps/vuvedida.png share/icons/hicolor/scalable/apps/vuvedida.svg; do
  if [[ ! -e "$prefix/$file" ]]; then
    echo "missing from the portable folder: $file"
    failures=$((failures + 1))
  fi
done
# The database tool run from the folder reads the installed dictionaries.
(cd "$prefix" && bin/vuvedida-db --locale cs_CZ check >/dev/null) || { echo "the installed dictionaries do not check"; failures=$((failures + 1)); }
# The desktop entry, as installed for a user, and the metainfo validate.
home=$(mktemp -d)
XDG_DATA_HOME="$home" sh "$prefix/install-desktop-entry.sh" >/dev/null
entry="$home/applications/cz.velkoran.vuvedida.desktop"
link="$home/cz.velkoran.vuvedida/vuvedida-launcher"
grep -q "^Exec=\"$link\"" "$entry" && [[ "$(readlink -f "$link")" == "$(readlink -f "$prefix/vuvedida-launcher")" ]] \
  || { echo "the desktop entry does not start the launcher"; failures=$((failures + 1)); }
if command -v desktop-file-validate >/dev/null; then
  desktop-file-validate "$entry" || failures=$((failures + 1))
fi
if command -v appstreamcli >/dev/null; then
  appstreamcli validate --no-net "$here/cz.velkoran.vuvedida.metainfo.xml" >/dev/null \
    || { appstreamcli validate --no-net "$here/cz.velkoran.vuvedida.metainfo.xml"; failures=$((failures + 1)); }
fi
rm -rf "$home"
# The package's home page is the maker's web address that the About window and the status bar show.
address=$(sed -n 's/.*kDefaultWebAddress = QStringLiteral("\([^"]*\)").*/\1/p' "$here/../src/storage/settings/maker_settings.h")
if [[ -z $address ]]; then
  echo "no maker's web address in src/storage/settings/maker_settings.h"
  failures=$((failures + 1))
fi
grep -qF "<url type=\"homepage\">$address</url>" "$prefix/share/metainfo/cz.velkoran.vuvedida.metainfo.xml" \
  || { echo "the metainfo's home page is not $address"; failures=$((failures + 1)); }
grep -qF "set(CPACK_PACKAGE_HOMEPAGE_URL \"$address\")" "$build/CPackConfig.cmake" \
  || { echo "the package's home page is not $address"; failures=$((failures + 1)); }
grep -qF "Source: $address" "$here/copyright" || { echo "the copyright's Source is not $address"; failures=$((failures + 1)); }
if [[ $failures -ne 0 ]]; then
  echo "0 passed, $failures failed"
  exit 1
fi
echo "1 passed, 0 failed"
