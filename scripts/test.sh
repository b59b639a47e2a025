#!/usr/bin/env bash
# Builds and runs every test. GUI tests run on Qt's offscreen platform.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/check-layers.sh
bash scripts/build.sh
# Every C++ file as .clang-format writes it (clang-format comes with the build's packages).
bash scripts/check-format.sh
# Each fuzz target runs for a bounded time first, so that the test summary
# stays the last thing printed.
bash scripts/fuzz.sh "${FUZZ_SECONDS:-60}"
export QT_QPA_PLATFORM=offscreen QTWEBENGINE_DISABLE_SANDBOX=1
# Two tests at a time on two cores; the few that drive real desktop
# programs run alone (their properties say so).
ctest --test-dir build --output-on-failure --timeout 600 -j "$(nproc)"
