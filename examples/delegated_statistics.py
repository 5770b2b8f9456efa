"""A computation delegated to another process, which never holds the secret context.

The owner of the data creates a secret context, encrypts a small data set of integers and floats,
and writes the public context and the ciphertexts to a working directory. A second Python process
(compute_party.py) reads them, computes sums, means, a difference and products, and writes its
encrypted results. The owner reads them back, decrypts them and prints them beside the same
computation done in the clear. The exit status is non-zero if any result differs.

Note that a public context is a convenience for delegating arithmetic, not a protection: whoever
holds it can recover the secret (see the README's security notes).
"""

import json
import math
import subprocess
import sys
import tempfile
from functools import reduce
from operator import mul
from pathlib import Path

import razozar

SecretContext = razozar.small_glwe_bindings.SecretContext
Ciphertext = razozar.small_glwe_bindings.Ciphertext

INTEGERS = [12, -7, 30, 5, 10**30]
FLOATS = [3.25, 1.5, -0.75, 2.0]  # two fraction digits each: exact at the default precision 2


def plain_results() -> dict[str, int | float]:
    return {
        "integer sum": sum(INTEGERS),
        "integer range (last - first)": INTEGERS[-1] - INTEGERS[0],
        "integer product (first two)": INTEGERS[0] * INTEGERS[1],
        "integer mean": sum(INTEGERS) / len(INTEGERS),
        "float sum": sum(FLOATS),
        "float mean": sum(FLOATS) / len(FLOATS),
        "float product": reduce(mul, FLOATS),
        "weighted total (integers[0] * floats[0])": INTEGERS[0] * FLOATS[0],
    }


def write_inputs(context: SecretContext, work_dir: Path) -> None:
    (work_dir / "public_context.bin").write_bytes(context.as_public().as_bytes())
    inputs = {
        "integers": [context.encrypt(value).as_json() for value in INTEGERS],
        "floats": [context.encrypt(value).as_json() for value in FLOATS],
    }
    (work_dir / "inputs.json").write_text(json.dumps(inputs))


def decrypt(context: SecretContext, ciphertext: Ciphertext) -> int | float:
    # Exact ciphertexts carry integers; the others carry fixed-point decimals.
    return context.decrypt_int(ciphertext) if ciphertext.is_exact() else context.decrypt_float(ciphertext)


def agrees(decrypted: int | float, plain: int | float) -> bool:
    if isinstance(decrypted, int) and isinstance(plain, int):
        return decrypted == plain
    # The decryption is exact in decimal; the plain float computation may round in binary.
    return math.isclose(decrypted, plain, rel_tol=1e-12, abs_tol=1e-12)


def main() -> int:
    context = SecretContext(128)
    with tempfile.TemporaryDirectory(prefix="razozar-") as directory:
        work_dir = Path(directory)
        write_inputs(context, work_dir)
        compute_party = Path(__file__).with_name("compute_party.py")
        subprocess.run([sys.executable, str(compute_party), str(work_dir)], check=True)
        results = json.loads((work_dir / "results.json").read_text())

    print(f"data set: integers {INTEGERS}, floats {FLOATS}")
    print(f"{'result':<42} {'decrypted':>34} {'plain':>34}")
    mismatches = 0
    for name, plain in plain_results().items():
        decrypted = decrypt(context, Ciphertext.from_json(results[name]))
        ok = agrees(decrypted, plain)
        mismatches += not ok
        print(f"{name:<42} {decrypted!r:>34} {plain!r:>34}  {'ok' if ok else 'MISMATCH'}")
    print("all results agree" if mismatches == 0 else f"{mismatches} result(s) differ")
    return 1 if mismatches else 0


if __name__ == "__main__":
    sys.exit(main())
