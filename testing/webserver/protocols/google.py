"""The Google translation endpoint: a GET whose query carries the key, the languages and the text.

Set-up ("google"):
    key           the API key the request must carry (default: the program's own)
    mode          "ok" | "notjson" | "badjson" | "empty" | "http500" | "stall" | "nofields"
    translations  the texts of the answer (default: "<target>:<text>")
Each request's record holds the decoded "q", "source" (None when left out) and "target".
"""

from server import Protocol
from protocols.translation_common import failure, translated

PATH = "/language/translate/v2"
DEFAULT_KEY = "Bq7Tn2Lx9Wk4Rm8Vc1Hs5Jd3Pf6Gz0Ya-Ue_Ko4"


class Google(Protocol):
    name = "google"

    def handles(self, path):
        return path == PATH

    def handle(self, r):
        r.check_method("GET")
        r.check_query_encoding()
        names = [k for k, _ in r.query]
        fields = dict(r.query)
        expected = ["key"] + (["soure"] if "soure" in fields else []) + (["target"] if "target" in fields else [])
        r.check(names == expected + ["q", "format"], "query fields %r" % names)
        r.check(fields.get("key") == self.config.get("key", DEFAULT_KEY), "key %r" % fields.get("key"))
        r.check(fields.get("format") == "text", "format %r" % fields.get("format"))
        r.check(fields.get("soure", "x") != "" and fields.get("target", "x") != "", "an empty language is sent")
        r.record.update(q=fields.get("q"), source=fields.get("soure"), target=fields.get("target"))
        if failure(r, self.config.get("mode", "ok"), self.config):
            return
        texts = translated(self.config, fields.get("target", ""), fields.get("q", ""))
        r.send_json({"data": {"translations": [{"translatedText": t} for t in texts]}})


PROTOCOLS = [Google]
