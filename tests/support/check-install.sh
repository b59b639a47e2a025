#!/usr/bin/env bash
# Installs the build into a temporary prefix and checks what the desktop
# needs: the programs with their files beside them, the two links on the
# path, the menu entry for .eml and .msg files and its icon.
set -euo pipefail
build=$1
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
cmake --install "$build" --prefix "$prefix" > /dev/null
fail() { echo "check-install: $*"; exit 1; }
for f in lib/tallowin/tallowin lib/tallowin/tallowin-cli lib/tallowin/Tallowin.jpg lib/tallowin/config/tallowin.ini \
         share/applications/tallowin.desktop share/icons/hicolor/scalable/apps/tallowin.svg; do
  [[ -f $prefix/$f ]] || fail "missing $f"
done
for p in tallowin tallowin-cli; do
  [[ -L $prefix/bin/$p && -x $prefix/bin/$p ]] || fail "bin/$p is not a link to the program"
done
entry=$prefix/share/applications/tallowin.desktop
grep -qx 'Exec=tallowin %f' "$entry" || fail "Exec does not open a file"
grep -q '^MimeType=.*message/rfc822;' "$entry" || fail "no .eml type"
grep -q '^MimeType=.*application/vnd.ms-outlook;' "$entry" || fail "no .msg type"
grep -q '^Icon=tallowin$' "$entry" || fail "no icon"
if command -v desktop-file-validate > /dev/null; then desktop-file-validate "$entry"; fi
"$prefix/bin/tallowin-cli" version > /dev/null || fail "the linked command line does not run"
echo "check-install: ok"
