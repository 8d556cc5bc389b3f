#!/usr/bin/env python3
"""A local HTTPS server that speaks the program's web protocols for its tests.

The maker's web services cannot be reached from a test machine, so the Windows tests that need one
run under this server:

    server.py --state DIR -- <test command> [args...]

It makes (once, in DIR) a test certificate authority and a certificate for "localhost" signed by it,
listens on 127.0.0.1 (and ::1 where the machine has it) on a free port, runs the command with

    TOLMARK_WEB_BASE  https://localhost:<port>       the base address to give the program
    TOLMARK_WEB_CA    DIR/ca.der                      the authority the test adds to its trusted roots
    TOLMARK_WEB_UNTRUSTED_BASE  https://localhost:<port>   the same server under a certificate that
                                                      no trusted authority signed (a client must refuse it)

and stops when the command ends, with the command's exit status. Every request is checked against
its protocol (method, path, query, headers, form fields and their encoding); a request that breaks a
rule is a fault. The test reads the faults (and the requests) through /_test/report and asserts on
them; faults that no report handed out make the run fail, so a check can never be missed.

Control requests of the test (same server, same certificate):
    POST /_test/configure   JSON object: each key names a protocol, its value that protocol's set-up
    POST /_test/reset       forgets every set-up, request and fault
    GET  /_test/report      {"requests": [...], "faults": [...]}, marking the faults as handed out

Protocols are modules of the "protocols" package beside this file; each has a class derived from
Protocol. A new protocol is a new module there (see protocols/__init__.py).
"""

import argparse
import fcntl
import hashlib
import http.server
import json
import os
import socket
import socketserver
import ssl
import subprocess
import sys
import threading
import time
import urllib.parse

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)


class Protocol:
    """One web protocol. `handles` says whether a request path belongs to it; `handle` answers."""

    name = ""

    def __init__(self, state):
        self.state = state
        self.config = {}

    def configure(self, config):
        self.config = config or {}

    def reset(self):
        self.config = {}

    def handles(self, path):
        return False

    def handle(self, request):
        raise NotImplementedError


class Request:
    """One exchange as a protocol sees it, with the helpers to check and answer it."""

    def __init__(self, handler, state, method, target, raw_headers, body):
        self.handler = handler
        self.state = state
        self.method = method
        self.target = target
        parts = urllib.parse.urlsplit(target)
        self.path = parts.path
        self.raw_query = parts.query
        # Query fields in order, decoded from their URL encoding.
        self.query = urllib.parse.parse_qsl(parts.query, keep_blank_values=True)
        self.raw_headers = raw_headers  # the header lines as sent, without line ends
        self.headers = handler.headers
        self.body = body
        self.time = time.monotonic()
        # A test's reset while this exchange stalls leaves its record and faults to the earlier test.
        self.generation = state.generation
        self.record = {"method": method, "path": self.path, "query": self.raw_query}
        self.answered = False

    # ---- checks -------------------------------------------------------------------------------------------
    def fault(self, text):
        self.state.add_fault("%s %s: %s" % (self.method, self.target, text), self.generation)

    def check(self, condition, text):
        if not condition:
            self.fault(text)
        return condition

    def header_line(self, name):
        """The value of the first header line of that name as sent (without the blanks around it;
        the HTTP stack that writes the request decides those), or None."""
        prefix = name.lower() + ":"
        for line in self.raw_headers:
            if line.lower().startswith(prefix):
                return line[len(prefix):].strip(" \t")
        return None

    def check_method(self, method):
        return self.check(self.method == method, "method %s, expected %s" % (self.method, method))

    def check_query(self, expected):
        """The query's fields, in this order, with these (decoded) values."""
        return self.check(self.query == expected, "query %r, expected %r" % (self.query, expected))

    def check_query_encoding(self):
        """Every reserved or non-ASCII character of the query is percent-encoded."""
        allowed = set("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_.~%=&")
        return self.check(all(c in allowed for c in self.raw_query), "query not URL-encoded: %r" % self.raw_query)

    # ---- answers ------------------------------------------------------------------------------------------
    def send(self, status, body=b"", content_type="application/json", length=None, headers=None):
        """The answer; `length` announces another Content-Length than the body's (a short body)."""
        h = self.handler
        h.send_response(status)
        h.send_header("Content-Type", content_type)
        if length is not False:
            h.send_header("Content-Length", str(len(body) if length is None else length))
        for k, v in (headers or {}).items():
            h.send_header(k, v)
        if length is not None:
            h.send_header("Connection", "close")
            h.close_connection = True
        h.end_headers()
        if body:
            h.wfile.write(body)
        h.wfile.flush()
        self.answered = True

    def send_json(self, value, status=200):
        body = value if isinstance(value, bytes) else json.dumps(value).encode("utf-8")
        self.send(status, body)

    def send_slowly(self, body, chunk, delay, content_type="application/octet-stream"):
        """The body in pieces with a pause after each; stops quietly when the client goes away."""
        h = self.handler
        h.send_response(200)
        h.send_header("Content-Type", content_type)
        h.send_header("Content-Length", str(len(body)))
        h.end_headers()
        self.answered = True
        try:
            for i in range(0, len(body), chunk):
                h.wfile.write(body[i:i + chunk])
                h.wfile.flush()
                time.sleep(delay)
        except (BrokenPipeError, ConnectionResetError, ssl.SSLError, OSError):
            h.close_connection = True

    def stall(self, seconds):
        """No answer for that long (or until the server stops), then the connection closes."""
        self.state.stopping.wait(seconds)
        self.handler.close_connection = True
        self.answered = True

    def hang_up(self):
        """The connection closes without an answer."""
        self.handler.close_connection = True
        self.answered = True


class State:
    def __init__(self):
        self.lock = threading.Lock()
        self.stopping = threading.Event()
        self.faults = []        # (text, handed out)
        self.requests = []
        self.generation = 0     # counts resets
        self.protocols = []
        self.base = ""

    def add_fault(self, text, generation):
        with self.lock:
            if generation == self.generation:
                self.faults.append([text, False])
        print("webserver: FAULT " + text, file=sys.stderr, flush=True)

    def add_request(self, record, generation):
        with self.lock:
            if generation == self.generation:
                self.requests.append(record)

    def report(self):
        with self.lock:
            out = {"requests": list(self.requests), "faults": [f[0] for f in self.faults]}
            for f in self.faults:
                f[1] = True
            return out

    def unreported(self):
        with self.lock:
            return [f[0] for f in self.faults if not f[1]]

    def reset(self):
        with self.lock:
            self.generation += 1
            self.faults = []
            self.requests = []
        for p in self.protocols:
            p.reset()


class RecordingReader:
    """The socket's reader, keeping the request's header lines as they arrive."""

    def __init__(self, inner):
        self.inner = inner
        self.lines = None

    def readline(self, size=-1):
        line = self.inner.readline(size)
        if self.lines is not None:
            self.lines.append(line)
        return line

    def __getattr__(self, name):
        return getattr(self.inner, name)


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"
    server_version = "TolmarkTestServer/1"

    def setup(self):
        super().setup()
        self.rfile = RecordingReader(self.rfile)

    def log_message(self, format, *args):
        pass

    def handle_one_request(self):
        self.rfile.lines = []
        super().handle_one_request()

    def do_GET(self):
        self.dispatch()

    def do_POST(self):
        self.dispatch()

    def dispatch(self):
        state = self.server.state
        raw = [l.decode("latin-1").rstrip("\r\n") for l in (self.rfile.lines or [])[1:]]
        raw = [l for l in raw if l]
        self.rfile.lines = None
        length = int(self.headers.get("Content-Length", "0") or "0")
        body = self.rfile.read(length) if length > 0 else b""
        request = Request(self, state, self.command, self.path, raw, body)
        path = request.path
        if path.startswith("/_test/"):
            return self.control(request, path)
        for protocol in state.protocols:
            if protocol.handles(path):
                record = request.record
                record["protocol"] = protocol.name
                try:
                    protocol.handle(request)
                except Exception as e:  # a fault of the server's own: reported, never hidden
                    request.fault("server error %r" % e)
                    if not request.answered:
                        request.send(500, b"")
                state.add_request(record, request.generation)
                return
        request.fault("no protocol has this path")
        request.send(404, b"", "text/plain")

    def control(self, request, path):
        state = self.server.state
        if path == "/_test/configure" and request.method == "POST":
            config = json.loads(request.body.decode("utf-8") or "{}")
            for protocol in state.protocols:
                if protocol.name in config:
                    protocol.configure(config[protocol.name])
            unknown = set(config) - {p.name for p in state.protocols}
            if unknown:
                request.fault("unknown protocols %s" % sorted(unknown))
            request.send_json({"ok": True})
        elif path == "/_test/reset" and request.method == "POST":
            state.reset()
            request.send_json({"ok": True})
        elif path == "/_test/report" and request.method == "GET":
            request.send_json(state.report())
        else:
            request.send(404, b"", "text/plain")


class Server(socketserver.ThreadingMixIn, http.server.HTTPServer):
    daemon_threads = True
    allow_reuse_address = True

    def __init__(self, address, family, state, context):
        self.address_family = family
        self.state = state
        self.context = context
        super().__init__(address, Handler)

    def get_request(self):
        sock, addr = self.socket.accept()
        return self.context.wrap_socket(sock, server_side=True, do_handshake_on_connect=False), addr

    def finish_request(self, request, client_address):
        try:
            request.do_handshake()
        except (ssl.SSLError, OSError):
            return  # a client that refused the certificate, or went away
        super().finish_request(request, client_address)

    def handle_error(self, request, client_address):
        pass  # a client that hung up mid-answer is what some tests do


def ensure_certs(folder):
    """The test authority and the server's certificate, made once in the folder."""
    os.makedirs(folder, exist_ok=True)
    # Tests on other displays start their servers at the same time: one makes the set, the others
    # wait for it, so no test trusts an authority that did not sign its server's certificate.
    with open(os.path.join(folder, "certs.lock"), "w") as lock:
        fcntl.flock(lock, fcntl.LOCK_EX)
        return make_certs(folder)


def make_certs(folder):
    files = {n: os.path.join(folder, n) for n in ("ca.pem", "ca.key", "ca.der", "server.pem", "server.key",
                                                   "untrusted.pem", "untrusted.key")}
    if all(os.path.exists(f) for f in files.values()):
        return files
    config = os.path.join(folder, "openssl.cnf")
    with open(config, "w") as f:
        f.write("[req]\ndistinguished_name=dn\n[dn]\n"
                "[ca]\nbasicConstraints=critical,CA:true\nkeyUsage=critical,keyCertSign,cRLSign\n"
                "subjectKeyIdentifier=hash\n"
                "[srv]\nbasicConstraints=CA:false\nkeyUsage=critical,digitalSignature,keyEncipherment\n"
                "extendedKeyUsage=serverAuth\nsubjectAltName=DNS:localhost,IP:127.0.0.1\n"
                "authorityKeyIdentifier=keyid\nsubjectKeyIdentifier=hash\n")

    def openssl(*args):
        subprocess.run(["openssl"] + list(args), check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)

    tmp = {n: p + ".tmp" for n, p in files.items()}
    openssl("req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", tmp["ca.key"], "-out", tmp["ca.pem"],
            "-days", "3650", "-subj", "/CN=Tolmark Test Authority", "-config", config, "-extensions", "ca")
    csr = os.path.join(folder, "server.csr")
    openssl("req", "-newkey", "rsa:2048", "-nodes", "-keyout", tmp["server.key"], "-out", csr,
            "-subj", "/CN=localhost", "-config", config)
    openssl("x509", "-req", "-in", csr, "-CA", tmp["ca.pem"], "-CAkey", tmp["ca.key"], "-set_serial",
            str(int(time.time())), "-out", tmp["server.pem"], "-days", "3650", "-extfile", config, "-extensions", "srv")
    openssl("x509", "-in", tmp["ca.pem"], "-outform", "der", "-out", tmp["ca.der"])
    openssl("req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", tmp["untrusted.key"], "-out",
            tmp["untrusted.pem"], "-days", "3650", "-subj", "/CN=localhost", "-config", config, "-extensions", "srv")
    os.remove(csr)
    for n in files:
        os.replace(tmp[n], files[n])
    return files


def load_protocols(state):
    import protocols
    for cls in protocols.all_protocols():
        state.protocols.append(cls(state))


def listen(state, context):
    """Servers on 127.0.0.1 (and ::1, where "localhost" may name it first) on one free port."""
    first = Server(("127.0.0.1", 0), socket.AF_INET, state, context)
    port = first.server_address[1]
    servers = [first]
    if socket.has_ipv6:
        try:
            servers.append(Server(("::1", port), socket.AF_INET6, state, context))
        except OSError:
            pass
    for s in servers:
        threading.Thread(target=s.serve_forever, daemon=True).start()
    return servers, "https://localhost:%d" % port


def start(folder):
    """Starts the servers; returns (state, servers, files, untrusted base)."""
    files = ensure_certs(folder)
    state = State()
    load_protocols(state)
    context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    context.load_cert_chain(files["server.pem"], files["server.key"])
    servers, state.base = listen(state, context)
    untrusted = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    untrusted.load_cert_chain(files["untrusted.pem"], files["untrusted.key"])
    more, untrusted_base = listen(state, untrusted)
    return state, servers + more, files, untrusted_base


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--state", required=True, help="folder for the certificates")
    parser.add_argument("command", nargs=argparse.REMAINDER)
    args = parser.parse_args()
    command = args.command[1:] if args.command[:1] == ["--"] else args.command
    if not command:
        parser.error("no command to run")
    state, servers, files, untrusted_base = start(args.state)
    env = dict(os.environ, TOLMARK_WEB_BASE=state.base, TOLMARK_WEB_CA=files["ca.der"],
               TOLMARK_WEB_UNTRUSTED_BASE=untrusted_base)
    try:
        status = subprocess.call(command, env=env)
    finally:
        state.stopping.set()
        for s in servers:
            s.shutdown()
            s.server_close()
    left = state.unreported()
    if left:
        print("webserver: %d protocol fault(s) no test looked at:" % len(left), file=sys.stderr)
        for f in left:
            print("  " + f, file=sys.stderr)
        if status == 0:
            status = 1
    sys.exit(status)


if __name__ == "__main__":
    main()
