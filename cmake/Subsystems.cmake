# One static library per subsystem folder under src/.  Every source file of the
# folder (and of its sub-folders) belongs to it, so adding a file needs no edit here.
set(EMBERHOLLOW_SUBSYSTEM_LIBS "" CACHE INTERNAL "")

function(emberhollow_subsystem name)
  cmake_parse_arguments(ARG "" "" "LIBS" ${ARGN})
  set(dir "${PROJECT_SOURCE_DIR}/src/${name}")
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS "${dir}/*.cpp" "${dir}/*.c")
  if(NOT sources)
    set(sources "${PROJECT_SOURCE_DIR}/cmake/empty.cpp")
  endif()
  add_library(eh_${name} STATIC ${sources})
  target_include_directories(eh_${name} PUBLIC "${PROJECT_SOURCE_DIR}/src")
  target_link_libraries(eh_${name} PUBLIC Threads::Threads ${ARG_LIBS})
  set(EMBERHOLLOW_SUBSYSTEM_LIBS ${EMBERHOLLOW_SUBSYSTEM_LIBS} eh_${name} CACHE INTERNAL "")
endfunction()

# Links every subsystem library; the group lets the libraries refer to each other
# in any direction.
function(emberhollow_link_all target)
  target_link_libraries(${target} PRIVATE
    "$<LINK_GROUP:RESCAN,${EMBERHOLLOW_SUBSYSTEM_LIBS}>")
endfunction()
