# Run by CPack on the staged trees of the Debian packages (one folder per package under the
# staging folder), to put files where Debian looks for them: package units in /lib/systemd/system,
# tmpfiles rules in /usr/lib/tmpfiles.d, the configuration as a conffile in /etc, documentation in
# /usr/share/doc/<package>; and each package's copyright, changelog and lintian overrides.
set(staging "${CPACK_TEMPORARY_INSTALL_DIRECTORY}")

function(move from to)
  if(EXISTS "${from}")
    get_filename_component(parent "${to}" DIRECTORY)
    file(MAKE_DIRECTORY "${parent}")
    file(RENAME "${from}" "${to}")
  endif()
endfunction()

# package_files ROOT PACKAGE FILES: FILES is changelog;copyright;lintian overrides. The changelog is
# compressed the way Debian does (best, without name and time stamp).
function(package_files root package files)
  list(GET files 0 changelog)
  list(GET files 1 copyright)
  list(GET files 2 overrides)
  set(doc "${root}/usr/share/doc/${package}")
  file(MAKE_DIRECTORY "${doc}" "${root}/usr/share/lintian/overrides")
  file(COPY_FILE "${copyright}" "${doc}/copyright")
  execute_process(COMMAND gzip -9nc "${changelog}" OUTPUT_FILE "${doc}/changelog.gz" RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "gzip of ${changelog} failed")
  endif()
  file(COPY_FILE "${overrides}" "${root}/usr/share/lintian/overrides/${package}")
  file(CHMOD "${doc}/copyright" "${doc}/changelog.gz" "${root}/usr/share/lintian/overrides/${package}"
       PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
endfunction()

# Drops the compiler's identification from the stripped programs, as Debian's dh_strip does.
function(drop_comments bindir)
  file(GLOB programs "${bindir}/*")
  foreach(program ${programs})
    if(NOT IS_SYMLINK "${program}" AND NOT IS_DIRECTORY "${program}")
      execute_process(COMMAND objcopy --remove-section=.comment "${program}" RESULT_VARIABLE rc)
      if(NOT rc EQUAL 0)
        message(FATAL_ERROR "objcopy --remove-section=.comment ${program} failed")
      endif()
    endif()
  endforeach()
endfunction()

# Drops the folders left empty under the prefix.
function(drop_empty prefix)
  foreach(dir "${prefix}/lib/systemd" "${prefix}/lib" "${prefix}/share/doc" "${prefix}/share")
    file(GLOB left "${dir}/*")
    if(EXISTS "${dir}" AND NOT left)
      file(REMOVE_RECURSE "${dir}")
    endif()
  endforeach()
endfunction()

# ---- odolink: the program, its configuration, units, rules and documentation
set(root "${staging}/odolink")
set(prefix "${root}${CPACK_PACKAGING_INSTALL_PREFIX}")
if(NOT EXISTS "${prefix}/bin/odolink")
  message(FATAL_ERROR "layout.cmake: no staged odolink in ${prefix}/bin")
endif()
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
package_files("${root}" odolink "${CPACK_ODOLINK_DEB_FILES}")
drop_comments("${prefix}/bin")
drop_empty("${prefix}")

# ---- odolink-tools: the trial tools beside the program
set(root "${staging}/tools")
if(EXISTS "${root}")
  package_files("${root}" odolink-tools "${CPACK_ODOLINK_TOOLS_DEB_FILES}")
  drop_comments("${root}${CPACK_PACKAGING_INSTALL_PREFIX}/bin")
endif()
