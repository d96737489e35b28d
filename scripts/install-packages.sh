#!/usr/bin/env bash
# Installs every Debian package the project needs (scripts/packages.txt).
# Skips the install when all of them are present already.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
mapfile -t pkgs < <(grep -vE '^\s*(#|$)' "$here/packages.txt")
# One query for all of them: each dpkg-query reads the whole package database, which on a busy
# machine took most of a minute when asked once per package.
mapfile -t installed < <(dpkg-query -W -f='${Package} ${Status}\n' "${pkgs[@]}" 2>/dev/null | awk '/ install ok installed$/ { print $1 }')
missing=()
for p in "${pkgs[@]}"; do
  found=0
  for i in "${installed[@]}"; do [ "$i" = "$p" ] && { found=1; break; }; done
  [ $found -eq 1 ] || missing+=("$p")
done
if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi
SUDO=""
[ "$(id -u)" -eq 0 ] || SUDO="sudo"
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update
$SUDO apt-get install -y --no-install-recommends "${missing[@]}"
