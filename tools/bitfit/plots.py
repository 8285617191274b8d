"""Figures of a study (PNG and SVG): cost per counted pair per code x matrix,
the relative gap of the best cost to the proven optimum per code x matrix,
the per-codon table of a fit report as a 16 x 4 heat map, driftscore score
distributions per matrix, annealtune's best cost over its grid. Each is drawn
from one results file by `bitfit plot KIND FILE`; `bitfit plot study OUT`
draws every figure of a study beside its runs.tsv."""
from __future__ import annotations

import math
import os
import statistics
import sys
from dataclasses import dataclass

from bitfit import results
from bitfit.inputs import numbered_lines, shown

BASES = "TCAG"
FORMATS = ("png", "svg")
PNG_DPI = 150


def _pyplot():
    import matplotlib
    matplotlib.use("Agg")
    matplotlib.rcParams["svg.fonttype"] = "none"
    import matplotlib.pyplot as plt
    return plt


def _save(fig, prefix: str, dpi: int = PNG_DPI) -> list[str]:
    os.makedirs(os.path.dirname(os.path.abspath(prefix)), exist_ok=True)
    out = []
    for ext in FORMATS:
        path = f"{prefix}.{ext}"
        fig.savefig(path, dpi=dpi if ext == "png" else None, bbox_inches="tight")
        out.append(path)
    _pyplot().close(fig)
    return out


def _empty(title: str, prefix: str, why: str) -> list[str]:
    plt = _pyplot()
    fig, ax = plt.subplots(figsize=(5, 2))
    ax.set_axis_off()
    ax.set_title(title)
    ax.text(0.5, 0.5, why, ha="center", va="center")
    return _save(fig, prefix)


def _load(path: str, kind: str) -> results.Table:
    """A TSV written by the tool, or the program's own file read by kind."""
    first = next(iter(numbered_lines(path)), (0, ""))[1]
    if "\t" in first:
        return results.read_tsv(path)
    return results.read_kind(kind, path)


# ---------------------------------------------------------------------------
# A column of runs.tsv per code x matrix, per program: cost per counted pair,
# relative gap to the optimum.

@dataclass(frozen=True)
class Measure:
    column: str       # column of runs.tsv
    title: str        # what the figure shows, after the program's name
    label: str        # colour bar
    digits: str       # format of the values written in the cells


COST = Measure("cost_per_pair", "best cost per counted pair", "cost per counted pair", ".4g")
GAP = Measure("gap", "relative gap of the best cost to the proven optimum",
              "(best cost - optimum) / optimum", ".3g")


def measure_heatmaps(runs: results.Table, prefix_of, measure: Measure = COST) -> list[str]:
    """One figure per program of runs.tsv that has the measure: its median over
    the replicates of each code x matrix, and the replicates' spread (max - min)."""
    rows = runs.dicts()
    if measure.column not in runs.columns:
        return []
    programs = []
    for r in rows:
        if r["program"] not in programs and _number(r[measure.column]) is not None:
            programs.append(r["program"])
    written = []
    for program in programs:
        written += measure_heatmap(rows, program, prefix_of(program), measure)
    return written


def _number(v):
    if isinstance(v, (int, float)) and not (isinstance(v, float) and math.isnan(v)):
        return float(v)
    return None


def measure_heatmap(rows: list[dict], program: str, prefix: str, measure: Measure = COST) -> list[str]:
    plt = _pyplot()
    mine = [r for r in rows if r["program"] == program]
    codes = list(dict.fromkeys(str(r["code"]) for r in mine))
    matrices = list(dict.fromkeys(str(r["matrix"]) for r in mine))
    cells: dict[tuple[str, str], list[float]] = {}
    for r in mine:
        v = _number(r.get(measure.column))
        if v is not None and not math.isinf(v):
            cells.setdefault((str(r["code"]), str(r["matrix"])), []).append(v)
    title = f"{program}: {measure.title}"
    if not cells:
        return _empty(title, prefix, "no successful run")
    med = [[statistics.median(cells[(c, m)]) if (c, m) in cells else math.nan
            for m in matrices] for c in codes]
    spread = [[(max(cells[(c, m)]) - min(cells[(c, m)])) if (c, m) in cells else math.nan
               for m in matrices] for c in codes]
    counts = [[len(cells.get((c, m), [])) for m in matrices] for c in codes]
    # One column of panels per matrix, each with its own colour scale: the
    # matrices' values are in units of their own.
    fig, axes = plt.subplots(2, len(matrices), figsize=(1.5 + 2.6 * len(matrices),
                                                        2.4 + 1.2 * len(codes)),
                             squeeze=False, layout="constrained")
    rows = [(med, "median over replicates", "viridis"),
            (spread, "spread (max - min) over replicates", "magma")]
    for k, (data, label, cmap) in enumerate(rows):
        for j, m in enumerate(matrices):
            ax = axes[k][j]
            column = [[data[i][j]] for i in range(len(codes))]
            im = ax.imshow(column, cmap=cmap, aspect="auto")
            ax.set_xticks([0], [m])
            ax.set_yticks(range(len(codes)), codes if j == 0 else [""] * len(codes))
            if j == 0:
                ax.set_ylabel(f"genetic code\n{label}", fontsize=9)
            for i in range(len(codes)):
                if not math.isnan(column[i][0]):
                    ax.text(0, i, f"{column[i][0]:{measure.digits}}\n(n={counts[i][j]})",
                            ha="center", va="center", fontsize=8, color=_ink(im, column[i][0]))
            fig.colorbar(im, ax=ax, label=measure.label if j == len(matrices) - 1 else None)
    fig.suptitle(f"{title}\n(one colour scale per matrix)")
    return _save(fig, prefix)


def _ink(im, value) -> str:
    """Black on the light end of a colour map, white on the dark end."""
    r, g, b, _ = im.cmap(im.norm(value))
    return "black" if 0.299 * r + 0.587 * g + 0.114 * b > 0.5 else "white"


# ---------------------------------------------------------------------------
# The per-codon table of one fit report, laid out like the report.

def codon_heatmap(codons: results.Table, prefix: str, report: int | None = None,
                  title: str = "", stops: set[str] = frozenset(), scale: float = 1.0,
                  label: str = "per-codon figure of the report") -> list[str]:
    """The 16 x 4 per-codon table; stop codons (of the run's code) are masked
    and labelled, every other value is multiplied by `scale`."""
    import numpy
    plt = _pyplot()
    rows = codons.dicts()
    chosen = report if report is not None else (rows[0]["report"] if rows else None)
    values = {r["codon"]: float(r["value"]) for r in rows if r["report"] == chosen}
    if len(values) != 64:
        return _empty(title or "per-codon figures", prefix, "no fit report")
    # Rows: first base (blocks) then third base; columns: second base.
    order = [[BASES[first] + BASES[second] + BASES[third] for second in range(4)]
             for first in range(4) for third in range(4)]
    grid = numpy.ma.masked_array(
        [[values[c] * scale for c in row] for row in order],
        mask=[[c in stops for c in row] for row in order])
    fig, ax = plt.subplots(figsize=(5.2, 7.2))
    cmap = plt.get_cmap("viridis").copy()
    cmap.set_bad("lightgrey")
    im = ax.imshow(grid, cmap=cmap, aspect="auto")
    ax.set_xticks(range(4), list(BASES))
    ax.xaxis.tick_top()
    ax.xaxis.set_label_position("top")
    ax.set_xlabel("second base")
    ax.set_yticks(range(16), [f"{BASES[f]} . {BASES[t]}" for f in range(4) for t in range(4)],
                  fontsize=8)
    ax.set_ylabel("first base . third base")
    for b in range(1, 4):
        ax.axhline(4 * b - 0.5, color="white", linewidth=2)
    for i in range(16):
        for j in range(4):
            if order[i][j] in stops:
                ax.text(j, i, "stop", ha="center", va="center", fontsize=7, color="black")
            else:
                ax.text(j, i, f"{grid[i][j]:.4f}", ha="center", va="center", fontsize=7,
                        color=_ink(im, grid[i][j]))
    fig.colorbar(im, ax=ax, label=label)
    ax.set_title(title or f"per-codon figures of report {chosen}", fontsize=9, pad=28)
    return _save(fig, prefix)


def codon_measure(pair_set: str | None, stops: set[str]) -> tuple[float, str]:
    """(scale, colour bar label) of the per-codon figures of a cost form. The
    sense forms divide each codon's summed differences by 61 whatever the code:
    scaled by 61 / (sense codons) they are the mean over the codon's sense
    partners. The other forms divide by 64, the mean over all 64 partner codons
    with the uncounted ones as 0, for every code."""
    if pair_set == "sense":
        sense = 64 - len(stops)
        return 61 / sense, f"mean absolute pair difference over the {sense} sense partners"
    return 1.0, "summed absolute pair differences / 64 (all partner codons)"


# ---------------------------------------------------------------------------
# driftscore: score distributions per matrix across seeds.

def drift_distributions(drift: results.Table, prefix: str, title: str = "") -> list[str]:
    """One panel per code x matrix of the study (one panel for a program's own
    file): per matrix file of the run, a box of the copy-pair scores per seed."""
    from bitfit.workfiles import MATRIX_BY_NAME
    plt = _pyplot()
    rows = drift.dicts()
    file_col = "matrix_file" if "matrix_file" in drift.columns else "matrix"
    seed_col = "seed" if "seed" in drift.columns else ("replicate" if "replicate" in drift.columns else None)
    keyed = file_col == "matrix_file" and "code" in drift.columns
    panels = list(dict.fromkeys((str(r["code"]), str(r["matrix"])) if keyed else ("", "")
                                for r in rows))
    if not rows:
        return _empty(title or "driftscore", prefix, "no scores")
    files = list(dict.fromkeys(str(r[file_col]) for r in rows))
    seeds = list(dict.fromkeys(r[seed_col] for r in rows)) if seed_col else [""]
    ncol = min(2, len(panels))
    nrow = math.ceil(len(panels) / ncol)
    width = max(6.0, 0.35 * len(files) * (len(seeds) + 1))
    fig, axes = plt.subplots(nrow, ncol, figsize=(width * ncol, 4.2 * nrow), squeeze=False,
                             layout="constrained")
    colours = plt.get_cmap("tab10")
    for k, (code, matrix) in enumerate(panels):
        ax = axes[k // ncol][k % ncol]
        mine = [r for r in rows if not keyed or (str(r["code"]), str(r["matrix"])) == (code, matrix)]
        for si, s in enumerate(seeds):
            data, positions = [], []
            for fi, f in enumerate(files):
                scores = [float(r["score"]) for r in mine if str(r[file_col]) == f
                          and (not seed_col or r[seed_col] == s)]
                if scores:
                    data.append(scores)
                    positions.append(fi * (len(seeds) + 1) + si)
            if data:
                box = ax.boxplot(data, positions=positions, widths=0.8, patch_artist=True,
                                 manage_ticks=False)
                for patch in box["boxes"]:
                    patch.set_facecolor(colours(si % 10))
                ax.plot([], [], color=colours(si % 10), linewidth=6,
                        label=f"{seed_col} {s}" if seed_col else "scores")
        centre = (len(seeds) - 1) / 2
        labels = []
        for f in files:
            kind = MATRIX_BY_NAME.get(f + ".dat") or MATRIX_BY_NAME.get(f)
            labels.append(f"{f}\n({kind.kind})" if kind else f)
        ax.set_xticks([fi * (len(seeds) + 1) + centre for fi in range(len(files))], labels,
                      rotation=30, ha="right", fontsize=7)
        ax.set_title(f"{code} x {matrix}" if keyed else "copy-pair scores", fontsize=9)
        ax.set_ylabel("score of a copy pair\n(sum of the matrix file's values)", fontsize=8)
        ax.legend(fontsize=7, loc="best")
    for k in range(len(panels), nrow * ncol):
        axes[k // ncol][k % ncol].set_axis_off()
    fig.suptitle(title or "driftscore: scores of the 190 copy pairs per matrix file")
    return _save(fig, prefix)


# ---------------------------------------------------------------------------
# annealtune: best cost over t, m and eta.

def tune_grid(tune: results.Table, prefix: str, title: str = "") -> list[str]:
    plt = _pyplot()
    rows = [r for r in tune.dicts() if _number(r["cost"]) is not None]
    if not rows:
        return _empty(title or "annealtune", prefix, "no records")
    etas = sorted({r["eta"] for r in rows}, reverse=True)
    ts = sorted({r["t"] for r in rows})
    ms = sorted({r["m"] for r in rows})
    fig, axes = plt.subplots(1, len(etas), figsize=(max(4.5, 1.6 + 0.6 * len(ts) * len(etas)),
                                                    max(3.2, 1.6 + 0.4 * len(ms))),
                             squeeze=False, layout="constrained")
    lo = min(r["cost"] for r in rows)
    hi = max(r["cost"] for r in rows)
    im = None
    for k, eta in enumerate(etas):
        ax = axes[0][k]
        grid = [[math.nan] * len(ts) for _ in ms]
        for r in rows:
            if r["eta"] == eta:
                cell = grid[ms.index(r["m"])][ts.index(r["t"])]
                grid[ms.index(r["m"])][ts.index(r["t"])] = r["cost"] if math.isnan(cell) else min(cell, r["cost"])
        im = ax.imshow(grid, cmap="viridis_r", vmin=lo, vmax=hi, aspect="auto", origin="lower")
        if len(ts) * len(ms) <= 40:
            for i in range(len(ms)):
                for j in range(len(ts)):
                    if not math.isnan(grid[i][j]):
                        ax.text(j, i, f"{grid[i][j]:.6g}", ha="center", va="center",
                                fontsize=7, color=_ink(im, grid[i][j]))
        ax.set_xticks(range(len(ts)), [f"{t:g}" for t in ts], rotation=45, fontsize=7)
        ax.set_yticks(range(len(ms)), [f"{m:g}" for m in ms], fontsize=7)
        ax.set_xlabel("initial temperature t")
        if k == 0:
            ax.set_ylabel("step budget m")
        ax.set_title(f"eta = {eta:.4g}", fontsize=9)
    fig.colorbar(im, ax=axes[0].tolist(), label="best cost yb")
    fig.suptitle(title or "annealtune: best cost over the grid")
    return _save(fig, prefix)


# ---------------------------------------------------------------------------
# The null model: the random codes' optima and the given code among them.

NULL_DPI = 150


def null_histogram(table, prefix: str) -> list[str]:
    """A histogram of the random codes' optima with the given code's optimum
    marked; the title gives N, the given code's rank and its percentile."""
    plt = _pyplot()
    s = table.summary
    given = table.optimum(table.given)
    named = [table.given[table.columns.index(c)] for c in ("form", "code", "matrix") if c in table.columns]
    coding = table.given[table.columns.index("coding")]
    what = ", ".join(named + ([f"coding {coding}"] if coding else []))
    if not s.n:
        return _empty(f"null model{': ' + what if what else ''}", prefix, "no random codes")
    rank = f"{s.best_rank}" if s.best_rank == s.worst_rank else f"{s.best_rank} to {s.worst_rank}"
    fig, ax = plt.subplots(figsize=(6.4, 4.2), layout="constrained")
    ax.hist(table.optima, bins=min(50, max(5, s.n // 4)), color="#4c72b0", edgecolor="white",
            label="random codes")
    ax.axvline(given, color="#c44e52", linewidth=2, label=f"given code ({given:.6g})")
    ax.set_xlabel("optimum (exact minimum of the cost)")
    ax.set_ylabel("random codes")
    from matplotlib.ticker import MaxNLocator
    ax.yaxis.set_major_locator(MaxNLocator(integer=True))
    ax.legend(fontsize=8)
    ax.set_title(f"N = {s.n} random codes; rank of the given code {rank} of {s.n + 1}; "
                 f"percentile {100 * s.fraction:.1f}" + (f"\n{what}" if what else ""), fontsize=9)
    return _save(fig, prefix, NULL_DPI)


# ---------------------------------------------------------------------------
# The figures of a study.

def study_figures(runs, only: str | None = None) -> list[str]:
    """File names (in OUT/figures) of the figures a study of these runs gets
    (of one program's runs with `only`)."""
    from bitfit.study import program_table
    table = program_table()
    names: list[str] = []
    for program in dict.fromkeys(r.program for r in runs if only in (None, r.program)):
        p = table[program]
        stems = []
        if _has_best(p):
            stems.append(f"{program}-cost-per-pair")
        if _has_best(p) and p.exact:
            stems.append(f"{program}-gap")
        if p.report:
            cells = dict.fromkeys((r.code, r.matrix) for r in runs if r.program == program)
            stems += [codons_stem(program, c, m) for c, m in cells]
        if p.drift:
            stems.append(f"{program}-scores")
        if p.tune:
            stems.append(f"{program}-grid")
        names += [f"{s}.{ext}" for s in stems for ext in FORMATS]
    return names


def codons_stem(program: str, code: str, matrix: str) -> str:
    return f"{program}-codons-{code}--{matrix}"


def _has_best(p) -> bool:
    """The study reads a best cost from the program's runs."""
    return bool(p.report or p.tune or p.list_scores or p.simplex or p.search)


def draw_study(out: str, only: str | None = None) -> list[str]:
    from bitfit.study import program_table
    table = program_table()
    runs_path = os.path.join(out, "runs.tsv")
    runs = results.read_tsv(runs_path)
    fig_dir = os.path.join(out, "figures")
    tables = os.path.join(out, "tables")
    written: list[str] = []
    rows = runs.dicts()
    for program in dict.fromkeys(r["program"] for r in rows if only in (None, r["program"])):
        p = table[program]
        prefix = os.path.join(fig_dir, program)
        if _has_best(p):
            written += measure_heatmap(rows, program, f"{prefix}-cost-per-pair")
        if _has_best(p) and p.exact:
            written += measure_heatmap(rows, program, f"{prefix}-gap", GAP)
        if p.report:
            cells = dict.fromkeys((str(r["code"]), str(r["matrix"])) for r in rows
                                  if r["program"] == program)
            for code, matrix in cells:
                written += _best_codons(rows, program, code, matrix, tables,
                                        os.path.join(fig_dir, codons_stem(program, code, matrix)))
        if p.drift:
            path = os.path.join(tables, f"{program}-drift.tsv")
            if os.path.exists(path):
                t = results.read_tsv(path)
                seeds = {r["run"]: r["seed"] for r in rows}
                t.columns.append("seed")
                for r in t.rows:
                    r.append(seeds[r[0]])
                written += drift_distributions(t, f"{prefix}-scores",
                                               f"{program}: copy-pair scores per code x matrix, "
                                               f"per matrix file and seed")
            else:
                written += _empty(program, f"{prefix}-scores", "no successful run")
        if p.tune:
            path = os.path.join(tables, f"{program}-tune.tsv")
            if os.path.exists(path):
                written += tune_grid(results.read_tsv(path), f"{prefix}-grid")
            else:
                written += _empty(program, f"{prefix}-grid", "no successful run")
    return written


def _best_codons(rows, program, code, matrix, tables, prefix) -> list[str]:
    """The per-codon table of the best report of the best run of one code x matrix."""
    from bitfit.study import program_table, read_code_table
    title = f"{program}, {code} x {matrix}"
    ok = [r for r in rows if r["program"] == program and str(r["code"]) == code
          and str(r["matrix"]) == matrix and _number(r["cost_per_pair"]) is not None]
    path = os.path.join(tables, f"{program}-codons.tsv")
    if not ok or not os.path.exists(path):
        return _empty(title, prefix, "no fit report")
    best = min(ok, key=lambda r: r["cost_per_pair"])
    fits = results.read_tsv(os.path.join(tables, f"{program}-fit.tsv"))
    mine = [r for r in fits.dicts() if r["run"] == best["run"]]
    report = min(mine, key=lambda r: r["cost"])["report"]
    t = results.read_tsv(path)
    keep = results.Table(["report", "codon", "value"])
    for r in t.dicts():
        if r["run"] == best["run"]:
            keep.rows.append([r["report"], r["codon"], r["value"]])
    stops: set[str] = set()
    table = os.path.join(str(best.get("directory", "")), "ugc.dat")
    if os.path.exists(table):
        names = read_code_table(table)
        stops = {a + b + c for a in BASES for b in BASES for c in BASES
                 if names.get(a + b + c, "ter") == "ter"}
    scale, label = codon_measure(program_table()[program].pairs, stops)
    return codon_heatmap(keep, prefix, report,
                         f"{title}, replicate {best['replicate']}: per-codon figures "
                         f"of the best vertex", stops, scale, label)


# ---------------------------------------------------------------------------
# The `bitfit plot` subcommand.

def _cmd(args) -> int:
    try:
        prefix = args.output
        if args.kind == "study":
            written = draw_study(args.file, args.program)
        elif args.kind == "cost":
            t = results.read_tsv(args.file)
            stem = prefix or os.path.splitext(args.file)[0]
            written = measure_heatmaps(t, lambda p: f"{stem}-{p}-cost-per-pair", COST)
        elif args.kind == "gap":
            t = results.read_tsv(args.file)
            stem = prefix or os.path.splitext(args.file)[0]
            written = measure_heatmaps(t, lambda p: f"{stem}-{p}-gap", GAP)
        elif args.kind == "codons":
            t = _load(args.file, "codons")
            written = codon_heatmap(t, prefix or os.path.splitext(args.file)[0] + "-codons",
                                    args.report)
        elif args.kind == "null":
            from bitfit import nullmodel
            written = null_histogram(nullmodel.merge([args.file]),
                                     prefix or os.path.splitext(args.file)[0] + "-null")
        elif args.kind == "drift":
            written = drift_distributions(_load(args.file, "drift"),
                                          prefix or os.path.splitext(args.file)[0] + "-scores")
        else:
            written = tune_grid(_load(args.file, "tune"),
                                prefix or os.path.splitext(args.file)[0] + "-grid")
    except (OSError, ValueError, KeyError, IndexError) as e:
        print(shown(f"bitfit plot: {args.file}: {results.error_text(e, args.file)}"), file=sys.stderr)
        return 2
    for w in written:
        print(shown(w))
    return 0


def register(sub) -> None:
    p = sub.add_parser(
        "plot", help="draw a figure (PNG and SVG) from a results file",
        description="Draws one kind of figure from one results file; writes PREFIX.png and "
                    "PREFIX.svg and prints their names. Kinds: cost (runs.tsv: cost per "
                    "counted pair, code x matrix, per program), gap (runs.tsv: relative gap of "
                    "the best cost to the proven optimum, code x matrix, per program), codons "
                    "(a fit report file or a codons table: the 16 x 4 per-codon table), drift "
                    "(a driftscore result file or table), tune (findbestsaparams2.out or a "
                    "tune table), null (a table of bitfit results null or one exactfit --random-codes "
                    "shard: the random codes' optima, the given code marked), study (a study's "
                    "output directory: every figure into its figures/).")
    p.add_argument("kind", choices=["cost", "gap", "codons", "drift", "tune", "null", "study"])
    p.add_argument("file", help="the results file (for study: the output directory)")
    p.add_argument("-o", "--output", metavar="PREFIX", help="figure file names without extension")
    p.add_argument("--report", type=int, help="codons: which report of the file (default: first)")
    p.add_argument("--program", help="study: only the figures of this program's runs")
    p.set_defaults(func=_cmd)
