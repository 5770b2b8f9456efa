"""The Python side of the test command, one nox session per step and interpreter.

    .venv/bin/nox            every default session, in order: the sdist, a wheel per interpreter,
                             the suite against each wheel, the sdist installed by pip, the public
                             int API build, the type stubs
    .venv/bin/nox -l         the sessions; `-s NAME` runs one (for example `-s tests-3.12`)

scripts/wheel.sh and scripts/test.sh run it; scripts/setup.sh installs nox into .venv.
"""

import glob
import os
import pathlib
import re
import shutil
import subprocess
import sys
import tarfile
import tempfile

import nox

ROOT = pathlib.Path(__file__).resolve().parent
PYPROJECT = (ROOT / "pyproject.toml").read_text()
# Every version pyproject.toml's classifiers name is built and tested.
SUPPORTED_PYTHONS = re.findall(r'^    "Programming Language :: Python :: (3\.\d+)",$', PYPROJECT, re.MULTILINE)
VERSION = re.search(r'^version = "([^"]+)"$', PYPROJECT, re.MULTILINE)[1]
DIST = ROOT / "dist"
WORK = ROOT / "build" / "wheel"
SDIST = DIST / f"razozar-{VERSION}.tar.gz"
# Unpacked inside the repository rather than a temporary directory, so that the compiler cache
# (whose base directory is the repository) serves the same sources again.
UNPACKED_SDIST = WORK / f"razozar-{VERSION}"

# The interpreter whose pip installs the sdist as a user's `pip install` would.
SDIST_PYTHON = "3.12"
# Interpreters after the last supported one convert ints through the public API; that path is
# tested on the last supported one.
NEWEST_PYTHON = SUPPORTED_PYTHONS[-1]
# The interpreter nox runs on (.venv's): the type check runs there, as the developer's tools do.
NOX_PYTHON = "%d.%d" % sys.version_info[:2]

nox.options.default_venv_backend = "venv"
nox.options.sessions = ["sdist", "wheel", "tests", "sdist_install", "public_int_api", "types"]


def find_interpreter(version):
    """The real path of a CPython of this minor version that can build extensions, or None.

    Looks on PATH first, then where interpreters off PATH live: pyenv's versions (its shims only run
    the active version), uv's, /usr/local and manylinux's /opt/python.
    """
    tag = version.replace(".", "")
    home = pathlib.Path.home()
    pyenv_root = os.environ.get("PYENV_ROOT", str(home / ".pyenv"))
    candidates = [shutil.which(f"python{version}")]
    for pattern in (
        f"{pyenv_root}/versions/{version}.*/bin/python{version}",
        f"{home}/.local/share/uv/python/cpython-{version}.*/bin/python{version}",
        f"/usr/local/bin/python{version}",
        f"/usr/bin/python{version}",
        f"/opt/python/cp{tag}-cp{tag}/bin/python{version}",
    ):
        candidates += sorted(glob.glob(pattern), reverse=True)
    probe = (
        "import os, platform, sys, sysconfig\n"
        f"ok = platform.python_implementation() == 'CPython' and sys.version_info[:2] == {tuple(map(int, version.split('.')))}\n"
        "ok = ok and os.path.exists(os.path.join(sysconfig.get_paths()['include'], 'Python.h'))\n"
        "print(os.path.realpath(sys.executable)) if ok else sys.exit(1)\n"
    )
    for candidate in filter(None, candidates):
        found = subprocess.run([candidate, "-c", probe], capture_output=True, text=True)
        if found.returncode == 0:
            return found.stdout.strip()
    return None


def expose_interpreters():
    """Links each supported interpreter found as pythonX.Y in one folder put first on PATH, where nox looks."""
    folder = ROOT / "build" / "interpreters"
    shutil.rmtree(folder, ignore_errors=True)
    folder.mkdir(parents=True)
    for version in SUPPORTED_PYTHONS:
        interpreter = find_interpreter(version)
        if interpreter:
            (folder / f"python{version}").symlink_to(interpreter)
    os.environ["PATH"] = f"{folder}{os.pathsep}{os.environ['PATH']}"


def use_build_environment():
    """Every compilation runs as scripts/build-env.sh says (two jobs, the compiler cache)."""
    listed = subprocess.run(
        ["bash", "-c", "source scripts/build-env.sh && env -0"], cwd=ROOT, capture_output=True, check=True
    ).stdout
    os.environ.update(line.split("=", 1) for line in listed.decode().split("\0") if "=" in line)


expose_interpreters()
use_build_environment()


def wheel_of(session):
    tag = "cp" + session.python.replace(".", "")
    wheels = glob.glob(str(DIST / f"razozar-{VERSION}-{tag}-{tag}-manylinux_*.whl"))
    if len(wheels) != 1:
        session.error(f"expected one {tag} wheel in {DIST}, found {wheels}: run `nox -s sdist wheel-{session.python}`")
    return pathlib.Path(wheels[0])


def run_suite_outside_the_tree(session):
    """The Python suite against the installed module, from a copy of tests/ (beside docs/ and the
    README, whose worked examples and lists it checks) outside the source tree, so that nothing in
    the tree is imported."""
    with tempfile.TemporaryDirectory() as copy:
        for folder in ("tests", "docs"):
            shutil.copytree(ROOT / folder, pathlib.Path(copy) / folder)
        shutil.copy(ROOT / "README.md", copy)
        with session.chdir(pathlib.Path(copy) / "tests"):
            session.run("python", "-m", "pytest", "-q", "-p", "no:cacheprovider", ".")


@nox.session(reuse_venv=True)
def sdist(session):
    """The sdist, in dist/, and unpacked in build/wheel/ for the wheels to be built from."""
    session.install("-r", "scripts/requirements-wheel.txt")
    shutil.rmtree(WORK, ignore_errors=True)
    WORK.mkdir(parents=True)
    DIST.mkdir(exist_ok=True)
    for old in DIST.glob("razozar-*"):
        old.unlink()
    session.run("python", "-m", "build", "--sdist", "--outdir", DIST, ROOT)
    with tarfile.open(SDIST) as archive:
        archive.extractall(WORK, filter="data")


@nox.session(python=SUPPORTED_PYTHONS, reuse_venv=True)
def wheel(session):
    """The interpreter's wheel, built from the unpacked sdist as `python -m build` does, then
    repaired by auditwheel (GMP and simdjson copied in, the widest manylinux tag its symbols allow)
    into dist/; `auditwheel show` must find nothing it needs outside that tag's policy."""
    if not UNPACKED_SDIST.is_dir():
        session.error(f"no unpacked sdist in {UNPACKED_SDIST}: run `nox -s sdist` first")
    session.install("-r", "scripts/requirements-wheel.txt")
    built = WORK / f"linux-{session.python}"
    shutil.rmtree(built, ignore_errors=True)
    session.run("python", "-m", "build", "--wheel", "--outdir", built, UNPACKED_SDIST)
    (linux_wheel,) = built.glob("*.whl")
    session.run("auditwheel", "repair", "--wheel-dir", DIST, linux_wheel)
    repaired = wheel_of(session)
    tag = repaired.stem.rsplit("-", 1)[1]
    shown = " ".join(session.run("auditwheel", "show", repaired, silent=True).split())
    if f'consistent with the following platform tag: "{tag}"' not in shown or "external shared libraries are required" in shown:
        session.error(f"auditwheel show: {repaired.name} needs more than its tag {tag} allows: {shown}")
    session.log(f"{repaired.name}: consistent with {tag}, nothing needed outside its policy")


@nox.session(python=SUPPORTED_PYTHONS)
def tests(session):
    """The Python suite against the interpreter's wheel from dist/, installed with --no-index into
    a fresh environment."""
    repaired = wheel_of(session)
    session.install("-r", "scripts/requirements-test.txt")
    session.install("--no-index", repaired)
    with session.chdir(tempfile.gettempdir()):
        session.run("python", ROOT / "scripts" / "check_bundled_libraries.py")
    run_suite_outside_the_tree(session)
    session.log(f"tested {repaired.name}")


@nox.session(python=SDIST_PYTHON)
def sdist_install(session):
    """The sdist installed by a plain `pip install` (pip fetches the build requirements), then the suite."""
    if not SDIST.is_file():
        session.error(f"no {SDIST.name} in {DIST}: run `nox -s sdist` first")
    session.install("-r", "scripts/requirements-test.txt")
    # pip builds in a temporary directory of a new name each time: seen from that directory's parent
    # the compiler commands are the same, so the compiler cache serves the next build.
    session.install(SDIST, env={"CCACHE_BASEDIR": os.path.realpath(tempfile.gettempdir())})
    run_suite_outside_the_tree(session)
    session.log(f"tested {SDIST.name}")


@nox.session(python=NEWEST_PYTHON)
def public_int_api(session):
    """The suite against the module built from the tree with the int conversion of interpreters
    after the last supported one (CMake preset public-int-api)."""
    session.install("-r", "scripts/requirements-test.txt")
    session.install(
        "--config-settings=cmake.args=--preset=public-int-api",
        f"--config-settings=build-dir=build/public-int-api-{session.python}",
        ".",
    )
    run_suite_outside_the_tree(session)


@nox.session(python=NOX_PYTHON, reuse_venv=True)
def types(session):
    """The type stubs against the wheel of nox's own interpreter (mypy's stubtest), and the
    examples and razozar-stats under mypy --strict (scripts/check_types.sh)."""
    session.install("-r", "scripts/requirements-types.txt")
    session.install("--no-index", "--force-reinstall", wheel_of(session))
    session.install("--no-deps", "./razozar-stats")  # its tests import it, and mypy checks them
    session.run("bash", "scripts/check_types.sh", pathlib.Path(session.bin) / "python", external=True)


@nox.session(python=False)
@nox.parametrize("version", SUPPORTED_PYTHONS)
def int_conversion_bench(session, version):
    """Times the int conversion of a 2048-bit integer, both ways (benchmarks/bench_int_conversion.py,
    whose options follow `--`); `-- --public-int-api` times the path of interpreters after the last
    supported one instead, on that one only. Each interpreter gets a Release build of the conversion
    alone (CMake preset int-conversion-bench)."""
    arguments = list(session.posargs)
    preset = "int-conversion-bench"
    if "--public-int-api" in arguments:
        arguments.remove("--public-int-api")
        if version != NEWEST_PYTHON:
            session.skip(f"the public int API path is timed on {NEWEST_PYTHON}")
        preset += "-public-int-api"
    interpreter = shutil.which(f"python{version}")
    if interpreter is None:
        session.skip(f"Python {version}: absent")
    env = {"RAZOZAR_PYTHON": interpreter, "RAZOZAR_PYTHON_VERSION": version}
    session.run("cmake", "--preset", preset, env=env, silent=True)
    session.run("cmake", "--build", "--preset", preset, env=env, silent=True)
    module_dir = ROOT / "build" / preset / version / "bindings"
    session.run(interpreter, "benchmarks/bench_int_conversion.py", module_dir, *arguments)
