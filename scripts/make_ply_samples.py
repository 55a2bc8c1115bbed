#!/usr/bin/env python3
"""Writes small hand-made PLY files that probe what other PLY readers refuse
or read wrong: unusual but well-formed headers, type words, encodings and
values. Each file is a few hundred bytes; scripts/peer_readers.py reads them
with the readers it finds and compares what they return with the file.

    python3 scripts/make_ply_samples.py DIR      # writes DIR/*.ply and DIR/index.txt

DIR/index.txt lists each file with what it probes. The values are chosen so
that a wrong byte order, a sign lost, a value shifted by a record or a zero
written in place of a value shows: all differ, some are negative, most are
not symmetric under a byte swap, and the colours are above 127.
"""
import math
import os
import struct
import sys

# Struct codes for every type word a header may use.
TYPES = {
    "char": "b", "int8": "b", "uchar": "B", "uint8": "B",
    "short": "h", "int16": "h", "ushort": "H", "uint16": "H",
    "int": "i", "int32": "i", "uint": "I", "uint32": "I",
    "float": "f", "float32": "f", "double": "d", "float64": "d",
}


def text_of(value, type_word):
    """The ASCII form of one value: integers plainly, floats as given."""
    if isinstance(value, str):
        return value
    if TYPES[type_word] in "fd":
        if math.isnan(value):
            return "nan"
        if math.isinf(value):
            return "inf" if value > 0 else "-inf"
        return repr(float(value))
    return str(int(value))


class Element:
    def __init__(self, name, props, records):
        # props: list of (type, name) or ("list", count_type, item_type, name)
        self.name, self.props, self.records = name, props, records

    def header_lines(self, count=None):
        lines = [f"element {self.name} {len(self.records) if count is None else count}"]
        for p in self.props:
            lines.append("property " + " ".join(p))
        return lines


def body(elements, fmt, eol=b"\n"):
    out = bytearray()
    order = {"binary_little_endian": "<", "binary_big_endian": ">"}.get(fmt)
    for el in elements:
        for rec in el.records:
            if order is None:
                words = []
                for p, v in zip(el.props, rec):
                    if p[0] == "list":
                        words.append(str(len(v)))
                        words += [text_of(x, p[2]) for x in v]
                    else:
                        words.append(text_of(v, p[0]))
                out += " ".join(words).encode() + eol
            else:
                for p, v in zip(el.props, rec):
                    if p[0] == "list":
                        out += struct.pack(order + TYPES[p[1]], len(v))
                        for x in v:
                            out += struct.pack(order + TYPES[p[2]], x)
                    else:
                        out += struct.pack(order + TYPES[p[0]], v)
    return bytes(out)


def ply(elements, fmt, *, before_format=(), after_format=(), eol=b"\n",
        header_eol=None, tail=b"", format_line=None, word_sep=" "):
    """A whole file: magic, format line, extra lines, elements, body."""
    header_eol = eol if header_eol is None else header_eol
    lines = ["ply", *before_format, format_line or f"format {fmt} 1.0", *after_format]
    for el in elements:
        lines += el.header_lines()
    lines.append("end_header")
    head = b"".join(l.replace(" ", word_sep).encode("latin-1") + header_eol for l in lines)
    return head + body(elements, fmt, eol) + tail


F3 = [("float", "x"), ("float", "y"), ("float", "z")]
NORMALS = [("float", "nx"), ("float", "ny"), ("float", "nz")]
COLOURS = [("uchar", "red"), ("uchar", "green"), ("uchar", "blue")]
FACE_PROPS = [("list", "uchar", "int", "vertex_indices")]

BASE_VERTS = [
    (0.5, -1.25, 2.75, 0.0, 0.6, 0.8, 200, 17, 255),
    (-3.0, 4.5, -0.375, 1.0, 0.0, 0.0, 130, 250, 1),
    (1024.125, -7.75, 0.03125, 0.0, -1.0, 0.0, 141, 0, 99),
]
FACES = [((0, 1, 2),)]


def base(props=None, verts=None, faces=FACES, face_props=FACE_PROPS, vertex_name="vertex"):
    props = props or (F3 + NORMALS + COLOURS)
    verts = verts or BASE_VERTS
    els = [Element(vertex_name, props, verts)]
    if faces is not None:
        els.append(Element("face", face_props, faces))
    return els


def renamed(props, mapping):
    return [tuple(mapping.get(w, w) for w in p) for p in props]


ENCODINGS = {"ascii": "ascii", "le": "binary_little_endian", "be": "binary_big_endian"}


def samples():
    """(file name, what it probes, bytes)."""
    s = []
    for short, fmt in ENCODINGS.items():
        s.append((f"base-{short}.ply", "control: float xyz, float normals, uchar colours, one triangle", ply(base(), fmt)))

    # Doubles in every byte order (claim: big-endian doubles).
    dprops = [("double", "x"), ("double", "y"), ("double", "z")]
    dverts = [(0.1, -2.5, math.pi), (-1e-3, 12345.678901234567, -0.2), (7.0, -8.125, 1e10)]
    for short, fmt in ENCODINGS.items():
        s.append((f"double-{short}.ply", "double x y z, one triangle", ply(base(dprops, dverts), fmt)))
    dnc = dprops + [("double", "nx"), ("double", "ny"), ("double", "nz")] + COLOURS
    dncverts = [v + (0.0, 0.6, 0.8, 200, 17, 255) for v in dverts]
    s.append(("double-normals-be.ply", "double x y z and normals, uchar colours, big-endian", ply(base(dnc, dncverts), "binary_big_endian")))
    s.append(("double-points-be.ply", "double x y z, big-endian, no faces", ply(base(dprops, dverts, faces=None), "binary_big_endian")))

    # A nan, then ordinary values (claim: zeros after the first nan).
    nverts = [(1.5, 2.5, 3.5), (math.nan, 5.5, 6.5), (7.5, -8.5, 9.5), (10.5, 11.5, -12.5)]
    for short in ("ascii", "le"):
        s.append((f"nan-{short}.ply", "a nan in vertex 1's x, ordinary values after it", ply(base(F3, nverts), ENCODINGS[short])))
    iverts = [(1.5, 2.5, 3.5), (math.inf, 5.5, 6.5), (-math.inf, -8.5, 9.5), (10.5, 11.5, -12.5)]
    s.append(("inf-ascii.ply", "inf and -inf as x, ordinary values after them", ply(base(F3, iverts), "ascii")))
    s.append(("nan-words-ascii.ply", "NaN and -nan spelt as other writers spell them",
              ply(base(F3, [(1.5, 2.5, 3.5), ("NaN", 5.5, 6.5), ("-nan", -8.5, 9.5), (10.5, 11.5, -12.5)]), "ascii")))

    # ASCII body followed by bytes that are no records; element without properties.
    tail = b"\x00\x01\x02\xff\xfe\x80binary tail\x00\n\x7f"
    s.append(("ascii-tail.ply", "ASCII body followed by 20 binary bytes", ply(base(), "ascii", tail=tail)))
    s.append(("le-tail.ply", "binary body followed by 20 more bytes", ply(base(), "binary_little_endian", tail=tail)))
    marker = Element("marker", [], [(), ()])
    s.append(("noprop-first-ascii.ply", "ASCII: 'element marker 2' without properties before the vertices (two empty lines)",
              ply([marker] + base(), "ascii")))
    s.append(("noprop-last-ascii.ply", "ASCII: 'element marker 2' without properties after the faces (two empty lines)",
              ply(base() + [marker], "ascii")))
    s.append(("noprop-first-le.ply", "binary: 'element marker 2' without properties before the vertices",
              ply([marker] + base(), "binary_little_endian")))

    # Type words and names one reader or another lacks.
    for short in ("ascii", "le"):
        fmt = ENCODINGS[short]
        s.append((f"char-{short}.ply", "a char property 'flag' (-5, 7, -128)",
                  ply(base(F3 + [("char", "flag")], [(0.5, -1.25, 2.75, -5), (-3.0, 4.5, -0.375, 7), (1024.125, -7.75, 0.03125, -128)]), fmt)))
        s.append((f"int16-{short}.ply", "an int16 property 'quality' (-300, 12345, -32768)",
                  ply(base(F3 + [("int16", "quality")], [(0.5, -1.25, 2.75, -300), (-3.0, 4.5, -0.375, 12345), (1024.125, -7.75, 0.03125, -32768)]), fmt)))
        s.append((f"short-{short}.ply", "a short property 'quality' (-300, 12345, -32768)",
                  ply(base(F3 + [("short", "quality")], [(0.5, -1.25, 2.75, -300), (-3.0, 4.5, -0.375, 12345), (1024.125, -7.75, 0.03125, -32768)]), fmt)))
        s.append((f"unknown-element-{short}.ply", "an element 'material' (one record) after the faces",
                  ply(base() + [Element("material", [("uchar", "ambient_red"), ("float", "shininess")], [(128, 0.25)])], fmt)))
        s.append((f"dotted-name-{short}.ply", "a property named 'scalar.intensity'",
                  ply(base(F3 + [("float", "scalar.intensity")], [(0.5, -1.25, 2.75, 0.25), (-3.0, 4.5, -0.375, 0.5), (1024.125, -7.75, 0.03125, 0.75)]), fmt)))
        sized = {"float": "float32", "uchar": "uint8", "int": "int32", "double": "float64"}
        s.append((f"sized-types-{short}.ply", "type words float32, uint8, int32 (list uint8 int32)",
                  ply(base(renamed(F3 + NORMALS + COLOURS, sized), face_props=renamed(FACE_PROPS, sized)), fmt)))
        s.append((f"obj-info-{short}.ply", "an 'obj_info' line after the format line",
                  ply(base(), fmt, after_format=["obj_info generated by hand", "comment and a comment"])))
        s.append((f"comment-before-format-{short}.ply", "a comment line between 'ply' and the format line",
                  ply(base(), fmt, before_format=["comment written before the format line"])))
        s.append((f"crlf-{short}.ply", "every header line ended by CR LF" + (" (records too)" if short == "ascii" else ""),
                  ply(base(), fmt, eol=b"\r\n" if short == "ascii" else b"\n", header_eol=b"\r\n")))
        s.append((f"cr-{short}.ply", "every header line ended by CR alone" + (" (records too)" if short == "ascii" else ""),
                  ply(base(), fmt, eol=b"\r" if short == "ascii" else b"\n", header_eol=b"\r")))

    # The same floats as text and as binary floats.
    pverts = [(0.1, 0.2, 0.3), (1.1, -2.2, 3.3), (0.7, 1e-7, 16777217.0)]
    s.append(("point1-ascii.ply", "float x y z written as 0.1 0.2 0.3 / 1.1 -2.2 3.3 / 0.7 1e-07 16777217 (text)",
              ply(base(F3, pverts), "ascii")))
    s.append(("point1-le.ply", "the same values as binary floats (0.1f and so on)",
              ply(base(F3, [tuple(struct.unpack("<f", struct.pack("<f", x))[0] for x in v) for v in pverts]), "binary_little_endian")))

    # Other things a PLY user meets.
    s.append(("no-elements-ascii.ply", "a header with no element at all", ply([], "ascii")))
    s.append(("no-elements-le.ply", "a binary header with no element at all", ply([], "binary_little_endian")))
    s.append(("empty-vertex-le.ply", "'element vertex 0' and 'element face 0'", ply(
              [Element("vertex", F3, []), Element("face", FACE_PROPS, [])], "binary_little_endian")))
    s.append(("points-only-le.ply", "vertices (xyz, normals, colours) and no face element", ply(base(faces=None), "binary_little_endian")))
    s.append(("points-only-ascii.ply", "vertices (xyz, normals, colours) and no face element", ply(base(faces=None), "ascii")))
    s.append(("face-first-ascii.ply", "the face element declared before the vertex element",
              ply([Element("face", FACE_PROPS, FACES), Element("vertex", F3 + NORMALS + COLOURS, BASE_VERTS)], "ascii")))
    s.append(("face-first-le.ply", "the face element declared before the vertex element",
              ply([Element("face", FACE_PROPS, FACES), Element("vertex", F3 + NORMALS + COLOURS, BASE_VERTS)], "binary_little_endian")))
    quad_verts = BASE_VERTS + [(2.0, 2.0, -2.0, 0.0, 0.0, 1.0, 160, 161, 162)]
    s.append(("quad-le.ply", "one quad face (4 indices)", ply(base(verts=quad_verts, faces=[((0, 1, 2, 3),)]), "binary_little_endian")))
    s.append(("int-coords-le.ply", "x y z declared int (-7, 3, 100000 ...)",
              ply(base([("int", "x"), ("int", "y"), ("int", "z")], [(-7, 3, 100000), (5, -6, 7), (8, 9, -10)]), "binary_little_endian")))
    s.append(("vertex-index-le.ply", "the face list named 'vertex_index'",
              ply(base(face_props=[("list", "uchar", "int", "vertex_index")]), "binary_little_endian")))
    s.append(("uint-list-le.ply", "the face list as 'list uint uint' (4-byte counts)",
              ply(base(face_props=[("list", "uint", "uint", "vertex_indices")]), "binary_little_endian")))
    s.append(("uint-index-le.ply", "the face list as 'list uchar uint' (unsigned indices)",
              ply(base(face_props=[("list", "uchar", "uint", "vertex_indices")]), "binary_little_endian")))
    s.append(("int-count-le.ply", "the face list as 'list int int' (4-byte signed counts)",
              ply(base(face_props=[("list", "int", "int", "vertex_indices")]), "binary_little_endian")))
    s.append(("double-colours-le.ply", "colours declared float 0..1 (red green blue)",
              ply(base(F3 + [("float", "red"), ("float", "green"), ("float", "blue")],
                       [(0.5, -1.25, 2.75, 0.25, 0.5, 1.0), (-3.0, 4.5, -0.375, 0.0, 0.75, 0.125), (1024.125, -7.75, 0.03125, 1.0, 1.0, 0.5)]),
                  "binary_little_endian")))
    s.append(("tabs-header-le.ply", "header words separated by tabs", ply(base(), "binary_little_endian", word_sep="\t")))
    s.append(("spaces-ascii.ply", "ASCII records with leading, doubled and trailing blanks and tabs",
              ply(base(), "ascii").replace(b"\n0.5 ", b"\n  0.5  \t").replace(b" 255\n", b" 255 \t \n")))
    s.append(("latin1-comment-le.ply", "a comment with a byte that is no UTF-8 (0xE9, Latin-1 e acute)",
              ply(base(), "binary_little_endian", after_format=["comment scann\xe9 par un appareil"])))
    s.append(("comment-end-header-le.ply", "a comment holding the word end_header before the real end",
              ply(base(), "binary_little_endian", after_format=["comment see end_header below"])))
    s.append(("version-1.1-le.ply", "format version 1.1", ply(base(), "binary_little_endian", format_line="format binary_little_endian 1.1")))
    s.append(("extra-props-le.ply", "vertex with extra float 'confidence' and uchar 'alpha' after xyz",
              ply(base(F3 + [("float", "confidence")] + COLOURS + [("uchar", "alpha")],
                       [(0.5, -1.25, 2.75, 0.9, 200, 17, 255, 128), (-3.0, 4.5, -0.375, 0.1, 130, 250, 1, 255), (1024.125, -7.75, 0.03125, 0.5, 141, 0, 99, 0)]),
                  "binary_little_endian")))
    return s


def main(argv):
    if len(argv) != 2 or argv[1].startswith("-"):
        sys.stderr.write("usage: make_ply_samples.py DIR\n")
        return 2
    folder = argv[1]
    os.makedirs(folder, exist_ok=True)
    index = []
    for name, what, data in samples():
        with open(os.path.join(folder, name), "wb") as f:
            f.write(data)
        index.append(f"{name}\t{what}\n")
    with open(os.path.join(folder, "index.txt"), "w") as f:
        f.writelines(index)
    print(f"{len(index)} files in {folder}")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
