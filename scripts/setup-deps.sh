#!/usr/bin/env bash
# Installs the Debian packages that building, running and testing need, only those that are missing.
set -euo pipefail

packages=(
  g++ cmake make pkg-config clang-format
  qt6-base-dev qt6-base-dev-tools qt6-svg-dev libqt6svg6 qt6-qpa-plugins
  zlib1g-dev libdeflate-dev libicu-dev libcurl4-openssl-dev libbenchmark-dev
  xvfb xauth imagemagick fonts-dejavu-core desktop-file-utils appstream sdcv
  dpkg-dev lintian file xdotool python3
  qt6-translations-l10n
  at-spi2-core dbus dbus-x11 python3-pyatspi
  dbus-daemon dbus-bin libglib2.0-bin
  openbox xterm xsel xclip
  util-linux
  libc-l10n
  # The benchmarks' generated pairs are made of the Czech words of this word list (without it, of
  # syllables, whose few short words each take far more pairs than a real dictionary's).
  hunspell-cs
)
if [[ "${VUVEDIDA_EXTRA_PACKAGES:-}" != "" ]]; then
  read -r -a extra <<<"$VUVEDIDA_EXTRA_PACKAGES"
  packages+=("${extra[@]}")
fi

missing=()
for package in "${packages[@]}"; do
  # A package whose triggers another dpkg run has still to process is installed all the same.
  if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -Eq "install ok (installed|triggers-pending|triggers-awaited)"; then
    missing+=("$package")
  fi
done
[[ ${#missing[@]} -eq 0 ]] && exit 0

echo "Installing missing packages: ${missing[*]}"
sudo=()
if [[ $(id -u) -ne 0 ]]; then
  sudo=(sudo)
fi
export DEBIAN_FRONTEND=noninteractive
"${sudo[@]}" apt-get update -qq
"${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
