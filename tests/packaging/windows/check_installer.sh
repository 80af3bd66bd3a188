#!/bin/sh
# check_installer.sh INSTALLER WITH_PROGRAM WINE_RUN
#
# Runs the NSIS installer silently in the test Wine prefix (through WINE_RUN, which exits 77 when
# there is no Wine) and checks what it leaves: the program's files, a Start-menu folder with the
# program (when WITH_PROGRAM is ON) and the uninstaller, and the entry in Programs and Features.
# Then runs the uninstaller silently and checks that all of it is gone again.
set -eu
installer=$1
with_program=$2
wine_run=$3
dir='C:\chasha-installer-test'  # no space, so that the uninstaller's _?= argument is not quoted
uninstall_key='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\chasha'

"$wine_run" --prepare || exit $?
unix_path() { "$wine_run" winepath -u "$1" | tr -d '\r'; }
unix_dir=$(unix_path "$dir")
drive_c=$(unix_path 'C:\')
start_menu_folder() {
  find "$drive_c" -type d -path '*/Start Menu/Programs/chasha' 2>/dev/null
}
work=$(mktemp -d)
trap 'rm -rf "$work" "$unix_dir"' EXIT
# The prefix may be shared by builds of several work trees: one installation at a time.
exec 8>"$drive_c/chasha-installer-test.lock"
flock 8

# What an earlier run that failed half way may have left.
"$wine_run" reg delete "$uninstall_key" /f >/dev/null 2>&1 || true
start_menu_folder | while read -r folder; do rm -rf "$folder"; done
rm -rf "$unix_dir"

status=0
fail() {
  echo "$*"
  status=1
}

"$wine_run" "$installer" /S "/D=$dir"

{
  echo LICENSE.txt
  echo README.txt
  echo Uninstall.exe
  echo licenses/gcc-runtime.txt
  echo licenses/mingw-w64-runtime.txt
  if [ "$with_program" = ON ]; then echo chasha.exe; fi
} | LC_ALL=C sort >"$work/expected"
if [ -d "$unix_dir" ]; then
  (cd "$unix_dir" && find . -type f | sed 's|^\./||' | LC_ALL=C sort) >"$work/installed"
  diff "$work/expected" "$work/installed" ||
    fail "the installed files differ from the expected ones (< expected, > installed)"
else
  fail "nothing was installed into $dir"
fi

folder=$(start_menu_folder)
if [ -z "$folder" ]; then
  fail "no Start-menu folder chasha"
else
  ls "$folder"
  [ -f "$folder/Uninstall.lnk" ] || fail "no Uninstall.lnk in the Start-menu folder"
  if [ "$with_program" = ON ]; then
    [ -f "$folder/chasha.lnk" ] || fail "no chasha.lnk in the Start-menu folder"
  fi
fi

if "$wine_run" reg query "$uninstall_key" /v UninstallString >"$work/key" 2>&1; then
  cat "$work/key"
  grep -qF "$dir\\Uninstall.exe" "$work/key" || fail "the uninstall entry names another uninstaller"
else
  fail "no entry $uninstall_key"
fi

# _?= runs the uninstaller in place and waits for it; it then keeps only itself.
"$wine_run" "$dir\\Uninstall.exe" /S "_?=$dir"
left=$(cd "$unix_dir" 2>/dev/null && find . -type f ! -name Uninstall.exe)
[ -z "$left" ] || fail "the uninstaller left:" $left
[ -z "$(start_menu_folder)" ] || fail "the uninstaller left the Start-menu folder"
if "$wine_run" reg query "$uninstall_key" >/dev/null 2>&1; then
  fail "the uninstaller left $uninstall_key"
fi
[ "$status" -eq 0 ] && echo "installed and uninstalled: $installer"
exit "$status"
