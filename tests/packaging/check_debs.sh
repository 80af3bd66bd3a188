#!/bin/sh
# check_debs.sh <folder> <version> <ON|OFF>: checks the packages that build_debs.sh wrote into
# the folder: their control fields, the files of the extracted root, and that the program found
# there answers without a display. The third argument says whether chasha-reputation is built.
set -u
out=$1
version=$2
reputation=$3
root="$out/root"
failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}

arch=$(dpkg --print-architecture)
deb="$out/chasha_${version}_${arch}.deb"
[ -f "$deb" ] || { echo "FAIL: no $deb among: $(ls "$out")" >&2; exit 1; }
[ "$(dpkg-deb -f "$deb" Package)" = chasha ] || fail "package name"

# Depends: what dpkg-shlibdeps found for the binary, and any one CJK font.
depends=$(dpkg-deb -f "$deb" Depends)
echo "chasha Depends: $depends"
case "$depends" in
  *"fonts-wqy-zenhei | fonts-wqy-microhei | fonts-noto-cjk | fonts-droid-fallback"*) ;;
  *) fail "no CJK font alternative in Depends" ;;
esac
# The package names of Depends, one a line, without versions.
names=$(echo "$depends" | tr ',|' '\n\n' | sed 's/^ *//; s/ .*//')
for library in libqt6widgets6 libqt6gui6 libcurl4 libssl3 libjpeg62-turbo libpng16-16 libc6 \
  libstdc++6; do
  echo "$names" | grep -qxF "$library" || fail "$library missing from Depends"
done

for file in usr/bin/chasha usr/share/applications/chasha.desktop \
  usr/share/metainfo/local.chasha.chasha.metainfo.xml usr/share/man/man1/chasha.1.gz; do
  [ -f "$root/$file" ] || fail "$file not in the package"
done
for size in 16 32 48 256; do
  icon="$root/usr/share/icons/hicolor/${size}x${size}/apps/chasha.png"
  file -b "$icon" | grep -q "^PNG image data, $size x $size, 8-bit/color RGBA" ||
    fail "icon $size: $(file -b "$icon" 2>&1)"
done

# The program is stripped and looks for its libraries on the system only.
file -b "$root/usr/bin/chasha" | grep -q ", stripped" || fail "usr/bin/chasha is not stripped"
if readelf -d "$root/usr/bin/chasha" | grep -Eq "R(UN)?PATH"; then
  fail "usr/bin/chasha carries a library search path"
fi
# The manual page is compressed and formats without a warning.
warnings=$(gzip -dc "$root/usr/share/man/man1/chasha.1.gz" | groff -man -Tutf8 -ww -z 2>&1)
[ -z "$warnings" ] || fail "manual page: $warnings"
# The menu entry, the metadata and the icons together, as software centres read them.
appstreamcli validate-tree --no-net "$root" >"$out/validate-tree.log" 2>&1 ||
  fail "appstreamcli validate-tree: $(cat "$out/validate-tree.log")"
desktop-file-validate "$root/usr/share/applications/chasha.desktop" ||
  fail "desktop-file-validate"

# The installed program answers without a display.
answer=$(env -u DISPLAY -u WAYLAND_DISPLAY "$root/usr/bin/chasha" --version)
[ "$?" -eq 0 ] && [ "$answer" = "chasha $version" ] || fail "--version answered '$answer'"
env -u DISPLAY -u WAYLAND_DISPLAY "$root/usr/bin/chasha" --help | grep -q "^Usage: chasha" ||
  fail "--help"

service_deb="$out/chasha-reputation_${version}_${arch}.deb"
if [ "$reputation" = ON ]; then
  if [ ! -f "$service_deb" ]; then
    fail "no $service_deb"
  else
    service_depends=$(dpkg-deb -f "$service_deb" Depends)
    echo "chasha-reputation Depends: $service_depends"
    service_names=$(echo "$service_depends" | tr ',|' '\n\n' | sed 's/^ *//; s/ .*//')
    echo "$service_names" | grep -qxF adduser || fail "adduser missing from Depends"
    echo "$service_names" | grep -qxF libc6 || fail "shared libraries missing from Depends"
    for script in postinst prerm postrm; do
      dpkg-deb -I "$service_deb" "$script" >/dev/null 2>&1 || fail "no $script in the package"
    done
    unit="$root/usr/lib/systemd/system/chasha-reputation.service"
    [ -f "$unit" ] || fail "no systemd unit in the package"
    # The unit starts the binary of the package, as the user that postinst creates.
    exec_start=$(sed -n 's/^ExecStart=\([^ ]*\).*/\1/p' "$unit")
    [ -n "$exec_start" ] && [ -x "$root$exec_start" ] ||
      fail "the unit starts '$exec_start', which the package does not hold"
    grep -qx "User=chasha-reputation" "$unit" || fail "the unit runs as another user"
    grep -q "^DynamicUser=" "$unit" && fail "the unit still asks for a dynamic user"
  fi
elif [ -e "$service_deb" ]; then
  fail "$service_deb written without the service"
fi

[ "$failures" -eq 0 ] && echo "all package checks passed"
exit "$failures"
