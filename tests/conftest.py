"""Shared fixtures: creating a secret context costs milliseconds, so one serves the whole session.

Tests that change a context's precision make their own (`fresh_secret`) so that the shared one
always encrypts floats at the default precision 2.
"""

import importlib.metadata
from pathlib import Path

import pytest

import razozar

bindings = razozar.small_glwe_bindings
# The stubs installed with the module, as a user's type checker reads them.
STUBS = Path(importlib.metadata.distribution("razozar").locate_file("razozar-stubs"))

# The first CRT basis prime of the 128-bit level; integers live modulo P1, centred.
P1 = 2**2048 + 2**217 + 2935
HALF_P1 = P1 // 2


@pytest.fixture(scope="session")
def secret():
    return bindings.SecretContext(128)


@pytest.fixture(scope="session")
def public(secret):
    return secret.as_public()


@pytest.fixture
def fresh_secret():
    return bindings.SecretContext(128)
