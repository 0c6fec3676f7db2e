# `cpack --config build/CPackConfig.cmake` (or `cmake --build build -t package`) makes
# pavonel_<version>_<arch>.deb. Its library dependencies come from dpkg-shlibdeps; what the
# program loads at run time without linking it is listed here.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME pavonel)
set(CPACK_PACKAGE_VENDOR "Pavonel developers")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY 
    "Covers the screen with a picture or drifting dots until Esc is pressed")
# Debian wants the lines of the long description at most 80 characters wide.
string(CONCAT CPACK_PACKAGE_DESCRIPTION
    "Pavonel covers the whole screen with one borderless window that stays\n"
    "above every other window until Esc is pressed: a picture of the user's\n"
    "choice, optionally with a scrolling text band, a nearly transparent\n"
    "window, or a black screen of drifting dots. It is a cover, not a screen\n"
    "lock.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${PAVONEL_PACKAGE_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_SECTION x11)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The captions are Japanese: without a Japanese font they are boxes.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "fonts-ipafont-gothic")
# Japanese texts in Qt's own dialogs (the file dialog, the message boxes' buttons); pictures in
# WebP, TIFF and other formats beyond those of Qt's own readers; SVG pictures; the covers drawn
# natively in a Wayland session (without it Qt falls back to XWayland where there is one); HEIC
# and AVIF pictures (the program loads libheif when it meets one, so the package's libraries do
# not name it).
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS
    "qt6-translations-l10n, qt6-image-formats-plugins, libqt6svg6, qt6-wayland, libheif1")
include(CPack)
