# chasha_module(<folder> [SUBDIRS folders...] [DEPS targets...])
#
# Builds src/<folder>/*.cpp (and src/<folder>/<subdir>/*.cpp for each of SUBDIRS) into the
# static library chasha_<folder> and, when tests/<folder>/ holds tests, tests/<folder>/*.cpp
# into the test program test_<folder>. Each folder is its own library so that one folder's work
# in progress never stops another folder's tests from building. A folder's DEPS are the folders
# it includes; the include graph of src/ has no cycle (tests/check_folder_tree.py).
function(chasha_module name)
  cmake_parse_arguments(M "" "" "SUBDIRS;DEPS" ${ARGN})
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
    chasha_test_program(${name} ${lib})
  endif()
endfunction()

# chasha_test_program(<folder> <libraries...>): tests/<folder>/*.cpp -> test_<folder>.
function(chasha_test_program name)
  file(GLOB tests CONFIGURE_DEPENDS "${PROJECT_SOURCE_DIR}/tests/${name}/*.cpp")
  if(NOT tests)
    return()
  endif()
  string(REPLACE "/" "_" exe "test_${name}")
  add_executable(${exe} ${tests})
  target_include_directories(${exe} PRIVATE "${PROJECT_SOURCE_DIR}/tests" "${PROJECT_SOURCE_DIR}/src")
  target_link_libraries(${exe} PRIVATE ${ARGN} chasha_testsupport GTest::gtest_main GTest::gmock
    chasha_warnings)
  target_compile_definitions(${exe} PRIVATE
    CHASHA_SOURCE_DIR="${PROJECT_SOURCE_DIR}"
    CHASHA_TEST_DATA_DIR="${PROJECT_SOURCE_DIR}/tests/data")
  gtest_discover_tests(${exe} DISCOVERY_TIMEOUT 120 PROPERTIES LABELS "${name}" TIMEOUT 300)
endfunction()
