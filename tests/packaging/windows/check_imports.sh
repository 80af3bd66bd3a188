#!/bin/sh
# check_imports.sh OBJDUMP FILE...
#
# Fails unless every DLL that each Windows program FILE imports is one that every Windows 7 and
# later has: a program that needs another DLL (libstdc++-6.dll, libwinpthread-1.dll, a DLL of a
# later Windows) does not start on a bare Windows 7 with the program alone. Names each DLL that
# is not such a system DLL.
set -eu
objdump=$1
shift
# The system DLLs that the Windows builds may import (extend when the program needs another).
system_dlls=" advapi32.dll bcrypt.dll comctl32.dll comdlg32.dll crypt32.dll gdi32.dll imm32.dll
  kernel32.dll msvcrt.dll ntdll.dll ole32.dll oleaut32.dll shell32.dll shlwapi.dll user32.dll
  uxtheme.dll version.dll windowscodecs.dll wininet.dll winmm.dll ws2_32.dll "
# One space around every name, whatever the lines above are broken at.
system_dlls=" $(echo $system_dlls) "
status=0
for file in "$@"; do
  if ! dump=$("$objdump" -p "$file"); then
    echo "cannot read the imports of $file" >&2
    exit 1
  fi
  names=$(printf '%s\n' "$dump" | sed -n 's/^[[:space:]]*DLL Name: //p' | tr 'A-Z' 'a-z')
  if [ -z "$names" ]; then
    # Every program imports at least kernel32.dll: no import at all means a misread file.
    echo "no imported DLL found in $file" >&2
    exit 1
  fi
  for dll in $names; do
    case "$system_dlls" in
      *" $dll "*) ;;
      *)
        echo "$file: not a Windows system DLL: $dll"
        status=1
        ;;
    esac
  done
  echo "$file imports:" $names
done
exit "$status"
