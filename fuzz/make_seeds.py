#!/usr/bin/env python3
"""Writes the seed corpora under fuzz/corpus/: small inputs of every kind each
target reads. Run again after changing them; the files are kept in the repo."""
import os
import shutil
import struct

HERE = os.path.dirname(os.path.abspath(__file__))
CORPUS = os.path.join(HERE, "corpus")


def header(order="big", vertices="2", faces="1", comment="made for fuzzing", extra=b""):
    lines = [
        b"ply",
        b"format binary_%s_endian 1.0" % order.encode(),
        b"comment " + comment.encode(),
        b"element vertex " + vertices.encode(),
        b"property float x",
        b"property float y",
        b"property float z",
        b"property float confidence",
        b"property uchar red",
        b"property uchar green",
        b"property uchar blue",
        b"element face " + faces.encode(),
        b"property list uchar int vertex_indices",
    ]
    return b"\n".join(lines) + b"\n" + extra + b"end_header\n"


def vertex(order, x, y, z, c, rgb):
    fmt = ">ffff" if order == "big" else "<ffff"
    return struct.pack(fmt, x, y, z, c) + bytes(rgb)


def face(order, indices):
    fmt = (">" if order == "big" else "<") + "%di" % len(indices)
    return bytes([len(indices)]) + struct.pack(fmt, *indices)


def mesh(order, vertex_count, faces, cut=None, counts=None):
    body = b"".join(vertex(order, i, -i, 0.5 * i, 1.0, (i, 2 * i, 255 - i))
                    for i in range(vertex_count))
    body += b"".join(face(order, f) for f in faces)
    v, f = counts if counts else (str(vertex_count), str(len(faces)))
    data = header(order, v, f) + body
    return data if cut is None else data[:cut]


def write(target, name, data):
    folder = os.path.join(CORPUS, target)
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, name), "wb") as out:
        out.write(data)


def number_seeds():
    texts = {
        "integer": "947", "exponent": "-1.5E2", "blanks": " 1 000\t5", "d_exponent": "1.5d-3",
        "fraction": ".000123", "many_digits": "1234567890" * 30 + ".5e-300",
        "tiny": "1E-4950", "huge": "9.9e4932", "long_exponent": "1e-123456789012345678",
        "hex": "&H7FFFFFFFFFFFFFFF", "hex_negative": "&hFFFFFFFFFFFFFFFF",
        "hex_too_long": "&H1FFFFFFFFFFFFFFFF", "octal": "&O1777777777777777777777",
        "octal_too_long": "&o2000000000000000000000", "prefix_alone": "  &H",
        "signs": "+-1", "stop_letters": "12abc", "halfway": "9007199254740993",
    }
    for name, text in texts.items():
        write("to_number", name, text.encode())


def header_seeds():
    write("header_pass", "big", header("big"))
    write("header_pass", "little", header("little"))
    write("header_pass", "ascii", header("big").replace(b"binary_big_endian", b"ascii"))
    write("header_pass", "not_ply", b"plx\n" + header("big")[4:])
    write("header_pass", "no_end", header("big")[:-11])
    write("header_pass", "long_format_line",
          b"ply\nformat   binary_little_endian 1.0 " + b"x" * 60 + b"\nend_header\n")
    write("header_pass", "blanks_and_cr", b"  ply  \nformat binary_big_endian 1.0\r\n"
          b"element vertex   3\n   end_header   \n")
    write("header_pass", "end_first", b"end_header\nply\n")
    write("header_pass", "prefix_counts", header("big", "&H10", "&O7"))


def conversion_seeds():
    write("conversion", "big_mesh", mesh("big", 3, [[0, 1, 2], [2, 1, 0, 1]]))
    write("conversion", "little_mesh", mesh("little", 2, [[0, 1, 1]]))
    write("conversion", "long_faces", mesh("little", 3, [list(range(40)), [2] * 255, [1, 0]]))
    write("conversion", "cut_in_faces", mesh("big", 2, [[0, 1, 1], [1, 0, 1]], cut=-5))
    write("conversion", "cut_in_vertices", mesh("little", 4, [[0]], cut=-60))
    write("conversion", "fractional_counts", mesh("big", 2, [[0, 1]], counts=("2.7", "1.2")))
    write("conversion", "negative_face_count", mesh("big", 1, [[0]], counts=("1", "-3")))
    write("conversion", "past_fill_limit",
          mesh("little", 2, [[0, 1]], counts=("16777217", "16777300")))
    write("conversion", "refused_layout",
          mesh("big", 1, [[0]]).replace(b"property uchar blue", b"property float blue"))
    write("conversion", "no_counts", b"ply\nformat binary_big_endian 1.0\nend_header\nabc")


def keys(*parts):
    """Key bytes for line input: a string types its bytes; a tuple (0, scan)
    is an extended key."""
    out = b""
    for part in parts:
        out += bytes(part) if isinstance(part, tuple) else part.encode("latin-1")
    return out


def line_input_seeds():
    write("line_input", "name", keys("/data/in.ply\r"))
    write("line_input", "quoted_comma", keys('"a,b"\r'))
    write("line_input", "refused_after_quote", keys('"ab"c,d\r'))
    write("line_input", "backspace_tab_bell", keys("ab\bc\td\x07e\x1ff\r"))
    write("line_input", "extended_keys", keys("x", (0, 0x4B), "y", (0, 0x53), (0, 0), "\r"))
    write("line_input", "long_line", keys("z" * 300 + "\b\b\r"))
    write("line_input", "bell_at_row_end", keys("q" * 78 + "\x07\r"))
    write("line_input", "no_enter", keys("abc\tdef"))


def op(kind, value, bits=0):
    return bytes([kind, value, bits])


def key_translation_seeds():
    shift_held = 8 | 1
    ctrl_held = 8 | 2
    alt_held = 8 | 4
    typing = b"".join(op(0, c) for c in b"Hello, world\t\r\b\x1b")
    write("key_translation", "typing", b"\x00" + typing + op(6, 0) * 20)
    write("key_translation", "modifiers", b"\x00" + op(0, ord("a"), shift_held)
          + op(1, 1, ctrl_held) + op(2, 13, alt_held) + op(0, 10, ctrl_held)
          + op(0, 127) + op(0, 200, alt_held) + op(6, 0) * 6)
    write("key_translation", "extended_keys", b"\x00" + b"".join(op(3, k) for k in range(30))
          + op(6, 0) * 16)
    write("key_translation", "pause", b"\x00" + op(3, 28) + op(0, ord("x")) + op(0, ord("y"))
          + op(3, 25) + op(3, 22) + op(3, 26) + op(3, 22) + op(5, 26) + op(7, 0)
          + op(7, 2, 0) + op(6, 0) * 3)
    write("key_translation", "overflow", b"\x07" + op(0, ord("k")) * 20 + op(6, 0) * 3
          + op(4, 12) * 5 + op(6, 0) * 20)
    write("key_translation", "break", b"\x00" + op(0, ord("a")) + op(4, 29) + op(0, ord("b")))


def main():
    shutil.rmtree(CORPUS, ignore_errors=True)
    number_seeds()
    header_seeds()
    conversion_seeds()
    line_input_seeds()
    key_translation_seeds()


if __name__ == "__main__":
    main()
