"""Column statistics of encrypted tables: keygen, encrypt, compute (on Dask), decrypt."""

from importlib.metadata import PackageNotFoundError, version

try:
    __version__ = version("razozar-stats")
except PackageNotFoundError:  # run from a source tree that was never installed
    __version__ = "0+unknown"
