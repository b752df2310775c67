#!/usr/bin/env python3
"""Differential test: VORAC against the Python model in vorac_model.py.

    python3 tests/model/diff_vorac.py [--count N] [--seed S]
                                      [--save-dir DIR] [--emulator PROGRAM] [VORAC]

Generates N language sources from the seed (the same seed always gives the
same sources), compiles each with VORAC in a scratch directory and with the
model, and compares the standard output, the exit status and the compiled
file byte for byte. With --emulator, VORAC is started through that program,
such as Wine for a Windows build. Every mismatching source is saved under
the save directory and summarised; the exit status is 1 if any source
mismatched.
"""

from __future__ import annotations

import argparse
import concurrent.futures
import os
import random
import subprocess
import sys
import tempfile
import threading
from pathlib import Path

HERE = Path(__file__).resolve().parent
sys.path.insert(0, str(HERE))

import vorac_model  # noqa: E402

DEFAULT_VORAC = str(HERE.parent.parent / "build" / "release" / "vorac" / "VORAC")
# Longer than any compiled file, so that a short write over it would show.
STALE_OUTPUT = b"left over from an earlier run\n" * 2000

# ---------------------------------------------------------------------------
# Building blocks of generated lines

PLAIN = b"abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789 .,:!?'\"()-+=*/<>[]{}#$%&@^_`|~"
HIGH = bytes(range(128, 256))
ODD_BYTES = b"\t\v\f\r;\\" + bytes((1, 2, 7, 27, 127))
WHITE_RUNS = [b"", b" ", b"  ", b"\t", b" \t ", b"\v", b"\f", b"\r"]


def pick(rng: random.Random, items):
    return items[rng.randrange(len(items))]


def plain_text(rng: random.Random, length: int, high: float = 0.05) -> bytes:
    """Text with no escape, no ";" and no line feed: its length is exact."""
    out = bytearray()
    for _ in range(length):
        if rng.random() < high:
            out.append(pick(rng, HIGH))
        else:
            out.append(pick(rng, PLAIN))
    return bytes(out)


def digits(rng: random.Random, alphabet: bytes, lo: int, hi: int) -> bytes:
    return bytes(pick(rng, alphabet) for _ in range(rng.randint(lo, hi)))


def number_prefix(rng: random.Random) -> bytes:
    """White space and sign that read_number takes before the digits."""
    return pick(rng, WHITE_RUNS[:5] + [b""] * 6) + pick(rng, [b"", b"", b"", b"+", b"-", b"+-", b"--"])


def octal_escape(rng: random.Random) -> bytes:
    body = pick(
        rng,
        [
            b"",
            digits(rng, b"01234567", 1, 3),
            digits(rng, b"01234567", 4, 14),
            digits(rng, b"01234567", 100, 300),
            digits(rng, b"01234567", 1, 2) + pick(rng, [b"8", b"9", b"a", b"x"]),
            b"0",
            b"400",
            b"377",
            b"1000",
        ],
    )
    return b"\\0" + number_prefix(rng) + body


def hex_escape(rng: random.Random) -> bytes:
    letter = pick(rng, [b"x", b"x", b"X"])
    hexd = b"0123456789abcdefABCDEF"
    body = pick(
        rng,
        [
            b"",
            digits(rng, hexd, 1, 2),
            digits(rng, hexd, 3, 8),
            digits(rng, hexd, 9, 40),
            digits(rng, hexd, 100, 300),
            b"0x" + digits(rng, hexd, 1, 3),
            b"0X" + digits(rng, hexd, 0, 2),
            b"0xg",
            b"0x",
            b"100",
            b"0",
            b"00",
            b"80000000",
            b"7fffffff",
            b"ffffffff",
            digits(rng, hexd, 1, 2) + pick(rng, [b"g", b"z", b"[", b";", b" "]),
        ],
    )
    return b"\\" + letter + number_prefix(rng) + body


def escape(rng: random.Random) -> bytes:
    roll = rng.random()
    if roll < 0.25:
        return octal_escape(rng)
    if roll < 0.5:
        return hex_escape(rng)
    return b"\\" + pick(
        rng,
        [
            b"\\",
            b"\\\\",
            b"b",
            b"n",
            b"r",
            b";",
            b"t",
            b"1",
            b"7",
            b"8",
            b"a",
            b" ",
            b"\t",
            b"B",
            b"N",
            b"\\n",
            bytes((pick(rng, HIGH),)),
            b"",
        ],
    )


def escaped_text(rng: random.Random, length: int) -> bytes:
    """Text about `length` bytes long with escapes, semicolons and odd bytes."""
    out = bytearray()
    while len(out) < length:
        roll = rng.random()
        if roll < 0.12:
            out += escape(rng)
        elif roll < 0.15:
            out += pick(rng, [b";", b" ;", b";remark", b"\\;"])
        elif roll < 0.2:
            out.append(pick(rng, ODD_BYTES))
        elif roll < 0.25:
            out.append(pick(rng, HIGH))
        else:
            out += plain_text(rng, rng.randint(1, 6), high=0)
    return bytes(out[: max(length, 0)]) if rng.random() < 0.5 else bytes(out)


def text_length(rng: random.Random) -> int:
    roll = rng.random()
    if roll < 0.55:
        return rng.randint(0, 30)
    if roll < 0.8:
        return rng.randint(30, 200)
    if roll < 0.95:
        return rng.randint(246, 260)
    return rng.randint(260, 600)


# ---------------------------------------------------------------------------
# Lines of each kind (without their line ending)


def hex_number(rng: random.Random) -> bytes:
    hexd = b"0123456789abcdefABCDEF"
    return pick(rng, [b"", b"", b"+", b"-"]) + pick(
        rng,
        [
            digits(rng, hexd, 1, 4),
            digits(rng, hexd, 1, 4),
            digits(rng, hexd, 5, 30),
            b"0x" + digits(rng, hexd, 1, 4),
            b"0X" + digits(rng, hexd, 1, 6),
            b"0xg",
            b"0x",
            b"0",
            b"10000",
            b"ffff",
            b"g",
            b"",
        ],
    )


def remap_line(rng: random.Random) -> bytes:
    kind = pick(rng, [b"T", b"U"])
    sep = pick(rng, [b" ", b" ", b"\t", b"  ", b"", b" \v", b"\r "])
    tail = pick(rng, [b"", b"", b" remark", b";x", b" 12", b"\t", b"  "])
    return kind + pick(rng, WHITE_RUNS) + hex_number(rng) + sep + hex_number(rng) + tail


def product_code(rng: random.Random) -> bytes:
    return pick(
        rng,
        [
            b"-1",
            b"-1",
            b"65535",
            b"256",
            b"-2",
            b"255",
            b"0",
            b"00",
            b"+7",
            b"-0",
            b"65536",
            b"-65537",
            b"131071",
            b"99999999999999999999",
            b"-99999999999999999999",
            b"2147483647",
            b"2147483648",
            b"4294967295",
            b"",
            b"-",
            b"+",
            str(rng.randint(0, 255)).encode(),
            str(rng.randint(0, 3)).encode(),
            str(rng.randint(0, 3)).encode(),
            str(rng.randint(0, 3)).encode(),
            str(rng.randint(-70000, 70000)).encode(),
        ],
    )


def product_line(rng: random.Random) -> bytes:
    lead = pick(rng, [b"", b"", b"", b" ", b"\t", b" \t", b"\v"])
    sep = pick(rng, [b" ", b" ", b"   ", b"\t", b" \t", b"", b"\t "])
    text = pick(
        rng,
        [
            plain_text(rng, rng.randint(1, 30)),
            escaped_text(rng, rng.randint(1, 30)),
            b"",
            b"  ",
            plain_text(rng, text_length(rng)),
        ],
    )
    trail = pick(rng, [b"", b"", b" ", b"   ", b"\t", b" \r", b"\r"])
    return b"P" + lead + product_code(rng) + sep + text + trail


def ansi_key(rng: random.Random) -> bytes:
    hexd = b"0123456789abcdefABCDEF"
    count = rng.randint(0, 4)
    key = digits(rng, hexd, count, count)
    roll = rng.random()
    if roll < 0.4:
        key = key.rjust(4, b"0")
    elif roll < 0.55:
        key = key.rjust(4, b" ")
    elif roll < 0.7:
        key = key.ljust(4, b" ")
    elif roll < 0.8:
        key = pick(rng, [b"0x1b", b"0X41", b"0x", b"0xg ", b"0x  ", b"+0x1", b"-0x1"])
    elif roll < 0.9:
        key = pick(rng, [b"zz  ", b"g000", b"-1  ", b"+1  ", b"-   ", b"    ", b"\t\t41", b";   ",
                         b"     " + digits(rng, hexd, 1, 6), b"    -0x" + digits(rng, hexd, 1, 3)])
    else:
        key = digits(rng, hexd, 5, 8)
    return key


def ansi_line(rng: random.Random) -> bytes:
    key = ansi_key(rng)
    col6 = pick(rng, [b" ", b" ", b" ", b" ", b"  ", b"\t", b"x", b""])
    roll = rng.random()
    if roll < 0.4:
        text = escaped_text(rng, rng.randint(0, 12))
    elif roll < 0.55:
        text = pick(rng, [b"\\x1b[", b"\\0", b"\\x0abc", b"\\0\\0\\0", b"\\x00\\x41", b"\\033[0m", b"\\b", b"\\x20"])
    elif roll < 0.65:
        text = b""
    elif roll < 0.8:
        text = escaped_text(rng, rng.randint(200, 260))
    else:
        text = plain_text(rng, rng.randint(1, 20))
    if rng.random() < 0.3:
        text += pick(rng, [b" remark", b"  two", b" ", b"\t", b";x"])
    return b"A" + key + col6 + text


def message_line(rng: random.Random) -> bytes:
    roll = rng.random()
    if roll < 0.5:
        body = plain_text(rng, text_length(rng))
    elif roll < 0.9:
        body = escaped_text(rng, text_length(rng))
    else:
        body = pick(rng, [b"", b";remark", b"\\0", b"\\x0", b"\\0abc", b"\\", b" ", b"\\;", b"\\n"])
    return b"L" + body


def skipped_line(rng: random.Random) -> bytes:
    return pick(
        rng,
        [
            b";" + plain_text(rng, rng.randint(0, 40)),
            b"C" + plain_text(rng, rng.randint(0, 40)),
            b"",
            b" L5",
            b"l5 lower case",
            b"t12 34",
            b"p1 x",
            b"a0041 x",
            b"5",
            bytes((pick(rng, HIGH),)) + b"L1",
            b"?dosL1",
            b"?DOL1",
            b"?D",
            b"?",
            b"?XYZLabc",
            b"?DOS",
        ],
    )


def header_line(count: int, rng: random.Random) -> bytes:
    number = str(count).encode()
    return b"L" + pick(
        rng,
        [
            number,
            number,
            number,
            b" " + number,
            b"\t+" + number,
            number + b" 17",
            number + b" junk",
            number + b";remark",
            number + b"\\b9",
            # The last digit as a hex escape: the header is scanned decoded.
            number[:-1] + b"\\x3" + number[-1:] if count >= 0 else number,
        ],
    )


def junk_header(rng: random.Random) -> bytes:
    """Message lines that leave the declared count at 0."""
    return pick(
        rng,
        [
            b"L0",
            b"L00 12",
            b"Lno number",
            b"L65536",
            b"L-65536",
            b"L+",
            b"L- 5",
            b"L",
            b"L;5",
            b"L\\05",
            b"L0x10",
        ],
    )


def odd_header(rng: random.Random) -> bytes:
    return b"L" + pick(
        rng,
        [
            b"-1",
            b"-32768",
            b"32767",
            b"32768",
            b"65535",
            b"65537",
            b"1001",
            b"99999999999999999999",
            b"-99999999999999999997",
            b"1000",
            str(rng.randint(-5, 1200)).encode(),
        ],
    )


def conditional(rng: random.Random, line: bytes) -> bytes:
    roll = rng.random()
    if roll < 0.1:
        return b"?DOS" + line
    if roll < 0.13:
        return b"?DOS?DOS" + line
    if roll < 0.15:
        return pick(rng, [b"?dos", b"?DOs", b"?XYZ", b"?DO ", b"? DOS"]) + line
    return line


def random_line(rng: random.Random) -> bytes:
    roll = rng.random()
    if roll < 0.35:
        line = message_line(rng)
    elif roll < 0.5:
        line = remap_line(rng)
    elif roll < 0.65:
        line = product_line(rng)
    elif roll < 0.85:
        line = ansi_line(rng)
    elif roll < 0.97:
        line = skipped_line(rng)
    else:
        # Any bytes at all but the three that end a line or the input.
        line = bytes(rng.choice([b for b in range(1, 256) if b not in (10, 26)])
                     for _ in range(rng.randint(1, 300)))
        line = pick(rng, [b"L", b"T", b"U", b"P", b"A", b"?DOS", b""]) + line
    if rng.random() < 0.03:
        line = stretch(rng, line)
    line = conditional(rng, line)
    if rng.random() < 0.02:
        # A full 253-byte piece in front, so that the line proper is read
        # as the second piece of one long physical line.
        line = plain_text(rng, 253, high=0.02) + line
    return line


def line_ending(rng: random.Random, style: bytes | None) -> bytes:
    if style is not None:
        return style
    roll = rng.random()
    if roll < 0.7:
        return b"\n"
    if roll < 0.9:
        return b"\r\n"
    if roll < 0.93:
        return b"\r"
    if roll < 0.97:
        return b"\r\r\n"
    return b"\n\n"


def sprinkle(rng: random.Random, chunk: bytes, rate: float) -> bytes:
    """Now and then a zero byte somewhere in a line."""
    if chunk and rng.random() < rate:
        at = rng.randrange(len(chunk) + 1)
        chunk = chunk[:at] + pick(rng, [b"\0", b"\0", b"\0\0", b"\0L1"]) + chunk[at:]
    return chunk


# ---------------------------------------------------------------------------
# Whole sources


def partition(rng: random.Random, total: int, lo: int, hi: int) -> list[int]:
    """Random parts between lo and hi that add up to total exactly."""
    parts = []
    left = total
    while left > hi:
        part = rng.randint(lo, hi)
        if left - part < lo:
            part = left - lo
        parts.append(part)
        left -= part
    parts.append(left)
    rng.shuffle(parts)
    return parts


def capacity_lines(rng: random.Random, which: int, over: int) -> list[bytes]:
    """Lines that fill one table up to its capacity plus `over`."""
    lines: list[bytes] = []
    if which == 0:
        # Message count at the pointer array size.
        for _ in range(1000 + over):
            lines.append(b"L" + plain_text(rng, rng.randint(1, 25)))
    elif which == 1:
        # Message bytes at the string memory size: each message takes n + 1.
        for size in partition(rng, 32000 + over, 33, 252):
            lines.append(b"L" + plain_text(rng, size - 1, high=0.1))
    elif which in (2, 3):
        kind = b"T" if which == 2 else b"U"
        for _ in range(1024 + over):
            lines.append(kind + b"%x %x" % (rng.randrange(0x10000), rng.randrange(0x10000)))
    elif which in (4, 5):
        # Product bytes at the string memory size, with or without a default.
        sizes = partition(rng, 8192 + over, 2, 200)
        if which == 5:
            lines.append(b"P-1 " + plain_text(rng, sizes.pop() - 1).replace(b" ", b"_"))
        for size in sizes:
            text = plain_text(rng, size - 1).replace(b" ", b"_")
            lines.append(b"P%d %s" % (rng.randrange(256), text))
        if which == 5 and rng.random() < 0.5:
            # A later, shorter default line does not undo an overflow.
            lines.append(b"P-1 short")
    elif which == 6:
        for size in partition(rng, 2560 + over, 3, 250):
            text = plain_text(rng, size - 3).replace(b" ", b"_")
            lines.append(b"A%04x %s" % (rng.randrange(0x10000), text))
    else:
        # Several tables overflow together, to see the order of the reports.
        for _ in range(1025):
            lines.append(b"T1 2")
            lines.append(b"U3 4")
        for _ in range(50):
            lines.append(b"P%d %s" % (rng.randrange(256), b"p" * 180))
        for _ in range(12):
            lines.append(b"A0041 " + b"a" * 240)
        for _ in range(rng.randint(0, 1002)):
            lines.append(b"Lm")
    return lines


def huge_count_lines(rng: random.Random) -> list[bytes]:
    """Counts and byte totals past 32767 and past 65535, which must not wrap."""
    count = pick(rng, [32768, 65536, 65537, 70000])
    which = rng.randrange(6)
    if which == 0:
        return [b"L7"] + [b"Lx"] * count
    if which == 1:
        return [b"L400"] + [b"L" + b"y" * rng.randint(160, 250)] * 400
    if which == 2:
        return [b"P%d %s" % (rng.randrange(256), b"p" * 200)] * rng.randint(170, 400)
    if which == 3:
        return [b"A0041 " + b"a" * 240] * rng.randint(140, 300)
    return [pick(rng, [b"T", b"U"]) + b"x"] * count


def stretch(rng: random.Random, line: bytes) -> bytes:
    """Pads a line with a long run of white space or digits after its kind
    letter, so that its numbers or text cross the 253-byte cuts."""
    if not line:
        return line
    run = pick(rng, [b" ", b"\t", b"0", b"1", b"f"]) * rng.choice(
        [rng.randint(240, 256), rng.randint(490, 510), rng.randint(1, 40)]
    )
    return line[:1] + run + line[1:]


def mutate(rng: random.Random, line: bytes) -> bytes:
    """A few random byte edits, for combinations no rule above thought of."""
    out = bytearray(line)
    for _ in range(rng.randint(1, 3)):
        at = rng.randint(0, len(out))
        byte = pick(rng, b"\\;0xX \t\r\n-+" + bytes((rng.randrange(1, 256),)))
        roll = rng.random()
        if roll < 0.4 or not out:
            out.insert(at, byte)
        elif roll < 0.7:
            out[min(at, len(out) - 1)] = byte
        else:
            del out[min(at, len(out) - 1)]
    return bytes(out).replace(b"\x1a", b"")


def generate(rng: random.Random) -> bytes:
    body: list[bytes] = []
    mutation_rate = 0.0 if rng.random() < 0.7 else rng.choice([0.1, 0.3, 1.0])
    for _ in range(pick(rng, [0, 1, 3, 8, 20, 40, 80])):
        line = random_line(rng)
        if rng.random() < mutation_rate:
            line = mutate(rng, line)
        body.append(line)
    roll = rng.random()
    if roll < 0.12:
        over = rng.randint(0, 1) if rng.random() < 0.8 else rng.randint(2, 5)
        extra = capacity_lines(rng, rng.randrange(8), over)
        at = rng.randint(0, len(body))
        body[at:at] = extra
    elif roll < 0.125:
        body += huge_count_lines(rng)

    before = [junk_header(rng) for _ in range(pick(rng, [0, 0, 0, 1, 2]))]
    # About one zero byte per source in half of the sources; a Ctrl-Z cuts
    # a few others short.
    zero_rate = 0.0 if rng.random() < 0.5 else 1.5 / (len(body) + 2)
    messages_first = rng.random() < 0.05
    # Mixed line endings in most sources, one kind throughout in the rest.
    style = None if rng.random() < 0.6 else pick(rng, [b"\n", b"\r\n"])

    def assemble(header: bytes | None) -> bytes:
        def ended(line: bytes) -> bytes:
            return sprinkle(rng_local, line, zero_rate) + line_ending(rng_local, style)

        chunks = [ended(line) for line in before]
        if header is not None:
            chunks.append(header + line_ending(rng_local, style))
        chunks += [ended(line) for line in body]
        if messages_first and chunks:
            chunks.insert(0, chunks.pop())
        data = b"".join(chunks)
        if data and rng_local.random() < 0.3:
            data = data.rstrip(b"\r\n")
        if rng_local.random() < 0.06:
            at = rng_local.randrange(len(data) + 1)
            data = data[:at] + b"\x1a" + pick(rng_local, [b"", b"L1\nLafter\n", b"\x1a"]) + data[at:]
        # A few saved as UTF-16, which is refused without a code page.
        if rng_local.random() < 0.02:
            big = rng_local.random() < 0.5
            data = (b"\xfe\xff" if big else b"\xff\xfe") + data.decode("latin-1").encode(
                "utf-16-be" if big else "utf-16-le")
        return data

    # The line endings and sprinkles are drawn from a generator of their own,
    # restarted for each assembly, so that only the header differs between
    # the trial assembly and the final one.
    state = rng.getrandbits(64)
    rng_local = random.Random(state)
    # Most sources declare the count they hold, so that they compile and
    # the whole file gets compared; the count does not depend on the value
    # that the header declares.
    trial = vorac_model.read_source(assemble(b"L1"))
    counted = trial.messages_read

    roll = rng.random()
    if roll < 0.7:
        header = header_line(counted, rng) if counted else None
    elif roll < 0.8:
        header = header_line(max(counted + rng.choice([-1, 1]), 1), rng)
    elif roll < 0.9:
        header = odd_header(rng)
    else:
        header = None
    rng_local = random.Random(state)
    return assemble(header)


def directed_sources() -> list[bytes]:
    """A few fixed sources that every run starts with."""
    sources = []
    example = HERE.parent.parent / "examples" / "english.src"
    if example.exists():
        sources.append(example.read_bytes())
    sources += [
        b"",
        b"L2\nLab\nLcde\nT12 34\nA0041 \\x41BC\\0\\x12\n",
        b"L1\n" + b"L" + b"a" * 252 + b"\n",
        b"L1\n" + b"L" + b"a" * 251 + b"\r\n",
        b"L1\n" + b"L" + b"a" * 252 + b"\r\n",
        b"P-1 def\nP5 five\nP-1 longer default\nP5 again\nP7\n",
        b"P3 three\nP-1\nP-1 d\n",
        b"?DOS?DOSL1\n?DOSLx\n?dosLy\n",
        b"L1\nLa\x1aLb\n",
        b"L1\nLa\0b\nL\0c\n",
        b"L1\nX\0Lb\n",
        b"T0x 5\nU0xg 5\nT5 0x\n",
        b"A     12345 x\nA    -0x1b\\x1b\nA -0x1 x\n",
        b"\xef\xbb\xbfL2 messages\nLK\xc3\xb6ln\nL\xef\xbb\xbf\n",
        b"\xef\xbb\xbf\xef\xbb\xbfL1\nLa\n",
        b" \xef\xbb\xbfL1\nLa\n",
        b"\xef\xbb",
    ]
    # VORAC reads its source 256 KiB at a time: lines that may end with CR LF
    # placed on every side of the first chunk edge.
    for before_edge in range(248, 258):
        filler = b"C" * (256 * 1024 - before_edge - 4) + b"\n"
        sources.append(b"L1\n" + filler + b"L" + b"a" * 251 + b"\r\n")
        sources.append(filler + b"A0041 " + b"b" * 246 + b"\r\nA0042 x\r\n")
    # Every table filled exactly to its capacity, then one byte or line past.
    rng = random.Random(253)
    for over in (0, 1):
        for which in range(7):
            lines = capacity_lines(rng, which, over)
            if which <= 1:
                lines.insert(0, b"L%d" % len(lines))
            sources.append(b"".join(line + b"\n" for line in lines))
    return sources


# ---------------------------------------------------------------------------
# Running and comparing


_local = threading.local()
_scratch_root: Path | None = None


def scratch_dir() -> Path:
    """One working directory per thread, under the run's temporary root."""
    if not hasattr(_local, "dir"):
        _local.dir = Path(tempfile.mkdtemp(dir=_scratch_root))
    return _local.dir


def run_tool(command: list[str], work: Path) -> subprocess.CompletedProcess:
    """Runs one of the tools in `work`. Both tools say something on standard
    error whenever they fail, so a failure with nothing at all on either
    stream is the emulator's, which now and then fails to start a program
    under load; such a run is tried again, twice at most."""
    for _ in range(3):
        done = subprocess.run(command, cwd=work, capture_output=True, check=False)
        if done.returncode == 0 or done.stdout or done.stderr:
            break
    return done


def run_vorac(vorac: list[str], source: bytes, stale: bool):
    work = scratch_dir()
    (work / "in.src").write_bytes(source)
    out = work / "out.lng"
    if stale:
        out.write_bytes(STALE_OUTPUT)
    elif out.exists():
        out.unlink()
    done = run_tool(vorac + ["in.src", "out.lng"], work)
    written = out.read_bytes() if out.exists() else None
    return done.stdout, done.returncode, written


def first_difference(left: bytes, right: bytes) -> int:
    for i, (a, b) in enumerate(zip(left, right)):
        if a != b:
            return i
    return min(len(left), len(right))


def describe(real, expected) -> list[str]:
    notes = []
    if real[1] != expected[1]:
        notes.append(f"exit status: VORAC {real[1]}, model {expected[1]}")
    if real[0] != expected[0]:
        got = real[0].decode(errors="replace").splitlines()
        want = expected[0].decode(errors="replace").splitlines()
        for i in range(max(len(got), len(want))):
            g = got[i] if i < len(got) else "<none>"
            w = want[i] if i < len(want) else "<none>"
            if g != w:
                notes.append(f"stdout line {i + 1}: VORAC {g!r}, model {w!r}")
                break
    if real[2] != expected[2]:
        if real[2] is None or expected[2] is None:
            notes.append(
                "output file: VORAC "
                + ("none" if real[2] is None else f"{len(real[2])} bytes")
                + ", model "
                + ("none" if expected[2] is None else f"{len(expected[2])} bytes")
            )
        else:
            at = first_difference(real[2], expected[2])
            notes.append(
                f"output file differs at byte {at} (VORAC {len(real[2])} bytes, "
                f"model {len(expected[2])}): VORAC {real[2][at:at + 12].hex()}, "
                f"model {expected[2][at:at + 12].hex()}"
            )
    return notes


def check(vorac: list[str], index: int, source: bytes):
    stale = index % 3 == 1
    try:
        real = run_vorac(vorac, source, stale)
    except OSError as error:
        return [f"could not run VORAC: {error}"]
    text, status, lng = vorac_model.compile(source)
    if lng is None and stale:
        # A failed read leaves an earlier file where it was.
        lng = STALE_OUTPUT
    expected = (text, status, lng)
    if real == expected:
        return None
    return describe(real, expected)


def run_sources(args, check_one, prefix: str, broken: str) -> tuple[int, int]:
    """Runs check_one(index, source) on the directed sources and then on
    args.count sources generated from args.seed, args.jobs at a time, each
    thread in a scratch directory of its own. A source whose check gives
    notes is saved under args.save_dir and named with its notes. Returns the
    number of sources and of those that failed."""
    fixed = directed_sources()

    def source_of(index: int) -> bytes:
        if index < len(fixed):
            return fixed[index]
        return generate(random.Random(args.seed * 1_000_003 + index))

    def job(index: int):
        source = source_of(index)
        return index, source, check_one(index, source)

    total = len(fixed) + args.count
    save = Path(args.save_dir)
    failed = 0
    global _scratch_root
    with tempfile.TemporaryDirectory(prefix=prefix) as root, \
            concurrent.futures.ThreadPoolExecutor(max_workers=args.jobs) as pool:
        _scratch_root = Path(root)
        for index, source, notes in pool.map(job, range(total)):
            if notes is None:
                continue
            failed += 1
            save.mkdir(parents=True, exist_ok=True)
            path = save / f"source_{args.seed}_{index:05d}.src"
            path.write_bytes(source)
            print(f"{broken} {index} ({len(source)} bytes), saved as {path}")
            for note in notes:
                print("  " + note)
    return total, failed


def main() -> int:
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("vorac", nargs="?", default=DEFAULT_VORAC, help="VORAC binary")
    parser.add_argument("--count", type=int, default=2000, help="random sources")
    parser.add_argument("--seed", type=int, default=20240601)
    parser.add_argument("--save-dir", default="vorac_mismatches", help="where mismatching sources go")
    parser.add_argument("--jobs", type=int, default=min(8, os.cpu_count() or 1))
    parser.add_argument("--emulator", help="program that runs VORAC, such as Wine")
    args = parser.parse_args()
    # Each run happens in a directory of its own.
    args.vorac = os.path.abspath(args.vorac)

    if not os.access(args.vorac, os.X_OK):
        print(f"no VORAC binary at {args.vorac}; build it with "
              "'cmake --workflow --preset release'", file=sys.stderr)
        return 2

    command = ([args.emulator] if args.emulator else []) + [args.vorac]
    total, failed = run_sources(args, lambda index, source: check(command, index, source),
                                "diff_vorac_", "MISMATCH source")
    print(f"{total} sources compared with seed {args.seed}")
    print(f"{total - failed} passed, {failed} failed")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
