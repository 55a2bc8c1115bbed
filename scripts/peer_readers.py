#!/usr/bin/env python3
"""Reads PLY files with other programs' PLY readers and reports, per file and
reader, whether the reader read the file, what it read, or how it failed.

    /usr/bin/python3 scripts/peer_readers.py [options] FILE...
    /usr/bin/python3 scripts/peer_readers.py --install      # then exits

For example, the hand-made samples through every reader:

    python3 scripts/make_ply_samples.py build/peer-readers/samples
    /usr/bin/python3 scripts/peer_readers.py --install --json build/peer-readers/all.jsonl \
        --index build/peer-readers/samples/index.txt build/peer-readers/samples/*.ply

Options:
    --install          install the readers first: Debian packages with apt-get
                       (through sudo when not root), npm packages into the
                       scratch folder, the OpenMesh reading program compiled
                       there; with no FILE, only installs
    --readers A,B      only these readers (names as in the table; --list)
    --list             the readers, whether each is here, their versions
    --json [FILE]      one JSON object a line instead of the table, or into
                       FILE beside the table
    --records N        compare the first N vertex records (default 8)
    --timeout S        seconds one reader may take on one file (default 60)
    --scratch DIR      scratch folder (default build/peer-readers in the checkout)
    --index FILE       a "name<TAB>what it probes" list (make_ply_samples.py
                       writes one) whose second column is shown in the JSON

This is a tool for the developers, not a test: the readers come from Debian
and the npm registry and change with them.

Each reader runs as a child process on a copy of the file in a folder of its
own, so that a crash, a hang or a file it writes beside its input touches
nothing else. What it read comes back in one of two ways: a small program
in the reader's own language prints it as JSON (meshio, VTK, Open3D,
three.js, loaders.gl, OpenMesh); the reader's tool writes another file that
this script reads (PCL's PCD, PLY files written by MeshLab, CloudCompare,
assimp and PCL's ply2ply; so a value changed there may have been changed
by the tool's writer, not its reader). The file itself is read here too, by a small
lenient reader of this script's own, and the first records of the vertex
element are compared value by value:

    read     the reader finished and every value it exposed is the file's
             (notes say what it changed on the way: a float text kept as a
             double, a double narrowed to a float, colours scaled)
    wrong    the reader finished but a count or a value differs: the first
             difference is shown
    refused  the reader said no: exit status, exception, or an empty result
             with a message; the first line of its message is shown
    crashed  the reader died of a signal (its first message line is shown)
    timeout  the reader took longer than --timeout
    n/a      the reader is not installed here (--list says why)

A reader that returns nothing without saying why is "wrong" (0 vertices).
Values compare exactly, except that NaN equals NaN; a value that matches
only after rounding to float32 counts as read, with a note.
"""
import argparse
import json
import math
import os
import re
import shutil
import signal
import struct
import subprocess
import sys
import tempfile
import time

REPO = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
DEBIAN_PYTHON = "/usr/bin/python3"  # the python3 that sees Debian's python3-* packages

# --------------------------------------------------------------------------
# The script's own PLY reader: lenient, so that it reads every well-formed
# variant the samples hold (CR, LF or CR LF lines, comments anywhere, both
# families of type words), and says what it could not read.

TYPES = {
    "char": ("b", 1, "i"), "int8": ("b", 1, "i"), "uchar": ("B", 1, "i"), "uint8": ("B", 1, "i"),
    "short": ("h", 2, "i"), "int16": ("h", 2, "i"), "ushort": ("H", 2, "i"), "uint16": ("H", 2, "i"),
    "int": ("i", 4, "i"), "int32": ("i", 4, "i"), "uint": ("I", 4, "i"), "uint32": ("I", 4, "i"),
    "float": ("f", 4, "f"), "float32": ("f", 4, "f"), "double": ("d", 8, "d"), "float64": ("d", 8, "d"),
}
LINE_END = re.compile(rb"\r\n|\r|\n")


class PlyError(Exception):
    pass


def to_float32(x):
    try:
        return struct.unpack("<f", struct.pack("<f", x))[0]
    except OverflowError:
        return math.copysign(math.inf, x)


def text_value(word, type_word):
    kind = TYPES[type_word][2]
    text = word.decode("latin-1")
    if kind == "i":
        return int(text)
    value = float(text)
    return to_float32(value) if kind == "f" else value


def parse_ply(data, keep=8):
    """Header and the first `keep` records of each element, all elements walked."""
    if not data.startswith(b"ply"):
        raise PlyError("no 'ply' at the start")
    pos = 0
    fmt = None
    elements = []
    while True:
        m = LINE_END.search(data, pos)
        if not m:
            raise PlyError("no end_header line")
        words = data[pos:m.start()].split()
        pos = m.end()
        if not words:
            continue
        key = words[0].decode("latin-1")
        if key == "end_header":
            break
        if key == "format":
            fmt = words[1].decode("latin-1")
        elif key in ("comment", "obj_info"):
            pass
        elif key == "element":
            elements.append({"name": words[1].decode("latin-1"), "count": int(words[2]), "props": []})
        elif key == "property":
            w = [x.decode("latin-1") for x in words[1:]]
            if w[0] == "list":
                elements[-1]["props"].append(("list", w[1], w[2], w[3]))
            else:
                elements[-1]["props"].append((w[0], w[1]))
    if fmt not in ("ascii", "binary_little_endian", "binary_big_endian"):
        raise PlyError(f"format {fmt!r}")
    records = {}
    if fmt == "ascii":
        tokens = iter(data[pos:].split())

        def take(type_word):
            try:
                return text_value(next(tokens), type_word)
            except StopIteration:
                raise PlyError("ASCII body ends early")
        for el in elements:
            kept = records.setdefault(el["name"], [])
            for i in range(el["count"]):
                rec = {}
                for p in el["props"]:
                    if p[0] == "list":
                        rec[p[3]] = [take(p[2]) for _ in range(take(p[1]))]
                    else:
                        rec[p[1]] = take(p[0])
                if i < keep:
                    kept.append(rec)
    else:
        order = "<" if fmt == "binary_little_endian" else ">"

        def take(type_word):
            nonlocal pos
            code, size, _ = TYPES[type_word]
            if pos + size > len(data):
                raise PlyError("binary body ends early")
            v = struct.unpack_from(order + code, data, pos)[0]
            pos += size
            return v
        for el in elements:
            kept = records.setdefault(el["name"], [])
            for i in range(el["count"]):
                rec = {}
                for p in el["props"]:
                    if p[0] == "list":
                        rec[p[3]] = [take(p[2]) for _ in range(take(p[1]))]
                    else:
                        rec[p[1]] = take(p[0])
                if i < keep:
                    kept.append(rec)
    return {"format": fmt, "elements": elements, "records": records}


def vertex_props(ref):
    for el in ref["elements"]:
        if el["name"] == "vertex":
            return [p for p in el["props"] if p[0] != "list"]
    return []


def element_count(ref, name):
    for el in ref["elements"]:
        if el["name"] == name:
            return el["count"]
    return None


# --------------------------------------------------------------------------
# Small programs run inside each reader's environment. They print one JSON
# object to the file named by their last argument: {"version", "counts",
# "vertex": [{name: value}], "error"}. Values go as text so that nan and
# infinities survive.

PY_PRELUDE = r'''
import json, sys, math, traceback
out = sys.argv[-1]
def num(v):
    v = v.item() if hasattr(v, "item") else v
    if isinstance(v, float):
        return "nan" if math.isnan(v) else ("inf" if v == math.inf else ("-inf" if v == -math.inf else repr(v)))
    return str(int(v))
def finish(result):
    with open(out, "w") as f:
        json.dump(result, f)
def rows(columns, n, keep):
    return [{name: num(col[i]) for name, col in columns} for i in range(min(n, keep))]
'''

MESHIO = PY_PRELUDE + r'''
import contextlib, io
import meshio
result = {"version": meshio.__version__}
printed = io.StringIO()
try:
    # meshio prints the reader's ReadError, then exits through sys.exit(1).
    with contextlib.redirect_stdout(printed):
        m = meshio.read(sys.argv[1], file_format="ply")
except BaseException as e:
    said = [l for l in printed.getvalue().splitlines() if l.strip()]
    if said:
        result["error"] = " / ".join(said)
    elif isinstance(e, SystemExit):
        result["error"] = f"meshio.read ended the program (sys.exit({e.code})) after a ReadError without a message"
    else:
        result["error"] = f"{type(e).__name__}: {e}".strip()
    finish(result); sys.exit(1)
keep = int(sys.argv[2])
cols = [("x", m.points[:, 0]), ("y", m.points[:, 1])]
if m.points.shape[1] > 2:
    cols.append(("z", m.points[:, 2]))
for name, arr in m.point_data.items():
    if arr.ndim == 1:
        cols.append((name, arr))
result["counts"] = {"vertex": len(m.points), "face": sum(len(c.data) for c in m.cells)}
result["vertex"] = rows(cols, len(m.points), keep)
result["types"] = {"x": str(m.points.dtype), **{k: str(v.dtype) for k, v in m.point_data.items()}}
finish(result)
'''

VTK = PY_PRELUDE + r'''
import vtk
result = {"version": vtk.vtkVersion.GetVTKVersion()}
def catcher():
    seen = []
    @vtk.calldata_type(vtk.VTK_STRING)
    def catch(obj, event, message):
        seen.append(str(message).strip())
    return seen, catch
errors, on_error = catcher()
warnings, on_warning = catcher()
reader = vtk.vtkPLYReader()
reader.AddObserver("ErrorEvent", on_error)
reader.AddObserver("WarningEvent", on_warning)
reader.SetFileName(sys.argv[1])
reader.Update()
pd = reader.GetOutput()
keep = int(sys.argv[2])
n = pd.GetNumberOfPoints()
if errors or warnings or n == 0 and reader.GetErrorCode():
    # The reader's own warning says why; the pipeline's error only that it failed.
    result["error"] = (warnings + errors + [f"error code {reader.GetErrorCode()}"])[0]
    if n == 0:
        finish(result); sys.exit(1)
from vtk.util.numpy_support import vtk_to_numpy
cols = []
if n:
    p = vtk_to_numpy(pd.GetPoints().GetData())
    cols = [("x", p[:, 0]), ("y", p[:, 1]), ("z", p[:, 2])]
    result["types"] = {"x": str(p.dtype)}
    data = pd.GetPointData()
    for i in range(data.GetNumberOfArrays()):
        arr = data.GetArray(i)
        name = arr.GetName()
        a = vtk_to_numpy(arr)
        names = {"Normals": ["nx", "ny", "nz"], "RGB": ["red", "green", "blue"],
                 "RGBA": ["red", "green", "blue", "alpha"], "TCoords": ["u", "v"],
                 "TextureCoordinates": ["u", "v"]}.get(name)
        if a.ndim == 1:
            cols.append((name, a))
        elif names and len(names) == a.shape[1]:
            cols += [(names[k], a[:, k]) for k in range(a.shape[1])]
        else:
            cols += [(f"{name}[{k}]", a[:, k]) for k in range(a.shape[1])]
result["counts"] = {"vertex": n, "face": pd.GetNumberOfPolys()}
result["vertex"] = rows(cols, n, keep)
finish(result)
'''

OPEN3D = PY_PRELUDE + r'''
import open3d as o3d
import numpy as np
result = {"version": o3d.__version__}
keep = int(sys.argv[2])
try:
    if sys.argv[3] == "cloud":
        g = o3d.io.read_point_cloud(sys.argv[1], format="ply")
        p = np.asarray(g.points)
        normals = np.asarray(g.normals) if g.has_normals() else None
        colours = np.asarray(g.colors) if g.has_colors() else None
        faces = None
    else:
        g = o3d.io.read_triangle_mesh(sys.argv[1])
        p = np.asarray(g.vertices)
        normals = np.asarray(g.vertex_normals) if g.has_vertex_normals() else None
        colours = np.asarray(g.vertex_colors) if g.has_vertex_colors() else None
        faces = len(np.asarray(g.triangles))
except Exception as e:
    result["error"] = f"{type(e).__name__}: {e}".strip()
    finish(result); sys.exit(1)
cols = [("x", p[:, 0]), ("y", p[:, 1]), ("z", p[:, 2])] if len(p) else []
if normals is not None and len(normals):
    cols += [("nx", normals[:, 0]), ("ny", normals[:, 1]), ("nz", normals[:, 2])]
if colours is not None and len(colours):
    cols += [("red", colours[:, 0]), ("green", colours[:, 1]), ("blue", colours[:, 2])]
result["counts"] = {"vertex": len(p)}
if faces is not None:
    result["counts"]["face"] = faces
result["vertex"] = rows(cols, len(p), keep)
result["types"] = {"x": str(p.dtype)}
finish(result)
'''

NODE_PRELUDE = r'''
import { readFileSync, writeFileSync } from 'node:fs';
const [file, keepText, extraJson, out] = process.argv.slice(2);
const keep = Number(keepText);
const num = (v) => Number.isNaN(v) ? 'nan' : v === Infinity ? 'inf' : v === -Infinity ? '-inf' : String(v);
const bytes = readFileSync(file);
const buffer = bytes.buffer.slice(bytes.byteOffset, bytes.byteOffset + bytes.byteLength);
function finish(result) { writeFileSync(out, JSON.stringify(result)); }
function fail(result, e) {
  result.error = `${e && e.name ? e.name : 'Error'}: ${e && e.message !== undefined ? e.message : e}`;
  finish(result); process.exit(1);
}
function rows(columns, n) {
  const r = [];
  for (let i = 0; i < Math.min(n, keep); i++) {
    const rec = {};
    for (const [name, array, size, k] of columns) rec[name] = num(array[i * size + k]);
    r.push(rec);
  }
  return r;
}
const pkg = (name) => JSON.parse(readFileSync(new URL(`./node_modules/${name}/package.json`, import.meta.url))).version;
'''

THREE = NODE_PRELUDE + r'''
import { PLYLoader } from 'three/examples/jsm/loaders/PLYLoader.js';
const result = { version: pkg('three') };
const extra = JSON.parse(extraJson);
const loader = new PLYLoader();
const mapping = {};
for (const name of extra) mapping[name] = [name];
loader.setCustomPropertyNameMapping(mapping);
let g;
try { g = loader.parse(buffer); } catch (e) { fail(result, e); }
const cols = [];
const a = g.attributes;
const n = a.position ? a.position.count : 0;
if (a.position) for (const [k, name] of ['x', 'y', 'z'].entries()) cols.push([name, a.position.array, 3, k]);
if (a.normal) for (const [k, name] of ['nx', 'ny', 'nz'].entries()) cols.push([name, a.normal.array, 3, k]);
if (a.color) for (const [k, name] of ['red', 'green', 'blue'].entries()) cols.push([name, a.color.array, a.color.itemSize, k]);
if (a.uv) for (const [k, name] of ['uv[0]', 'uv[1]'].entries()) cols.push([name, a.uv.array, 2, k]);
for (const name of extra) if (a[name]) cols.push([name, a[name].array, 1, 0]);
result.counts = { vertex: n, face: g.index ? g.index.count / 3 : 0 };
result.vertex = rows(cols, n);
result.types = { x: a.position ? a.position.array.constructor.name : null };
finish(result);
'''

LOADERS_GL = NODE_PRELUDE + r'''
import { parse } from '@loaders.gl/core';
import { PLYLoader } from '@loaders.gl/ply';
const result = { version: pkg('@loaders.gl/ply') };
let m;
try { m = await parse(buffer, PLYLoader, { worker: false }); } catch (e) { fail(result, e); }
const cols = [];
const a = m.attributes || {};
const n = a.POSITION ? a.POSITION.value.length / 3 : 0;
if (a.POSITION) for (const [k, name] of ['x', 'y', 'z'].entries()) cols.push([name, a.POSITION.value, 3, k]);
if (a.NORMAL) for (const [k, name] of ['nx', 'ny', 'nz'].entries()) cols.push([name, a.NORMAL.value, 3, k]);
if (a.COLOR_0) for (const [k, name] of ['red', 'green', 'blue'].entries()) cols.push([name, a.COLOR_0.value, a.COLOR_0.size, k]);
if (a.TEXCOORD_0) for (const [k, name] of ['uv[0]', 'uv[1]'].entries()) cols.push([name, a.TEXCOORD_0.value, 2, k]);
for (const [name, attr] of Object.entries(a))
  if (!['POSITION', 'NORMAL', 'COLOR_0', 'TEXCOORD_0'].includes(name)) cols.push([name, attr.value, attr.size || 1, 0]);
result.counts = { vertex: n, face: m.indices && m.indices.value ? m.indices.value.length / 3 : 0 };
result.vertex = rows(cols, n);
result.types = { x: a.POSITION ? a.POSITION.value.constructor.name : null };
finish(result);
'''

# OpenMesh has no Debian tool that prints what it read (its converter
# computes normals and colours of its own), so a small program compiled
# against libopenmesh-dev reads the file and prints the mesh. Points and
# normals are doubles, so that what is narrowed is narrowed by the reader.
OPENMESH_CPP = r'''
#include <OpenMesh/Core/IO/MeshIO.hh>
#include <OpenMesh/Core/Mesh/PolyMesh_ArrayKernelT.hh>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

struct Traits : OpenMesh::DefaultTraits {
  typedef OpenMesh::Vec3d Point;
  typedef OpenMesh::Vec3d Normal;
};
typedef OpenMesh::PolyMesh_ArrayKernelT<Traits> Mesh;

static std::string num(double v) {
  if (std::isnan(v)) return "\"nan\"";
  if (std::isinf(v)) return v > 0 ? "\"inf\"" : "\"-inf\"";
  char b[40];
  std::snprintf(b, sizeof b, "\"%.17g\"", v);
  return b;
}

int main(int argc, char** argv) {
  if (argc != 4) return 2;
  FILE* out = std::fopen(argv[3], "w");
  if (!out) return 2;
  int keep = std::atoi(argv[2]);
  Mesh mesh;
  mesh.request_vertex_normals();
  mesh.request_vertex_colors();
  OpenMesh::IO::Options opt = OpenMesh::IO::Options::VertexNormal | OpenMesh::IO::Options::VertexColor;
  if (!OpenMesh::IO::read_mesh(mesh, argv[1], opt)) {
    std::fprintf(out, "{\"error\": \"read_mesh returned false\"}\n");
    std::fclose(out);
    return 1;
  }
  std::fprintf(out, "{\"counts\": {\"vertex\": %zu, \"face\": %zu}, \"vertex\": [",
               static_cast<size_t>(mesh.n_vertices()), static_cast<size_t>(mesh.n_faces()));
  int i = 0;
  for (auto v : mesh.vertices()) {
    if (i == keep) break;
    const auto& p = mesh.point(v);
    std::fprintf(out, "%s{\"x\": %s, \"y\": %s, \"z\": %s", i ? ", " : "", num(p[0]).c_str(),
                 num(p[1]).c_str(), num(p[2]).c_str());
    if (opt.vertex_has_normal()) {
      const auto& n = mesh.normal(v);
      std::fprintf(out, ", \"nx\": %s, \"ny\": %s, \"nz\": %s", num(n[0]).c_str(), num(n[1]).c_str(),
                   num(n[2]).c_str());
    }
    if (opt.vertex_has_color()) {
      const auto& c = mesh.color(v);
      std::fprintf(out, ", \"red\": \"%d\", \"green\": \"%d\", \"blue\": \"%d\"", c[0], c[1], c[2]);
    }
    std::fprintf(out, "}");
    ++i;
  }
  std::fprintf(out, "]}\n");
  std::fclose(out);
  return 0;
}
'''


# --------------------------------------------------------------------------
# The readers.

def dpkg_version(package):
    try:
        r = subprocess.run(["dpkg-query", "-W", "-f", "${Status}\t${Version}", package],
                           capture_output=True, text=True)
    except FileNotFoundError:
        return None
    if r.returncode == 0 and "install ok installed" in r.stdout:
        return r.stdout.split("\t")[1]
    return None


def parse_pcd(data):
    """A PCD file written by pcl_ply2pcd, binary or ASCII: fields and rows."""
    head = {}
    pos = 0
    while True:
        end = data.index(b"\n", pos)
        line = data[pos:end].decode("latin-1").strip()
        pos = end + 1
        if not line or line.startswith("#"):
            continue
        key, _, rest = line.partition(" ")
        head[key] = rest.split()
        if key == "DATA":
            break
    fields, sizes, types = head["FIELDS"], [int(s) for s in head["SIZE"]], head["TYPE"]
    counts = [int(c) for c in head.get("COUNT", ["1"] * len(fields))]
    n = int(head["POINTS"][0])
    codes = {("F", 4): "f", ("F", 8): "d", ("I", 1): "b", ("I", 2): "h", ("I", 4): "i",
             ("U", 1): "B", ("U", 2): "H", ("U", 4): "I"}
    rows = []
    if head["DATA"][0] == "binary":
        fmt = "<" + "".join(codes[(t, s)] * c for t, s, c in zip(types, sizes, counts))
        size = struct.calcsize(fmt)
        for i in range(n):
            rows.append(list(struct.unpack_from(fmt, data, pos + i * size)))
    elif head["DATA"][0] == "ascii":
        for line in data[pos:].decode("latin-1").splitlines()[:n]:
            rows.append([float(w) if "." in w or "e" in w or "n" in w.lower() else int(w) for w in line.split()])
    else:
        raise PlyError(f"PCD DATA {head['DATA'][0]}")
    names = []
    for f, c in zip(fields, counts):
        names += [f] if c == 1 else [f"{f}[{k}]" for k in range(c)]
    return names, types, sizes, counts, rows


PCD_NAMES = {"normal_x": "nx", "normal_y": "ny", "normal_z": "nz"}


def pcd_records(data, keep):
    names, _, _, _, rows = parse_pcd(data)
    out = []
    for row in rows[:keep]:
        rec = {}
        for name, v in zip(names, row):
            if name in ("rgb", "rgba"):
                b = struct.pack("<f", v) if isinstance(v, float) else struct.pack("<I", v)
                rec["blue"], rec["green"], rec["red"] = b[0], b[1], b[2]
                if name == "rgba":
                    rec["alpha"] = b[3]
            elif name != "_":
                rec[PCD_NAMES.get(name, name)] = v
        out.append(rec)
    return len(rows), out


def ply_records(path, keep):
    with open(path, "rb") as f:
        ref = parse_ply(f.read(), keep)
    return ({"vertex": element_count(ref, "vertex") or 0, **({"face": element_count(ref, "face")} if element_count(ref, "face") is not None else {})},
            ref["records"].get("vertex", []), ref)


class Reader:
    """One reader: how to find it, install it, run it and collect what it read."""
    name = ""
    debian = ()        # Debian packages it needs
    npm = ()           # npm packages it needs
    display = False    # needs an X display
    via_shell = False  # run through sh: a signal shows as exit status 128 + N

    def __init__(self, tool):
        self.tool = tool

    def missing(self):
        """None when it can run here, else why not."""
        for p in self.debian:
            if dpkg_version(p) is None:
                return f"Debian package {p} is not installed"
        for p in self.npm:
            if not os.path.exists(os.path.join(self.tool.scratch, "node_modules", p, "package.json")):
                return f"npm package {p} is not installed in {self.tool.scratch}"
        return None

    def version(self):
        return dpkg_version(self.debian[0]) if self.debian else None

    def command(self, path, work, keep, ref):
        raise NotImplementedError

    def collect(self, path, work, keep, proc):
        """What it read: (counts, records, extra result fields); raises Refusal."""
        raise NotImplementedError


class Refusal(Exception):
    pass


class ProgramReader(Reader):
    """A small program of ours prints the JSON result."""
    source = ""
    suffix = ".py"

    def script_path(self):
        return os.path.join(self.tool.scratch, f"read_{self.name.replace('.', '_').replace('-', '_')}{self.suffix}")

    def prepare(self):
        path = self.script_path()
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "w") as f:
            f.write(self.source)

    def collect(self, path, work, keep, proc):
        try:
            with open(os.path.join(work, "result.json")) as f:
                result = json.load(f)
        except (OSError, ValueError):
            raise Refusal(None)
        if "error" in result and "vertex" not in result:
            raise Refusal(result["error"])
        return result.get("counts", {}), result.get("vertex", []), result


class Meshio(ProgramReader):
    name = "meshio"
    debian = ("python3-meshio",)
    source = MESHIO

    def command(self, path, work, keep, ref):
        return [DEBIAN_PYTHON, self.script_path(), path, str(keep), os.path.join(work, "result.json")]


class Vtk(ProgramReader):
    name = "vtk"
    debian = ("python3-vtk9",)
    source = VTK

    def command(self, path, work, keep, ref):
        return [DEBIAN_PYTHON, self.script_path(), path, str(keep), os.path.join(work, "result.json")]


class Open3dCloud(ProgramReader):
    name = "open3d-cloud"
    debian = ("python3-open3d",)
    source = OPEN3D
    mode = "cloud"

    def script_path(self):
        return os.path.join(self.tool.scratch, "read_open3d.py")

    def command(self, path, work, keep, ref):
        return [DEBIAN_PYTHON, self.script_path(), path, str(keep), self.mode, os.path.join(work, "result.json")]


class Open3dMesh(Open3dCloud):
    name = "open3d-mesh"
    mode = "mesh"


class NodeReader(ProgramReader):
    suffix = ".mjs"
    debian = ()

    def missing(self):
        if shutil.which("node") is None:
            return "node is not on PATH"
        return super().missing()

    def version(self):
        try:
            with open(os.path.join(self.tool.scratch, "node_modules", self.npm[0], "package.json")) as f:
                return json.load(f)["version"]
        except OSError:
            return None

    def command(self, path, work, keep, ref):
        standard = {"x", "y", "z", "nx", "ny", "nz", "red", "green", "blue", "s", "t", "u", "v"}
        extra = [p[1] for p in vertex_props(ref)] if ref else []
        extra = [n for n in extra if n not in standard]
        return ["node", self.script_path(), path, str(keep), json.dumps(extra), os.path.join(work, "result.json")]


class Three(NodeReader):
    name = "three"
    npm = ("three",)
    source = THREE


class LoadersGl(NodeReader):
    name = "loaders.gl"
    npm = ("@loaders.gl/ply", "@loaders.gl/core")
    source = LOADERS_GL


class OpenMesh(ProgramReader):
    name = "openmesh"
    debian = ("libopenmesh-dev",)
    source = OPENMESH_CPP
    suffix = ".cpp"

    def binary(self):
        return os.path.join(self.tool.scratch, "read_openmesh")

    def missing(self):
        why = super().missing()
        if why:
            return why
        if not os.path.exists(self.binary()):
            return f"{self.binary()} is not built (--install builds it)"
        return None

    def build(self):
        self.prepare()
        cmd = ["g++", "-std=c++17", "-O1", "-o", self.binary(), self.script_path(), "-lOpenMeshCore"]
        r = subprocess.run(cmd, capture_output=True, text=True)
        if r.returncode != 0:
            raise RuntimeError("building the OpenMesh program failed: " + (r.stderr.strip().splitlines() or ["?"])[0])

    def command(self, path, work, keep, ref):
        return [self.binary(), path, str(keep), os.path.join(work, "result.json")]


class PclPly2Pcd(Reader):
    """pcl::PLYReader, through pcl_ply2pcd into a binary PCD file."""
    name = "pcl"
    debian = ("pcl-tools",)

    def command(self, path, work, keep, ref):
        return ["pcl_ply2pcd", "-format", "1", path, os.path.join(work, "out.pcd")]

    def collect(self, path, work, keep, proc):
        out = os.path.join(work, "out.pcd")
        if proc.returncode != 0 or not os.path.exists(out):
            raise Refusal(None)
        with open(out, "rb") as f:
            n, records = pcd_records(f.read(), keep)
        return {"vertex": n}, records, {}


class PclPly2Ply(Reader):
    """PCL's own low-level PLY parser, through pcl_ply2ply into binary little-endian.
    Its exit status is 1 when it converted and 0 when it did not."""
    name = "pcl_ply2ply"
    debian = ("pcl-tools",)

    def command(self, path, work, keep, ref):
        return ["pcl_ply2ply", "--format=binary_little_endian", path, os.path.join(work, "out.ply")]

    def collect(self, path, work, keep, proc):
        out = os.path.join(work, "out.ply")
        if re.search(r": error: ", proc.stderr) or not os.path.exists(out):
            raise Refusal(None)
        try:
            counts, records, _ = ply_records(out, keep)
        except PlyError as e:
            raise Refusal(f"its output is not a PLY file it finished ({e})")
        return counts, records, {}


class Assimp(Reader):
    """assimp's importer, through 'assimp export' to ASCII PLY (9 digits, the
    float's own value); a point cloud, which its PLY exporter refuses, through
    'assimp dump -x' (6 decimals)."""
    name = "assimp"
    debian = ("assimp-utils",)
    via_shell = True

    def command(self, path, work, keep, ref):
        out = os.path.join(work, "out.ply")
        xml = os.path.join(work, "out.xml")
        # The dump only when the export failed: it imports the file again,
        # and writes nothing when the import fails.
        return ["sh", "-c", 'assimp export "$1" "$2" -fply || { s=$?; assimp dump "$1" "$3" -x >/dev/null 2>&1; exit $s; }',
                "sh", path, out, xml]

    def collect(self, path, work, keep, proc):
        out = os.path.join(work, "out.ply")
        xml = os.path.join(work, "out.xml")
        if os.path.exists(out):
            counts, records, _ = ply_records(out, keep)
            return counts, records, {}
        if os.path.exists(xml):
            with open(xml, encoding="latin-1") as f:
                text = f.read()
            m = re.search(r'<Positions num="(\d+)"[^>]*>(.*?)</Positions>', text, re.S)
            if not m:
                return {"vertex": 0}, [], {}
            nums = m.group(2).split()
            records = [{"x": float(nums[3 * i]), "y": float(nums[3 * i + 1]), "z": float(nums[3 * i + 2])}
                       for i in range(min(keep, int(m.group(1))))]
            faces = len(re.findall(r"<Face ", text))
            return ({"vertex": int(m.group(1)), "face": faces}, records,
                    {"decimals": 6, "error": "its PLY exporter refused; values from 'assimp dump -x'"})
        raise Refusal(None)


class MeshLab(Reader):
    """MeshLab's reader, through meshlabserver (it needs a display: Xvfb),
    writing binary PLY with vertex colours and normals."""
    name = "meshlab"
    debian = ("meshlab",)
    display = True

    def command(self, path, work, keep, ref):
        return ["meshlabserver", "-i", path, "-o", os.path.join(work, "out.ply"), "-m", "vc", "vn"]

    def collect(self, path, work, keep, proc):
        out = os.path.join(work, "out.ply")
        if proc.returncode != 0 or not os.path.exists(out):
            raise Refusal(None)
        counts, records, _ = ply_records(out, keep)
        return counts, records, {}


class CloudCompare(Reader):
    """CloudCompare's reader in its command-line mode (under Xvfb), saving
    what it loaded, clouds and meshes, as binary PLY beside the copy."""
    name = "cloudcompare"
    debian = ("cloudcompare",)
    display = True

    def command(self, path, work, keep, ref):
        return ["CloudCompare", "-SILENT", "-AUTO_SAVE", "OFF", "-O", path, "-C_EXPORT_FMT", "PLY",
                "-M_EXPORT_FMT", "PLY", "-PLY_EXPORT_FMT", "BINARY_LE", "-SAVE_CLOUDS", "-SAVE_MESHES"]

    def collect(self, path, work, keep, proc):
        base = os.path.splitext(os.path.basename(path))[0]
        outs = sorted(f for f in os.listdir(os.path.dirname(path)) if f.startswith(base + "_") and f.endswith(".ply"))
        text = proc.stdout + proc.stderr
        if not outs:
            if "loaded successfully" in text and re.search(r"Found (\d+|one) (cloud|mesh)", text) is None:
                return {"vertex": 0}, [], {}
            raise Refusal(None)
        counts, records, _ = ply_records(os.path.join(os.path.dirname(path), outs[0]), keep)
        # Scalar fields come back as 'scalar_NAME'.
        for rec in records:
            for k in list(rec):
                if k.startswith("scalar_"):
                    rec[k[len("scalar_"):]] = rec.pop(k)
        m = re.search(r"Found one mesh with (\d+) faces and (\d+) vertices", text)
        if m:
            counts["face"] = int(m.group(1))
        return counts, records, {}


READERS = [Meshio, Vtk, Open3dCloud, Open3dMesh, PclPly2Pcd, PclPly2Ply, Assimp, Three, LoadersGl,
           MeshLab, CloudCompare, OpenMesh]


# --------------------------------------------------------------------------
# Comparing what a reader read with the file.

def srgb_to_linear(c):
    return c / 12.92 if c <= 0.04045 else ((c + 0.055) / 1.055) ** 2.4


def value_of(text):
    if isinstance(text, (int, float)):
        return text
    if isinstance(text, list):
        return text
    t = str(text)
    if re.fullmatch(r"-?\d+", t):
        return int(t)
    return float(t)


def same(got, exp):
    if isinstance(exp, float) and math.isnan(exp):
        return isinstance(got, float) and math.isnan(got)
    return got == exp


def compare_value(name, got, exp, type_word, decimals):
    """None when equal, a note when equal but changed on the way, else False."""
    if same(got, exp):
        return None
    kind = TYPES[type_word][2]
    if isinstance(got, (int, float)) and not (isinstance(got, float) and math.isnan(got)):
        if kind == "f" and to_float32(got) == exp:
            return "float text kept as double"
        if kind == "d" and got == to_float32(exp):
            return "double narrowed to float32"
        if kind == "d" and not math.isinf(exp) and abs(got - exp) <= 1e-7 * max(1.0, abs(exp)) and to_float32(got) == to_float32(exp):
            return "double narrowed to float32"
        if decimals is not None and not math.isinf(exp) and abs(got - exp) <= 0.5 * 10 ** -decimals + 1e-7 * abs(exp):
            return f"compared to {decimals} decimals"
        if name in ("nx", "ny", "nz") and not math.isinf(exp) and abs(got - exp) < 0.01:
            return "normals changed (quantised?)"
        if name in ("red", "green", "blue", "alpha") and kind != "i" and got in (round(exp * 255), math.floor(exp * 255)):
            return "float colours stored as 0..255"
        if name in ("red", "green", "blue", "alpha") and kind == "i":
            if abs(got - exp / 255) < 1e-6:
                return "colours scaled to 0..1"
            linear = srgb_to_linear(exp / 255)
            if abs(got - linear) < 1e-6 or got == round(linear * 255):
                return "colours converted from sRGB to linear"
    return False


def judge(ref, counts, records, decimals=None):
    """(outcome, detail, notes) for a reader that finished."""
    notes = []
    if ref is None:
        return "read", "not compared: this script could not read the file", notes
    props = dict((p[1], p[0]) for p in vertex_props(ref))
    want_v = element_count(ref, "vertex") or 0
    got_v = counts.get("vertex")
    want_f = element_count(ref, "face")
    got_f = counts.get("face")
    if got_f is not None and want_f is not None and got_f != want_f:
        notes.append(f"{got_f} faces, the file has {want_f}")
    expected = ref["records"].get("vertex", [])
    missing_props = set()
    for i, (rec, exp) in enumerate(zip(records, expected)):
        for name, type_word in props.items():
            if name not in rec:
                missing_props.add(name)
                continue
            got = value_of(rec[name])
            verdict = compare_value(name, got, exp[name], type_word, decimals)
            if verdict is False:
                return "wrong", f"vertex {i} {name}: read {fmt_value(got)}, the file has {fmt_value(exp[name])}", notes
            if verdict and verdict not in notes:
                notes.append(verdict)
    if missing_props and records:
        notes.append("not exposed: " + " ".join(sorted(missing_props, key=list(props).index)))
    if got_v is not None and got_v != want_v:
        return "wrong", f"{got_v} vertices, the file has {want_v}", notes
    return "read", "", notes


def fmt_value(v):
    if isinstance(v, float):
        return repr(v)
    return str(v)


# --------------------------------------------------------------------------
# Running.

ERROR_LINE = re.compile(r"error|exception|failed|fail|assert|abort|terminate|what\(\)|invalid|unable|cannot|can't|"
                        r"unexpected|unknown|not supported|unsupported|warning|refus|problem|traceback", re.I)
# Lines the readers print on every run, whatever the file.
NOISE = re.compile(r"^(QStandardPaths|Loading Plugins|Current Plugins|Total \d+|\s*Plugin|\[Plugin\]|libGL|"
                   r"MESA|Fontconfig|Launching|Validating|\d+(\.\d+)? %|Convert a PLY|PCD output|> Loading|> Saving|"
                   r"Available dimensions|Opening a file|Auto-save|\[LOADING\]|\[SAVING\]|Opening file|reading\.\.|"
                   r"read in|source is|#[VEF] |QSocketNotifier|param =|assimp export:|Exporting file|export took|"
                   r"Importing file|import took|\[Global Shift\]|Found (one|\d+) |Output export format|"
                   r"\[I/O\] File .* (saved|loaded) successfully|Processed finished|Mesh .* loaded has|output mesh|"
                   r"vertex color, vertex normals|Mesh .* saved as|THREE\.BufferGeometry\.computeBoundingSphere)")
ANSI = re.compile(r"\x1b\[[0-9;]*[A-Za-z]")
VTK_LOG = re.compile(r"^.*?\b(?:ERR|WARN)\|\s*(?:\S+ \(0x[0-9a-f]+\):\s*)?|^\S+ \(0x[0-9a-f]+\):\s*")


def clean(text, work):
    text = ANSI.sub("", text).replace(work + os.sep, "").replace(work, ".")
    return "\n".join(VTK_LOG.sub("", l) for l in text.splitlines())


def first_error(text, strict=False):
    """The line that says what went wrong: an exception's last line, else the
    first line that sounds like an error, else (unless strict) the first line."""
    lines = [l.strip() for l in text.splitlines() if l.strip() and not NOISE.match(l.strip())]
    tb = [l for l in lines if re.match(r"^[A-Za-z_.]+(Error|Exception)\b", l)]
    if tb:
        return tb[-1]
    for l in lines:
        if ERROR_LINE.search(l):
            return l
    return lines[0] if lines and not strict else ""


class Display:
    """One Xvfb for the readers that need a display."""

    def __init__(self):
        self.proc = None
        self.name = None

    def get(self):
        if self.name:
            return self.name
        if os.environ.get("DISPLAY"):
            self.name = os.environ["DISPLAY"]
            return self.name
        xvfb = shutil.which("Xvfb")
        if not xvfb:
            return None
        for n in range(90, 140):
            if os.path.exists(f"/tmp/.X11-unix/X{n}") or os.path.exists(f"/tmp/.X{n}-lock"):
                continue
            self.proc = subprocess.Popen([xvfb, f":{n}", "-screen", "0", "1024x768x24", "-nolisten", "tcp"],
                                         stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            for _ in range(50):
                if os.path.exists(f"/tmp/.X11-unix/X{n}"):
                    self.name = f":{n}"
                    return self.name
                if self.proc.poll() is not None:
                    break
                time.sleep(0.1)
            if self.proc.poll() is None:
                self.proc.terminate()
                self.proc.wait()
        return None

    def close(self):
        if self.proc and self.proc.poll() is None:
            self.proc.terminate()
            self.proc.wait()


class Tool:
    def __init__(self, args):
        self.scratch = os.path.abspath(args.scratch)
        self.keep = args.records
        self.timeout = args.timeout
        self.display = Display()
        self.readers = [cls(self) for cls in READERS]
        if args.readers:
            wanted = args.readers.split(",")
            unknown = [w for w in wanted if w not in [r.name for r in self.readers]]
            if unknown:
                raise SystemExit(f"unknown readers: {', '.join(unknown)} (--list names them)")
            self.readers = [r for r in self.readers if r.name in wanted]

    def run_one(self, reader, path, ref):
        row = {"reader": reader.name, "version": reader.version()}
        why = reader.missing()
        if why:
            row.update(outcome="n/a", detail=why)
            return row
        work = tempfile.mkdtemp(prefix="read-", dir=self.scratch)
        try:
            copy = os.path.join(work, os.path.basename(path))
            shutil.copyfile(path, copy)
            env = dict(os.environ, LC_ALL="C", XDG_RUNTIME_DIR=work, HOME=work)
            if reader.display:
                d = self.display.get()
                if d is None:
                    row.update(outcome="n/a", detail="no X display and no Xvfb to start one")
                    return row
                env["DISPLAY"] = d
            if isinstance(reader, ProgramReader) and not isinstance(reader, OpenMesh):
                reader.prepare()
            cmd = reader.command(copy, work, self.keep, ref)
            started = time.monotonic()
            try:
                with open(os.path.join(work, "stdout"), "w+", errors="replace") as so, \
                        open(os.path.join(work, "stderr"), "w+", errors="replace") as se:
                    proc = subprocess.Popen(cmd, cwd=work, env=env, stdout=so, stderr=se, stdin=subprocess.DEVNULL,
                                            start_new_session=True)
                    try:
                        proc.wait(timeout=self.timeout)
                    except subprocess.TimeoutExpired:
                        os.killpg(proc.pid, signal.SIGKILL)
                        proc.wait()
                        row.update(outcome="timeout", detail=f"still running after {self.timeout} s")
                        return row
                    so.seek(0)
                    se.seek(0)
                    proc.stdout, proc.stderr = so.read(), se.read()
            except FileNotFoundError as e:
                row.update(outcome="n/a", detail=str(e))
                return row
            row["seconds"] = round(time.monotonic() - started, 2)
            row["status"] = proc.returncode
            text = clean(proc.stderr + "\n" + proc.stdout, work)
            said = first_error(text, strict=True)
            if said:
                row["said"] = said
            signum = -proc.returncode if proc.returncode < 0 else (
                proc.returncode - 128 if reader.via_shell and 128 < proc.returncode < 128 + 65 else 0)
            if signum:
                try:
                    sig = signal.Signals(signum).name
                except ValueError:
                    sig = f"signal {signum}"
                row.update(outcome="crashed", detail=f"{sig}: {first_error(text)}".rstrip(": "))
                return row
            try:
                counts, records, extra = reader.collect(copy, work, self.keep, proc)
            except Refusal as r:
                message = r.args[0] or first_error(text)
                message = " / ".join(l.strip() for l in clean(message, work).splitlines() if l.strip())[:300]
                row.update(outcome="refused", detail=f"exit {proc.returncode}: {message}")
                return row
            except (PlyError, ValueError, KeyError, IndexError, struct.error) as e:
                row.update(outcome="refused", detail=f"exit {proc.returncode}; its output could not be read back ({e}): {first_error(text)}")
                return row
            if extra.get("version") and extra["version"] != row["version"]:
                # What the module says of itself, beside the package's version.
                row["says_version"] = extra["version"]
            if extra.get("error"):
                extra["error"] = " / ".join(l.strip() for l in clean(extra["error"], work).splitlines() if l.strip())[:300]
            row["counts"] = counts
            row["vertex"] = [{k: fmt_value(value_of(v)) for k, v in rec.items()} for rec in records]
            outcome, detail, notes = judge(ref, counts, records, extra.get("decimals"))
            message = extra.get("error") or (first_error(text, strict=True) if outcome != "read" else "")
            if outcome == "wrong" and counts.get("vertex") == 0 and message:
                outcome, detail = "refused", f"exit {proc.returncode}: {message} (and 0 vertices)"
            elif message and outcome == "wrong":
                notes.append("it said: " + message)
            elif extra.get("error"):
                notes.append("it said: " + extra["error"])
            if outcome == "read" and not counts.get("vertex") and re.search(r"fail|error", said, re.I):
                # Nothing to read, and the reader says that it failed.
                outcome, detail = "refused", f"exit {proc.returncode}: {said}"
            row.update(outcome=outcome, detail=detail, notes=notes)
            return row
        finally:
            shutil.rmtree(work, ignore_errors=True)

    def run(self, files, json_to, index):
        rows = []
        json_file = None if json_to in (None, "-") else open(json_to, "w")
        try:
            for path in files:
                with open(path, "rb") as f:
                    data = f.read()
                try:
                    ref = parse_ply(data, self.keep)
                    ref_problem = None
                except (PlyError, ValueError, IndexError, struct.error) as e:
                    ref, ref_problem = None, str(e)
                for reader in self.readers:
                    row = {"file": os.path.basename(path), **self.run_one(reader, path, ref)}
                    if os.path.basename(path) in index:
                        row["probes"] = index[os.path.basename(path)]
                    if ref_problem:
                        row["file_problem"] = ref_problem
                    if ref is not None:
                        row["file_counts"] = {el["name"]: el["count"] for el in ref["elements"]}
                        row["file_vertex"] = [{k: fmt_value(v) for k, v in r.items()} for r in ref["records"].get("vertex", [])[:1]]
                    rows.append(row)
                    if json_to == "-":
                        print(json.dumps(row), flush=True)
                    else:
                        print_row(row)
                    if json_file:
                        json_file.write(json.dumps(row) + "\n")
                        json_file.flush()
        finally:
            self.display.close()
            if json_file:
                json_file.close()
        return rows


COLUMNS = [("file", 26), ("reader", 12), ("outcome", 8), ("v/f", 7), ("first vertex x y z", 34)]


def print_row(row):
    if not getattr(print_row, "header", False):
        print("  ".join(name.ljust(w) for name, w in COLUMNS) + "  detail")
        print_row.header = True
    counts = row.get("counts") or {}
    vf = f"{counts.get('vertex', '-')}/{counts.get('face', '-')}" if counts else ""
    first = row.get("vertex") or []
    xyz = " ".join(first[0].get(k, "?") for k in ("x", "y", "z")) if first else ""
    detail = row.get("detail") or ""
    if row.get("notes"):
        detail = (detail + "; " if detail else "") + "; ".join(row["notes"])
    cells = [row["file"], row["reader"], row["outcome"], vf, xyz]
    print("  ".join(str(c)[:w].ljust(w) for c, (_, w) in zip(cells, COLUMNS)) + "  " + detail[:160], flush=True)


# --------------------------------------------------------------------------
# Installing.

def install(tool):
    sudo = [] if os.geteuid() == 0 else ["sudo"]
    packages = {p for r in tool.readers for p in r.debian}
    if any(r.display for r in tool.readers):
        packages.add("xvfb")
    if any(isinstance(r, OpenMesh) for r in tool.readers):
        packages.add("g++")
    packages = sorted(packages)
    missing = [p for p in packages if dpkg_version(p) is None]
    failed = {}
    if missing:
        subprocess.run(sudo + ["apt-get", "update"], check=False)
        env = dict(os.environ, DEBIAN_FRONTEND="noninteractive")
        for p in missing:  # one by one, so that one that cannot be had does not stop the others
            r = subprocess.run(sudo + ["apt-get", "install", "-y", "--no-install-recommends", p], env=env)
            if r.returncode != 0:
                failed[p] = f"apt-get install exited {r.returncode}"
    npm = sorted({p for r in tool.readers for p in r.npm})
    os.makedirs(tool.scratch, exist_ok=True)
    if npm:
        if shutil.which("npm") is None:
            for p in npm:
                failed[p] = "npm is not on PATH"
        else:
            pkg = os.path.join(tool.scratch, "package.json")
            if not os.path.exists(pkg):
                with open(pkg, "w") as f:
                    json.dump({"name": "peer-readers-scratch", "private": True, "type": "module"}, f)
            r = subprocess.run(["npm", "install", "--no-audit", "--no-fund", *npm], cwd=tool.scratch)
            if r.returncode != 0:
                for p in npm:
                    failed[p] = f"npm install exited {r.returncode}"
    for r in tool.readers:
        if isinstance(r, OpenMesh) and dpkg_version("libopenmesh-dev"):
            try:
                r.build()
            except RuntimeError as e:
                failed["openmesh program"] = str(e)
    for p, why in failed.items():
        print(f"could not install {p}: {why}", file=sys.stderr)
    return failed


def main(argv):
    ap = argparse.ArgumentParser(usage="%(prog)s [options] FILE...", description=__doc__,
                                 formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("files", nargs="*")
    ap.add_argument("--install", action="store_true")
    ap.add_argument("--readers")
    ap.add_argument("--list", action="store_true")
    ap.add_argument("--json", nargs="?", const="-")
    ap.add_argument("--records", type=int, default=8)
    ap.add_argument("--timeout", type=float, default=60)
    ap.add_argument("--scratch", default=os.path.join(REPO, "build", "peer-readers"))
    ap.add_argument("--index")
    args = ap.parse_args(argv[1:])
    if not args.files and not args.install and not args.list:
        ap.error("give PLY files, --install or --list")
    tool = Tool(args)
    os.makedirs(tool.scratch, exist_ok=True)
    if args.install:
        install(tool)
    if args.list:
        for r in tool.readers:
            why = r.missing()
            print(f"{r.name:14} {'here' if not why else 'n/a':5} {r.version() or '-':40} {why or ''}")
    if not args.files:
        return 0
    index = {}
    if args.index:
        with open(args.index) as f:
            for line in f:
                name, _, what = line.rstrip("\n").partition("\t")
                index[name] = what
    tool.run(args.files, args.json, index)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
