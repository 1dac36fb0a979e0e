#!/usr/bin/env bash
# reelsmith-cli probe end to end: the file name as given, a blank line
# between files, and on failure exit status 1 with the message as the last
# line of standard error.
source "$(dirname "$0")/cli_test_setup.sh"

out=$("$cli" probe "$media/ac3-5.1-48k.ac3" "$media/h264-aac.flv" 2>"$scratch/err") || fail "good files exit $?"
[[ $(printf '%s\n' "$out" | head -n1) == "File Name: $media/ac3-5.1-48k.ac3" ]] || fail "first line: $(printf '%s\n' "$out" | head -n1)"
printf '%s\n' "$out" | grep -qx "File Name: $media/h264-aac.flv" || fail "second file missing"
printf '%s\n' "$out" | grep -qx "" || fail "no blank line between files"
[[ "$out" != *$'\r'* ]] || fail "carriage returns on the terminal"

"$cli" probe "$media/ac3-5.1-48k.ac3" "$scratch/missing.mp4" "$media/h264-aac.flv" >"$scratch/out" 2>"$scratch/err"
status=$?
[[ $status -eq 1 ]] || fail "missing file exit $status"
[[ $(tail -n1 "$scratch/err") == "$scratch/missing.mp4: No such file or directory" ]] || fail "stderr: $(tail -n1 "$scratch/err")"
grep -qx "File Name: $media/h264-aac.flv" "$scratch/out" || fail "the files after a failure were not read"

for file in "$media"/*; do
  [[ $file == *.md ]] && continue
  "$cli" probe "$file" >/dev/null 2>"$scratch/err"
  status=$?
  case $(basename "$file") in
    broken-*) [[ $status -le 1 ]] || fail "$file exit $status" ;;
    *) [[ $status -eq 0 ]] || fail "$file: $(tail -n1 "$scratch/err")" ;;
  esac
done
echo "probe command: ok"
