# Fails when a test program's tests are listed with a limit shorter than
# MINIMUM seconds: on a busy machine (the sanitizer build's programs start
# slowly) such a listing times out before a single test has run.
#   cmake -DDIR=<tests binary folder> -DMINIMUM=<seconds> -P CheckTestDiscovery.cmake
# DIR holds the files gtest_discover_tests writes for each program
# ("<program>[1]_include.cmake"), each naming its listing's limit.
if(NOT DIR OR NOT MINIMUM)
  message(FATAL_ERROR "CheckTestDiscovery.cmake needs DIR and MINIMUM")
endif()

file(GLOB listings "${DIR}/*_include.cmake")
if(NOT listings)
  message(FATAL_ERROR "No test listing in ${DIR}")
endif()
foreach(listing ${listings})
  file(READ "${listing}" text)
  if(NOT text MATCHES "TEST_DISCOVERY_TIMEOUT \\[==\\[([0-9]+)\\]==\\]")
    message(FATAL_ERROR "${listing} names no limit for listing its tests")
  endif()
  if(CMAKE_MATCH_1 LESS MINIMUM)
    message(FATAL_ERROR "${listing} lists its tests within ${CMAKE_MATCH_1} s, "
                        "less than the ${MINIMUM} s a busy machine needs")
  endif()
endforeach()
