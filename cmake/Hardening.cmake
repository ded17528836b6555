# Debian's hardening flags for the build the package is cut from: stack protector, format checks,
# FORTIFY, full RELRO with immediate binding (bookworm's defaults leave BIND_NOW out, hence +all;
# PIE is the compiler's default there). Added as options rather than cached flags, so a fresh
# configure and an existing build tree get them alike. The sanitizer and fuzz builds keep their own.
# Optimisation, debug information and source paths stay the build type's.
if(ODOLINK_SANITIZE OR ODOLINK_FUZZ)
  return()
endif()
find_program(ODOLINK_DPKG_BUILDFLAGS dpkg-buildflags)
if(NOT ODOLINK_DPKG_BUILDFLAGS)
  message(STATUS "dpkg-buildflags not found: built without Debian's hardening flags")
  return()
endif()

function(odolink_buildflags kind out)
  execute_process(COMMAND ${CMAKE_COMMAND} -E env DEB_BUILD_MAINT_OPTIONS=hardening=+all
                          ${ODOLINK_DPKG_BUILDFLAGS} --get ${kind}
                  OUTPUT_VARIABLE flags OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "dpkg-buildflags --get ${kind} failed")
  endif()
  separate_arguments(flags UNIX_COMMAND "${flags}")
  list(FILTER flags EXCLUDE REGEX "^-(O.*|g.*|ffile-prefix-map=.*|fdebug-prefix-map=.*)$")
  set(${out} "${flags}" PARENT_SCOPE)
endfunction()

odolink_buildflags(CPPFLAGS cppflags)
odolink_buildflags(CXXFLAGS cxxflags)
odolink_buildflags(LDFLAGS ldflags)
foreach(flag ${cppflags} ${cxxflags})
  if(flag MATCHES "^-D_FORTIFY_SOURCE")
    # FORTIFY needs optimisation; an unoptimised build would only warn about it.
    add_compile_options("$<$<NOT:$<CONFIG:Debug>>:${flag}>")
  else()
    add_compile_options("${flag}")
  endif()
endforeach()
add_link_options(${ldflags})
message(STATUS "Debian hardening flags: ${cppflags} ${cxxflags} ${ldflags}")
