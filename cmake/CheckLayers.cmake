# Fails when a file under src/ includes a header of a library that comes
# after the file's own library in the layer order.
#   cmake -DSOURCE_DIR=<src> -DLAYERS=<name=folder,...> -P CheckLayers.cmake
# LAYERS lists the libraries in order with their folders relative to src/;
# a file (or an included path) belongs to the library whose folder is the
# longest prefix of its path.  Includes of other folders are not checked.
if(NOT SOURCE_DIR OR NOT LAYERS)
  message(FATAL_ERROR "CheckLayers.cmake needs SOURCE_DIR and LAYERS")
endif()

get_filename_component(SOURCE_DIR "${SOURCE_DIR}" ABSOLUTE)
string(REPLACE "," ";" layers "${LAYERS}")
set(names "")
set(folders "")
foreach(layer ${layers})
  string(REGEX REPLACE "=.*$" "" name "${layer}")
  string(REGEX REPLACE "^[^=]*=" "" folder "${layer}")
  list(APPEND names "${name}")
  list(APPEND folders "${folder}")
endforeach()
list(LENGTH names count)
math(EXPR last "${count} - 1")

# The position in the order of the library that owns the path, or -1.
function(layer_of path out)
  set(best -1)
  set(bestLength 0)
  foreach(i RANGE ${last})
    list(GET folders ${i} folder)
    string(LENGTH "${folder}/" length)
    string(FIND "${path}" "${folder}/" at)
    if(at EQUAL 0 AND length GREATER bestLength)
      set(best ${i})
      set(bestLength ${length})
    endif()
  endforeach()
  set(${out} ${best} PARENT_SCOPE)
endfunction()

file(GLOB_RECURSE files RELATIVE "${SOURCE_DIR}" "${SOURCE_DIR}/*.h" "${SOURCE_DIR}/*.hpp"
     "${SOURCE_DIR}/*.cpp" "${SOURCE_DIR}/*.c")
list(SORT files)
set(faults 0)
foreach(file ${files})
  layer_of("${file}" own)
  if(own LESS 0)
    continue()
  endif()
  list(GET names ${own} ownName)
  file(STRINGS "${SOURCE_DIR}/${file}" lines REGEX "^[ \t]*#[ \t]*include[ \t]*\"[^\"]+\"")
  foreach(line ${lines})
    string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*\"([^\"]+)\".*$" "\\1" included "${line}")
    layer_of("${included}" target)
    if(target GREATER own)
      list(GET names ${target} targetName)
      message(SEND_ERROR "src/${file} (${ownName}) includes \"${included}\" of ${targetName}, "
                         "which comes after ${ownName} in the library order")
      math(EXPR faults "${faults} + 1")
    endif()
  endforeach()
endforeach()

if(faults GREATER 0)
  message(FATAL_ERROR "${faults} include(s) go up the library order (src/CMakeLists.txt, src/README.md)")
endif()
