#!/usr/bin/env bash
# reelsmith-cli convert end to end with the default profile: every sample
# file converts (its first two seconds, to keep the suite quick), sources
# that share a base name get outputs of their own, broken files end with a
# message and exit status 1, DV takes sources with late sound, picture edits
# and watermarks are taken, --threads is stored, and a bad command line
# gives status 2.
source "$(dirname "$0")/cli_test_setup.sh"
out="$scratch/out"
mkdir -p "$out"

files=()
for file in "$media"/*; do
  name=$(basename "$file")
  [[ $name == *.md || $name == broken-* ]] && continue
  files+=("$file")
done
"$cli" convert --out "$out" --trim 0,2 "${files[@]}" >"$scratch/list" 2>"$scratch/err" \
  || fail "samples: $(grep -v '^\[' "$scratch/err" | tail -n3)"
[[ $(wc -l <"$scratch/list") -eq ${#files[@]} ]] || fail "expected ${#files[@]} outputs, got $(wc -l <"$scratch/list")"
while IFS= read -r output; do
  "$cli" probe "$output" >/dev/null 2>&1 || fail "$output does not read back"
done <"$scratch/list"

# Two sources with one base name in one run, on two codec threads, which
# are stored as the preferences store them.
mkdir -p "$scratch/a" "$scratch/b"
cp "$media/h264-aac.flv" "$scratch/a/clip.flv"
cp "$media/h264-aac.flv" "$scratch/b/clip.flv"
"$cli" convert --threads 2 --out "$out/twins" "$scratch/a/clip.flv" "$scratch/b/clip.flv" >"$scratch/twins" \
  2>/dev/null || fail "twins did not convert"
[[ $(sort -u "$scratch/twins" | wc -l) -eq 2 ]] || fail "twins share an output: $(cat "$scratch/twins")"
grep -qx "threads = 2" "$REELSMITH_DATA_DIR/reelsmithclipmill.ini" || fail "--threads 2 was not stored"

# DV builds every frame from a picture and its share of the sound: sources
# whose sound starts late or has gaps still convert.
"$cli" convert --profile 408 --out "$out/dv" --trim 0,2 "$media/msmpeg4v3-wmav2-28s.asf" \
  "$media/h264-aac-2audio-8srt-subs.mkv" "$media/theora-vorbis.ogv" >"$scratch/dv" 2>"$scratch/err" \
  || fail "DV: $(grep -v '^\[' "$scratch/err" | tail -n3)"
[[ $(wc -l <"$scratch/dv") -eq 3 ]] || fail "expected 3 DV outputs, got $(cat "$scratch/dv")"

# Picture edits and watermarks from the command line.
"$cli" convert --out "$out/edits" --trim 0,2 --effects 256,20,0,30 --text "Reelsmith" --at -4,8 \
  --font "DejaVu Sans,20,3,0x00FFFF" --seconds 0,1 --text boxed --back 0x800000 --alpha 128 \
  "$media/theora-vorbis.ogv" >"$scratch/edits" 2>"$scratch/err" || fail "edits: $(tail -n3 "$scratch/err")"
"$cli" probe "$(cat "$scratch/edits")" >/dev/null 2>&1 || fail "the edited output does not read back"
for bad in "--at 1,2" "--text x --font Sans,0,0,0" "--image a.bmp --back 255" "--effects 600,0,256,0" \
            "--text x --alpha 256" "--text x --seconds 3" "--threads -1" "--threads abc"; do
  # shellcheck disable=SC2086  # the options are split on purpose
  "$cli" convert $bad "$media/h264-aac.flv" >/dev/null 2>&1
  [[ $? -eq 2 ]] || fail "'$bad' was not refused"
done

"$cli" convert --out "$out" "$media/broken-no-moov.mp4" >/dev/null 2>"$scratch/err"
[[ $? -eq 1 ]] || fail "a broken file did not exit 1"
grep -q "broken-no-moov.mp4: " "$scratch/err" || fail "no message for the broken file"

"$cli" convert --profile 9999 "$media/h264-aac.flv" >/dev/null 2>&1
[[ $? -eq 2 ]] || fail "an unknown profile code did not exit 2"
echo "convert command: ok"
