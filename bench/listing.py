"""The listing as one would write it in Python: reads zirk1.txt and writes the
same Big5 labels, names and CR LF line ends, then the prompt, and reads a line
of standard input."""
import sys

SCHOOL = b"\xbe\xc7\xae\xd5\xa6W\xba\xd9: "
COLLEGE = b"  \xbe\xc7\xb0|\xa6W\xba\xd9: "
DEPARTMENT = b"    \xbe\xc7\xa8t\xa6W\xba\xd9: "


def main():
    out = sys.stdout.buffer
    with open("zirk1.txt", "rb") as file:
        lines = (line.rstrip(b"\r\n") for line in file)
        out.write(SCHOOL + next(lines, b"") + b"\r\n")
        colleges = int(next(lines, b"0"))
        for _ in range(colleges):
            out.write(COLLEGE + next(lines, b"") + b"\r\n")
            departments = int(next(lines, b"0"))
            for _ in range(departments):
                out.write(DEPARTMENT + next(lines, b"") + b"\r\n")
    out.write(b"Press <enter> to continue ...\r\n")
    out.flush()
    sys.stdin.buffer.readline()


main()
