#!/usr/bin/env python3
"""A loopback SMTP server for the sending tests, on Debian's aiosmtpd.

Every message it accepts is written to OUT/NNN.json with its envelope, its
bytes (Base64), whether the session ran over TLS and the user it logged in.
It prints READY when it listens and stops when its standard input closes.
"""
import argparse
import asyncio
import base64
import json
import os
import ssl
import sys
import threading

from aiosmtpd.controller import Controller
from aiosmtpd.smtp import SMTP, AuthResult, LoginPassword


def main():
    p = argparse.ArgumentParser()
    p.add_argument("--host", required=True)
    p.add_argument("--port", type=int, required=True)
    p.add_argument("--mode", choices=["plain", "starttls", "implicit"], default="plain")
    p.add_argument("--auth", choices=["none", "login", "plain-only"], default="none")
    p.add_argument("--user", default="")
    p.add_argument("--password", default="")
    p.add_argument("--reject", action="append", default=[])
    p.add_argument("--cert")
    p.add_argument("--key")
    p.add_argument("--out", required=True)
    a = p.parse_args()
    # Only loopback addresses: the tests never reach out.
    if not a.host.startswith("127."):
        sys.exit("loopback only")

    lock = threading.Lock()
    counter = [0]

    class Handler:
        async def handle_RCPT(self, server, session, envelope, address, rcpt_options):
            if address in a.reject:
                return "550 5.1.1 <%s>: Recipient address rejected" % address
            envelope.rcpt_tos.append(address)
            return "250 OK"

        async def handle_DATA(self, server, session, envelope):
            with lock:
                counter[0] += 1
                n = counter[0]
            record = {
                "from": envelope.mail_from,
                "to": envelope.rcpt_tos,
                "data": base64.b64encode(envelope.original_content).decode(),
                "tls": session.ssl is not None or server.transport.get_extra_info("ssl_object") is not None,
                "user": session.auth_data.decode() if session.authenticated and session.auth_data else "",
            }
            path = os.path.join(a.out, "%03d.json" % n)
            with open(path + ".part", "w") as f:
                json.dump(record, f)
            os.rename(path + ".part", path)
            return "250 Message accepted"

    def authenticator(server, session, envelope, mechanism, auth_data):
        if isinstance(auth_data, LoginPassword) and auth_data.login.decode() == a.user \
                and auth_data.password.decode() == a.password:
            return AuthResult(success=True, auth_data=auth_data.login)
        return AuthResult(success=False, handled=False)

    context = None
    if a.mode != "plain":
        context = ssl.create_default_context(ssl.Purpose.CLIENT_AUTH)
        context.load_cert_chain(a.cert, a.key)

    exclude = {"none": {"LOGIN", "PLAIN"}, "login": set(), "plain-only": {"LOGIN"}}[a.auth]
    kwargs = dict(
        hostname=a.host,
        port=a.port,
        authenticator=authenticator,
        auth_require_tls=False,
        auth_exclude_mechanism=exclude,
        decode_data=False,
    )
    if a.mode == "starttls":
        kwargs["tls_context"] = context
    if a.mode == "implicit":
        kwargs["ssl_context"] = context
    controller = Controller(Handler(), **kwargs)
    controller.start()
    print("READY", flush=True)
    try:
        sys.stdin.read()
    finally:
        controller.stop()


if __name__ == "__main__":
    main()
