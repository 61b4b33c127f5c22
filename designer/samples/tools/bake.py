#!/usr/bin/env python3
"""Fills the catalogue's reference results (../baked_data.inc) from kernel runs.

Every record names the run it stands for (grid, step, run time, number of steps) and the
labels of its result rows. For each record whose sample exists in the catalogue, the task is
written at the sample's default parameters by qor_samples_task, computed by lamvex_h or
lamvex_x with "-Arb" in a scratch folder, and the first S-matrix column is read back at the
row labels. Every value is computed; records whose sample is not in the catalogue yet are left
out of the table until a run can fill them.

    designer/samples/tools/bake.py [--build build] [--only id,id] [--keep DIR [--reuse]]
"""
import argparse
import os
import re
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
OUT = os.path.join(HERE, "..", "baked_data.inc")

NOTES = {
    "": "None", "without lens": "NoLens", "with lens": "Lens", "sharp boundary": "Sharp",
    "smooth profile": "Smooth", "no object": "NoObject", "metal": "Metal",
    "metal + plasma": "MetalPlasma", "cylinder": "Cylinder", "short circuit": "Short",
    "flat absorber": "FlatAbsorber", "wedge": "Wedge",
}

# id, date, grid, step (mm), TIME (ns), steps, number of S terms, row labels.
# A label is "f" or "f (note)" in GHz, or "@angle" in degrees.
RECORDS = [
    ("ant_horn", "2026-10-26", "203x168", "1.42875", "20", "1", 1, ["10"]),
    ("ant_lens_horn", "2026-12-14", "209x189", "1.42875", "20", "2", 1, ["10 (without lens)", "10 (with lens)"]),
    ("ant_open_wg", "2026-10-26", "147x168", "1.42875", "20", "1", 1, ["10"]),
    ("ant_reflector", "2026-10-26", "210x294", "1.42875", "25", "1", 1, ["10"]),
    ("les_horn_demo", "2026-10-27", "240x200", "1", "3", "1", 1, ["10"]),
    ("les_lr1_horn", "2026-10-27", "240x200", "1", "60", "1", 1, ["6"]),
    ("les_lr1_wg", "2026-10-27", "155x78", "1", "115", "17", 2, ["3.3", "4.1", "4.9"]),
    ("les_lr2_horn", "2026-10-27", "240x170", "1", "60", "1", 1, ["8"]),
    ("les_lr2_plasma", "2026-10-27", "240x80", "1", "115", "31", 2, ["3", "4.5", "6"]),
    ("med_eps_file", "2026-10-27", "299x262", "0.8", "20", "1", 1, ["10"]),
    ("med_grad", "2026-12-14", "180x36", "1", "30", "32", 2,
     ["2.5 (sharp boundary)", "6.5 (sharp boundary)", "9 (sharp boundary)", "10 (sharp boundary)",
      "2.5 (smooth profile)", "6.5 (smooth profile)", "8.5 (smooth profile)", "10 (smooth profile)"]),
    ("med_luneburg", "2026-10-27", "300x270", "1", "25", "1", 1, ["10"]),
    ("med_slab", "2026-12-14", "517x27", "0.6", "20", "33", 2, ["2", "7", "7.313", "12"]),
    ("ms_bend", "2026-12-14", "112x112", "0.56284", "15", "21", 2, ["1.8", "3.3", "4.2", "4.8"]),
    ("ms_branchline", "2026-12-14", "138x50", "0.56284", "20", "21", 4, ["1.8", "3", "4.2"]),
    ("ms_bsf", "2026-12-14", "328x62", "0.348395", "25", "41", 2, ["1.5", "3", "4.275", "4.5"]),
    ("ms_line", "2026-12-14", "195x18", "0.56284", "15", "21", 2, ["1.8", "3.3", "4.2", "4.8"]),
    ("ms_load", "2026-12-14", "195x18", "0.56284", "20", "21", 1, ["1.5", "3", "4.05", "4.5"]),
    ("ms_lpf", "2026-12-14", "320x48", "0.360054", "20", "37", 2, ["0.4", "1.5", "2.2", "4"]),
    ("ms_openend", "2026-12-14", "100x18", "0.56284", "15", "21", 1, ["1.5", "2.1", "3", "4.5"]),
    ("ms_patch", "2026-12-14", "236x161", "0.5", "35", "25", 1, ["2.1", "3", "3.075", "3.9"]),
    ("ms_qwt", "2026-12-14", "429x28", "0.29459", "15", "25", 2, ["1.2", "2.4", "3", "4.8"]),
    ("ms_stub", "2026-12-14", "206x41", "0.56284", "20", "41", 2, ["1.5", "3", "4.5"]),
    ("ms_taper", "2026-12-14", "372x28", "0.29459", "15", "35", 2, ["0.9", "2.7", "3.45", "6"]),
    ("ms_tee", "2026-12-14", "381x220", "0.29459", "25", "21", 3, ["1.8", "3", "4.2"]),
    ("pl_column", "2026-10-27", "428x46", "1.8035", "45", "21", 2, ["2.6", "3.275", "3.95"]),
    ("pl_magnetized", "2026-10-27", "437x46", "1.8035", "45", "21", 2, ["2.6", "3.005", "3.275", "3.95"]),
    ("pl_slab", "2026-10-27", "437x46", "1.8035", "40", "21", 2, ["2.6", "3.275", "3.95"]),
    ("rcs_airfoil", "2026-12-14", "280x280", "1.5", "30", "38", 1, ["5 (no object)", "@5", "@95", "@110", "@0"]),
    ("rcs_coated", "2026-10-27", "340x340", "1.5", "35", "27", 1,
     ["2 (no object)", "5 (no object)", "5.75 (no object)", "8 (no object)", "2 (metal)", "5 (metal)", "8 (metal)",
      "2 (metal + plasma)", "5 (metal + plasma)", "8 (metal + plasma)"]),
    ("rcs_cylinder", "2026-10-27", "326x326", "1.5", "30", "26", 1,
     ["2 (no object)", "5 (no object)", "8 (no object)", "2 (cylinder)", "2.5 (cylinder)", "5 (cylinder)",
      "8 (cylinder)"]),
    ("rcs_strip", "2026-10-27", "240x240", "1.5", "25", "38", 1, ["5 (no object)", "@5", "@30", "@95", "@0"]),
    ("wg_bend", "2026-10-26", "175x175", "0.5715", "20", "21", 2, ["8.2", "10.3", "10.51", "12.4"]),
    ("wg_filter", "2026-12-14", "358x54", "0.47625", "25", "31", 2, ["9", "10", "10.4", "11"]),
    ("wg_iris", "2026-10-26", "264x46", "0.5715", "20", "21", 2, ["8.2", "10.3", "12.4"]),
    ("wg_load", "2026-10-26", "333x46", "0.5715", "20", "33", 1,
     ["8.2 (short circuit)", "10.3 (short circuit)", "12.4 (short circuit)", "8.2 (flat absorber)",
      "10.3 (flat absorber)", "12.4 (flat absorber)", "8.2 (wedge)", "10.3 (wedge)", "12.4 (wedge)"]),
    ("wg_post", "2026-10-26", "396x66", "0.381", "20", "21", 2, ["8.2", "10.3", "12.4"]),
    ("wg_section", "2026-12-14", "198x46", "0.5715", "15", "21", 2, ["8.2", "10.3", "11.77", "12.4"]),
    ("wg_step", "2026-10-26", "258x46", "0.5715", "20", "42", 2, ["8.49", "10.44", "12.4"]),
    ("wg_tee", "2026-10-26", "304x175", "0.5715", "20", "33", 3, ["8.2", "10.3", "12.4"]),
    ("wg_window", "2026-10-26", "284x46", "0.5715", "20", "21", 2, ["8.2", "10.09", "10.3", "12.4"]),
]

# Values of earlier runs, kept when a record is not run again (written by this script).
COMPUTED_MARK = "// computed: "


def parse_label(label):
    m = re.fullmatch(r"(@?[0-9.]+)(?: \((.*)\))?", label)
    return m.group(1), m.group(2) or ""


def value_text(levels, terms):
    return ", ".join("|S%d1| %.1f dB" % (i + 1, levels[i]) for i in range(terms))


def run(cmd, cwd=None):
    return subprocess.run(cmd, cwd=cwd, check=True, capture_output=True, text=True).stdout


def bake(record, build, scratch, reuse=False):
    rid, _date, grid, _step, _time, steps, terms, labels = record
    tool = os.path.join(build, "bin", "qor_samples_task")
    folder = os.path.join(scratch, rid)
    os.makedirs(folder, exist_ok=True)
    try:
        listing = run([tool, "write", rid, folder])
    except subprocess.CalledProcessError as e:
        print("%s: not in the catalogue yet (%s)" % (rid, e.stderr.strip()), file=sys.stderr)
        return None
    kernel, tasks, sfiles, run_grid, run_steps = "h", [], [], "", ""
    for line in listing.splitlines():
        w = line.split()
        if w[0] == "kernel":
            kernel = w[1]
        elif w[0] == "task":
            tasks.append(w[1])
        elif w[0] == "grid":
            run_grid, run_steps = w[1], w[3]
        elif w[0] == "s":
            sfiles.append((w[1], w[2]))
    if (run_grid, run_steps) != (grid, steps):
        print("%s: the task has grid %s and %s steps, the record says %s and %s"
              % (rid, run_grid, run_steps, grid, steps), file=sys.stderr)
    kernel_bin = os.path.join(build, "bin", "lamvex_" + kernel)
    if reuse and sfiles and all(os.path.exists(os.path.join(folder, n)) for n, _ in sfiles):
        tasks = []  # computed before in this folder
    else:
        for name, _ in sfiles:  # the kernels append to .s files: start from none
            if os.path.exists(os.path.join(folder, name)):
                os.remove(os.path.join(folder, name))
    for t in tasks:
        print("%s: %s %s -Arb" % (rid, os.path.basename(kernel_bin), t), file=sys.stderr)
        # The kernels are windowed programs; "-Arb" runs them without a window.
        env = dict(os.environ, QT_QPA_PLATFORM="offscreen")
        done = subprocess.run([kernel_bin, t, "-Arb"], cwd=folder, env=env, capture_output=True, text=True)
        if done.returncode != 0:
            print("%s: %s failed:\n%s" % (rid, t, (done.stdout + done.stderr)[-2000:]), file=sys.stderr)
            return None
    levels = {}
    for name, tag in sfiles:
        rows = run([tool, "levels", os.path.join(folder, name)]).splitlines()
        levels[tag] = [[float(x) for x in r.split()] for r in rows]
    # Case notes take the variants in the order in which they first occur.
    notes = []
    for label in labels:
        note = parse_label(label)[1]
        if note and note not in notes:
            notes.append(note)
    values = []
    for label in labels:
        at, note = parse_label(label)
        if at.startswith("@"):
            table = levels[("%g" % float(at[1:]))]
            row = table[0]
        else:
            tag = "ref" if (note == "no object" and "ref" in levels) else str(notes.index(note) if note else 0)
            table = levels[tag]
            row = min(table, key=lambda r: abs(r[0] - float(at)))
            # Row labels carry the frequency rounded to the GHz digits shown.
            if abs(row[0] - float(at)) > 6e-3:
                print("%s: no frequency %s GHz in %s" % (rid, at, tag), file=sys.stderr)
                return None
        values.append(value_text(row[1:], terms))
    return values


def read_previous():
    prev = {}
    if not os.path.exists(OUT):
        return prev
    rid = None
    for line in open(OUT, encoding="utf-8"):
        if line.startswith(COMPUTED_MARK):
            rid = line[len(COMPUTED_MARK):].strip()
            prev[rid] = []
        elif rid and line.strip().startswith('{"'):
            m = re.search(r'Note::\w+, "([^"]*)"\}', line)
            if m:
                prev[rid].append(m.group(1))
    return prev


def write(values):
    lines = ["// Written by designer/samples/tools/bake.py; do not edit by hand.\n"]
    for rid, date, grid, step, time, steps, _terms, labels in RECORDS:
        v = values.get(rid)
        if not v:
            continue
        lines.append(COMPUTED_MARK + rid + "\n")
        lines.append('{"%s", "%s", "%s", "%s", "%s", "%s", {\n' % (rid, date, grid, step, time, steps))
        for label, text in zip(labels, v):
            at, note = parse_label(label)
            lines.append('    {"%s", Note::%s, "%s"},\n' % (at, NOTES[note], text))
        lines.append("}},\n")
    with open(OUT, "w", encoding="utf-8") as f:
        f.writelines(lines)


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("--build", default=os.path.join(HERE, "..", "..", "..", "build"))
    ap.add_argument("--only", default="", help="comma-separated ids to run (default: all)")
    ap.add_argument("--keep", default="", help="folder for the runs (default: a temporary one)")
    ap.add_argument("--reuse", action="store_true",
                    help="with --keep: read the .s files of an earlier run instead of computing again")
    args = ap.parse_args()
    only = set(filter(None, args.only.split(",")))
    values = {}
    previous = read_previous()
    scratch = args.keep or tempfile.mkdtemp(prefix="qor_bake_")
    for record in RECORDS:
        rid = record[0]
        if only and rid not in only:
            if rid in previous:
                values[rid] = previous[rid]
            continue
        v = bake(record, os.path.abspath(args.build), scratch, args.reuse and bool(args.keep))
        if v:
            values[rid] = v
        elif rid in previous:
            values[rid] = previous[rid]
    write(values)
    print("%d of %d records written to %s" % (len(values), len(RECORDS), os.path.normpath(OUT)), file=sys.stderr)


if __name__ == "__main__":
    main()
