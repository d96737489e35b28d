#!/usr/bin/env bash
# Every header of the tree compiles on its own: each is the only include of a file of its own,
# compiled for syntax with the flags the build gives the code (the union of the include paths
# and definitions in <build dir>/compile_commands.json), so a header that leans on what its
# includer happened to include first fails here instead of in the next file that includes it.
# Usage: scripts/check-headers.sh [build dir, default build/test] (configured first). Ninja
# keeps the checks: a header is checked again only when it or a header it includes changed.
# ORVEX_JOBS sets the job count (default: every core). scripts/test.sh runs it with --headers.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
build=${1:-build/test}
[ -f "$build/compile_commands.json" ] || { echo "check-headers: $build/compile_commands.json is missing: configure $build first" >&2; exit 1; }
work=$build/header-check
mkdir -p "$work/src"
compiler=$(sed -n 's/^CMAKE_CXX_COMPILER:[A-Z]*=//p' "$build/CMakeCache.txt")
python3 - "$root" "$build/compile_commands.json" "$work" "$compiler" <<'PY'
import json, os, shlex, subprocess, sys
root, commands, work, compiler = sys.argv[1:5]
flags = []
for entry in json.load(open(commands)):
    words = shlex.split(entry["command"]) if "command" in entry else entry["arguments"]
    i = 0
    while i < len(words):
        word = words[i]
        if word in ("-I", "-isystem", "-D"):
            flag = (word, words[i + 1]); i += 2
        elif word[:2] in ("-I", "-D") or word.startswith("-std=") or word.startswith("-m") or word == "-ffp-contract=off":
            flag = (word,); i += 1
        else:
            i += 1
            continue
        if flag not in flags:
            flags.append(flag)
headers = subprocess.run(["git", "-C", root, "ls-files", "*.h"], check=True, capture_output=True, text=True).stdout.split()
lines = [
    "rule header",
    "  command = %s %s -fsyntax-only -MMD -MF $out.d -MT $out $in && touch $out" % (compiler, " ".join(shlex.quote(w) for f in flags for w in f)),
    "  depfile = $out.d",
    "  deps = gcc",
    "  description = header $header",
]
for header in headers:
    name = header.replace("/", "__")
    source = os.path.join(work, "src", name + ".cpp")
    text = '#include "%s"\n' % header
    if not os.path.exists(source) or open(source).read() != text:
        with open(source, "w") as f:
            f.write(text)
    lines.append("build %s: header %s" % (os.path.join("ok", name + ".ok"), os.path.join("src", name + ".cpp")))
    lines.append("  header = %s" % header)
with open(os.path.join(work, "build.ninja"), "w") as f:
    f.write("\n".join(lines) + "\n")
PY
mkdir -p "$work/ok"
log=$work/last-run.log
if ! ninja -C "$work" -k 0 -j "${ORVEX_JOBS:-$(nproc)}" > "$log" 2>&1; then
  grep -v '^\[[0-9]*/[0-9]*\] header ' "$log" | grep -v '^ninja: ' | head -200
  echo "check-headers: these headers do not compile on their own (full log: $log):" >&2
  sed -n 's/^FAILED: ok\/\(.*\)\.ok *$/  \1/p' "$log" | sed 's/__/\//g' >&2
  exit 1
fi
echo "check-headers: every header compiles on its own ($(grep -c '^\[[0-9]*/[0-9]*\] header ' "$log" || true) checked in this run)"
