#!/usr/bin/env python3
"""An IMAP server that answers from a script, for the faults a real server
never makes on purpose: UIDs other than those asked for, a FETCH without a
body, a folder name that carries a line break.

  imap-script-server.py SCENARIO.json PORTFILE LOGFILE

Listens on 127.0.0.1 (a free port, written to PORTFILE), serves one
connection after another, and appends every command line it receives to
LOGFILE (the verb of each command it received, one a line). SCENARIO:
  folders:  [{"name": bytes as latin-1 text, "flags": "\\Sent", "uidvalidity": n,
              "messages": {"uid": message text}}]
  fetch_as: {"uid": other uid}   answer a FETCH of uid with this UID instead
  nil_body: [uid]                answer with BODY[] NIL
  skip:     [uid]                leave the uid out of the answer
  drip:     seconds              send FETCH answers a byte at a time, this long apart
  drip_connections: n            ... only on the first n connections
"""
import json
import re
import socket
import sys
import time


def drip(conn, data, pause):
    for i in range(len(data)):
        conn.sendall(data[i : i + 1])
        time.sleep(pause)


def uid_set(text):
    uids = []
    for part in text.split(","):
        if ":" in part:
            low, high = part.split(":")
            uids.extend(range(int(low), int(high) + 1))
        else:
            uids.append(int(part))
    return uids


def serve(conn, scenario, log, dripping):
    folders = scenario["folders"]
    current = None
    reader = conn.makefile("rb")
    conn.sendall(b"* OK scripted server ready\r\n")
    while True:
        line = reader.readline()
        if not line:
            return
        # A literal argument: asked for, then read whole.
        while True:
            m = re.search(rb"\{(\d+)\}\r\n$", line)
            if not m:
                break
            conn.sendall(b"+ go on\r\n")
            line = line[: m.start()] + b'"' + reader.read(int(m.group(1))) + b'"' + reader.readline()
        parts = line.rstrip(b"\r\n").split(b" ", 2)
        tag, verb = parts[0], parts[1].upper() if len(parts) > 1 else b""
        rest = parts[2] if len(parts) > 2 else b""
        log.write(verb + b"\n")
        log.flush()
        if verb == b"LOGIN":
            conn.sendall(tag + b" OK logged in\r\n")
        elif verb == b"LIST":
            for f in folders:
                name = f["name"].encode("latin-1")
                flags = f.get("flags", "").encode()
                if all(32 <= c < 127 and c not in b'"\\' for c in name):
                    conn.sendall(b'* LIST (' + flags + b') "/" "' + name + b'"\r\n')
                else:
                    conn.sendall(b'* LIST (' + flags + b') "/" {%d}\r\n' % len(name) + name + b"\r\n")
            conn.sendall(tag + b" OK listed\r\n")
        elif verb == b"EXAMINE":
            wanted = rest.strip()
            if wanted.startswith(b'"') and wanted.endswith(b'"'):
                wanted = wanted[1:-1].replace(b'\\"', b'"').replace(b"\\\\", b"\\")
            current = next((f for f in folders if f["name"].encode("latin-1") == wanted), None)
            if current is None:
                conn.sendall(tag + b" NO no such folder\r\n")
                continue
            uids = sorted(int(u) for u in current["messages"])
            conn.sendall(b"* %d EXISTS\r\n" % len(uids))
            conn.sendall(b"* OK [UIDVALIDITY %d] numbers\r\n" % current["uidvalidity"])
            conn.sendall(b"* OK [UIDNEXT %d] next\r\n" % ((uids[-1] if uids else 0) + 1))
            conn.sendall(tag + b" OK [READ-ONLY] examined\r\n")
        elif verb == b"UID" and rest.upper().startswith(b"SEARCH"):
            first = int(re.search(rb"UID (\d+):\*", rest, re.I).group(1))
            uids = sorted(int(u) for u in current["messages"])
            found = [u for u in uids if u >= first] or uids[-1:]
            conn.sendall(b"* SEARCH" + b"".join(b" %d" % u for u in found) + b"\r\n")
            conn.sendall(tag + b" OK searched\r\n")
        elif verb == b"UID" and rest.upper().startswith(b"FETCH"):
            send = conn.sendall
            if dripping:
                send = lambda data: drip(conn, data, scenario["drip"])
            for n, uid in enumerate(uid_set(rest.split(b" ")[1].decode()), 1):
                if uid in scenario.get("skip", []):
                    continue
                text = current["messages"].get(str(uid))
                if text is None:
                    continue
                shown = scenario.get("fetch_as", {}).get(str(uid), uid)
                head = b'* %d FETCH (UID %d INTERNALDATE "05-Jan-2024 09:03:07 +0000" BODY[] ' % (n, shown)
                if uid in scenario.get("nil_body", []):
                    send(head + b"NIL)\r\n")
                else:
                    body = text.encode("utf-8")
                    send(head + b"{%d}\r\n" % len(body) + body + b")\r\n")
            conn.sendall(tag + b" OK fetched\r\n")
        elif verb == b"LOGOUT":
            conn.sendall(b"* BYE bye\r\n" + tag + b" OK logged out\r\n")
            return
        else:
            conn.sendall(tag + b" BAD unknown command\r\n")


def main():
    scenario = json.load(open(sys.argv[1], encoding="utf-8"))
    listener = socket.socket()
    listener.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    listener.bind(("127.0.0.1", 0))
    listener.listen(4)
    with open(sys.argv[2] + ".tmp", "w") as f:
        f.write(str(listener.getsockname()[1]))
    import os
    os.replace(sys.argv[2] + ".tmp", sys.argv[2])
    with open(sys.argv[3], "ab") as log:
        served = 0
        while True:
            conn, _ = listener.accept()
            dripping = bool(scenario.get("drip")) and served < scenario.get("drip_connections", served + 1)
            served += 1
            with conn:
                try:
                    serve(conn, scenario, log, dripping)
                except (ConnectionError, OSError):
                    pass


if __name__ == "__main__":
    main()
