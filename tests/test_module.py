"""The module tree, the class objects' shape, argument matching and logging."""

import ast
import importlib
import importlib.metadata
import inspect
import logging
import subprocess
import sys
import weakref

import pytest

import razozar
from conftest import STUBS, bindings

CLASSES = [bindings.SecretContext, bindings.PublicContext, bindings.Ciphertext]
CLASS_IDS = [cls.__name__ for cls in CLASSES]


def test_module_imports_under_its_name():
    assert razozar.__name__ == "razozar"


def test_version_is_the_distributions():
    assert razozar.__version__ == importlib.metadata.version("razozar")


def test_module_has_only_the_submodule_attribute():
    public_names = [name for name in vars(razozar) if not name.startswith("__")]
    assert public_names == ["small_glwe_bindings"]


def test_submodule_holds_the_three_classes_in_order():
    class_names = [name for name in vars(bindings) if not name.startswith("__")]
    assert class_names == ["SecretContext", "PublicContext", "Ciphertext"]


def test_submodule_is_the_module_of_its_dotted_name():
    assert bindings.__name__ == "razozar.small_glwe_bindings"
    assert sys.modules[bindings.__name__] is bindings
    assert importlib.import_module("razozar.small_glwe_bindings") is bindings
    assert all(cls.__module__ == bindings.__name__ for cls in CLASSES)


# Each runs in a fresh interpreter, where razozar is not imported yet.
IMPORTS = [
    ("dotted", "import razozar.small_glwe_bindings\ncls = razozar.small_glwe_bindings.Ciphertext"),
    ("dotted as", "import razozar.small_glwe_bindings as b\ncls = b.Ciphertext"),
    ("from dotted", "from razozar.small_glwe_bindings import Ciphertext as cls"),
    ("from top", "from razozar import small_glwe_bindings\ncls = small_glwe_bindings.Ciphertext"),
    ("importlib", "import importlib\ncls = importlib.import_module('razozar.small_glwe_bindings').Ciphertext"),
]


@pytest.mark.parametrize("statement", [i[1] for i in IMPORTS], ids=[i[0] for i in IMPORTS])
def test_submodule_imports_by_its_dotted_name_first_thing(statement):
    script = statement + "\nimport razozar\nassert cls is razozar.small_glwe_bindings.Ciphertext\n"
    subprocess.run([sys.executable, "-c", script], check=True, timeout=60)


def test_the_top_level_module_is_still_no_package():
    assert not hasattr(razozar, "__path__")
    with pytest.raises(ModuleNotFoundError, match="is not a package"):
        importlib.import_module("razozar.other")


@pytest.mark.parametrize("cls", CLASSES, ids=CLASS_IDS)
def test_class_derives_from_object_under_its_bare_name(cls):
    assert cls.__mro__ == (cls, object)
    assert cls.__qualname__ == cls.__name__


@pytest.mark.parametrize("cls", CLASSES, ids=CLASS_IDS)
def test_class_cannot_be_subclassed(cls):
    with pytest.raises(TypeError):
        type("Derived", (cls,), {})


def instance_of(cls, secret):
    return {
        bindings.SecretContext: lambda: secret,
        bindings.PublicContext: lambda: secret.as_public(),
        bindings.Ciphertext: lambda: secret.encrypt(1),
    }[cls]()


@pytest.mark.parametrize("cls", CLASSES, ids=CLASS_IDS)
def test_instances_have_no_dict_and_no_weakref(cls, secret):
    instance = instance_of(cls, secret)
    assert not hasattr(instance, "__dict__")
    with pytest.raises(AttributeError):
        instance.extra = 1
    with pytest.raises(TypeError):
        weakref.ref(instance)


@pytest.mark.parametrize(
    "cls",
    [bindings.PublicContext, bindings.Ciphertext],
    ids=["PublicContext", "Ciphertext"],
)
def test_classes_without_constructor_refuse_to_be_called(cls):
    with pytest.raises(TypeError, match=f"^No constructor defined for {cls.__name__}$"):
        cls()


STUB = STUBS / "small_glwe_bindings.pyi"


def stub_methods():
    """(class, name, parameter names) for each method the stub declares, the receiver ("self" or
    "cls") included. The stub is where each method is documented, so it is what the module must match."""
    methods = []
    for node in ast.parse(STUB.read_text()).body:
        if isinstance(node, ast.ClassDef):
            for method in node.body:
                if isinstance(method, ast.FunctionDef):
                    names = [argument.arg for argument in method.args.posonlyargs + method.args.args]
                    methods.append((getattr(bindings, node.name), method.name, names))
    return methods


def text_signature(names):
    """The text signature the interpreter shows for these parameters: "($self, c1, c2)", "(bytes)"."""
    return "(" + ", ".join("$self" if name == "self" else name for name in names) + ")"


# (class, method, text signature) for every method but the constructors.
SIGNATURES = [(cls, name, text_signature(names)) for cls, name, names in stub_methods() if name != "__new__"]
# {class: text signature} for the classes with a constructor, whose receiver is the class.
CONSTRUCTORS = {cls: text_signature(names[1:]) for cls, name, names in stub_methods() if name == "__new__"}


def test_the_stub_declares_every_class():
    assert {cls for cls, _, _ in SIGNATURES} == set(CLASSES)


@pytest.mark.parametrize(
    "cls, name, expected", SIGNATURES, ids=[f"{cls.__name__}.{name}" for cls, name, _ in SIGNATURES]
)
def test_method_text_signature_and_empty_documentation(cls, name, expected):
    method = getattr(cls, name)
    assert method.__text_signature__ == expected
    assert method.__doc__ is None
    # inspect reads the text signature; the receiver is positional-only.
    names = expected.strip("()").replace("$self", "self").split(", ")
    assert list(inspect.signature(method).parameters) == [n for n in names if n]


def test_method_sets_are_exactly_the_documented_ones():
    for cls in CLASSES:
        documented = {name for owner, name, _ in SIGNATURES if owner is cls and not name.startswith("__")}
        present = {name for name in vars(cls) if not name.startswith("__")}
        assert present == documented, cls.__name__


# The special methods each class defines itself, beyond the documented ones: pickling, copying,
# bytes() and repr().
SPECIAL_METHODS = {"__new__", "__repr__", "__reduce__", "__copy__", "__deepcopy__", "__bytes__"}


@pytest.mark.parametrize("cls", CLASSES, ids=CLASS_IDS)
def test_special_methods_are_exactly_the_known_ones(cls):
    defined = {name for name in vars(cls) if name.startswith("__") and callable(vars(cls)[name])}
    assert defined == SPECIAL_METHODS


@pytest.mark.parametrize("cls", CLASSES, ids=CLASS_IDS)
def test_bytes_method_takes_no_argument(cls, secret):
    instance = instance_of(cls, secret)
    assert cls.__bytes__.__text_signature__ == "($self)"
    with pytest.raises(TypeError, match=rf"^{cls.__name__}.__bytes__\(\) takes 0 positional arguments"):
        instance.__bytes__(1)


def test_static_methods_take_no_receiver():
    for cls in CLASSES:
        for name in ("from_bytes", "from_json"):
            assert isinstance(inspect.getattr_static(cls, name), staticmethod)


@pytest.mark.parametrize("cls", CLASSES, ids=CLASS_IDS)
def test_class_text_signature_is_its_constructors(cls):
    assert cls.__text_signature__ == CONSTRUCTORS.get(cls)
    if cls in CONSTRUCTORS:
        assert str(inspect.signature(cls)) == CONSTRUCTORS[cls]


ARGUMENT_MISTAKES = [
    ("missing", lambda s, c: s.add(c), "SecretContext.add() missing 1 required positional argument: 'c2'"),
    (
        "both missing",
        lambda s, c: s.add(),
        "SecretContext.add() missing 2 required positional arguments: 'c1' and 'c2'",
    ),
    ("surplus", lambda s, c: s.add(c, c, c), "SecretContext.add() takes 2 positional arguments but 3 were given"),
    ("duplicate", lambda s, c: s.add(c, c1=c), "SecretContext.add() got multiple values for argument 'c1'"),
    ("unknown", lambda s, c: s.add(c, x=c), "SecretContext.add() got an unexpected keyword argument 'x'"),
    ("none expected", lambda s, c: s.as_json(c), "SecretContext.as_json() takes 0 positional arguments but 1 was given"),
    ("static", lambda s, c: bindings.Ciphertext.from_json(), "Ciphertext.from_json() missing 1 required"),
    ("constructor", lambda s, c: bindings.SecretContext(), "SecretContext.__new__() missing 1 required"),
]


@pytest.mark.parametrize("call, message", [m[1:] for m in ARGUMENT_MISTAKES], ids=[m[0] for m in ARGUMENT_MISTAKES])
def test_argument_mistakes_raise_type_error_naming_the_method(secret, call, message):
    with pytest.raises(TypeError) as raised:
        call(secret, secret.encrypt(1))
    assert str(raised.value).startswith(message)


def test_keyword_arguments_are_accepted(secret):
    total = secret.add(c2=secret.encrypt(2), c1=secret.encrypt(40))
    assert secret.decrypt_int(ciphertext=total) == 42
    assert bindings.SecretContext(security_bits=128).get_precision() == 2


def test_partial_decrypt_warning_reaches_python_logging(secret, caplog):
    with caplog.at_level(logging.WARNING, logger="talix"):
        secret.partial_decrypt(secret.encrypt(1))
    assert [(r.name, r.levelno, r.getMessage()) for r in caplog.records] == [
        ("talix.api.ziruv", logging.WARNING, "partial decryption is unsupported for now, returning same ciphertext")
    ]


def test_trace_records_arrive_at_level_five_when_enabled(secret, caplog):
    with caplog.at_level(5, logger="talix"):
        secret.add(secret.encrypt(1), secret.encrypt(2))
    assert caplog.records
    assert all(r.levelno == 5 and r.name.startswith("talix.") for r in caplog.records)


def test_trace_records_are_not_made_when_not_enabled(secret, caplog):
    with caplog.at_level(logging.WARNING, logger="talix"):
        secret.add(secret.encrypt(1), secret.encrypt(2))
    assert caplog.records == []


def test_top_logger_has_only_a_null_handler():
    handlers = logging.getLogger("talix").handlers
    assert [type(h) for h in handlers if not type(h).__name__.startswith("LogCapture")] == [logging.NullHandler]


def test_nothing_is_printed_by_default():
    script = (
        "import razozar\n"
        "s = razozar.small_glwe_bindings.SecretContext(128)\n"
        "s.partial_decrypt(s.add(s.encrypt(1), s.encrypt(2.5)))\n"
    )
    completed = subprocess.run([sys.executable, "-c", script], capture_output=True, text=True, check=True)
    assert (completed.stdout, completed.stderr) == ("", "")


def test_a_log_handler_cannot_change_a_context_in_the_middle_of_an_operation(fresh_secret):
    refused = []

    class Meddler(logging.Handler):
        def emit(self, record):
            try:
                fresh_secret.set_precision(9)
            except RuntimeError as error:
                refused.append(str(error))

    logger = logging.getLogger("talix")
    handler = Meddler(level=logging.WARNING)
    logger.addHandler(handler)
    try:
        fresh_secret.partial_decrypt(fresh_secret.encrypt(1))
    finally:
        logger.removeHandler(handler)
    assert refused == ["Already borrowed"]
    assert fresh_secret.get_precision() == 2
    fresh_secret.set_precision(9)
    assert fresh_secret.get_precision() == 9


def panic_exception_class():
    """The class of internal faults, found among BaseException's subclasses (it is no attribute)."""
    pending = [BaseException]
    while pending:
        cls = pending.pop()
        if cls.__module__ == "razozar" and cls.__name__ == "PanicException":
            return cls
        pending.extend(cls.__subclasses__())
    raise AssertionError("razozar.PanicException is not defined")


def test_panic_exception_is_not_caught_by_except_exception():
    panic = panic_exception_class()
    assert panic.__bases__ == (BaseException,)
    caught_by = None
    try:
        try:
            raise panic("an internal fault")
        except Exception:
            caught_by = "except Exception"
    except BaseException:
        caught_by = "except BaseException"
    assert caught_by == "except BaseException"
