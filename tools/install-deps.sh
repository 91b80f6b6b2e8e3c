#!/usr/bin/env bash
# Installs the Debian packages the station, its tests and its demo need, when they are missing.
# Non-interactive and idempotent: nothing is done when everything is there.
set -euo pipefail

packages=(
  g++ cmake ninja-build pkg-config libgtest-dev libgmock-dev libbenchmark-dev
  qt6-base-dev libqt6sql6-sqlite libqt6sql6-psql fonts-dejavu-core
  libsqlite3-dev sqlite3 postgresql libpq-dev openssl
  cups cups-client libcups2-dev libcurl4-openssl-dev libcpp-httplib-dev
  socat xvfb xauth openbox imagemagick desktop-file-utils
  clang-19 libclang-rt-19-dev llvm-19
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing: ${missing[*]}"
sudo_cmd=()
[ "$(id -u)" -ne 0 ] && sudo_cmd=(sudo)
export DEBIAN_FRONTEND=noninteractive
"${sudo_cmd[@]}" apt-get update -qq
"${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
