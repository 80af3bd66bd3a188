#!/bin/sh
# Runs a Windows program under Wine in the project's own prefix: the emulator through which
# CTest runs the test programs of the windows-x64 build (CMAKE_CROSSCOMPILING_EMULATOR).
#
#   scripts/wine-run.sh program.exe [arguments...]
#   scripts/wine-run.sh --prepare        only make the prefix, then exit
#
# The prefix is $CHASHA_WINEPREFIX, by default ~/.cache/chasha-wine (made with `wineboot -i` the
# first time, under a lock so parallel tests do not make it twice). Without Wine the program is
# not run: the script says so and exits 77 (skipped), unless CI=true, where a missing Wine is a
# failure.
set -eu

find_wine() {
  # CHASHA_WINE names the Wine loader to use instead of the first one found.
  for candidate in ${CHASHA_WINE:-wine64 /usr/lib/wine/wine64 wine}; do
    if command -v "$candidate" >/dev/null 2>&1; then
      command -v "$candidate"
      return 0
    fi
  done
  return 1
}

if ! WINE=$(find_wine); then
  if [ "${CI:-}" = "true" ]; then
    echo "wine-run: wine64 is not installed; the Windows tests cannot run (CI=true)" >&2
    exit 1
  fi
  echo "wine-run: SKIPPED: wine64 is not installed (./scripts/install-deps.sh installs it);" \
    "the Windows tests were not run" >&2
  exit 77
fi

WINEPREFIX=${CHASHA_WINEPREFIX:-${XDG_CACHE_HOME:-${HOME:-/tmp}/.cache}/chasha-wine}
WINEDEBUG=${WINEDEBUG:--all}
# No prompts to install Mono or Gecko: nothing here needs .NET or the HTML engine.
WINEDLLOVERRIDES=${WINEDLLOVERRIDES:-mscoree,mshtml=}
export WINEPREFIX WINEDEBUG WINEDLLOVERRIDES

if [ ! -f "$WINEPREFIX/system.reg" ]; then
  mkdir -p "$(dirname "$WINEPREFIX")"
  (
    flock 9
    if [ ! -f "$WINEPREFIX/system.reg" ]; then
      echo "wine-run: making the Wine prefix $WINEPREFIX" >&2
      "$WINE" wineboot -i >/dev/null 2>&1 || true
      # wineboot returns before the registry is written out; wait for the server to finish.
      WINESERVER=$(command -v wineserver || echo /usr/lib/wine/wineserver64)
      "$WINESERVER" -w || true
      if [ ! -f "$WINEPREFIX/system.reg" ]; then
        echo "wine-run: wineboot did not make $WINEPREFIX" >&2
        exit 1
      fi
    fi
  ) 9>"$WINEPREFIX.lock"
fi

if [ "${1:-}" = "--prepare" ]; then
  exit 0
fi
exec "$WINE" "$@"
