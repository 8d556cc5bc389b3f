#!/usr/bin/env bash
# Code, comments, tests and file names describe the system in its own words: no citation of the
# design documents' section numbers may creep in.
cd "$(git rev-parse --show-toplevel)" || exit 2
# The words are put together from pieces (the brackets match one letter) so that this file never
# cites anything itself.
doc='spe[c]'
pat="(\\bPar[t] [0-9]{1,2}\\.[0-9]{1,3}\\b|\\b(the|this|our)[ ]${doc}ification\\b|\\bthe[ ]${doc}\\b|piec[e]-0[1-5]|overvie[w]\\.md)"
hits=$(git ls-files -z | xargs -0 grep -nIEi "$pat" -- 2>/dev/null)
names=$(git ls-files | grep -Ei "(^|/)(${doc}|piec[e])[-_.]")
if [ -n "$hits$names" ]; then
  echo "citations: these lines cite the design documents; reword them in the system's own terms:"
  printf '%s\n' "$hits" "$names" | sed '/^$/d' | head -n 40
  exit 1
fi
