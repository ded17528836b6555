# Run by CPack on the staged tree of the Debian package, to put files where Debian looks for them:
# package units in /lib/systemd/system, tmpfiles rules in /usr/lib/tmpfiles.d, the configuration
# as a conffile in /etc, documentation in /usr/share/doc/odolink.
set(root "${CPACK_TEMPORARY_INSTALL_DIRECTORY}")
set(prefix "${root}${CPACK_PACKAGING_INSTALL_PREFIX}")

function(move from to)
  if(EXISTS "${from}")
    get_filename_component(parent "${to}" DIRECTORY)
    file(MAKE_DIRECTORY "${parent}")
    file(RENAME "${from}" "${to}")
  endif()
endfunction()

move("${prefix}/lib/systemd/system" "${root}/lib/systemd/system")
move("${prefix}/lib/tmpfiles.d" "${root}/usr/lib/tmpfiles.d")
move("${prefix}/share/doc/odolink" "${root}/usr/share/doc/odolink")
# Owner and mode (root:odolink 0640) come from dpkg-statoverride at install, not from the package.
move("${prefix}/bin/Odolink.ini" "${root}/etc/odolink/Odolink.ini")
file(CHMOD "${root}/etc/odolink/Odolink.ini" PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)

# The units name their documentation where the package puts it.
file(GLOB units "${root}/lib/systemd/system/*.service")
foreach(unit ${units})
  file(READ "${unit}" text)
  string(REPLACE "file://${CPACK_PACKAGING_INSTALL_PREFIX}/share/doc/odolink/" "file:///usr/share/doc/odolink/"
                 text "${text}")
  file(WRITE "${unit}" "${text}")
endforeach()

# Copyright, changelog (compressed the way Debian does: best, without name and time stamp), and the
# lintian override with its reason.
list(GET CPACK_ODOLINK_DEB_FILES 0 changelog)
list(GET CPACK_ODOLINK_DEB_FILES 1 copyright)
list(GET CPACK_ODOLINK_DEB_FILES 2 overrides)
set(doc "${root}/usr/share/doc/odolink")
file(COPY_FILE "${copyright}" "${doc}/copyright")
execute_process(COMMAND gzip -9nc "${changelog}" OUTPUT_FILE "${doc}/changelog.gz" RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "gzip of ${changelog} failed")
endif()
file(MAKE_DIRECTORY "${root}/usr/share/lintian/overrides")
file(COPY_FILE "${overrides}" "${root}/usr/share/lintian/overrides/odolink")
file(CHMOD "${doc}/copyright" "${doc}/changelog.gz" "${root}/usr/share/lintian/overrides/odolink"
     PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)

# Drop the folders left empty under the prefix.
foreach(dir "${prefix}/lib/systemd" "${prefix}/lib" "${prefix}/share/doc")
  file(GLOB left "${dir}/*")
  if(EXISTS "${dir}" AND NOT left)
    file(REMOVE_RECURSE "${dir}")
  endif()
endforeach()
