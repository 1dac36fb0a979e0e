#!/usr/bin/env bash
# reelsmith-cli engine end to end: options in order, inputs and outputs
# opened, and on failure exit status 1 with the message alone as the last
# line of standard error.
source "$(dirname "$0")/cli_test_setup.sh"
input="$media/h264-aac.flv"

# expect STATUS LAST-STDERR-LINE ARGUMENT...
expect() {
  local status=$1 message=$2
  shift 2
  "$cli" engine "$@" >"$scratch/out" 2>"$scratch/err"
  local got=$?
  [[ $got -eq $status ]] || fail "engine $*: exit $got, stderr: $(tail -n1 "$scratch/err")"
  [[ -z $message || $(tail -n1 "$scratch/err") == "$message" ]] || fail "engine $*: last line '$(tail -n1 "$scratch/err")'"
}

expect 0 "" -i "$input" -vcodec mpeg4 -s 320x240 -ar 22050 "$scratch/out.mp4"
expect 0 "" -y 1 -i "$input" -vn 1 "$scratch/Видео: звук.mp3"
expect 0 "" -threads 0 -i "$input" -t 1 -vcodec libx264 -acodec aac "$scratch/threads.mp4"
expect 1 "'-1' is not a valid integer value" -i "$input" -threads -1 "$scratch/out.mp4"
expect 1 "$scratch/missing.mp4: No such file or directory" -i "$scratch/missing.mp4" "$scratch/out.mp4"
expect 1 "Unable to find a suitable output format for '$scratch/out.nothing'" -i "$input" "$scratch/out.nothing"
expect 1 "Cannot join more than one output file." -i "$input" -i "$input" -join 1 "$scratch/a.mp4" "$scratch/b.mp4"
expect 1 "Incorrect frame size" -s huge -i "$input" "$scratch/out.mp4"
expect 1 "av_write_trailer(): No space left on device" -i "$input" -t 0.5 -f mpegts /dev/full
expect 2 "" -i
grep -q "Do nothing: option - y" <("$cli" engine -y 1 -i "$input" "$scratch/o.mp4" 2>&1) || fail "log lines are not on standard error"
# Ctrl+C during a long conversion: the output is finalised and the exit
# status is 130. Job control keeps SIGINT deliverable to the background job.
long="$media/h264-aac-1080p-6min-black.mp4"
if [[ -f $long ]]; then
  set -m
  "$cli" engine -i "$long" -s 160x90 -vcodec mpeg4 "$scratch/stopped.mp4" 2>"$scratch/err" &
  pid=$!
  sleep 2
  kill -INT "$pid"
  wait "$pid"
  status=$?
  set +m
  [[ $status -eq 130 ]] || fail "Ctrl+C exit $status: $(tail -n1 "$scratch/err")"
  "$cli" probe "$scratch/stopped.mp4" >/dev/null 2>&1 || fail "the stopped output is not readable"
fi
echo "engine command: ok"
