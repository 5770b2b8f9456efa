"""Writes the stored pickles that tests/test_stored_pickles.py loads: one secret context, its
public context and one ciphertext, each pickled at protocol 2 and at the highest protocol, with
their JSON forms beside them as the expected values.

Run it with the release being recorded installed, into a directory named after that release:
    python tests/data/write_stored_pickles.py tests/data/pickles-VERSION
The key is made afresh on every run (it is a throwaway key that only these tests use); everything
else is fixed: the precision and the encrypted value.
"""

import pickle
import sys
from pathlib import Path

import razozar

bindings = razozar.small_glwe_bindings

PRECISION = 3
# A float with fraction digits at PRECISION, so that the level travels too.
PLAINTEXT = -1234.567
PROTOCOLS = (2, pickle.HIGHEST_PROTOCOL)


def main(directory):
    directory.mkdir(parents=True, exist_ok=True)
    secret = bindings.SecretContext(128)
    secret.set_precision(PRECISION)
    objects = {
        "secret_context": secret,
        "public_context": secret.as_public(),
        "ciphertext": secret.encrypt(PLAINTEXT),
    }
    for name, obj in objects.items():
        (directory / f"{name}.json").write_text(obj.as_json())
        for protocol in PROTOCOLS:
            (directory / f"{name}.protocol{protocol}.pickle").write_bytes(pickle.dumps(obj, protocol=protocol))


if __name__ == "__main__":
    main(Path(sys.argv[1]))
