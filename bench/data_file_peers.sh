#!/usr/bin/env bash
# Times `sort -t$'\t' -k1,1 -s` on a generated register (1,000,000 entries
# unless told otherwise), in the C locale and in the default one, and our
# loading and saving of the very same file; prints our figures as ratios to
# sort's. Each figure is the best of three runs; CPU time (user + system) is
# printed beside wall time because the machine may be shared.
#   bench/data_file_peers.sh [build-dir] [rows]
set -euo pipefail

build=${1:-build}
rows=${2:-1000000}
generate="$build/bench/generate_register"
ours="$build/bench/data_file_bench"
for tool in "$generate" "$ours"; do
    [[ -x $tool ]] || { echo "missing $tool: build the targets generate_register and data_file_bench" >&2; exit 1; }
done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
default_locale=${LC_ALL:-${LC_COLLATE:-${LANG:-POSIX}}}

# best_of3 <command...>: prints "wall cpu" of the fastest of three runs.
best_of3() {
    local best_wall= best_cpu= t
    for _ in 1 2 3; do
        t=$( { TIMEFORMAT='%R %U %S'; time "$@" >/dev/null 2>&1; } 2>&1 )
        read -r wall user sys <<<"$t"
        cpu=$(awk -v u="$user" -v s="$sys" 'BEGIN { printf "%.3f", u + s }')
        if [[ -z $best_wall ]] || awk -v a="$wall" -v b="$best_wall" 'BEGIN { exit !(a < b) }'; then best_wall=$wall; fi
        if [[ -z $best_cpu ]] || awk -v a="$cpu" -v b="$best_cpu" 'BEGIN { exit !(a < b) }'; then best_cpu=$cpu; fi
    done
    echo "$best_wall $best_cpu"
}

# value <key> <file>: a key=value figure from our benchmark's output.
value() { sed -n "s/^$1=//p" "$2" | head -1; }

ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", (b > 0 ? a / b : 0) }'; }

for order in in-order shuffled; do
    file="$work/Scaddata-$order.dat"
    if [[ $order == shuffled ]]; then "$generate" "$file" "$rows" --shuffled; else "$generate" "$file" "$rows"; fi
    read -r c_wall c_cpu < <(best_of3 env LC_ALL=C sort -t$'\t' -k1,1 -s "$file")
    read -r d_wall d_cpu < <(best_of3 sort -t$'\t' -k1,1 -s "$file")

    # Our figures: best of three runs of the benchmark.
    for run in 1 2 3; do "$ours" --file "$file" --posts 100 >"$work/ours-$run.txt"; done
    best() { for run in 1 2 3; do value "$1" "$work/ours-$run.txt"; done | sort -g | head -1; }
    load_wall=$(best load_s); load_cpu=$(best load_cpu_s)
    save_wall=$(best save_s); save_cpu=$(best save_cpu_s)
    file_mb=$(value file_mb "$work/ours-1.txt")
    register_mb=$(value register_mb "$work/ours-1.txt")
    peak_mb=$(value peak_rss_mb "$work/ours-1.txt")

    echo "== $rows entries, $file_mb MB, rows $order =="
    printf '%-28s %8s %8s\n' "" "wall s" "cpu s"
    printf '%-28s %8s %8s\n' "sort, LC_ALL=C" "$c_wall" "$c_cpu"
    printf '%-28s %8s %8s\n' "sort, $default_locale" "$d_wall" "$d_cpu"
    printf '%-28s %8s %8s   x sort C: %s wall, %s cpu; x sort %s: %s wall, %s cpu\n' "LoadDataFile" \
        "$load_wall" "$load_cpu" "$(ratio "$load_wall" "$c_wall")" "$(ratio "$load_cpu" "$c_cpu")" \
        "$default_locale" "$(ratio "$load_wall" "$d_wall")" "$(ratio "$load_cpu" "$d_cpu")"
    printf '%-28s %8s %8s   x sort C: %s wall, %s cpu; x sort %s: %s wall, %s cpu\n' "SaveDataFile" \
        "$save_wall" "$save_cpu" "$(ratio "$save_wall" "$c_wall")" "$(ratio "$save_cpu" "$c_cpu")" \
        "$default_locale" "$(ratio "$save_wall" "$d_wall")" "$(ratio "$save_cpu" "$d_cpu")"
    echo "register in memory: $register_mb MB = $(ratio "$register_mb" "$file_mb") x the file; peak RSS $peak_mb MB"
    echo "posting one row: $(best post_cpu_ms) ms cpu; moving an edited row: $(best edit_move_cpu_ms) ms cpu;" \
         "first key lookup (builds the index): $(best locate_first_cpu_ms) ms cpu"
    echo
done
