"""Run in a wheel's environment (the nox session tests): the module is the installed one, and the
GMP and simdjson it loads are the copies inside the wheel, not the system's."""

import sys

import razozar

assert razozar.__file__.startswith(sys.prefix), razozar.__file__
with open("/proc/self/maps") as maps:
    loaded = {line.split()[-1] for line in maps if "/lib" in line}
for library in ("libgmp", "libsimdjson"):
    paths = {path for path in loaded if library in path.rsplit("/", 1)[-1]}
    assert paths and all("/razozar.libs/" in path for path in paths), (library, paths)
bundled = sorted(path.rsplit("/", 1)[-1] for path in loaded if "/razozar.libs/" in path)
print("installed:", razozar.__file__, "with", ", ".join(bundled))
