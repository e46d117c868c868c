#!/usr/bin/python3
# The mail tests' servers inside their own network: a real SMTP server
# (aiosmtpd with AUTH LOGIN) on each given address, a stand-in for the public
# DNS server, and a control connection on which a test sets what the SMTP
# server accepts and reads back, as JSON, what every server received.
import argparse
import asyncio
import base64
import email
import email.policy
import json
import os
import sys
import time

from aiosmtpd.smtp import SMTP, AuthResult, LoginPassword
import dnslib

# What the public stand-in answers for every MX question.
PUBLIC_EXCHANGE = "public-exchange.bed.test"


def b64(data):
    return base64.b64encode(data or b"").decode("ascii")


def describe_mail(raw):
    """The mail as Python's own reader sees it: headers in order, and each
    leaf part with its type, file name and decoded bytes."""
    msg = email.message_from_bytes(raw, policy=email.policy.compat32)
    parts = []
    for part in msg.walk():
        if part.is_multipart():
            continue
        parts.append({
            "content_type": part.get_content_type(),
            "filename": part.get_filename() or "",
            "transfer_encoding": part.get("Content-Transfer-Encoding", ""),
            "payload": b64(part.get_payload(decode=True)),
        })
    return {
        "headers": [[name, str(value)] for name, value in msg.items()],
        "content_type": msg.get_content_type(),
        "boundary": msg.get_boundary() or "",
        "defects": [type(d).__name__ for d in msg.defects],
        "parts": parts,
        "raw": b64(raw),
    }


class State:
    def __init__(self, dnsmasq_log):
        self.sessions = []  # ended sessions, oldest first
        self.open = 0
        self.user = None
        self.password = None
        self.public_queries = []
        self.dnsmasq_log = dnsmasq_log
        self.changed = asyncio.Event()

    def notify(self):
        self.changed.set()
        self.changed = asyncio.Event()


class Authenticator:
    def __init__(self, state):
        self.state = state

    def __call__(self, server, session, envelope, mechanism, auth_data):
        ok = (mechanism == "LOGIN" and isinstance(auth_data, LoginPassword)
              and self.state.user is not None
              and auth_data.login == self.state.user
              and auth_data.password == self.state.password)
        record = getattr(session, "bed_record", None)
        if record is not None and isinstance(auth_data, LoginPassword):
            record["auth"].append({"mechanism": mechanism, "login": b64(auth_data.login),
                                   "password": b64(auth_data.password), "success": ok})
        # Not handled: the server itself answers 535 to a refusal.
        return AuthResult(success=ok, handled=False)


class Handler:
    async def handle_DATA(self, server, session, envelope):
        session.bed_record["mails"].append(dict(
            describe_mail(envelope.original_content or envelope.content),
            mail_from=envelope.mail_from, rcpt_tos=list(envelope.rcpt_tos)))
        return "250 OK"


class RecordingSMTP(SMTP):
    """Records every command line of a session, as it came, and the
    session's end."""

    def __init__(self, state, local, *args, **kwargs):
        super().__init__(*args, **kwargs)
        self.bed_state = state
        self.bed_local = local

    def connection_made(self, transport):
        first = self.transport is None
        super().connection_made(transport)
        if first:
            self.session.bed_record = {"local": self.bed_local, "commands": [], "auth": [],
                                       "mails": [], "started": time.monotonic()}
            self.bed_state.open += 1

    def connection_lost(self, error):
        record = self.session.bed_record
        record["seconds"] = time.monotonic() - record.pop("started")
        self.bed_state.open -= 1
        self.bed_state.sessions.append(record)
        self.bed_state.notify()
        super().connection_lost(error)

    def _record(self, verb, arg):
        self.session.bed_record["commands"].append(verb + (" " + arg if arg else ""))

    async def smtp_HELO(self, arg):
        self._record("HELO", arg)
        return await super().smtp_HELO(arg)

    async def smtp_EHLO(self, arg):
        self._record("EHLO", arg)
        return await super().smtp_EHLO(arg)

    async def smtp_RSET(self, arg):
        self._record("RSET", arg)
        return await super().smtp_RSET(arg)

    async def smtp_AUTH(self, arg):
        self._record("AUTH", arg)
        return await super().smtp_AUTH(arg)

    async def smtp_MAIL(self, arg):
        self._record("MAIL", arg)
        return await super().smtp_MAIL(arg)

    async def smtp_RCPT(self, arg):
        self._record("RCPT", arg)
        return await super().smtp_RCPT(arg)

    async def smtp_DATA(self, arg):
        self._record("DATA", arg)
        return await super().smtp_DATA(arg)

    async def smtp_NOOP(self, arg):
        self._record("NOOP", arg)
        return await super().smtp_NOOP(arg)

    async def smtp_QUIT(self, arg):
        self._record("QUIT", arg)
        return await super().smtp_QUIT(arg)


class PublicDns(asyncio.DatagramProtocol):
    """The public server's stand-in: records each question and names one
    exchange for any MX question."""

    def __init__(self, state):
        self.state = state

    def connection_made(self, transport):
        self.transport = transport

    def datagram_received(self, data, peer):
        entry = {"from": peer[0], "bytes": b64(data), "domain": "", "type": 0}
        try:
            query = dnslib.DNSRecord.parse(data)
            entry["domain"] = str(query.q.qname).rstrip(".")
            entry["type"] = query.q.qtype
            reply = query.reply()
            if query.q.qtype == dnslib.QTYPE.MX:
                reply.add_answer(dnslib.RR(query.q.qname, dnslib.QTYPE.MX, ttl=60,
                                           rdata=dnslib.MX(PUBLIC_EXCHANGE, 10)))
            self.state.public_queries.append(entry)
            self.transport.sendto(reply.pack(), peer)
        except Exception as e:  # a query the parser refuses is recorded only
            entry["error"] = str(e)
            self.state.public_queries.append(entry)


def dnsmasq_questions(path):
    """The questions dnsmasq logged, as "type name" pairs."""
    questions = []
    try:
        with open(path, errors="replace") as f:
            for line in f:
                at = line.find("query[")
                if at >= 0:
                    kind = line[at + 6:line.find("]", at)]
                    name = line[line.find("]", at) + 2:].split(" ")[0]
                    questions.append(kind + " " + name)
    except FileNotFoundError:
        pass
    return questions


async def control(state, reader, writer):
    try:
        line = await asyncio.wait_for(reader.readline(), 10)
        request = json.loads(line)
        op = request.get("op")
        if op == "expect":
            state.user = base64.b64decode(request["user"])
            state.password = base64.b64decode(request["password"])
            answer = {"ok": True}
        elif op == "sessions":
            # Waits, within the limit, for that many ended sessions and none open.
            deadline = time.monotonic() + request.get("wait_ms", 5000) / 1000
            while len(state.sessions) < request.get("count", 1) or state.open:
                left = deadline - time.monotonic()
                if left <= 0:
                    break
                try:
                    await asyncio.wait_for(state.changed.wait(), left)
                except asyncio.TimeoutError:
                    break
            answer = {"ok": True, "open": state.open, "sessions": state.sessions}
            state.sessions = []
        elif op == "dns":
            # dnsmasq writes its log after answering: waits, within the
            # limit, until it logged the question at least that many times.
            deadline = time.monotonic() + request.get("wait_ms", 0) / 1000
            wanted, times = request.get("question", ""), request.get("times", 0)
            questions = dnsmasq_questions(state.dnsmasq_log)
            while questions.count(wanted) < times and time.monotonic() < deadline:
                await asyncio.sleep(0.05)
                questions = dnsmasq_questions(state.dnsmasq_log)
            answer = {"ok": True, "public": state.public_queries, "dnsmasq": questions}
            state.public_queries = []
        else:
            answer = {"ok": False, "error": "unknown request"}
    except Exception as e:
        answer = {"ok": False, "error": repr(e)}
    writer.write(json.dumps(answer).encode() + b"\n")
    try:
        await writer.drain()
    finally:
        writer.close()


async def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--smtp", action="append", default=[], help="address for SMTP on port 25")
    parser.add_argument("--public-dns", required=True)
    parser.add_argument("--control", required=True, help="address:port")
    parser.add_argument("--dnsmasq-log", required=True)
    parser.add_argument("--ready", required=True, help="file written once everything listens")
    args = parser.parse_args()

    loop = asyncio.get_running_loop()
    state = State(args.dnsmasq_log)
    handler = Handler()
    authenticator = Authenticator(state)
    servers = []
    for address in args.smtp:
        servers.append(await loop.create_server(
            lambda address=address: RecordingSMTP(
                state, address, handler, authenticator=authenticator, auth_require_tls=False,
                hostname="exchange.bed.test", timeout=60),
            address, 25))
    await loop.create_datagram_endpoint(lambda: PublicDns(state), local_addr=(args.public_dns, 53))
    host, port = args.control.rsplit(":", 1)
    servers.append(await asyncio.start_server(lambda r, w: control(state, r, w), host, int(port)))
    with open(args.ready + ".part", "w") as f:
        f.write(str(os.getpid()))
    os.rename(args.ready + ".part", args.ready)
    await asyncio.Event().wait()


if __name__ == "__main__":
    try:
        asyncio.run(main())
    except KeyboardInterrupt:
        sys.exit(0)
