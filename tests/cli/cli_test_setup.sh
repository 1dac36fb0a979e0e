# Shared start of the reelsmith-cli scripts: arguments, a scratch folder
# removed at exit (the data folder lies in it), `fail`, and the skip when
# the sample media are not beside the repository. Sourced, not run.
set -u
cli=$1
media=$2
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
export REELSMITH_DATA_DIR="$scratch/data"
fail() { echo "FAILED: $*"; exit 1; }
if [[ ! -d "$media" ]]; then
  echo "SKIPPED: no sample media at $media"
  exit 77
fi
