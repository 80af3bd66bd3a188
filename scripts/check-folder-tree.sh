#!/bin/sh
# Checks that the folders under src/ include each other without a cycle: no folder includes a
# folder that (directly or through others) includes it back. A folder is the directory holding a
# file (src/platform and src/platform/posix are two folders). Prints the folder graph's loop and
# exits 1 when there is one. Usage: check-folder-tree.sh [folder] (default: the project's src/).
set -eu
cd "${1:-$(dirname "$0")/../src}"
loop=$(mktemp)
trap 'rm -f "$loop"' EXIT
edges=$(find . -name '*.h' -o -name '*.cpp' | sed 's#^\./##' | sort | while read -r file; do
  from=$(dirname "$file")
  sed -n 's/^[[:space:]]*#[[:space:]]*include[[:space:]]*"\([^"]*\)".*/\1/p' "$file" |
    while read -r included; do
      case "$included" in */*) ;; *) continue ;; esac
      to=$(dirname "$included")
      if [ "$to" != "$from" ]; then echo "$from $to"; fi
    done
done | sort -u)
if [ -z "$edges" ]; then
  echo "no includes between folders found under src/" >&2
  exit 1
fi
# tsort names the folders of a loop on its error output.
if ! order=$(printf '%s\n' "$edges" | tsort 2>"$loop") || [ -s "$loop" ]; then
  cat "$loop" >&2
  echo "the folders include each other in a cycle (the loop is listed above)" >&2
  exit 1
fi
printf '%s\n' "$edges" | awk '{print "  " $1 " -> " $2}'
echo "folders in include order: $(printf '%s\n' "$order" | tr '\n' ' ')"
