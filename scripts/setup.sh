#!/usr/bin/env bash
# Installs the Debian packages the build, the tests and the program need. Quiet when all is there.
set -euo pipefail

packages=(
  g++ cmake make pkg-config
  qt6-base-dev libgl-dev
  qt6-translations-l10n  # Qt's own buttons and dialogs in the user's language
  libxml2-dev
  libgtest-dev libgmock-dev
  libbenchmark-dev libfftw3-dev
  fonts-ipafont-gothic
  fonts-wine  # Tahoma's metrics, which the windows' designed sizes assume
  tzdata  # named zones for the tests of stamps across daylight-saving changes
  locales  # localedef, for the tests under the users' own locales
  xvfb xauth
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo=""
if [ "$(id -u)" -ne 0 ]; then
  sudo="sudo"
fi
echo "Installing: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -qq
$sudo apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
