#!/usr/bin/env bash
# Installs every Debian package that building, running and testing Tallowin needs.
# Idempotent: packages already installed are left alone, and nothing is fetched
# when everything is present.
set -euo pipefail

packages=(
  # build tools, and clang with libFuzzer for the fuzz targets
  cmake ninja-build g++ pkg-config git clang libclang-rt-14-dev clang-format
  # the Debian package: dpkg-shlibdeps names the libraries it links
  dpkg-dev
  # Qt 6: Widgets, Sql (Firebird driver), WebEngine, PrintSupport, Test
  qt6-base-dev qt6-base-dev-tools qt6-webengine-dev libqt6sql6-ibase libgl-dev
  # Qt 6 Help (the help window and qhelpgenerator) and Qt's own Japanese texts
  qt6-tools-dev qt6-documentation-tools qt6-translations-l10n
  # mail, network and crypto libraries
  libgmime-3.0-dev libcurl4-openssl-dev libssl-dev
  # Outlook .msg files: the OLE2 compound-file container (and the zip
  # container of Office and OpenDocument attachments); PDF attachments' text
  libgsf-1-dev libpoppler-cpp-dev
  # Firebird 3.0: client library, embedded engine, headers and tools, and the
  # server that the server-mode tests start privately on 127.0.0.1
  libfbclient2 firebird3.0-server-core firebird3.0-utils firebird-dev firebird3.0-server
  # a Japanese UI font, and a virtual X server for screenshots and GUI runs
  fonts-noto-cjk xvfb xauth
  # external programs the application drives; GnuPG asks for a passphrase
  # through a graphical pinentry in a desktop session
  gnupg pinentry-qt
  # test helpers
  python3 xdg-utils
  # the bulk sender: Ctrl+Enter into Thunderbird through XTest, and the SMTP
  # server the sending tests run on loopback (with the openssl command for
  # their certificates and password-file vectors)
  libxtst-dev libx11-dev python3-aiosmtpd openssl valgrind
  # the mail client the mailer route drives, tested for real under a private
  # X server with a private D-Bus session bus
  thunderbird dbus
  # the IMAP server the IMAP archive is tested against (each test starts its
  # own on loopback ports; the system's service is switched off below)
  dovecot-imapd
)

missing=()
for p in "${packages[@]}"; do
  status=$(dpkg-query -W -f='${Status}' "$p" 2>/dev/null || true)
  [[ "$status" == "install ok installed" ]] || missing+=("$p")
done

if ((${#missing[@]} == 0)); then
  echo "install-deps: all packages present"
  exit 0
fi

echo "install-deps: installing ${missing[*]}"
SUDO=""
if [[ $(id -u) -ne 0 ]]; then SUDO="sudo"; fi
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
# A developer's machine needs no IMAP server of its own: the tests start one.
if [[ " ${missing[*]} " == *" dovecot-imapd "* && -d /run/systemd/system ]]; then
  $SUDO systemctl disable --now dovecot.service dovecot.socket > /dev/null 2>&1 || true
fi
