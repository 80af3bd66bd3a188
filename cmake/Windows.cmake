# Settings of the Windows builds (cross-compiled with mingw-w64, see cmake/toolchains/).
#
# One chasha.exe runs on a bare Windows 7 or later: the C and C++ runtimes and winpthread are
# linked in statically, so no libstdc++-6.dll, libgcc_s or libwinpthread-1.dll sits beside it.
add_compile_definitions(_WIN32_WINNT=0x0601 WINVER=0x0601 UNICODE _UNICODE WIN32_LEAN_AND_MEAN
  NOMINMAX)
add_link_options(-static -static-libgcc -static-libstdc++)

if(CHASHA_BUILD_TESTS)
  # GoogleTest from Debian's sources (package googletest), built with the cross compiler.
  set(CHASHA_GOOGLETEST_SOURCE_DIR "/usr/src/googletest" CACHE PATH
    "GoogleTest sources to build for Windows")
  if(NOT EXISTS "${CHASHA_GOOGLETEST_SOURCE_DIR}/CMakeLists.txt")
    message(FATAL_ERROR "No GoogleTest sources in ${CHASHA_GOOGLETEST_SOURCE_DIR} "
      "(Debian package googletest; ./scripts/install-deps.sh installs it)")
  endif()
  set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
  set(gtest_force_shared_crt ON CACHE BOOL "" FORCE)
  add_subdirectory("${CHASHA_GOOGLETEST_SOURCE_DIR}" "${CMAKE_BINARY_DIR}/googletest"
    EXCLUDE_FROM_ALL SYSTEM)
  # Its targets come with the names that find_package(GTest) gives (GTest::gtest, ...).
endif()
