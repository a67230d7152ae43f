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
# A repeated run is mostly the export itself: the script starts no program
# it can do without (no dirname, seq, sleep, cat, sed, grep or tr).
case "$0" in
  */*) cd "${0%/*}/.." ;;
  *) cd .. ;;
esac || exit 1
root=$PWD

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
the configure step once build-release exists, and the build while nothing
in the source tree changed since the last good build (build-release/.run-built;
remove it to have the build checked anyway).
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
    local leftovers=(/dev/shm/"$OSTREL_SHM_PREFIX"*)
    [ -e "${leftovers[0]}" ] && rm -f "${leftovers[@]}"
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
module="$root/$build/stage/Ostrel_CC2023/MacOS/Ostrel_CC2023.so"
host="$root/$build/tools/StandinHost"
printer_processor="$root/$build/tools/PrinterProcessor"
world="$root/$build/tools/OstreletWorld"
# Written when the last build succeeded, with the time the build began: a
# build is needed while anything in the source tree (a folder too, so an
# added, removed or renamed file counts), the build tree's own rules or the
# installed packages are newer, or a program is missing. Only then are
# cmake and ninja asked: their check alone takes longer than the export.
built_stamp="$build/.run-built"
build_needed() {
  [ -f "$built_stamp" ] || return 0
  local program
  for program in "$module" "$host" "$printer_processor" "$world"; do
    [ -e "$program" ] || return 0
  done
  [ "$build/build.ninja" -nt "$built_stamp" ] || [ "$build/CMakeCache.txt" -nt "$built_stamp" ] \
    || [ /var/lib/dpkg/status -nt "$built_stamp" ] && return 0
  [ -n "$(find . \( -path ./.git -o -path './build*' \) -prune -o -newer "$built_stamp" -print -quit)" ]
}
if build_needed; then
  echo "== Building the optimised tree ($build)"
  rm -f "$built_stamp"
  # A configured tree configures itself again when a CMakeLists.txt changes.
  if [ ! -f "$build/build.ninja" ] || [ ! -f "$build/CMakeCache.txt" ]; then
    cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DOSTREL_SANITIZE=OFF \
          -DOSTREL_BUILD_TESTS=OFF > "$build.configure.log" 2>&1 \
      || { cat "$build.configure.log" >&2; fail "cmake could not configure $build"; }
    rm -f "$build.configure.log"
  fi
  # The stamp's time is taken before the build, a second early: a file
  # changed while the build runs (or within the file system's clock step of
  # its start) is newer than the stamp and builds again next time.
  touch -d '1 second ago' "$built_stamp.new" || fail "cannot write $built_stamp.new"
  # The tree is Ninja's: calling it directly spares a second of cmake's start
  # on a build with nothing to do.
  ninja -C "$build" -j "${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc 2>/dev/null || echo 2)}" \
        Ostrel_CC2023 StandinHost PrinterProcessor OstreletWorld | grep -v '^ninja: \(Entering directory\|no work to do\)' \
    || [ "${PIPESTATUS[0]}" -eq 0 ] || { rm -f "$built_stamp.new"; fail "the build failed"; }
  mv -f "$built_stamp.new" "$built_stamp"
else
  echo "== The optimised tree ($build) is up to date"
fi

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
# Naps without a program: a read that times out on a pipe nobody writes to.
exec {nap_fd}<> <(:)
nap() { read -r -t 0.005 -u "$nap_fd" _; }

# The test Ostrelet starts listening while the world is built: the two
# share nothing. It takes a job record on its next tick, every 5 ms.
"$printer_processor" --log "$sandbox/ostrelet.log" --tick-ms 5 > "$sandbox/ostrelet.out" 2>&1 &
ostrelet_pid=$!

# The sample Ostrelet asks for a 9 pt bleed and printer's marks.
mapfile -t settings < "$root/data/main-job/settings.txt"
world_arguments=(--ostrelet "$ostrelet" --build 637640 --guid MAIN-JOB-PROOF-DESK)
for setting in "${settings[@]}"; do
  [ -n "$setting" ] && world_arguments+=(--setting "$setting")
done
"$world" "${world_arguments[@]}" > "$sandbox/world.txt" || fail "the Ostrelet world could not be built"
cp "$root"/data/main-job/Brochure.ini "$root"/data/main-job/Brochure.indd "$sandbox/documents/"
# READY comes within milliseconds: look in short steps, for at most 10 s.
ready=""
for ((step = 0; step < 2000; ++step)); do
  read -r ready < "$sandbox/ostrelet.out"
  [[ "$ready" == READY\ * ]] && break
  kill -0 "$ostrelet_pid" 2>/dev/null || fail "the test Ostrelet ended before it listened: $ready"
  nap
done
[[ "$ready" == READY\ * ]] || fail "the test Ostrelet did not start listening"
echo "== Test Ostrelet \"$ostrelet\" listening (PrinterProcessor, pid $ostrelet_pid)"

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
mapfile -t lines < "$sandbox/host.out"
[ "${#lines[@]}" -gt 0 ] && printf '%s\n' "${lines[@]}"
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

# The job records in the Ostrelet's log (fields as PrinterProcessor --help
# gives them), shown with | between the fields; `valid_job` when one names
# the PDF and is one the Ostrelet accepts.
jobs=()
valid_job=0
read_jobs() {
  jobs=()
  valid_job=0
  [ -f "$sandbox/ostrelet.log" ] || return 0
  local line fields
  while IFS= read -r line; do
    [[ "$line" == 145$'\t'* ]] || continue
    # A TAB is white space to `read`, which would merge empty fields.
    IFS=$'\x1f' read -r -a fields <<< "${line//$'\t'/$'\x1f'}"
    jobs+=("${line//$'\t'/|}")
    [ "${fields[3]:-}" == "$pdf" ] && [ "${fields[8]:-}" == "valid" ] && valid_job=1
  done < "$sandbox/ostrelet.log"
}
# The Ostrelet takes the job on its next tick; give it a moment (short
# steps, at most 5 s), then let it end.
for ((step = 0; step < 1000; ++step)); do
  read_jobs
  [ "${#jobs[@]}" -gt 0 ] && break
  nap
done
kill -TERM "$ostrelet_pid" 2>/dev/null
wait "$ostrelet_pid" 2>/dev/null
ostrelet_pid=""
read_jobs
[ "${#jobs[@]}" -gt 0 ] || fail "the Ostrelet received no job record"
# The job must name the PDF and be one the Ostrelet accepts.
[ "$valid_job" -eq 1 ] || fail "the Ostrelet received no valid job record for $pdf: ${jobs[*]}"

echo
echo "== The PDF: $pdf"
# The three readers look at the PDF at once; each one's status is checked.
pdfinfo -box -f 1 -l 99999 "$pdf" > "$sandbox/pdfinfo.txt" 2> "$sandbox/pdfinfo.err" &
pdfinfo_pid=$!
qpdf --check "$pdf" > "$sandbox/qpdf.txt" 2>&1 &
qpdf_pid=$!
pdftotext -layout "$pdf" "$sandbox/pages.txt" 2> "$sandbox/pdftotext.err" &
pdftotext_pid=$!
wait "$pdfinfo_pid"; pdfinfo_status=$?
wait "$qpdf_pid"; qpdf_status=$?
wait "$pdftotext_pid"; pdftotext_status=$?
mapfile -t lines < "$sandbox/qpdf.txt"
[ "${#lines[@]}" -gt 0 ] && printf '%s\n' "${lines[@]}"
[ "$pdfinfo_status" -eq 0 ] || fail "pdfinfo cannot read the PDF: $(< "$sandbox/pdfinfo.err")"
[ "$qpdf_status" -eq 0 ] || fail "qpdf finds the PDF damaged"
[ "$pdftotext_status" -eq 0 ] || fail "pdftotext cannot read the PDF: $(< "$sandbox/pdftotext.err")"
# pdfinfo's facts, every page's boxes and the page texts; the Ostrelet's
# bleed and marks: on every page the bleed box beyond the trim box and the
# media beyond the bleed box.
awk -v pdfinfo="$sandbox/pdfinfo.txt" '
  function check(   page, boxed, line) {
    checked = 1
    if (pages != 4) return "the PDF has " pages " pages, not 4"
    print "-- Boxes of every page (left bottom right top, in points):"
    for (line = 1; line <= boxLines; ++line) print boxes[line]
    for (page in tl) {
      if (!(bl[page] < tl[page] && bb[page] < tb[page] && br[page] > tr[page] && bt[page] > tt[page]) \
          || media[page] == bleed[page])
        return "the PDF'"'"'s boxes show no bleed or no room for the marks"
      boxed++
    }
    if (boxed != pages) return "pdfinfo shows no boxes"
    print "-- Page texts:"
    return ""
  }
  FILENAME == pdfinfo && $1 == "Page" && $2 ~ /^[0-9]+$/ {
    if ($3 ~ /^(MediaBox|BleedBox|TrimBox):$/) boxes[++boxLines] = $0
    if ($3 == "MediaBox:") media[$2] = $4 " " $5 " " $6 " " $7
    if ($3 == "BleedBox:") { bleed[$2] = $4 " " $5 " " $6 " " $7; bl[$2] = $4; bb[$2] = $5; br[$2] = $6; bt[$2] = $7 }
    if ($3 == "TrimBox:") { tl[$2] = $4; tb[$2] = $5; tr[$2] = $6; tt[$2] = $7 }
    next
  }
  FILENAME == pdfinfo {
    print
    if ($1 == "Pages:") pages = $2 + 0
    next
  }
  !checked { problem = check(); if (problem != "") exit 1 }
  /[^[:space:]]/ { print; texts++ }
  END {
    if (!checked && problem == "") problem = check()
    if (problem == "" && !texts) problem = "pdftotext finds no text in the PDF"
    if (problem != "") { print problem > "/dev/stderr"; exit 1 }
  }
' "$sandbox/pdfinfo.txt" "$sandbox/pages.txt" 2> "$sandbox/check.txt" \
  || { mapfile -t lines < "$sandbox/check.txt"; fail "${lines[*]:-the PDF could not be checked}"; }

echo
echo "== What the Ostrelet received (type, sender, user, file, Ostrelet, port, copies, printer, validity, record):"
printf '%s\n' "${jobs[@]}"
echo
echo "== Transcript of the host: $transcript"
if [ "$keep" -eq 1 ]; then
  echo "(the sandbox stays: $sandbox)"
else
  echo "(the sandbox is removed now)"
fi
echo "MAIN JOB DONE"
