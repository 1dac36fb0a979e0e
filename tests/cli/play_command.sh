#!/usr/bin/env bash
# reelsmith-cli play end to end with SDL's dummy sound driver: the state and
# position lines, the end of a file, --for, --seek, --start-paused, the
# snapshot, the closing statistics line, and the failures.
source "$(dirname "$0")/cli_test_setup.sh"
export SDL_AUDIODRIVER=dummy

file="$media/h264-aac.flv"  # 1.136 s, starting at 0.067 s
"$cli" play "$file" >"$scratch/out" 2>"$scratch/err" || fail "play exit $?: $(cat "$scratch/err")"
[[ $(head -n1 "$scratch/out") == "state psPlay" ]] || fail "first line: $(head -n1 "$scratch/out")"
[[ $(grep -c "^state psEnd$" "$scratch/out") -eq 1 ]] || fail "psEnd not reported once: $(cat "$scratch/out")"
[[ $(tail -n2 "$scratch/out" | head -n1) == "state psStop" ]] || fail "end: $(tail -n3 "$scratch/out")"
tail -n1 "$scratch/out" | grep -Eqx "pictures shown [0-9]+, dropped [0-9]+, largest audio/video difference [0-9]+ ms" ||
  fail "last line: $(tail -n1 "$scratch/out")"
grep -qx "position 1136000" "$scratch/out" || fail "the duration was not the last position: $(grep position "$scratch/out" | tail -n1)"
# Positions only move on by more than 10 ms (the duration itself excepted).
grep '^position ' "$scratch/out" | awk '{ if (NR > 1 && $2 != 1136000 && ($2 - last < 10001 && last - $2 < 10001)) bad = 1; last = $2 } END { exit bad }' ||
  fail "positions closer than 10 ms"
shown=$(tail -n1 "$scratch/out" | sed -E 's/pictures shown ([0-9]+),.*/\1/')
[[ $shown -ge 20 ]] || fail "only $shown pictures shown"

# Paused from the start, after a seek: the picture there is saved.
"$cli" play "$media/h264-aac-phone-518x488.mp4" --start-paused --seek 1 --for 1 --mute --snapshot "$scratch/snap.bmp" \
  >"$scratch/out" 2>"$scratch/err" || fail "paused play exit $?: $(cat "$scratch/err")"
grep -qx "state psPause" "$scratch/out" || fail "no psPause: $(cat "$scratch/out")"
! grep -q "state psEnd" "$scratch/out" || fail "a paused file reached its end"
last=$(grep '^position ' "$scratch/out" | tail -n1 | cut -d' ' -f2)
[[ $last -ge 500000 && $last -le 1100000 ]] || fail "position after the seek: $last"
[[ $(head -c2 "$scratch/snap.bmp") == "BM" ]] || fail "the snapshot is not a bitmap"
[[ $(stat -c %s "$scratch/snap.bmp") -ge $((518 * 488 * 3)) ]] || fail "snapshot size $(stat -c %s "$scratch/snap.bmp")"

# --for ends a longer file early.
start=$(date +%s%N)
"$cli" play "$media/ogg-vorbis-22k-52s.ogg" --for 1 >"$scratch/out" 2>"$scratch/err" || fail "ogg exit $?"
elapsed=$(( ($(date +%s%N) - start) / 1000000 ))
[[ $elapsed -lt 5000 ]] || fail "--for 1 took $elapsed ms"
grep -q "state psEnd" "$scratch/out" && fail "the ogg file ended within a second"
[[ $(tail -n2 "$scratch/out" | head -n1) == "state psStop" ]] || fail "ogg: $(tail -n2 "$scratch/out")"

# A sound-only file has no picture to save.
"$cli" play "$media/ogg-vorbis-22k-52s.ogg" --for 0.2 --snapshot "$scratch/none.bmp" >/dev/null 2>"$scratch/err"
[[ $? -eq 1 ]] || fail "snapshot of a sound-only file did not fail"
[[ $(tail -n1 "$scratch/err") == "cannot save a picture to $scratch/none.bmp" ]] || fail "stderr: $(cat "$scratch/err")"

"$cli" play "$scratch/missing.mp4" >"$scratch/out" 2>"$scratch/err"
[[ $? -eq 1 ]] || fail "missing file exit"
[[ $(tail -n1 "$scratch/err") == "$scratch/missing.mp4: No such file or directory" ]] || fail "stderr: $(cat "$scratch/err")"

"$cli" play "$file" --for >/dev/null 2>"$scratch/err"
[[ $? -eq 2 ]] || fail "bad command line exit"
echo "play command: ok"
