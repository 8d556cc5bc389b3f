#!/usr/bin/env bash
# The feature modules reach the editor only through its interfaces: the sources of annotations/,
# editcontent/, pages/, print/ and services/ include from app/ and document/ nothing but the
# IQndEdt_* interfaces and the shared services and value types below, never a concrete frame,
# document or view class. Their tests (the tests/ folders) drive the whole program and may.
cd "$(git rev-parse --show-toplevel)" || exit 2
modules='annotations|editcontent|pages|print|services'
# Interfaces, and the shared services and value types every part of the editor uses.
allowed='(app|document)/IQndEdt_[A-Za-z]+\.h'
allowed+='|app/LanguageService\.h|app/AppSettings\.h'
allowed+='|document/FloatRect\.h|document/UndoManager\.h|document/AnnotUndoActions\.h|document/PageUndoActions\.h'
files=$(git ls-files -- '*.h' '*.cpp' | grep -E "^($modules)/" | grep -v '/tests/')
hits=$(printf '%s\n' "$files" | xargs -r grep -nE '^[[:space:]]*#[[:space:]]*include[[:space:]]*["<](\.\./)*(app|document)/' -- |
  grep -vE "[\"<](\.\./)*($allowed)[\">]")
if [ -n "$hits" ]; then
  echo "module-layers: these module sources include a concrete class of the frame, document or view;"
  echo "reach it through the IQndEdt_* interfaces (extend one where it lacks the operation):"
  printf '%s\n' "$hits" | head -n 40
  exit 1
fi
