#!/bin/sh
# Puts the program of this unpacked portable folder into the current user's desktop menu: the desktop
# entry, the icons and the AppStream metainfo, all under ${XDG_DATA_HOME:-~/.local/share}. The entry
# starts the folder's launcher through a link kept beside them, so the folder's name, whatever characters
# it holds, never has to be quoted for the desktop; run this again after moving the folder (until then
# the menu hides the entry). With --remove it takes everything away again.
# Usage: sh install-desktop-entry.sh [--remove]
set -eu
here=$(cd "$(dirname "$0")" && pwd -P)
data=${XDG_DATA_HOME:-$HOME/.local/share}
id=cz.velkoran.vuvedida
entry="$data/applications/$id.desktop"
link="$data/$id/vuvedida-launcher"
icon=vuvedida

refresh_caches() {
  if command -v update-desktop-database >/dev/null 2>&1; then
    update-desktop-database "$data/applications" >/dev/null 2>&1 || true
  fi
  if [ -d "$data/icons/hicolor" ] && command -v gtk-update-icon-cache >/dev/null 2>&1; then
    gtk-update-icon-cache -q -t "$data/icons/hicolor" >/dev/null 2>&1 || true
  fi
}

if [ "${1:-}" = "--remove" ]; then
  rm -f "$entry" "$data/metainfo/$id.metainfo.xml" "$link"
  rmdir "$data/$id" 2>/dev/null || true
  for picture in "$here"/share/icons/hicolor/*/apps/$icon.*; do
    rm -f "$data/icons/hicolor/${picture#"$here/share/icons/hicolor/"}"
  done
  refresh_caches
  echo "Vuvedida Vizadoz is no longer in your desktop menu."
  exit 0
elif [ $# -ne 0 ]; then
  echo "usage: sh install-desktop-entry.sh [--remove]" >&2
  exit 2
fi

launcher="$here/vuvedida-launcher"
if [ ! -x "$launcher" ]; then
  echo "install-desktop-entry.sh: $launcher is missing; run me from the unpacked folder" >&2
  exit 1
fi

# The link as the one argument of the Exec key: in double quotes with \, ", ` and $ escaped, then every
# backslash doubled once more because the key's value is itself an escaped string, and % doubled because
# it starts a field code. TryExec takes the plain path, as an escaped string.
as_string() { printf '%s' "$1" | sed -e 's/\\/\\\\/g'; }
as_argument() { printf '%s' "$1" | sed -e 's/[\\"`$]/\\&/g' -e 's/\\/\\\\/g' -e 's/%/%%/g'; }
case $link in
  *'
'*)
    echo "install-desktop-entry.sh: $data cannot be named in a desktop entry (it holds a line break)" >&2
    exit 1
    ;;
esac

mkdir -p "$data/applications" "$data/metainfo" "$data/icons/hicolor" "$data/$id"
ln -sfn "$launcher" "$link"
while IFS= read -r line || [ -n "$line" ]; do
  case $line in
    # An action's command line is the launcher's with the action's own arguments after it.
    Exec=@LAUNCHER@\ *) printf 'Exec="%s" %s\n' "$(as_argument "$link")" "${line#Exec=@LAUNCHER@ }" ;;
    Exec=*) printf 'Exec="%s"\nTryExec=%s\n' "$(as_argument "$link")" "$(as_string "$link")" ;;
    *) printf '%s\n' "$line" ;;
  esac
done <"$here/share/applications/$id.desktop.in" >"$entry.new"
mv "$entry.new" "$entry"
cp "$here/share/metainfo/$id.metainfo.xml" "$data/metainfo/"
cp -R "$here/share/icons/hicolor/." "$data/icons/hicolor/"
refresh_caches
echo "Vuvedida Vizadoz is now in your desktop menu (it starts $launcher)."
