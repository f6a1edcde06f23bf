#!/usr/bin/env python3
"""--format=csv opened by a real spreadsheet program: LibreOffice Calc,
headless, turns the CSV into a workbook and the workbook back into CSV.
Every name must come back as its text, at most behind the guard's ', and
never be computed. The workbook saved as CSV again, in UTF-8 and in Big5
(code page 950), as Calc saves it, must make the organisation file it came
from. Exits 77 (skipped) where soffice is missing.

    ORGLIST_PROGRAM=build/orglist python3 tests/csv_spreadsheet_test.py
"""
import csv
import io
import os
import shutil
import subprocess
import sys
import tempfile

PROGRAM = os.environ.get("ORGLIST_PROGRAM", "build/orglist")
UTF8_CSV = "44,34,76,1"  # comma, double quote, UTF-8, from the first line
BIG5_CSV = "44,34,63,1"  # the same in code page 950

# Names a spreadsheet would take for formulas, and plain ones beside them.
SCHOOL = "國立山海大學"
COLLEGES = [
    ("=1+1", ["+cmd|' /C calc'!A1", "-2+3"]),
    ("@SUM(1,2)", ['=HYPERLINK("http://example.invalid/","按")']),
    ("文學院", ["中文學系", "=A1*10"]),
    ("理學院", []),
]


def organisation_file():
    lines = [SCHOOL, str(len(COLLEGES))]
    for college, departments in COLLEGES:
        lines += [college, str(len(departments)), *departments]
    return "\r\n".join(lines).encode("utf-8") + b"\r\n"


def round_trip(folder, csv_bytes):
    """The rows of `csv_bytes` once Calc has made a workbook of them and
    saved that workbook as CSV."""
    os.makedirs(folder)
    profile = "file://" + os.path.join(folder, "profile")
    source = os.path.join(folder, "school.csv")
    with open(source, "wb") as out:
        out.write(csv_bytes)
    office = ["soffice", "-env:UserInstallation=" + profile, "--headless"]
    subprocess.run([*office, "--infilter=CSV:" + UTF8_CSV, "--convert-to", "xlsx",
                    "--outdir", os.path.join(folder, "book"), source],
                   check=True, capture_output=True, stdin=subprocess.DEVNULL, timeout=600)
    subprocess.run([*office, "--convert-to", "csv:Text - txt - csv (StarCalc):" + UTF8_CSV,
                    "--outdir", os.path.join(folder, "back"),
                    os.path.join(folder, "book", "school.xlsx")],
                   check=True, capture_output=True, stdin=subprocess.DEVNULL, timeout=600)
    with open(os.path.join(folder, "back", "school.csv"), encoding="utf-8-sig") as back:
        return list(csv.reader(back))


def saved_as(folder, options):
    """The workbook of `folder` saved as CSV with the filter's `options`."""
    out = os.path.join(folder, "as-" + options.replace(",", "-"))
    subprocess.run(["soffice", "-env:UserInstallation=file://" + os.path.join(folder, "profile"),
                    "--headless", "--convert-to", "csv:Text - txt - csv (StarCalc):" + options,
                    "--outdir", out, os.path.join(folder, "book", "school.xlsx")],
                   check=True, capture_output=True, stdin=subprocess.DEVNULL, timeout=600)
    return os.path.join(out, "school.csv")


def main():
    if shutil.which("soffice") is None:
        print("skipped: soffice (libreoffice-calc-nogui) is not installed")
        return 77
    failures = []
    with tempfile.TemporaryDirectory() as folder:
        path = os.path.join(folder, "zirk1.txt")
        with open(path, "wb") as out:
            out.write(organisation_file())
        done = subprocess.run([PROGRAM, "--format=csv", "-i", "utf-8", path], check=True,
                              capture_output=True, stdin=subprocess.DEVNULL,
                              env=dict(os.environ, LC_ALL="C", LANGUAGE=""))
        rows = round_trip(os.path.join(folder, "guarded"), done.stdout)
        expected = [[SCHOOL, college, department]
                    for college, departments in COLLEGES for department in departments or [""]]
        if len(rows) != len(expected) + 1:
            failures.append(f"{len(rows)} rows came back, not {len(expected) + 1}: {rows}")
        for got, meant in zip(rows[1:], expected):
            for cell, name in zip(got, meant):
                if cell not in (name, "'" + name):
                    failures.append(f"{name!r} came back as {cell!r}")

        # Saved as CSV by the spreadsheet, in either encoding, the sheet makes
        # the file again, in Big5.
        meant = organisation_file().decode("utf-8").encode("cp950")
        for options in (UTF8_CSV, BIG5_CSV):
            sheet = saved_as(os.path.join(folder, "guarded"), options)
            made = subprocess.run([PROGRAM, "--format=text", sheet], capture_output=True,
                                  stdin=subprocess.DEVNULL,
                                  env=dict(os.environ, LC_ALL="C", LANGUAGE=""))
            if made.returncode != 0 or made.stdout != meant:
                failures.append(f"the sheet saved with {options} made {made.stdout!r}"
                                f" ({made.returncode}: {made.stderr!r}), not {meant!r}")

        # The same spreadsheet computes a cell that is not guarded: the check
        # above can see a formula taken as one.
        unguarded = round_trip(os.path.join(folder, "unguarded"), b"School\r\n=1+1\r\n")
        if unguarded[1:] != [["2"]]:
            failures.append(f"an unguarded =1+1 came back as {unguarded[1:]}, not computed")
    for failure in failures:
        print("FAIL:", failure)
    print("ok" if not failures else f"{len(failures)} failures")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
