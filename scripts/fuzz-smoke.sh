#!/usr/bin/env bash
# Builds the libFuzzer targets (clang, with AddressSanitizer and UndefinedBehaviorSanitizer) and runs
# each one for a short while on its seed corpus; fails when a target finds a crash, a leak, a timeout
# or a broken property. Long runs use the same binaries: see fuzz/CMakeLists.txt.
#
#   scripts/fuzz-smoke.sh                    # every target, TESSALY_FUZZ_SECONDS (default 15) each
#   scripts/fuzz-smoke.sh json5_reader       # some targets
#
# Build folder: TESSALY_FUZZ_BUILD_DIR (default build/fuzz). Seeds are written there by
# scripts/fuzz-seeds.mjs; inputs a run adds are kept in <build>/corpus/<target> for the next run.
set -euo pipefail
cd "$(dirname "$0")/.."

build=${TESSALY_FUZZ_BUILD_DIR:-build/fuzz}
seconds=${TESSALY_FUZZ_SECONDS:-15}
jobs=$(nproc 2>/dev/null || echo 2)

CC=${FUZZ_CC:-clang} CXX=${FUZZ_CXX:-clang++} cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DTESSALY_FUZZ=ON -DTESSALY_MODULE=OFF -DTESSALY_TESTS=OFF >/dev/null
cmake --build "$build" -j "$jobs"
node scripts/fuzz-seeds.mjs "$build/seeds"

targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
  for source in fuzz/*.cc; do
    name=$(basename "$source" .cc)
    targets+=("$name")
  done
fi

failed=0
for target in "${targets[@]}"; do
  binary="$build/fuzz/fuzz_$target"
  corpus="$build/corpus/$target"
  artifacts="$build/artifacts/$target/"
  mkdir -p "$corpus" "$artifacts"
  options=(-max_total_time="$seconds" -print_final_stats=1 -artifact_prefix="$artifacts")
  [ -f "fuzz/$target.dict" ] && options+=(-dict="fuzz/$target.dict")
  log="$build/smoke-$target.log"
  if "$binary" "${options[@]}" "$corpus" "$build/seeds/$target" >"$log" 2>&1; then
    runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log")
    echo "fuzz smoke: $target: ${runs:-?} executions in ${seconds}s, nothing found"
  else
    failed=1
    echo "fuzz smoke: $target FAILED (inputs in $artifacts):"
    grep -v -E '^#[0-9]+' "$log" | tail -n 60
  fi
done
exit $failed
