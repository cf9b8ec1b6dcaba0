#!/usr/bin/env bash
# Installs every Debian package the build and the tests need. Safe to run again:
# packages already present are skipped and the package lists are refreshed once.
set -euo pipefail

PACKAGES=(
  g++ cmake ninja-build pkg-config
  qt6-base-dev qt6-base-dev-tools qt6-qpa-plugins libgl-dev qt6-translations-l10n
  fonts-nanum
  xdg-utils  # xdg-open: the desktop's opener for a saved report
  zlib1g-dev libjpeg62-turbo-dev libpng-dev libzip-dev libpugixml-dev libcurl4-openssl-dev
  libsane-dev libsane1 sane-utils
  libcpp-httplib-dev
  python3 python3-xlrd python3-openpyxl python3-olefile python3-dbfread
  locales-all  # decimal-comma locales (de_DE, fr_FR) for the number tests
)

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

if ((${#missing[@]})); then
  SUDO=""
  if [ "$(id -u)" != 0 ]; then SUDO="sudo"; fi
  echo "installing: ${missing[*]}"
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi
