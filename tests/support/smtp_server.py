"""A loopback SMTP server for the tests, on aiosmtpd.

Usage: /usr/bin/python3 smtp_server.py FOLDER [--require-auth]

Listens on 127.0.0.1 on a port the system chooses and writes that port, in
decimal, to FOLDER/port once it accepts connections. When FOLDER/credentials
exists (a user name, LF, the password: the rest of the file), AUTH LOGIN and
PLAIN are offered over plain TCP and only that user and password pass
(without the file no AUTH is offered);
--require-auth then refuses mail from a session that has not logged in.

Every accepted message is recorded in FOLDER/mail as NNNN.data (the message
text as received, dot-unstuffed, with its CR LF line ends) and
NNNN.envelope, written last, with one line per item, values in hexadecimal:
"HELO <name>", "MAIL <sender>", "RCPT <recipient>" for each recipient in
order, and "AUTH <user>" or "AUTH -". Every log-in attempt appends
"<user in hex> ok" or "<user in hex> bad" to FOLDER/auth.log.

The server ends on SIGTERM, and by itself when its parent process is gone.
"""

import asyncio
import os
import signal
import sys

from aiosmtpd.smtp import SMTP, AuthResult, LoginPassword


def as_bytes(value):
    if value is None:
        return b""
    if isinstance(value, bytes):
        return value
    return value.encode("utf-8", "surrogateescape")


def hex_of(value):
    return as_bytes(value).hex()


def write_file(path, data):
    temporary = path + ".tmp"
    with open(temporary, "wb") as out:
        out.write(data)
    os.rename(temporary, path)


class Recorder:
    def __init__(self, folder):
        self.folder = folder
        self.count = 0

    async def handle_DATA(self, server, session, envelope):
        self.count += 1
        base = os.path.join(self.folder, "mail", "%04d" % self.count)
        write_file(base + ".data", as_bytes(envelope.original_content))
        lines = ["HELO " + hex_of(session.host_name), "MAIL " + hex_of(envelope.mail_from)]
        lines += ["RCPT " + hex_of(r) for r in envelope.rcpt_tos]
        lines.append("AUTH " + (hex_of(session.auth_data) if session.authenticated else "-"))
        write_file(base + ".envelope", ("\n".join(lines) + "\n").encode("ascii"))
        return "250 OK"


class Authenticator:
    def __init__(self, folder, user, password):
        self.log = os.path.join(folder, "auth.log")
        self.user = user
        self.password = password

    def __call__(self, server, session, envelope, mechanism, auth_data):
        if not isinstance(auth_data, LoginPassword):
            return AuthResult(success=False, handled=False)
        ok = auth_data.login == self.user and auth_data.password == self.password
        with open(self.log, "ab") as out:
            out.write((auth_data.login.hex() + (" ok\n" if ok else " bad\n")).encode("ascii"))
        return AuthResult(success=ok, handled=False, auth_data=auth_data.login)


def main():
    folder = sys.argv[1]
    require_auth = "--require-auth" in sys.argv[2:]
    authenticator = None
    credentials = os.path.join(folder, "credentials")
    if os.path.exists(credentials):
        with open(credentials, "rb") as source:
            user, _, password = source.read().partition(b"\n")
        authenticator = Authenticator(folder, user, password)

    loop = asyncio.new_event_loop()
    asyncio.set_event_loop(loop)
    handler = Recorder(folder)

    def factory():
        # Without credentials AUTH is not offered at all: aiosmtpd offers it
        # only over TLS unless told otherwise.
        return SMTP(handler, hostname="qnf-smtp-test", auth_require_tls=authenticator is None,
                    auth_required=require_auth, authenticator=authenticator, loop=loop)

    server = loop.run_until_complete(loop.create_server(factory, "127.0.0.1", 0))
    port = server.sockets[0].getsockname()[1]
    write_file(os.path.join(folder, "port"), str(port).encode("ascii"))

    parent = os.getppid()

    def watch_parent():
        if os.getppid() != parent:
            loop.stop()
        else:
            loop.call_later(1.0, watch_parent)

    loop.add_signal_handler(signal.SIGTERM, loop.stop)
    loop.call_later(1.0, watch_parent)
    loop.run_forever()
    server.close()


if __name__ == "__main__":
    main()
