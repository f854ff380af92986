#!/usr/bin/env python3
"""Prints the largest set of engine folders that reach each other by includes, and each layer's share of lines.

Folders are the entries of the layer table in docs/layers.md (a file entry stands for itself), or with
--by folder the engine's folders (Files/<folder>, Platform, Host) whatever layers their files stand in,
or with --by file the engine's modules (a header and the source of the same name are one).
Two folders are in one circle when an include path leads from each to the other; a circle is what a
change in one of its folders may rebuild or break in all the others.

    python3 tools/layers/include_circle.py [--root DIR] [--doc FILE] [--by entry|folder|file]
"""

import argparse
import os
import sys
from collections import defaultdict

import check_layers as cl


def circles(graph):
    """The strongly connected sets of the graph (Tarjan, iterative), largest first."""
    index, low, on_stack, stack, found = {}, {}, set(), [], []
    counter = 0
    for start in sorted(graph):
        if start in index:
            continue
        work = [(start, iter(sorted(graph[start])))]
        index[start] = low[start] = counter
        counter += 1
        stack.append(start)
        on_stack.add(start)
        while work:
            node, edges = work[-1]
            advanced = False
            for nxt in edges:
                if nxt not in index:
                    index[nxt] = low[nxt] = counter
                    counter += 1
                    stack.append(nxt)
                    on_stack.add(nxt)
                    work.append((nxt, iter(sorted(graph[nxt]))))
                    advanced = True
                    break
                if nxt in on_stack:
                    low[node] = min(low[node], index[nxt])
            if advanced:
                continue
            work.pop()
            if work:
                low[work[-1][0]] = min(low[work[-1][0]], low[node])
            if low[node] == index[node]:
                members = []
                while True:
                    top = stack.pop()
                    on_stack.discard(top)
                    members.append(top)
                    if top == node:
                        break
                found.append(sorted(members))
    return sorted(found, key=len, reverse=True)


def top_folder(rel):
    """The engine folder a file lies in: Files/<folder>, or Platform or Host."""
    parts = rel.split(os.sep)
    return "/".join(parts[:2]) if parts[0] == "Files" and len(parts) > 2 else parts[0]


def module(rel):
    """A header and its source are one module: the path without its extension."""
    return os.path.splitext(rel)[0]


def node(rel, layer, by):
    if by == "folder":
        return top_folder(rel)
    if by == "file":
        return module(rel)
    return layer


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--root", default=os.path.normpath(os.path.join(here, "..", "..")))
    parser.add_argument("--doc", default=None, help="the layer document (default docs/layers.md)")
    parser.add_argument("--by", choices=("entry", "folder", "file"), default="entry",
                        help="nodes: the entries of the layer table (a file entry stands for itself), whole folders, "
                        "or modules (a header and its source)")
    args = parser.parse_args()
    root = os.path.abspath(args.root)
    rank, names, _ = cl.read_doc(args.doc or os.path.join(root, "docs", "layers.md"))

    graph = defaultdict(set)
    lines = defaultdict(int)
    for top in cl.SOURCE_DIRS:
        for dirpath, dirnames, filenames in os.walk(os.path.join(root, top)):
            dirnames.sort()
            for filename in sorted(filenames):
                if not filename.endswith(cl.SOURCE_EXT):
                    continue
                path = os.path.join(dirpath, filename)
                rel = os.path.relpath(path, root)
                layer = cl.folder_of(rel, rank)
                if layer is None:
                    continue
                src = node(rel, layer, args.by)
                graph[src]
                with open(path, encoding="utf-8", errors="replace") as f:
                    for line in f:
                        lines[names[rank[layer]]] += 1
                        m = cl.INCLUDE_RE.match(line)
                        if not m:
                            continue
                        target = cl.resolve(root, path, m.group(1))
                        target_layer = cl.folder_of(target, rank) if target is not None else None
                        dst = node(target, target_layer, args.by) if target_layer is not None else None
                        if dst is not None and dst != src:
                            graph[src].add(dst)

    largest = circles(graph)[0]
    unit = "files" if args.by == "file" else "folders"
    listed = " ".join(largest) if len(largest) > 1 and args.by != "file" else ""
    print(f"largest circle: {len(largest)} of {len(graph)} {unit}" + (": " + listed if listed else ""))
    total = sum(lines.values())
    for name in names:
        print(f"layer {name}: {lines[name]} lines, {100.0 * lines[name] / total:.1f} %")
    return 0


if __name__ == "__main__":
    sys.exit(main())
