#!/usr/bin/env bash
# Start-up and peak memory (VmHWM) of the picture cover under Xvfb, at 1920x1080 and 3840x2160:
# a 12000x9000 JPEG, photograph-like (bench/photo: grain, 0.4 bytes a pixel as cameras write) and
# one of flat colour blocks, and a phone's 4032x3024 photo as HEIC, as AVIF and as a PNG of 16
# bits a channel. For each: exec to
# the screen covered (both probes no longer what they were), exec to the picture painted, and the
# picture's decode alone (bench/decodealone: Qt's JPEG reader at the scale the program decodes
# at, libheif to RGBA, Qt's PNG reader at the picture's size; for the JPEGs also djpeg at that
# scale), measured in the same run: the median of RUNS decodes in one process, and of the first
# decodes of RUNS processes. Then the peak once the text band command has
# rescaled the picture, and the peak when the photograph is chosen in the dialog instead of at
# start. Times and peaks are the median of RUNS starts (default 5).
# Run on demand after a build:  bench/picturebench.sh [build-dir] [runs]
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$top/build}" && pwd)
runs=${2:-5}
source "$top/tests/e2e/lib.sh"
source "$top/bench/measure.sh"
need_tools "scripts/setup installs it" Xvfb xdotool convert heif-enc djpeg

"$build/bench/photo" 12000 9000 "$work/photo.jpg"
convert -size 12000x9000 xc:'#ff0000' -fill '#00ff00' -draw 'rectangle 6000,0 11999,4499' \
    -fill '#0000ff' -draw 'rectangle 0,4500 5999,8999' \
    -fill '#ffff00' -draw 'rectangle 6000,4500 11999,8999' -quality 90 "$work/blocks.jpg"
"$build/bench/photo" 4032 3024 "$work/phone.jpg"
convert "$work/phone.jpg" -depth 16 "PNG48:$work/deep.png"
heif-enc -q 80 "$work/phone.jpg" -o "$work/phone.heic" >/dev/null
# The AV1 encoder here takes 4:2:2 only.
heif-enc -A -q 80 -p chroma=422 "$work/phone.jpg" -o "$work/phone.avif" >/dev/null
echo "pictures: photo.jpg $(($(stat -c %s "$work/photo.jpg") / 1048576)) MB," \
    "blocks.jpg $(($(stat -c %s "$work/blocks.jpg") / 1048576)) MB, both 12000x9000;" \
    "phone.heic $(($(stat -c %s "$work/phone.heic") / 1024)) kB," \
    "phone.avif $(($(stat -c %s "$work/phone.avif") / 1024)) kB," \
    "deep.png (16 bits a channel) $(($(stat -c %s "$work/deep.png") / 1048576)) MB, all 4032x3024"

# The smallest eighth of the stored size that still covers the screen, as the program decodes at.
djpeg_eighths() {
    awk -v sw="$1" -v sh="$2" -v w="$3" -v h="$4" 'BEGIN {
        f = sw / w < sh / h ? sw / w : sh / h; e = 8 / f; n = int(e); if (n < e) n++
        if (n < 1) n = 1; if (n > 8) n = 8; print n }'
}
hwm() { awk '/VmHWM/ {printf "%.1f", $2 / 1024}' "/proc/$1/status"; }
median() { sort -n | awk '{v[NR] = $1} END {print v[int((NR + 1) / 2)]}'; }
# A settings file naming the picture (or none) beside a copy of the program.
prepare() {
    folder="$work/run"
    rm -rf "$folder"
    copy_program "$build/src/pavonel" "$folder"
    settings "$folder" "Image=$1" Text=0
}
band_on() {
    xdotool mousemove $((w / 2)) $((h / 2)) click 3
    sleep 0.3
    xdotool key f
    sleep 1
}

for size in 1920x1080 3840x2160; do
    w=${size%x*}; h=${size#*x}
    start_xvfb -screen 0 "${size}x24"
    for picture in photo.jpg blocks.jpg phone.heic phone.avif deep.png; do
        if [ "$picture" = blocks.jpg ]; then
            probes="10 10 FF0000 $((w - 10)) $((h - 10)) FFFF00"
        else
            probes="10 10 FFA500 $((w - 10)) $((h - 10)) 800080"
        fi
        : >"$work/times"; : >"$work/covered"; : >"$work/peaks"; : >"$work/bandpeaks"
        for _ in $(seq "$runs"); do
            prepare "$work/$picture"
            # shellcheck disable=SC2086
            read -r app_pid _ painted covered _ < <(cd "$folder" &&
                "$build/bench/startwatch" $probes 70 10000 -- ./pavonel 2>/dev/null)
            echo "$painted" >>"$work/times"
            echo "$covered" >>"$work/covered"
            hwm "$app_pid" >>"$work/peaks"; echo >>"$work/peaks"
            band_on
            hwm "$app_pid" >>"$work/bandpeaks"; echo >>"$work/bandpeaks"
            xdotool key Escape
            until_true 5 app_gone || kill "$app_pid"
            app_pid=
        done
        decode=$("$build/bench/decodealone" "$work/$picture" "$w" "$h" "$runs")
        # The program decodes once, in a process of its own: the library's first decode there
        # (its set-up, fresh buffers) is its floor, as djpeg's is.
        first=$(for _ in $(seq "$runs"); do "$build/bench/decodealone" "$work/$picture" "$w" "$h" 1 2>/dev/null; done | median)
        djpeg_ms=
        if [ "${picture##*.}" = jpg ]; then
            # libjpeg's own tool at the same eighth, the file read whole and the pixels thrown away.
            eighths=$(djpeg_eighths 12000 9000 "$w" "$h")
            for _ in $(seq "$runs"); do
                t0=$(date +%s%N)
                djpeg -scale "$eighths/8" -outfile /dev/null "$work/$picture"
                echo $((($(date +%s%N) - t0) / 1000000))
            done | median >"$work/djpeg"
            djpeg_ms=", djpeg -scale $eighths/8 $(cat "$work/djpeg") ms"
        fi
        echo "== $size, $picture: covered after $(median <"$work/covered") ms," \
            "painted after $(median <"$work/times") ms (its decode alone $decode ms," \
            "the first in a fresh process $first ms$djpeg_ms)," \
            "VmHWM $(median <"$work/peaks") MB at start, $(median <"$work/bandpeaks") MB after the band command"
    done

    # The photograph chosen in the dialog by a cover started without a picture.
    : >"$work/peaks"
    for _ in $(seq "$runs"); do
        prepare ""
        (cd "$folder" && exec ./pavonel 2>/dev/null) &
        app_pid=$!
        until_true 5 window_up || true
        sleep 0.5
        before=$(hwm "$app_pid")
        xdotool mousemove $((w / 2)) $((h / 2)) click 3
        sleep 0.3
        xdotool key g
        sleep 1.5
        xdotool type --delay 5 "$work/photo.jpg"
        xdotool key Return
        until_true 10 grep -q "Image=$work/photo.jpg" "$ini" || true
        sleep 1
        echo "$(hwm "$app_pid") $before" >>"$work/peaks"
        xdotool key Escape
        until_true 5 app_gone || kill "$app_pid"
        app_pid=
    done
    echo "== $size, photo chosen in the dialog: VmHWM $(awk '{print $1}' "$work/peaks" | median) MB" \
        "(before the dialog: $(awk '{print $2}' "$work/peaks" | median) MB)"
    stop_xvfb
done
