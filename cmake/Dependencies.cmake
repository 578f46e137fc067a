# Third-party libraries, all from Debian packages installed by scripts/deps.sh.
find_package(PkgConfig REQUIRED)
find_package(Threads REQUIRED)

pkg_check_modules(SDL2 REQUIRED IMPORTED_TARGET sdl2)
pkg_check_modules(EPOXY REQUIRED IMPORTED_TARGET epoxy)
pkg_check_modules(CAIRO REQUIRED IMPORTED_TARGET cairo)
pkg_check_modules(PANGOCAIRO REQUIRED IMPORTED_TARGET pangocairo)
pkg_check_modules(PANGOFT2 REQUIRED IMPORTED_TARGET pangoft2)
pkg_check_modules(FONTCONFIG REQUIRED IMPORTED_TARGET fontconfig)
pkg_check_modules(SNDFILE REQUIRED IMPORTED_TARGET sndfile)
pkg_check_modules(SHADERC REQUIRED IMPORTED_TARGET shaderc)
# Debian's libshaderc.so was built against another glslang than glslang-dev
# ships and crashes inside code generation; link the static shaderc with the
# static glslang and SPIRV-Tools libraries instead (in dependency order).
set(SHADERC_STATIC_LIBS "")
foreach(lib shaderc_combined SPIRV glslang HLSL MachineIndependent OSDependent
            GenericCodeGen OGLCompiler SPIRV-Tools-opt SPIRV-Tools)
  find_library(SHADERC_LIB_${lib} NAMES lib${lib}.a REQUIRED)
  list(APPEND SHADERC_STATIC_LIBS "${SHADERC_LIB_${lib}}")
endforeach()
set_target_properties(PkgConfig::SHADERC PROPERTIES
  INTERFACE_LINK_LIBRARIES "${SHADERC_STATIC_LIBS};Threads::Threads"
  INTERFACE_LINK_DIRECTORIES ""
  INTERFACE_LINK_OPTIONS "")
pkg_check_modules(SPIRV_CROSS REQUIRED IMPORTED_TARGET spirv-cross-c-shared)

# Lua 5.1, C++ build: Lua errors unwind C++ frames.  Linked statically: the
# script binding calls the Lua API many times per script access, and direct
# calls cost less than calls into a shared library.
find_path(LUA51_INCLUDE_DIR lua.hpp PATH_SUFFIXES lua5.1 REQUIRED)
find_library(LUA51_CPP_STATIC_LIBRARY NAMES liblua5.1-c++.a
             PATH_SUFFIXES x86_64-linux-gnu REQUIRED)
add_library(eh_lua INTERFACE)
target_include_directories(eh_lua INTERFACE ${LUA51_INCLUDE_DIR})
target_link_libraries(eh_lua INTERFACE ${LUA51_CPP_STATIC_LIBRARY} ${CMAKE_DL_LIBS} m)

# LuaFileSystem, static, so only one Lua runtime lives in the process.
find_library(LFS_STATIC_LIBRARY NAMES liblua5.1-filesystem.a
             PATH_SUFFIXES x86_64-linux-gnu REQUIRED)
add_library(eh_lfs INTERFACE)
target_link_libraries(eh_lfs INTERFACE ${LFS_STATIC_LIBRARY} eh_lua)

# Dear ImGui 1.86 with its std::string helpers.
find_path(IMGUI_INCLUDE_DIR imgui.h PATH_SUFFIXES imgui REQUIRED)
find_library(IMGUI_LIBRARY NAMES imgui REQUIRED)
add_library(eh_imgui INTERFACE)
target_include_directories(eh_imgui INTERFACE ${IMGUI_INCLUDE_DIR})
# Debian's ImGui archive uses stb's text routines from the shared stb library.
target_link_libraries(eh_imgui INTERFACE ${IMGUI_LIBRARY} stb)

find_path(STB_INCLUDE_DIR stb_image.h PATH_SUFFIXES stb REQUIRED)
add_library(eh_stb INTERFACE)
target_include_directories(eh_stb INTERFACE ${STB_INCLUDE_DIR})

find_path(GLM_INCLUDE_DIR glm/glm.hpp REQUIRED)
add_library(eh_glm INTERFACE)
target_include_directories(eh_glm INTERFACE ${GLM_INCLUDE_DIR})

# The GNU demangler with a callback interface, which allocates nothing: the
# crash handler names the functions of a backtrace with it.
find_path(LIBIBERTY_INCLUDE_DIR libiberty/demangle.h REQUIRED)
find_library(LIBIBERTY_LIBRARY NAMES libiberty.a iberty REQUIRED)
add_library(eh_iberty INTERFACE)
target_include_directories(eh_iberty INTERFACE ${LIBIBERTY_INCLUDE_DIR})
target_link_libraries(eh_iberty INTERFACE ${LIBIBERTY_LIBRARY})
