#!/usr/bin/env bash
# Iterator ranges made of two temporaries (one object's begin, another's end), and pointers or
# views kept from a temporary: undefined, and a different fault with each pointer width, so a
# 64-bit run can pass what a 32-bit one fails. Checked on the syntax tree (dangling_temporaries.py)
# with each build's compile commands; run by every preset's tests too.
here=$(cd "$(dirname "$0")" && pwd)
exec python3 "$here/dangling_temporaries.py" "$@"
