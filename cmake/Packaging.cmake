# A Debian package of the two programs: `cpack -G DEB` in the build folder
# makes tallowin_VERSION_ARCH.deb, which `apt install ./tallowin_*.deb`
# installs with its dependencies. The linked libraries are found by
# dpkg-shlibdeps; what the programs load or start at run time (the
# Firebird driver plugin and engine, GnuPG and its passphrase window, Qt's
# Japanese texts, the fonts, the desktop's openers) is named here.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME tallowin)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "Tallowin")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Tallowin 管理: desktop e-mail archive for .eml and .msg files")
set(CPACK_PACKAGE_DESCRIPTION
    "Reads .eml and Outlook .msg mail (HTML, attachments, TNEF, OpenPGP through GnuPG),\n"
    "registers it in a Firebird archive, finds it again by date, subject, sender and\n"
    "body words, and sends one personalised message to many recipients.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "Tallowin developers <dev@tallowin.example>")
set(CPACK_DEBIAN_PACKAGE_SECTION mail)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS
    "libqt6sql6-ibase, firebird3.0-server-core, gnupg, pinentry-qt, qt6-translations-l10n, fonts-noto-cjk, xdg-utils")
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "thunderbird")
include(CPack)
