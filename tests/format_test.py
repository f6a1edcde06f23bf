#!/usr/bin/env python3
"""--format against the walk, on random files, well-formed and broken.

The walk's names are taken from the listing itself (--encoding=utf-8, which
converts with the same code page 950), so every format is held against what
the listing shows of the same file: the JSON must parse into the walk, the
CSV must read back with Python's csv module into the walk's rows, and the
SVG must be well-formed XML holding every name, in order.

With ORGLIST_PEAK_MEMORY naming the benchmark's peak-memory launcher, the
peak memory of CSV and JSON on the benchmark's big school must also be that
of a three-line file.

    ORGLIST_PROGRAM=build/orglist [ORGLIST_PEAK_MEMORY=build/orglist_peak_memory] \\
        python3 tests/format_test.py
"""
import csv
import io
import json
import os
import random
import subprocess
import sys
import tempfile
import unittest
import xml.etree.ElementTree as ElementTree

PROGRAM = os.environ.get("ORGLIST_PROGRAM", "build/orglist")
PEAK_MEMORY = os.environ.get("ORGLIST_PEAK_MEMORY")
SVG = "{http://www.w3.org/2000/svg}"
LABELS = ("學校名稱: ", "  學院名稱: ", "    學系名稱: ")
ENGLISH = dict(os.environ, LC_ALL="C", LANGUAGE="")


def run(args, path, env=ENGLISH, status=0):
    done = subprocess.run([PROGRAM, *args, path], stdin=subprocess.DEVNULL,
                          capture_output=True, env=env, check=False)
    if done.returncode != status:
        raise AssertionError(f"{args} {path}: status {done.returncode}: {done.stderr!r}")
    return done.stdout


def walk_of(path, args):
    """The school and its colleges with their departments, as listed."""
    listing = run(["--no-pause", "--encoding=utf-8", *args], path).decode("utf-8")
    assert listing.endswith("\r\n"), listing
    school, colleges = None, []
    for line in listing[:-2].split("\r\n"):
        if line.startswith(LABELS[2]):
            colleges[-1]["departments"].append(line[len(LABELS[2]):])
        elif line.startswith(LABELS[1]):
            colleges.append({"name": line[len(LABELS[1]):], "departments": []})
        else:
            assert line.startswith(LABELS[0]) and school is None, line
            school = line[len(LABELS[0]):]
    return {"school": school, "colleges": colleges}


def spelled(name):
    """A name as the CSV and the chart write it: control characters as \\xHH."""
    return "".join(f"\\x{ord(c):02X}" if (ord(c) < 0x20 and c != "\t") or 0x7F <= ord(c) <= 0x9F
                   else c for c in name)


def rows_of(walk):
    rows = []
    for college in walk["colleges"]:
        for department in college["departments"] or [""]:
            rows.append([walk["school"], college["name"], department])
    return rows or [[walk["school"], "", ""]]


def names_of(walk):
    names = [walk["school"]]
    for college in walk["colleges"]:
        names += [college["name"], *college["departments"]]
    return names


# The parts names are made of: Big5 characters (one user-defined, one pair
# that code page 950 does not map), ASCII with what each format must escape,
# control characters, and bytes that are not Big5.
BIG5_PARTS = [b"\xbe\xc7", b"\xae\xd5", b"\xa4\xe5", b"\xb0\x7c", b"\xa8\x74", b"\xb3\x5c",
              b"\xa5\x5c", b"\xfa\x40", b"\xa3\xc0", b"\xa1\x40"]
ASCII_PARTS = [b"a", b"Z", b"7", b" ", b"\t", b",", b'"', b"'", b"\\", b"<", b"&", b">", b";",
               b"]]>", b"--", b"=1+1"]
ODD_PARTS = [b"\x1b", b"\x07", b"\x7f", b"\x80", b"\x01", b"\r", b"\xff", b"\xa4", b"\x85"]


def random_name(rng, most=49):
    """Up to `most` bytes: a name that fits its line."""
    name = b""
    for _ in range(rng.randint(0, 14)):
        pool = rng.choices([BIG5_PARTS, ASCII_PARTS, ODD_PARTS], [6, 3, 1])[0]
        name += rng.choice(pool)
    return name[:most]


def random_school(rng):
    """Lines of a school, each a name or a count, and whether they are right."""
    lines = [random_name(rng)]
    colleges = rng.randint(0, 6)
    lines.append(str(colleges).encode())
    for _ in range(colleges):
        lines.append(random_name(rng))
        departments = rng.choice([0, 1, 2, rng.randint(3, 25)])
        lines.append(str(departments).encode())
        lines += [random_name(rng) for _ in range(departments)]
    return lines


def break_school(rng, lines):
    """The same school with a few of the mistakes people make."""
    for _ in range(rng.randint(1, 4)):
        at = rng.randrange(len(lines) + 1)
        mistake = rng.randrange(9)
        if mistake == 0:
            lines.insert(at, b"")  # a blank line
        elif mistake == 1 and at < len(lines):
            del lines[at]  # a line missing
        elif mistake == 2:
            lines.insert(at, str(rng.randint(-3, 40)).encode() + rng.choice([b"", b" x", b"abc"]))
        elif mistake == 3:
            lines.insert(at, b"C" * rng.randint(45, 80))  # too long
        elif mistake == 4:
            lines.insert(at, b"a\x00b")  # NUL
        elif mistake == 5:
            lines.insert(at, b"\x1a")  # the end of the data
        elif mistake == 6:
            lines.insert(at, bytes(rng.randrange(256) for _ in range(rng.randint(1, 60))))
        elif mistake == 7:
            del lines[at:]  # the file ends early
        else:
            lines.insert(at, b"\xef\xbb\xbf")  # a stray mark
    return lines


def file_bytes(rng, lines):
    ends = rng.choice([[b"\n"], [b"\r\n"], [b"\n", b"\r\n"]])
    data = b"".join(line + rng.choice(ends) for line in lines)
    return data[:-1] if data and rng.random() < 0.1 else data


def guarded(name):
    """A name as a CSV cell holds it: spelled out, after a ' where a
    spreadsheet would take it for a formula, or where it starts with the
    guard itself."""
    return ("'" if name[:1] in ("=", "+", "-", "@", "\t", "\r", "'") else "") + spelled(name)


class FormatsMatchTheWalk(unittest.TestCase):
    def check_file(self, path, args=()):
        args = list(args)
        walk = walk_of(path, args)

        data = run(["--format=json", *args], path)
        self.assertEqual(json.loads(data.decode("utf-8")), walk)

        data = run(["--format=csv", *args], path)
        self.assertTrue(data.startswith(b"\xef\xbb\xbf"))
        text = data[3:].decode("utf-8")
        self.assertNotIn("\n", text.replace("\r\n", ""), "every line ends in CR LF")
        rows = list(csv.reader(io.StringIO(text, newline="")))
        self.assertEqual(rows[0], ["School", "College", "Department"])
        self.assertEqual(rows[1:], [[guarded(f) for f in row] for row in rows_of(walk)])

        data = run(["--format=svg", *args], path)
        root = ElementTree.fromstring(data)
        self.assertEqual(root.tag, SVG + "svg")
        boxes = root.findall(f".//{SVG}g[@class]")
        self.assertEqual([b.get("class") for b in boxes][:1], ["school"])
        self.assertEqual([b.find(SVG + "text").text or "" for b in boxes],
                         [spelled(n) for n in names_of(walk)])
        self.assertEqual(root.find(SVG + "title").text or "", spelled(walk["school"]))

    def test_random_files(self):
        rng = random.Random(20261214)
        with tempfile.TemporaryDirectory() as folder:
            path = os.path.join(folder, "zirk1.txt")
            for case in range(200):
                lines = random_school(rng)
                broken = case % 2 == 1
                if broken:
                    lines = break_school(rng, lines)
                with open(path, "wb") as f:
                    f.write(file_bytes(rng, lines))
                with self.subTest(case=case, broken=broken):
                    self.check_file(path)

    def test_the_warning_after_a_format_is_the_checks(self):
        """CSV and JSON check the file on their way; the chart reads it
        again for its mistakes, as --check does: each warns alike."""
        rng = random.Random(20270105)
        with tempfile.TemporaryDirectory() as folder:
            path = os.path.join(folder, "zirk1.txt")
            # What the walk alone takes for lines left over, the count of
            # colleges put right tells as a mistake.
            fixed = [b"x\n0\nx\n0"]
            warned = 0
            for case in range(300):
                lines = break_school(rng, random_school(rng))
                with open(path, "wb") as f:
                    f.write(fixed[case] if case < len(fixed) else file_bytes(rng, lines))
                warnings = {}
                for form in ("svg", "csv", "json"):
                    done = subprocess.run([PROGRAM, f"--format={form}", path],
                                          stdin=subprocess.DEVNULL, capture_output=True,
                                          env=ENGLISH, check=False)
                    warnings[form] = (done.returncode, done.stderr)
                with self.subTest(case=case):
                    self.assertEqual(warnings["csv"], warnings["svg"])
                    self.assertEqual(warnings["json"], warnings["svg"])
                warned += b"warning" in warnings["svg"][1]
            self.assertGreater(warned, 100)

    def test_files_read_as_utf8(self):
        rng = random.Random(7)
        with tempfile.TemporaryDirectory() as folder:
            path = os.path.join(folder, "school.txt")
            for case in range(40):
                lines = [line.decode("cp950", "replace").encode("utf-8")
                         for line in random_school(rng)]
                with open(path, "wb") as f:
                    f.write(b"\xef\xbb\xbf" * (case % 2) + file_bytes(rng, lines))
                with self.subTest(case=case):
                    self.check_file(path, ["-i", "utf-8"])

    def test_the_output_encoding_leaves_a_formats_bytes_alone(self):
        # A format is UTF-8 of its own: asked for UTF-8 or Big5 output, or
        # run in a UTF-8 locale, it is not converted a second time.
        with tempfile.TemporaryDirectory() as folder:
            path = os.path.join(folder, "zirk1.txt")
            with open(path, "wb") as f:
                f.write("國立山海大學\r\n1\r\n文學院\r\n1\r\n中文學系\r\n".encode("cp950"))
            utf8_locale = dict(os.environ, LANGUAGE="", LC_ALL="C.UTF-8")
            for form in ("json", "csv", "svg"):
                plain = run([f"--format={form}"], path)
                self.assertIn("中文學系".encode("utf-8"), plain)
                for args, env in ((["--encoding=utf-8"], ENGLISH), (["--encoding=big5"], ENGLISH),
                                  ([], utf8_locale)):
                    with self.subTest(form=form, args=args, env=env is utf8_locale):
                        self.assertEqual(run([f"--format={form}", *args], path, env=env), plain)

    def test_the_header_is_in_the_users_language(self):
        with tempfile.TemporaryDirectory() as folder:
            path = os.path.join(folder, "zirk1.txt")
            with open(path, "wb") as f:
                f.write(b"S\n0\n")
            data = run(["--format=csv"], path, env=dict(os.environ, LANGUAGE="", LC_ALL="zh_TW.UTF-8"))
            self.assertEqual(data, "\ufeff學校,學院,學系\r\nS,,\r\n".encode("utf-8"))


def big_school(path, colleges=500, departments=400):
    """The benchmark's big school: 200,501 names of 3 to 12 Big5 characters."""
    rng = random.Random(1)

    def name():
        return bytes(b for _ in range(rng.randint(3, 12))
                     for b in (rng.randint(0xA4, 0xC5), rng.choice(range(0xA1, 0xFF))))
    lines = [name(), str(colleges).encode()]
    for _ in range(colleges):
        lines += [name(), str(departments).encode()] + [name() for _ in range(departments)]
    with open(path, "wb") as f:
        f.write(b"".join(line + b"\r\n" for line in lines))


def peak_kib(args, path, status=0):
    """The peak resident memory of a run, the median of seven: one run's peak
    varies by a hundred KiB or more with where the system puts its pages."""
    peaks = []
    for _ in range(7):
        with open(os.devnull, "wb") as null:
            done = subprocess.run([PEAK_MEMORY, PROGRAM, *args, path], stdin=subprocess.DEVNULL,
                                  stdout=null, stderr=subprocess.PIPE, env=ENGLISH, check=False)
        assert done.returncode == status, (args, done.returncode, done.stderr)
        peaks.append(int(done.stderr.decode().split()[-1]))
    return sorted(peaks)[3]


@unittest.skipUnless(PEAK_MEMORY, "ORGLIST_PEAK_MEMORY is not set")
class MemoryIsFlat(unittest.TestCase):
    def test_csv_and_json_take_the_same_memory_for_any_size(self):
        with tempfile.TemporaryDirectory() as folder:
            big, small = os.path.join(folder, "big.txt"), os.path.join(folder, "small.txt")
            big_school(big)
            with open(small, "wb") as f:
                f.write(b"S\r\n1\r\nC\r\n")
            for args in (["--format=csv"], ["--format=json"]):
                with self.subTest(args=args):
                    big_peak, small_peak = peak_kib(args, big), peak_kib(args, small)
                    self.assertLessEqual(big_peak - small_peak, 256, (big_peak, small_peak))
                    self.assertLess(big_peak, 4096)
            # The chart refuses the big school, in bounded memory.
            self.assertLess(peak_kib(["--format=svg"], big, status=4), 4096)


if __name__ == "__main__":
    unittest.main(argv=[sys.argv[0], *sys.argv[1:]])
