# Shared build rules for every target of the project.

set(KVR_WARNINGS -Wall -Wextra -Wshadow -Wnon-virtual-dtor -Wformat=2)
if(KVR_WERROR)
  list(APPEND KVR_WARNINGS -Werror)
endif()

if(KVR_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
endif()

# A fuzz build instruments every library for coverage and runs it under the
# sanitizers; the programs in fuzz/ add libFuzzer's main.
if(KVR_FUZZ)
  add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-omit-frame-pointer
                      -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
endif()

# Adds the folders that exist; later work adds folders without touching this file.
function(kvr_add_subdirectories)
  foreach(dir ${ARGN})
    if(EXISTS ${CMAKE_SOURCE_DIR}/${dir}/CMakeLists.txt)
      add_subdirectory(${CMAKE_SOURCE_DIR}/${dir} ${CMAKE_BINARY_DIR}/${dir})
    endif()
  endforeach()
endfunction()

# The libraries a program names in a line "<marker> lib..." of its source.
function(kvr_named_deps src marker out)
  file(STRINGS ${src} line REGEX "^${marker}" LIMIT_COUNT 1)
  string(REPLACE "${marker}" "" deps "${line}")
  separate_arguments(deps)
  set(${out} ${deps} PARENT_SCOPE)
endfunction()

# Project warnings on a target.
function(kvr_warnings target)
  target_compile_options(${target} PRIVATE ${KVR_WARNINGS})
endfunction()

# The game's texts are Shift-JIS at run time: narrow literals are compiled to code page 932.
function(kvr_sjis target)
  # clang has no CP932 execution charset: a fuzz build keeps its literals in
  # UTF-8, which no reader's bounds depend on.
  if(KVR_FUZZ)
    return()
  endif()
  target_compile_options(${target} PRIVATE -finput-charset=UTF-8 -fexec-charset=CP932)
endfunction()

# A static library from every source file of the calling folder.
#   kvr_library(name DEPS lib... [SJIS])
function(kvr_library name)
  cmake_parse_arguments(ARG "SJIS" "" "DEPS;SOURCES" ${ARGN})
  if(ARG_SOURCES)
    set(srcs ${ARG_SOURCES})
  else()
    file(GLOB srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  endif()
  add_library(${name} STATIC ${srcs})
  target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR})
  target_link_libraries(${name} PUBLIC ${ARG_DEPS})
  kvr_warnings(${name})
  if(ARG_SJIS)
    kvr_sjis(${name})
  endif()
endfunction()

# One GoogleTest executable from every *_test.cpp of the calling folder.
#   kvr_test_folder(name DEPS lib... [SJIS] [DESKTOP] [DISPLAY])
# DESKTOP marks the tests of the desktop services, and of game code over them, that need
# no display: each such folder is its own executable, and they alone of the unit tests
# link the desktop library. The others link the core, and those that read image files
# (the platform's and the 3-D models') the image library over it. DISPLAY marks tests that
# need an X server (and the desktop); the test command runs them under Xvfb, one at a time.
function(kvr_test_folder name)
  cmake_parse_arguments(ARG "SJIS;DESKTOP;DISPLAY" "" "DEPS" ${ARGN})
  file(GLOB srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*_test.cpp)
  if(NOT srcs)
    return()
  endif()
  set(wanted ${KVR_UNIT_TESTS})
  if(ARG_DISPLAY)
    set(wanted ${KVR_DISPLAY_TESTS})
  endif()
  if(NOT KVR_TESTS)
    set(wanted OFF)
  endif()
  # A folder that is off keeps its target, so rules that name it still hold.
  if(wanted)
    add_executable(${name} ${srcs})
  else()
    add_executable(${name} EXCLUDE_FROM_ALL ${srcs})
  endif()
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} kvr_test_support GTest::gtest GTest::gtest_main)
  if(ARG_DESKTOP OR ARG_DISPLAY)
    target_link_libraries(${name} PRIVATE kvr_platform_desktop)
  endif()
  kvr_warnings(${name})
  if(ARG_SJIS)
    kvr_sjis(${name})
  endif()
  if(NOT wanted)
    return()
  endif()
  set(labels unit)
  set(serial FALSE)
  if(ARG_DISPLAY)
    set(labels display)
    # One pointer, one keyboard focus: tests that drive the display take turns.
    set(serial TRUE)
  endif()
  gtest_discover_tests(${name}
    DISCOVERY_MODE PRE_TEST
    # One variable per property: a ';' inside a property value does not survive discovery.
    PROPERTIES LABELS "${labels}" RUN_SERIAL ${serial}
               ENVIRONMENT "KVR_SOURCE_DIR=${CMAKE_SOURCE_DIR}"
               ENVIRONMENT_MODIFICATION "KVR_RUN_DIR=set:${KVR_RUN_DIR}")
endfunction()
