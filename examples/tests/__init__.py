"""Tests of the encrypted column statistics (examples/column_statistics)."""
