"""docs/api.md: every class and method of the module is there, with the module's own signature and
the stub's declaration, and nothing else; its examples run; the error texts it quotes are the ones
the calls raise."""

import ast
import json
import re
import types
from pathlib import Path

import pytest

import razozar
from conftest import STUBS, bindings

DOC = (Path(__file__).parent.parent / "docs" / "api.md").read_text()

# A reference entry's heading: `Class(parameters)` for a constructor, `Class.method(parameters)`.
ENTRY = re.compile(r"`(?P<cls>\w+)(?:\.(?P<method>\w+))?(?P<signature>\(.*\))`")
# A quoted error: ValueError('text'), as repr() writes the text.
QUOTED_ERROR = re.compile(r"``(?P<error>\w+Error\(('[^']*'|\"[^\"]*\")\))``")
THREADING = ("releases the interpreter lock", "keeps the interpreter lock")


def sections(level):
    """{heading: body} for the headings of this level; a body ends at the next heading as high.
    Lines inside fenced blocks are never headings."""
    found, title, body, in_block = {}, None, [], False
    for line in DOC.splitlines():
        in_block ^= line.startswith("```")
        heading = None if in_block else re.match(r"(#+) (.*)", line)
        if heading and len(heading.group(1)) <= level:
            if title is not None:
                found[title] = "\n".join(body)
            title, body = (heading.group(2), []) if len(heading.group(1)) == level else (None, [])
        elif title is not None:
            body.append(line)
    if title is not None:
        found[title] = "\n".join(body)
    return found


def fenced(body, language):
    return re.findall(rf"^```{language}\n(.*?)^```$", body, flags=re.MULTILINE | re.DOTALL)


# --- What the module and the stub declare ------------------------------------------------------


def shown(text_signature):
    """A text signature as the page shows it: the receiver's marker "$self" written "self"."""
    return text_signature.replace("$self", "self")


def module_entries():
    """{(class, method): signature}; a constructor is the method "__new__"."""
    entries = {}
    for cls in vars(bindings).values():
        if not isinstance(cls, type):
            continue
        if cls.__text_signature__ is not None:
            entries[cls.__name__, "__new__"] = shown(cls.__text_signature__)
        for name, attribute in vars(cls).items():
            if isinstance(attribute, (types.MethodDescriptorType, staticmethod)):
                entries[cls.__name__, name] = shown(getattr(cls, name).__text_signature__)
    return entries


def declaration(function):
    decorators = "".join(f"@{ast.unparse(d)}\n" for d in function.decorator_list)
    returns = f" -> {ast.unparse(function.returns)}" if function.returns else ""
    return f"{decorators}def {function.name}({ast.unparse(function.args)}){returns}\n"


def stub_tree():
    return ast.parse((STUBS / "small_glwe_bindings.pyi").read_text())


def stub_entries():
    """{(class, method): the declaration as the stub writes it}."""
    return {
        (cls.name, function.name): declaration(function)
        for cls in stub_tree().body
        if isinstance(cls, ast.ClassDef)
        for function in cls.body
        if isinstance(function, ast.FunctionDef)
    }


def doc_entries():
    """{(class, method): (signature, the body under the heading)}, refusing a heading given twice."""
    entries = {}
    for title, body in sections(3).items():
        entry = ENTRY.fullmatch(title)
        if entry is None:
            continue
        key = (entry["cls"], entry["method"] or "__new__")
        assert key not in entries, f"{title} is documented twice"
        entries[key] = (entry["signature"], body)
    return entries


def test_the_stub_declares_exactly_the_modules_methods():
    assert set(stub_entries()) == set(module_entries())


def test_every_method_is_documented_and_nothing_else():
    assert sorted(doc_entries()) == sorted(module_entries())


def test_documented_signatures_are_the_modules():
    documented = {key: signature for key, (signature, _) in doc_entries().items()}
    assert documented == module_entries()


@pytest.mark.parametrize("key", sorted(stub_entries()), ids="{0[0]}.{0[1]}".format)
def test_each_entry_shows_the_stubs_declaration(key):
    _, body = doc_entries()[key]
    assert fenced(body, "pyi") == [stub_entries()[key]]


@pytest.mark.parametrize("key", sorted(module_entries()), ids="{0[0]}.{0[1]}".format)
def test_each_entry_says_what_it_returns_and_how_it_threads(key):
    _, body = doc_entries()[key]
    assert "- **Returns:**" in body
    threading = re.findall(r"^- \*\*Threading:\*\* (.*)$", body, flags=re.MULTILINE)
    assert len(threading) == 1 and threading[0].startswith(THREADING)


def test_the_type_aliases_are_the_stubs():
    aliases = [ast.unparse(node) + "\n" for node in stub_tree().body if isinstance(node, ast.AnnAssign)]
    assert fenced(sections(2)["Conventions"], "pyi") == ["".join(aliases)]


def test_the_modules_attributes_are_documented():
    stub = ast.parse((STUBS / "__init__.pyi").read_text())
    names = [node.target.id for node in stub.body if isinstance(node, ast.AnnAssign)]
    imports = [node for node in stub.body if isinstance(node, ast.ImportFrom)]
    names += [alias.asname or alias.name for node in imports for alias in node.names]
    module_headings = {title for title in sections(3) if title.startswith("`razozar.")}
    assert module_headings == {f"`razozar.{name}`" for name in names}
    assert all(hasattr(razozar, name) for name in names)


# --- The examples --------------------------------------------------------------------------------

CLASSES = ["SecretContext", "PublicContext", "Ciphertext"]
EXAMPLES = [(title, code) for title, body in sections(2).items() for code in fenced(body, "python")]


@pytest.mark.parametrize("cls", CLASSES)
def test_every_class_has_an_example(cls):
    assert len(fenced(sections(2)[cls], "python")) == 1


@pytest.mark.parametrize("code", [e[1] for e in EXAMPLES], ids=[e[0] for e in EXAMPLES])
def test_examples_run(code):
    exec(compile(code, "docs/api.md", "exec"), {})


# --- The error texts -----------------------------------------------------------------------------


def secret_without_basis(secret):
    document = json.loads(secret.as_json())
    document["crt_basis"] = None
    return bindings.SecretContext.from_json(json.dumps(document))


def ciphertext_with(ciphertext, **fields):
    return bindings.Ciphertext.from_json(json.dumps(json.loads(ciphertext.as_json()) | fields))


LEVEL_NOT_A_NUMBER = '{"dg":1,"bm":[[7],[5]],"lv":"x"}'

# (section heading, call). Each call's error, quoted as ``Type('text')``, is in that section, and
# every error quoted in the page is one of these.
SC, PC, CT = "SecretContext", "PublicContext", "Ciphertext"
ERRORS = [
    ("Errors", lambda s, c: s.add(c), TypeError),
    ("Errors", lambda s, c: s.add(c, c, c), TypeError),
    ("Errors", lambda s, c: s.add(c, c1=c), TypeError),
    ("Errors", lambda s, c: s.add(c, x=c), TypeError),
    ("Errors", lambda s, c: s.add(c, 1), TypeError),
    (f"`{SC}(security_bits)`", lambda s, c: bindings.SecretContext(256), ValueError),
    (f"`{SC}.encrypt(self, plaintext)`", lambda s, c: s.encrypt(2**2048), ValueError),
    (f"`{SC}.encrypt(self, plaintext)`", lambda s, c: s.encrypt("1"), ValueError),
    (f"`{SC}.encrypt(self, plaintext)`", lambda s, c: secret_without_basis(s).encrypt(1), ValueError),
    (f"`{SC}.decrypt_int(self, ciphertext)`", lambda s, c: s.decrypt_int(ciphertext_with(c, dg=2)), ValueError),
    (f"`{SC}.decrypt_int(self, ciphertext)`", lambda s, c: secret_without_basis(s).decrypt_int(c), ValueError),
    (f"`{SC}.decrypt_float(self, ciphertext)`", lambda s, c: s.decrypt_float(3), TypeError),
    (f"`{SC}.add(self, c1, c2)`", lambda s, c: s.add(ciphertext_with(c, dg=2), c), ValueError),
    (f"`{SC}.mul(self, c1, c2)`", lambda s, c: s.mul(ciphertext_with(c, lv=2**64 - 1), s.encrypt(1.5)), ValueError),
    (f"`{SC}.div_by_scalar(self, c1, scalar)`", lambda s, c: s.div_by_scalar(c, 0.0), ValueError),
    (f"`{SC}.div_by_scalar(self, c1, scalar)`", lambda s, c: s.div_by_scalar(c, 1e-20), ValueError),
    (f"`{SC}.as_public(self)`", lambda s, c: secret_without_basis(s).as_public(), ValueError),
    (f"`{SC}.from_json(json)`", lambda s, c: bindings.SecretContext.from_json("{}"), ValueError),
    (f"`{SC}.from_json(json)`", lambda s, c: bindings.SecretContext.from_json(""), ValueError),
    (f"`{SC}.from_bytes(bytes)`", lambda s, c: bindings.SecretContext.from_bytes(bytes(s)[:100]), ValueError),
    (f"`{SC}.from_bytes(bytes)`", lambda s, c: bindings.SecretContext.from_bytes(bytearray(bytes(s))), TypeError),
    (f"`{PC}.from_json(json)`", lambda s, c: bindings.PublicContext.from_json(3), TypeError),
    (f"`{PC}.from_bytes(bytes)`", lambda s, c: bindings.PublicContext.from_bytes(bytes(s)), ValueError),
    (PC, lambda s, c: bindings.PublicContext(), TypeError),
    (CT, lambda s, c: bindings.Ciphertext(), TypeError),
    (f"`{CT}.from_json(json)`", lambda s, c: bindings.Ciphertext.from_json(LEVEL_NOT_A_NUMBER), ValueError),
    (f"`{CT}.from_json(json)`", lambda s, c: bindings.Ciphertext.from_json("[1,[[7],[5,1]],2] x"), ValueError),
    (f"`{CT}.from_bytes(bytes)`", lambda s, c: bindings.Ciphertext.from_bytes(bytes(c)[:-1] + b"\x07"), ValueError),
    (f"`{CT}.from_bytes(bytes)`", lambda s, c: bindings.Ciphertext.from_bytes(b"\x01"), ValueError),
    (f"`{CT}.from_bytes(bytes)`", lambda s, c: bindings.Ciphertext.from_bytes([1]), TypeError),
]


def raised(call, error, secret):
    with pytest.raises(error) as caught:
        call(secret, secret.encrypt(3))
    return f"{type(caught.value).__name__}({str(caught.value)!r})"


@pytest.mark.parametrize("heading, call, error", ERRORS, ids=[f"{e[0]} {i}" for i, e in enumerate(ERRORS)])
def test_the_error_is_quoted_where_the_call_is_documented(secret, heading, call, error):
    body = {**sections(2), **sections(3)}[heading]
    assert f"``{raised(call, error, secret)}``" in body


def test_every_quoted_error_is_one_a_call_raises(secret):
    quoted = {match["error"] for match in QUOTED_ERROR.finditer(DOC)}
    assert quoted == {raised(call, error, secret) for _, call, error in ERRORS}
