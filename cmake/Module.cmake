# chasha_module(<folder> [SUBDIRS folders...] [DEPS targets...] [POSIX_ONLY_TESTS files...]
#               [WINDOWS_ONLY_TESTS files...])
#
# Builds src/<folder>/*.cpp (and src/<folder>/<subdir>/*.cpp for each of SUBDIRS) into the
# static library chasha_<folder> and, when tests/<folder>/ holds tests, tests/<folder>/*.cpp
# into the test program test_<folder>. Each folder is its own library so that one folder's work
# in progress never stops another folder's tests from building. A folder's DEPS are the folders
# it includes; the include graph of src/ has no cycle (scripts/check-folder-tree.sh).
#
# POSIX_ONLY_TESTS names the tests (file names in tests/<folder>/) that stand on Linux services
# and are left out of the Windows builds; WINDOWS_ONLY_TESTS the tests built only there.
function(chasha_module name)
  cmake_parse_arguments(M "" "" "SUBDIRS;DEPS;POSIX_ONLY_TESTS;WINDOWS_ONLY_TESTS" ${ARGN})
  file(GLOB srcs CONFIGURE_DEPENDS "${PROJECT_SOURCE_DIR}/src/${name}/*.cpp")
  foreach(sub ${M_SUBDIRS})
    file(GLOB sub_srcs CONFIGURE_DEPENDS "${PROJECT_SOURCE_DIR}/src/${name}/${sub}/*.cpp")
    list(APPEND srcs ${sub_srcs})
  endforeach()
  string(REPLACE "/" "_" lib "chasha_${name}")
  if(srcs)
    add_library(${lib} STATIC ${srcs})
    target_include_directories(${lib} PUBLIC "${PROJECT_SOURCE_DIR}/src")
    target_link_libraries(${lib} PUBLIC ${M_DEPS} PRIVATE chasha_warnings)
  else()
    add_library(${lib} INTERFACE)
    target_include_directories(${lib} INTERFACE "${PROJECT_SOURCE_DIR}/src")
    target_link_libraries(${lib} INTERFACE ${M_DEPS})
  endif()
  if(CHASHA_BUILD_TESTS)
    if(WIN32)
      set(excluded ${M_POSIX_ONLY_TESTS})
    else()
      set(excluded ${M_WINDOWS_ONLY_TESTS})
    endif()
    chasha_test_program(${name} ${lib} EXCLUDE ${excluded})
  endif()
endfunction()

# chasha_test_program(<folder> <libraries...> [EXCLUDE files...]): tests/<folder>/*.cpp, less
# the excluded file names, -> test_<folder>.
function(chasha_test_program name)
  cmake_parse_arguments(T "" "" "EXCLUDE" ${ARGN})
  file(GLOB tests CONFIGURE_DEPENDS "${PROJECT_SOURCE_DIR}/tests/${name}/*.cpp")
  foreach(file IN LISTS T_EXCLUDE)
    list(REMOVE_ITEM tests "${PROJECT_SOURCE_DIR}/tests/${name}/${file}")
  endforeach()
  if(NOT tests)
    return()
  endif()
  string(REPLACE "/" "_" exe "test_${name}")
  add_executable(${exe} ${tests})
  target_include_directories(${exe} PRIVATE "${PROJECT_SOURCE_DIR}/tests" "${PROJECT_SOURCE_DIR}/src")
  target_link_libraries(${exe} PRIVATE ${T_UNPARSED_ARGUMENTS} chasha_testsupport GTest::gtest_main
    GTest::gmock chasha_warnings)
  target_compile_definitions(${exe} PRIVATE
    CHASHA_SOURCE_DIR="${PROJECT_SOURCE_DIR}"
    CHASHA_TEST_DATA_DIR="${PROJECT_SOURCE_DIR}/tests/data")
  if(CMAKE_CROSSCOMPILING)
    # Listed when CTest runs (under the emulator), so building needs no Wine.
    gtest_discover_tests(${exe} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 120
      PROPERTIES LABELS "${name}" TIMEOUT 300)
  else()
    gtest_discover_tests(${exe} DISCOVERY_TIMEOUT 120 PROPERTIES LABELS "${name}" TIMEOUT 300)
  endif()
endfunction()
