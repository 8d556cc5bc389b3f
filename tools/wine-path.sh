#!/usr/bin/env bash
# Prints a POSIX path as a Windows program under Wine must see it: absolute, on drive Z:.
p=$(realpath -m "${1:?usage: wine-path.sh <path>}")
printf 'Z:%s\n' "${p//\//\\}"
