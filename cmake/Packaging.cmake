# What `cmake --install` puts beside the programs, and the Debian package of both programs
# (`cpack -G DEB` in the build folder gives trelon_<version>_<arch>.deb).
#
# The package holds the component "trelon" alone: the programs, the server's activation file,
# the report templates, desktop files and icons. The simulators install as component "sim"
# (set around sim/ in the top CMakeLists.txt), which the package leaves out.
set(packaging_dir ${PROJECT_SOURCE_DIR}/packaging)
install(FILES ${packaging_dir}/metrovik.desktop ${packaging_dir}/trelonsrv.desktop
  DESTINATION ${CMAKE_INSTALL_DATADIR}/applications COMPONENT trelon)
install(DIRECTORY ${packaging_dir}/icons/hicolor DESTINATION ${CMAKE_INSTALL_DATADIR}/icons
  COMPONENT trelon FILES_MATCHING PATTERN "*.png")

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME trelon)
set(CPACK_PACKAGE_VENDOR "Trelon")
set(CPACK_PACKAGE_CONTACT "Trelon developers <trelon@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
  "verification rig for ultrasonic flowmeters: communication server and wizard")
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
"trelonsrv offers serial (RS-232/RS-485), modem and TFTP links with Modbus and BitBus
masters to client programs on the D-Bus session bus; the bus starts it on first use.
Metrovik, the operator's wizard, finds the rig's devices, calibrates the flowmeter's
current output, verifies each channel by flow rate and by volume and writes the reports.

Serial ports need the user in group dialout.")
set(CPACK_DEBIAN_PACKAGE_SECTION science)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
# Library packages found by dpkg-shlibdeps, plus what it cannot see: the session bus the
# server is activated by, and the Qt platform plugin for native Wayland.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "default-dbus-session-bus | dbus-session-bus")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS qt6-wayland)
# Staged under DESTDIR with the real prefix, so the install-time activation file names
# /usr/bin/trelonsrv and not the staging folder.
set(CPACK_SET_DESTDIR ON)
set(CPACK_INSTALL_PREFIX /usr)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
# Only the component "trelon" of this build goes in.
set(CPACK_INSTALL_CMAKE_PROJECTS "${CMAKE_BINARY_DIR};${PROJECT_NAME};trelon;/")
set(CPACK_STRIP_FILES ON)
include(CPack)
