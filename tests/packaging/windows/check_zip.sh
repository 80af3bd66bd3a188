#!/bin/sh
# check_zip.sh ZIP TOP WITH_PROGRAM OBJDUMP
#
# The Windows zip holds one folder TOP with exactly chasha.exe (when WITH_PROGRAM is ON),
# README.txt and LICENSE.txt in CR LF lines, and the runtime's licences: no DLL, nothing else.
# The chasha.exe in it imports only system DLLs.
set -eu
zip=$1
top=$2
with_program=$3
objdump=$4
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

{
  echo "$top/LICENSE.txt"
  echo "$top/README.txt"
  echo "$top/licenses/gcc-runtime.txt"
  echo "$top/licenses/mingw-w64-runtime.txt"
  if [ "$with_program" = ON ]; then echo "$top/chasha.exe"; fi
} | LC_ALL=C sort >"$work/expected"
cmake -E tar tf "$zip" >"$work/listing"
echo "$zip holds:"
cat "$work/listing"
grep -v '/$' "$work/listing" | LC_ALL=C sort >"$work/files" || true

status=0
if grep -i '\.dll$' "$work/files"; then
  echo "DLLs are packaged (above)"
  status=1
fi
if ! diff "$work/expected" "$work/files" >"$work/diff"; then
  echo "the zip's files differ from the expected ones (< expected, > packaged):"
  cat "$work/diff"
  status=1
fi

mkdir "$work/x"
(cd "$work/x" && cmake -E tar xf "$zip")
cr=$(printf '\r')
for text in README.txt LICENSE.txt; do
  file="$work/x/$top/$text"
  [ -f "$file" ] || continue
  lines=$(tr -cd '\n' <"$file" | wc -c)
  crlf_lines=$(grep -c "$cr\$" "$file" || true)
  if [ "$lines" -eq 0 ] || [ "$lines" -ne "$crlf_lines" ]; then
    echo "$text: $lines lines, $crlf_lines of them end in CR LF"
    status=1
  fi
done
if [ "$with_program" = ON ] && [ -f "$work/x/$top/chasha.exe" ]; then
  sh "$here/check_imports.sh" "$objdump" "$work/x/$top/chasha.exe" || status=1
fi
exit "$status"
