#!/usr/bin/env bash
# Runs a fixture script once for every build of this checkout: shared-fixture.sh <script> <shared
# folder> <build's folder>. The script makes its files in the shared folder and the build's testdata
# folder links to it. The presets make the same files with the same outside tools, so making them
# again for each preset only cost time; the lock keeps two builds' runs from writing at once.
set -euo pipefail
script=${1:?usage: shared-fixture.sh <script> <shared folder> <build folder>}
shared=${2:?usage: shared-fixture.sh <script> <shared folder> <build folder>}
link=${3:?usage: shared-fixture.sh <script> <shared folder> <build folder>}
mkdir -p "$(dirname "$shared")" "$(dirname "$link")"
exec 9>"$shared.lock"
flock 9
"$script" "$shared"
if [ "$(readlink "$link" 2>/dev/null || true)" != "$shared" ]; then
  # A folder left by a build from before the files were shared, or a link elsewhere.
  rm -rf "$link"
  ln -s "$shared" "$link"
fi
