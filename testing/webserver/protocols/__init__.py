"""The web protocols the test server speaks, one module each.

A module defines one class derived from server.Protocol and lists it in PROTOCOLS below; its
`name` is the key under which a test's /_test/configure request sets it up.
"""

import importlib

MODULES = ["conversion", "update", "usage", "google", "baidu", "youdao"]


def all_protocols():
    out = []
    for name in MODULES:
        module = importlib.import_module("protocols." + name)
        out.extend(module.PROTOCOLS)
    return out
