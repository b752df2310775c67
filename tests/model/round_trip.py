#!/usr/bin/env python3
"""Round trip: source -> VORAC -> vordec -> VORAC gives the same bytes.

    python3 tests/model/round_trip.py [--count N] [--seed S] [--jobs J]
                                      [--save-dir DIR] [--emulator PROGRAM]
                                      VORAC vordec

Takes the sources of diff_vorac.py (its fixed ones, then N generated from
the seed), compiles each with VORAC, and for every source that compiles,
decompiles the file with vordec and compiles the decompiled source again.
The second file must equal the first byte for byte, and vordec must exit 0.
The second compile must print nothing on standard error but the banner,
unless vordec had to write a line that the compiler may warn about (one in
its shortest form, a product line replaced by a later one, a product name
with control bytes), which it marks with a comment starting "; the next
line" or "; replaced by", or unless the texts are UTF-8, which vordec keeps
as they stand. With --emulator, both
programs are started through that program, such as Wine for a Windows build.
Every source that breaks the round trip is saved under the save directory;
the exit status is 1 if any did.
"""

from __future__ import annotations

import argparse
import os
import re
import sys
from pathlib import Path

HERE = Path(__file__).resolve().parent
sys.path.insert(0, str(HERE))

import diff_vorac  # noqa: E402

BANNER = b"Quorvane Language File Compiler Version 2.50\n\n"

def round_trip(vorac: list[str], vordec: list[str], source: bytes) -> list[str] | None:
    work = diff_vorac.scratch_dir()
    for name in ("first.lng", "second.src", "second.lng"):
        (work / name).unlink(missing_ok=True)
    (work / "first.src").write_bytes(source)
    first = diff_vorac.run_tool(vorac + ["first.src", "first.lng"], work)
    if first.returncode != 0:
        return None
    decompiled = diff_vorac.run_tool(vordec + ["first.lng", "second.src"], work)
    if decompiled.returncode != 0:
        return [f"vordec exit status {decompiled.returncode}: {decompiled.stderr!r}"]
    second = diff_vorac.run_tool(vorac + ["second.src", "second.lng"], work)
    notes = []
    if second.returncode != 0:
        notes.append(f"second compile: status {second.returncode}, {second.stdout!r}")
    elif (work / "second.lng").read_bytes() != (work / "first.lng").read_bytes():
        one = (work / "first.lng").read_bytes()
        two = (work / "second.lng").read_bytes()
        at = diff_vorac.first_difference(one, two)
        notes.append(f"files differ at byte {at}: {one[at:at + 12].hex()} "
                     f"against {two[at:at + 12].hex()}")
    lines = (work / "second.src").read_bytes().split(b"\n")
    for warning in second.stderr[len(BANNER):].splitlines():
        if not announced(warning, lines):
            notes.append(f"second compile says on standard error: {warning!r}")
    return notes or None


def announced(warning: bytes, lines: list[bytes]) -> bool:
    """Whether vordec saw the warning coming and said so in the comments right
    above its line, or, for a product line replaced by a later one or the
    note that points at it, in a comment for that code."""
    if warning.startswith(b"second.src: ") and warning.endswith(b" not shown"):
        return True
    if b"warning: the source is UTF-8 text" in warning:
        return True
    number = int(warning.split(b":")[1])
    # The comments right above a line may announce it in any order.
    above = number - 2
    while 0 <= above < len(lines) and lines[above].startswith(b"; "):
        if lines[above].startswith((b"; the next line", b"; replaced by")):
            return True
        above -= 1
    given = re.search(rb"product code (-?\d+) (?:is given again|was given here)", warning)
    if given is None:
        return False
    # A note points back at a line that the warning after it replaces.
    replaced = b"; replaced by a later line for code " + given.group(1) + b","
    return any(line.startswith(replaced) for line in lines)


def main() -> int:
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("vorac")
    parser.add_argument("vordec")
    parser.add_argument("--count", type=int, default=2000, help="random sources")
    parser.add_argument("--seed", type=int, default=19870601)
    parser.add_argument("--save-dir", default="round_trip_failures")
    parser.add_argument("--jobs", type=int, default=min(8, os.cpu_count() or 1))
    parser.add_argument("--emulator", help="program that runs VORAC and vordec, such as Wine")
    args = parser.parse_args()
    through = [args.emulator] if args.emulator else []
    vorac = through + [os.path.abspath(args.vorac)]
    vordec = through + [os.path.abspath(args.vordec)]

    total, failed = diff_vorac.run_sources(
        args, lambda index, source: round_trip(vorac, vordec, source), "round_trip_",
        "ROUND TRIP BROKEN for source")
    print(f"{total} sources taken round with seed {args.seed}; {failed} broke the round trip")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
