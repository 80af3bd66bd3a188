#!/bin/sh
# run-fuzzer.sh <harness> <seconds> [seed folders...]
# Runs a libFuzzer harness for a while from the seeds, with the dictionary of its format when
# there is one (fuzz/<name>.dict for the harness fuzz_<name>). New inputs go to a scratch folder,
# so the committed corpus stays as it is. Any crash, leak, time-out or out-of-memory fails.
set -u
harness=$1; seconds=$2; shift 2
name=$(basename "$harness")
dictionary="$(dirname "$0")/${name#fuzz_}.dict"
dictionary_option=""
[ -f "$dictionary" ] && dictionary_option="-dict=$dictionary"
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
# shellcheck disable=SC2086  # the option is empty or one word
"$harness" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -malloc_limit_mb=512 \
  -print_final_stats=1 -artifact_prefix="$name-" $dictionary_option "$scratch" "$@"
