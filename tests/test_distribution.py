"""The installed distribution: its licence and those of the libraries a wheel bundles travel with it."""

import importlib.metadata

import pytest

# Every install carries these in .dist-info/licenses/: the project's own licence, and for GMP and
# simdjson (copied into the wheel by auditwheel) Debian's copyright file and the licence texts it names.
LICENCE_FILES = [
    ("LICENSE", "Apache License\n                           Version 2.0"),
    ("licenses/gmp/copyright", "License: GPL-2+ or LGPL-3+"),
    ("licenses/gmp/LGPL-3", "GNU LESSER GENERAL PUBLIC LICENSE\n                       Version 3"),
    ("licenses/gmp/GPL-2", "GNU GENERAL PUBLIC LICENSE\n                       Version 2"),
    ("licenses/gmp/GPL-3", "GNU GENERAL PUBLIC LICENSE\n                       Version 3"),
    ("licenses/simdjson/copyright", "License: Apache-2.0"),
    ("licenses/simdjson/Apache-2.0", "Apache License\n                           Version 2.0"),
]


def installed_licence_files():
    distribution = importlib.metadata.distribution("razozar")
    return {
        str(file).split(".dist-info/licenses/", 1)[1]: file
        for file in distribution.files or []
        if ".dist-info/licenses/" in str(file)
    }


@pytest.mark.parametrize(("name", "heading"), LICENCE_FILES, ids=[name for name, _ in LICENCE_FILES])
def test_installed_distribution_carries_the_licence_text(name, heading):
    files = installed_licence_files()
    assert name in files, sorted(files)
    assert heading in files[name].read_text(encoding="utf-8")


def test_metadata_names_the_licence_and_its_files():
    metadata = importlib.metadata.metadata("razozar")
    assert metadata["License-Expression"] == "Apache-2.0"
    assert sorted(metadata.get_all("License-File")) == sorted(name for name, _ in LICENCE_FILES)
    assert not [c for c in metadata.get_all("Classifier") if c.startswith("License ::")]
