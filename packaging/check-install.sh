#!/usr/bin/env bash
# Installs the build into a scratch folder and checks the portable layout, the desktop entry and the
# metainfo as a person's desktop would read them.
set -euo pipefail
build=$1
here=$2
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
cmake --install "$build" --prefix "$prefix" >/dev/null
failures=0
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
if [[ $failures -ne 0 ]]; then
  echo "0 passed, $failures failed"
  exit 1
fi
echo "1 passed, 0 failed"
