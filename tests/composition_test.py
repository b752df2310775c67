#!/usr/bin/env python3
"""VORAC --code-page against Python's unicodedata.normalize("NFC", ...).

For every code page, each of its characters that decomposes canonically is
written decomposed (NFD), and random texts of letters, decomposed letters and
stray combining marks are written as they come; every text whose NFC form the
page has whole must compile to the page's bytes of that form. A text whose
NFC form the page lacks must be refused.

    composition_test.py [--emulator PROGRAM] VORAC
"""
import argparse
import random
import re
import subprocess
import sys
import tempfile
import unicodedata
from pathlib import Path

TABLES = Path(__file__).resolve().parent.parent / "support/code_page_tables.h"
MARKS = [chr(mark) for mark in (0x300, 0x301, 0x302, 0x303, 0x308, 0x30a, 0x30c, 0x327, 0x328,
                                0x323, 0x332)]


def pages():
    """The characters of bytes 128 to 255 of each page, by page number."""
    text = TABLES.read_text()
    found = {}
    for match in re.finditer(r"\{(\d+),\s*\{([^}]*)\}\}", text):
        upper = [int(value, 16) for value in re.findall(r"0x[0-9a-f]+", match.group(2))]
        found[int(match.group(1))] = {chr(c): 128 + i for i, c in enumerate(upper) if c}
    return found


def page_bytes(text, upper):
    """The text in the page, or None where the page lacks a character."""
    out = bytearray()
    for character in text:
        if ord(character) < 128:
            out.append(ord(character))
        elif character in upper:
            out.append(upper[character])
        else:
            return None
    return bytes(out)


def random_text(rng, letters):
    text = ""
    for _ in range(rng.randint(1, 8)):
        roll = rng.random()
        if roll < 0.4:
            text += unicodedata.normalize("NFD", rng.choice(letters))
        elif roll < 0.6:
            text += rng.choice(letters)
        elif roll < 0.8:
            text += rng.choice("aeiouAEIOUcnsz")
        text += "".join(rng.choice(MARKS) for _ in range(rng.choice((0, 0, 1, 2))))
    return text or "x"  # an empty message line would be skipped


def compile_messages(command, work, texts, page):
    """The stored messages, or None where VORAC refused the source."""
    source = "L%d\n" % len(texts) + "".join("L" + text + "\n" for text in texts)
    (work / "in.src").write_bytes(source.encode())
    done = subprocess.run(command + [f"--code-page={page}", "in.src", "out.lng"], cwd=work,
                          capture_output=True, check=False)
    if done.returncode != 0:
        return None
    data = (work / "out.lng").read_bytes()
    count = int.from_bytes(data[0:2], "little")
    size = int.from_bytes(data[2:4], "little")
    block = data[4 + 4 * count:4 + 4 * count + size]
    return block.split(b"\0")[:-1]


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--emulator")
    parser.add_argument("vorac")
    args = parser.parse_args()
    command = ([args.emulator] if args.emulator else []) + [args.vorac]
    rng = random.Random(20250307)
    failures = 0
    with tempfile.TemporaryDirectory() as scratch:
        work = Path(scratch)
        for page, upper in sorted(pages().items()):
            letters = [c for c in upper if unicodedata.decomposition(c)[:1] not in ("", "<")]
            texts = [unicodedata.normalize("NFD", c) for c in letters]
            refused = []
            for _ in range(300):
                text = random_text(rng, letters or ["a"])
                if page_bytes(unicodedata.normalize("NFC", text), upper) is not None:
                    texts.append(text)
                elif len(refused) < 3:
                    refused.append(text)
            wanted = [page_bytes(unicodedata.normalize("NFC", text), upper) for text in texts]
            got = compile_messages(command, work, texts, page)
            if got != wanted:
                failures += 1
                print(f"code page {page}: composed otherwise than NFC", file=sys.stderr)
                for text, want, have in zip(texts, wanted, got or [None] * len(texts)):
                    if want != have:
                        print(f"  {text!a}: wanted {want!r}, got {have!r}", file=sys.stderr)
                        break
            for text in refused:
                if compile_messages(command, work, [text], page) is not None:
                    failures += 1
                    print(f"code page {page}: {text!a} compiled, its NFC form is not in it",
                          file=sys.stderr)
    print(f"{len(pages())} code pages checked, {failures} failed")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
