#!/usr/bin/env bash
# Fails, naming the files, when a C++ file differs from the project's
# .clang-format. Apply the style with
#   clang-format -i $(git ls-files '*.cpp' '*.h')
set -euo pipefail
cd "$(dirname "$0")/.."
status=0
while IFS= read -r file; do
  if ! clang-format --dry-run -Werror "$file" > /dev/null 2>&1; then
    echo "format: $file differs from .clang-format"
    status=1
  fi
done < <(git ls-files '*.cpp' '*.h' 2>/dev/null || find src tests bench fuzz -name '*.cpp' -o -name '*.h')
exit $status
