#!/usr/bin/env python3
"""Writes the seed inputs of the fuzz targets (run from anywhere; rewrites the files here).

The targets read their inputs with libFuzzer's FuzzedDataProvider: numbers are taken from the
end of the input, one after another, and the text, package or file is the rest at the front.
Each seed is therefore the payload followed by its numbers in reverse order of reading."""

import os
import random
import struct

HERE = os.path.dirname(os.path.abspath(__file__))


def write(target, name, payload, *numbers):
    """numbers: byte strings in the order the target reads them."""
    folder = os.path.join(HERE, target)
    os.makedirs(folder, exist_ok=True)
    tail = b"".join(bytes(reversed(n)) for n in reversed(numbers))
    with open(os.path.join(folder, name), "wb") as f:
        f.write(payload + tail)


def u8(v):
    return bytes([v & 0xFF])


def u64(v):  # read from the end, least significant byte last
    return struct.pack("<Q", v)[::-1]


def frame(code, params):
    body = bytes([len(params) + 2, code]) + bytes(params)
    s = sum(body)
    return b"\x55\xaa" + body + bytes([(s >> 8) & 0xFF, s & 0xFF])


# fuzz_replies: rssi, event count, then per event: type choice, tick first, with package.
def replies(name, package, rssi, events):
    numbers = [u8(rssi), u8(len(events) - 1)]
    for choice, tick, with_package in events:
        numbers += [u8(choice), u8(tick), u8(with_package)]
    write("fuzz_replies", name, package, *numbers)


PACKAGE = (0, 0, 1)
replies("channel", bytes.fromhex("55AA0324 05002C"), 0, [PACKAGE])
replies("channel_at_2", bytes.fromhex("00FF55AA0324 05002C"), 0, [PACKAGE])
replies("ok_and_power", bytes.fromhex("55AA02200022 55AA0353020058"), 0, [PACKAGE])
replies("freq", frame(0x59, [5, 0x43, 0x39, 0x25, 0, 0x43, 0x39, 0x25, 0]) + frame(0x58, []), 0,
        [PACKAGE])
# A frequency reply with a short L: its fields run past the frame; 13 bytes from its start
# are dispatched, 12 are not.
short_freq = frame(0x59, [3, 0x43, 0x39])
replies("freq_short_13", short_freq + b"\x25\x00\x43\x39\x25\x00"[:13 - len(short_freq)], 0,
        [PACKAGE])
replies("freq_short_12", short_freq + b"\x25\x00\x43\x39\x25\x00"[:12 - len(short_freq)], 0,
        [PACKAGE])
replies("rssi", bytes.fromhex("102030") + frame(0x27, []), 1, [PACKAGE])
replies("line_error", frame(0x24, [7]) + frame(0x20, []), 0,
        [(1, 0, 1), (0, 0, 1), (0, 1, 1), (4, 0, 0)])
random.seed(7)
long_package = bytearray(random.randbytes(1100))
for offset in (0, 200, 500, 992):
    f = frame(0x59, [offset % 33] + list(random.randbytes(8)))
    long_package[offset:offset + len(f)] = f
replies("long", bytes(long_package), 0, [PACKAGE])

# fuzz_convert: text kind (0 Latin-1, 1 UTF-8, 2 UTF-16), separator, an int32, a double's bits,
# then a wide number: a delta and which edge (0 INT32_MAX, 1 INT32_MIN, 2 UINT32_MAX).
def convert(name, text, how=0, separator=0, integer=12345, number=433.925, delta=1, edge=0):
    bits = struct.unpack("<Q", struct.pack("<d", number))[0]
    write("fuzz_convert", name, text, u8(how), u8(separator), struct.pack("<i", integer)[::-1],
          u64(bits), u8(delta), u8(edge))


convert("decimal", b"  -2147483648")
convert("hex", b"$FFFFFFFF", integer=-1, edge=2)
convert("too_large", b"2147483648", delta=0xFF, edge=1)
convert("hex_0x", b"0x7fffffff", integer=2147483647, number=5e-324)
convert("float", b" 433.92500 ")
convert("exponent", b"-1.5E-3", number=1e308)
convert("comma", b"433,925", separator=1, number=-0.0)
convert("overflow", b"1e400")
convert("utf16", "\u00a0\uff11\u0661 12".encode("utf-16-le"), how=2)

# fuzz_freqcodec: text kind, comma separator, HexPairsToBytes size, 4 shown bytes, a double's
# bits, a number near the range.
def freqcodec(name, text, four=(0x43, 0x39, 0x25, 0x00), number=433.925, comma=0, dest=4):
    bits = struct.unpack("<Q", struct.pack("<d", number))[0]
    write("fuzz_freqcodec", name, text, u8(0), u8(comma), u8(dest), *[u8(b) for b in four],
          u64(bits), u64(1 << 63))


freqcodec("display", b"433.92500")
freqcodec("short", b"433.9", four=(0x4A, 0x39, 0x25, 0x00))
freqcodec("bounds", b"1000", number=999.999995)
freqcodec("below", b"99.99999", number=-0.000001)
freqcodec("comma", b"433,925", comma=1)
freqcodec("hex_pairs", b"43 39 2 5 0x", dest=16)

# fuzz_profilefile: the choices (section, key and value), then the file.
def profile(name, choices, file):
    write("fuzz_profilefile", name, bytes(choices) + file, struct.pack("<H", len(choices))[::-1])


EXAMPLE = ("[公司]\r\n名称=Zantrovel\r\n[TX]\r\nTX1=433.92500\r\nTX2=434.00000\r\n"
           "TX17=450.12500\r\n[RX]\r\nRX1=433.92500\r\nRX2=434.00000\r\nRX17=450.12500\r\n")
random.seed(11)
choice = lambda: list(random.randbytes(24))
profile("example_crlf", choice(), EXAMPLE.encode("gbk"))
profile("example_lf", choice(), EXAMPLE.replace("\r\n", "\n").encode("gbk"))
profile("cr_only_no_final", choice(), EXAMPLE.replace("\r\n", "\r").encode("gbk").rstrip(b"\r"))
profile("duplicates", choice(),
        "[tx]\ntx5 = '433.925' \n\n; note\n[Tx]\nTx5=1\n[rx]\r\nRX5=\"x\"\n".encode("gbk"))
profile("bad_936", choice(), b"[\xb9\xab]\r\n\xc3=\x81\r\n[\x81]]\r\nk=\xff\xfe\r\n=empty\r\n[open\r\n")
profile("empty", choice(), b"")
profile("byte_order_mark", choice(), b"\xef\xbb\xbf" + EXAMPLE.encode("utf-8"))
profile("control_in_value", choice(), b"[TX]\r\nTX1=1\x01\t2\r\n")
