"""A debugger client for the link tests: it connects to the runner's debugger server on loopback,
speaks the socket handshake and the request framing, and parses every reply it reads.

Started as: debug_peer.py PORT. Prints 0 on its first line (it listens on nothing), then answers
each command line with one line. Replies are printed flattened: "key=value" words separated by
spaces, nested fields joined with dots (e.g. "entries.0.n=20"); in texts a space is written "_",
a line break "\\n" and a backslash "\\\\".

Commands:
  connect                 -> "ok" or "error"
  login                   -> "ok" after reading the 18-byte greeting and sending the login words,
                             "nogreeting" when none came within 2 s
  greeting                -> "ok" after reading the greeting (nothing is sent), "nogreeting" otherwise
  accepted                -> "ok" when the 12-byte acceptance came within 2 s, else "no"
  format MAJOR            -> "ok": the game data's major version (shapes the replies)
  send CMD [HEX]          -> "ok": one request {0xBE11C0DE, 44, total length, CMD, payload}
  sendlen CMD LEN [HEX]   -> "ok": the same with the length word LEN (however many bytes follow)
  raw HEX                 -> "ok": the bytes as they are
  expect CMD              -> "ok": the next reply answers command CMD (after requests sent raw)
  reply MS                -> the next reply parsed, "timeout" or "closed"
  bytes MS                -> "none" when nothing arrives within MS, else "bytes=N"
  close                   -> "ok"
  reset                   -> "ok": the connection ended with a reset (unread bytes are dropped)
  closed MS               -> "closed" when the runner ends the connection within MS, else "open"
The peer ends when its input closes, or after 60 seconds.
"""
import os
import select
import socket
import struct
import sys
import threading

MAGIC = 0xBE11C0DE
LOGIN = bytes.fromhex("314c4b5a" "01000000" "10000000" "00000000")
GREETING = b"QV:Studio-Connect\x00"


class Reader:
    def __init__(self, data):
        self.data = data
        self.pos = 0

    def take(self, fmt):
        n = struct.calcsize(fmt)
        if self.pos + n > len(self.data):
            raise ValueError("short reply at %d (+%d of %d)" % (self.pos, n, len(self.data)))
        v = struct.unpack_from("<" + fmt, self.data, self.pos)
        self.pos += n
        return v[0] if len(v) == 1 else v

    def u8(self): return self.take("B")
    def u16(self): return self.take("H")
    def u32(self): return self.take("I")
    def s32(self): return self.take("i")
    def u64(self): return self.take("Q")
    def f32(self): return self.take("f")
    def f64(self): return self.take("d")

    def text(self):
        n = self.u32()
        if n == 0 or self.pos + n > len(self.data):
            raise ValueError("bad text length %d" % n)
        raw = self.data[self.pos:self.pos + n]
        self.pos += n
        if raw[-1] != 0:
            raise ValueError("text without its zero")
        return raw[:-1].decode("utf-8", "replace")

    def left(self):
        return len(self.data) - self.pos


def value(r):
    kind = r.u32()
    k = kind & 0x00FFFFFF
    if k in (0, 13):
        return {"kind": k, "v": r.f64()}
    if k == 1:
        return {"kind": k, "v": r.text()}
    if k in (2, 3, 6):
        return {"kind": k, "v": r.u64()}
    if k == 7:
        return {"kind": k, "v": r.s32()}
    if k == 10:
        return {"kind": k, "v": r.u64()}
    return {"kind": k}


INSTANCE_FIELDS = (
    ["id:I", "object_index:I", "x:f", "y:f", "direction:f", "friction:f", "gravity:f", "gravity_direction:f",
     "hspeed:f", "vspeed:f", "speed:f", "xprevious:f", "yprevious:f", "sprite_index:I", "image_alpha:f",
     "image_angle:f", "image_blend:I", "image_index:f", "image_number:I", "image_speed:f", "image_xscale:f",
     "image_yscale:f"]
    + ["alarm%d:I" % i for i in range(12)]
    + ["path_index:I", "path_position:f", "path_positionprevious:f", "path_endaction:I", "path_scale:f",
       "path_speed:f", "path_orientation:f", "xstart:f", "ystart:f", "persistent:I", "depth:f", "visible:I",
       "mask_index:i", "solid:I", "bbox_top:i", "bbox_bottom:i", "bbox_left:i", "bbox_right:i",
       "sprite_width:f", "sprite_height:f", "sprite_xoffset:f", "sprite_yoffset:f", "phy_active:I",
       "phy_fixed_rotation:I", "phy_angular_velocity:f", "phy_linear_velocity_x:f", "phy_linear_velocity_y:f",
       "phy_speed_x:f", "phy_speed_y:f", "phy_position_x:f", "phy_position_y:f", "phy_rotation:f",
       "phy_bullet:I", "phy_com_x:f", "phy_com_y:f", "phy_dynamic:I", "phy_kinematic:I", "phy_inertia:f",
       "phy_mass:f", "phy_sleeping:I", "timeline_index:I", "timeline_running:I", "timeline_speed:f",
       "timeline_position:f", "timeline_loop:I"])


def instance(r, major):
    out = {}
    fields = INSTANCE_FIELDS + (["layer:f"] if major >= 2 else [])
    for f in fields:
        name, t = f.split(":")
        out[name] = r.take(t)
    out["vars"] = variables(r)
    out["fields"] = len(fields) + 1
    return out


def variables(r):
    n = r.u32()
    return [{"slot": r.s32(), "value": value(r)} for _ in range(n)]


def globals_list(r, major):
    n = r.u32()
    out = []
    for _ in range(n):
        g = {"slot": r.s32()}
        if major >= 2:
            length = r.u32()
            if length:
                r.pos -= 4
                g["name"] = r.text()
        g["value"] = value(r)
        out.append(g)
    return out


def profile(r):
    frames = r.s32()
    out = {"frames": frames}
    if frames == 0:
        return out
    out["frame_ms"], out["step_ms"], out["between_ms"] = r.f32(), r.f32(), r.f32()
    nodes = r.s32()
    out["nodes"] = nodes
    if nodes > 1:
        out["node"] = [{"section": r.u32(), "calls": r.u32(), "total": r.u32(), "child": r.s32(),
                        "sibling": r.s32()} for _ in range(nodes)]
    has = r.u32()
    out["history"] = has
    if has:
        out["history_words"] = r.left() // 4
        r.pos = len(r.data)
    return out


def status(r, major):
    out = {"paused": r.u32(), "echo": r.u32()}
    if major >= 2:
        n = r.u32()
        out["samples"] = n
        out["sample"] = [r.f32() for _ in range(n)]
        out["fps"] = r.s32()
    else:
        out["average"] = r.s32()
    out["memory"] = r.u32()
    out["reserved"] = r.u64()
    if major >= 2:
        n = r.u16()
        out["tags"] = n
        out["tag"] = [{"id": r.u16(), "text": r.text()} for _ in range(n)]
    out["captured"] = r.text()
    out["profile"] = profile(r)
    return out


def data_structure(r):
    kind, index, start = r.u32(), r.u32(), r.u32()
    out = {"kind": kind, "index": index, "start": start}
    if kind == 5:
        first = r.u32()
        if first == 0xFFFFFFFF:
            out["none"] = 1
            return out
        width, height, columns = first, r.u32(), r.u32()
        out.update(width=width, height=height, columns=columns)
        out["cells"] = [value(r) for _ in range(columns * height)]
        return out
    total = r.u32()
    if total == 0xFFFFFFFF:
        out["none"] = 1
        return out
    n = r.u32()
    out.update(total=total, n=n)
    items = []
    for _ in range(n):
        if kind == 1:
            items.append({"key": value(r), "value": value(r)})
        elif kind == 4:
            items.append({"value": value(r), "priority": r.f64()})
        else:
            items.append(value(r))
    out["items"] = items
    return out


def snapshot(r, major, flags):
    out = {"paused": r.u32()}
    if not out["paused"]:
        out["globals"] = globals_list(r, major)
        out["ds"] = [r.u32() for _ in range(6)]
        n = r.u32()
        out["instances"] = [{"id": r.u32(), "object": r.u32()} for _ in range(n)]
        return out
    out["memory"] = r.u32()
    out["reserved"] = r.u64()
    handle = r.u64()
    out["code"] = handle
    if handle != 0xFFFFFFFFFFFFFFFF:
        out["pc"] = r.u32()
        out["self"], out["other"] = r.u32(), r.u32()
        n = r.u32()
        out["locals"] = [{"slot": r.s32(), "value": value(r)} for _ in range(n)]
        if r.u32():
            out["self_record"] = instance(r, major)
        argc = r.u32()
        if argc != 0xFFFFFFFF:
            out["args"] = [value(r) for _ in range(argc)]
            frames = []
            for _ in range(r.u32()):
                f = {"code": r.u64(), "pc": r.u32(), "self": r.u32(), "other": r.u32()}
                f["args"] = [value(r) for _a in range(r.u32())]
                n = r.u32()
                f["locals"] = [{"slot": r.s32(), "value": value(r)} for _l in range(n)]
                frames.append(f)
            out["frames"] = frames
    out["globals"] = globals_list(r, major)
    out["captured"] = r.text()
    out["ds"] = [r.u32() for _ in range(6)]
    n = r.u32()
    out["instances"] = [{"id": r.u32(), "object": r.u32()} for _ in range(n)]
    words = r.u32()
    if words:
        out["render"] = [r.u32() for _ in range(words - 3)] + [r.u32(), r.u32(), r.u32()]
    textures = r.s32()
    out["textures"] = textures
    if flags & 4 and textures > 0:
        out["app_surface"] = r.s32()
        n = r.u32()
        out["surfaces"] = [r.u32() for _ in range(n)]
    out["error"] = r.text()
    return out


def game_structure(r, major):
    out = {}
    while r.left() >= 4:
        tag = r.u32()
        if tag == 0x5645525F:
            out["version"], out["os"] = r.u32(), r.u32()
        elif tag == 0x434F4445:
            n = r.u32()
            codes = []
            for _ in range(n):
                c = {"index": r.u32(), "name": r.text()}
                size = r.u32()
                c["size"] = size
                r.pos += size + (4 - size % 4) % 4
                codes.append(c)
            out["code"] = codes
        elif tag == 0x4F424A5F:
            n = r.u32()
            objs = []
            for _ in range(n):
                o = {"index": r.u32(), "flags": r.u32(), "sprite": r.u32(), "mask": r.u32(), "depth": r.u32(),
                     "parent": r.u32(), "name": r.text(), "events": 0}
                for _t in range(15):
                    for _e in range(r.u32()):
                        r.u32(), r.u32(), r.u64(), r.text()
                        o["events"] += 1
                objs.append(o)
            out["objects"] = objs
        elif tag == 0x53435254:
            n = r.u32()
            scripts = []
            for _ in range(n):
                s = {"code": r.s32()}
                if s["code"] >= 0:
                    s["block"], s["start"] = r.u64(), r.u64()
                s["name"] = r.text()
                scripts.append(s)
            out["scripts"] = scripts
        elif tag == 0x46554E43:
            out["functions"] = [r.text() for _ in range(r.u32())]
            if major < 2:
                out["builtins"] = len([r.text() for _ in range(r.u32())])
            out["globals"] = [{"slot": r.s32(), "name": r.text()} for _ in range(r.u32())]
            out["instance_names"] = len([(r.s32(), r.text()) for _ in range(r.u32())])
            lists = r.u32()
            out["locals"] = []
            for _ in range(lists):
                code = r.text()
                names = [(r.s32(), r.text()) for _l in range(r.u32())]
                out["locals"].append({"code": code, "names": ["%d:%s" % n for n in names]})
            out["local_lists"] = lists
            if major < 2:
                r.u64()
                out["strings"] = [r.text() for _ in range(r.u32())]
        elif tag == 0x43434F44:
            rooms = []
            for _ in range(r.u32()):
                room = {"name": r.text()}
                code = r.u32()
                room["code"] = code
                if code != 0xFFFFFFFF:
                    r.u64()
                placed = []
                for _p in range(r.u32()):
                    placed.append({"code": r.u32(), "handle": r.u64(), "name": r.text(), "id": r.u32()})
                room["placed"] = placed
                rooms.append(room)
            out["rooms"] = rooms
        elif tag == 0x544D4C4E:
            lines = []
            for _ in range(r.u32()):
                t = {"name": r.text(), "moments": r.u32()}
                for _m in range(t["moments"]):
                    r.u32(), r.u32(), r.u64()
                lines.append(t)
            out["timelines"] = lines
        else:
            raise ValueError("unknown section %08x" % tag)
    out["sections"] = len([k for k in ("version", "code", "objects", "scripts", "functions", "rooms", "timelines")
                           if k in out])
    return out


def payload(code, r, major, flags):
    if code == 1:
        return status(r, major)
    if code == 7:
        out = []
        for _ in range(r.u32()):
            e = {"id": r.u32(), "found": r.u32()}
            if e["found"]:
                e["record"] = instance(r, major)
            out.append(e)
        return {"instances": out}
    if code == 8:
        out = []
        for _ in range(r.u32()):
            e = {"handle": r.u64(), "found": r.u32()}
            if e["found"]:
                e["props"] = [{"name": r.text(), "value": value(r)} for _p in range(r.u32())]
            out.append(e)
        return {"objects": out}
    if code == 10:
        return {"watches": [{"id": r.u32(), "value": value(r)} for _ in range(r.u32())]}
    if code == 11:
        return snapshot(r, major, flags)
    if code == 12:
        out = []
        for _ in range(r.u32()):
            e = {"handle": r.u64(), "rows": r.u32(), "start": r.u32(), "n": r.u32()}
            e["row"] = [[value(r) for _c in range(r.u32())] for _r in range(e["n"])]
            out.append(e)
        return {"arrays": out}
    if code == 13:
        return {"entries": [data_structure(r) for _ in range(r.u32())]}
    if code == 15:
        return {"picked": r.s32()}
    if code == 16:
        out = []
        for _ in range(r.u32()):
            e = {"index": r.u32()}
            size = r.u32()
            if size != 0xFFFFFFFF:
                e.update(size=size, type=r.u32(), alignment=r.u32(), position=r.u32(), start=r.u32())
                e["length"] = r.u32()
                r.pos += e["length"]
            else:
                e["none"] = 1
            out.append(e)
        return {"buffers": out}
    if code == 17:
        return {"stored": r.u32()}
    if code == 18:
        out = []
        for _ in range(r.u32()):
            texture = r.s32()
            e = {"texture": texture}
            if texture != -1:
                e["surface"], e["width"], e["height"], e["bytes"] = r.s32(), r.u32(), r.u32(), r.u32()
                r.pos += e["bytes"]
            out.append(e)
        return {"images": out}
    if code == 19:
        out = []
        for _ in range(r.u32()):
            c = r.u32()
            e = {"code": c}
            if c in (1, 7, 8, 10, 11, 12, 13, 15, 16, 17, 18):
                e.update(payload(c, r, major, flags))
            out.append(e)
        return {"batch": out}
    if code == 2:
        return game_structure(r, major)
    return {}


def flatten(prefix, v, out):
    if isinstance(v, dict):
        for k, x in v.items():
            flatten(prefix + "." + k if prefix else k, x, out)
    elif isinstance(v, list):
        out.append("%s.count=%d" % (prefix, len(v)))
        for i, x in enumerate(v):
            flatten("%s.%d" % (prefix, i), x, out)
    elif isinstance(v, float):
        out.append("%s=%s" % (prefix, repr(round(v, 4))))
    else:
        out.append("%s=%s" % (prefix, str(v).replace("\\", "\\\\").replace("\n", "\\n").replace(" ", "_")))


def read_exact(sock, n, deadline_ms):
    data = b""
    while len(data) < n:
        ready, _, _ = select.select([sock], [], [], deadline_ms / 1000.0)
        if not ready:
            return data, "timeout"
        chunk = sock.recv(n - len(data))
        if not chunk:
            return data, "closed"
        data += chunk
    return data, None


def main():
    port = int(sys.argv[1])
    timer = threading.Timer(float(os.environ.get("ZK_NET_PEER_SECONDS", "60")), lambda: os._exit(0))
    timer.daemon = True
    timer.start()
    print(0, flush=True)
    sock = None
    major = 2
    last_code = 0
    last_flags = 0
    for line in sys.stdin:
        words = line.split()
        if not words:
            continue
        cmd = words[0]
        answer = "?"
        try:
            if cmd == "connect":
                sock = socket.create_connection(("127.0.0.1", port), timeout=2)
                sock.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)
                answer = "ok"
            elif cmd == "login":
                got, why = read_exact(sock, len(GREETING), 2000)
                if got != GREETING:
                    answer = "nogreeting"
                else:
                    sock.sendall(LOGIN)
                    answer = "ok"
            elif cmd == "greeting":
                got, why = read_exact(sock, len(GREETING), 2000)
                answer = "ok" if got == GREETING else "nogreeting"
            elif cmd == "accepted":
                got, why = read_exact(sock, 12, 2000)
                answer = "ok" if got == bytes.fromhex("314c4b5a" "02000000" "0c000000") else "no"
            elif cmd == "format":
                major = int(words[1])
                answer = "ok"
            elif cmd in ("send", "sendlen"):
                code = int(words[1])
                rest = words[2:]
                length = None
                if cmd == "sendlen":
                    length = int(rest[0])
                    rest = rest[1:]
                body = bytes.fromhex(rest[0]) if rest else b""
                total = 16 + len(body) if length is None else length
                sock.sendall(struct.pack("<IIII", MAGIC, 44, total, code) + body)
                last_code = code
                last_flags = struct.unpack_from("<i", body, 0)[0] if code == 11 and len(body) >= 4 else 0
                answer = "ok"
            elif cmd == "raw":
                sock.sendall(bytes.fromhex(words[1]))
                answer = "ok"
            elif cmd == "expect":
                last_code = int(words[1])
                last_flags = 0
                answer = "ok"
            elif cmd == "reply":
                head, why = read_exact(sock, 8, int(words[1]))
                if why:
                    answer = why
                else:
                    magic, length = struct.unpack("<II", head)
                    rest, why = read_exact(sock, length - 8, 2000) if length >= 8 else (b"", "badlength")
                    if magic != MAGIC or why:
                        answer = "bad magic=%x length=%d %s" % (magic, length, why or "")
                    elif last_code == 21:
                        answer = "cmd=21 length=%d body=%s" % (length, rest.hex() or "-")
                    else:
                        r = Reader(rest)
                        code = r.u32()
                        out = {"cmd": code, "length": length}
                        out.update(payload(code, r, major, last_flags))
                        out["left"] = r.left()
                        parts = []
                        flatten("", out, parts)
                        answer = " ".join(parts)
            elif cmd == "bytes":
                ready, _, _ = select.select([sock], [], [], int(words[1]) / 1000.0)
                if not ready:
                    answer = "none"
                else:
                    data = sock.recv(1 << 20)
                    answer = "bytes=%d" % len(data) if data else "closed"
            elif cmd == "close":
                sock.close()
                sock = None
                answer = "ok"
            elif cmd == "reset":
                sock.setsockopt(socket.SOL_SOCKET, socket.SO_LINGER, struct.pack("ii", 1, 0))
                sock.close()
                sock = None
                answer = "ok"
            elif cmd == "closed":
                ready, _, _ = select.select([sock], [], [], int(words[1]) / 1000.0)
                answer = "closed" if ready and not sock.recv(1 << 16) else "open"
        except Exception as e:  # the test reads what went wrong
            answer = "error " + str(e).replace("\n", " ")
        print(answer, flush=True)
    os._exit(0)


if __name__ == "__main__":
    main()
