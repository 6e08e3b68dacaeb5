# Stamping the URL trailer (the login and customer-service addresses behind the last section)
# into executables of the win32 tree. The stamping is done by microclient-kit, which is built
# in the host tree; `make build` builds that tree first.
include_guard(GLOBAL)

set(MICROCLIENT_KIT "${PROJECT_SOURCE_DIR}/build/host/bin/microclient-kit" CACHE FILEPATH
    "microclient-kit of a host build tree; it stamps the URL trailer into the launcher")
set(MICROCLIENT_LOGIN_URL "http://127.0.0.1:8080/Client/login" CACHE STRING
    "Login page address stamped into bin/microclient.exe (piece 0 of the URL trailer)")
set(MICROCLIENT_SERVICE_URL "http://127.0.0.1:8080/" CACHE STRING
    "Customer-service page address stamped into bin/microclient.exe (piece 1 of the URL trailer)")

# The kit may not exist yet when this tree is configured (a fresh checkout configures both
# trees before building either), so the check that it is there happens when stamping, with
# a message that says what to do. Once it exists, a rebuilt kit stamps again.
function(_microclient_kit_dependency out)
  if(EXISTS "${MICROCLIENT_KIT}")
    set(${out} "${MICROCLIENT_KIT}" PARENT_SCOPE)
  else()
    set(${out} "" PARENT_SCOPE)
  endif()
endfunction()

# microclient_stamp_trailer_after_link(TARGET LOGIN url SERVICE url)
# Stamps the target's own linked file right after each link: for test programs that ask
# their own file for the addresses.
function(microclient_stamp_trailer_after_link target)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "LOGIN;SERVICE" "")
  add_custom_command(TARGET ${target} POST_BUILD
    COMMAND ${CMAKE_COMMAND} "-DKIT=${MICROCLIENT_KIT}" "-DEXE=$<TARGET_FILE:${target}>"
            "-DLOGIN=${arg_LOGIN}" "-DSERVICE=${arg_SERVICE}" -P ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/RunTrailerStamp.cmake
    VERBATIM)
  _microclient_kit_dependency(kit)
  if(kit)
    set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS ${kit})
  endif()
endfunction()

# microclient_stamp_trailer_copy(NAME FROM target OUTPUT file LOGIN url SERVICE url)
# Writes a stamped copy of the target's linked file to OUTPUT in an ALL target NAME. The copy
# is made again when the linked file, the kit or either address changes.
function(microclient_stamp_trailer_copy name)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "FROM;OUTPUT;LOGIN;SERVICE" "")
  # The addresses go into a file that changes only when they do, so that the stamp depends on
  # their values whatever the generator.
  set(addresses ${CMAKE_CURRENT_BINARY_DIR}/${name}.addresses)
  file(CONFIGURE OUTPUT ${addresses} CONTENT "login=${arg_LOGIN}\nservice=${arg_SERVICE}\n")
  _microclient_kit_dependency(kit)
  # The target depends on a marker rather than on OUTPUT itself: CMake reads a dependency
  # named like "microclient.exe" as the target microclient, and would then never stamp.
  set(marker ${CMAKE_CURRENT_BINARY_DIR}/${name}.done)
  add_custom_command(OUTPUT ${arg_OUTPUT} ${marker}
    COMMAND ${CMAKE_COMMAND} "-DKIT=${MICROCLIENT_KIT}" "-DEXE=$<TARGET_FILE:${arg_FROM}>" "-DOUT=${arg_OUTPUT}"
            "-DLOGIN=${arg_LOGIN}" "-DSERVICE=${arg_SERVICE}" -P ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/RunTrailerStamp.cmake
    COMMAND ${CMAKE_COMMAND} -E touch ${marker}
    DEPENDS ${arg_FROM} ${addresses} ${kit} ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/RunTrailerStamp.cmake
    COMMENT "Stamping the URL trailer into ${arg_OUTPUT}"
    VERBATIM)
  add_custom_target(${name} ALL DEPENDS ${marker})
endfunction()
