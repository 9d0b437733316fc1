#!/usr/bin/env python3
"""Groups the allocation stacks written by bench_game_level under ZK_ALLOC_TRACE.

    ZK_ALLOC_TRACE=/tmp/allocs.txt build-prof/bench_game_level --benchmark_filter=Level40
    tools/alloc_stacks.py build-prof/bench_game_level /tmp/allocs.txt [frames]

Prints each distinct stack (its innermost `frames` frames of the benchmark binary, 7 by
default) with the number of allocations it made, most frequent first. Build the binary with
debug information (RelWithDebInfo) so that addr2line can name the frames.
"""
import collections
import re
import subprocess
import sys


def main():
    if len(sys.argv) < 3:
        print(__doc__.strip(), file=sys.stderr)
        return 2
    exe, trace = sys.argv[1], sys.argv[2]
    depth = int(sys.argv[3]) if len(sys.argv) > 3 else 7
    exe_name = exe.rsplit('/', 1)[-1]
    stacks, cur = [], []
    with open(trace) as f:
        for line in f:
            line = line.strip()
            if line == '--':
                stacks.append(cur)
                cur = []
                continue
            # backtrace_symbols_fd: "module(symbol+0xoffset)[address]"; static functions have no
            # symbol, and their offset is from the start of the module.
            m = re.match(r'(.*)\((.*)\+0x([0-9a-f]+)\)', line)
            if m and m.group(1).endswith(exe_name) and m.group(2) == '':
                cur.append(int(m.group(3), 16))
    addrs = sorted({a for s in stacks for a in s})
    names = {}
    if addrs:
        out = subprocess.run(['addr2line', '-f', '-C', '-e', exe] + [hex(a - 1) for a in addrs],
                             capture_output=True, text=True, check=True).stdout.split('\n')
        for i, a in enumerate(addrs):
            fn, where = out[2 * i], out[2 * i + 1]
            names[a] = f"{fn[:90]} @{where.rsplit('/', 1)[-1]}"
    counts = collections.Counter(' <- '.join(names[a] for a in s[:depth]) for s in stacks)
    print(f"{len(stacks)} allocations, {len(counts)} distinct stacks")
    for stack, n in counts.most_common():
        print(f"\n{n} {stack}")
    return 0


if __name__ == '__main__':
    sys.exit(main())
