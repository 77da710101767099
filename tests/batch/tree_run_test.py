#!/usr/bin/env python3
"""Tree runs of ostrand-batch (--recursive, or "Sub=1" in a settings file).

    tree_run_test.py --program PATH [--emulator WINE_RUN] [--case NAME]

The main case builds a tree of three levels from the sample's files (index files at two levels, a
bad one among them, a folder without DM files whose index file decides the folder below it, an
empty folder, Japanese folder names, names that order differently across levels) and checks that
the tree run's log, outputs and JSON and HTML reports are those of flat runs of each folder, one
after the other, each with the zone that the tree's rule gives its folder. The other cases: the
output folder inside the input tree (never read, also on a second run over the first one's
outputs), the input folder inside the output folder (refused), a folder whose output folder
cannot be made, an unreadable subfolder, and links: a symbolic link loop and links out of the tree
natively and under Wine (where the Windows program sees them as reparse points), a junction loop
under Wine when Wine can make one. Every run has a timeout, so a loop fails the case instead of
hanging it.

Shares the sample and the helpers of end_to_end_test.py. Exit status 0 when nothing failed.
"""

import argparse
import json
import os
import shutil
import signal
import subprocess
import sys
import time
import xml.etree.ElementTree as ElementTree

from end_to_end_test import (INDEX_BAD, Check, Program, Sample, Skip, check_kept_prefix,
                             dm_sample, folder_hash, log_lines, run_cases, summary_line)

INDEX_JUDGED = "インデックスファイル {}  から\u3000{} 系\u3000と判定"
INDEX_NONE = "インデックスファイル なし"
LINK_LINE = "フォルダー {}  リンクのため、たどりません"
UNREADABLE_LINE = "フォルダー {}  読み込めないため、補正しません"
OPEN_FAILED = "{} 書き込みOpen失敗"
INPUT_INSIDE_OUTPUT = "入力フォルダーが出力フォルダーの中にあります。"
RUN_TIMEOUT = 300
XHTML = "{http://www.w3.org/1999/xhtml}"


def tree_hash(folder):
    """sha256 over every file below the folder (relative path and bytes), links not followed."""
    files = {}
    for base, dirs, names in os.walk(folder):
        dirs.sort()
        for name in names:
            path = os.path.join(base, name)
            with open(path, "rb") as f:
                files[os.path.relpath(path, folder)] = f.read()
    return files


def index_file(path, zone_columns):
    """An index file whose first line holds `zone_columns` in byte columns 2 and 3."""
    with open(path, "wb") as f:
        f.write(b"I " + zone_columns.encode("ascii") + b" TREE INDEX\r\n09LD35\r\n")


class Tree:
    """A tree of the sample's files below scratch/tree/in. `folders` lists, in walk order, every
    folder with DM files: its path below the input folder ('/'-separated, '' for the input folder),
    the folder whose index file decides it, that file's name and its zone (0: bad)."""

    LAYOUT = {
        # folder: [(name in the tree, sample file)]
        "": [("z_first.dm", "a01_ld35.dm"), ("r4_nozone.dm", "r4_nozone.dm")],
        "B": [("b.dm", "a03_ld4512.dm")],                     # upper case sorts before "a"
        "a": [("a02_ld36.dm", "a02_ld36.dm"), ("r4_nozone.dm", "r4_nozone.dm")],
        "a/図面": [("r4_nozone.dm", "r4_nozone.dm"), ("図郭04.dm", "図郭04.dm"),
                  ("r1_datum.dm", "r1_datum.dm")],
        "a/図面/深い": [("r4_nozone.dm", "r4_nozone.dm"), ("r2_five.dm", "r2_five.dm")],
        "nodm/sub": [("r4_nozone.dm", "r4_nozone.dm"), ("s.dm", "r3_same.dm")],
    }
    # folder: (index file name, zone columns); b.idx is never read while a .dmi file is there.
    INDEX = {"": ("a.dmi", "09"), "a/図面": ("bad.dmi", "  "), "nodm": ("z.idx", "09")}
    INDEX_EXTRA = {"": ("b.idx", "07")}

    def __init__(self, scratch):
        self.sample = Sample(scratch)
        self.root = os.path.join(scratch, "tree")
        self.input = os.path.join(self.root, "in")
        for folder, files in self.LAYOUT.items():
            os.makedirs(os.path.join(self.input, folder), exist_ok=True)
            for name, source in files:
                shutil.copyfile(os.path.join(self.sample.input, source),
                                os.path.join(self.input, folder, name))
        for table in (self.INDEX, self.INDEX_EXTRA):
            for folder, (name, zone) in table.items():
                os.makedirs(os.path.join(self.input, folder), exist_ok=True)
                index_file(os.path.join(self.input, folder, name), zone)
        os.makedirs(os.path.join(self.input, "empty"))
        with open(os.path.join(self.input, "nodm", "notes.txt"), "wb") as f:
            f.write(b"no DM files here\r\n")

    def folders(self):
        """(folder, deciding folder or None, index name, zone) in walk order, computed by the rule
        itself: a folder's own first index file, else its nearest ancestor's."""
        order = ["", "B", "a", "a/図面", "a/図面/深い", "nodm/sub"]
        out = []
        for folder in order:
            decider = folder
            while decider not in self.INDEX and decider != "":
                decider = decider.rpartition("/")[0]
            if decider in self.INDEX:
                name, zone = self.INDEX[decider]
                out.append((folder, decider, name, int(zone) if zone.strip() else 0))
            else:
                out.append((folder, None, None, 0))
        return out

    def args(self, program, output, *extra, input_folder=None):
        return ["--in", program.arg_path(input_folder or self.input),
                "--out", program.arg_path(output),
                "--par", program.arg_path(self.sample.parameters),
                "--year", "6", "--month", "5",
                "--number", dm_sample.ADVICE_NUMBER, "--org", dm_sample.ORGANISATION,
                "--quiet", *extra]


def native_path(program, root, relative):
    """A path below root, relative given with '/', as the program writes it."""
    path = program.arg_path(os.path.join(root, *relative.split("/"))) if relative \
        else program.arg_path(root)
    return path


def folder_prefix(program, root, relative):
    return native_path(program, root, relative) + ("\\" if program.windows else "/")


def run(program, args, check, what):
    try:
        return program.run(args, timeout=RUN_TIMEOUT)
    except subprocess.TimeoutExpired:
        check(False, f"{what}: the run did not end within {RUN_TIMEOUT} s")
        raise Skip(f"{what} timed out") from None


def html_file_names(path):
    """The file names of the HTML report's file table (its second column), in run order (its
    first column, No.)."""
    root = ElementTree.parse(path).getroot()
    table = next(t for t in root.iter(XHTML + "table") if t.get("class") == "files")
    rows = []
    for row in table.find(XHTML + "tbody").findall(XHTML + "tr"):
        cells = ["".join(td.itertext()) for td in row.findall(XHTML + "td")]
        rows.append((int(cells[0]), cells[1]))
    return [name for _, name in sorted(rows)]


# ---- Cases ---------------------------------------------------------------------------------------

def case_tree_equals_flat_runs_of_each_folder(program, scratch, check):
    """The tree run against flat runs of each folder: log, outputs, JSON and HTML report, exit
    status and summary; a settings file with Sub=1 runs the same tree; the input is unchanged."""
    tree = Tree(scratch)
    before = tree_hash(tree.input)
    out, flat = os.path.join(tree.root, "out"), os.path.join(tree.root, "flat")
    report_json, report_html = (os.path.join(scratch, "tree.json"),
                                os.path.join(scratch, "tree.html"))
    r = run(program, tree.args(program, out, "--recursive",
                               "--report", program.arg_path(report_json)), check, "tree run")
    tree_lines = log_lines(check, program, r.stdout)
    tree_stderr = program.decode(r.stderr)

    expected_lines, expected_files = [], []
    totals = dict(corrected=0, refused=0, failed=0, pointsNotCorrected=0)
    for folder, decider, index_name, zone in tree.folders():
        extra = []
        if decider is not None and decider != folder and zone > 0:
            extra = ["--zone", str(zone)]  # the flat run's fallback zone stands for the inherited one
        flat_json = os.path.join(scratch, f"flat{len(expected_files)}.json")
        rf = run(program, tree.args(program, os.path.join(flat, *folder.split("/")), *extra,
                                    "--report", program.arg_path(flat_json),
                                    input_folder=os.path.join(tree.input, *folder.split("/"))),
                 check, f"flat run of {folder!r}")
        lines = log_lines(check, program, rf.stdout)
        if decider is None:
            decision = INDEX_NONE
        else:
            path = folder_prefix(program, tree.input, decider) + index_name
            decision = INDEX_JUDGED.format(path, zone) if zone > 0 else INDEX_BAD.format(path)
        if decider == folder:
            check.equal(lines[0], decision, f"{folder!r}: the flat run's index line")
        else:
            check.equal(lines[0], INDEX_NONE, f"{folder!r}: the flat run's index line")
        expected_lines.append(decision)
        expected_lines += [line.replace(folder_prefix(program, flat, ""),
                                        folder_prefix(program, out, ""))
                           for line in lines[1:]]
        with open(flat_json, encoding="utf-8") as f:
            data = json.load(f)
        for key in totals:
            totals[key] += data["summary"].get(key, 0)
        for entry in data["files"]:
            entry["output"] = entry["output"].replace(folder_prefix(program, flat, ""),
                                                      folder_prefix(program, out, ""))
            expected_files.append(entry)

    check.equal(tree_lines, expected_lines, "the tree run's log")
    check.equal(r.returncode, 4, "exit status")
    check(summary_line(totals["corrected"], totals["refused"], totals["failed"],
                       totals["pointsNotCorrected"], 0) in tree_stderr,
          f"summary line {tree_stderr!r}")

    # Outputs: the flat runs' files, at the same places below the output folder.
    outputs, flat_outputs = tree_hash(out), tree_hash(flat)
    check.equal(sorted(outputs), sorted(flat_outputs), "output files")
    for name, data in flat_outputs.items():
        check(outputs.get(name) == data, f"{name}: differs from the flat run's output")
    check(not os.path.exists(os.path.join(out, "empty")), "a folder without DM files was made")

    # The JSON report: the flat runs' file entries, each with its path below the input folder.
    with open(report_json, encoding="utf-8") as f:
        data = json.load(f)
    relative = []
    for entry in data["files"]:
        relative.append(entry.pop("path", None))
    check.equal(data["files"], expected_files, "the report's files")
    sep = "\\" if program.windows else "/"
    expected_relative = [(folder.replace("/", sep) + sep if folder else "") + name
                         for folder, _, _, _ in tree.folders()
                         for name in sorted((n for n, _ in Tree.LAYOUT[folder]),
                                            key=lambda n: n.encode("utf-16-be"))]
    check.equal(relative, expected_relative, "the report's relative paths")
    check.equal(data["inputFolder"], folder_prefix(program, tree.input, ""), "inputFolder")
    check.equal(data["fallbackZone"], None, "fallbackZone (no zone given)")

    # The HTML report names the files by the same relative paths.
    r2 = run(program, tree.args(program, os.path.join(tree.root, "out2"), "--recursive",
                                "--report", program.arg_path(report_html)), check, "HTML run")
    check.equal(r2.returncode, 4, "exit status of the HTML run")
    check.equal(html_file_names(report_html), expected_relative, "the HTML report's file names")

    # "Sub=1" in a settings file is --recursive.
    settings = os.path.join(scratch, "job.ini")
    with open(settings, "wb") as f:
        f.write(b"[OstrandDlg]\r\nSub=1\r\nBKei=0\r\n")
    out3 = os.path.join(tree.root, "out3")
    r3 = run(program, ["--settings", program.arg_path(settings)] + tree.args(program, out3),
             check, "settings run")
    check.equal([line.replace(folder_prefix(program, out3, ""), folder_prefix(program, out, ""))
                 for line in log_lines(check, program, r3.stdout)], tree_lines,
                "the log of the settings file's run")
    check(tree_hash(out3) == outputs, "the settings file's run wrote other outputs")

    # A dry run: the same log, nothing made.
    dry = os.path.join(tree.root, "dry")
    r5 = run(program, tree.args(program, dry, "--recursive", "--dry-run"), check, "dry run")
    check.equal([line.replace(folder_prefix(program, dry, ""), folder_prefix(program, out, ""))
                 for line in log_lines(check, program, r5.stdout)], tree_lines,
                "the log of the dry run")
    check(not os.path.exists(dry), "the dry run made the output folder")

    # Without the option only the input folder's own files are corrected.
    r4 = run(program, tree.args(program, os.path.join(tree.root, "out4")), check, "flat run")
    flat_root = [line for line in log_lines(check, program, r4.stdout) if " から " in line]
    check.equal(len(flat_root), 2, "files of a run without --recursive")
    check(tree_hash(tree.input) == before, "the input tree changed")


def case_output_folder_inside_the_tree(program, scratch, check):
    """The output folder inside the input tree is never read: a second run over the first one's
    outputs logs exactly the first run's lines and writes the same files; nothing is mirrored
    into the output folder from itself."""
    tree = Tree(scratch)
    out = os.path.join(tree.input, "a", "m_out")  # walked between a/図面 and nothing else
    before = tree_hash(tree.input)
    runs = []
    for _ in range(2):
        r = run(program, tree.args(program, out, "--recursive", "--jobs", "2"), check, "run")
        runs.append((r.returncode, log_lines(check, program, r.stdout), tree_hash(out)))
    check.equal(runs[0][0], 4, "exit status")
    check.equal(runs[1][1], runs[0][1], "the second run's log")
    check(runs[1][2] == runs[0][2], "the second run's outputs differ")
    prefix = folder_prefix(program, out, "")
    check(not any(line.startswith(prefix) for line in runs[0][1]), "an output was read")
    check(not any("m_out" in name for name in runs[0][2]), "the output folder was mirrored")
    after = tree_hash(tree.input)
    check({k: v for k, v in after.items() if not k.startswith(os.path.join("a", "m_out"))}
          == before, "the input tree changed")


def case_input_folder_inside_the_output_folder(program, scratch, check):
    """An input folder inside the output folder is refused before the run (exit 1, no log);
    without --recursive the run is today's."""
    tree = Tree(scratch)
    inner = os.path.join(tree.input, "a")
    r = run(program, tree.args(program, tree.input, "--recursive", input_folder=inner),
            check, "refused run")
    check.equal(r.returncode, 1, "exit status")
    check.equal(r.stdout, b"", "stdout")
    check(INPUT_INSIDE_OUTPUT in program.decode(r.stderr), f"stderr {program.decode(r.stderr)!r}")
    r = run(program, tree.args(program, tree.input, input_folder=inner), check, "flat run")
    check.equal(r.returncode, 4, "exit status without --recursive")


def case_output_folder_that_cannot_be_made(program, scratch, check):
    """A file where a folder's output folder would go: that folder's files fail with the
    corrector's message, the other folders are corrected."""
    tree = Tree(scratch)
    out = os.path.join(tree.root, "out")
    os.makedirs(out)
    with open(os.path.join(out, "B"), "wb") as f:
        f.write(b"a file, not a folder\r\n")
    r = run(program, tree.args(program, out, "--recursive"), check, "run")
    check.equal(r.returncode, 4, "exit status")
    lines = log_lines(check, program, r.stdout)
    failed = folder_prefix(program, out, "B") + "b.dm"
    check(OPEN_FAILED.format(failed) in lines, f"no failure line for {failed}")
    check(os.path.exists(os.path.join(out, "a", "a02_ld36.dm")), "a later folder was not corrected")
    check(summary_line(6, 5, 1, 2, 0) in program.decode(r.stderr),
          f"summary {program.decode(r.stderr)!r}")


def case_unreadable_subfolder(program, scratch, check):
    """An unreadable subfolder is named in the log where the walk reaches it and skipped. Root
    reads every folder: as root the program runs as the user nobody."""
    if program.windows:
        raise Skip("Wine reads folders whatever their permission bits")
    wrapper = []
    if hasattr(os, "geteuid") and os.geteuid() == 0:
        if shutil.which("setpriv") is None:
            raise Skip("root reads every folder, and setpriv is missing")
        wrapper = ["setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"]
    tree = Tree(scratch)
    out = os.path.join(tree.root, "out")
    os.makedirs(out)
    for base, dirs, _ in os.walk(scratch):
        os.chmod(base, 0o755)
    os.chmod(out, 0o777)
    locked = os.path.join(tree.input, "B")
    os.chmod(locked, 0)
    try:
        r = subprocess.run(wrapper + [program.path] + tree.args(program, out, "--recursive"),
                           capture_output=True, timeout=RUN_TIMEOUT)
    finally:
        os.chmod(locked, 0o755)
    lines = log_lines(check, program, r.stdout)
    line = UNREADABLE_LINE.format(folder_prefix(program, tree.input, "B"))
    check(line in lines, f"no line for the unreadable folder: {lines}")
    # Where the walk reaches it: after the input folder's own files, before a/'s.
    if line in lines:
        position = lines.index(line)
        check(lines[position + 1].startswith("インデックスファイル"),
              f"the line after it is not a/'s index line: {lines[position + 1]!r}")
    check.equal(r.returncode, 4, "exit status")


def case_link_loop_and_links_out_of_the_tree(program, scratch, check):
    """A symbolic link back to the input folder and one to a folder outside the tree are named
    in the log and not followed; the run ends and reads every file once. Under Wine the Windows
    program sees these links as reparse points, as it sees junctions and links on Windows."""
    tree = Tree(scratch)
    outside = os.path.join(scratch, "outside")
    os.makedirs(outside)
    shutil.copyfile(os.path.join(tree.sample.input, "a01_ld35.dm"),
                    os.path.join(outside, "outside.dm"))
    os.symlink(tree.input, os.path.join(tree.input, "a", "loop"))
    os.symlink(outside, os.path.join(tree.input, "c_out_of_tree"))
    out = os.path.join(tree.root, "out")
    r = run(program, tree.args(program, out, "--recursive"), check, "run")
    lines = log_lines(check, program, r.stdout)
    for link in ("a/loop", "c_out_of_tree"):
        check(LINK_LINE.format(folder_prefix(program, tree.input, link)) in lines,
              f"no line for the link {link}")
    files = [line for line in lines if " から " in line]
    check.equal(len(files), len(set(files)), "a file was read twice")
    check.equal(len(files), 12, "files read")
    check(not any("outside.dm" in line for line in files), "the link out of the tree was followed")


def case_folder_names_in_shift_jis_bytes(program, scratch, check):
    """Natively: a subfolder named in Shift_JIS bytes (not UTF-8) is walked, and its outputs go
    to a folder of the same bytes."""
    if program.windows:
        raise Skip("Windows names are Unicode")
    tree = Tree(scratch)
    name = "図面".encode("cp932")  # 0x90 0x7D 0x96 0xCA: not UTF-8
    folder = os.path.join(os.fsencode(tree.input), name)
    os.makedirs(folder)
    shutil.copyfile(os.path.join(tree.sample.input, "a01_ld35.dm"), os.path.join(folder, b"x.dm"))
    out = os.path.join(tree.root, "out")
    r = run(program, tree.args(program, out, "--recursive"), check, "run")
    check.equal(r.returncode, 4, "exit status")
    written = os.path.join(os.fsencode(out), name, b"x.dm")
    check(os.path.exists(written), "no output in the folder of the same bytes")
    with open(os.path.join(folder, b"x.dm"), "rb") as f, open(written, "rb") as g:
        check(f.read() != g.read(), "the output is not corrected")


def case_junction_loop(program, scratch, check):
    """Under Wine: a junction made by Wine's own cmd back to the input folder is not followed and
    the run ends. (Wine 8 cannot make junctions: mklink /J and FSCTL_SET_REPARSE_POINT both fail,
    and then the case says so; the link case above covers reparse points under Wine.)"""
    if not program.windows:
        raise Skip("junctions exist under Wine only")
    tree = Tree(scratch)
    link = os.path.join(tree.input, "a", "loop")
    made = subprocess.run([program.emulator, "cmd", "/c", "mklink", "/J",
                           program.arg_path(link), program.arg_path(tree.input)],
                          stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=120)
    if made.returncode != 0 or not os.path.lexists(link):
        raise Skip("Wine's cmd could not make the junction")
    out = os.path.join(tree.root, "out")
    r = run(program, tree.args(program, out, "--recursive"), check, "run")
    lines = log_lines(check, program, r.stdout)
    check(LINK_LINE.format(folder_prefix(program, tree.input, "a/loop")) in lines,
          "no line for the junction")
    files = [line for line in lines if " から " in line]
    check.equal(len(files), len(set(files)), "a file was read twice")
    check.equal(len(files), 12, "files read")


def case_interrupt_keeps_a_prefix_of_the_tree(program, scratch, check):
    """Ctrl-C during a tree run of 2 000 small files in 40 folders (the default number of
    workers), once about a third of them are placed: the files kept are a prefix of the run's
    walk order, each the one-worker run's output byte for byte, nothing at or after the cut and no
    temporary file is left, and the log is the one-worker log up to the cut file's line, then the
    two cancel lines."""
    if program.emulator:
        raise Skip("a console interrupt is sent natively only")
    sample = Sample(scratch)
    originals = sorted(n for n in os.listdir(sample.input) if n.endswith(".dm"))
    tree_input = os.path.join(scratch, "tree")
    for folder in range(40):
        path = os.path.join(tree_input, f"f{folder:02d}")
        os.makedirs(path)
        if folder % 10 == 0:
            index_file(os.path.join(path, "i.dmi"), "09")
        for k in range(50):
            name = originals[(folder + k) % len(originals)]
            shutil.copyfile(os.path.join(sample.input, name),
                            os.path.join(path, f"c{k:02d}_{name}"))
    sample.input = tree_input

    reference = os.path.join(scratch, "reference")
    r = run(program, sample.args(program, "--jobs", "1", "--recursive", output=reference), check,
            "one-worker run")
    ref_lines = log_lines(check, program, r.stdout)
    ref_out, out = program.log_path(reference), program.log_path(sample.output)
    ref_lines = [line.replace(ref_out, out) for line in ref_lines]
    ref_files = tree_hash(reference)
    inp = program.log_path(sample.input)
    order = [line.split(" から ")[0][len(inp):] for line in ref_lines if " から " in line]
    kept_by_reference = [name for name in order if name in ref_files]

    log = os.path.join(scratch, "log.txt")

    def placed():
        return sum(1 for _, _, names in os.walk(sample.output)
                   for n in names if not n.endswith(".ostrand-tmp"))

    for attempt in range(3):
        if os.path.exists(sample.output):
            shutil.rmtree(sample.output)
        with open(log, "wb") as f:
            p = subprocess.Popen([program.path] + sample.args(program, "--recursive"), stdout=f,
                                 stderr=subprocess.DEVNULL)
        while p.poll() is None and placed() < len(kept_by_reference) // 3:
            time.sleep(0.002)
        p.send_signal(signal.SIGINT)
        if p.wait(timeout=RUN_TIMEOUT) != 4:
            break
        print("  the run ended before its signal; again")
    check.equal(p.returncode, 3, "exit status")
    with open(log, "rb") as f:
        lines = log_lines(check, program, f.read())
    check(lines[-2:] == ["----キャンセル----", "中断しました"], f"the cancel lines: {lines[-3:]}")
    cut_name = lines[-3].split(" から ")[0][len(inp):] if " から " in lines[-3] else None
    if cut_name not in order:
        check(False, f"the line before the cancel lines names no file: {lines[-3]!r}")
        return
    cut = order.index(cut_name)
    print(f"  cancelled in file {cut + 1} of {len(order)}")
    check(cut >= 1, "not one file was kept")
    check(lines[:-2] == ref_lines[:ref_lines.index(lines[-3]) + 1],
          "the log is not the one-worker log up to the cut")
    check_kept_prefix(check, tree_hash(sample.output), order[:cut], ref_files)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--program", required=True)
    parser.add_argument("--emulator")
    parser.add_argument("--case", help="run only this case")
    options = parser.parse_args()
    program = Program(options.program, options.emulator)
    cases = [case_tree_equals_flat_runs_of_each_folder, case_output_folder_inside_the_tree,
             case_input_folder_inside_the_output_folder, case_output_folder_that_cannot_be_made,
             case_unreadable_subfolder, case_link_loop_and_links_out_of_the_tree,
             case_folder_names_in_shift_jis_bytes, case_junction_loop,
             case_interrupt_keeps_a_prefix_of_the_tree]
    return run_cases(program, cases, options.case, "ostrand-tree-test-")


if __name__ == "__main__":
    sys.exit(main())
