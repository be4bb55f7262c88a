#!/usr/bin/env bash
# Names the commit checked out in a git tree as scripts/package says what it packs: the release
# tag that points at it and the commit ("v1.2.0, commit 0123456789ab"), or the commit alone when
# no annotated tag points at it, followed by ", with uncommitted changes" when a tracked file
# differs from the commit.
#   release-name.bash [TREE]
set -euo pipefail
tree=${1:-.}
commit=$(git -C "$tree" rev-parse --short=12 HEAD)
# Annotated tags only, as releases are tagged: a lightweight tag names no release.
tag=$(git -C "$tree" describe --exact-match --match 'v[0-9]*' HEAD 2>/dev/null || true)
name="commit $commit"
[ -z "$tag" ] || name="$tag, $name"
[ -z "$(git -C "$tree" status --porcelain --untracked-files=no)" ] || name+=", with uncommitted changes"
echo "$name"
