#!/usr/bin/env bash
# Builds the two programs (not the tests) and starts the window. On first
# use (no settings folder of the user's yet) it makes an empty embedded
# archive and settings that point at it. Arguments go to the program: a
# theme number and/or a mail file to open.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build --parallel "$(nproc)" --target tallowin tallowin-cli
build/bin/tallowin-cli archive init-default
exec build/bin/tallowin "$@"
