"""Tests of razozar-stats, run from an environment where it is installed."""
