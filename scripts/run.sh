#!/usr/bin/env bash
# The main job: exports the sample document (data/main-job) to PDF through
# the stand-in host, the plug-in module and its export dialog, and hands it
# to a stand-in Ostrelet, all inside a fresh sandbox folder.
#
#   ./scripts/run.sh [--show] [--clean] [--help]
#
# Prints where the PDF went (with pdfinfo, its boxes and qpdf --check), what the
# Ostrelet received and where the host's transcript is. Any failure ends
# with "MAIN JOB FAILED: <reason>" and a nonzero exit status.
set -uo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)

usage() {
  cat <<'USAGE'
usage: ./scripts/run.sh [--show] [--clean] [--help]

Exports data/main-job/Brochure.ini to PDF through the stand-in host and the
plug-in, and hands it to a test Ostrelet, in a fresh sandbox folder under
$TMPDIR (else /tmp).

  --show   show the export dialog to a person (needs a display: DISPLAY or
           WAYLAND_DISPLAY) instead of answering it from
           data/main-job/export.script
  --clean  remove the sandbox folder when the job succeeded (it is kept
           otherwise, with the PDF, the transcript and the logs in it)
  --help   this text

CMAKE_BUILD_PARALLEL_LEVEL limits the build's jobs. A repeated run skips
what is done: the package check while the installed packages are unchanged,
the configure step once build-release exists.
USAGE
}

show=0
keep=1
for argument in "$@"; do
  case "$argument" in
    --show) show=1 ;;
    --clean) keep=0 ;;
    --help|-h) usage; exit 0 ;;
    *) echo "run.sh: unknown switch $argument" >&2; usage >&2; exit 2 ;;
  esac
done

sandbox=""
ostrelet_pid=""
fail() {
  echo "MAIN JOB FAILED: $*" >&2
  [ -n "$sandbox" ] && echo "(the sandbox stays for a look: $sandbox)" >&2
  keep=1
  exit 1
}
cleanup() {
  if [ -n "$ostrelet_pid" ] && kill -0 "$ostrelet_pid" 2>/dev/null; then
    kill -TERM "$ostrelet_pid" 2>/dev/null
    wait "$ostrelet_pid" 2>/dev/null
  fi
  # Shared-memory objects of this run's own prefix that a killed process
  # could not remove.
  if [ -n "${OSTREL_SHM_PREFIX:-}" ]; then
    rm -f /dev/shm/"$OSTREL_SHM_PREFIX"*
  fi
  if [ -n "$sandbox" ] && [ "$keep" -eq 0 ]; then
    rm -rf "$sandbox"
  fi
}
trap cleanup EXIT
trap 'fail "interrupted"' INT TERM

if [ "$show" -eq 1 ] && [ -z "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
  fail "--show needs a display (DISPLAY or WAYLAND_DISPLAY)"
fi

./scripts/setup.sh || fail "the Debian packages could not be installed"

build=build-release
echo "== Building the optimised tree ($build)"
# A configured tree configures itself again when a CMakeLists.txt changes.
if [ ! -f "$build/build.ninja" ] || [ ! -f "$build/CMakeCache.txt" ]; then
  cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DOSTREL_SANITIZE=OFF \
        -DOSTREL_BUILD_TESTS=OFF > "$build.configure.log" 2>&1 \
    || { cat "$build.configure.log" >&2; fail "cmake could not configure $build"; }
  rm -f "$build.configure.log"
fi
# The tree is Ninja's: calling it directly spares a second of cmake's start
# on a build with nothing to do.
ninja -C "$build" -j "${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc 2>/dev/null || echo 2)}" \
      Ostrel_CC2023 StandinHost PrinterProcessor OstreletWorld | grep -v '^ninja: \(Entering directory\|no work to do\)' \
  || [ "${PIPESTATUS[0]}" -eq 0 ] || fail "the build failed"

module="$root/$build/stage/Ostrel_CC2023/MacOS/Ostrel_CC2023.so"
host="$root/$build/tools/StandinHost"
printer_processor="$root/$build/tools/PrinterProcessor"
world="$root/$build/tools/OstreletWorld"
for program in "$module" "$host" "$printer_processor" "$world"; do
  [ -e "$program" ] || fail "the build made no $program"
done

# The sandbox: the user's folders, the root temporary folder (where the
# exports go), the runtime folder and the shared-memory names are its own.
sandbox=$(mktemp -d "${TMPDIR:-/tmp}/ostrel-main-job.XXXXXX") || fail "no sandbox folder"
mkdir -p "$sandbox/home" "$sandbox/temp" "$sandbox/run" "$sandbox/documents"
chmod 700 "$sandbox/run"
export HOME="$sandbox/home"
export TMPDIR="$sandbox/temp"
export OSTREL_GLOBAL_TEMP="$sandbox/temp"
export OSTREL_SHM_PREFIX="mainjob$$_"
export XDG_RUNTIME_DIR="$sandbox/run"
export LANGUAGE=en
export OSTREL_LANGUAGES=en
if [ "$show" -eq 0 ]; then
  export QT_QPA_PLATFORM=offscreen
fi
echo "== Sandbox: $sandbox"

ostrelet="Proof Desk"
# The sample Ostrelet asks for a 9 pt bleed and printer's marks.
"$world" --ostrelet "$ostrelet" --build 637640 --guid MAIN-JOB-PROOF-DESK $(sed 's/^/--setting /' "$root/data/main-job/settings.txt") > "$sandbox/world.txt" \
  || fail "the Ostrelet world could not be built"

"$printer_processor" --log "$sandbox/ostrelet.log" > "$sandbox/ostrelet.out" 2>&1 &
ostrelet_pid=$!
# READY comes within milliseconds: look in short steps, for at most 10 s.
ready=""
for _ in $(seq 1 1000); do
  ready=$(< "$sandbox/ostrelet.out")
  [[ "$ready" == READY\ * ]] && break
  kill -0 "$ostrelet_pid" 2>/dev/null || fail "the test Ostrelet ended before it listened: $ready"
  sleep 0.01
done
[[ "$ready" == READY\ * ]] || fail "the test Ostrelet did not start listening"
echo "== Test Ostrelet \"$ostrelet\" listening (PrinterProcessor, pid $ostrelet_pid)"

cp "$root"/data/main-job/Brochure.ini "$root"/data/main-job/Brochure.indd "$sandbox/documents/"
transcript="$sandbox/transcript.json"
host_arguments=(--plugin "$module" --document "$sandbox/documents/Brochure.ini" --transcript "$transcript" --timeout 120)
if [ "$show" -eq 1 ]; then
  host_arguments+=(--show)
else
  host_arguments+=(--script "$root/data/main-job/export.script")
fi
echo "== Exporting Brochure.indd through the stand-in host"
"$host" "${host_arguments[@]}" > "$sandbox/host.out" 2>&1
host_status=$?
cat "$sandbox/host.out"
# The host's exit status says how the export ended (StandinHost --help).
case "$host_status" in
  0) ;;
  2) fail "the plug-in's action component could not be made (transcript: $transcript)" ;;
  3) fail "the export did not run as the script says: the dialog did not come up, a step was left over or the watchdog had to end it (transcript: $transcript)" ;;
  4) fail "the export was cancelled (transcript: $transcript)" ;;
  5) fail "the plug-in reported an error (above; transcript: $transcript)" ;;
  *) fail "the stand-in host ended with status $host_status (transcript: $transcript)" ;;
esac

logon=$(id -un)
pdf="$OSTREL_GLOBAL_TEMP/$logon/$ostrelet/Brochure.pdf"
[ -f "$pdf" ] || fail "no PDF at $pdf"

# The Ostrelet takes the job on its next tick; give it a moment (short
# steps, at most 5 s), then let it end.
for _ in $(seq 1 500); do
  [ -s "$sandbox/ostrelet.log" ] && [[ "$(< "$sandbox/ostrelet.log")" == @(145*|*$'\n'145*) ]] && break
  sleep 0.01
done
kill -TERM "$ostrelet_pid" 2>/dev/null
wait "$ostrelet_pid" 2>/dev/null
ostrelet_pid=""
grep -q '^145' "$sandbox/ostrelet.log" 2>/dev/null || fail "the Ostrelet received no job record"
# The job must name the PDF and be one the Ostrelet accepts.
PDF="$pdf" awk -F '\t' '$1 == "145" && $4 == ENVIRON["PDF"] && $9 == "valid" { found = 1 } END { exit !found }' \
    "$sandbox/ostrelet.log" \
  || fail "the Ostrelet received no valid job record for $pdf: $(grep '^145' "$sandbox/ostrelet.log" | tr '\t' '|')"

echo
echo "== The PDF: $pdf"
pdfinfo "$pdf" || fail "pdfinfo cannot read the PDF"
qpdf --check "$pdf" || fail "qpdf finds the PDF damaged"
pages=$(pdfinfo "$pdf" | sed -n 's/^Pages: *//p')
[ "$pages" = "4" ] || fail "the PDF has $pages pages, not 4"
echo "-- Boxes of every page (left bottom right top, in points):"
pdfinfo -box -f 1 -l "$pages" "$pdf" | grep -E '^Page +[0-9]+ (MediaBox|BleedBox|TrimBox):' \
  || fail "pdfinfo shows no boxes"
# The Ostrelet's bleed and marks: the bleed box beyond the trim box, the
# media beyond the bleed box, on every page.
pdfinfo -box -f 1 -l "$pages" "$pdf" | awk '
  $3 == "MediaBox:" { media[$2] = $4 " " $5 " " $6 " " $7 }
  $3 == "BleedBox:" { bleed[$2] = $4 " " $5 " " $6 " " $7; bl[$2] = $4; bb[$2] = $5; br[$2] = $6; bt[$2] = $7 }
  $3 == "TrimBox:"  { tl[$2] = $4; tb[$2] = $5; tr[$2] = $6; tt[$2] = $7 }
  END {
    for (page in tl) {
      if (!(bl[page] < tl[page] && bb[page] < tb[page] && br[page] > tr[page] && bt[page] > tt[page])) exit 1
      if (media[page] == bleed[page]) exit 1
      pages++
    }
    exit pages == 0
  }' || fail "the PDF's boxes show no bleed or no room for the marks"
echo "-- Page texts:"
pdftotext -layout "$pdf" - | grep -v '^\s*$' || fail "pdftotext cannot read the PDF"

echo
echo "== What the Ostrelet received (type, sender, user, file, Ostrelet, port, copies, printer, validity, record):"
grep '^145' "$sandbox/ostrelet.log" | tr '\t' '|'
echo
echo "== Transcript of the host: $transcript"
if [ "$keep" -eq 1 ]; then
  echo "(the sandbox stays: $sandbox)"
else
  echo "(the sandbox is removed now)"
fi
echo "MAIN JOB DONE"
