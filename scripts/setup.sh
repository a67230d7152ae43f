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
  libqpdf-dev libplist-dev xvfb xauth libx11-dev libxtst6 zip unzip
  libgoogle-perftools-dev
  fonts-droid-fallback
  qttranslations5-l10n locales
)

# Locales the tests run under (number reading with a decimal comma).
locales_needed=(de_DE.UTF-8)

locale_present() {
  local wanted=${1,,}
  wanted=${wanted/utf-8/utf8}
  locale -a 2>/dev/null | tr '[:upper:]' '[:lower:]' | grep -qx -- "$wanted"
}

make_locales() {
  local SUDO="" l missing_locale=()
  if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
  for l in "${locales_needed[@]}"; do
    locale_present "$l" || missing_locale+=("$l")
  done
  [ ${#missing_locale[@]} -eq 0 ] && return 0
  echo "Generating locales: ${missing_locale[*]}"
  for l in "${missing_locale[@]}"; do
    # /etc/locale.gen lists "de_DE.UTF-8 UTF-8", commented out until wanted.
    local line="$l ${l#*.}"
    if grep -qx -- "# *$line" /etc/locale.gen 2>/dev/null; then
      $SUDO sed -i -E "s/^# *(${line//./\\.})\$/\\1/" /etc/locale.gen
    elif ! grep -qx -- "$line" /etc/locale.gen 2>/dev/null; then
      echo "$line" | $SUDO tee -a /etc/locale.gen >/dev/null
    fi
  done
  $SUDO locale-gen >/dev/null
}

all_locales_present() {
  local l
  for l in "${locales_needed[@]}"; do locale_present "$l" || return 1; done
}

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
   && read -r stamped_packages < "$stamp_file" && [ "$stamped_packages" == "${packages[*]}" ] \
   && all_locales_present; then
  exit 0
fi
if [ -f "$stamp_file" ] && [ "$(< "$stamp_file")" == "$(stamp)" ] && all_locales_present; then
  exit 0
fi

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  make_locales
  write_stamp || true
  exit 0
fi

# Another package manager (the system's own updates in a machine's first
# minutes, most often) may hold apt's or dpkg's locks. apt waits for dpkg's
# locks by itself when given a timeout, but not for the lock of its package
# lists nor that of its download folder: an attempt that fails on a lock is
# tried again. One deadline covers the update and the installation, so the
# wait is paid once.
lock_wait_seconds=600
lock_deadline=$((SECONDS + lock_wait_seconds))

apt_get_waiting_for_locks() {
  local output status remaining line said=""
  # apt's output is shown as it comes and kept in memory to be looked at:
  # no file of ours is left behind when the set-up is stopped.
  exec 5>&1
  while :; do
    remaining=$((lock_deadline - SECONDS))
    [ "$remaining" -gt 0 ] || remaining=1
    status=0
    output=$($SUDO apt-get -o "DPkg::Lock::Timeout=$remaining" "$@" 2>&1 \
             | while IFS= read -r line || [ -n "$line" ]; do
                 printf '%s\n' "$line" >&5
                 printf '%s\n' "$line"
               done) || status=$?
    # A lock apt could not get is named by its path, in every language.
    if [ "$status" -eq 0 ] || [ "$SECONDS" -ge "$lock_deadline" ] \
       || ! grep -qE "(/var/lib/dpkg/lock|/var/lib/apt/lists/lock|/var/cache/apt/archives/lock)" <<< "$output"; then
      exec 5>&-
      return "$status"
    fi
    if [ -z "$said" ]; then
      echo "Another package manager holds apt's lock; waiting for it (at most $((lock_wait_seconds / 60)) minutes in all)..."
      said=yes
    fi
    sleep 5
  done
}

echo "Installing missing packages: ${missing[*]}"
SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
export DEBIAN_FRONTEND=noninteractive
apt_get_waiting_for_locks update
apt_get_waiting_for_locks install -y --no-install-recommends "${missing[@]}"
make_locales
write_stamp || true
