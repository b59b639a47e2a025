#!/usr/bin/env bash
# Makes the Debian package from the build and checks it as apt would see
# it: its control data names the runtime packages, its files are the
# programs, the menu entry with the mail types and the icon, and the
# command line starts from a throw-away root it is unpacked into.
set -euo pipefail
build=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "check-deb: $*"; exit 1; }
(cd "$build" && cpack -G DEB -B "$work/out" > "$work/cpack.log" 2>&1) || { cat "$work/cpack.log"; fail "cpack failed"; }
deb=$(ls "$work"/out/tallowin_*.deb 2>/dev/null | head -1)
[[ -n $deb ]] || fail "no tallowin_*.deb was made"

control=$(dpkg-deb -f "$deb")
grep -q '^Package: tallowin$' <<< "$control" || fail "the package is not named tallowin"
depends=$(dpkg-deb -f "$deb" Depends)
# Found by dpkg-shlibdeps from the linked libraries, and named for what is
# loaded or started at run time.
for p in libqt6widgets6 libqt6webenginewidgets6 libgmime-3.0-0 libcurl4 libgsf-1-114 libfbclient2 \
         libqt6sql6-ibase firebird3.0-server-core gnupg pinentry-qt qt6-translations-l10n fonts-noto-cjk; do
  grep -Eq "(^|, )$p( |,|$)" <<< "$depends" || fail "Depends lacks $p: $depends"
done

files=$(dpkg-deb -c "$deb" | awk '{print $6}')
for f in ./usr/bin/tallowin ./usr/bin/tallowin-cli ./usr/lib/tallowin/tallowin ./usr/lib/tallowin/tallowin-cli \
         ./usr/lib/tallowin/help/tallowin.qhc ./usr/lib/tallowin/config/tallowin.ini \
         ./usr/share/applications/tallowin.desktop ./usr/share/icons/hicolor/scalable/apps/tallowin.svg; do
  grep -qx -- "$f" <<< "$files" || fail "the package lacks $f"
done

root=$work/root
dpkg-deb -x "$deb" "$root"
grep -q '^MimeType=.*message/rfc822;.*application/vnd.ms-outlook;' "$root/usr/share/applications/tallowin.desktop" \
  || fail "the menu entry does not open .eml and .msg"
version=$("$root/usr/bin/tallowin-cli" version) || fail "tallowin-cli does not start from the unpacked package"
[[ -n $version ]] || fail "tallowin-cli version printed nothing"
echo "check-deb: ok ($(basename "$deb"); $version)"
