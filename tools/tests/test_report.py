"""The study's Snakemake report (`snakemake ... --report report.html`): the
table of runs and every figure, each with the caption of its kind.

Snakemake 7.21 downloads the report page's scripts and license texts while it
writes the page; the test stands in for those downloads (this machine reaches
no web site) and checks what the workflow puts into the page."""
import json
import os
import re
import subprocess

import pytest

from conftest import REPO
from test_study import BIN, programs_with_options

SNAKEFILE = os.path.join(REPO, "workflow", "Snakefile")

STUDY = """
codes: {standard: {ncbi: 1}}
matrices: {benner: {workdir: [--similarity, BENNER74]}}
runs:
  - program: annealfit6s
    options: {ftol: 0.01, start: [1, 1, 1, 1, 1, 1], t: 1, m: 40, eta: 0.5}
    replicates: 2
  - program: driftscore
    replicates: 2
"""

# Runs Snakemake with every download answered by an empty text.
OFFLINE_SNAKEMAKE = """
import sys
import requests

class Empty:
    status_code = 200
    text = ""

requests.get = lambda *args, **kwargs: Empty()
import snakemake
sys.argv[0] = "snakemake"
snakemake.main()
"""

# What each figure's caption must say, by the figure's kind.
CAPTIONS = {
    "cost-per-pair": "best cost per counted pair",
    "gap": "relative gap of each run",
    "codons": "per-codon table",
    "scores": "copy-pair scores per matrix",
}


def page_variable(html, name):
    m = re.search(rf"var {name} = (.*?);\s*</script>", html, re.S)
    assert m, f"no {name} in the report"
    return json.loads(m.group(1))


@pytest.fixture(scope="module")
def report(tmp_path_factory):
    why = programs_with_options()
    if why:
        pytest.skip(why)
    base = tmp_path_factory.mktemp("report")
    (base / "study.yaml").write_text(STUDY)
    config = ["--config", "study=study.yaml", "out=out", f"bin={BIN}"]
    r = subprocess.run(["snakemake", "-s", SNAKEFILE, "--cores", "2", *config], cwd=base,
                       capture_output=True, text=True, stdin=subprocess.DEVNULL, timeout=600)
    assert r.returncode == 0, r.stderr[-3000:]
    r = subprocess.run(["/usr/bin/python3", "-c", OFFLINE_SNAKEMAKE, "-s", SNAKEFILE, *config,
                        "--report", "report.html"], cwd=base, capture_output=True, text=True,
                       stdin=subprocess.DEVNULL, timeout=600)
    assert r.returncode == 0, r.stderr[-3000:]
    assert "ERROR" not in r.stderr, r.stderr[-3000:]     # a caption docutils could not read
    return base, (base / "report.html").read_text()


def test_report_holds_the_runs_table_with_its_caption(report):
    base, html = report
    results = page_variable(html, "results")
    runs = results["out/runs.tsv"]
    assert "The table of runs" in runs["caption"]
    assert runs["data_uri"].startswith("data:text/tab-separated-values")
    assert "study.yaml" in page_variable(html, "workflow_desc")


def test_report_holds_every_figure_with_the_caption_of_its_kind(report):
    base, html = report
    results = page_variable(html, "results")
    figures = sorted(p.name for p in (base / "out" / "figures").glob("*.png"))
    assert figures == sorted(os.path.basename(k) for k in results if k.endswith(".png"))
    assert len(figures) == 4
    for name in figures:
        item = results[f"out/figures/{name}"]
        program, rest = name[:-len(".png")].split("-", 1)
        kind = next(k for k in CAPTIONS if rest == k or rest.startswith(k + "-"))
        assert item["data_uri"].startswith("data:image/png"), name
        assert CAPTIONS[kind] in " ".join(item["caption"].split()), name
        assert f"<tt class=\"docutils literal\">{program}</tt>" in item["caption"], name
