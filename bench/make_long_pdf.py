#!/usr/bin/env python3
"""Writes a sound PDF of many A4 pages, each showing its number in
Helvetica, for measuring the document view and the pick on long documents:

    python3 bench/make_long_pdf.py /tmp/long.pdf 200000

The pages hang from a tree of page nodes (at most 64 kids a node), and the
file has a classic cross-reference table, as a document writer makes them.
No package beyond Python's own is needed."""

import sys


def main():
    path = sys.argv[1]
    pages = int(sys.argv[2]) if len(sys.argv) > 2 else 200000
    objects = []  # bytes of object n + 1

    def add(body=b""):
        objects.append(body)
        return len(objects)

    catalog = add()
    font = add(b"<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>")
    leaves = []
    for n in range(pages):
        text = b"BT /F1 24 Tf 72 760 Td (Page %d) Tj ET" % (n + 1)
        contents = add(b"<< /Length %d >>\nstream\n%s\nendstream" % (len(text), text))
        leaves.append(add(b"%d 0 R" % contents))  # made into a page below, once its parent is known

    # The tree of page nodes, from the leaves up.
    level = leaves
    parents = {}
    counts = {leaf: 1 for leaf in leaves}
    while len(level) > 1 or level is leaves:
        above = []
        for i in range(0, len(level), 64):
            kids = level[i:i + 64]
            node = add()
            for kid in kids:
                parents[kid] = node
            counts[node] = sum(counts[k] for k in kids)
            objects[node - 1] = (b"<< /Type /Pages /Kids [" + b" ".join(b"%d 0 R" % k for k in kids)
                                 + b"] /Count %d" % counts[node])
            above.append(node)
        level = above
    root = level[0]
    pageSet = set(leaves)
    for node, parent in parents.items():
        if node not in pageSet:
            objects[node - 1] += b" /Parent %d 0 R >>" % parent
    objects[root - 1] += b" >>"
    for leaf in leaves:
        contents = objects[leaf - 1]
        objects[leaf - 1] = (b"<< /Type /Page /Parent %d 0 R /MediaBox [0 0 595 842] /Resources << /Font << /F1 %d 0 R >> >> /Contents %s >>"
                             % (parents[leaf], font, contents))
    objects[catalog - 1] = b"<< /Type /Catalog /Pages %d 0 R >>" % root

    with open(path, "wb") as out:
        out.write(b"%PDF-1.4\n%\xe2\xe3\xcf\xd3\n")
        offsets = []
        for n, body in enumerate(objects, 1):
            offsets.append(out.tell())
            out.write(b"%d 0 obj\n%s\nendobj\n" % (n, body))
        xref = out.tell()
        out.write(b"xref\n0 %d\n0000000000 65535 f \n" % (len(objects) + 1))
        for offset in offsets:
            out.write(b"%010d 00000 n \n" % offset)
        out.write(b"trailer\n<< /Size %d /Root %d 0 R >>\nstartxref\n%d\n%%%%EOF\n" % (len(objects) + 1, catalog, xref))


if __name__ == "__main__":
    main()
