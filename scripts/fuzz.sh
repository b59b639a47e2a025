#!/usr/bin/env bash
# Builds the fuzz targets with clang and runs each for a bounded time, as
# many at once as the machine has cores (each fuzzer uses one).
#   scripts/fuzz.sh [SECONDS]      (default 60 per target)
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}
cmake -S . -B build-fuzz -G Ninja -DTALLOWIN_FUZZ=ON -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_C_COMPILER=clang \
      -DCMAKE_BUILD_TYPE=RelWithDebInfo > /dev/null
cmake --build build-fuzz --parallel "$(nproc)"
export ASAN_OPTIONS=detect_leaks=0:allocator_may_return_null=1

# One target: its log in build-fuzz/NAME.log, its exit status in NAME.status.
fuzz_one() {
  local target=$1 name corpus
  name=$(basename "$target")
  corpus=$(mktemp -d)
  local seeds=()
  # Seeds from the shared sample mail when it is beside the checkout (read only).
  [[ $name == fuzz_message && -d ../shared/corpus/eml ]] && seeds+=(../shared/corpus/eml)
  [[ $name == fuzz_message && -d ../shared/corpus/pgp ]] && seeds+=(../shared/corpus/pgp)
  [[ $name == fuzz_tnef && -d ../shared/corpus/tnef ]] && seeds+=(../shared/corpus/tnef)
  [[ $name == fuzz_msg && -d ../shared/corpus/msg ]] && seeds+=(../shared/corpus/msg)
  [[ -d fuzz/seeds/$name ]] && seeds+=("fuzz/seeds/$name")
  local status=0
  "$target" "$corpus" "${seeds[@]}" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
      -artifact_prefix="build-fuzz/$name-" -malloc_limit_mb=1024 -print_final_stats=1 \
      > "build-fuzz/$name.log" 2>&1 || status=$?
  echo "$status" > "build-fuzz/$name.status"
  rm -rf "$corpus"
}

rm -f build-fuzz/*.status # a job that dies early must not be read by an earlier run's
targets=()
for target in build-fuzz/bin/fuzz_*; do
  [[ -f $target && -x $target ]] && targets+=("$target")
done
at_once=$(nproc)
for target in "${targets[@]}"; do
  echo "fuzz: $(basename "$target") for ${seconds}s"
  fuzz_one "$target" &
  while (( $(jobs -rp | wc -l) >= at_once )); do
    wait -n || true
  done
done
wait

status=0
for target in "${targets[@]}"; do
  name=$(basename "$target")
  if [[ $(cat "build-fuzz/$name.status" 2> /dev/null) != 0 ]]; then
    echo "fuzz: $name FAILED"; tail -40 "build-fuzz/$name.log"; status=1
  else
    echo "fuzz: $name"; grep -E "stat::number_of_executed_units|Done" "build-fuzz/$name.log" | tail -2
  fi
done
exit $status
