#!/bin/sh
# Installs the desktop entry, the icons and the AppStream metainfo of an unpacked portable folder for
# the current user. Run it from inside that folder: sh install-desktop-entry.sh
set -eu
here=$(dirname "$(readlink -f "$0")")
data=${XDG_DATA_HOME:-$HOME/.local/share}
mkdir -p "$data/applications" "$data/metainfo" "$data/icons"
sed "s|@LAUNCHER@|\"$here/vuvedida-launcher\"|" "$here/share/applications/cz.velkoran.vuvedida.desktop.in" \
  >"$data/applications/cz.velkoran.vuvedida.desktop"
cp "$here/share/metainfo/cz.velkoran.vuvedida.metainfo.xml" "$data/metainfo/"
cp -r "$here/share/icons/hicolor" "$data/icons/"
command -v update-desktop-database >/dev/null 2>&1 && update-desktop-database "$data/applications" || true
command -v gtk-update-icon-cache >/dev/null 2>&1 && gtk-update-icon-cache -q -t "$data/icons/hicolor" || true
echo "Vuvedida Vizadoz is now in your desktop menu (launcher: $here/vuvedida-launcher)."
