# What the Windows build (cross-built with mingw-w64, see cmake/mingw-w64-x86_64.cmake) needs
# besides the sources: nlohmann/json and GoogleTest for the target, and Wine to run the tests.

# nlohmann/json is headers only. Its host package would add the host's /usr/include, whose
# C headers break mingw's, so the target sees a folder that holds nothing but those headers.
find_path(TAGVANE_NLOHMANN_INCLUDE nlohmann/json.hpp PATHS /usr/include NO_CMAKE_FIND_ROOT_PATH REQUIRED)
set(_tagvane_json_dir ${CMAKE_BINARY_DIR}/third-party/include)
file(COPY ${TAGVANE_NLOHMANN_INCLUDE}/nlohmann DESTINATION ${_tagvane_json_dir})
add_library(tagvane_nlohmann_json INTERFACE)
target_include_directories(tagvane_nlohmann_json SYSTEM INTERFACE ${_tagvane_json_dir})
add_library(nlohmann_json::nlohmann_json ALIAS tagvane_nlohmann_json)

# Test programs run under Wine, in a prefix of their own inside the build folder.
set(TAGVANE_WINE_PREFIX ${CMAKE_BINARY_DIR}/wine-prefix)
configure_file(${CMAKE_CURRENT_LIST_DIR}/wine-run.sh.in ${CMAKE_BINARY_DIR}/wine-run.sh
               FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE
                                WORLD_READ WORLD_EXECUTE @ONLY)
set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_BINARY_DIR}/wine-run.sh)

# GoogleTest from Debian's sources, built with the cross compiler.
if(TAGVANE_BUILD_TESTS AND NOT TARGET GTest::gtest_main)
  set(TAGVANE_GOOGLETEST_SOURCE /usr/src/googletest CACHE PATH "GoogleTest sources for the Windows build")
  if(EXISTS ${TAGVANE_GOOGLETEST_SOURCE}/CMakeLists.txt)
    set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
    set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
    set(gtest_disable_pthreads OFF CACHE BOOL "" FORCE)
    add_subdirectory(${TAGVANE_GOOGLETEST_SOURCE} ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL SYSTEM)
  else()
    message(STATUS "No GoogleTest sources at ${TAGVANE_GOOGLETEST_SOURCE}: the tests are not built")
  endif()
endif()
