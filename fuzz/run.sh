#!/bin/sh
# Runs the fuzz targets of a build tree.
#   fuzz/run.sh BUILD regress            every target over its corpus once (exit 1 on any failure)
#   fuzz/run.sh BUILD fuzz SECONDS [T..]  each target (or those named) fuzzed for SECONDS from its
#                                         corpus; new inputs kept in BUILD/fuzz/corpus/NAME/ (the
#                                         repository's corpus stays small), a crash saved as
#                                         BUILD/fuzz/NAME-crash-*; prints executions and coverage
#   FUZZ_RUNS=N stops a target after N executions when that comes first.
set -u
build=$1 mode=$2
top=$(cd "$(dirname "$0")/.." && pwd)
bin="$build/fuzz"
shift 2
seconds=60
if [ "$mode" = fuzz ]; then seconds=$1; shift; fi
targets="$*"
[ -n "$targets" ] || targets=$(cd "$bin" && ls fuzz_* | sed 's/^fuzz_//')
status=0
for t in $targets; do
  corpus="$top/fuzz/corpus/$t"
  dict=""
  [ -f "$top/fuzz/dict/$t.dict" ] && dict="-dict=$top/fuzz/dict/$t.dict"
  log="$build/fuzz/$t.log"
  if [ "$mode" = regress ]; then
    if "$bin/fuzz_$t" "$corpus"/* >"$log" 2>&1; then
      echo "fuzz $t: $(grep -c '^Executed' "$log") inputs of its corpus passed"
    else
      echo "fuzz $t: FAILED on its corpus (see $log)"; tail -n 30 "$log"; status=1
    fi
  else
    work="$bin/corpus/$t"
    mkdir -p "$work"
    "$bin/fuzz_$t" "$work" "$corpus" $dict -max_total_time="$seconds" -runs="${FUZZ_RUNS:--1}" \
      -print_final_stats=1 -artifact_prefix="$bin/$t-" -timeout=10 -rss_limit_mb=2048 >"$log" 2>&1
    rc=$?
    runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -n 1)
    last=$(grep -E '^#[0-9]+' "$log" | tail -n 1)
    cov=$(echo "$last" | sed -n 's/.*cov: \([0-9]*\).*/\1/p')
    ft=$(echo "$last" | sed -n 's/.*ft: \([0-9]*\).*/\1/p')
    files=$(ls "$work" "$corpus" | grep -vc -e '^$' -e ':$')
    if [ $rc -eq 0 ]; then
      echo "fuzz $t: ${runs:-?} executions, cov ${cov:-?} ft ${ft:-?}, corpus $files files"
    else
      echo "fuzz $t: CRASH after ${runs:-?} executions (see $log; the input is $bin/$t-crash-*)"; status=1
    fi
  fi
done
exit $status
