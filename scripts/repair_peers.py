#!/usr/bin/env python3
"""Writes binary PLY files broken in each way `plyswap-convert --check` knows
the cause of, mends each with `plyswap-convert --repair`, and reads the
broken and the mended file with other programs' PLY readers (VTK's and
meshio's by default, through scripts/peer_readers.py), so that one table
shows what each reader made of the file before and after the repair.

    /usr/bin/python3 scripts/repair_peers.py [--readers vtk,meshio,...] [--convert PATH]

A developers' tool, not a test: the readers come from Debian and change
with it. It needs build/plyswap-convert (or --convert) and the readers
(`/usr/bin/python3 scripts/peer_readers.py --install` installs them).
"""
import argparse
import json
import os
import struct
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
VERTICES = 12
FACES = 6


def header(colour="uchar", faces=FACES, after_blue="", end="\n"):
    lines = ["ply", "format binary_little_endian 1.0", "element vertex %d" % VERTICES]
    lines += ["property float %s" % n for n in ("x", "y", "z")]
    lines += ["property %s %s" % (colour, n) for n in ("red", "green", "blue")]
    if after_blue:
        lines.append(after_blue)
    lines += ["element face %d" % faces, "property list uchar int vertex_indices", "end_header"]
    return "".join(line + end for line in lines).encode()


def vertices(colour):
    return b"".join(struct.pack("<3f", v, 0.5 * v, -v) + colour(v) for v in range(VERTICES))


def faces(count=FACES):
    # Vertex 10 in each: its index bytes hold an LF.
    return b"".join(struct.pack("<B3i", 3, f, 10, (f + 2) % VERTICES) for f in range(count))


def broken_files():
    colours = vertices(lambda v: bytes([v, 2 * v, 200]))
    sound = header() + colours + faces()
    return {
        "colours-as-float": header() + vertices(lambda v: struct.pack("<3f", v / 12, 0.25, 1.0)) + faces(),
        "alpha-undeclared": header() + vertices(lambda v: bytes([v, 2 * v, 200, 255])) + faces(),
        "cut": sound[:-7],
        "uncounted-faces": header(faces=4) + colours + faces(),
        "text-mode-copy": sound.replace(b"\n", b"\r\n"),
        "extra-line-end": header() + b"\n" + colours + faces(),
        "junk-tail": sound + b"GARBAGE",
    }


def read_with_peers(files, readers):
    """What each reader made of each file: {(file, reader): (status, detail)}."""
    out = subprocess.run(
        ["/usr/bin/python3", os.path.join(HERE, "peer_readers.py"), "--readers", readers, "--json", "-"]
        + files,
        capture_output=True, text=True)
    results = {}
    for line in out.stdout.splitlines():
        line = line.strip()
        if not line.startswith("{"):
            continue
        row = json.loads(line)
        counts = row.get("counts") or {}
        read = counts.get("vertex"), counts.get("face")
        results[(os.path.basename(row["file"]), row["reader"])] = (row["outcome"], row.get("detail") or "", read)
    if not results:
        sys.stderr.write(out.stdout + out.stderr)
    return results


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--readers", default="vtk,meshio")
    parser.add_argument("--convert", default=os.path.join(HERE, "..", "build", "plyswap-convert"))
    args = parser.parse_args()
    with tempfile.TemporaryDirectory(prefix="repair-peers.") as folder:
        files = []
        said = {}
        for name, data in broken_files().items():
            broken = os.path.join(folder, name + ".ply")
            mended = os.path.join(folder, name + "-repaired.ply")
            with open(broken, "wb") as f:
                f.write(data)
            run = subprocess.run([args.convert, "--repair", broken, mended], capture_output=True, text=True)
            said[name] = (run.returncode, [line.split("repaired: ", 1)[-1] for line in run.stderr.splitlines()])
            files += [broken, mended]
        results = read_with_peers(files, args.readers)
        readers = args.readers.split(",")
        print("%-18s %-6s %s" % ("file", "repair", "  ".join("%-34s" % r for r in readers)))
        for name in broken_files():
            status, changes = said[name]
            for suffix, label in (("", name), ("-repaired", "  repaired")):
                cells = []
                for reader in readers:
                    got = results.get((name + suffix + ".ply", reader))
                    cells.append("%-34s" % ("-" if got is None else
                                            "%s %s" % (got[0], got[1][:26] if got[0] != "read" else
                                                       "v=%s f=%s" % got[2])))
                print("%-18s %-6s %s" % (label, status if suffix == "" else "", "  ".join(cells)))
            for change in changes:
                print("%-18s        %s" % ("", change))


if __name__ == "__main__":
    main()
