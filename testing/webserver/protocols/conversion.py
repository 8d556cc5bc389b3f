"""The conversion and OCR service: a multipart upload of the file with its form fields to one path per
conversion, polling of the job by its key, and the download of the result.

Set-up ("conversion"):
    jobs              one object per expected upload, taken in order:
        kind          "ocr", "pdf2word", ... (the upload path's last part)
        fields        [[name, value], ...] the form fields expected, in order
        file_name     the file part's expected file name
        file_b64      the expected file bytes, base64 (or file_sha256, their SHA-256 in hex)
        upload        "accept" | "refuse" | "status401" | "status403" | "http401" | "http500" | "nodata" |
                      "empty" | "broken" | "stall" | "hangup"
        message       the refusal's message (UTF-8 text)
        pending       answers "still converting" before the poll's outcome (default 0)
        poll          "finish" | "fail" | "stop" | "broken" | "stall" (after the pending answers)
        download      "ok" | "truncated" | "http404" | "stall" | "slow"
        result_b64    the result file's bytes, base64
        reply_name    the "fileName" of the finished job
    poll_interval_ms  the least time expected between two polls of a job (and after its upload)
    stall_seconds     how long a stalled answer waits (default 30)
    slow_chunk, slow_delay   piece size and pause of a "slow" download (4096 bytes, 0.2 s)
"""

import base64
import hashlib
import json
import time

from server import Protocol

PREFIX = "/api/pdf/convert/"
KINDS = ["ocr", "pdf2word", "word2pdf", "pdf2excel", "excel2pdf", "pdf2ppt", "ppt2pdf", "pdf2html", "html2pdf",
         "pdf2text", "text2pdf"]
BOUNDARY = b"--QndEdt_OCRPOST"
DELIMITER = b"\r\n--" + BOUNDARY
CLOSING = DELIMITER + b"--\r\n"
FIELD_HEAD = DELIMITER + b'\r\nContent-Disposition: form-data; name="'


def job_key(index):
    # Signatures carry characters that a URL must encode.
    return "s%d+Q/w=" % index, "17000000%02d" % index


def download_key(index):
    return "d%d+R/x=" % index


def parse_multipart(body):
    """(fields, file name, file bytes, problem) of a body in the service's exact multipart form."""
    if not body.endswith(CLOSING):
        return None, None, None, "body does not end with the closing delimiter"
    rest = body[:-len(CLOSING)]
    fields, pos = [], 0
    while True:
        if not rest.startswith(FIELD_HEAD, pos):
            return None, None, None, "part %d does not start with a delimiter and its disposition" % len(fields)
        pos += len(FIELD_HEAD)
        end = rest.find(b'"', pos)
        if end < 0:
            return None, None, None, "unterminated part name"
        name = rest[pos:end]
        pos = end + 1
        if name == b"file":
            head_end = rest.find(b"\r\n\r\n", pos)
            head = rest[pos:head_end + 4] if head_end >= 0 else b""
            prefix, suffix = b'; filename="', b'"\r\nContent-Type: application/pdf\r\n\r\n'
            if not (head.startswith(prefix) and head.endswith(suffix)):
                return None, None, None, "file part head %r" % head
            file_name = head[len(prefix):-len(suffix)]
            content = rest[head_end + 4:]
            return fields, file_name, content, None
        if not rest.startswith(b"\r\n\r\n", pos):
            return None, None, None, "field %r: no blank line after its disposition" % name
        pos += 4
        nxt = rest.find(DELIMITER, pos)
        if nxt < 0:
            return None, None, None, "field %r: no part follows" % name
        fields.append((name, rest[pos:nxt]))
        pos = nxt


def rebuild(fields, file_name, content):
    out = b""
    for name, value in fields:
        out += FIELD_HEAD + name + b'"\r\n\r\n' + value
    out += FIELD_HEAD + b'file"; filename="' + file_name + b'"\r\nContent-Type: application/pdf\r\n\r\n'
    return out + content + CLOSING


class Conversion(Protocol):
    name = "conversion"

    def reset(self):
        super().reset()
        self.uploads = 0
        self.jobs = {}      # key -> job index (uploaded, not yet finished)
        self.downloads = {}  # download key -> job index
        self.pending = {}
        self.last_contact = {}

    def configure(self, config):
        super().configure(config)
        self.uploads = 0
        self.jobs, self.downloads, self.pending, self.last_contact = {}, {}, {}, {}

    def __init__(self, state):
        super().__init__(state)
        self.reset()

    def handles(self, path):
        return path.startswith(PREFIX)

    def handle(self, r):
        step = r.path[len(PREFIX):]
        if step == "result":
            return self.poll(r)
        if step == "download":
            return self.download(r)
        if step in KINDS:
            return self.upload(r, step)
        r.fault("no such conversion path")
        r.send(404, b"", "text/plain")

    # ---- upload -------------------------------------------------------------------------------------------
    def upload(self, r, kind):
        index = self.uploads
        self.uploads += 1
        r.record.update(step="upload", job=index, kind=kind)
        jobs = self.config.get("jobs", [])
        if index >= len(jobs):
            r.fault("upload %d was not expected" % index)
            return r.send(500, b"")
        job = jobs[index]
        r.check_method("POST")
        r.check(kind == job.get("kind"), "conversion %s, expected %s" % (kind, job.get("kind")))
        r.check(r.raw_query == "", "upload with a query")
        r.check(r.header_line("Accept") == "application/json, text/plain, */*",
                "Accept header %r" % r.header_line("Accept"))
        r.check(r.header_line("Cache-Control") == "no-cache", "Cache-Control header %r" % r.header_line("Cache-Control"))
        r.check(r.header_line("Content-Type") == "multipart/form-data; boundary=--QndEdt_OCRPOST",
                "Content-Type header %r" % r.header_line("Content-Type"))
        fields, file_name, content, problem = parse_multipart(r.body)
        if problem:
            r.fault("multipart body: " + problem)
        else:
            r.check(rebuild(fields, file_name, content) == r.body, "multipart body not in the service's form")
            try:
                decoded = [[n.decode("utf-8"), v.decode("utf-8")] for n, v in fields]
                name = file_name.decode("utf-8")
            except UnicodeDecodeError:
                decoded, name = [], ""
                r.fault("form fields not UTF-8")
            r.record.update(fields=decoded, file_name=name, file_size=len(content),
                            file_sha256=hashlib.sha256(content).hexdigest())
            expected = job.get("fields", [])
            r.check(decoded == expected, "form fields %r, expected %r" % (decoded, expected))
            # Each field also travels as a header of its own.
            for n, v in expected:
                r.check(r.header_line(n) == v, "header %s: %r, expected %r" % (n, r.header_line(n), v))
            if "file_name" in job:
                r.check(name == job["file_name"], "file name %r, expected %r" % (name, job["file_name"]))
            if "file_b64" in job:
                r.check(content == base64.b64decode(job["file_b64"]), "file bytes differ from the source")
            if "file_sha256" in job:
                r.check(hashlib.sha256(content).hexdigest() == job["file_sha256"], "file bytes differ from the source")
        mode = job.get("upload", "accept")
        signature, stamp = job_key(index)
        if mode == "accept":
            self.jobs[signature + "-" + stamp] = index
            self.pending[index] = int(job.get("pending", 0))
            self.last_contact[index] = time.monotonic()
            return r.send_json({"message": "", "status": 1, "data": {"timeStamp": stamp, "signature": signature}})
        if mode == "refuse":
            return r.send_json({"message": job.get("message", "refused"), "status": 0, "data": None})
        if mode in ("status401", "status403"):
            return r.send_json({"message": "not allowed", "status": int(mode[6:]), "data": None})
        if mode in ("http401", "http500"):
            return r.send_json({"message": "not allowed", "status": 0}, status=int(mode[4:]))
        if mode == "nodata":
            return r.send_json({"message": "", "status": 1})
        if mode == "empty":
            return r.send(200, b"")
        if mode == "broken":
            return r.send(200, b'{"message": "", "status": 1, "data": {"timeStamp": "1')
        if mode == "stall":
            return r.stall(self.config.get("stall_seconds", 30))
        if mode == "hangup":
            return r.hang_up()
        r.fault("unknown upload mode %r" % mode)
        r.send(500, b"")

    # ---- poll ---------------------------------------------------------------------------------------------
    def poll(self, r):
        r.record["step"] = "poll"
        r.check_method("GET")
        r.check_query_encoding()
        key = dict(r.query).get("signature", "")
        r.check([k for k, _ in r.query] == ["signature"], "poll query fields %r" % [k for k, _ in r.query])
        if key not in self.jobs:
            r.fault("poll of an unknown job %r" % key)
            return r.send_json({"status": -1, "data": None})
        index = self.jobs[key]
        r.record["job"] = index
        job = self.config["jobs"][index]
        interval = self.config.get("poll_interval_ms")
        now = time.monotonic()
        if interval:
            waited = (now - self.last_contact[index]) * 1000
            r.check(waited >= interval * 0.85, "polled %d ms after the last contact, expected %d" % (waited, interval))
            r.record["waited_ms"] = int(waited)
        self.last_contact[index] = now
        if self.pending[index] > 0:
            self.pending[index] -= 1
            return r.send_json({"status": 2, "data": None})
        mode = job.get("poll", "finish")
        if mode == "finish":
            del self.jobs[key]
            self.downloads[download_key(index)] = index
            return r.send_json({"status": 1, "data": {"timestamp": "1700000100", "signature": download_key(index),
                                                      "fileName": job.get("reply_name", "result")}})
        if mode == "fail":
            del self.jobs[key]
            return r.send_json({"status": -1, "data": None})
        if mode == "stop":
            del self.jobs[key]
            return r.send_json({"status": 0, "data": None})
        if mode == "broken":
            return r.send(200, b'{"status": 1, "data": {"sig')
        if mode == "stall":
            return r.stall(self.config.get("stall_seconds", 30))
        r.fault("unknown poll mode %r" % mode)
        r.send(500, b"")

    # ---- download -----------------------------------------------------------------------------------------
    def download(self, r):
        r.record["step"] = "download"
        r.check_method("GET")
        r.check_query_encoding()
        names = sorted(k for k, _ in r.query)
        r.check(names == ["deleteAfter", "signature"], "download query fields %r" % names)
        values = dict(r.query)
        r.check(values.get("deleteAfter") == "0", "deleteAfter=%r" % values.get("deleteAfter"))
        key = values.get("signature", "")
        if key not in self.downloads:
            r.fault("download of an unknown job %r" % key)
            return r.send(404, b"", "text/plain")
        index = self.downloads[key]
        r.record["job"] = index
        job = self.config["jobs"][index]
        data = base64.b64decode(job.get("result_b64", ""))
        mode = job.get("download", "ok")
        if mode == "ok":
            return r.send(200, data, "application/octet-stream")
        if mode == "truncated":
            return r.send(200, data[:len(data) // 2], "application/octet-stream", length=len(data))
        if mode == "http404":
            return r.send(404, b"", "text/plain")
        if mode == "stall":
            return r.stall(self.config.get("stall_seconds", 30))
        if mode == "slow":
            return r.send_slowly(data, self.config.get("slow_chunk", 4096), self.config.get("slow_delay", 0.2))
        r.fault("unknown download mode %r" % mode)
        r.send(500, b"")


PROTOCOLS = [Conversion]
