import subprocess

from conftest import REPO


def test_launcher_without_command_prints_usage_and_fails():
    r = subprocess.run([f"{REPO}/scripts/bitfit"], capture_output=True, text=True)
    assert r.returncode == 2
    assert "usage: bitfit" in r.stderr
