# CPack settings: one .deb per component, named chasha and chasha-reputation, written to
# <build>/packages by `cpack -G DEB` (or `cpack --preset default`).
set(CPACK_PACKAGE_NAME "chasha")
set(CPACK_PACKAGE_VENDOR "chasha developers")
set(CPACK_PACKAGE_CONTACT "chasha developers <dev@chasha.local>")
set(CPACK_PACKAGE_VERSION "${PROJECT_VERSION}")
set(CPACK_PACKAGING_INSTALL_PREFIX "${CHASHA_PACKAGE_PREFIX}")
set(CPACK_PACKAGE_DIRECTORY "${CMAKE_BINARY_DIR}/packages")
set(CPACK_GENERATOR "DEB")
set(CPACK_STRIP_FILES ON)

set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL "")
if(TARGET chasha)
  list(APPEND CPACK_COMPONENTS_ALL chasha)
endif()
if(TARGET chasha-reputation)
  list(APPEND CPACK_COMPONENTS_ALL reputation)
endif()

set(CPACK_DEBIAN_FILE_NAME "DEB-DEFAULT")
set(CPACK_DEBIAN_PACKAGE_SECTION "utils")
set(CPACK_DEBIAN_PACKAGE_PRIORITY "optional")
# Depends: the packages that hold the shared libraries the binaries load, found by
# dpkg-shlibdeps, followed by what each package adds below.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)

set(CPACK_DEBIAN_CHASHA_PACKAGE_NAME "chasha")
set(CPACK_DEBIAN_CHASHA_PACKAGE_SECTION "utils")
# libcurl and libcrypto are opened by the program when the first fetch or digest needs them
# (dlopen), so dpkg-shlibdeps, which reads the binary's own list of libraries, does not see them:
# they are named here, at the first versions with every function and option the program uses
# (CURLOPT_PROTOCOLS_STR came with libcurl 7.85.0). Without them a fetch or a digest fails as a
# value; with them missing from Depends, every scan would.
# The window's texts are Chinese: any one font with CJK glyphs shows them. In the order in which
# the labels pick them, so that apt installs the one drawn best at the labels' small size.
set(CPACK_DEBIAN_CHASHA_PACKAGE_DEPENDS "libcurl4 (>= 7.85.0), libssl3 (>= 3.0.0), \
fonts-wqy-zenhei | fonts-wqy-microhei | fonts-noto-cjk | fonts-droid-fallback")
# The hint text opens its page through xdg-open.
set(CPACK_DEBIAN_CHASHA_PACKAGE_RECOMMENDS "xdg-utils")
set(CPACK_COMPONENT_CHASHA_DESCRIPTION
  "ask a file-reputation service about a file
chasha opens one small window. Drag a file, or a Windows shortcut to one, onto it: it shows
the file's icon, name and size and computes its MD5 digest. A click on the scan button asks a
file-reputation service about the digest and shows whether the file is unknown, safe or
carries a virus.")

set(CPACK_DEBIAN_REPUTATION_PACKAGE_NAME "chasha-reputation")
set(CPACK_DEBIAN_REPUTATION_PACKAGE_SECTION "net")
set(CPACK_DEBIAN_REPUTATION_PACKAGE_DEPENDS "adduser")
set(CPACK_DEBIAN_REPUTATION_PACKAGE_CONTROL_EXTRA
  "${CMAKE_CURRENT_SOURCE_DIR}/reputation/postinst"
  "${CMAKE_CURRENT_SOURCE_DIR}/reputation/prerm"
  "${CMAKE_CURRENT_SOURCE_DIR}/reputation/postrm")
set(CPACK_DEBIAN_REPUTATION_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_COMPONENT_REPUTATION_DESCRIPTION
  "file-reputation service for chasha
chasha-reputation answers chasha's reputation queries from hash lists kept in a local
database. It runs as a systemd service under its own system user.")

include(CPack)
