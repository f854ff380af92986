#!/usr/bin/env python3
"""Writes 3D model texts byte by byte from the format's layout, into the folder given.

saved.txt    the file form of COMMANDS: "100", the count, then per command "%d" and ten " %10.4f",
             every line ended by CR LF
buffer.bin   the buffer form of COMMANDS: single spaces and "%.4f", LF, a zero byte after every line
messy.txt    blank lines, CR LF pairs and zero bytes between lines, no final line end
short.txt    a count far above its lines, and a short last line
refused_101.txt, refused_space.txt   first lines that are not exactly "100"
"""
import os
import sys

# Kind and ten values; integer slots hold whole numbers.
COMMANDS = [
    (0, [4, 0, 0, 0, 0, 0, 0, 0, 0, 0]),
    (3, [1, 2, 3, 255, 0.5, 0, 0, 0, 0, 0]),
    (9, [-1.25, 2.5, 3, 0, 0, -1, 0.125, 1, 16711935, 0.75]),
    (1, [0] * 10),
    (11, [0, 0, 0, 10, 20, 30, 2, 1, 1, 24]),
]


def file_form(commands):
    out = b"100\r\n" + b"%d\r\n" % len(commands)
    for kind, values in commands:
        line = "%d" % kind + "".join(" %10.4f" % v for v in values)
        out += line.encode("ascii") + b"\r\n"
    return out


def buffer_form(commands):
    out = b"100\n\0" + b"%d\n\0" % len(commands)
    for kind, values in commands:
        line = "%d" % kind + "".join(" %.4f" % v for v in values)
        out += line.encode("ascii") + b"\n\0"
    return out


def main():
    folder = sys.argv[1]
    os.makedirs(folder, exist_ok=True)
    files = {
        "saved.txt": file_form(COMMANDS),
        "buffer.bin": buffer_form(COMMANDS),
        "messy.txt": b"\r\n\n100\r\n\r\n\0003\r\n\r\n0 5\r\n\0\0002 1.5 -2.25 3\r\n\n"
                     b"3 7 8 9 16711680 0.25",
        "short.txt": b"100\r\n2000000000\r\n2 1 2 3\r\n2 4 5 6\r\n2 7 8",
        "refused_101.txt": b"101\r\n1\r\n2 1 2 3\r\n",
        "refused_space.txt": b"100 \r\n1\r\n2 1 2 3\r\n",
    }
    for name, data in files.items():
        with open(os.path.join(folder, name), "wb") as f:
            f.write(data)


if __name__ == "__main__":
    main()
