#!/usr/bin/env bash
# Installs the Debian packages the build, the tests and the window need, only those missing.
# Usage: scripts/setup.sh [extra packages...]
set -euo pipefail

packages=(cmake g++ ninja-build pkg-config
          qt6-base-dev qt6-serialport-dev qt6-svg-dev qt6-charts-dev qt6-translations-l10n
          libqt6sql6-sqlite libqt6sql6-psql postgresql
          fonts-wqy-microhei fonts-noto-cjk
          xvfb xauth desktop-file-utils appstream dpkg-dev file
          zsh fish "$@")

missing=()
for p in "${packages[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
        missing+=("$p")
    fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing: ${missing[*]}"
if [ "$(id -u)" -eq 0 ]; then
    sudo=()
elif command -v sudo >/dev/null; then
    sudo=(sudo)
else
    echo "Missing packages (${missing[*]}) and neither root nor sudo available." >&2
    exit 1
fi
export DEBIAN_FRONTEND=noninteractive
"${sudo[@]}" apt-get update
"${sudo[@]}" apt-get install -y --no-install-recommends "${missing[@]}"
