# cmake -DKIT=... -DEXE=... [-DOUT=...] -DLOGIN=... -DSERVICE=... -P RunTrailerStamp.cmake
# Stamps the URL trailer into EXE (or into a copy at OUT) through microclient-kit, and says
# plainly what to do when the kit has not been built.
if(NOT EXISTS "${KIT}")
  message(FATAL_ERROR
    "microclient-kit is needed to stamp the URL trailer into ${EXE}, but ${KIT} does not exist. "
    "Build the host tree first (make build, or cmake --preset host && cmake --build --preset host), "
    "or point the cache variable MICROCLIENT_KIT at a built microclient-kit.")
endif()

set(output_option)
if(DEFINED OUT)
  set(output_option -o "${OUT}")
endif()

execute_process(
  COMMAND "${KIT}" trailer stamp "${EXE}" --login "${LOGIN}" --service "${SERVICE}" ${output_option}
  RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "microclient-kit could not stamp the URL trailer into ${EXE} (exit ${result}); see above")
endif()
