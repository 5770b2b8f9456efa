"""Names the interpreters each nox session of the test command ran the Python suite on, and those
skipped (absent interpreters), from the reports written by `nox --report FILE`.
Usage: python scripts/summarize_nox_reports.py REPORT.json..."""

import json
import sys

sessions = [session for path in sys.argv[1:] for session in json.load(open(path))["sessions"]]
for result in ("success", "skipped", "failed"):
    names = [session["signatures"][0] if session["signatures"] else session["name"]
             for session in sessions if session["result"] == result]
    if names:
        print(f"nox sessions {result}: {', '.join(names)}")
