#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The static analysis of the program's own sources (clang-tidy 14 with .clang-tidy, the flags of
# the build's compile commands) over what changed: the sources under src/ changed since this
# branch left LINT_BASE (main by default), committed or not, new files included, and every source
# whose last build read a changed header (the build's dependency log). All of src/ with --all,
# when .clang-tidy changed, or when no base is found. Any finding fails the run.
#   scripts/lint.sh BUILD_DIR [--all]
set -euo pipefail
cd "$(dirname "$0")/.."
build=$(cd "$1" && pwd)
scope=${2:-changed}
base=${LINT_BASE:-main}
jobs=${JOBS:-$(nproc)}

tidy=$(command -v clang-tidy-14 || command -v clang-tidy || true)
run=$(command -v run-clang-tidy-14 || command -v run-clang-tidy || true)
if [ -z "$tidy" ] || [ -z "$run" ]; then
    echo "lint: clang-tidy is not installed (scripts/install-deps.sh test)" >&2
    exit 2
fi

analyse() {
    "$run" -p "$build" -clang-tidy-binary "$tidy" -quiet -j "$jobs" "$@"
}

if [ "$scope" = --all ]; then
    echo "lint: every source under src/"
    analyse "$PWD/src/"
    exit
fi

fork=$(git merge-base HEAD "$base" 2>/dev/null || git merge-base HEAD "origin/$base" 2>/dev/null ||
    true)
if [ -z "$fork" ]; then
    echo "lint: no common ancestor with $base (LINT_BASE): every source under src/"
    analyse "$PWD/src/"
    exit
fi
changed=$({
    git diff --name-only "$fork" -- src .clang-tidy
    git ls-files --others --exclude-standard -- src
} | sort -u)
if grep -qx .clang-tidy <<<"$changed"; then
    echo "lint: .clang-tidy changed: every source under src/"
    analyse "$PWD/src/"
    exit
fi

# The changed sources, and the sources whose objects were built from a changed header. In the
# dependency log each object's first line is its source; paths are relative to the build folder.
sources=$(
    {
        grep -E '\.cpp$' <<<"$changed" || true
        headers=$(grep -E '\.h$' <<<"$changed" || true)
        if [ -n "$headers" ]; then
            ninja -C "$build" -t deps | awk -v headers="$headers" -v root="$PWD/" '
                BEGIN { n = split(headers, list, "\n"); for (i = 1; i <= n; i++) wanted[list[i]] = 1 }
                /^[^ ]/ { source = ""; next }
                {
                    path = $1
                    if (index(path, root) == 1) path = substr(path, length(root) + 1)
                    sub(/^(\.\.\/)+/, "", path)
                    if (source == "") source = path
                    else if (path in wanted && source ~ /^src\//) print source
                }'
        fi
    } | sort -u | while read -r file; do [ -f "$file" ] && echo "$file"; done
)
if [ -z "$sources" ]; then
    echo "lint: no source under src/ changed since $base"
    exit 0
fi
echo "lint: $(wc -l <<<"$sources") sources changed since $base or built from a changed header"
# run-clang-tidy takes regular expressions matched against the compile commands' file names.
mapfile -t patterns < <(sed -e 's/[][\.*^$()+?{}|]/\\&/g' -e "s|^|^$PWD/|" -e 's/$/$/' <<<"$sources")
analyse "${patterns[@]}"
