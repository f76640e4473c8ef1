#!/bin/sh
# Whether this machine can execute 32-bit x86 programs, which the 32-bit wine
# tests need: some kernels refuse them ("Exec format error"). It runs a tiny
# 32-bit program that only exits, and says in one line what it found.
#   scripts/runs-32bit.sh [--quiet]   exit 0 if they run, 1 if not
set -u
dir=$(mktemp -d "${TMPDIR:-/tmp}/runs-32bit.XXXXXX") || exit 1
trap 'rm -rf "$dir"' EXIT
# An ELF header, one loadable segment, and: mov eax, 1; xor ebx, ebx; int 0x80.
printf '\177\105\114\106\1\1\1\0\0\0\0\0\0\0\0\0\2\0\3\0\1\0\0\0\124\200\4\10\64\0\0\0\0\0\0\0\0\0\0\0\64\0\40\0\1\0\0\0\0\0\0\0\1\0\0\0\0\0\0\0\0\200\4\10\0\200\4\10\135\0\0\0\135\0\0\0\5\0\0\0\0\20\0\0\270\1\0\0\0\61\333\315\200' > "$dir/exit0"
chmod +x "$dir/exit0"
if reason=$("$dir/exit0" 2>&1); then
  [ "${1:-}" = --quiet ] || echo "32-bit programs run on this machine: the 32-bit wine tests run."
  exit 0
fi
reason=$(printf '%s' "$reason" | sed -n '$s/.*: //p')
[ "${1:-}" = --quiet ] || echo "SKIPPED the 32-bit wine tests: this machine cannot execute 32-bit x86 programs (${reason:-exit status not 0}); the 64-bit wine tests and the static checks of the 32-bit DLLs run instead."
exit 1
