#!/usr/bin/env python3
"""The organisation kept in a sheet: CSV and JSON read as the organisation.

Round trips on random schools in the form the organisation file has when a
clerk keeps it right (CR LF, counts in 0-9, names that are not empty):
text to CSV to text, text to JSON to text and CSV to text to CSV are byte
for byte. A sheet saved as a spreadsheet saves it (UTF-8 with a mark, or
Big5 without one; the English header, the Chinese one, or none) makes the
same file. Every kind of bad sheet is an error that names its row, with
nothing on standard output and status 3.

    ORGLIST_PROGRAM=build/orglist python3 tests/sheet_test.py
"""
import os
import random
import subprocess
import tempfile
import unittest

PROGRAM = os.environ.get("ORGLIST_PROGRAM", "build/orglist")
ENGLISH = dict(os.environ, LC_ALL="C", LANGUAGE="")

# Names are made of Big5 characters and of ASCII that each format must
# quote, escape or guard.
BIG5_PARTS = [b"\xbe\xc7", b"\xae\xd5", b"\xa4\xe5", b"\xb0\x7c", b"\xa8\x74", b"\xb3\x5c",
              b"\xa5\x5c", b"\xa1\x40", b"\xa4\x40"]
ASCII_PARTS = [b"a", b"Z", b"7", b" ", b"\t", b",", b'"', b"'", b"\\", b"<", b"&", b"=1+1",
               b"+", b"-", b"@"]


def run(args, path=None, status=0, stdin=None):
    command = [PROGRAM, *args] + ([path] if path else [])
    done = subprocess.run(command, input=stdin, stdin=None if stdin else subprocess.DEVNULL,
                          capture_output=True, env=ENGLISH, check=False)
    if done.returncode != status:
        raise AssertionError(f"{command}: status {done.returncode}, not {status}: "
                             f"{done.stderr!r}")
    return done


def random_name(rng):
    name = b""
    while not name:
        for _ in range(rng.randint(1, 10)):
            name += rng.choice(rng.choices([BIG5_PARTS, ASCII_PARTS], [3, 1])[0])
        name = name[:49]
        # A name cut inside a Big5 pair is no longer Big5.
        while name and not _is_big5(name):
            name = name[:-1]
    return name


def _is_big5(name):
    i = 0
    while i < len(name):
        if name[i] >= 0x81:
            if i + 1 == len(name):
                return False
            i += 2
        else:
            i += 1
    return True


def random_file(rng):
    """A school whose colleges have names of their own: a sheet knows a
    college by its name, and gathers rows of one name into one college."""
    lines = [random_name(rng)]
    colleges = rng.choice([0, 1, 2, rng.randint(3, 12)])
    lines.append(str(colleges).encode())
    names = set()
    for _ in range(colleges):
        name = random_name(rng)
        while name in names:
            name = random_name(rng)
        names.add(name)
        lines.append(name)
        departments = rng.choice([0, 1, 2, rng.randint(3, 20)])
        lines.append(str(departments).encode())
        lines += [random_name(rng) for _ in range(departments)]
    return b"".join(line + b"\r\n" for line in lines)


class SheetTest(unittest.TestCase):
    def setUp(self):
        self.folder = tempfile.TemporaryDirectory()
        self.addCleanup(self.folder.cleanup)

    def write(self, name, data):
        path = os.path.join(self.folder.name, name)
        with open(path, "wb") as f:
            f.write(data)
        return path

    def test_round_trips_are_byte_for_byte(self):
        rng = random.Random(5)
        for i in range(150):
            text = random_file(rng)
            with self.subTest(seed=i, text=text):
                path = self.write("zirk1.txt", text)
                csv = run(["--format=csv"], path).stdout
                json = run(["--format=json"], path).stdout
                csv_path = self.write("school.csv", csv)
                json_path = self.write("school.json", json)
                self.assertEqual(run(["--format=text"], csv_path).stdout, text)
                self.assertEqual(run(["--format=text"], json_path).stdout, text)
                again = self.write("again.txt", run(["--format=text"], csv_path).stdout)
                self.assertEqual(run(["--format=csv"], again).stdout, csv)
                # The listing of the sheet is the listing of the file.
                self.assertEqual(run(["--no-pause"], csv_path).stdout,
                                 run(["--no-pause"], path).stdout)

    def test_sheets_as_spreadsheets_save_them_make_the_same_file(self):
        text = ("國立山海大學\r\n2\r\n文學院\r\n2\r\n中國文學系\r\n外國語文學系\r\n"
                "理學院\r\n0\r\n").encode("cp950")
        rows = "國立山海大學,文學院,中國文學系\r\n國立山海大學,文學院,外國語文學系\r\n國立山海大學,理學院,\r\n"
        headers = ["School,College,Department\r\n", "學校,學院,學系\r\n", ""]
        for header in headers:
            for encoding, mark in (("utf-8", b"\xef\xbb\xbf"), ("cp950", b"")):
                with self.subTest(header=header, encoding=encoding):
                    path = self.write("school.csv", mark + (header + rows).encode(encoding))
                    self.assertEqual(run(["--format=text"], path).stdout, text)
                    self.assertEqual(run(["--check"], path).stdout,
                                     f"{path}: no problems found: 1 school, 2 colleges,"
                                     f" 2 departments\r\n".encode())
        # Named by --from, whatever the file's name; and from standard input.
        path = self.write("school.txt", (rows).encode("utf-8"))
        self.assertEqual(run(["--from=csv", "--format=text"], path).stdout, text)
        self.assertEqual(run(["--from", "CSV", "--format=text", "-"],
                             stdin=rows.encode("utf-8")).stdout, text)

    def test_bad_sheets_name_their_row_and_write_nothing(self):
        cases = [
            ("two schools", b"S,C,D\r\nT,C,D\r\n", "row 2, column A", "second school"),
            ("too few cells", b"S,C,D\r\nS,C\r\n", "row 2:", "fewer than three cells"),
            ("too many cells", b"S,C,D,E\r\n", "row 1, column D", "a fourth cell"),
            ("a line break", b'S,"C\r\nX",D\r\n', "row 1, column B", "line break"),
            ("no college", b"S,,D\r\n", "row 1, column B", "without its college"),
            ("no school", b"S,C,D\r\n,C,E\r\n", "row 2, column A", "the school is empty"),
            ("an unclosed quote", b'S,C,"D\r\n', "row 1, column C", "never closes"),
            ("empty", b"", "school.csv: error", "no school"),
            ("a name too long", b"S,C," + b"n" * 50 + b"\r\n", "row 1, column C", "50 bytes"),
        ]
        for what, sheet, place, words in cases:
            with self.subTest(what):
                path = self.write("school.csv", sheet)
                for args in (["--no-pause"], ["--format=text"], ["--format=json"]):
                    done = run(args, path, status=3)
                    self.assertEqual(done.stdout, b"", args)
                    message = done.stderr.decode()
                    self.assertIn(place, message, args)
                    self.assertIn(words, message, args)
                done = run(["--check"], path, status=3)
                self.assertIn(place, done.stdout.decode())
        # JSON: the place is a line and a column.
        path = self.write("school.json", b'{"school": "S",\n "colleges": [{"name": 1}]}')
        done = run(["--no-pause"], path, status=3)
        self.assertEqual(done.stdout, b"")
        self.assertIn("line 2, column 24", done.stderr.decode())

    def test_a_character_big5_lacks_is_an_error_only_where_the_file_is_written(self):
        # On the first row, and on a row like the rows before it, which the
        # first reading counts without converting it.
        for row, sheet in ((1, "S,C,😀\r\nS,C,乙\r\n"),
                           (3, "S,C,甲\r\nS,C,乙\r\nS,C,丙😀\r\n")):
            path = self.write("school.csv", sheet.encode("utf-8"))
            self.assertEqual(run(["--no-pause"], path).stdout.count(b"?"), 1)
            done = run(["--format=text"], path, status=3)
            self.assertEqual(done.stdout, b"")
            self.assertIn(f"row {row}, column C", done.stderr.decode())
            done = run(["--check"], path, status=3)
            self.assertIn(f"row {row}, column C: error: a character that Big5 lacks",
                          done.stdout.decode())
        path = self.write("zirk1.txt", "S\r\n1\r\nC\r\n1\r\n😀\r\n".encode("utf-8"))
        done = run(["--format=text"], path, status=3)
        self.assertEqual(done.stdout, b"")
        self.assertIn(":5:1:", done.stderr.decode())

    def test_format_text_of_the_file_is_fix_to_standard_output(self):
        path = self.write("zirk1.txt", b"S\r\n3\r\nC1\r\n1\r\nD1\r\nD2\r\nC2\r\n0\r\n")
        self.assertEqual(run(["--format=text"], path).stdout,
                         b"S\r\n2\r\nC1\r\n2\r\nD1\r\nD2\r\nC2\r\n0\r\n")
        # The file itself stays as it was.
        with open(path, "rb") as f:
            self.assertEqual(f.read(), b"S\r\n3\r\nC1\r\n1\r\nD1\r\nD2\r\nC2\r\n0\r\n")
        # A UTF-8 file comes out in Big5.
        path = self.write("zirk1.txt", "學\r\n0\r\n".encode("utf-8"))
        self.assertEqual(run(["--format=text"], path).stdout, "學\r\n0\r\n".encode("cp950"))
        # A file the fix cannot mend gives nothing.
        path = self.write("zirk1.txt", b"S\r\nx\r\nC\r\n")
        done = run(["--format=text"], path, status=3)
        self.assertEqual(done.stdout, b"")
        self.assertIn("--fix cannot mend", done.stderr.decode())

    def test_rows_apart_are_gathered_with_a_warning(self):
        path = self.write("school.csv", b"S,A,a1\r\nS,B,b1\r\nS,A,a2\r\n")
        done = run(["--format=text"], path)
        self.assertEqual(done.stdout, b"S\r\n2\r\nA\r\n2\r\na1\r\na2\r\nB\r\n1\r\nb1\r\n")
        self.assertIn("row 3: warning", done.stderr.decode())
        self.assertIn(b"row 3: warning", run(["--check"], path).stdout)

    def test_fix_does_not_take_a_sheet(self):
        path = self.write("school.csv", b"S,A,a1\r\n")
        done = run(["--fix"], path, status=64)
        self.assertIn("not a sheet", done.stderr.decode())


if __name__ == "__main__":
    unittest.main()
