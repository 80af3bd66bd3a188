#!/bin/sh
# Runs a Windows program under Wine in the project's own prefix: the emulator through which
# CTest runs the test programs of the windows-x64 build (CMAKE_CROSSCOMPILING_EMULATOR).
#
#   scripts/wine-run.sh program.exe [arguments...]
#   scripts/wine-run.sh --prepare        only make the prefix, then exit
#
# The prefix is $CHASHA_WINEPREFIX, by default ~/.cache/chasha-wine (made with `wineboot -i` the
# first time, under a lock so parallel tests do not make it twice), and given a Chinese font that
# also has Latin letters (below; the font's folder is $CHASHA_WINE_FONT_FOLDER, by default
# Debian's /usr/share/fonts/truetype/wqy). Without Wine the program is not run: the script says
# so and exits 77 (skipped), unless CI=true, where a missing Wine is a failure.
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
WINESERVER=$(command -v wineserver || echo /usr/lib/wine/wineserver64)

if [ ! -f "$WINEPREFIX/system.reg" ]; then
  mkdir -p "$(dirname "$WINEPREFIX")"
  (
    flock 9
    if [ ! -f "$WINEPREFIX/system.reg" ]; then
      echo "wine-run: making the Wine prefix $WINEPREFIX" >&2
      "$WINE" wineboot -i >/dev/null 2>&1 || true
      # wineboot returns before the registry is written out; wait for the server to finish.
      "$WINESERVER" -w || true
      if [ ! -f "$WINEPREFIX/system.reg" ]; then
        echo "wine-run: wineboot did not make $WINEPREFIX" >&2
        exit 1
      fi
    fi
  ) 9>"$WINEPREFIX.lock"
fi

# The labels are drawn with DEFAULT_GUI_FONT ("MS Shell Dlg"). Debian's Wine brings no fonts of
# its own, so what it draws with depends on the machine's fonts: under a Western locale the
# stand-in for "MS Shell Dlg" has no Chinese glyphs, and under a Chinese one the stand-in for
# SimSun may have no Latin letters; either way some characters come out as boxes. A WenQuanYi
# font has both. The prefix gets it as Windows gets a font: the file in windows\Fonts and
# registered there, and the dialog and Chinese UI faces replaced by it (Wine's
# HKCU\Software\Wine\Fonts\Replacements; a replacement is ignored where the face itself is
# installed). Wine rewrites the FontLink\SystemLink chains of its own UI faces (Tahoma,
# Microsoft Sans Serif, ...) each time the ANSI code page changes, so entries written there
# would not last from one test run to the next; those chains reach SimSun, and the replaced
# SimSun ends them in the WenQuanYi font. A marker file records what was set up, so that an
# existing prefix gets the fonts (or a changed set-up) on the next run, without a new wineboot.
FONT_SETUP_VERSION=1
FONT_FOLDER=${CHASHA_WINE_FONT_FOLDER:-/usr/share/fonts/truetype/wqy}
font_file=""
font_face=""
if [ -f "$FONT_FOLDER/wqy-microhei.ttc" ]; then
  font_file=wqy-microhei.ttc
  font_face="WenQuanYi Micro Hei"
elif [ -f "$FONT_FOLDER/wqy-zenhei.ttc" ]; then
  font_file=wqy-zenhei.ttc
  font_face="WenQuanYi Zen Hei"
fi
fonts_marker="$WINEPREFIX/chasha-fonts"
fonts_wanted="version=$FONT_SETUP_VERSION file=$FONT_FOLDER/$font_file face=$font_face"
fonts_dir="$WINEPREFIX/drive_c/windows/Fonts"

fonts_are_set_up() {
  [ -f "$fonts_marker" ] && [ "$(cat "$fonts_marker")" = "$fonts_wanted" ] &&
    [ -e "$fonts_dir/$font_file" ]
}

set_up_fonts() {
  mkdir -p "$fonts_dir"
  # A link left by an earlier set-up with another of the fonts goes.
  find "$fonts_dir" -maxdepth 1 -type l -name 'wqy-*' -exec rm -f {} +
  ln -sf "$FONT_FOLDER/$font_file" "$fonts_dir/$font_file"
  # reg takes its arguments in the Unix locale's encoding: UTF-8 for the Chinese face names.
  LC_ALL=C.UTF-8 "$WINE" reg add 'HKLM\Software\Microsoft\Windows NT\CurrentVersion\Fonts' \
    /v "$font_face (TrueType)" /t REG_SZ /d "$font_file" /f >/dev/null
  for face in "MS Shell Dlg" "MS Shell Dlg 2" "Tahoma" "SimSun" "NSimSun" "宋体" "新宋体" \
    "Microsoft YaHei" "Microsoft YaHei UI" "微软雅黑"; do
    LC_ALL=C.UTF-8 "$WINE" reg add 'HKCU\Software\Wine\Fonts\Replacements' \
      /v "$face" /t REG_SZ /d "$font_face" /f >/dev/null
  done
  # The registry reaches the disk when the server stops; only then is the set-up recorded.
  "$WINESERVER" -w || true
  echo "$fonts_wanted" >"$fonts_marker"
}

if [ -z "$font_file" ]; then
  echo "wine-run: no WenQuanYi font in $FONT_FOLDER (fonts-wqy-microhei or fonts-wqy-zenhei);" \
    "Chinese or Latin text may be drawn as boxes" >&2
elif ! fonts_are_set_up; then
  (
    flock 9
    if ! fonts_are_set_up; then
      echo "wine-run: giving the Wine prefix the font $font_face" >&2
      set_up_fonts
    fi
  ) 9>"$WINEPREFIX.lock"
fi

if [ "${1:-}" = "--prepare" ]; then
  exit 0
fi
exec "$WINE" "$@"
