#!/usr/bin/env bash
# Every benchmark of the program on generated registers, beside peers run on
# the very same file in the same run, with our figures as ratios to the peer
# doing the closest job. Figures are processor seconds (user + system) of the
# best of three runs, because the machine may be shared; wall seconds are
# printed beside them.
#
#   bash bench/peers.sh [rows ...]        (default: 10000 100000 1000000)
#
# SCAD_BENCH_BUILD: the build to measure (default build-bench; an existing
# build is used as configured, with its benchmarks turned on).
# SCAD_BENCH_BEFORE: a build of another revision (say main's): the load, the
# memory of the loaded register and the start-up are measured for it too, in
# the same run, turn about with ours, and shown beside ours.
# SCAD_BENCH_ONLY=register: only those (load, save, memory, start-up).
# SCAD_BENCH_DISPLAY: the virtual display of the start-up (default :77).
#
# Peers, each in its fastest form: `LC_ALL=C sort -t$'\t' -k1,1 -s` (load,
# save), `cat` of the file to /dev/null (the floor: reading the bytes and
# nothing else), Python's csv reader (load), sqlite3 importing the TAB file
# (load), LibreOffice Calc converting the rows to HTML (the HTML export, and
# its page in the browser; only when soffice is installed). The exported page
# is opened in headless Chromium (bench/page_paint.py) at $SCAD_BROWSER_ROWS
# rows (default 20000), and for its first paint only at
# $SCAD_BROWSER_BIG_ROWS (default 200000: a browser takes minutes to load
# such a page whole).
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
root=$(dirname "$here")
build=${SCAD_BENCH_BUILD:-$root/build-bench}
sizes=("$@")
[[ ${#sizes[@]} -gt 0 ]] || sizes=(10000 100000 1000000)

before=${SCAD_BENCH_BEFORE:-}
only=${SCAD_BENCH_ONLY:-all}
if [[ -f $build/CMakeCache.txt ]]; then
    cmake -B "$build" -DSCAD_BENCH=ON >/dev/null
else
    cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DSCAD_TESTS=OFF -DSCAD_BENCH=ON >/dev/null
fi
targets=(generate_register data_file_bench scadenzario)
[[ $only == register ]] || targets+=(grid_bench filter_bench html_export_qt_bench report_bench
    report_preview_qt_bench entry_post_qt_bench grid_click_qt_bench)
cmake --build "$build" -j "$(nproc)" --target "${targets[@]}" >/dev/null
if [[ -n $before ]]; then
    for f in bench/data_file_bench src/scadenzario; do
        [[ -x $before/$f ]] || { echo "$before/$f: not built" >&2; exit 1; }
    done
fi

work=$(mktemp -d)
cleanup() {
    # openbox may be gone with its display already
    [[ -z ${wm_pid:-} ]] || kill "$wm_pid" 2>/dev/null || true
    [[ -z ${xvfb_pid:-} ]] || kill "$xvfb_pid" 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT
export LC_ALL=C.UTF-8

# best3 <command...>: "cpu wall" of the best of three runs, in seconds.
best3() {
    local best_cpu= best_wall= t wall user sys cpu
    for _ in 1 2 3; do
        t=$( { TIMEFORMAT='%R %U %S'; time "$@" >/dev/null 2>&1; } 2>&1 | tail -1)
        read -r wall user sys <<<"$t"
        cpu=$(awk -v u="$user" -v s="$sys" 'BEGIN { printf "%.3f", u + s }')
        if [[ -z $best_cpu ]] || awk -v a="$cpu" -v b="$best_cpu" 'BEGIN { exit !(a < b) }'; then best_cpu=$cpu; fi
        if [[ -z $best_wall ]] || awk -v a="$wall" -v b="$best_wall" 'BEGIN { exit !(a < b) }'; then best_wall=$wall; fi
    done
    echo "$best_cpu $best_wall"
}

ratio() { awk -v a="$1" -v b="$2" 'BEGIN { if (a == "" || b == "" || b + 0 == 0) print "n/a"; else printf "%.2f", a / b }'; }
# key=value output of our benchmarks
value() { sed -n "s/^$1=//p" <<<"$2" | head -1; }

rows_out=()
row() { rows_out+=("$(printf '| %-44s | %12s | %-34s | %12s | %6s |' "$@")"); }

python_csv='import csv, sys
n = 0
with open(sys.argv[1], newline="", encoding="cp1252") as f:
    for r in csv.reader(f, delimiter="\t"):
        n += 1'

for n in "${sizes[@]}"; do
    file="$work/Scaddata-$n.dat"
    "$build/bench/generate_register" "$file" "$n" --shuffled >/dev/null
    mb=$(awk -v s="$(stat -c %s "$file")" 'BEGIN { printf "%.1f", s / 1048576 }')
    echo "== $n rows, $mb MiB" >&2

    best_load= best_save= out= before_load= before_out=
    for _ in 1 2 3; do
        o=$("$build/bench/data_file_bench" --rows "$n" --file "$file")
        l=$(value load_cpu_s "$o"); s=$(value save_cpu_s "$o")
        if [[ -z $best_load ]] || awk -v a="$l" -v b="$best_load" 'BEGIN { exit !(a < b) }'; then best_load=$l; out=$o; fi
        if [[ -z $best_save ]] || awk -v a="$s" -v b="$best_save" 'BEGIN { exit !(a < b) }'; then best_save=$s; fi
        if [[ -n $before ]]; then
            o=$("$before/bench/data_file_bench" --rows "$n" --file "$file")
            l=$(value load_cpu_s "$o")
            if [[ -z $before_load ]] || awk -v a="$l" -v b="$before_load" 'BEGIN { exit !(a < b) }'; then
                before_load=$l; before_out=$o
            fi
        fi
    done
    read -r sort_cpu sort_wall < <(best3 env LC_ALL=C sort -t $'\t' -k1,1 -s -o "$work/sorted" "$file")
    read -r cat_cpu _ < <(best3 cat "$file")
    read -r csv_cpu _ < <(best3 python3 -c "$python_csv" "$file")
    read -r sql_cpu _ < <(best3 sqlite3 "$work/peer.db" -cmd 'drop table if exists t' -cmd '.mode tabs' -cmd ".import $file t" '.exit')
    rm -f "$work/peer.db"

    row "load $n rows ($mb MiB)" "$best_load s" "LC_ALL=C sort -k1,1 -s: $sort_cpu s" "$(ratio "$best_load" "$sort_cpu")" "≤ 0.5"
    [[ -z $before ]] || row "  the same" "$best_load s" "the build before: $before_load s" "$(ratio "$best_load" "$before_load")" "≤ 1.0"
    row "  the same" "$best_load s" "cat (the floor): $cat_cpu s" "$(ratio "$best_load" "$cat_cpu")" ""
    row "  the same" "$best_load s" "Python csv reader: $csv_cpu s" "$(ratio "$best_load" "$csv_cpu")" ""
    row "  the same" "$best_load s" "sqlite3 .import: $sql_cpu s" "$(ratio "$best_load" "$sql_cpu")" ""
    row "save $n rows" "$best_save s" "LC_ALL=C sort -k1,1 -s: $sort_cpu s" "$(ratio "$best_save" "$sort_cpu")" "≤ 1.0"
    row "memory of the loaded register" "$(value register_mb "$out") MB" "file size: $mb MiB" \
        "$(value register_per_file "$out")" "≤ 1.3"
    [[ -z $before ]] || row "  the same" "$(value register_mb "$out") MB" \
        "the build before: $(value register_mb "$before_out") MB" \
        "$(ratio "$(value register_mb "$out")" "$(value register_mb "$before_out")")" "≤ 1.0"
    row "post one row (no view)" "$(value post_cpu_ms "$out") ms" "" "" "< 10 ms"
done

big=${sizes[-1]}
file="$work/Scaddata-$big.dat"
if [[ $only != register ]]; then
echo "== engine benchmarks, $big rows" >&2

# grid_bench and report_bench work on their own generated million rows.
grid=$("$build/bench/grid_bench" 2>/dev/null || true)
gv() { awk -v k="$1" 'index($0, k) { print $NF; exit }' <<<"$grid"; }
row "sort 1000000 rows by Descrizione (grid)" "$(gv 'sort by Descrizione') ms" "" "" "< 500 ms"
row "group 1000000 rows by D.Scad. (grid)" "$(gv 'group by D.Scad.') ms" "" "" "< 500 ms"
row "post a row, 1000000 rows sorted, grouped" "$(gv 'post one new row ') ms" "" "" "< 10 ms"

filter=$("$build/bench/filter_bench" --rows "$big" 2>/dev/null || true)
# slowest filter applied to the view, and the slowest column drop-down
fv=$(awk '/^column drop-down/ { exit } NF >= 4 && $(NF-1) ~ /^[0-9.]+$/ && $NF ~ /^[0-9]+$/ { v = $(NF-1) + 0; if (v > m) m = v } END { print m }' <<<"$filter")
# drop-down lines: caption, processor, first opening, opened again, after a
# post, count, "entries", "text" or "number" (a date or an amount)
# slowest <field from the end> [type]
slowest() {
    awk -v k="$1" -v t="${2:-}" '/^column drop-down/ { on = 1; next }
        on && $(NF-1) == "entries" && (t == "" || $NF == t) { v = $(NF-k) + 0; if (v > m) m = v } END { print m }' <<<"$filter"
}
dvn=$(slowest 5 number)
dvt=$(slowest 5 text)
da=$(slowest 4)
dp=$(slowest 3)
dpost=$(sed -n 's/.*kept up to date: \([0-9.]*\) ms/\1/p' <<<"$filter")
row "filter $big rows (slowest filter, view)" "${fv:-n/a} ms" "" "" "< 200 ms"
row "column drop-down, $big rows: dates, amounts" "${dvn:-n/a} ms" "" "" "< 50 ms"
row "  texts (listed while the program is idle)" "${dvt:-n/a} ms" "" "" "< 50 ms"
row "  the same drop-down opened again" "${da:-n/a} ms" "" "" "at once"
row "  opened right after a post" "${dp:-n/a} ms" "" "" "< 50 ms"
row "  the post, every list kept up to date" "${dpost:-n/a} ms" "" "" "< 10 ms"

# From the mouse to the repainted grid, on the grid widget itself; the
# first click on a text column sorts its values once.
click=$(QT_QPA_PLATFORM=offscreen "$build/bench/grid_click_qt_bench" --rows "$big" 2>/dev/null || true)
# click lines: caption, then wall and processor of the first round, then of the best later one
cw() { awk -v k="$1" -v back="$2" 'index($0, k) { print $(NF - back); exit }' <<<"$click"; }
row "click on a header: sorted (1st time)" "$(cw 'click on Descrizione' 3) ms wall" \
    "later clicks: $(cw 'click on Descrizione' 1) ms wall" "$(ratio "$(cw 'click on Descrizione' 3)" "$(cw 'click on Descrizione' 1)")" "≤ 1.0"
row "  the same, later clicks" "$(cw 'click on Descrizione' 1) ms wall" "" "" "< 500 ms"
row "header dragged to the group box: grouped" "$(cw 'group-by box' 1) ms wall" "" "" "< 500 ms"
row "  dragged back: ungrouped" "$(cw 'dragged back' 1) ms wall" "" "" "< 500 ms"
row "value chosen in a drop-down: filtered" "$(cw 'chosen in the drop-down' 1) ms wall" "" "" "< 500 ms"
row "filter box remove button: filter cleared" "$(cw 'remove button' 1) ms wall" "" "" "< 500 ms"

report=$("$build/bench/report_bench" 2>/dev/null || true)
rf=$(grep -iE 'first page' <<<"$report" | grep -oE '[0-9]+(\.[0-9]+)? ?ms' | head -1 || true)
row "report of 1000000 rows: first page laid out" "${rf:-n/a}" "" "" "< 500 ms"
preview=$(QT_QPA_PLATFORM=offscreen "$build/bench/report_preview_qt_bench" 2>/dev/null || true)
pf=$(grep -i 'first page painted' <<<"$preview" | grep -oE '[0-9]+(\.[0-9]+)? ?ms' | head -1 || true)
row "  \"Stampa TOTALE\" to first page painted" "${pf:-n/a}" "" "" "< 500 ms"

# The print preview of the big register: the page count, the memory held
# while it is open against the loaded register, a page shown after a jump,
# and "Save Report" to PDF of a tenth of the rows (1,819 pages for 100,000).
preview_rows() {
    local n=$1 out
    out=$(QT_QPA_PLATFORM=offscreen "$build/bench/report_preview_qt_bench" "$n" 2>/dev/null || true)
    pv() { value "$1" "$out"; }
    row "preview of $n rows: page count final" "$(pv count_ms) ms wall" "" "" "< 3 s"
    row "  memory while the preview is open" "$(pv open_mb) MB" "loaded register: $(pv register_mb) MB" \
        "$(pv open_per_register)" "< 1.5"
    row "  page shown after a jump (slowest)" "$(pv jump_cpu_ms) ms" "" "" "< 50 ms"
    row "    the same, wall" "$(pv jump_ms) ms wall" "" "" "< 50 ms"
    row "  the last page" "$(pv last_page_ms) ms wall" "" "" "< 50 ms"
    row "  Save Report to PDF, $(pv save_pages) pages" "$(pv save_pdf_cpu_ms) ms" "" "" "< 3 s"
    row "    the same, wall" "$(pv save_pdf_ms) ms wall" "" "" "< 3 s"
}
preview_rows "$big"

html=$(QT_QPA_PLATFORM=offscreen "$build/bench/html_export_qt_bench" --rows "$big" --tsv "$work/peer.tsv" 2>/dev/null || true)
hcpu=$(awk '/as at start/ { for (i = 1; i < NF; ++i) if ($i == "cpu") { print $(i + 1); exit } }' <<<"$html")
if command -v soffice >/dev/null && [[ -s $work/peer.tsv ]]; then
    cp "$work/peer.tsv" "$work/peer.csv"
    read -r lo_cpu lo_wall < <( { TIMEFORMAT='%R %U %S'; time soffice --headless --norestore \
        "-env:UserInstallation=file://$work/lo" --infilter="CSV:9,34,76" --convert-to html \
        --outdir "$work/lo-out" "$work/peer.csv" >/dev/null 2>&1; } 2>&1 | tail -1 |
        awk '{ printf "%.3f %s\n", $2 + $3, $1 }')
    row "HTML export ($big rows)" "$hcpu s" "LibreOffice: $lo_wall s wall" "$(ratio "$hcpu" "$lo_wall")" "< 3 s, ≤ 0.1"
else
    row "HTML export ($big rows)" "$hcpu s" "LibreOffice not installed" "" "< 3 s"
fi

# The exported page in the browser: when it first shows content and when it
# is loaded whole, from Chromium's own timeline, best of three; beside it the
# page LibreOffice writes for the same rows.
browser_rows=${SCAD_BROWSER_ROWS:-20000}
if command -v chromium >/dev/null; then
    QT_QPA_PLATFORM=offscreen "$build/bench/html_export_qt_bench" --rows "$browser_rows" --repeats 1 \
        --page "$work/page.html" --tsv "$work/page.csv" >/dev/null 2>&1 || true
    pages=("$work/page.html")
    if command -v soffice >/dev/null && [[ -s $work/page.csv ]]; then
        soffice --headless --norestore "-env:UserInstallation=file://$work/lo" --infilter="CSV:9,34,76" \
            --convert-to html --outdir "$work/lo-page" "$work/page.csv" >/dev/null 2>&1 || true
        [[ -s $work/lo-page/page.html ]] && pages+=("$work/lo-page/page.html")
    fi
    # paint <page>: "fcp load" in milliseconds, each the best of three
    paint() {
        local out
        out=$(for _ in 1 2 3; do python3 "$here/page_paint.py" "$1" 2>/dev/null || true; done)
        awk '{ for (i = 2; i <= NF; ++i) { split($i, kv, "="); v[kv[1]] = kv[2] }
               if (v["fcp_ms"] != "n/a" && (f == "" || v["fcp_ms"] + 0 < f)) f = v["fcp_ms"] + 0
               if (l == "" || v["load_ms"] + 0 < l) l = v["load_ms"] + 0 }
             END { print (f == "" ? "n/a" : f), (l == "" ? "n/a" : l) }' <<<"$out"
    }
    read -r our_fcp our_load < <(paint "${pages[0]}")
    if [[ ${#pages[@]} -gt 1 ]]; then
        read -r lo_fcp lo_load < <(paint "${pages[1]}")
        row "exported page, $browser_rows rows: first paint" "$our_fcp ms" "LibreOffice's page: $lo_fcp ms" \
            "$(ratio "$our_fcp" "$lo_fcp")" "< 1000 ms"
        row "  loaded whole in the browser" "$our_load ms" "LibreOffice's page: $lo_load ms" \
            "$(ratio "$our_load" "$lo_load")" "≤ 1.0"
    else
        row "exported page, $browser_rows rows: first paint" "$our_fcp ms" "" "" "< 1000 ms"
        row "  loaded whole in the browser" "$our_load ms" "LibreOffice not installed" "" ""
    fi
    # A page of many rows: the browser takes minutes to load it whole, but
    # its first screenful is what the user waits for.
    big_page_rows=${SCAD_BROWSER_BIG_ROWS:-200000}
    QT_QPA_PLATFORM=offscreen "$build/bench/html_export_qt_bench" --rows "$big_page_rows" --repeats 1 \
        --page "$work/big-page.html" >/dev/null 2>&1 || true
    big_fcp=$(for _ in 1 2 3; do python3 "$here/page_paint.py" --load-timeout 5 "$work/big-page.html" 2>/dev/null || true; done |
        awk '{ for (i = 2; i <= NF; ++i) { split($i, kv, "="); if (kv[1] == "fcp_ms" && (f == "" || kv[2] + 0 < f)) f = kv[2] + 0 } }
             END { print (f == "" ? "n/a" : f) }')
    row "exported page, $big_page_rows rows: first paint" "$big_fcp ms" "" "" "< 1000 ms"
fi

entry=$(QT_QPA_PLATFORM=offscreen "$build/bench/entry_post_qt_bench" --rows "$big" 2>/dev/null || true)
row "Conferma in the entry dialog" "$(value confirm_wall_ms_median "$entry") ms" "" "" "< 10 ms"

# The register shared on PostgreSQL, started against the same register's
# file in one run: from the local snapshot with 1,000 changes since, and a
# first start without a snapshot (wall time: the server runs on this machine).
pgstart=$("$build/bench/pg_register_bench" "$big" 2>/dev/null || true)
row "shared register start, snapshot + 1,000 changes" "$(value snapshot_start_ms "$pgstart") ms" \
    "the file: $(value file_load_ms "$pgstart") ms" \
    "$(ratio "$(value snapshot_start_ms "$pgstart")" "$(value file_load_ms "$pgstart")")" "≤ 1.2"
row "  first start, no snapshot" "$(value first_start_ms "$pgstart") ms" "" \
    "$(ratio "$(value first_start_ms "$pgstart")" "$(value file_load_ms "$pgstart")")" "≤ 2"
fi

# Start-up: the real program, in a program folder of its own holding the
# register, on a virtual display, until its window is mapped. Once with the
# file as the program writes it (in due-date order), once shuffled (a file
# put together by hand or by another program).
if command -v Xvfb >/dev/null && command -v xdotool >/dev/null; then
    mkdir -p "$work/prog" "$work/prog-before"
    cp "$build/src/scadenzario" "$work/prog/"
    [[ -z $before ]] || cp "$before/src/scadenzario" "$work/prog-before/"
    display=${SCAD_BENCH_DISPLAY:-:77}
    Xvfb "$display" -screen 0 1366x768x24 >/dev/null 2>&1 & xvfb_pid=$!
    sleep 1
    DISPLAY="$display" openbox >/dev/null 2>&1 & wm_pid=$!
    sleep 1
    # shown <program folder> <data file>: wall seconds until the main window is shown
    shown() {
        local start app_pid
        cp "$2" "$1/Scaddata.dat"
        start=$(date +%s.%N)
        (cd "$1" && DISPLAY="$display" HOME="$work" exec ./scadenzario >/dev/null 2>&1) & app_pid=$!
        # Asked every 10 ms: xdotool's own --sync asks every half second.
        for _ in $(seq 6000); do
            DISPLAY="$display" xdotool search --onlyvisible --name '^Scadenzario$' >/dev/null 2>&1 && break
            sleep 0.01
        done
        awk -v a="$start" -v b="$(date +%s.%N)" 'BEGIN { printf "%.2f", b - a }'
        kill -TERM "$app_pid" 2>/dev/null || true
        wait "$app_pid" 2>/dev/null || true
    }
    # resident <data file>: the program's resident kB (VmRSS) with its main
    # window shown and its work done (its processor time still for half a
    # second: what it does while idle included), nothing else open.
    resident() {
        local app_pid kb= last= now
        cp "$1" "$work/prog/Scaddata.dat"
        (cd "$work/prog" && DISPLAY="$display" HOME="$work" exec ./scadenzario >/dev/null 2>&1) & app_pid=$!
        for _ in $(seq 6000); do
            DISPLAY="$display" xdotool search --onlyvisible --name '^Scadenzario$' >/dev/null 2>&1 && break
            sleep 0.01
        done
        for _ in $(seq 40); do
            sleep 0.5
            now=$(awk '{ print $14 + $15 }' "/proc/$app_pid/stat" 2>/dev/null || true)
            [[ -n $now && $now == "$last" ]] && break
            last=$now
        done
        kb=$(awk '/^VmRSS:/ { print $2 }' "/proc/$app_pid/status" 2>/dev/null || true)
        kill -TERM "$app_pid" 2>/dev/null || true
        wait "$app_pid" 2>/dev/null || true
        echo "${kb:-0}"
    }
    # startup <data file>: "ours before", the best of three each, the two
    # builds taking turns
    startup() {
        local ours= theirs= t
        for _ in 1 2 3; do
            t=$(shown "$work/prog" "$1")
            if [[ -z $ours ]] || awk -v a="$t" -v b="$ours" 'BEGIN { exit !(a < b) }'; then ours=$t; fi
            [[ -n $before ]] || continue
            t=$(shown "$work/prog-before" "$1")
            if [[ -z $theirs ]] || awk -v a="$t" -v b="$theirs" 'BEGIN { exit !(a < b) }'; then theirs=$t; fi
        done
        echo "$ours $theirs"
    }
    "$build/bench/generate_register" "$work/in-order.dat" "$big" >/dev/null
    # The whole program on the shuffled register, less the same on an empty
    # one, against the file's size; the least of three each.
    "$build/bench/generate_register" "$work/empty.dat" 0 >/dev/null
    full_kb= empty_kb=
    for _ in 1 2 3; do
        k=$(resident "$file"); [[ -n $full_kb && $k -ge $full_kb ]] || full_kb=$k
        k=$(resident "$work/empty.dat"); [[ -n $empty_kb && $k -ge $empty_kb ]] || empty_kb=$k
    done
    program_mb=$(awk -v a="$full_kb" -v b="$empty_kb" 'BEGIN { printf "%.1f", (a - b) / 1024 }')
    row "whole program, $big rows shown (VmRSS)" "$program_mb MB" "file size: $(awk -v s="$(stat -c %s "$file")" 'BEGIN { printf "%.1f", s / 1048576 }') MiB" \
        "$(ratio "$program_mb" "$(awk -v s="$(stat -c %s "$file")" 'BEGIN { printf "%.3f", s / 1048576 }')")" "≤ 1.5"
    for kind in in-order shuffled; do
        data="$work/in-order.dat" caption="start-up to the main window, $big rows"
        [[ $kind == in-order ]] || { data=$file; caption="  the same, rows shuffled in the file"; }
        read -r ours theirs < <(startup "$data")
        if [[ -n $before ]]; then
            row "$caption" "$ours s wall" "the build before: $theirs s wall" "$(ratio "$ours" "$theirs")" "< 0.5 s"
        else
            row "$caption" "$ours s wall" "" "" "< 0.5 s"
        fi
    done
fi

printf '| %-44s | %12s | %-34s | %12s | %6s |\n' "measure" "ours" "peer on the same file" "ours / peer" "target"
printf '|%s|%s|%s|%s|%s|\n' "$(printf -- '-%.0s' {1..46})" "$(printf -- '-%.0s' {1..14})" \
    "$(printf -- '-%.0s' {1..36})" "$(printf -- '-%.0s' {1..14})" "$(printf -- '-%.0s' {1..8})"
printf '%s\n' "${rows_out[@]}"
