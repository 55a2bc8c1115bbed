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


def pack(order, fmt, *values):
    return struct.pack((">" if order == "big" else "<") + fmt, *values)


def declared(order, elements):
    """A header declaring `elements`, each (name, count text, property words)."""
    lines = [b"ply", b"format binary_%s_endian 1.0" % order.encode(), b"comment declared layout"]
    for name, count, properties in elements:
        lines.append(("element %s %s" % (name, count)).encode())
        lines += [("property " + words).encode() for words in properties]
    return b"\n".join(lines) + b"\nend_header\n"


POINT = ["double x", "double y", "double z", "float nx", "float ny", "float nz",
         "uchar red", "uchar green", "uchar blue"]
XYZ = ["float x", "float y", "float z"]
EDGE = ["int vertex1", "int vertex2", "uchar red", "uchar green", "uchar blue"]


def points(order, n):
    return b"".join(pack(order, "dddfffBBB", i, -i, 0.25 * i, 0.0, 1.0, -1.0, i, 2 * i, 255 - i)
                    for i in range(n))


def xyz(order, n):
    return b"".join(pack(order, "fff", i, i + 0.5, -i) for i in range(n))


def indices(order, count_fmt, item_fmt, items, count=None):
    n = len(items) if count is None else count
    return pack(order, count_fmt, n) + pack(order, "%d%s" % (len(items), item_fmt), *items)


def declared_files():
    """Files with declared layouts, by name, for the conversion target."""
    files = {}
    for order in ("big", "little"):
        files["point_cloud_" + order] = declared(order, [("vertex", "4", POINT)]) + points(order, 4)
    faces = [[0, 1, 2], [i % 3 for i in range(300)], [2, 1, 0, 1]]
    files["faces_ushort_uint"] = (
        declared("little", [("vertex", "3", XYZ),
                            ("face", "3", ["list ushort uint vertex_indices"])])
        + xyz("little", 3) + b"".join(indices("little", "H", "I", f) for f in faces))
    files["faces_int32_uint32"] = (
        declared("big", [("vertex", "2", XYZ), ("face", "2", ["list int32 uint32 vertex_indices"])])
        + xyz("big", 2) + indices("big", "i", "I", [0, 1, 1]) + indices("big", "i", "I", [1]))
    files["three_elements"] = (
        declared("big", [("vertex", "3", XYZ), ("face", "1", ["list uchar int vertex_indices"]),
                         ("edge", "2", EDGE)])
        + xyz("big", 3) + indices("big", "B", "i", [0, 1, 2])
        + pack("big", "iiBBB", 0, 1, 255, 0, 0) + pack("big", "iiBBB", 1, 2, 0, 255, 0))
    files["list_of_doubles"] = (
        declared("little", [("sample", "2", ["list uchar double values", "float weight"])])
        + indices("little", "B", "d", [1.5, -2.25, 1e300]) + pack("little", "f", 0.5)
        + indices("little", "B", "d", []) + pack("little", "f", 2.0))
    files["negative_char_count"] = (
        declared("big", [("vertex", "1", XYZ), ("face", "2", ["list char int vertex_indices"])])
        + xyz("big", 1) + pack("big", "b", -2) + indices("big", "b", "i", [0]))
    full = declared("big", [("vertex", "3", POINT)]) + points("big", 3)
    files["ends_inside_double"] = full[:-(2 * 39 + 5)]
    files["ends_inside_list"] = files["faces_ushort_uint"][:-700]
    files["ends_after_huge_count"] = (
        declared("little", [("face", "2", ["list uint int vertex_indices"])])
        + indices("little", "I", "i", [7, 8, 9], count=0xFFFFFF00))
    files["fractional_and_negative"] = (
        declared("little", [("vertex", "2.7", XYZ), ("edge", "-3", EDGE),
                            ("face", "1.5", ["list uint16 float32 values"])])
        + xyz("little", 2) + indices("little", "H", "f", [0.5, 1.0]) * 2)
    files["refused_declared"] = declared(
        "big", [("vertex", "1e300", XYZ), ("face", "1", ["list float int bad"])]) + xyz("big", 1)
    return files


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
    write("header_pass", "overlong_counts", header("little", "&H1FFFFFFFFFFFFFFFFF", "1 2"))
    write("header_pass", "columns_not_words",
          b"ply\nformat binary_big_endian 1.0\nelement vertex 9\nelementXvertex 1 2\n"
          b"element  face 3\nelement_face 4.5\nproperty list uchar int x\nend_header\n")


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
    # A count far past 64 bits on the fixed path is refused, never counted.
    write("conversion", "vertex_count_1e300",
          b"ply\nformat binary_big_endian 1.0\ncomment\nelement vertex 1e300\nend_header\n")
    for name, data in declared_files().items():
        write("conversion", name, data)


# The declared target's choice stream (see fuzz/declared_fuzz.cpp): its
# tables, and one function per line choice.
NAMES = ["vertex", "face", "edge", "material", "vertex_data", "faces", "v", "camera"]
COUNTS = ("0 1 2 3 -1 -2.5 0.5 1.5 2.5 3.7 1e1 &H3 &O10 16777217 9007199254740992 "
          "9007199254740993 1e300 1e5000 -1e20 4x x +3 1d2 16777215.5 &HFFFFFFFFFFFFFFFF "
          "&H1FFFFFFFFFFFFFFFFF 0.4 -0 1000000 4294967296").split()
TYPES = ["char", "uchar", "int8", "uint8", "short", "ushort", "int16", "uint16", "int", "uint",
         "int32", "uint32", "float", "float32", "double", "float64", "int64", "float16", "Float",
         "string"]


def flags(order, double_blanks=False, padded=False):
    return bytes([(order == "big") | double_blanks << 1 | padded << 2])


def element(name, count):
    if count in COUNTS:
        choice = bytes([COUNTS.index(count)])
    elif int(count) < 256:
        choice = bytes([30, int(count)])
    else:
        choice = bytes([31, int(count) >> 8, int(count) & 255])
    return bytes([1, NAMES.index(name)]) + choice


def scalar(type_word, repeat=1):
    return bytes([2, TYPES.index(type_word) + 20 * (repeat - 1)])


def listed(count_type, item_type):
    return bytes([3, TYPES.index(count_type), TYPES.index(item_type)])


def malformed(form):
    return bytes([4, form])


def element_without_count(name):
    return bytes([5, NAMES.index(name)])


COMMENT = bytes([6])
END = bytes([0])


def raw_line(text):
    return bytes([7, len(text)]) + text


def declared_seeds():
    point = scalar("double", 3) + scalar("float", 3) + scalar("uchar", 3)
    xyz3 = scalar("float", 3)
    for order in ("big", "little"):
        write("declared", "point_cloud_" + order,
              flags(order) + element("vertex", "4") + point + END + points(order, 4))
    faces = [[0, 1, 2], [i % 3 for i in range(300)], [2, 1, 0, 1]]
    write("declared", "faces_ushort_uint",
          flags("little") + element("vertex", "3") + xyz3 + element("face", "3")
          + listed("ushort", "uint") + END
          + xyz("little", 3) + b"".join(indices("little", "H", "I", f) for f in faces))
    write("declared", "faces_int32_uint32",
          flags("big", double_blanks=True) + COMMENT + element("vertex", "2") + xyz3
          + element("face", "2") + listed("int32", "uint32") + END
          + xyz("big", 2) + indices("big", "i", "I", [0, 1, 1]) + indices("big", "i", "I", [1]))
    write("declared", "three_elements",
          flags("big") + element("vertex", "3") + xyz3 + element("face", "1")
          + listed("uchar", "int") + element("edge", "2") + scalar("int", 2) + scalar("uchar", 3)
          + END + xyz("big", 3) + indices("big", "B", "i", [0, 1, 2])
          + pack("big", "iiBBB", 0, 1, 255, 0, 0) + pack("big", "iiBBB", 1, 2, 0, 255, 0))
    write("declared", "list_of_doubles",
          flags("little", padded=True) + element("material", "2") + listed("uchar", "double")
          + scalar("float") + END
          + indices("little", "B", "d", [1.5, -2.25, 1e300]) + pack("little", "f", 0.5)
          + indices("little", "B", "d", []) + pack("little", "f", 2.0))
    write("declared", "negative_char_count",
          flags("big") + element("face", "2") + listed("char", "int") + END
          + pack("big", "b", -2) + indices("big", "b", "i", [0]))
    write("declared", "ends_inside_double",
          flags("big") + element("vertex", "3") + point + END + points("big", 3)[:-(2 * 39 + 5)])
    write("declared", "ends_inside_list",
          flags("little") + element("face", "2") + listed("uint16", "uint32") + END
          + indices("little", "H", "I", [5] * 300)[:-3])
    write("declared", "ends_after_huge_count",
          flags("little") + element("face", "2") + listed("uint", "int") + END
          + indices("little", "I", "i", [7, 8, 9], count=0xFFFFFF00))
    write("declared", "counts_of_every_kind",
          flags("little") + element("vertex", "2.5") + xyz3 + element("edge", "-1")
          + scalar("short", 2) + element("faces", "1.5") + listed("int16", "float32")
          + element("camera", "0") + scalar("float64") + element("v", "300") + END
          + xyz("little", 2) + indices("little", "h", "f", [0.5, 1.0]) * 2)
    write("declared", "refusals",
          flags("big") + scalar("float") + element("vertex", "1e300") + xyz3
          + element_without_count("edge") + element("face", "&H1FFFFFFFFFFFFFFFFF")
          + malformed(3) + listed("float", "int") + scalar("string") + raw_line(b"obj_info x")
          + END + xyz("big", 2))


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


TEXT_WORDS = ["0", "1", "-1", "+7", "127", "128", "-128", "-129", "255", "256", "65535", "65536",
              "-32769", "2147483647", "2147483648", "4294967295", "4294967296", "1.5", "-0", "1e3",
              "1e39", "3.4028236e38", "1e-50", "nan", "-NaN", "inf", "Infinity", "abc", "1e", ".",
              "0x10", "nan(7)", "1" * 300, "5e-324", "1e309", "+-1", ".5e-3", "3", "2", "-2"]


def text_body(lines, end=0):
    """Choices for body lines, each a list of words from TEXT_WORDS."""
    out = b""
    for line in lines:
        for word in line:
            out += bytes([0, TEXT_WORDS.index(word)])
        out += bytes([5, end])
    return out


def text_records_seeds():
    # flags, element count, then per element: records, property count, properties.
    point = bytes([0, 0, 3, 2, 4 * 6, 4 * 1])  # e0: 3 records of float p0, uchar p1
    write("text_records", "points", point + text_body([["1.5", "255"], ["-0", "0"], ["inf", "+7"]]))
    write("text_records", "points_big_crlf", bytes([1 | 2 << 1]) + point[1:]
          + text_body([["1.5", "255"], ["nan", "3"], ["1e-50", "2"]], end=1))
    faces = bytes([0, 0, 2, 1, 3, 0, 4])  # e0: 2 records of list uchar int
    write("text_records", "faces", faces + text_body([["3", "0", "1", "2"], ["2", "127", "-1"]]))
    write("text_records", "faces_short_list", faces + text_body([["3", "0", "1"], ["0"]]))
    signed = bytes([0, 0, 2, 1, 3, 0 + 0, 5])  # list char uint
    write("text_records", "negative_count", signed + text_body([["-2"], ["1", "4294967295"]]))
    write("text_records", "out_of_range", point + text_body([["1e39", "256"]]))
    write("text_records", "extra_value", point + text_body([["1", "2", "3"]]))
    write("text_records", "cut", point + text_body([["1", "2"], ["3"]])[:-2])
    write("text_records", "tail", point + text_body([["1", "2"], ["3", "-1"], ["0", "127"], ["abc"]]))
    write("text_records", "blank_lines", point + bytes([6, 6]) + text_body([["1", "2"]]))
    two = bytes([8 | 0, 1, 1, 1, 4 * 7, 2, 2, 4 * 2, 3, 1, 6])  # two elements, pieces of 1 byte
    write("text_records", "two_elements", two
          + text_body([["5e-324"], ["-32769", "1"], ["65535", "1", "1.5"]]))


def main():
    shutil.rmtree(CORPUS, ignore_errors=True)
    text_records_seeds()
    number_seeds()
    header_seeds()
    conversion_seeds()
    declared_seeds()
    line_input_seeds()
    key_translation_seeds()


if __name__ == "__main__":
    main()
