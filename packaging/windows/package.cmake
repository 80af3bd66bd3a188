# The Windows packages, written by `cpack` into <build>/packages:
#
#   chasha-<version>-windows-<x64|x86>.zip        a folder of chasha.exe, README.txt, LICENSE.txt
#                                                 and the licences of the runtime linked into it
#   chasha-<version>-windows-<x64|x86>-setup.exe  the same files through an NSIS installer (when
#                                                 makensis is found): a Start-menu entry, an
#                                                 uninstaller and an entry in Programs and Features
#
# chasha.exe is linked statically (cmake/Windows.cmake), so nothing else is needed beside it.
# Included from the top-level CMakeLists.txt in the Windows builds, after every target is defined.
if(CMAKE_SIZEOF_VOID_P EQUAL 8)
  set(CHASHA_WINDOWS_ARCH x64)
else()
  set(CHASHA_WINDOWS_ARCH x86)
endif()
set(windows_packaging "${CMAKE_CURRENT_LIST_DIR}")
set(texts "${CMAKE_BINARY_DIR}/packaging/windows")

if(TARGET chasha)
  install(TARGETS chasha RUNTIME DESTINATION . COMPONENT chasha)
endif()

# Texts for Notepad: a .txt name that Windows opens on a double click, and CR LF line ends, which
# the Notepad of Windows 7 needs.
function(chasha_windows_text source destination)
  file(READ "${source}" text)
  string(REPLACE "\r\n" "\n" text "${text}")
  string(REPLACE "\n" "\r\n" text "${text}")
  file(WRITE "${texts}/${destination}" "${text}")
  set_property(DIRECTORY "${PROJECT_SOURCE_DIR}" APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
    "${source}")
  install(FILES "${texts}/${destination}" DESTINATION . COMPONENT chasha)
endfunction()
chasha_windows_text("${PROJECT_SOURCE_DIR}/README.md" README.txt)
chasha_windows_text("${windows_packaging}/LICENSE.txt" LICENSE.txt)

# chasha.exe carries the mingw-w64 runtime (CRT, winpthreads) and GCC's runtime libraries
# (libstdc++, libgcc), whose licences ask for their notices to go with it: the copyright files of
# the toolchain's Debian packages, which list each part's licence.
set(CHASHA_WINDOWS_RUNTIME_NOTICES
  "/usr/share/doc/mingw-w64-common/copyright=mingw-w64-runtime.txt"
  "/usr/share/doc/gcc-mingw-w64-base/copyright=gcc-runtime.txt"
  CACHE STRING "Licence files of the runtime linked into chasha.exe, as source=name pairs")
foreach(pair IN LISTS CHASHA_WINDOWS_RUNTIME_NOTICES)
  string(REPLACE "=" ";" pair "${pair}")
  list(GET pair 0 source)
  list(GET pair 1 name)
  if(NOT EXISTS "${source}")
    message(WARNING "No ${source}: the Windows packages will lack the licence ${name} "
      "(./scripts/install-deps.sh installs the mingw-w64 toolchain that has it)")
    continue()
  endif()
  file(READ "${source}" text)
  string(REPLACE "\n" "\r\n" text "${text}")
  file(WRITE "${texts}/licenses/${name}" "${text}")
  install(FILES "${texts}/licenses/${name}" DESTINATION licenses COMPONENT chasha)
endforeach()

set(CPACK_PACKAGE_NAME "chasha")
set(CPACK_PACKAGE_VENDOR "chasha developers")
set(CPACK_PACKAGE_VERSION "${PROJECT_VERSION}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Ask a file-reputation service about a file")
set(CHASHA_WINDOWS_PACKAGE_NAME "chasha-${PROJECT_VERSION}-windows-${CHASHA_WINDOWS_ARCH}")
set(CPACK_PACKAGE_FILE_NAME "${CHASHA_WINDOWS_PACKAGE_NAME}")
set(CPACK_PACKAGE_DIRECTORY "${CMAKE_BINARY_DIR}/packages")
set(CPACK_PACKAGE_INSTALL_DIRECTORY "chasha")
set(CPACK_RESOURCE_FILE_LICENSE "${texts}/LICENSE.txt")
set(CPACK_STRIP_FILES ON)
set(CPACK_PROJECT_CONFIG_FILE "${windows_packaging}/cpack_options.cmake")

set(CPACK_GENERATOR "ZIP")
find_program(CHASHA_MAKENSIS makensis)
if(CHASHA_MAKENSIS)
  list(APPEND CPACK_GENERATOR "NSIS")
endif()
set(CPACK_NSIS_EXECUTABLE "${CHASHA_MAKENSIS}")
set(CPACK_NSIS_DISPLAY_NAME "chasha")
set(CPACK_NSIS_PACKAGE_NAME "chasha")
set(CPACK_NSIS_EXECUTABLES_DIRECTORY ".")
# A Unicode installer of the program's own width: the 64-bit one installs into the 64-bit
# Program Files and registers itself in the 64-bit view of the registry, like the program.
if(CHASHA_WINDOWS_ARCH STREQUAL "x64")
  set(CPACK_NSIS_DEFINES "Target amd64-unicode")
  set(CPACK_NSIS_INSTALL_ROOT "$PROGRAMFILES64")
else()
  set(CPACK_NSIS_DEFINES "Target x86-unicode")
  set(CPACK_NSIS_INSTALL_ROOT "$PROGRAMFILES")
endif()
set(CPACK_NSIS_ENABLE_UNINSTALL_BEFORE_INSTALL ON)
if(TARGET chasha)
  # The Start-menu entry, and the program in Programs and Features shown with its own icon.
  set(CPACK_PACKAGE_EXECUTABLES "chasha" "chasha")
  set(CPACK_NSIS_INSTALLED_ICON_NAME "chasha.exe")
endif()

include(CPack)

if(CHASHA_BUILD_TESTS AND EXISTS "${PROJECT_SOURCE_DIR}/tests/packaging/windows/CMakeLists.txt")
  add_subdirectory("${PROJECT_SOURCE_DIR}/tests/packaging/windows"
    "${CMAKE_BINARY_DIR}/tests/packaging/windows")
endif()
