"""Reference model of one `VORAC in.src out.lng` run, written in plain Python.

It exists to cross-check the compiler: it follows the written rules of the
language source and of the compiled file step by step and shares nothing with
the C++ code, so a disagreement between the two points at a misreading in one
of them.

    stdout, status, lng = compile(source_bytes)

`stdout` is what the reader and the writer print (the banner goes to standard
error and is left out), `status` the exit status (0 or 240), and `lng` the
compiled file, or None when no file is written.
"""

from __future__ import annotations

from dataclasses import dataclass, field

LINE_PIECE = 253

MESSAGE_CAPACITY = 1000
MESSAGE_TEXT_CAPACITY = 32000
REMAP_CAPACITY = 1024
PRODUCT_TEXT_CAPACITY = 8192
ANSI_CAPACITY = 2560
PRODUCT_COUNT = 256

# The two text blocks sit in segments of their own; a text address is the
# offset into the block in its low word and the block's segment in its high
# word.
MESSAGE_SEGMENT = 0x0001
PRODUCT_SEGMENT = 0x0002

INT32_MAX = 2**31 - 1

CTRL_Z = 0x1A
BYTE_ORDER_MARK = b"\xef\xbb\xbf"
LF = 0x0A
CR = 0x0D
BLANK = 0x20
SEMICOLON = 0x3B
BACKSLASH = 0x5C

# What C's isspace() takes in the "C" locale: blank, tab, LF, VT, FF, CR.
WHITE = frozenset((0x20, 0x09, 0x0A, 0x0B, 0x0C, 0x0D))
HEX_DIGITS = frozenset(b"0123456789abcdefABCDEF")
DEC_DIGITS = frozenset(b"0123456789")


def _int16(value: int) -> int:
    value &= 0xFFFF
    return value - 0x10000 if value & 0x8000 else value


def _word(value: int) -> bytes:
    return (value & 0xFFFF).to_bytes(2, "little")


def _address(segment: int, offset: int) -> bytes:
    return _word(offset) + _word(segment)


# ---------------------------------------------------------------------------
# Reading the source as the DOS text-mode stream delivered it


def text_mode_bytes(raw: bytes) -> bytes:
    """A UTF-8 byte order mark at the very start is passed over; Ctrl-Z ends
    the stream; a CR right before an LF disappears."""
    if raw.startswith(BYTE_ORDER_MARK):
        raw = raw[len(BYTE_ORDER_MARK):]
    stop = raw.find(bytes((CTRL_Z,)))
    if stop >= 0:
        raw = raw[:stop]
    # Non-overlapping replacement keeps the first CR of CR CR LF, which is
    # what a text-mode stream does: only the CR touching the LF goes.
    return raw.replace(b"\r\n", b"\n")


def source_lines(raw: bytes):
    """Yields the lines as a 253-byte line reader hands them out.

    A zero byte cuts the line short, as if it ended there; the cutting into
    pieces itself does not look at zero bytes.
    """
    data = text_mode_bytes(raw)
    pos = 0
    end = len(data)
    while pos < end:
        newline = data.find(b"\n", pos, pos + LINE_PIECE)
        stop = newline + 1 if newline >= 0 else min(pos + LINE_PIECE, end)
        piece = data[pos:stop]
        pos = stop
        zero = piece.find(b"\0")
        if zero >= 0:
            piece = piece[:zero]
        yield piece


# ---------------------------------------------------------------------------
# Number reading and escape decoding


def read_number(text: bytes, start: int, base: int) -> tuple[int, int]:
    """Returns (value, next position); no digit means (0, start)."""
    pos = start
    end = len(text)
    while pos < end and text[pos] in WHITE:
        pos += 1
    negative = False
    if pos < end and text[pos] in b"+-":
        negative = text[pos] == ord("-")
        pos += 1
    if base == 16 and pos + 1 < end and text[pos] == ord("0") and text[pos + 1] in b"xX":
        pos += 2
    magnitude = 0
    digits = 0
    while pos < end:
        count = _digit_count(text[pos])
        if count is None or count >= base:
            break
        magnitude = magnitude * base + count
        digits += 1
        pos += 1
    if digits == 0:
        return 0, start
    if magnitude > INT32_MAX:
        magnitude = INT32_MAX
    return (-magnitude if negative else magnitude), pos


def _digit_count(byte: int) -> int | None:
    if 0x30 <= byte <= 0x39:
        return byte - 0x30
    if 0x61 <= byte <= 0x7A:
        return byte - 0x61 + 10
    if 0x41 <= byte <= 0x5A:
        return byte - 0x41 + 10
    return None


_ESCAPED = {ord("b"): BLANK, ord("n"): LF, ord("r"): CR}


def decode_escapes(raw: bytes) -> bytes:
    """Returns the decoded text; its length is the decoded length."""
    out = bytearray()
    pos = 0
    end = len(raw)
    pending = False
    while True:
        if pos >= end:
            break
        byte = raw[pos]
        pos += 1
        if byte == LF:
            break
        if not pending:
            if byte == SEMICOLON:
                break
            if byte == BACKSLASH:
                pending = True
                continue
            out.append(byte)
            continue
        pending = False
        if byte in _ESCAPED:
            out.append(_ESCAPED[byte])
        elif byte == ord("0") or byte in b"xX":
            value, pos = read_number(raw, pos, 8 if byte == ord("0") else 16)
            out.append(value & 0xFF)
        else:
            # Covers ";" and a second backslash as well: the byte itself.
            out.append(byte)
    return bytes(out)


# ---------------------------------------------------------------------------
# scanf-style conversions


def scan_int(text: bytes, pos: int, base: int, width: int | None = None):
    """One "%d" / "%x" / "%4x" conversion: returns (value, next) or None.

    The value is exact; callers reduce it to 16 bits. Leading white space
    does not count towards the width. A "0x" that no hex digit follows
    leaves the number unread.
    """
    end = len(text)
    while pos < end and text[pos] in WHITE:
        pos += 1
    limit = end if width is None else min(end, pos + width)
    negative = False
    if pos < limit and text[pos] in b"+-":
        negative = text[pos] == ord("-")
        pos += 1
    digits = DEC_DIGITS if base == 10 else HEX_DIGITS
    if base == 16 and pos + 1 < limit and text[pos] == ord("0") and text[pos + 1] in b"xX":
        pos += 2
        if pos >= limit or text[pos] not in HEX_DIGITS:
            return None
    first = pos
    while pos < limit and text[pos] in digits:
        pos += 1
    if pos == first:
        return None
    value = int(text[first:pos], base)
    return (-value if negative else value), pos


def scan_two(text: bytes, base: int) -> list[int]:
    """"%d %d" or "%x %x": the numbers read before the first that fails."""
    values = []
    pos = 0
    for _ in range(2):
        got = scan_int(text, pos, base)
        if got is None:
            break
        value, pos = got
        values.append(value)
    return values


# ---------------------------------------------------------------------------
# The reader


@dataclass
class Reader:
    out: list[str] = field(default_factory=list)
    result: int = 0
    declared: int = 0
    messages_read: int = 0
    required: int = 0
    messages: list[bytes] = field(default_factory=list)
    terminal_lines: int = 0
    terminal: list[tuple[int, int]] = field(default_factory=list)
    unattended_lines: int = 0
    unattended: list[tuple[int, int]] = field(default_factory=list)
    default_text: bytes | None = None
    numbered: list[bytes] = field(default_factory=list)
    numbered_bytes: int = 0
    # Per product code: None for offset 0, else the index into `numbered`.
    product_slot: list[int | None] = field(default_factory=lambda: [None] * PRODUCT_COUNT)
    product_most: int = 0
    ansi_entries: list[bytes] = field(default_factory=list)
    ansi_bytes: int = 0

    def say(self, line: str) -> None:
        self.out.append(line + "\n")

    # -- lines --------------------------------------------------------------

    def handle(self, line: bytes) -> None:
        while line[:1] == b"?":
            if line[1:4] != b"DOS":
                return
            line = line[4:]
        kind = line[:1]
        if kind == b"L":
            self.message_line(line)
        elif kind == b"T":
            self.remap_line(line, terminal=True)
        elif kind == b"U":
            self.remap_line(line, terminal=False)
        elif kind == b"P":
            self.product_line(line)
        elif kind == b"A":
            self.ansi_line(line)

    def message_line(self, line: bytes) -> None:
        decoded = decode_escapes(line[1:])
        zero = decoded.find(b"\0")
        text = decoded if zero < 0 else decoded[:zero]
        n = len(text)
        if n == 0:
            return
        if self.declared == 0:
            values = scan_two(text, 10)
            if values:
                self.declared = _int16(values[0])
            if self.declared > MESSAGE_CAPACITY:
                self.say(
                    f"Messages in file = {self.declared}, "
                    f"Pointer array size = {MESSAGE_CAPACITY}"
                )
                self.result = -2
            return
        self.required += n + 1
        if self.required <= MESSAGE_TEXT_CAPACITY and self.messages_read < MESSAGE_CAPACITY:
            self.messages.append(text)
        self.messages_read += 1

    def remap_line(self, line: bytes, terminal: bool) -> None:
        values = [v & 0xFFFF for v in scan_two(line[1:], 16)]
        first = values[0] if len(values) > 0 else 0
        second = values[1] if len(values) > 1 else 0
        if terminal:
            if self.terminal_lines < REMAP_CAPACITY:
                self.terminal.append((first, second))
            self.terminal_lines += 1
        else:
            if self.unattended_lines < REMAP_CAPACITY:
                self.unattended.append((first, second))
            self.unattended_lines += 1

    def product_line(self, line: bytes) -> None:
        value, pos = read_number(line, 1, 10)
        code = _int16(value)
        while pos < len(line) and line[pos] == BLANK:
            pos += 1
        text = line[pos:].rstrip(b" \n")
        if code == -1:
            self.default_text = text
        elif 0 <= code < PRODUCT_COUNT:
            if text:
                self.product_slot[code] = len(self.numbered)
                self.numbered.append(text)
                self.numbered_bytes += len(text) + 1
            else:
                self.product_slot[code] = None
        else:
            return
        self.product_most = max(self.product_most, self.product_need())

    def product_need(self) -> int:
        default = 0 if self.default_text is None else len(self.default_text) + 1
        return default + self.numbered_bytes

    def ansi_line(self, line: bytes) -> None:
        got = scan_int(line, 1, 16, width=4)
        key = 0 if got is None else got[0] & 0xFFFF
        if len(line) < 6 or line[5] != BLANK:
            return
        if len(line) > 6 and line[6] == BLANK:
            return
        raw = line[6:]
        blank = raw.find(b" ")
        if blank >= 0:
            raw = raw[:blank]
        decoded = decode_escapes(raw)
        d = len(decoded)
        zero = decoded.find(b"\0")
        if zero >= 0:
            decoded = decoded[:zero] + bytes(d - zero)
        if self.ansi_bytes + 3 + d <= ANSI_CAPACITY:
            self.ansi_entries.append(_word(key) + bytes((d,)) + decoded)
        self.ansi_bytes += 3 + d

    # -- end of input -------------------------------------------------------

    def finish(self) -> None:
        if self.messages_read > MESSAGE_CAPACITY:
            self.say(
                f"{self.messages_read} messages read exceeds pointer array size "
                f"of {MESSAGE_CAPACITY}"
            )
            self.result = -3
        if self.required > MESSAGE_TEXT_CAPACITY:
            self.say(
                f"Required memory of {self.required} bytes exceeds "
                f"{MESSAGE_TEXT_CAPACITY} bytes available"
            )
            self.result = -4
        if self.declared != self.messages_read:
            self.say(
                f"Count of {self.declared} lines does not match "
                f"{self.messages_read} lines actually read"
            )
            self.result = -5
        if self.terminal_lines > REMAP_CAPACITY:
            self.say(
                f"{self.terminal_lines} terminal remap lines exceed table size "
                f"of {REMAP_CAPACITY}"
            )
            self.result = -6
        if self.unattended_lines > REMAP_CAPACITY:
            self.say(
                f"{self.unattended_lines} unattended remap lines exceed table size "
                f"of {REMAP_CAPACITY}"
            )
            self.result = -7
        if self.product_most > PRODUCT_TEXT_CAPACITY:
            self.say(
                f"Product text of {self.product_most} bytes exceeds "
                f"{PRODUCT_TEXT_CAPACITY} bytes available"
            )
            self.result = -8
        if self.ansi_bytes > ANSI_CAPACITY:
            self.say(
                f"ANSI translate data of {self.ansi_bytes} bytes exceeds "
                f"{ANSI_CAPACITY} bytes available"
            )
            self.result = -9


def read_source(raw: bytes) -> Reader:
    reader = Reader()
    for line in source_lines(raw):
        reader.handle(line)
    reader.finish()
    return reader


# ---------------------------------------------------------------------------
# The writer


def write_file(reader: Reader) -> tuple[list[str], bytes]:
    out: list[str] = []
    blob = bytearray()

    message_bytes = b"".join(text + b"\0" for text in reader.messages)
    blob += _word(len(reader.messages)) + _word(len(message_bytes))
    offset = 0
    for text in reader.messages:
        blob += _address(MESSAGE_SEGMENT, offset)
        offset += len(text) + 1
    out.append(f"Pointer Table Elements: {len(reader.messages)}\n")
    blob += message_bytes

    for table, name in (
        (reader.terminal, "Terminal Mode Remap Table Size"),
        (reader.unattended, "Unattended Mode Remap Table Size"),
    ):
        blob += _word(len(table))
        for first, second in table:
            blob += _word(second) + _word(first)
        out.append(f"{name}: {len(table)}\n")

    # The default text, where there is one, leads the block and every
    # numbered text follows it in source order.
    block = bytearray()
    if reader.default_text is not None:
        block += reader.default_text + b"\0"
    starts = []
    for text in reader.numbered:
        starts.append(len(block))
        block += text + b"\0"
    blob += _word(PRODUCT_COUNT) + _word(len(block))
    for slot in reader.product_slot:
        blob += _address(PRODUCT_SEGMENT, 0 if slot is None else starts[slot])
    blob += block
    out.append(f"Product Code Table Size: {PRODUCT_COUNT}\n")

    ansi = b"".join(reader.ansi_entries)
    blob += _word(len(reader.ansi_entries)) + _word(len(ansi))
    blob += ansi
    out.append(f"ANSI Translate Table Size: {len(reader.ansi_entries)}\n")

    out.append(f"Size of complete table: {len(blob)}\n")
    return out, bytes(blob)


UTF16_MARKS = (b"\xff\xfe", b"\xfe\xff")


def compile(source: bytes) -> tuple[bytes, int, bytes | None]:  # noqa: A001
    # A UTF-16 source is read only to be converted, which needs a code page:
    # refused at once, with its error on standard error alone.
    if source.startswith(UTF16_MARKS):
        return b"", 240, None
    reader = read_source(source)
    if reader.result != 0:
        return "".join(reader.out).encode(), 240, None
    report, blob = write_file(reader)
    return "".join(reader.out + report).encode(), 0, blob


if __name__ == "__main__":
    import sys

    with open(sys.argv[1], "rb") as handle:
        text, status, lng = compile(handle.read())
    sys.stdout.write(text.decode())
    if lng is not None and len(sys.argv) > 2:
        with open(sys.argv[2], "wb") as handle:
            handle.write(lng)
    sys.exit(status)
