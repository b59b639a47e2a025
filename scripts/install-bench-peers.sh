#!/usr/bin/env bash
# Installs the local mail indexers bench_peers compares this program with:
# notmuch and mu (Debian's maildir-utils). Only the benchmark uses them.
set -euo pipefail
packages=(notmuch maildir-utils)
missing=()
for package in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" || missing+=("$package")
done
if ((${#missing[@]})); then
  sudo=""
  [[ $(id -u) -eq 0 ]] || sudo=sudo
  $sudo apt-get update -q
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y --no-install-recommends "${missing[@]}"
fi
