#!/usr/bin/env bash
# A thread_local object with a destructor is not safe in the Windows builds: the toolchain's
# emulated thread-local storage frees the object's storage before it runs the destructor, so every
# thread that ends writes into freed memory. Thread-local values must be scalars or pointers; state
# that needs cleaning up belongs behind a slot with a callback (see AfxGetThreadState).
cd "$(git rev-parse --show-toplevel)" || exit 2
scalar='(bool|BOOL|char|int|unsigned|long|short|float|double|size_t|u?int(8|16|32|64)_t|DWORD|UINT|LONG|HHOOK|HWND|HANDLE)'
bad=$(git ls-files -z -- '*.cpp' '*.h' | xargs -0 grep -nE '\bthread_local\b' -- 2>/dev/null |
  grep -vE '^[^:]+:[0-9]+:.*//.*thread_local' |
  grep -vE "thread_local[[:space:]]+((static|const)[[:space:]]+)*${scalar}\b" |
  grep -vE "thread_local[[:space:]]+((static|const)[[:space:]]+)*[A-Za-z_:<>]+[[:space:]]*\*")
if [ -n "$bad" ]; then
  echo "thread-locals: these thread_local objects are not scalars or pointers (their destructors would run on freed storage under the Windows toolchain):"
  printf '%s\n' "$bad" | head -n 40
  exit 1
fi
