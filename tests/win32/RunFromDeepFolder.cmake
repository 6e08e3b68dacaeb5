# cmake -DEMULATOR=wine-run -DPROGRAM=prog.exe -DFOLDER=dir -DFILTER=gtest-filter -P RunFromDeepFolder.cmake
# Runs a copy of a test program from a folder whose path is longer than MAX_PATH, telling it
# so through MC_EXPECT_DEEP_FOLDER; the folder is removed again whatever the outcome.
set(deep "${FOLDER}")
string(LENGTH "${deep}" length)
set(level 0)
while(length LESS 300)
  math(EXPR level "${level} + 1")
  string(APPEND deep "/a-folder-with-a-rather-long-name-${level}")
  string(LENGTH "${deep}" length)
endwhile()
get_filename_component(name "${PROGRAM}" NAME)

file(REMOVE_RECURSE "${FOLDER}")
file(MAKE_DIRECTORY "${deep}")
file(COPY "${PROGRAM}" DESTINATION "${deep}")
execute_process(
  COMMAND ${CMAKE_COMMAND} -E env MC_EXPECT_DEEP_FOLDER=1 ${EMULATOR} "${deep}/${name}" "--gtest_filter=${FILTER}"
  RESULT_VARIABLE result)
file(REMOVE_RECURSE "${FOLDER}")
if(NOT result EQUAL 0)
  message(FATAL_ERROR "${name} failed (${result}) when run from ${deep}")
endif()
