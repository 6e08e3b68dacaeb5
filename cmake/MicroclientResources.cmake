# microclient_add_resources(TARGET name SETTINGS path [SKIN path])
#
# Makes an OBJECT library `name` holding the launcher's resources (res/microclient.rc): the
# manifest, the icon, the tray menu, the given settings file as "XML" 104 and, when SKIN is
# given, that skin package as "ZIPRES" 101. Link it into an executable to embed them. The
# default launcher uses res/settings.xml; tests build variants with other settings.
#
# Relative paths are taken from the calling directory's source folder. A skin package that
# another target produces must be that target's OUTPUT file, or the caller adds the target
# dependency itself.

set(MICROCLIENT_RESOURCE_DIR ${CMAKE_CURRENT_LIST_DIR}/../res)
cmake_path(NORMAL_PATH MICROCLIENT_RESOURCE_DIR)

function(microclient_add_resources)
  cmake_parse_arguments(PARSE_ARGV 0 arg "" "TARGET;SETTINGS;SKIN" "")
  if(NOT arg_TARGET OR NOT arg_SETTINGS)
    message(FATAL_ERROR "microclient_add_resources needs TARGET and SETTINGS")
  endif()
  if(arg_UNPARSED_ARGUMENTS)
    message(FATAL_ERROR "microclient_add_resources: unexpected arguments ${arg_UNPARSED_ARGUMENTS}")
  endif()

  set(res ${MICROCLIENT_RESOURCE_DIR})
  cmake_path(ABSOLUTE_PATH arg_SETTINGS BASE_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR} NORMALIZE)
  set(defines "#define MC_SETTINGS_FILE \"${arg_SETTINGS}\"\n")
  set(inputs ${res}/microclient.rc ${res}/manifest.xml ${res}/microclient.ico ${arg_SETTINGS})
  if(arg_SKIN)
    cmake_path(ABSOLUTE_PATH arg_SKIN BASE_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR} NORMALIZE)
    string(APPEND defines "#define MC_SKIN_PACKAGE \"${arg_SKIN}\"\n")
    list(APPEND inputs ${arg_SKIN})
  endif()

  # Each variant gets a script of its own that names its files and includes the shared one.
  # The compiler reads the embedded files itself, so the build cannot see them unless they are
  # listed as dependencies; a script per variant lets each list its own.
  set(script ${CMAKE_CURRENT_BINARY_DIR}/${arg_TARGET}.rc)
  file(CONFIGURE OUTPUT ${script} CONTENT
    "// Resources of ${arg_TARGET}, written by microclient_add_resources.\n${defines}#include \"${res}/microclient.rc\"\n")
  set_source_files_properties(${script} PROPERTIES OBJECT_DEPENDS "${inputs}")

  add_library(${arg_TARGET} OBJECT ${script})
  # The shared script names its manifest and icon relative to its own folder.
  target_include_directories(${arg_TARGET} PRIVATE ${res})
  set_target_properties(${arg_TARGET} PROPERTIES MICROCLIENT_SETTINGS "${arg_SETTINGS}"
                                                 MICROCLIENT_SKIN "${arg_SKIN}")
endfunction()
