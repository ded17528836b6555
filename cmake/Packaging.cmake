# Installation and the Debian package.
#
# The program reads Odolink.ini from its own folder and writes its run logs there, so everything
# lives under one prefix: <prefix>/bin holds the programs, the configuration and the logs.
#   <prefix>/bin/odolink, trackgps-sim, Odolink.ini (installed only when absent, mode 0640)
#   <prefix>/lib/systemd/system/odolink.service, odolink.timer, and the per-company templates
#   odolink@.service, odolink@.timer                  (the package moves them to /lib)
#   <prefix>/lib/tmpfiles.d/odolink.conf              (ages out run logs; the package: /usr/lib)
#   <prefix>/share/odolink/cron.d/odolink             (the cron alternative to the timers)
#   <prefix>/share/doc/odolink/README.md, Odolink.ini.example, company.ini.example
# The package installs under /opt/odolink; the service user odolink writes under /var/log/odolink
# and /var/lib/odolink, and reads the configurations under /etc/odolink. In the package the
# configuration is the conffile /etc/odolink/Odolink.ini (bin/ gets a link to it at install), and
# the documentation, the examples and the tmpfiles rule go where Debian keeps them.

set(ODOLINK_DEB_PREFIX "/opt/odolink" CACHE PATH "Install prefix of the Debian package")

set(_pkg "${CMAKE_CURRENT_SOURCE_DIR}/packaging")

# Builds an embedded fleet database, for trying the program against trackgps-sim (which installs
# itself); both go into the package odolink-tools, not into production.
if(TARGET odolink-fleetdb)
  install(TARGETS odolink-fleetdb RUNTIME DESTINATION bin COMPONENT tools)
endif()

install(FILES "${CMAKE_CURRENT_SOURCE_DIR}/README.md" DESTINATION share/doc/odolink)
configure_file("${_pkg}/Odolink.ini.in" "${CMAKE_CURRENT_BINARY_DIR}/packaging/Odolink.ini" @ONLY)
install(FILES "${CMAKE_CURRENT_BINARY_DIR}/packaging/Odolink.ini" DESTINATION share/doc/odolink
        RENAME Odolink.ini.example)
configure_file("${_pkg}/company.ini.in" "${CMAKE_CURRENT_BINARY_DIR}/packaging/company.ini" @ONLY)
install(FILES "${CMAKE_CURRENT_BINARY_DIR}/packaging/company.ini" DESTINATION share/doc/odolink
        RENAME company.ini.example)
install(FILES "${_pkg}/tmpfiles/odolink.conf" DESTINATION lib/tmpfiles.d)
# Alert rules for the run summaries, where a Prometheus admin looks for a package's examples.
install(FILES "${_pkg}/prometheus/odolink-alerts.yml" DESTINATION share/doc/odolink/examples/prometheus)

# Files that name install paths are written at install time, so that `cmake --install --prefix`
# and the package each get their own paths.
install(CODE "set(_odolink_pkg \"${_pkg}\")\nset(_odolink_ini \"${CMAKE_CURRENT_BINARY_DIR}/packaging/Odolink.ini\")\nset(_odolink_work \"${CMAKE_CURRENT_BINARY_DIR}/packaging/install\")")
install(CODE [[
  # Installs into different prefixes may run at the same time (the tests do): each has its own copies.
  string(MD5 _odolink_dest "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}")
  set(_odolink_work "${_odolink_work}/${_odolink_dest}")
  set(ODOLINK_BINDIR "${CMAKE_INSTALL_PREFIX}/bin")
  set(ODOLINK_DOCDIR "${CMAKE_INSTALL_PREFIX}/share/doc/odolink")
  configure_file("${_odolink_pkg}/systemd/odolink.service.in" "${_odolink_work}/odolink.service" @ONLY)
  configure_file("${_odolink_pkg}/systemd/odolink@.service.in" "${_odolink_work}/odolink@.service" @ONLY)
  configure_file("${_odolink_pkg}/cron/odolink.in" "${_odolink_work}/cron.d/odolink" @ONLY)
  file(INSTALL DESTINATION "${CMAKE_INSTALL_PREFIX}/lib/systemd/system" TYPE FILE
       FILES "${_odolink_work}/odolink.service" "${_odolink_pkg}/systemd/odolink.timer"
             "${_odolink_work}/odolink@.service" "${_odolink_pkg}/systemd/odolink@.timer")
  file(INSTALL DESTINATION "${CMAKE_INSTALL_PREFIX}/share/odolink/cron.d" TYPE FILE
       FILES "${_odolink_work}/cron.d/odolink")
  file(REMOVE_RECURSE "${_odolink_work}")

  # A configured Odolink.ini is never overwritten by a later install.
  if(EXISTS "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}/bin/Odolink.ini")
    message(STATUS "Kept: $ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}/bin/Odolink.ini")
  else()
    file(INSTALL DESTINATION "${CMAKE_INSTALL_PREFIX}/bin" TYPE FILE
         PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ FILES "${_odolink_ini}")
  endif()
]])

# Debian packages: `cpack -G DEB` in the build folder, or `make package`. Two of them: odolink, the
# program and its schedules; odolink-tools, the substitute service and the fleet builder for trials,
# kept out of production together with the Qt HTTP Server the simulator links.
set(CPACK_GENERATOR "DEB")
set(CPACK_PACKAGE_NAME "odolink")
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL odolink)
if(TARGET trackgps-sim OR TARGET odolink-fleetdb)
  list(APPEND CPACK_COMPONENTS_ALL tools)
endif()
set(CPACK_DEBIAN_ODOLINK_PACKAGE_NAME "odolink")
set(CPACK_DEBIAN_TOOLS_PACKAGE_NAME "odolink-tools")
set(CPACK_PACKAGE_VENDOR "Odolink")
set(CPACK_PACKAGE_CONTACT "Odolink maintainers <maintainers@odolink.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${PROJECT_DESCRIPTION}")
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION "misc")
set(CPACK_DEBIAN_PACKAGE_PRIORITY "optional")
# Debian wants the lines of the long description within 80 columns.
string(CONCAT CPACK_DEBIAN_ODOLINK_DESCRIPTION
    "${PROJECT_DESCRIPTION}\n"
    "Odolink keeps the dashboard odometer readings of a company's vehicle fleet\n"
    "up to date. It reads the tracked vehicles from the company schema of an\n"
    "Oracle database, asks the TrackGPS web service how far each one drove since\n"
    "its last reading, and stores a new reading. A systemd timer runs it once a\n"
    "night, for one company or for each of several; each run writes a log file\n"
    "under /var/log/odolink.")
string(CONCAT CPACK_DEBIAN_TOOLS_DESCRIPTION
    "Odolink trial tools: a TrackGPS stand-in service and a fleet builder\n"
    "trackgps-sim answers the TrackGPS web service's calls from a file of\n"
    "accounts and devices, over HTTP or TLS; odolink-fleetdb builds an embedded\n"
    "fleet database from a JSON description. Together they let Odolink be tried\n"
    "and tested without the provider or an Oracle database. Not needed in\n"
    "production.")
# The linked Qt and C++ libraries come from dpkg-shlibdeps; the plugins Qt loads at run time and
# the fonts the window names are not linked, so they are listed here.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_ODOLINK_PACKAGE_DEPENDS
    "libqt6sql6-sqlite, libqt6sql6-odbc, fonts-wine, fonts-dejavu-core, ca-certificates, passwd")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
# Up to 1.1.0 the package odolink held the tools.
set(CPACK_DEBIAN_TOOLS_PACKAGE_BREAKS "odolink (<< 1.2.0~)")
set(CPACK_DEBIAN_TOOLS_PACKAGE_REPLACES "odolink (<< 1.2.0~)")

set(_deb "${CMAKE_CURRENT_BINARY_DIR}/packaging/deb")
# packaging/deb/maintscript lists dpkg-maintscript-helper commands, one a line, as debhelper's
# package.maintscript does; each becomes the same marked section in preinst, postinst and postrm.
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${_pkg}/deb/maintscript")
file(STRINGS "${_pkg}/deb/maintscript" _commands REGEX "^[a-z]")
set(ODOLINK_MAINTSCRIPT "")
foreach(_command ${_commands})
  string(CONFIGURE "${_command}" _command @ONLY)
  if(NOT _command MATCHES "^(mv_conffile|rm_conffile|symlink_to_dir|dir_to_symlink) /[^ ]+ ")
    message(FATAL_ERROR "packaging/deb/maintscript: not a dpkg-maintscript-helper command: ${_command}")
  endif()
  if(ODOLINK_MAINTSCRIPT)
    string(APPEND ODOLINK_MAINTSCRIPT "\n")
  endif()
  string(APPEND ODOLINK_MAINTSCRIPT "# Automatically added by Packaging.cmake\n"
         "dpkg-maintscript-helper ${_command} -- \"$@\"\n# End automatically added section")
endforeach()
foreach(script preinst postinst prerm postrm)
  configure_file("${_pkg}/deb/${script}.in" "${_deb}/${script}" @ONLY)
endforeach()
file(WRITE "${_deb}/conffiles" "/etc/odolink/Odolink.ini\n")
set(CPACK_DEBIAN_ODOLINK_PACKAGE_CONTROL_EXTRA
    "${_deb}/preinst;${_deb}/postinst;${_deb}/prerm;${_deb}/postrm;${_deb}/conffiles")
configure_file("${_pkg}/deb/changelog.in" "${_deb}/changelog" @ONLY)
configure_file("${_pkg}/deb/tools/changelog.in" "${_deb}/tools/changelog" @ONLY)
# What layout.cmake adds to each package's staged tree: its changelog, copyright, lintian overrides.
set(CPACK_ODOLINK_DEB_FILES "${_deb}/changelog;${_pkg}/deb/copyright;${_pkg}/deb/lintian-overrides")
set(CPACK_ODOLINK_TOOLS_DEB_FILES
    "${_deb}/tools/changelog;${_pkg}/deb/tools/copyright;${_pkg}/deb/tools/lintian-overrides")
set(CPACK_PRE_BUILD_SCRIPTS "${_pkg}/deb/layout.cmake")
# The /opt prefix is the binary package's alone; a source package keeps the tree as it is.
# Each package's description carries its own synopsis line, so CPack does not prepend the project's.
file(WRITE "${_deb}/options.cmake"
     "if(CPACK_GENERATOR STREQUAL \"DEB\")\n  set(CPACK_PACKAGING_INSTALL_PREFIX \"${ODOLINK_DEB_PREFIX}\")\n"
     "  unset(CPACK_PACKAGE_DESCRIPTION_SUMMARY)\nendif()\n")
set(CPACK_PROJECT_CONFIG_FILE "${_deb}/options.cmake")

# `make package_source` (cpack --config CPackSourceConfig.cmake): the sources without build folders.
set(CPACK_SOURCE_GENERATOR "TGZ")
# A bracket, not a backslash: CPack writes these into CPackSourceConfig.cmake, which reads them again.
set(CPACK_SOURCE_IGNORE_FILES "/[.]git(/|$)" "/build[^/]*/" "/tmp/")

include(CPack)
