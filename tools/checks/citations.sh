#!/usr/bin/env bash
# Code, comments, tests and file names describe the system in its own words: no citation of the
# design documents' section numbers may creep in.
cd "$(git rev-parse --show-toplevel)" || exit 2
pat='(\bPart [0-9]{1,2}\.[0-9]{1,3}\b|\b(the|this|our)[ ]specification\b|\bthe[ ]spec\b|piece-0[1-5]|overview\.md)'
hits=$(git ls-files -z | xargs -0 grep -nIEi "$pat" -- 2>/dev/null | grep -v '^tools/checks/citations.sh:')
names=$(git ls-files | grep -Ei '(^|/)(spec|piece)[-_.]' )
if [ -n "$hits$names" ]; then
  echo "citations: these lines cite the design documents; reword them in the system's own terms:"
  printf '%s\n' "$hits" "$names" | sed '/^$/d' | head -n 40
  exit 1
fi
