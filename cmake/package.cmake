# The Debian package lumikado_<version>-1_amd64.deb, made by CPack from this
# build (scripts/package.sh runs it): the program, stripped, with the desktop
# entry, icon and AppStream metadata that shell/ installs, the manual page,
# the copyright notice and the Debian changelog. dpkg-shlibdeps computes the
# libraries it depends on.

# Policy wants the manual page compressed with gzip -9, and -n leaves out the
# time stamp so that the bytes do not change between builds.
add_custom_command(OUTPUT ${CMAKE_CURRENT_BINARY_DIR}/lumikado.1.gz
  COMMAND gzip -9nc ${PROJECT_SOURCE_DIR}/packaging/lumikado.1 > lumikado.1.gz
  DEPENDS packaging/lumikado.1)
add_custom_target(lumikado_manual ALL DEPENDS ${CMAKE_CURRENT_BINARY_DIR}/lumikado.1.gz)

include(GNUInstallDirs)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/lumikado.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES packaging/copyright DESTINATION ${CMAKE_INSTALL_DOCDIR})
# Only the package carries the lintian overrides and the Debian changelog;
# `cmake --install` leaves them out. The changelog names the package's
# maintainer, whom scripts/package.sh learns when it runs, so it writes the
# changelog then and passes it here.
install(FILES packaging/lintian-overrides DESTINATION ${CMAKE_INSTALL_DATADIR}/lintian/overrides
  RENAME lumikado COMPONENT debian EXCLUDE_FROM_ALL)
install(CODE "
  if(NOT DEFINED ENV{LUMIKADO_DEBIAN_CHANGELOG})
    message(FATAL_ERROR \"The package is made by scripts/package.sh\")
  endif()
  file(INSTALL \"\$ENV{LUMIKADO_DEBIAN_CHANGELOG}\"
    DESTINATION \"\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_DOCDIR}\")"
  COMPONENT debian EXCLUDE_FROM_ALL)

# A stripped program (CPACK_STRIP_FILES) also loses the compilers' notes, as
# Debian's own packages do.
install(CODE "
  if(CMAKE_INSTALL_DO_STRIP)
    execute_process(COMMAND \"${CMAKE_STRIP}\" --remove-section=.comment --remove-section=.note
      \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/lumikado\"
      COMMAND_ERROR_IS_FATAL ANY)
  endif()")

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME lumikado)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "small, fast touch-up tool for one JPEG photo at a time")
set(CPACK_PACKAGE_DESCRIPTION_FILE ${PROJECT_SOURCE_DIR}/packaging/description)
# Everything, the Debian changelog included, in one package.
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL Unspecified debian)
set(CPACK_COMPONENTS_GROUPING ALL_COMPONENTS_IN_ONE)
set(CPACK_DEBIAN_PACKAGE_NAME lumikado)
set(CPACK_DEBIAN_PACKAGE_RELEASE 1)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
# The maintainer comes from scripts/package.sh.
set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# What the program loads at run time and dpkg-shlibdeps cannot see: Qt's SVG
# plugin draws the window's icon, and the captions want a Japanese font (the
# program asks for IPA Gothic). Qt's Japanese translation names the buttons of
# its dialogs, and its Wayland plugin runs the window natively there.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libqt6svg6, fonts-ipafont-gothic | fonts-japanese-gothic")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "qt6-translations-l10n, qt6-wayland")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
include(CPack)
