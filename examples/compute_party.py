"""The computing party of delegated_statistics.py, run as a separate process.

It receives a working directory holding the owner's public context and encrypted data set, computes
on the ciphertexts without ever seeing the secret context, and writes the encrypted results back.
A public context can add, subtract, multiply and divide by a plain number; it cannot encrypt or
decrypt.

Usage: python3 compute_party.py WORK_DIR
"""

import json
import sys
from functools import reduce
from pathlib import Path

import razozar

PublicContext = razozar.small_glwe_bindings.PublicContext
Ciphertext = razozar.small_glwe_bindings.Ciphertext


def main(work_dir: Path) -> None:
    context = PublicContext.from_bytes((work_dir / "public_context.bin").read_bytes())
    inputs = json.loads((work_dir / "inputs.json").read_text())
    integers = [Ciphertext.from_json(text) for text in inputs["integers"]]
    floats = [Ciphertext.from_json(text) for text in inputs["floats"]]

    integer_sum = reduce(context.add, integers)
    float_sum = reduce(context.add, floats)
    results = {
        "integer sum": integer_sum,
        "integer range (last - first)": context.sub(integers[-1], integers[0]),
        "integer product (first two)": context.mul(integers[0], integers[1]),
        "integer mean": context.div_by_scalar(integer_sum, float(len(integers))),
        "float sum": float_sum,
        "float mean": context.div_by_scalar(float_sum, float(len(floats))),
        "float product": reduce(context.mul, floats),
        "weighted total (integers[0] * floats[0])": context.mul(integers[0], floats[0]),
    }
    written = {name: ciphertext.as_json() for name, ciphertext in results.items()}
    (work_dir / "results.json").write_text(json.dumps(written))
    print(f"compute party: {len(results)} results computed on {len(integers) + len(floats)} ciphertexts")


if __name__ == "__main__":
    main(Path(sys.argv[1]))
