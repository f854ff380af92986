#!/usr/bin/env python3
"""Plans which source files may compile together as one translation unit.

Files of one batch share a compiler run, so a name one file keeps to itself (a helper in an anonymous
namespace, a static function, a constant, a type, a macro) would meet the same name of a later file in
the batch: at best a compile error, at worst an overload the later file never meant to call. The plan
therefore never puts two files that keep a name of the same spelling into one batch, nor a file whose
macro spells a word another file uses, and batches files only with files that make the same
namespace-wide using-directives (one file's directive would change what names mean in the next).

Reading is conservative: comments and literals are blanked, and every name declared at namespace scope
that has internal linkage or defines a type counts, whatever its kind or signature. A file the plan
cannot read plainly (an unbalanced brace) compiles alone.

Usage: plan_batches.py --size N --output FILE SOURCE...
Writes one line a batch, its files separated by ';' in the order given; a file alone is a batch of one.
"""
import argparse
import re
import sys

IDENT = re.compile(r"[A-Za-z_]\w*")
KEYWORDS = {
    "alignas", "auto", "bool", "char", "class", "const", "constexpr", "constinit", "consteval", "double",
    "enum", "extern", "float", "inline", "int", "long", "noexcept", "operator", "short", "signed", "static",
    "struct", "template", "thread_local", "typename", "union", "unsigned", "void", "volatile", "std",
    "size_t", "override", "final", "mutable", "decltype", "nullptr", "true", "false", "return", "sizeof",
    "static_assert", "using", "namespace", "typedef", "friend", "virtual", "explicit", "requires",
}


def blank(text):
    """Comments, string and character literals replaced by spaces; line breaks kept."""
    out = []
    i, n = 0, len(text)
    while i < n:
        c = text[i]
        if text.startswith("//", i):
            j = text.find("\n", i)
            j = n if j < 0 else j
            out.append(" " * (j - i))
            i = j
        elif text.startswith("/*", i):
            j = text.find("*/", i + 2)
            j = n if j < 0 else j + 2
            out.append(re.sub(r"[^\n]", " ", text[i:j]))
            i = j
        elif c == "R" and text.startswith('R"', i) and (i == 0 or not (text[i - 1].isalnum() or text[i - 1] == "_")):
            m = re.match(r'R"([^(\s]*)\(', text[i:])
            if not m:
                out.append(c)
                i += 1
                continue
            end = text.find(")" + m.group(1) + '"', i)
            j = n if end < 0 else end + len(m.group(1)) + 2
            out.append('""' + re.sub(r"[^\n]", " ", text[i + 2:j]))
            i = j
        elif c in "\"'":
            if c == "'" and i > 0 and text[i - 1].isalnum():  # a digit separator: 1'000
                out.append(" ")
                i += 1
                continue
            j = i + 1
            while j < n and text[j] != c and text[j] != "\n":
                j += 2 if text[j] == "\\" else 1
            j = min(j + 1, n)
            out.append(c + " " * max(0, j - i - 2) + c)
            i = j
        else:
            out.append(c)
            i += 1
    return "".join(out)


class FileFacts:
    def __init__(self):
        self.names = set()       # names kept to the file (or types it defines)
        self.macros = set()      # macros it leaves defined
        self.words = set()       # every identifier it spells
        self.directives = set()  # namespace-wide using-directives
        self.plain = True


# Statements that declare a type or an alias: (pattern, group of the name).
DECLARATIONS = [
    (r"typedef\b.*\b([A-Za-z_]\w*)\s*(?:\[.*)?$", 1),
    (r"using\s+([A-Za-z_]\w*)\s*=", 1),
    (r"using\s+(?!namespace)[\w:]*::([A-Za-z_]\w*)\s*$", 1),
    (r"namespace\s+([A-Za-z_]\w*)\s*=", 1),
    (r"(?:(?:static|inline|constexpr|const)\s+)*(struct|class|union|enum(?:\s+class|\s+struct)?)\s+"
     r"(?:alignas\s*\([^)]*\)\s*)?([A-Za-z_]\w*)", 2),
]


def declared_name(statement):
    """The name a namespace-scope statement declares, and whether it has internal linkage."""
    s = re.sub(r"\btemplate\s*<[^;{]*?>\s*", " ", statement)
    s = re.sub(r"\[\[.*?\]\]", " ", s).strip()
    for pattern, group in DECLARATIONS:
        m = re.match(pattern, s, re.S)
        if m:
            return [m.group(group)], True
    internal = bool(re.match(r"(?:(?:inline|extern\s*\"C\")\s+)*static\b", s)) or (
        re.search(r"\b(?:constexpr|const)\b", s.split("(")[0]) is not None and not s.startswith("extern"))
    depth = 0
    for i, c in enumerate(s):
        if c in "(<":
            if c == "(" and depth == 0:
                head = s[:i].rstrip()
                m = re.match(r"\(\s*[*&]+\s*([A-Za-z_]\w*)\s*\)", s[i:])
                if m:  # a pointer to a function: T (*name)(...)
                    return [m.group(1)], internal
                m = re.search(r"(operator\s*\S+|[A-Za-z_]\w*)$", head)
                if m and re.fullmatch(r"[A-Z][A-Z0-9_]*", m.group(1)):
                    # a macro that makes a definition, NAME(f) { ... }: what it makes is spelled by its
                    # arguments
                    return [m.group(1)] + [w for w in IDENT.findall(s[i:]) if w not in KEYWORDS], internal
                return ([m.group(1)] if m else []), internal
            depth += c == "("
        elif c in ")>" and depth and c == ")":
            depth -= 1
    words = [w for w in IDENT.findall(s) if w not in KEYWORDS]
    return words[-1:], internal


def split_top(text):
    """Pieces of text between the commas outside brackets."""
    pieces, depth, start = [], 0, 0
    for k, c in enumerate(text):
        if c in "([{":
            depth += 1
        elif c in ")]}":
            depth -= 1
        elif c == "," and depth == 0:
            pieces.append(text[start:k])
            start = k + 1
    pieces.append(text[start:])
    return pieces


def open_angles(head):
    """Whether a statement's text so far stands inside a template's angle brackets (a default)."""
    return head.count("<") - 2 * head.count("<<") > head.count(">") - head.count("->")


def read_facts(path):
    facts = FileFacts()
    try:
        with open(path, encoding="utf-8", errors="replace") as f:
            raw = f.read()
    except OSError:
        facts.plain = False
        return facts
    text = blank(raw)
    code_lines = []
    defined = {}
    for line in re.sub(r"\\\n", " ", text).split("\n"):
        stripped = line.strip()
        if stripped.startswith("#"):
            m = re.match(r"#\s*define\s+([A-Za-z_]\w*)", stripped)
            if m:
                defined[m.group(1)] = True
            m = re.match(r"#\s*undef\s+([A-Za-z_]\w*)", stripped)
            if m:
                defined.pop(m.group(1), None)
            code_lines.append("")
        else:
            code_lines.append(line)
    facts.macros = set(defined)
    code = "\n".join(code_lines)
    facts.words = set(IDENT.findall(code)) | set(IDENT.findall(" ".join(
        l for l in text.split("\n") if l.strip().startswith("#") and not re.match(r"\s*#\s*include", l))))

    # Walk the namespace-scope statements; scopes holds, for each open namespace, whether it is anonymous.
    scopes = []
    i, n = 0, len(code)
    statement_start = 0
    parens = 0
    while i < n:
        c = code[i]
        if c in "([":
            parens += 1
        elif c in ")]":
            parens -= 1
        if c == "=" and (parens or code[i + 1:i + 2] == "=" or (i and code[i - 1] in "=!<>")
                         or re.search(r"operator\s*$", code[statement_start:i])
                         or open_angles(code[statement_start:i])):
            i += 1
            continue
        if c in "{};" and parens:
            i += 1
            continue
        if c in "{;=":
            statement = " ".join(code[statement_start:i].split())
            if c == "{" and re.fullmatch(r"(?:inline\s+)?namespace(?:\s+[\w:]+)?(?:\s*\[\[.*\]\])?", statement):
                scopes.append(not re.fullmatch(r"(?:inline\s+)?namespace\s+[\w:]+.*", statement))
                i += 1
                statement_start = i
                continue
            if c == "{" and re.fullmatch(r'extern\s*"\s*"', statement) or statement == 'extern ""':
                scopes.append(False)
                i += 1
                statement_start = i
                continue
            keeps = False
            if statement.startswith("using namespace") and c == ";":
                facts.directives.add("/".join(map(str, scopes)) + ":" + statement[len("using namespace"):].strip())
            # (a forward declaration names a type defined elsewhere, so it keeps nothing)
            elif statement and not statement.startswith(("static_assert", "using namespace")) and not (
                    c == ";" and re.fullmatch(r"(?:struct|class|union|enum\s+class|enum\s+struct)\s+[A-Za-z_]\w*", statement)):
                names, internal = declared_name(statement)
                kind_type = re.match(r"(?:(?:static|inline|constexpr|const)\s+)*(struct|class|union|enum|typedef|using)\b", statement)
                keeps = any(scopes) or internal or kind_type
                if keeps:
                    facts.names.update(names)
                    # the further declarators of `int a, b = 1, c;`
                    for piece in split_top(statement)[1:]:
                        m = re.match(r"[\s*&]*([A-Za-z_]\w*)", piece)
                        if m:
                            facts.names.add(m.group(1))
                if c == "{" and re.match(r"(?:(?:static|inline|constexpr|const)\s+)*enum\b(?!\s+(?:class|struct))", statement):
                    body_end = code.find("}", i)
                    facts.names.update(w for w in IDENT.findall(code[i:body_end]) if w not in KEYWORDS)
            # Skip a body or an initializer to the end of the statement.
            type_body = c == "{" and "(" not in statement and re.match(
                r"(?:(?:static|inline|constexpr|const|typedef)\s+)*(?:struct|class|union|enum)\b", statement)
            if c in "{=":
                depth = 0
                j = i
                while j < n:
                    d = code[j]
                    if d in "({[":
                        depth += 1
                    elif d in ")}]":
                        depth -= 1
                        if depth < 0:
                            facts.plain = False
                            return facts
                        if depth == 0 and d == "}" and c == "{" and not type_body:
                            break  # a function body ends the statement; a type's ends at its ';'
                    elif d == ";" and depth == 0:
                        break
                    elif d == "," and depth == 0 and c == "=" and keeps:
                        m = re.match(r"[\s*&]*([A-Za-z_]\w*)", code[j + 1:j + 200])
                        if m:
                            facts.names.add(m.group(1))
                    j += 1
                i = j + 1
            else:
                i += 1
            statement_start = i
            continue
        if c == "}":
            if not scopes:
                facts.plain = False
                return facts
            scopes.pop()
            i += 1
            statement_start = i
            continue
        i += 1
    if scopes:
        facts.plain = False
    return facts


def clash(a, b):
    # A name one file keeps must not be spelled in the other at all: there it would meet the other's
    # own name, or stand beside a name the other means from a header.
    return bool(a.names & b.words or b.names & a.words or a.macros & b.words or b.macros & a.words)


def plan(paths, size):
    facts = {p: read_facts(p) for p in paths}
    batches = []  # lists of paths, kept in the order given
    for p in paths:
        f = facts[p]
        placed = False
        if f.plain:
            for batch in batches:
                first = facts[batch[0]]
                if (len(batch) < size and first.plain and first.directives == f.directives
                        and not any(clash(f, facts[q]) for q in batch)):
                    batch.append(p)
                    placed = True
                    break
        if not placed:
            batches.append([p])
    return batches


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--size", type=int, required=True)
    parser.add_argument("--output", required=True)
    parser.add_argument("sources", nargs="*")
    args = parser.parse_args()
    lines = [";".join(b) for b in plan(args.sources, args.size)]
    with open(args.output, "w", encoding="utf-8") as out:
        out.write("\n".join(lines) + ("\n" if lines else ""))
    return 0


if __name__ == "__main__":
    sys.exit(main())
