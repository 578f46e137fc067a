# One static library per subsystem folder under src/, declared in layer order
# by src/CMakeLists.txt: that sequence of emberhollow_subsystem() calls is the
# one written order of the libraries.  Each library links the libraries
# declared before it and none after it; every source file of its folder (and
# sub-folders, except those another library owns) belongs to it, so adding a
# file needs no edit here.
set(EMBERHOLLOW_SUBSYSTEM_LIBS "" CACHE INTERNAL "")
# "name=folder" per library, in layer order (folders relative to src/).
set(EMBERHOLLOW_LAYERS "" CACHE INTERNAL "")

#   emberhollow_subsystem(<name> [DIR <folder>] [EXCLUDE <file>...] [LIBS <lib>...])
# DIR is the folder under src/ (default: the name); EXCLUDE names files
# (relative to src/) that are not part of the library; LIBS are the
# third-party libraries it uses.
function(emberhollow_subsystem name)
  cmake_parse_arguments(ARG "" "DIR" "LIBS;EXCLUDE" ${ARGN})
  if(NOT ARG_DIR)
    set(ARG_DIR "${name}")
  endif()
  set(src "${PROJECT_SOURCE_DIR}/src")
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS "${src}/${ARG_DIR}/*.cpp" "${src}/${ARG_DIR}/*.c")
  # Sub-folders that an earlier library owns (a DIR inside this folder) stay out.
  foreach(layer ${EMBERHOLLOW_LAYERS})
    string(REGEX REPLACE "^[^=]*=" "" owned "${layer}")
    string(FIND "${owned}/" "${ARG_DIR}/" at)
    if(at EQUAL 0 AND NOT owned STREQUAL ARG_DIR)
      list(FILTER sources EXCLUDE REGEX "^${src}/${owned}/")
    endif()
  endforeach()
  foreach(excluded ${ARG_EXCLUDE})
    list(REMOVE_ITEM sources "${src}/${excluded}")
  endforeach()
  if(NOT sources)
    set(sources "${PROJECT_SOURCE_DIR}/cmake/empty.cpp")
  endif()
  add_library(eh_${name} STATIC ${sources})
  target_include_directories(eh_${name} PUBLIC "${src}")
  target_link_libraries(eh_${name} PUBLIC Threads::Threads ${ARG_LIBS})
  if(EMBERHOLLOW_SUBSYSTEM_LIBS)
    target_link_libraries(eh_${name} PRIVATE ${EMBERHOLLOW_SUBSYSTEM_LIBS})
  endif()
  set(EMBERHOLLOW_SUBSYSTEM_LIBS ${EMBERHOLLOW_SUBSYSTEM_LIBS} eh_${name} CACHE INTERNAL "")
  set(EMBERHOLLOW_LAYERS ${EMBERHOLLOW_LAYERS} "${name}=${ARG_DIR}" CACHE INTERNAL "")
endfunction()

# Links every subsystem library, the highest first, so that each one's
# references to the libraries below it resolve in one pass.
function(emberhollow_link_all target)
  set(libs ${EMBERHOLLOW_SUBSYSTEM_LIBS})
  list(REVERSE libs)
  target_link_libraries(${target} PRIVATE ${libs})
endfunction()

# The command that fails when a file under src/ includes a header of a library
# declared after its own (cmake/CheckLayers.cmake).
function(emberhollow_layer_check_command out)
  string(REPLACE ";" "," layers "${EMBERHOLLOW_LAYERS}")
  set(${out} "${CMAKE_COMMAND}" "-DSOURCE_DIR=${PROJECT_SOURCE_DIR}/src" "-DLAYERS=${layers}"
      -P "${PROJECT_SOURCE_DIR}/cmake/CheckLayers.cmake" PARENT_SCOPE)
endfunction()

# Runs the check as part of every build whose sources changed, so an upward
# include fails the build.
function(emberhollow_layer_check)
  emberhollow_layer_check_command(check)
  file(GLOB_RECURSE files CONFIGURE_DEPENDS "${PROJECT_SOURCE_DIR}/src/*.h"
       "${PROJECT_SOURCE_DIR}/src/*.hpp" "${PROJECT_SOURCE_DIR}/src/*.cpp" "${PROJECT_SOURCE_DIR}/src/*.c")
  set(stamp "${PROJECT_BINARY_DIR}/layer-check.stamp")
  add_custom_command(OUTPUT "${stamp}"
    COMMAND ${check}
    COMMAND "${CMAKE_COMMAND}" -E touch "${stamp}"
    DEPENDS ${files} "${PROJECT_SOURCE_DIR}/cmake/CheckLayers.cmake" "${PROJECT_SOURCE_DIR}/src/CMakeLists.txt"
    COMMENT "Checking that every include of src/ goes down the library order"
    VERBATIM)
  add_custom_target(eh_layer_check ALL DEPENDS "${stamp}")
endfunction()
