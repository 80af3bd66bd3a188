#!/bin/sh
# run-fuzzer.sh <harness> <seconds> [libFuzzer flags and seed folders...]
# Runs a libFuzzer harness for a while from the seeds. New inputs go to a scratch folder, so
# the committed corpus stays as it is. Any crash, leak, time-out or out-of-memory fails.
set -u
harness=$1; seconds=$2; shift 2
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
"$harness" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -malloc_limit_mb=512 \
  -print_final_stats=1 -artifact_prefix="$(basename "$harness")-" "$scratch" "$@"
