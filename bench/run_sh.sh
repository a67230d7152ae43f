#!/usr/bin/env bash
# Times a repeated main job (scripts/run.sh --clean, with its build done)
# against its peer, the stand-in host's own run of the same export: the
# command run.sh runs, with the same plug-in, document, script and
# Ostrelet world, an Ostrelet listening, and an empty output folder. The
# two are timed in turns, so both see the same load.
#
#   taskset -c 4,5 bench/run_sh.sh [runs]      (default 15 runs of each)
#
# Prints every pair, then the medians, the spread and the median ratio.
set -uo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
runs=${1:-15}
[[ "$runs" =~ ^[1-9][0-9]*$ ]] || { echo "usage: bench/run_sh.sh [runs]" >&2; exit 2; }

# The first run builds what is missing; its time is not counted.
./scripts/run.sh --clean > /dev/null 2>&1 || { echo "scripts/run.sh fails; run it alone to see why" >&2; exit 1; }

build=build-release
module="$root/$build/stage/Ostrel_CC2023/MacOS/Ostrel_CC2023.so"
host="$root/$build/tools/StandinHost"

# The peer's sandbox, made as run.sh makes its own.
sandbox=$(mktemp -d "${TMPDIR:-/tmp}/ostrel-run-bench.XXXXXX") || exit 1
ostrelet_pid=""
finish() {
  [ -n "$ostrelet_pid" ] && kill -TERM "$ostrelet_pid" 2>/dev/null && wait "$ostrelet_pid" 2>/dev/null
  rm -f /dev/shm/"runbench$$_"*
  rm -rf "$sandbox"
}
trap finish EXIT
mkdir -p "$sandbox/home" "$sandbox/temp" "$sandbox/run" "$sandbox/documents"
chmod 700 "$sandbox/run"
(
  export HOME="$sandbox/home" TMPDIR="$sandbox/temp" OSTREL_GLOBAL_TEMP="$sandbox/temp"
  export OSTREL_SHM_PREFIX="runbench$$_" XDG_RUNTIME_DIR="$sandbox/run" LANGUAGE=en OSTREL_LANGUAGES=en
  export QT_QPA_PLATFORM=offscreen
  "$build/tools/OstreletWorld" --ostrelet "Proof Desk" --build 637640 --guid MAIN-JOB-PROOF-DESK \
    $(sed 's/^/--setting /' data/main-job/settings.txt) > /dev/null || exit 1
  exec "$build/tools/PrinterProcessor" --log "$sandbox/ostrelet.log" > "$sandbox/ostrelet.out" 2>&1
) &
ostrelet_pid=$!
for _ in $(seq 1 1000); do
  [[ "$(< "$sandbox/ostrelet.out")" == READY\ * ]] 2>/dev/null && break
  sleep 0.01
done
[[ "$(< "$sandbox/ostrelet.out")" == READY\ * ]] || { echo "the test Ostrelet did not start" >&2; exit 1; }
cp data/main-job/Brochure.ini data/main-job/Brochure.indd "$sandbox/documents/"

now() { date +%s%N; }
host_alone() {
  rm -rf "$sandbox/temp/$(id -un)"
  local start end
  start=$(now)
  HOME="$sandbox/home" TMPDIR="$sandbox/temp" OSTREL_GLOBAL_TEMP="$sandbox/temp" \
    OSTREL_SHM_PREFIX="runbench$$_" XDG_RUNTIME_DIR="$sandbox/run" LANGUAGE=en OSTREL_LANGUAGES=en \
    QT_QPA_PLATFORM=offscreen \
    "$host" --plugin "$module" --document "$sandbox/documents/Brochure.ini" \
      --transcript "$sandbox/transcript.json" --timeout 120 --script data/main-job/export.script \
      > "$sandbox/host.out" 2>&1 || { cat "$sandbox/host.out" >&2; echo "the host's run failed" >&2; exit 1; }
  end=$(now)
  echo $(( (end - start) / 1000 ))
}
main_job() {
  local start end
  start=$(now)
  ./scripts/run.sh --clean > "$sandbox/run.out" 2>&1 || { cat "$sandbox/run.out" >&2; exit 1; }
  end=$(now)
  echo $(( (end - start) / 1000 ))
}

hosts=()
jobs=()
echo "run  host alone (ms)  run.sh (ms)  ratio"
for run in $(seq 1 "$runs"); do
  h=$(host_alone) || exit 1
  j=$(main_job) || exit 1
  hosts+=("$h")
  jobs+=("$j")
  awk -v r="$run" -v h="$h" -v j="$j" 'BEGIN { printf "%3d  %15.1f  %11.1f  %5.2f\n", r, h / 1000, j / 1000, j / h }'
done
grep -q "up to date" "$sandbox/run.out" || echo "(note: the last run.sh built something)"

median() { printf '%s\n' "$@" | sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
spread() { printf '%s\n' "$@" | sort -n | awk 'NR == 1 { lo = $1 } { hi = $1 } END { printf "%.1f-%.1f", lo / 1000, hi / 1000 }'; }
ratios=()
for i in "${!hosts[@]}"; do
  ratios+=("$(awk -v h="${hosts[$i]}" -v j="${jobs[$i]}" 'BEGIN { printf "%.4f", j / h }')")
done
mh=$(median "${hosts[@]}")
mj=$(median "${jobs[@]}")
awk -v h="$mh" -v j="$mj" -v hs="$(spread "${hosts[@]}")" -v js="$(spread "${jobs[@]}")" \
    -v r="$(median "${ratios[@]}")" -v rs="$(printf '%s\n' "${ratios[@]}" | sort -n | sed -n '1p;$p' | paste -sd-)" \
  'BEGIN {
     printf "median host alone %.1f ms (%s), median run.sh %.1f ms (%s)\n", h / 1000, hs, j / 1000, js
     printf "ratio of the medians %.2f; median of the pairs'\'' ratios %.2f (%s)\n", j / h, r, rs
   }'
