"""The Youdao open API: a form POST signed with SHA-256 over the app key, the text (or its ends and
length), a salt, the time and the app secret; the signature is recomputed here.

Set-up ("youdao"):
    app_key, app_secret   (default: the program's own)
    mode          "ok" | "notjson" | "badjson" | "empty" | "http500" | "stall" | "nofields"
    translations  the texts of the answer (default: "<to>:<q>")
Each request's record holds the decoded "q", "source", "target", "salt", "curtime" and "sign_input".
"""

import hashlib
import re
import time
import urllib.parse

from server import Protocol
from protocols.translation_common import failure, translated

PATH = "/api"
DEFAULT_KEY = "a09e7d3c6f28b4e5"
DEFAULT_SECRET = "Tx5KpR8wQz2NbV7mLc4YhG9sJd1Fe6Uo"
FIELDS = ["q", "from", "to", "appKey", "salt", "sign", "signType", "curtime"]
SALT = re.compile(r"^[0-9A-F]{8} [0-9A-F]{4} [0-9a-f]{4}( [0-9A-F]{2}){8}$")
ALLOWED = set("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_.~%=&")


def sign_input(q):
    data = q.encode("utf-8")
    if len(data) <= 20:
        return data
    return data[:10] + str(len(data)).encode("ascii") + data[-10:]


class Youdao(Protocol):
    name = "youdao"

    def handles(self, path):
        return path == PATH

    def handle(self, r):
        r.check_method("POST")
        r.check(r.raw_query == "", "query %r" % r.raw_query)
        r.check((r.header_line("Content-Type") or "") == "application/x-www-form-urlencoded",
                "content type %r" % r.header_line("Content-Type"))
        raw = r.body.decode("latin-1")
        r.check(all(c in ALLOWED for c in raw), "body not URL-encoded: %r" % raw)
        fields = urllib.parse.parse_qsl(raw, keep_blank_values=True)
        r.check([k for k, _ in fields] == FIELDS, "fields %r" % [k for k, _ in fields])
        f = dict(fields)
        key = self.config.get("app_key", DEFAULT_KEY)
        secret = self.config.get("app_secret", DEFAULT_SECRET)
        r.check(f.get("appKey") == key, "appKey %r" % f.get("appKey"))
        r.check(f.get("signType") == "v3", "signType %r" % f.get("signType"))
        salt = f.get("salt", "")
        r.check(SALT.match(salt) is not None, "salt %r" % salt)
        curtime = f.get("curtime", "")
        r.check(curtime.isdigit() and abs(int(curtime) - time.time()) < 300, "curtime %r" % curtime)
        q = f.get("q", "")
        signed = key.encode("ascii") + sign_input(q) + salt.encode("ascii") + curtime.encode("ascii") + \
            secret.encode("ascii")
        r.check(f.get("sign") == hashlib.sha256(signed).hexdigest(), "sign %r does not match" % f.get("sign"))
        r.record.update(q=q, source=f.get("from"), target=f.get("to"), salt=salt, curtime=curtime,
                        sign_input=sign_input(q).decode("utf-8", "replace"))
        if failure(r, self.config.get("mode", "ok"), self.config):
            return
        r.send_json({"errorCode": "0", "query": q, "translation": translated(self.config, f.get("to", ""), q)})


PROTOCOLS = [Youdao]
