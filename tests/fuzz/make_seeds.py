#!/usr/bin/env python3
"""Writes the hand-made seeds of the fuzz targets (committed; run again only
to change them): small BMP files around the edges of what the texture
loader accepts, and resource scripts around the edges of what the
embedder's reader accepts, with the small files those scripts name."""
import os
import struct

HERE = os.path.dirname(os.path.abspath(__file__))


def bmp(width, height, bits=24, compression=0, colours=0, header=40, pixels=None, cut=None):
    """A BMP file: file header, information header, colour table, pixels."""
    row = (width * bits + 31) // 32 * 4
    data = pixels if pixels is not None else bytes((i * 37) & 0xFF
                                                   for i in range(row * abs(height)))
    table = bytes(4 * colours)
    info = struct.pack("<IiiHHIIiiII", header, width, height, 1, bits, compression, len(data),
                       2835, 2835, colours, 0)
    offset = 14 + len(info) + len(table)
    body = b"BM" + struct.pack("<IHHI", offset + len(data), 0, 0, offset) + info + table + data
    return body[:cut] if cut else body


def ico(sizes, cut=None):
    """An icon file of 32-bit images of these sides: header, directory, images
    (each a 40-byte header, then the colour and mask bytes)."""
    images = [struct.pack("<IiiHHIIiiII", 40, side, 2 * side, 1, 32, 0, 0, 0, 0, 0, 0) +
              bytes(4 * side * side) + bytes((side + 31) // 32 * 4 * side) for side in sizes]
    offset = 6 + 16 * len(sizes)
    directory = b""
    for side, image in zip(sizes, images):
        directory += struct.pack("<BBBBHHII", side, side, 0, 0, 1, 32, len(image), offset)
        offset += len(image)
    body = struct.pack("<HHH", 0, 1, len(sizes)) + directory + b"".join(images)
    return body[:cut] if cut else body


def patched(data, offset, value):
    """data with the 32-bit little-endian field at offset set to value."""
    data = bytearray(data)
    struct.pack_into("<I", data, offset, value)
    return bytes(data)


BMPS = {
    "4x1.bmp": bmp(4, 1),
    "4x4.bmp": bmp(4, 4),
    "8x2.bmp": bmp(8, 2),
    "16x16_palette_count.bmp": bmp(16, 16, colours=3),
    "3x3_padded_rows.bmp": bmp(3, 3),
    "4x4_top_down.bmp": bmp(4, -4),
    "4x4_32_bit.bmp": bmp(4, 4, bits=32),
    "4x4_8_bit.bmp": bmp(4, 4, bits=8, colours=256),
    "4x4_rle8.bmp": bmp(4, 4, bits=8, compression=1, colours=256),
    "4x4_core_header.bmp": bmp(4, 4, header=12),
    "0x4.bmp": bmp(0, 4),
    "65536x1.bmp": bmp(65536, 1, pixels=b"\0" * 12),
    "4x4_truncated_pixels.bmp": bmp(4, 4, cut=60),
    "truncated_header.bmp": bmp(4, 4, cut=30),
    "huge_colour_count.bmp": patched(bmp(4, 4), 14 + 32, 0xFFFFFFFF),
    "empty.bmp": b"",
}

SCRIPTS = {
    "watch.rc": '// The watch\'s images\nWATCHFACE BMP "watchFace.bmp"\n'
                'REFLECTION BMP "Reflection.bmp"\n',
    "numbered.rc": '1 RCDATA "data.bin"\n65535 10 "data.bin"\n00042 BMP "watchFace.bmp"\n',
    "comments.rc": '\n  // only a comment\n\t\nNAME   BMP   "data.bin"   // trailing\n',
    "crlf.rc": 'A BMP "data.bin"\r\nB RCDATA "watchFace.bmp"\r\n',
    "missing_file.rc": 'GONE BMP "no_such_file.bin"\n',
    "folder.rc": 'DIR BMP "."\n',
    "converted_type.rc": 'PICTURE BITMAP "watchFace.bmp"\n',
    "too_big_number.rc": '65536 BMP "data.bin"\n',
    "unclosed_quote.rc": 'A BMP "data.bin\n',
    "bad_word.rc": 'A-B BMP "data.bin"\n',
    "icon.rc": '1 ICON "icon.ico"\nWATCH ICON "icon.ico"\n',
    "cut_icon.rc": '1 ICON "cut.ico"\n',
    "not_an_icon.rc": '1 ICON "data.bin"\n',
    "empty.rc": "",
}

FILES = {
    "watchFace.bmp": bmp(4, 4),
    "Reflection.bmp": bmp(8, 2),
    "data.bin": bytes(range(32)),
    "icon.ico": ico([1, 2]),
    "cut.ico": ico([1, 2], cut=60),
}


def write(folder, files):
    os.makedirs(folder, exist_ok=True)
    for name, content in files.items():
        with open(os.path.join(folder, name), "wb") as out:
            out.write(content if isinstance(content, bytes) else content.encode())


write(os.path.join(HERE, "corpus", "bmp_fuzzer"), BMPS)
write(os.path.join(HERE, "corpus", "rc_script_fuzzer"), SCRIPTS)
write(os.path.join(HERE, "corpus", "rc_files"), FILES)
