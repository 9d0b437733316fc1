#!/usr/bin/env bash
# Plays every level of a range on its own, each in a fresh process with a fresh data folder, for
# a few seeds, with the autoplayer reacting like a person, and reports what the climb took.
#
#   tools/climb_check.sh [-b BINARY] [-l FIRST-LAST] [-s "SEED SEED ..."] [-r REACTION] [-j JOBS] [-o FILE]
#
# Defaults: build/zellik, levels 1-100, seeds 1 2 3, reaction 0.25 s, 4 jobs; -o keeps every
# run's JSON line and summary in FILE. Exits 1 when any level was not completed (within the 600
# simulated seconds a level is given).
set -euo pipefail

bin=build/zellik
levels=1-100
seeds="1 2 3"
reaction=0.25
jobs=4
keep=
while getopts "b:l:s:r:j:o:" opt; do
    case $opt in
        b) bin=$OPTARG ;;
        l) levels=$OPTARG ;;
        s) seeds=$OPTARG ;;
        r) reaction=$OPTARG ;;
        j) jobs=$OPTARG ;;
        o) keep=$OPTARG ;;
        *) sed -n '2,10p' "$0"; exit 2 ;;
    esac
done
bin=$(realpath "$bin")
first=${levels%-*}
last=${levels#*-}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# One level: its JSON line, then its summary line (played and falling seconds) from stderr.
one() {
    local seed=$1 level=$2 dir
    dir=$(mktemp -d "$work/run.XXXXXX")
    "$BIN" --headless --autoplay --levels "$level-$level" --seed "$seed" --bot-reaction "$REACTION" \
        --data-dir "$dir" >"$dir/out" 2>"$dir/err" || true
    printf '%s\t%s\t%s\t%s\n' "$seed" "$level" "$(head -n1 "$dir/out")" "$(grep '^climb:' "$dir/err" | tail -n1)"
    rm -rf "$dir"
}
export -f one
export BIN=$bin REACTION=$reaction work

for seed in $seeds; do
    for level in $(seq "$first" "$last"); do echo "$seed $level"; done
done | xargs -P "$jobs" -n 2 bash -c 'one "$@"' _ >"$work/all"

[ -n "$keep" ] && cp "$work/all" "$keep"
# The completed levels' times, sorted, for the median.
grep '"completed":true' "$work/all" | sed 's/.*"seconds":\([-0-9.e+]*\).*/\1/' | sort -g >"$work/secs"
median=$(awk '{ v[NR] = $1 } END { if (NR == 0) print 0; else if (NR % 2) print v[(NR + 1) / 2]; else print (v[NR / 2] + v[NR / 2 + 1]) / 2 }' "$work/secs")
sort -n -k1,1 -k2,2 "$work/all" | awk -F'\t' -v median="$median" '
    function num(s, key,   m) { if (match(s, "\"" key "\":[-0-9.e+]+")) { m = substr(s, RSTART, RLENGTH); sub(/^[^:]*:/, "", m); return m + 0 } return -1 }
    {
        runs++
        if ($3 ~ /"completed":true/) {
            done++
            s = num($3, "seconds")
            if (s > longest) { longest = s; where = "level " $2 " seed " $1 }
            if (num($3, "spent") <= 0) nospent = nospent " " $2 "/" $1
        } else {
            failed = failed " " $2 "/" $1
        }
        # "falling P% of T s" from the summary line
        if (match($4, /falling [0-9.]+% of [0-9.]+ s/)) {
            split(substr($4, RSTART, RLENGTH), f, /[ %]+/); played += f[4]; fallen += f[2] * f[4] / 100
        }
    }
    END {
        printf "runs %d, completed %d\n", runs, done
        printf "seconds (release to tube, simulated): median %.2f, longest %.2f (%s)\n", median, longest, where
        printf "falling: %.1f%% of %.1f simulated seconds played\n", (played > 0 ? 100 * fallen / played : 0), played
        if (nospent != "") printf "no sign spent (level/seed):%s\n", nospent
        if (failed != "") { printf "not completed (level/seed):%s\n", failed; exit 1 }
    }'
