"""The update server: the manifest "setup.ini" and the installer it names.

Set-up ("update"):
    version        the manifest's "Version" (left out when null)
    md5            the manifest's "md5"; "auto" (default) gives the installer's own MD5
    size           the manifest's "size" ("auto": the installer's length)
    installer_b64  the installer's bytes, base64 (or installer_path, a file of this machine to serve)
    manifest       "ok" | "http404" | "nolength" (no Content-Length header)
    installer      "ok" | "slow" | "truncated" | "http404" | "stall"
    slow_chunk, slow_delay, stall_seconds   as for the conversion service
"""

import base64
import hashlib

from server import Protocol

MANIFEST = "/res/download/tolmarksetup.ini"
INSTALLER = "/res/download/QndPDF_Setup.exe"


class Update(Protocol):
    name = "update"

    def handles(self, path):
        return path in (MANIFEST, INSTALLER)

    def installer(self):
        if "installer_path" in self.config:
            with open(self.config["installer_path"], "rb") as f:
                return f.read()
        return base64.b64decode(self.config.get("installer_b64", ""))

    def handle(self, r):
        r.check_method("GET")
        r.check(r.raw_query == "", "query %r" % r.raw_query)
        if r.path == MANIFEST:
            r.record["step"] = "manifest"
            data = self.installer()
            md5 = self.config.get("md5", "auto")
            size = self.config.get("size", "auto")
            lines = ["[SetupInfo]", "fileurl=%s%s" % (self.state.base, INSTALLER),
                     "md5=%s" % (hashlib.md5(data).hexdigest() if md5 == "auto" else md5),
                     "size=%s" % (len(data) if size == "auto" else size)]
            if self.config.get("version") is not None:
                lines.append("Version=%s" % self.config["version"])
            body = ("\r\n".join(lines) + "\r\n").encode("ascii")
            mode = self.config.get("manifest", "ok")
            if mode == "ok":
                return r.send(200, body, "application/octet-stream")
            if mode == "nolength":
                return r.send(200, body, "application/octet-stream", length=False)
            if mode == "http404":
                return r.send(404, b"<html>not found</html>", "text/html")
            r.fault("unknown manifest mode %r" % mode)
            return r.send(500, b"")
        r.record["step"] = "installer"
        data = self.installer()
        mode = self.config.get("installer", "ok")
        if mode == "ok":
            return r.send(200, data, "application/octet-stream")
        if mode == "slow":
            return r.send_slowly(data, self.config.get("slow_chunk", 4096), self.config.get("slow_delay", 0.2))
        if mode == "truncated":
            return r.send(200, data[:len(data) // 2], "application/octet-stream", length=len(data))
        if mode == "http404":
            return r.send(404, b"<html>not found</html>", "text/html")
        if mode == "stall":
            return r.stall(self.config.get("stall_seconds", 30))
        r.fault("unknown installer mode %r" % mode)
        r.send(500, b"")


PROTOCOLS = [Update]
