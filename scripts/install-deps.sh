#!/bin/sh
# Installs what a fresh Debian 12 machine lacks to build, run and test chasha.
# Runs as root, or through sudo when it is available.
set -eu
SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
PACKAGES="build-essential cmake ninja-build pkg-config git clang-14 libclang-rt-14-dev clang-format
  g++-mingw-w64-x86-64-posix
  libssl-dev libcurl4-openssl-dev libjpeg62-turbo-dev libpng-dev
  qt6-base-dev libgl-dev libx11-dev libxtst-dev libfontconfig-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  xvfb xauth xdotool x11-utils imagemagick icoutils
  xdg-utils openssl ca-certificates openbox
  fonts-wqy-zenhei fonts-wqy-microhei fonts-droid-fallback libxfixes-dev
  dpkg-dev file binutils appstream desktop-file-utils groff-base
  libsqlite3-dev libpq-dev libmicrohttpd-dev postgresql wrk curl
  g++-mingw-w64-x86-64-posix g++-mingw-w64-i686-posix googletest wine wine64 locales nsis"
missing=""
for p in $PACKAGES; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing="$missing $p"
  fi
done
if [ -n "$missing" ]; then
  echo "installing:$missing"
  $SUDO apt-get update
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y --no-install-recommends $missing
fi
# Wine takes its ANSI code page from the locale: the Windows tests run once under zh_CN.UTF-8
# (code page 936), which must exist.
if ! locale -a 2>/dev/null | grep -qix 'zh_CN.utf8'; then
  $SUDO localedef -i zh_CN -f UTF-8 zh_CN.UTF-8
fi
