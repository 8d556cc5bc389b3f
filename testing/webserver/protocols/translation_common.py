"""What the three translation protocols share: the failure modes a test can ask for and the
service's answer for a text."""


def failure(r, mode, config):
    """Answers a failure mode; False for "ok" (the protocol answers itself)."""
    if mode == "ok":
        return False
    if mode == "notjson":
        r.send(200, b"<html>busy</html>", "text/html")
    elif mode == "badjson":
        r.send(200, b"{\"data\": [", "application/json")
    elif mode == "empty":
        r.send(200, b"", "application/json")
    elif mode == "http500":
        r.send(500, b"{}", "application/json")
    elif mode == "stall":
        r.stall(config.get("stall_seconds", 30))
    elif mode == "nofields":
        r.send_json({"error": {"code": 400, "message": "bad request"}})
    else:
        r.fault("unknown mode %r" % mode)
        r.send(500, b"")
    return True


def translated(config, target, text):
    """The configured translations, or one that shows the target and the text as it arrived."""
    if "translations" in config:
        return config["translations"]
    return ["%s:%s" % (target, text)]
