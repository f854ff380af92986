"""A scripted loopback peer for the socket tests.

Modes (first argument):
  server        listen on 127.0.0.1, print the port, accept connections on "accept"
  client PORT   print 0; "connect" makes a new connection to 127.0.0.1:PORT
  udp [PORT]    bind a datagram socket on 127.0.0.1 (the port, or a free one), print the port
  bcast PORT    bind a datagram socket to 127.255.255.255:PORT (0: any free one), print the port
Commands, one a line, each answered with one line:
  accept                     -> index of the new connection, or "timeout"
  connect                    -> index of the new connection, or "error"
  connectmany N              -> the count of connections made (N at most)
  resets N                   -> N after N connections that each close with a reset at once
  send I HEX                 -> "ok" after writing the bytes on connection I
  floodall N                 -> "ok" after N framed packets (2-byte payload: their number) on each connection
  read I N MS                -> hex of up to N bytes read on connection I within MS ("" when none)
  closed I MS                -> "closed" when connection I ends within MS, else "open"
  close I                    -> "ok"
  sendto PORT HEX            -> "ok"  (datagram mode; from this peer's one socket)
  sendfrom PORT HEX          -> "ok"  (from a new socket each time: a new sender port)
  recv MS                    -> "IP PORT HEX" of the next datagram, or "timeout"
  login I                    -> "ok" after sending the login words on connection I
  rely PORT TYPE SEQ HEX [bad]  -> "ok": a reliable datagram (CRC of bytes 4.. with no final
                                inversion); "bad" damages its check word; TYPE 9 sends HEX as it is
  relyfrom PORT N            -> "ok": N type 1 datagrams, sequences 1..N, payload the sequence byte
  checkrely MS               -> "TYPE SEQ PAYLOADHEX" of the next reliable datagram, "badcrc", "timeout"
The peer ends when its input closes, or after 60 seconds (ZK_NET_PEER_SECONDS).
"""
import select
import socket
import sys
import threading
import os
import resource
import struct
import zlib


def rely(kind, seq, payload):
    body = struct.pack("<B3xI", kind, seq) + payload
    return struct.pack("<I", zlib.crc32(body) ^ 0xFFFFFFFF) + body

LOGIN = bytes.fromhex("314c4b5a" "01000000" "10000000" "00000000")


def main():
    mode = sys.argv[1]
    # Room for the client-limit test's thousand connections when the hard limit allows it.
    soft, hard = resource.getrlimit(resource.RLIMIT_NOFILE)
    want = 4096 if hard == resource.RLIM_INFINITY else min(4096, hard)
    if soft < want:
        resource.setrlimit(resource.RLIMIT_NOFILE, (want, hard))
    threading.Timer(float(os.environ.get("ZK_NET_PEER_SECONDS", "60")), lambda: os._exit(0)).start()
    conns = []
    listener = None
    dgram = None
    target = None
    if mode == "server":
        listener = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
        listener.bind(("127.0.0.1", 0))
        listener.listen(64)
        print(listener.getsockname()[1], flush=True)
    elif mode == "client":
        target = int(sys.argv[2])
        print(0, flush=True)
    elif mode == "udp":
        dgram = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
        dgram.bind(("127.0.0.1", int(sys.argv[2]) if len(sys.argv) > 2 else 0))
        print(dgram.getsockname()[1], flush=True)
    elif mode == "bcast":
        port = int(sys.argv[2])
        dgram = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
        dgram.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
        try:
            dgram.bind(("127.255.255.255", port))
        except OSError:
            dgram.bind(("127.0.0.1", port))
        print(dgram.getsockname()[1], flush=True)
    for line in sys.stdin:
        words = line.split()
        if not words:
            continue
        cmd = words[0]
        answer = "ok"
        try:
            if cmd == "accept":
                ready, _, _ = select.select([listener], [], [], 5)
                if ready:
                    c, _ = listener.accept()
                    conns.append(c)
                    answer = str(len(conns) - 1)
                else:
                    answer = "timeout"
            elif cmd == "connect":
                c = socket.create_connection(("127.0.0.1", target), timeout=5)
                conns.append(c)
                answer = str(len(conns) - 1)
            elif cmd == "connectmany":
                made = 0
                for _ in range(int(words[1])):
                    try:
                        conns.append(socket.create_connection(("127.0.0.1", target), timeout=5))
                        made += 1
                    except OSError:
                        break
                answer = str(made)
            elif cmd == "resets":
                # Connections that end with a reset straight after the connect, before any accept.
                for _ in range(int(words[1])):
                    c = socket.create_connection(("127.0.0.1", target), timeout=5)
                    c.setsockopt(socket.SOL_SOCKET, socket.SO_LINGER, struct.pack("ii", 1, 0))
                    c.close()
                answer = words[1]
            elif cmd == "floodall":
                # On every connection, in turn, N framed packets whose payload is their number.
                n = int(words[1])
                for c in conns:
                    c.sendall(b"".join(struct.pack("<IIIH", 0xDEADC0DE, 12, 2, i & 0xFFFF) for i in range(n)))
            elif cmd == "send":
                conns[int(words[1])].sendall(bytes.fromhex(words[2] if len(words) > 2 else ""))
            elif cmd == "login":
                conns[int(words[1])].sendall(LOGIN)
            elif cmd == "read":
                c, n, ms = conns[int(words[1])], int(words[2]), int(words[3])
                data = b""
                c.setblocking(False)
                end_wait = ms / 1000.0
                while len(data) < n:
                    ready, _, _ = select.select([c], [], [], end_wait)
                    if not ready:
                        break
                    chunk = c.recv(n - len(data))
                    if not chunk:
                        break
                    data += chunk
                    end_wait = 0.05
                answer = data.hex()
            elif cmd == "closed":
                c, ms = conns[int(words[1])], int(words[2])
                ready, _, _ = select.select([c], [], [], ms / 1000.0)
                answer = "open"
                if ready:
                    try:
                        c.setblocking(False)
                        while True:
                            chunk = c.recv(65536)
                            if not chunk:
                                answer = "closed"
                                break
                    except (BlockingIOError, ConnectionResetError) as e:
                        answer = "closed" if isinstance(e, ConnectionResetError) else "open"
            elif cmd == "close":
                conns[int(words[1])].close()
            elif cmd == "sendto":
                dgram.sendto(bytes.fromhex(words[2] if len(words) > 2 else ""), ("127.0.0.1", int(words[1])))
            elif cmd == "sendfrom":
                s = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
                s.sendto(bytes.fromhex(words[2] if len(words) > 2 else ""), ("127.0.0.1", int(words[1])))
                s.close()
            elif cmd == "rely":
                port, kind, seq = int(words[1]), int(words[2]), int(words[3])
                payload = bytes.fromhex(words[4]) if len(words) > 4 and words[4] != "-" else b""
                data = payload if kind == 9 else rely(kind, seq, payload)
                if len(words) > 5 and words[5] == "bad":
                    data = bytes([data[0] ^ 0xFF]) + data[1:]
                dgram.sendto(data, ("127.0.0.1", port))
            elif cmd == "relyfrom":
                port, n = int(words[1]), int(words[2])
                for seq in range(1, n + 1):
                    dgram.sendto(rely(1, seq, bytes([seq & 0xFF])), ("127.0.0.1", port))
            elif cmd == "checkrely":
                ready, _, _ = select.select([dgram], [], [], int(words[1]) / 1000.0)
                if not ready:
                    answer = "timeout"
                else:
                    data, _ = dgram.recvfrom(65536)
                    check = struct.unpack("<I", data[:4])[0]
                    if len(data) < 12 or check != zlib.crc32(data[4:]) ^ 0xFFFFFFFF:
                        answer = "badcrc"
                    else:
                        kind, seq = struct.unpack("<B3xI", data[4:12])
                        answer = "%d %d %s" % (kind, seq, data[12:].hex() or "-")
            elif cmd == "recv":
                ready, _, _ = select.select([dgram], [], [], int(words[1]) / 1000.0)
                if ready:
                    data, (ip, port) = dgram.recvfrom(65536)
                    answer = "%s %d %s" % (ip, port, data.hex())
                else:
                    answer = "timeout"
            else:
                answer = "unknown"
        except OSError as e:
            answer = "error %s" % e
        print(answer, flush=True)
    os._exit(0)


if __name__ == "__main__":
    main()
