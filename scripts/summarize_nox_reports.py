"""Lists the nox sessions of the test command with their results and wall times (each wheel's and
suite's session names its interpreter; a supported interpreter that is absent shows as skipped),
from the reports written by `nox --report FILE`.
Usage: python scripts/summarize_nox_reports.py REPORT.json..."""

import json
import sys

for path in sys.argv[1:]:
    with open(path) as report:
        for session in json.load(report)["sessions"]:
            name = session["signatures"][0] if session["signatures"] else session["name"]
            print(f"{session.get('duration', 0):5.0f}s  {name}: {session['result']}")
