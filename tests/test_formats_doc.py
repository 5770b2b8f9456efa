"""docs/formats.md: its worked examples are what razozar writes, and a reader written from its
description alone reads real documents."""

import json
import re
import struct
from pathlib import Path

import pytest

from conftest import bindings

DOC = (Path(__file__).parent.parent / "docs" / "formats.md").read_text()
CLASSES = {
    "ciphertext": bindings.Ciphertext,
    "public-context": bindings.PublicContext,
    "secret-context": bindings.SecretContext,
}


def example(form, name):
    """The body of the fenced block opened by "```<form> <name>"."""
    blocks = re.findall(rf"^```{form} {name}\n(.*?)^```$", DOC, flags=re.MULTILINE | re.DOTALL)
    assert len(blocks) == 1, f"{form} {name}"
    return blocks[0]


def compact(text):
    return json.dumps(json.loads(text), separators=(",", ":"))


def hex_bytes(text):
    return bytes.fromhex(" ".join(line.split("#")[0] for line in text.splitlines()))


@pytest.mark.parametrize("name", list(CLASSES))
def test_worked_example_is_what_razozar_writes(name):
    cls = CLASSES[name]
    text, data = compact(example("json", name)), hex_bytes(example("hex", name))
    from_json, from_bytes = cls.from_json(text), cls.from_bytes(data)
    assert from_json.as_json() == text
    assert bytes(from_json.as_bytes()) == data
    assert from_bytes.as_json() == text


def test_worked_examples_compute_as_the_text_says():
    secret = bindings.SecretContext.from_json(compact(example("json", "secret-context")))
    public = bindings.PublicContext.from_json(compact(example("json", "public-context")))
    ciphertext = bindings.Ciphertext.from_json(example("json", "ciphertext"))
    assert secret.decrypt_float(ciphertext) == 1.5
    assert secret.decrypt_float(public.mul(ciphertext, ciphertext)) == 2.25


# --- A reader of the binary form written from the page alone -------------------------------------


class Reader:
    def __init__(self, data):
        self.data, self.at = data, 0

    def take(self, size):
        assert self.at + size <= len(self.data), "unexpected end"
        self.at += size
        return self.data[self.at - size : self.at]

    def u64(self):
        return struct.unpack("<Q", self.take(8))[0]

    def big(self):
        count = self.u64()
        return list(struct.unpack(f"<{count}I", self.take(4 * count)))

    def optional(self, read):
        tag = self.take(1)[0]
        assert tag in (0, 1)
        return read() if tag else None

    def ciphertext(self):
        return {"dg": self.u64(), "bm": [self.big(), self.big()], "lv": self.optional(self.u64)}

    def ciphertexts(self):
        return [self.ciphertext() for _ in range(self.u64())]

    def public_keys(self):
        return {
            "p": self.optional(lambda: {"col": [self.big(), self.big()]}),
            "ep": self.optional(self.ciphertexts),
            "e1": self.ciphertext(),
            "epo": self.optional(self.ciphertexts),
            "em1": self.ciphertext(),
        }

    def parameters(self):
        return {
            "dg": self.u64(),
            "d": self.big(),
            "q": self.big(),
            "fp": self.u64(),
            "random": {"_phantom": None},
            "ten": self.big(),
            "enc_of_1": self.optional(self.ciphertext),
        }

    def context(self, secret):
        return {
            "parameters": self.parameters(),
            "encryption_key": [{"s": [self.big(), self.big()]}, self.big()] if secret else self.public_keys(),
            "crt_basis": self.optional(lambda: [self.big(), self.big()]),
            "public_keys": self.public_keys(),
            "relin_key": {"k": self.ciphertext()},
        }


REAL_DOCUMENTS = [
    ("ciphertext", lambda s: s.encrypt(-(2**1000)), Reader.ciphertext),
    ("float ciphertext", lambda s: s.encrypt(2.5), Reader.ciphertext),
    ("public context", lambda s: s.as_public(), lambda r: r.context(secret=False)),
    ("secret context", lambda s: s, lambda r: r.context(secret=True)),
]


@pytest.mark.parametrize("make, read", [d[1:] for d in REAL_DOCUMENTS], ids=[d[0] for d in REAL_DOCUMENTS])
def test_a_reader_written_from_the_page_reads_real_documents(secret, make, read):
    document = make(secret)
    reader = Reader(bytes(document.as_bytes()))
    assert read(reader) == json.loads(document.as_json())
    assert reader.at == len(reader.data)
