#!/bin/sh
# export-list.sh OUT LIBRARY_OBJECT_LIST CLIENT_FILE...
# Writes a linker version script that keeps global only the symbols the library's objects
# define and its clients (the program's objects and archives) use: what they reference, and
# the vague-linkage definitions (inline statics, template data, type information) they share
# with it, so that both sides keep one copy. The native callbacks "Java_*" stay global: the
# Java-call facility finds them by name at run time. Everything else becomes local.
set -eu
out=$1
objects=$2
shift 2
nm=${NM:-nm}
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
# Defined, global: T D B R (strong), W V (weak), u (unique), i (indirect function).
tr '\n' '\0' <"$objects" | xargs -0 "$nm" -P --defined-only 2>/dev/null |
  awk 'NF >= 2 && $2 ~ /^[TDBRWVui]$/ { print $1 }' | sort -u >"$tmp/defined"
"$nm" -P "$@" 2>/dev/null |
  awk 'NF >= 2 && $2 ~ /^[UWVu]$/ { print $1 }' | sort -u >"$tmp/used"
{
  echo "{"
  echo "  global:"
  echo "    Java_*;"
  comm -12 "$tmp/defined" "$tmp/used" | grep -v '^Java_' | sed 's/.*/    "&";/'
  echo "  local:"
  echo "    *;"
  echo "};"
} >"$tmp/map"
# Unchanged content keeps the library's link up to date.
if ! cmp -s "$tmp/map" "$out" 2>/dev/null; then mv "$tmp/map" "$out"; fi
