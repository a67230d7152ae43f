#!/usr/bin/env bash
# Installs the Debian packages the build needs, only when some are missing.
# Runs `apt-get update` once before installing. A stamp of the package list
# and of dpkg's database lets a repeated run end at once while neither has
# changed.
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
  libgoogle-perftools-dev
  fonts-droid-fallback
)

stamp_file="${XDG_CACHE_HOME:-${HOME:-/tmp}/.cache}/ostrel-setup.stamp"
stamp() {
  printf '%s\n' "${packages[*]}" "$(stat -c '%Y.%s' /var/lib/dpkg/status 2>/dev/null)"
}
write_stamp() {
  mkdir -p "$(dirname "$stamp_file")" 2>/dev/null && stamp > "$stamp_file.$$" \
    && mv -f "$stamp_file.$$" "$stamp_file" || rm -f "$stamp_file.$$"
}
# The quick look starts no program: the stamp's first line is the package
# list, and dpkg's database may not have changed since it was written.
stamped_packages=""
if [ -f "$stamp_file" ] && [ "$stamp_file" -nt /var/lib/dpkg/status ] \
   && read -r stamped_packages < "$stamp_file" && [ "$stamped_packages" == "${packages[*]}" ]; then
  exit 0
fi
if [ -f "$stamp_file" ] && [ "$(< "$stamp_file")" == "$(stamp)" ]; then
  exit 0
fi

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  write_stamp || true
  exit 0
fi

echo "Installing missing packages: ${missing[*]}"
SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update
$SUDO apt-get install -y --no-install-recommends "${missing[@]}"
write_stamp || true
