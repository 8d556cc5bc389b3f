"""The start-up usage report: a GET of the tracking page whose query names the product, the interface
language, whether this is the first start, the device identifier and an MD5 signature of these
with a salt.

Set-up ("usage"):
    salt       the salt the program signs with
    lang       the expected language code
    opentype   the expected open type (1 first start, 2 later)
    delay      seconds before the answer (to show that nobody waits for it)
"""

import hashlib
import re

from server import Protocol

PATH = "/opentrack.html"


class Usage(Protocol):
    name = "usage"

    def handles(self, path):
        return path == PATH

    def handle(self, r):
        r.record["step"] = "report"
        r.check_method("GET")
        r.check_query_encoding()
        keys = [k for k, _ in r.query]
        r.check(keys == ["name", "lang", "opentype", "mac", "sign"], "query fields %r" % keys)
        q = dict(r.query)
        r.record["fields"] = r.query
        r.check(q.get("name") == "Tolmark", "name %r" % q.get("name"))
        if "lang" in self.config:
            r.check(q.get("lang") == self.config["lang"], "lang %r, expected %r" % (q.get("lang"), self.config["lang"]))
        if "opentype" in self.config:
            r.check(q.get("opentype") == str(self.config["opentype"]),
                    "opentype %r, expected %r" % (q.get("opentype"), self.config["opentype"]))
        mac = q.get("mac", "")
        r.check(mac == "" or re.fullmatch(r"([0-9A-F]{2}-){5}[0-9A-F]{2}", mac), "mac %r" % mac)
        signed = "%s/Tolmark/%s/%s/%s" % (self.config.get("salt", ""), q.get("lang", ""), q.get("opentype", ""), mac)
        r.check(q.get("sign") == hashlib.md5(signed.encode("utf-8")).hexdigest(), "sign %r does not sign %r" %
                (q.get("sign"), signed))
        delay = self.config.get("delay", 0)
        if delay:
            self.state.stopping.wait(delay)
        r.send_json({"status": 1})


PROTOCOLS = [Usage]
