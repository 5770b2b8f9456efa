"""Statistics of encrypted table columns: encrypt, compute on Dask, decrypt; or a demo of all three.

    python3 examples/encrypted_statistics.py demo
    python3 examples/encrypted_statistics.py encrypt TABLE --columns a,b --group-keys k --secret-context KEY
    python3 examples/encrypted_statistics.py compute TABLE.encrypted.parquet
    python3 examples/encrypted_statistics.py decrypt TABLE.results.json --secret-context KEY --check TABLE

Run with --help, or STEP --help, for every option. The code lives in column_statistics/.
"""

import sys

from column_statistics.cli import main

if __name__ == "__main__":
    sys.exit(main())
