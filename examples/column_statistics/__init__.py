"""Statistics of encrypted table columns, computed by a party that never holds the secret context.

Three steps, each a subcommand of examples/encrypted_statistics.py:

- encrypt (the owner): reads a CSV or Parquet table, encrypts the chosen numeric columns and writes
  a Parquet file in which each of them is a binary column of ciphertexts; group-key columns stay in
  clear. The public context is written beside it.
- compute (the computing party): reads that Parquet file by row groups on a Dask cluster and
  computes, per encrypted column, the count, the sum, the sum of squares, the mean and the sums per
  group, as a tree reduction of partial results. It writes the encrypted results to one JSON file.
- decrypt (the owner): decrypts the results, prints them, and can check them against the clear
  computation on the original table.

The module `demo` chains the three on a synthetic table.
"""
