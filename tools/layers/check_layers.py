#!/usr/bin/env python3
"""Prints the includes of the engine that run upward, against the layer order of docs/layers.md.

A file of Files/, Platform/ or Host/ may include headers of its own layer and of the layers below.
An include of a higher layer is reported, grouped per pair of folders, unless a knot of the same
document holds it; a knot holds as many includes as its row says, so one more is reported too. A
declaration of a function that only a higher layer defines (in a header, or an extern in a source
file) is an upward include in all but name: it counts as one include of the defining file, once per
declaring file and defining file.
Exits 1 when anything is reported, 2 when the document cannot be read.

    python3 tools/layers/check_layers.py [--root DIR] [--doc FILE] [--count]
"""

import argparse
import os
import re
import sys
from collections import defaultdict

SOURCE_DIRS = ("Files", "Platform", "Host")
SOURCE_EXT = (".h", ".hpp", ".cpp", ".cc", ".c", ".inl")
INCLUDE_RE = re.compile(r'^\s*#\s*include\s*"([^"]+)"')
CODE_RE = re.compile(r"`([^`]+)`")
# A free function declared or defined at the start of a line: a return type, the name, the
# parameters, then ';' (a declaration) or '{' (a definition). Members (Class::name) are left out.
_NOT_A_FUNCTION = r"(?!return\b|else\b|if\b|for\b|while\b|switch\b|case\b|delete\b|new\b|typedef\b|using\b|friend\b|static\b|namespace\b|class\b|struct\b|enum\b|template\b)"
_HEAD = r"^(?:extern\s+)?" + _NOT_A_FUNCTION + r"[A-Za-z_][\w<>,\s\*&]*?\b([A-Za-z_]\w*)\s*\([^;{}]*\)\s*(?:const\s*)?(?:noexcept\s*)?"
DECL_RE = re.compile(_HEAD + r"(?:__attribute__\(\(.*\)\)\s*)?;")
DEF_RE = re.compile(_HEAD + r"\{")
ANON_OPEN_RE = re.compile(r"^namespace\s*\{")
NAMED_OPEN_RE = re.compile(r"^namespace\s+[\w:]+\s*\{")
NAMESPACE_CLOSE_RE = re.compile(r"^\}\s*//\s*namespace")
HEADER_EXT = (".h", ".hpp", ".inl")


def norm(path):
    """A path of the document: no leading ./, no trailing slash."""
    return path.strip().strip("/").removeprefix("./")


def read_doc(doc_path):
    """Reads the layer table and the knot table of the layer document.

    Layers: a table under a heading that starts with "Layers", first column the layer's name, second
    the folders or files (in backquotes). Rows of the same layer name share a layer; layers count from
    the first row (bottom) to the last (top). Knots: a table under a heading that starts with "Knots",
    first column "`from` ... → `to` ..." (folders or files, matched as path prefixes), second the
    number of upward includes the knot holds, third the reason.
    """
    layers = []  # (layer name, [folder])
    knots = []  # (label, [from], [to], allowed)
    section = None
    with open(doc_path, encoding="utf-8") as f:
        for line in f:
            if line.startswith("#"):
                title = line.lstrip("#").strip().lower()
                section = "layers" if title.startswith("layers") else "knots" if title.startswith("knots") else None
                continue
            if section is None or not line.startswith("|") or re.match(r"^\|\s*-", line):
                continue
            cells = [c.strip() for c in line.strip().strip("|").split("|")]
            if section == "layers" and len(cells) >= 2:
                folders = [norm(p) for p in CODE_RE.findall(cells[1])]
                if folders:
                    layers.append((cells[0].strip("*` "), folders))
            elif section == "knots" and len(cells) >= 2:
                ends = re.split(r"→|->", cells[0], maxsplit=1)
                if len(ends) != 2:
                    continue
                sources = [norm(p) for p in CODE_RE.findall(ends[0])]
                targets = [norm(p) for p in CODE_RE.findall(ends[1])]
                if sources and targets and cells[1].isdigit():
                    knots.append((cells[0].replace("`", ""), sources, targets, int(cells[1])))
    rank = {}
    names = []
    for name, folders in layers:
        if name not in names:
            names.append(name)
        for folder in folders:
            rank[folder] = names.index(name)
    return rank, names, knots


def under(path, prefixes):
    return any(path == p or path.startswith(p + "/") for p in prefixes)


def folder_of(rel, rank):
    """The most specific folder (or file) of the layer table that holds rel."""
    best = None
    for key in rank:
        if rel == key or rel.startswith(key + "/"):
            if best is None or len(key) > len(best):
                best = key
    return best


def resolve(root, including, name):
    """The file an include names, searched as the build does: beside the file, the root, Files/."""
    for base in (os.path.dirname(including), root, os.path.join(root, "Files")):
        candidate = os.path.normpath(os.path.join(base, name))
        if os.path.isfile(candidate):
            return os.path.relpath(candidate, root)
    return None


def functions(path, rel):
    """The free functions a file declares and defines outside anonymous namespaces: two lists of
    (name, line). A source file's declarations count only when they are extern."""
    declared, defined = [], []
    namespaces = []  # True for an anonymous one
    with open(path, encoding="utf-8", errors="replace") as f:
        for lineno, line in enumerate(f, 1):
            if ANON_OPEN_RE.match(line):
                namespaces.append(True)
                continue
            if NAMED_OPEN_RE.match(line):
                namespaces.append(False)
                continue
            if NAMESPACE_CLOSE_RE.match(line) and namespaces:
                namespaces.pop()
                continue
            if any(namespaces):
                continue
            m = DECL_RE.match(line)
            if m and (rel.endswith(HEADER_EXT) or line.startswith("extern")):
                declared.append((m.group(1), lineno))
                continue
            m = DEF_RE.match(line)
            if m and not rel.endswith(HEADER_EXT):
                defined.append((m.group(1), lineno))
    return declared, defined


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--root", default=os.path.normpath(os.path.join(here, "..", "..")))
    parser.add_argument("--doc", default=None, help="the layer document (default docs/layers.md)")
    parser.add_argument("--count", action="store_true", help="also count the upward includes the knots hold")
    args = parser.parse_args()
    root = os.path.abspath(args.root)
    doc = args.doc or os.path.join(root, "docs", "layers.md")
    try:
        rank, names, knots = read_doc(doc)
    except OSError as e:
        print(f"cannot read the layer document: {e}", file=sys.stderr)
        return 2
    if not rank:
        print(f"{doc}: no layer table found", file=sys.stderr)
        return 2

    upward = defaultdict(list)  # (from folder, to folder) -> [(file, line, header)]
    held = defaultdict(list)  # knot label -> [(from folder, to folder, (file, line, header))]
    unplaced = set()
    declarations = []  # (file, its folder, line, function name)
    definitions = defaultdict(list)  # function name -> [(file, its folder)]

    def upward_reference(rel, src, lineno, target, text):
        """An include, or a declaration, of `target` from `rel`: reported or held when it runs up."""
        dst = folder_of(target, rank)
        if dst is None or rank[dst] <= rank[src]:
            return
        hit = (rel, lineno, text)
        knot = next((k for k in knots if under(rel, k[1]) and under(target, k[2])), None)
        if knot is None:
            upward[(src, dst)].append(hit)
        else:
            held[knot[0]].append((src, dst, hit))

    for top in SOURCE_DIRS:
        for dirpath, dirnames, filenames in os.walk(os.path.join(root, top)):
            dirnames.sort()
            for filename in sorted(filenames):
                if not filename.endswith(SOURCE_EXT):
                    continue
                path = os.path.join(dirpath, filename)
                rel = os.path.relpath(path, root)
                src = folder_of(rel, rank)
                if src is None:
                    unplaced.add(os.path.dirname(rel))
                    continue
                with open(path, encoding="utf-8", errors="replace") as f:
                    for lineno, line in enumerate(f, 1):
                        m = INCLUDE_RE.match(line)
                        if not m:
                            continue
                        target = resolve(root, path, m.group(1))
                        if target is not None:
                            upward_reference(rel, src, lineno, target, m.group(1))
                declared, defined = functions(path, rel)
                declarations += [(rel, src, lineno, name) for name, lineno in declared]
                for name, _ in defined:
                    definitions[name].append((rel, src))

    # A declaration whose function no file at or below its own layer defines reaches up to the files
    # that do, once per declaring and defining file.
    seen = set()
    for rel, src, lineno, name in declarations:
        homes = definitions.get(name, [])
        if not homes or any(rank[folder] <= rank[src] for _, folder in homes):
            continue
        for target, _ in homes:
            if (rel, target) not in seen:
                seen.add((rel, target))
                upward_reference(rel, src, lineno, target, f"declares {name}, defined in {target}")

    # A knot holds the includes it had when it was listed; one more is reported like any other.
    allowed = 0
    notes = []
    for label, _, _, limit in knots:
        hits = held.get(label, [])
        if len(hits) > limit:
            notes.append(f"knot {label}: holds {limit} upward includes, found {len(hits)}; all of them follow")
            for src, dst, hit in hits:
                upward[(src, dst)].append(hit)
        else:
            allowed += len(hits)
            if len(hits) < limit:
                print(f"knot {label}: holds {limit} upward includes, {len(hits)} left; lower its count")
    for note in notes:
        print(note)
    for folder in sorted(unplaced):
        print(f"{folder}: folder has no layer in {os.path.relpath(doc, root)}")
    total = 0
    for (src, dst), hits in sorted(upward.items(), key=lambda kv: (-len(kv[1]), kv[0])):
        total += len(hits)
        print(f"{src} ({names[rank[src]]}) -> {dst} ({names[rank[dst]]}): {len(hits)}")
        for rel, lineno, header in hits:
            print(f"    {rel}:{lineno}: {header}")
    if args.count:
        print(f"upward includes: {total} not on the knot list, {allowed} on it")
    elif total:
        print(f"{total} upward includes not on the knot list")
    return 1 if total or unplaced else 0


if __name__ == "__main__":
    sys.exit(main())
