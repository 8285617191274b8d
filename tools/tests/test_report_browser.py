"""The study report as a reader sees it: made without web access by
scripts/offline-report from the cache of scripts/setup-report.sh, opened in
headless Chromium. A probe added to a copy of the page records every script
error from the first script on, then goes through the report's own menu: each
category and group, each result's view and information buttons; what the page
shows comes back in the DOM after load."""
import html
import json
import os
import re
import shutil
import struct
import subprocess
import tempfile

import pytest

from conftest import REPO
from test_report import CAPTIONS, SNAKEFILE, STUDY, page_variable
from test_study import BIN, programs_with_options

CHROMIUM = "/usr/bin/chromium"
SETUP = os.path.join(REPO, "scripts", "setup-report.sh")
OFFLINE_REPORT = os.path.join(REPO, "scripts", "offline-report")

# First script of the page: keeps every error of the scripts after it.
ERROR_PROBE = """<script>
window.probeErrors = [];
addEventListener("error", ev => probeErrors.push(String(ev.message)));
addEventListener("unhandledrejection", ev => probeErrors.push("unhandled rejection: " + ev.reason));
const probeConsoleError = console.error;
console.error = function (...args) { probeErrors.push(args.join(" ")); probeConsoleError.apply(console, args); };
</script>"""

# Last script of the page: clicks through the menu and writes what it saw into
# <pre id="probe"> as JSON.
MENU_PROBE = """<script>
(async function () {
  const pause = () => new Promise(done => setTimeout(done, 50));
  const seen = {ready: typeof app !== "undefined", done: false, results: {}, errors: probeErrors};
  const out = document.createElement("pre");
  out.id = "probe";
  document.body.appendChild(out);
  const write = () => { out.textContent = JSON.stringify(seen); };
  write();
  const shown = () => [...document.querySelectorAll("img")].filter(img => !img.closest("nav"));
  try {
    for (const category of Object.keys(categories)) {
      for (const subcategory of Object.keys(categories[category])) {
        app.setView({navbarMode: "subcategory", category: category, subcategory: subcategory});
        await pause();
        const rows = [...document.querySelectorAll("nav table tbody tr")];
        for (const name of rows.map(row => row.cells[0].textContent)) {
          const find = () => [...document.querySelectorAll("nav table tbody tr")]
              .find(row => row.cells[0].textContent === name);
          const item = {category: category, subcategory: subcategory};
          const view = find().querySelector('a[iconname="eye"]');
          const href = view.getAttribute("href");
          if (href.startsWith("data:")) {
            item.download = atob(href.slice(href.indexOf(",") + 1));
          } else {
            view.click();
            await pause();
            const img = shown().pop();
            for (let wait = 0; img && !img.complete && wait < 100; ++wait) await pause();
            if (img) item.image = [img.naturalWidth, img.naturalHeight];
          }
          find().querySelector('a[iconname="information-circle"]').click();
          await pause();
          item.info = document.querySelector("nav").innerText;
          seen.results[name] = item;
          write();
          app.setView({navbarMode: "subcategory", category: category, subcategory: subcategory});
          await pause();
        }
      }
    }
  } catch (err) {
    probeErrors.push("probe: " + err);
  }
  seen.done = true;
  write();
})();
</script>"""



def report_cache():
    return os.environ.get("BITFIT_REPORT_CACHE") or os.path.join(
        os.environ.get("XDG_CACHE_HOME") or os.path.expanduser("~/.cache"), "bitfit-report")


def without_react_dom(page):
    """The page as made when the cache's copy of react-dom is empty."""
    path = os.path.join(report_cache(), "npm/node_modules/react-dom/umd/react-dom.production.min.js")
    with open(path, encoding="utf-8") as f:
        library = f.read()
    assert library in page
    return page.replace(library, "")


# A page made as it should be, and faults its scripts may have: what the page
# is made into, and what the error must say.
BREAKAGES = {
    "as made": (lambda page: page, None),
    "a script that throws": (lambda page: page.replace(
        "</head>", "<script>throw new Error('broken on purpose');</script></head>", 1),
        "broken on purpose"),
    "react-dom left out": (without_react_dom, "ReactDOM is not defined"),
}


def chromium_args(profile):
    return [CHROMIUM, "--headless", "--no-sandbox", "--disable-gpu", "--disable-quic",
            "--no-first-run", "--disable-background-networking", "--disable-component-update",
            "--disable-sync", f"--user-data-dir={profile}", "--virtual-time-budget=30000"]


def probe_copy(report_html):
    """The report with the probes around its own scripts."""
    page = report_html.replace("<head>", "<head>" + ERROR_PROBE, 1)
    end = page.rindex("</body>")
    return page[:end] + MENU_PROBE + page[end:]


def open_in_chromium(path):
    """What the probe saw, and Chromium's log of the page's console."""
    with tempfile.TemporaryDirectory() as profile:
        r = subprocess.run([*chromium_args(profile), "--enable-logging=stderr", "--v=0",
                            "--dump-dom", f"file://{path}"], capture_output=True, text=True,
                           stdin=subprocess.DEVNULL, timeout=300)
    m = re.search(r'<pre id="probe">(.*?)</pre>', r.stdout, re.S)
    assert m, f"the probe wrote nothing; chromium said: {r.stderr[-2000:]}"
    seen = json.loads(html.unescape(m.group(1)))
    assert seen["done"], f"the probe stopped after {sorted(seen['results'])}: {seen['errors']}"
    return seen, r.stderr


def png_size(path):
    with open(path, "rb") as f:
        head = f.read(24)
    assert head[:8] == b"\x89PNG\r\n\x1a\n", path
    return list(struct.unpack(">II", head[16:24]))


def cannot_run():
    why = programs_with_options()
    if why:
        return why
    if not os.access(CHROMIUM, os.X_OK):
        return "chromium is not installed (scripts/setup.sh installs it)"
    if shutil.which("npm") is None and not os.environ.get("BITFIT_REPORT_CACHE"):
        return "npm is not installed, and no BITFIT_REPORT_CACHE is given"
    return None


@pytest.fixture(scope="module")
def report(tmp_path_factory):
    why = cannot_run()
    if why:
        pytest.skip(why)
    r = subprocess.run(["bash", SETUP], capture_output=True, text=True,
                       stdin=subprocess.DEVNULL, timeout=900)
    if r.returncode != 0:
        pytest.skip(f"the report cache cannot be filled from npm: {r.stderr.strip()[-500:]}")
    base = tmp_path_factory.mktemp("browser")
    (base / "study.yaml").write_text(STUDY)
    config = ["--config", "study=study.yaml", "out=out", f"bin={BIN}"]
    r = subprocess.run(["snakemake", "-s", SNAKEFILE, "--cores", "2", *config], cwd=base,
                       capture_output=True, text=True, stdin=subprocess.DEVNULL, timeout=600)
    assert r.returncode == 0, r.stderr[-3000:]
    r = subprocess.run([OFFLINE_REPORT, "-s", SNAKEFILE, *config, "--report", "report.html"],
                       cwd=base, capture_output=True, text=True, stdin=subprocess.DEVNULL,
                       timeout=600)
    assert r.returncode == 0, r.stderr[-3000:]
    return base, (base / "report.html").read_text()


@pytest.mark.parametrize("case", BREAKAGES)
def test_script_errors_of_the_page_are_caught(report, case):
    base, page = report
    make, error = BREAKAGES[case]
    path = base / f"probe-{case.replace(' ', '-')}.html"
    path.write_text(probe_copy(make(page)))
    seen, log = open_in_chromium(path)
    if error is None:
        assert seen["ready"] and seen["errors"] == [], seen["errors"]
        assert "Uncaught" not in log and "ERROR:CONSOLE" not in log, log[-2000:]
    else:
        assert any(error in e for e in seen["errors"]), seen["errors"]


@pytest.fixture(scope="module")
def shown(report):
    base, page = report
    path = base / "probe.html"
    path.write_text(probe_copy(page))
    seen, _ = open_in_chromium(path)
    assert seen["errors"] == [], seen["errors"]
    return base, seen["results"]


def test_runs_table_is_in_the_page_with_its_caption(shown):
    base, results = shown
    runs = results["out/runs.tsv"]
    assert runs["category"] == "Runs"
    assert runs["download"] == (base / "out" / "runs.tsv").read_text()
    assert "The table of runs" in runs["info"]


def test_every_figure_is_rendered_at_its_size_with_its_caption(shown):
    base, results = shown
    figures = sorted(p.name for p in (base / "out" / "figures").glob("*.png"))
    assert len(figures) == 4
    assert sorted(os.path.basename(k) for k in results if k.endswith(".png")) == figures
    for name in figures:
        item = results[f"out/figures/{name}"]
        program, rest = name[:-len(".png")].split("-", 1)
        kind = next(k for k in CAPTIONS if rest == k or rest.startswith(k + "-"))
        assert item["category"] == "Figures" and item["subcategory"] == program, name
        assert item["image"] == png_size(base / "out" / "figures" / name), name
        assert CAPTIONS[kind] in " ".join(item["info"].split()), name


# Each package the page names -> the file its licence text must be.
LICENCES = {
    "snakemake": "/usr/share/doc/snakemake/copyright",
    "pygments": "/usr/share/doc/python3-pygments/copyright",
    **{name: f"npm/node_modules/{name}/LICENSE"
       for name in ("tailwindcss", "react", "vega", "vega-lite", "vega-embed", "heroicons")},
}


def test_licence_texts_are_the_packages_own(report):
    base, page = report
    packages = page_variable(page, "packages")
    assert sorted(packages) == sorted(LICENCES)
    for name, path in LICENCES.items():
        with open(os.path.join(report_cache(), path), encoding="utf-8") as f:
            assert packages[name]["license"] == f.read(), name


def test_offline_report_without_the_cache_says_so_in_one_line(tmp_path):
    env = dict(os.environ, BITFIT_REPORT_CACHE=str(tmp_path / "none"))
    r = subprocess.run([OFFLINE_REPORT, "-s", SNAKEFILE, "--report", "report.html"], cwd=tmp_path,
                       env=env, capture_output=True, text=True, stdin=subprocess.DEVNULL,
                       timeout=60)
    assert r.returncode == 2
    assert r.stderr == (f"offline-report: {tmp_path / 'none' / 'tailwind.js'}: not there; "
                        "expected the cache filled by scripts/setup-report.sh\n")
    assert not (tmp_path / "report.html").exists()
