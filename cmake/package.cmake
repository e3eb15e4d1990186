# The Debian package: `cpack -G DEB` in the build folder makes
# scadenzario_<version>_<arch>.deb from the system's layout (component
# "system": /usr/bin, /usr/share, /etc/xdg/autostart), whatever the build
# was configured for, so the build that runs the tests also packages.
set(CPACK_PACKAGE_NAME scadenzario)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR Velmaro)
set(CPACK_PACKAGE_CONTACT "Velmaro <scadenzario@velmaro.example>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "register of due dates to collect and to pay")
set(CPACK_PACKAGE_DESCRIPTION
  "Scadenzario keeps a register of due dates (scadenze): amounts to collect\n\
and to pay, each with its due date, an optional document (number, date,\n\
total), a balance and a settled flag. The register can be sorted, grouped\n\
and filtered, previewed and printed, and exported to an HTML page. The\n\
interface is in Italian.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_INSTALL_CMAKE_PROJECTS "${CMAKE_BINARY_DIR};${PROJECT_NAME};system;/")
set(CPACK_STRIP_FILES ON)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
  OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE https://www.velmaro.example/)
# The libraries come from dpkg-shlibdeps; what the program runs without
# linking: the Wayland platform, fonts for the report (and for the Chinese,
# Japanese and Korean another client may write), the browser opener,
# Qt's own texts in the desktop's language.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "fonts-liberation, xdg-utils, init-system-helpers (>= 1.62)")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "qt6-wayland, qt6-translations-l10n, fonts-dejavu-core, fonts-wqy-microhei")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
# The daily reminder's timer switched on for every user (deb-systemd-helper
# --user, from init-system-helpers), its link removed with the package.
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA
  "${CMAKE_SOURCE_DIR}/desktop/debian/postinst;${CMAKE_SOURCE_DIR}/desktop/debian/postrm")
set(CPACK_GENERATOR DEB)
include(CPack)
