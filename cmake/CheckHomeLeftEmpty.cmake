# Fails when test or benchmark programs write into the HOME they were given:
# every run starts with HOME an empty folder and the XDG homes unset, as on a
# desktop, and the folder must still be empty after the last one.  A run
# that fails fails the check too.
#   cmake -DHOME_FOLDER=<folder> "-DRUNS=<program>|<argument>|...;..."
#         -P CheckHomeLeftEmpty.cmake
# What a failed check found stays in HOME_FOLDER until the next check.
if(NOT HOME_FOLDER OR NOT RUNS)
  message(FATAL_ERROR "CheckHomeLeftEmpty.cmake needs HOME_FOLDER and RUNS")
endif()

file(REMOVE_RECURSE "${HOME_FOLDER}")
file(MAKE_DIRECTORY "${HOME_FOLDER}")
foreach(run ${RUNS})
  string(REPLACE "|" ";" command "${run}")
  execute_process(
    COMMAND "${CMAKE_COMMAND}" -E env --unset=XDG_DATA_HOME --unset=XDG_CACHE_HOME
            --unset=XDG_CONFIG_HOME --unset=EMBERHOLLOW_SCRATCH_HOME "HOME=${HOME_FOLDER}"
            ${command}
    RESULT_VARIABLE status
    OUTPUT_VARIABLE output
    ERROR_VARIABLE output)
  if(NOT status EQUAL 0)
    list(JOIN command " " shown)
    message(FATAL_ERROR "${shown} ended with ${status}:\n${output}")
  endif()
endforeach()

file(GLOB_RECURSE left LIST_DIRECTORIES true RELATIVE "${HOME_FOLDER}" "${HOME_FOLDER}/*")
if(left)
  list(SORT left)
  list(JOIN left "\n  " names)
  message(FATAL_ERROR "The programs wrote into their HOME ${HOME_FOLDER}:\n  ${names}")
endif()
file(REMOVE_RECURSE "${HOME_FOLDER}")
