"""Checking a working directory before a long run (filled in below)."""


def register(sub) -> None:
    pass
