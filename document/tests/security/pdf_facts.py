#!/usr/bin/env python3
"""What outside tools say about a PDF file, one "key=value" line each, for the properties tests:

    pdf_facts.py <file.pdf> [password]

The information strings come from qpdf --json (the document's Info dictionary), the page count,
page size and version from pdfinfo, and the security (P, R, whether metadata is encrypted) and
its summary from qpdf --json's encryption capabilities, named as the properties dialog's nine rows.
"""
import json
import subprocess
import sys

path = sys.argv[1]
password = sys.argv[2] if len(sys.argv) > 2 else None
pw = ["--password=" + password] if password else []

doc = json.loads(subprocess.run(["qpdf", *pw, "--json=2", "--json-key=qpdf", "--json-key=encrypt", path],
                                capture_output=True, check=True).stdout)
objects = doc["qpdf"][1]
info_ref = objects["trailer"]["value"].get("/Info")
info = objects.get("obj:" + info_ref, {}).get("value", {}) if info_ref else {}
for key in ("Title", "Author", "Subject", "CreationDate", "ModDate", "Producer"):
    value = info.get("/" + key, "")
    print("%s=%s" % (key, value[2:] if value[:2] in ("u:", "b:") else value))

def run_pdfinfo(flag):
    return subprocess.run(["pdfinfo", *([flag, password] if password else []), path], capture_output=True, text=True)


# The password may be either one: pdfinfo takes each under its own option.
run = run_pdfinfo("-upw")
if run.returncode != 0 and password:
    run = run_pdfinfo("-opw")
pdfinfo = run.stdout
for line in pdfinfo.splitlines():
    key, _, value = line.partition(":")
    value = value.strip()
    if key == "Pages":
        print("Pages=" + value)
    elif key == "Page size":
        print("PageSize=" + " ".join(value.split()[:3]))
    elif key == "PDF version":
        print("Version=" + value)

enc = doc["encrypt"]
caps = enc["capabilities"]
encrypted = enc["encrypted"]
print("Encrypted=%s" % ("yes" if encrypted else "no"))
if encrypted:
    print("P=%d" % enc["parameters"]["P"])
    print("R=%d" % enc["parameters"]["R"])
    encrypt = objects["trailer"]["value"].get("/Encrypt")
    if isinstance(encrypt, str):
        encrypt = objects.get("obj:" + encrypt, {}).get("value", {})
    print("EncryptMetadata=%s" % ("no" if encrypt.get("/EncryptMetadata") is False else "yes"))
forms = caps["modifyforms"] or caps["modifyannotations"] or caps["modifyother"]
rows = [
    ("Printing", caps["printlow"]),
    ("Changing", caps["modifyother"]),
    ("Assembly", caps["modifyassembly"] or caps["modifyother"]),
    ("Accessibility", caps["extract"] or caps["accessibility"]),
    ("Copying", caps["extract"]),
    ("Extraction", caps["modifyassembly"]),
    ("Commenting", caps["modifyannotations"]),
    ("Forms", forms),
    ("Signing", forms and not encrypted),
]
for name, allowed in rows:
    print("%s=%s" % (name, "Allowed" if allowed else "Not Allowed"))
