# The listing as one would write it in awk: reads zirk1.txt and writes the
# same Big5 labels, names and CR LF line ends, then the prompt, and reads a
# line of standard input. Run with LC_ALL=C, so that bytes stay bytes.
function next_line(    line) {
  if ((getline line < "zirk1.txt") <= 0) return ""
  sub(/\r$/, "", line)
  return line
}
BEGIN {
  school = "\276\307\256\325\246W\272\331: "
  college = "  \276\307\260|\246W\272\331: "
  department = "    \276\307\250t\246W\272\331: "
  printf "%s%s\r\n", school, next_line()
  colleges = next_line() + 0
  for (c = 0; c < colleges; c++) {
    printf "%s%s\r\n", college, next_line()
    departments = next_line() + 0
    for (d = 0; d < departments; d++) printf "%s%s\r\n", department, next_line()
  }
  printf "Press <enter> to continue ...\r\n"
  fflush()
  getline answer < "-"
}
