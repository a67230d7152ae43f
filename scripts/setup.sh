#!/usr/bin/env bash
# Installs the Debian packages the build needs, only when some are missing.
# Runs `apt-get update` once before installing.
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config ccache
  libgtest-dev libgmock-dev libbenchmark-dev
  libboost1.74-dev libboost-regex1.74-dev
  libicu-dev libquazip1-qt5-dev zlib1g-dev
  qtbase5-dev qttools5-dev qttools5-dev-tools
  unicode-data fonts-dejavu-core
  poppler-utils qpdf python3
  libqpdf-dev libplist-dev xvfb xauth zip unzip
  fonts-droid-fallback
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

echo "Installing missing packages: ${missing[*]}"
SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update
$SUDO apt-get install -y --no-install-recommends "${missing[@]}"
