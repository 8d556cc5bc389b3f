"""The Baidu AI platform: a token request (GET with the client's id and secret), then the
translation as a JSON POST that carries the token in its query.

Set-up ("baidu"):
    client_id, client_secret   what the token request must carry (default: the program's own)
    token_mode    "ok" | "http500" | "notoken" (a reply without "access_token")
    mode          the translation's answer: "ok" | "notjson" | "badjson" | "empty" | "http500" | "stall" | "nofields"
    translations  the texts of the answer (default: "<to>:<q>")
Each translation's record holds the decoded "q", "source" and "target" and the raw "body".
"""

import json

from server import Protocol
from protocols.translation_common import failure, translated

TOKEN = "/oauth/2.0/token"
TRANSLATE = "/rpc/2.0/mt/texttrans/v1"
DEFAULT_ID = "Hn3VkZ7cLwq5PsA2dTe9RxYo"
DEFAULT_SECRET = "Zr8bWq1LmTy6NvXc3KpJh0FsUd4GeAo7"
ISSUED = "24.6c5e1ff1+07a/9f=c"


class Baidu(Protocol):
    name = "baidu"

    def handles(self, path):
        return path in (TOKEN, TRANSLATE)

    def handle(self, r):
        if r.path == TOKEN:
            r.record["step"] = "token"
            r.check_method("GET")
            r.check_query([("grant_type", "client_credentials"),
                           ("client_id", self.config.get("client_id", DEFAULT_ID)),
                           ("client_secret", self.config.get("client_secret", DEFAULT_SECRET))])
            mode = self.config.get("token_mode", "ok")
            if mode == "http500":
                return r.send(500, b"{}")
            if mode == "notoken":
                return r.send_json({"error": "invalid_client"})
            return r.send_json({"access_token": ISSUED, "expires_in": 2592000})
        r.record["step"] = "translate"
        r.check_method("POST")
        r.check_query_encoding()
        r.check_query([("access_token", ISSUED)])
        r.check((r.header_line("Content-Type") or "") == "application/json",
                "content type %r" % r.header_line("Content-Type"))
        text = r.body.decode("utf-8", "replace")
        r.record["body"] = text
        try:
            body = json.loads(r.body.decode("utf-8"))
        except ValueError as e:
            r.fault("body is not JSON: %s" % e)
            return r.send(400, b"{}")
        r.check(list(body) == ["from", "to", "q", "termIds"], "body members %r" % list(body))
        r.check(body.get("termIds") == "", "termIds %r" % body.get("termIds"))
        r.record.update(q=body.get("q"), source=body.get("from"), target=body.get("to"))
        if failure(r, self.config.get("mode", "ok"), self.config):
            return
        texts = translated(self.config, body.get("to", ""), body.get("q", ""))
        r.send_json({"result": {"from": body.get("from"), "to": body.get("to"),
                                "trans_result": [{"src": body.get("q"), "dst": t} for t in texts]},
                     "log_id": 1})


PROTOCOLS = [Baidu]
