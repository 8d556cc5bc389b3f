#!/usr/bin/env bash
# The library's interface is exactly the six functions, and under Windows each at its ordinal.
#   check-exports.sh <Densor.dll or libdensor.so> <objdump of the toolchain>
set -euo pipefail
lib=${1:?usage: check-exports.sh <library> <objdump>}
objdump=${2:-objdump}
expected="1 ZQSHRINK_DoOptimze
2 ZQSHRINK_FreeEnv
3 ZQSHRINK_InitEnv
4 ZQSHRINK_NeedDocPassword
5 ZQSHRINK_OpenDocument
6 QSHRINK_CloseDocument"

if [ "$(head -c2 "$lib")" = "MZ" ]; then
  # "Export Address Table -- Ordinal Base 1", then "[Ordinal/Name Pointer] Table" rows "[   k] Name"
  # where k + base is the ordinal.
  actual=$("$objdump" -p "$lib" | awk '
    /Ordinal Base/ { base = $NF }
    /\[Ordinal\/Name Pointer\] Table/ { names = 1; next }
    names && /^[ \t]*\[/ { gsub(/[][]/, " "); print $1 + base, $2; next }
    names && !/^[ \t]*\[/ { names = 0 }' | sort -n)
  want=$(echo "$expected" | sort -n)
else
  actual=$(nm -D --defined-only "$lib" | awk '$2 ~ /^[TW]$/ { print $3 }' | sort)
  want=$(echo "$expected" | awk '{ print $2 }' | sort)
fi
if [ "$actual" != "$want" ]; then
  echo "exports of $lib differ:"
  diff <(echo "$want") <(echo "$actual") || true
  exit 1
fi
echo "$lib: the six exports$( [ "$(head -c2 "$lib")" = "MZ" ] && echo " at their ordinals")"
