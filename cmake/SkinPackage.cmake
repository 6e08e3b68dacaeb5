# Packing a folder of skin files into a skin package with microclient-kit (built in the host
# tree; `make build` builds that tree first).
include_guard(GLOBAL)
include(${CMAKE_CURRENT_LIST_DIR}/TrailerStamp.cmake)  # MICROCLIENT_KIT

# microclient_pack_skin(OUTPUT zip FILES file...)
# The files go to the archive's root under their own names.
function(microclient_pack_skin)
  cmake_parse_arguments(PARSE_ARGV 0 arg "" "OUTPUT" "FILES")
  set(staging ${arg_OUTPUT}.files)
  _microclient_kit_dependency(kit)
  add_custom_command(
    OUTPUT ${arg_OUTPUT}
    COMMAND ${CMAKE_COMMAND} -E rm -rf ${staging}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${staging}
    COMMAND ${CMAKE_COMMAND} -E copy ${arg_FILES} ${staging}
    COMMAND ${MICROCLIENT_KIT} skin pack ${staging} -o ${arg_OUTPUT}
    DEPENDS ${arg_FILES} ${kit}
    COMMENT "Packing the skin package ${arg_OUTPUT}"
    VERBATIM)
endfunction()
