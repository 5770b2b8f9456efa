#!/usr/bin/env bash
# Builds the fuzz targets of the six readers (clang 19, libFuzzer, address and undefined-behaviour
# sanitizers), replays the committed crash inputs, then fuzzes every target from the seed corpus.
# Fails if any target crashes, trips a sanitizer, leaks, hangs or allocates too much.
#
#   bash scripts/fuzz.sh                bounded runs, about a minute in all on two cores
#   bash scripts/fuzz.sh long [SECONDS] all six targets at once for SECONDS (default 3600), their
#                                       corpora kept in build/fuzz/long/corpus for the next long run
#
# Needs Debian's clang-19 and libclang-rt-19-dev. Logs go to build/fuzz/<mode>/logs; a crash
# leaves its input in build/fuzz/<mode>/crashes;
# once the fault is fixed, commit that input to fuzz/regressions/<target>/ so that it is replayed.
set -euo pipefail
cd "$(dirname "$0")/.."

mode=${1:-bounded}
long_seconds=${2:-3600}
if [[ $mode != bounded && $mode != long ]]; then
  echo "usage: $0 [long [SECONDS]]" >&2
  exit 2
fi
if ! command -v clang++-19 >/dev/null; then
  echo "clang++-19 not found: install the Debian packages clang-19 and libclang-rt-19-dev" >&2
  exit 1
fi

source scripts/build-env.sh
build_dir=build/fuzz
cmake --preset fuzz >/dev/null
cmake --build --preset fuzz

# Target, longest input (about twice its genuine seed, whose numbers are what the documents the
# system writes hold) and runs of the bounded mode (each about ten seconds on a quiet core; the
# exerciser's work per input sets the rate, so the runs follow it when it grows).
targets=(
  "ciphertext_json        8192 120000"
  "ciphertext_binary      4096 12000"
  "public_context_json   36000 60000"
  "public_context_binary 14000 8000"
  "secret_context_json   26000 45000"
  "secret_context_binary 11000 6000"
)

# Each mode has its own folder, so that a bounded run never disturbs a long one.
work=$build_dir/$mode
seeds=$work/seeds
logs=$work/logs
crashes=$work/crashes
rm -rf "$seeds" "$logs"
mkdir -p "$logs" "$crashes"
"$build_dir/fuzz/make_seeds" "$seeds"

# One input slower than -timeout seconds is a hang; one allocation over -malloc_limit_mb, or a
# process over -rss_limit_mb, is a huge allocation. Genuine documents take milliseconds and
# kilobytes, so both limits leave a wide margin even on a loaded machine.
common=(-timeout=20 -rss_limit_mb=1024 -malloc_limit_mb=256 -print_final_stats=1)

# Replays the target's committed crash inputs, then fuzzes it; writes its status beside its log.
fuzz_one() {
  local target=$1 max_len=$2 runs=$3
  local binary=$build_dir/fuzz/${target}_fuzzer log=$logs/$target.log
  local corpus=$work/corpus/$target limit dictionary=()
  if [[ $target == *_json ]]; then dictionary=(-dict=fuzz/json.dict); fi
  if [[ $mode == long ]]; then
    limit=(-max_total_time="$long_seconds")
  else
    rm -rf "$corpus"
    limit=(-runs="$runs")
  fi
  mkdir -p "$corpus"
  local status=0
  local regressions=(fuzz/regressions/"$target"/*)
  if [[ -e ${regressions[0]} ]]; then
    "$binary" "${common[@]}" "${regressions[@]}" >"$log" 2>&1 || status=$?
  fi
  if ((status == 0)); then
    "$binary" "${common[@]}" "${limit[@]}" "${dictionary[@]}" -max_len="$max_len" \
      -artifact_prefix="$crashes/$target-" "$corpus" "$seeds/$target" >>"$log" 2>&1 || status=$?
  fi
  echo "$status" >"$logs/$target.status"
}

parallel=2
if [[ $mode == long ]]; then parallel=${#targets[@]}; fi
for row in "${targets[@]}"; do
  while (($(jobs -rp | wc -l) >= parallel)); do wait -n || true; done
  # shellcheck disable=SC2086  # the row splits into the three arguments on purpose
  fuzz_one $row &
done
wait

failed=0
total=0
for row in "${targets[@]}"; do
  target=${row%% *}
  status=$(cat "$logs/$target.status")
  executed=$(sed -n 's/^stat::number_of_executed_units: *//p' "$logs/$target.log" | tail -1)
  speed=$(sed -n 's/^stat::average_exec_per_sec: *//p' "$logs/$target.log" | tail -1)
  total=$((total + ${executed:-0}))
  if [[ $status == 0 ]]; then
    printf '%-22s ok      %10s runs %7s exec/s\n' "$target" "${executed:-?}" "${speed:-?}"
  else
    failed=1
    printf '%-22s FAILED  (status %s) log: %s\n' "$target" "$status" "$logs/$target.log"
    tail -n 40 "$logs/$target.log"
  fi
done
echo "$total runs in all"
if ((failed)); then
  echo "crash inputs are in $crashes" >&2
  exit 1
fi
