#!/usr/bin/env bash
# Every sample file with a picture converts to 320x240 MPEG-4 + AAC in MP4
# (the first second of each, to keep the suite quick), and the result reads
# back with the picture size asked for. A file whose only picture is a cover
# picture gives an audio file.
source "$(dirname "$0")/cli_test_setup.sh"
for file in "$media"/*; do
  name=$(basename "$file")
  [[ $name == *.md || $name == broken-* ]] && continue
  "$cli" probe "$file" 2>/dev/null | grep -q ": Video: " || continue
  out="$scratch/${name%.*}.mp4"
  "$cli" engine -i "$file" -t 1 -s 320x240 -vcodec mpeg4 -acodec aac "$out" >/dev/null 2>"$scratch/err" \
    || fail "$name: $(tail -n1 "$scratch/err")"
  # The input's own description comes before "Output #0".
  moving=$(sed '/^Output #0/q' "$scratch/err" | grep ": Video: " | grep -vc "(attached pic)")
  if [[ $moving -gt 0 ]]; then
    "$cli" probe "$out" 2>/dev/null | grep -q "Video: mpeg4.*320x240" || fail "$name: no 320x240 MPEG-4 picture in the output"
  else
    "$cli" probe "$out" 2>/dev/null | grep -q "Audio: aac" || fail "$name: no AAC sound in the output"
  fi
done
echo "sample conversions: ok"
