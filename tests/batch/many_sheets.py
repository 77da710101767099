#!/usr/bin/env python3
"""A folder of 2 400 DM files for looking at the run report at scale, made from the sample's own
writer (examples/dm_sample.py):

    tests/batch/many_sheets.py OUTDIR

writes OUTDIR/sample.par and OUTDIR/in/ with
  - the 100 sub-sheets of each of 23 sheets of zone 9 (2 300 files), every 41st refused (not in
    the JGD2000 frame) and every 97th with a point far outside the grid (not corrected);
  - the 23 whole sheets over their sub-sheets, every 5th refused (five corrections made);
  - 77 more files at places already taken: copies of sub-sheets under other names, some refused.
"""

import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..",
                                "examples"))
import dm_sample  # noqa: E402

SHEETS = [f"09LD{row}{column}" for row in range(2, 8) for column in range(4, 8)][:23]


def small_file(sheet, refused=False, five=False, far_point=False):
    histories = [dm_sample.History(15, 3, datum=None if refused else 3,
                                   entries=[1, 2, 3, 4, 5] if five else [])]
    # A unit of 10 mm gives room for a point 60 km away.
    dm = dm_sample.DmFile(sheet, dm_sample.sheet_box(sheet), unit=10 if far_point else 1,
                          histories=histories)
    sx, sy = dm_sample.sheet_in_units(dm)
    dm.add_element(2, dm_sample.grid_points(2, 3, sx, sy), code="2101")
    if far_point:
        dm.add_element(2, [(sx // 2, sy + 6000000)], code="9901")
    return dm


def main(argv):
    if len(argv) != 2:
        print("usage: many_sheets.py OUTDIR", file=sys.stderr)
        return 2
    indir = os.path.join(argv[1], "in")
    os.makedirs(indir, exist_ok=True)
    dm_sample.write_parameter_file(os.path.join(argv[1], "sample.par"))
    count = 0
    for s, sheet in enumerate(SHEETS):
        for sub in range(100):
            count += 1
            dm = small_file(f"{sheet}{sub:02d}", refused=count % 41 == 0, far_point=count % 97 == 0)
            dm.write(os.path.join(indir, f"{sheet[2:]}{sub:02d}.dm"))
        small_file(sheet, five=s % 5 == 2).write(os.path.join(indir, f"{sheet[2:]}.dm"))
        count += 1
    extra = 0
    while count < 2400:
        sheet = SHEETS[extra % len(SHEETS)]
        sub = (extra * 7) % 100
        small_file(f"{sheet}{sub:02d}", refused=extra % 4 == 1).write(
            os.path.join(indir, f"copy{extra:02d}_{sheet[2:]}{sub:02d}.dm"))
        extra += 1
        count += 1
    print(f"{argv[1]}: sample.par and {count} DM files in in/", file=sys.stderr)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
