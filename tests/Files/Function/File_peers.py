"""Checks the file family's INI, CSV, archive and text files against Python's standard library:
files Python makes are read by the runner's built-ins, and files the built-ins write are read by
Python (or compared with bytes Python builds)."""
import configparser
import csv
import io
import os
import random
import subprocess
import sys
import tempfile
import zipfile

DRIVER = sys.argv[1]
failures = []


def check(what, got, expected):
    if got != expected:
        failures.append(f"{what}: got {got!r}, expected {expected!r}")


def s(text):
    return "s:" + (text.encode("utf-8") if isinstance(text, str) else text).hex()


def n(number):
    return f"n:{number!r}"


# One driver process answers every call, a line each as it reads them; it starts with the first call
# and its exit status (with the sanitizers' leak check) is checked at the end.
driver = None


def run(game, save, calls):
    global driver
    if driver is None:
        driver = subprocess.Popen([DRIVER, game, save], stdin=subprocess.PIPE, stdout=subprocess.PIPE)
    lines = ["\t".join([c[0]] + list(c[1:])) for c in calls]
    driver.stdin.write(("\n".join(lines) + "\n").encode())
    driver.stdin.flush()
    out = []
    for _ in lines:
        answer = driver.stdout.readline()
        if not answer.endswith(b"\n"):
            raise RuntimeError(f"the driver stopped answering, exit status {driver.wait()}")
        out.append(answer[:-1].decode("ascii"))
    return out


def stop_driver():
    if driver is not None:
        driver.stdin.close()
        check("driver exit status", driver.wait(), 0)


def text_of(result):
    assert result.startswith("s:"), result
    return bytes.fromhex(result[2:]).decode("utf-8")


def reader():
    parser = configparser.ConfigParser(interpolation=None, delimiters=("=",), comment_prefixes=("#", ";"),
                                       inline_comment_prefixes=("#", ";"), strict=True)
    parser.optionxform = str
    return parser


def random_word(rng, letters="abcdefghijKLMNOPQ0123456789_"):
    return "".join(rng.choice(letters) for _ in range(rng.randint(1, 8)))


def ini_checks(game, save, rng):
    for trial in range(20):
        sections = {}
        for _ in range(rng.randint(1, 4)):
            keys = {}
            for _ in range(rng.randint(1, 5)):
                keys[random_word(rng)] = random_word(rng) + rng.choice(["", " and more", " x y"])
            sections[random_word(rng)] = keys

        # Python's file (with a byte-order mark and comments) read by ini_read_string.
        parser = reader()
        parser.read_dict(sections)
        buf = io.StringIO()
        buf.write("; made by configparser\n")
        parser.write(buf)
        with open(os.path.join(game, f"py{trial}.ini"), "w", encoding="utf-8-sig") as f:
            f.write(buf.getvalue())
        calls = [("ini_open", s(f"py{trial}.ini"))]
        pairs = [(sec, key, value) for sec, keys in sections.items() for key, value in keys.items()]
        calls += [("ini_read_string", s(sec), s(key), s("<missing>")) for sec, key, _ in pairs]
        calls.append(("ini_close",))
        out = run(game, save, calls)
        for (sec, key, value), result in zip(pairs, out[1:]):
            check(f"configparser file [{sec}] {key}", text_of(result), value)

        # Our file read by configparser: the same pairs, values unquoted.
        calls = [("ini_open", s(f"ours{trial}.ini"))]
        calls += [("ini_write_string", s(sec), s(key), s(value)) for sec, key, value in pairs]
        calls.append(("ini_close",))
        run(game, save, calls)
        parser = reader()
        with open(os.path.join(save, f"ours{trial}.ini"), encoding="utf-8-sig") as f:
            parser.read_file(f)
        got = {sec: {k: v.strip('"') for k, v in parser[sec].items()} for sec in parser.sections()}
        check(f"our file read by configparser, trial {trial}", got, sections)


def csv_checks(game, save, rng):
    alphabet = 'ab ,"1.'
    for trial in range(20):
        width = rng.randint(1, 5)
        rows = []
        for _ in range(rng.randint(1, 6)):
            row = []
            for _ in range(width):
                # A quote right before a comma ends a quoted field in this format, so none are made.
                field = "".join(rng.choice(alphabet) for _ in range(rng.randint(0, 6)))
                while '",' in field:
                    field = field.replace('",', '"')
                row.append(field)
            if width == 1 and row[0] == "":
                row[0] = "x"   # a lone empty field would be an empty line
            rows.append(row)
        buf = io.StringIO()
        csv.writer(buf, lineterminator=rng.choice(["\r\n", "\n", "\r"])).writerows(rows)
        if rng.random() < 0.5:
            buf = io.StringIO(buf.getvalue().rstrip("\r\n"))
        with open(os.path.join(save, f"t{trial}.csv"), "w", newline="") as f:
            f.write(buf.getvalue())
        out = run(game, save, [("load_csv", s(f"t{trial}.csv"))])
        grid = int(float(out[0][2:]))
        cells = run(game, save, [("load_csv", s(f"t{trial}.csv")), ("grid", str(grid))])[1].split(" ")
        check(f"csv {trial} size", (int(cells[0]), int(cells[1])), (width, len(rows)))
        got = [[text_of(c) for c in cells[2 + r * width: 2 + (r + 1) * width]] for r in range(len(rows))]
        check(f"csv {trial} cells", got, rows)


def zip_checks(game, save):
    path = os.path.join(game, "pack.zip")
    with zipfile.ZipFile(path, "w") as z:
        z.writestr(zipfile.ZipInfo("folder/"), b"")
        z.writestr("folder/stored.txt", b"stored bytes", compress_type=zipfile.ZIP_STORED)
        z.writestr("deflated.bin", bytes(range(256)) * 40, compress_type=zipfile.ZIP_DEFLATED)
    out = run(game, save, [("zip_unzip", s("pack.zip"), s("unpacked"))])
    # The folder entry writes nothing of its own: only the two files count.
    check("zip_unzip count", out[0], "n:2")
    with open(os.path.join(save, "unpacked/folder/stored.txt"), "rb") as f:
        check("stored entry", f.read(), b"stored bytes")
    with open(os.path.join(save, "unpacked/deflated.bin"), "rb") as f:
        check("deflated entry", f.read(), bytes(range(256)) * 40)
    check("nothing in the game folder", os.path.exists(os.path.join(game, "unpacked")), False)


def text_file_checks(game, save):
    # Files Python makes, read line by line as file_text_read_string and file_text_readln see them.
    for name, data in [("lf", b"one\ntwo 2.5\n"), ("crlf", b"one\r\ntwo 2.5\r\n"),
                       ("bom", b"\xef\xbb\xbfone\ntwo 2.5"), ("noend", b"one\ntwo 2.5")]:
        with open(os.path.join(game, name + ".txt"), "wb") as f:
            f.write(data)
        # The driver keeps running, so each open answers its own file id.
        fid = run(game, save, [("file_text_open_read", s(name + ".txt"))])[0]
        out = [fid] + run(game, save, [("file_text_read_string", fid), ("file_text_readln", fid),
                                       ("file_text_read_string", fid), ("file_text_eof", fid)])
        check(f"{name}: first line", text_of(out[1]), "one")
        check(f"{name}: its line end", text_of(out[2]), "\r\n" if name == "crlf" else "\n")
        check(f"{name}: second line", text_of(out[3]), "two 2.5")

    # Our files against bytes Python builds.
    fid = run(game, save, [("file_text_open_write", s("ours.txt"))])[0]
    out = run(game, save, [("file_text_write_string", fid, s("a\nb")),
                           ("file_text_write_real", fid, n(2.5)), ("file_text_write_real", fid, n(1e20)),
                           ("file_text_writeln", fid), ("file_text_close", fid),
                           ("file_open_write", s("single.txt")), ("file_write_real", n(3.14159)),
                           ("file_write_string", s("x")), ("file_writeln",), ("file_close",)])
    with open(os.path.join(save, "ours.txt"), "rb") as f:
        check("text file bytes", f.read(), b"a\r\nb" + ("%g " % 2.5).encode() + ("%g " % 1e20).encode() + b"\r\n")
    with open(os.path.join(save, "single.txt"), "rb") as f:
        check("single file bytes", f.read(), ("%10.4f" % 3.14159).encode() + b"x\n")


def secure_map_checks(game, save):
    import base64
    import json
    texts = ['{ "a": 3.0, "list": [ 1.0, "two" ] }', "{ }"]
    out = run(game, save, [("secure", s(t)) for t in texts])
    stamps = set()
    for text, result in zip(texts, out):
        data = bytes.fromhex(result[2:])
        stamps.add(data[:80])
        check("stamp is lower-case hex", all(c in b"0123456789abcdef" for c in data[:80]), True)
        decoded = base64.b64decode(data[80:])
        check("ends in a zero byte", decoded[-1:], b"\0")
        check("the JSON text", json.loads(decoded[:-1]), json.loads(text))
    check("one stamp for every save", len(stamps), 1)


def main():
    rng = random.Random(31)
    with tempfile.TemporaryDirectory(dir=os.environ.get("TEST_TMPDIR")) as root:
        game = os.path.join(root, "game")
        save = os.path.join(root, "save")
        os.makedirs(game)
        os.makedirs(save)
        with open(os.path.join(game, "data.win"), "wb") as f:
            f.write(b"FORM")
        ini_checks(game, save + "/", rng)
        csv_checks(game, save + "/", rng)
        zip_checks(game, save + "/")
        text_file_checks(game, save + "/")
        secure_map_checks(game, save + "/")
        stop_driver()
    for failure in failures[:30]:
        print(failure)
    print(f"{0 if failures else 1} passed, {1 if failures else 0} failed")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
