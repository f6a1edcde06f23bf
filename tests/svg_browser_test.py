#!/usr/bin/env python3
"""The charts of --format=svg, shown in a real browser: headless Chromium.

For each school (the bundled example, a realistic school of 20 colleges with
up to 30 departments, and the edge cases) the chart is parsed as the SVG file
it is, put in a page, and measured by the browser with the fonts it has: every
name must be there as text, in the walk's order; no box may overlap another;
no text may overflow its box; no line may run through a box, and a line must
reach each college and department. The page writes its verdict into itself,
and the test reads it from the DOM Chromium dumps. The realistic school's chart
must also print on one landscape A4 page. Pictures of every chart are left in
the output folder; --picture FILE saves the example's there as well (the
README's picture).

    ORGLIST_PROGRAM=build/orglist python3 tests/svg_browser_test.py \\
        [--output FOLDER] [--picture docs/chart.png]

Without Chromium (Debian's package chromium) it says so and ends with status
77, which ctest counts as skipped.
"""
import argparse
import html
import json
import os
import random
import re
import shutil
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from format_test import names_of, spelled, walk_of  # noqa: E402

PROGRAM = os.environ.get("ORGLIST_PROGRAM", "build/orglist")
SOURCE = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
SKIPPED = 77
# Only a guard against a browser that hangs; a run takes seconds.
HANG_GUARD_SECONDS = 600


def realistic_school():
    """20 colleges of 8 to 30 departments, names of 2 to 24 characters."""
    rng = random.Random(2026)
    colleges = ["文學院", "理學院", "工學院", "電機資訊學院", "管理學院", "社會科學院", "法律學院",
                "醫學院", "公共衛生學院", "生物資源暨農學院", "生命科學院", "海洋科學院", "藝術學院",
                "教育學院", "傳播學院", "設計學院", "國際事務學院", "環境與永續發展學院",
                "觀光餐旅學院", "人工智慧暨資料科學學院"]
    fields = ["中國文學", "外國語文", "歷史", "哲學", "人類", "圖書資訊", "日本語文", "戲劇", "數學",
              "物理", "化學", "地質科學", "心理", "大氣科學", "土木工程", "機械工程", "化學工程",
              "工程科學及海洋工程", "材料科學與工程", "電機工程", "資訊工程", "光電工程", "資訊管理",
              "工商管理", "會計", "財務金融", "國際企業", "政治", "經濟", "社會", "社會工作", "法律",
              "醫學", "牙醫", "藥學", "護理", "物理治療", "公共衛生", "流行病學與預防醫學", "農藝",
              "園藝暨景觀", "森林環境暨資源", "動物科學技術", "生命科學", "海洋生物", "音樂", "美術",
              "教育", "新聞", "工業設計", "建築", "外交", "環境工程", "觀光", "餐旅管理",
              "人工智慧", "資料科學", "AI 與大數據", "3D 列印"]
    kinds = ["學系", "學系", "學系", "研究所", "學位學程", "碩士在職專班"]
    lines = ["國立山海科技大學", str(len(colleges))]
    for number, college in enumerate(colleges):
        count = 30 if number % 4 == 0 else rng.randint(8, 30)
        lines += [college, str(count)]
        for _ in range(count):
            lines.append(rng.choice(fields) + rng.choice(kinds))
    # The longest name a line holds: 24 Chinese characters.
    lines[-1] = "生物產業傳播暨發展學系國際農業科技與管理碩士學位"
    return ("\r\n".join(lines) + "\r\n").encode("cp950")


def schools():
    with open(os.path.join(SOURCE, "examples", "zirk1.txt"), "rb") as f:
        example = f.read()
    crowded = b"\xb3\xe6\xa4\x40\xbe\xc7\xb0\x7c\r\n1\r\n\xa4\x75\xbe\xc7\xb0\x7c\r\n120\r\n" + \
        b"".join(b"\xa8\x74" * (1 + i % 9) + b"%d\r\n" % i for i in range(120))
    return {
        "example": example,
        "realistic": realistic_school(),
        "no_colleges": "國立山海大學\r\n0\r\n".encode("cp950"),
        "colleges_without_departments":
            "國立山海大學\r\n3\r\n文學院\r\n0\r\n理學院\r\n1\r\n數學系\r\n海洋學院\r\n0\r\n".encode("cp950"),
        # A broken file: blank lines where names belong, and counts that call
        # for more lines than there are.
        "empty_names": b"\r\n3\r\n\r\n2\r\n\r\n\xbe\xc7\r\n\r\n4\r\n\r\n",
        "one_college_of_120_departments": crowded,
        # What a chart must escape, control characters, bytes that are not
        # Big5, a lone first byte, a user-defined character, a name cut at 49
        # bytes in a character, and the widest ASCII.
        "escapes_and_odd_bytes":
            b"<School & \"Sons\"> 'x' ]]>\r\n3\r\n\x1b]0;title\x07\x7f\x80\r\n2\r\n"
            b"\xff\xfe\xa4 \xfa\x40\xfa\x41\r\n" + b"W" * 49 + b"\r\n" +
            b"m" * 20 + b"@" * 20 + b"\r\n0\r\n" + b"\xbe\xc7" * 24 + b"\xbe\r\n1\r\nafter the cut\r\n",
    }


# The charts worth a picture: each picture takes the browser a few seconds.
PICTURED = ("example", "realistic", "escapes_and_odd_bytes")

PAGE = """<!DOCTYPE html>
<html><head><meta charset="utf-8"><title>orglist charts</title></head>
<body>
<div id="charts"></div>
<pre id="verdict">not run</pre>
<script>
const charts = %(charts)s;
const verdict = {};
function overlap(a1, a2, b1, b2) { return a1 < b2 && b1 < a2; }
function check(name, source, expected) {
  const problems = [];
  const doc = new DOMParser().parseFromString(source, "image/svg+xml");
  if (doc.getElementsByTagName("parsererror").length > 0 ||
      doc.documentElement.localName !== "svg") {
    return ["not well-formed SVG"];
  }
  const holder = document.createElement("div");
  document.getElementById("charts").appendChild(holder);
  const svg = holder.appendChild(document.importNode(doc.documentElement, true));
  const view = svg.viewBox.baseVal;
  const boxes = [...svg.querySelectorAll("g.school, g.college, g.department")].map(g => ({
    level: g.getAttribute("class"),
    text: g.querySelector("text").textContent,
    rect: g.querySelector("rect").getBBox(),
    ink: g.querySelector("text").getBBox(),
  }));
  const texts = boxes.map(b => b.text);
  if (JSON.stringify(texts) !== JSON.stringify(expected)) {
    problems.push("names: " + JSON.stringify(texts) + " instead of " + JSON.stringify(expected));
  }
  const lines = [];
  for (const path of svg.querySelectorAll("path")) {
    const d = path.getAttribute("d");
    for (const m of d.matchAll(/M(\\d+) (\\d+) ([HV])(\\d+)/g)) {
      const [x, y, to] = [+m[1], +m[2], +m[4]];
      lines.push(m[3] === "H" ? [x, y, to, y] : [x, y, x, to]);
    }
  }
  const slack = 0.5;
  boxes.forEach((a, i) => {
    const r = a.rect, t = a.ink, what = a.level + " '" + a.text + "'";
    if (r.x < view.x || r.y < view.y || r.x + r.width > view.x + view.width ||
        r.y + r.height > view.y + view.height) problems.push(what + " is outside the chart");
    if (a.text !== "" && (t.x < r.x - slack || t.y < r.y - slack ||
        t.x + t.width > r.x + r.width + slack || t.y + t.height > r.y + r.height + slack)) {
      problems.push(what + " overflows its box: text " + [t.x, t.y, t.width, t.height] +
                    " in box " + [r.x, r.y, r.width, r.height]);
    }
    for (let j = i + 1; j < boxes.length; ++j) {
      const s = boxes[j].rect;
      if (overlap(r.x, r.x + r.width, s.x, s.x + s.width) &&
          overlap(r.y, r.y + r.height, s.y, s.y + s.height)) {
        problems.push(what + " overlaps " + boxes[j].level + " '" + boxes[j].text + "'");
      }
    }
    for (const [x1, y1, x2, y2] of lines) {
      const acrossX = x1 === x2 ? r.x < x1 && x1 < r.x + r.width
                                : overlap(Math.min(x1, x2), Math.max(x1, x2), r.x, r.x + r.width);
      const acrossY = y1 === y2 ? r.y < y1 && y1 < r.y + r.height
                                : overlap(Math.min(y1, y2), Math.max(y1, y2), r.y, r.y + r.height);
      if (acrossX && acrossY) problems.push("a line runs through " + what);
    }
    if (a.level !== "school") {
      const x = a.level === "college" ? r.x + Math.floor(r.width / 2) : r.x;
      const y = a.level === "college" ? r.y : r.y + Math.floor(r.height / 2);
      if (!lines.some(l => l[2] === x && l[3] === y)) problems.push("no line reaches " + what);
    }
  });
  return problems;
}
for (const chart of charts) {
  try {
    verdict[chart.name] = check(chart.name, chart.svg, chart.expected);
  } catch (e) {
    verdict[chart.name] = ["the check failed: " + e];
  }
}
document.getElementById("verdict").textContent = JSON.stringify(verdict);
</script>
</body></html>
"""


def chromium(browser, profile, *args):
    """Runs headless Chromium, as root too, and returns what it wrote."""
    command = [browser, "--headless", "--no-sandbox", "--disable-gpu", "--disable-dev-shm-usage",
               "--no-first-run", "--disable-background-networking", "--hide-scrollbars",
               f"--user-data-dir={profile}", *args]
    done = subprocess.run(command, stdin=subprocess.DEVNULL, capture_output=True,
                          timeout=HANG_GUARD_SECONDS, check=False)
    if done.returncode != 0:
        raise AssertionError(f"chromium {args}: status {done.returncode}: {done.stderr[-2000:]!r}")
    return done.stdout


def size_of(svg):
    m = re.search(rb'<svg [^>]*width="(\d+)" height="(\d+)"', svg)
    return int(m.group(1)), int(m.group(2))


def pdf_pages(pdf):
    """The size of each page of a PDF that Chromium printed, in points."""
    boxes = re.findall(rb"/MediaBox\s*\[\s*0\s+0\s+([\d.]+)\s+([\d.]+)\s*\]", pdf)
    pages = len(re.findall(rb"/Type\s*/Page\b", pdf))
    return pages, [(float(w), float(h)) for w, h in boxes]


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--output", default=None, help="the folder for the pictures")
    parser.add_argument("--picture", default=None, help="where to save the example's picture")
    options = parser.parse_args()
    browser = shutil.which("chromium") or shutil.which("chromium-browser")
    if browser is None:
        print("svg_browser_test: skipped: Chromium is not installed (Debian's package chromium; "
              "tools/install_packages.sh linux installs it)")
        return SKIPPED
    failures = []
    with tempfile.TemporaryDirectory() as scratch:
        output = options.output or os.path.join(scratch, "pictures")
        os.makedirs(output, exist_ok=True)
        profile = os.path.join(scratch, "profile")
        charts = []
        for name, data in schools().items():
            path = os.path.join(scratch, name + ".txt")
            with open(path, "wb") as f:
                f.write(data)
            svg = subprocess.run([PROGRAM, "--format=svg", path], stdin=subprocess.DEVNULL,
                                 capture_output=True, check=True).stdout
            with open(os.path.join(output, name + ".svg"), "wb") as f:
                f.write(svg)
            expected = [spelled(n) for n in names_of(walk_of(path, []))]
            charts.append({"name": name, "svg": svg.decode("utf-8"), "expected": expected})
        page = os.path.join(scratch, "charts.html")
        with open(page, "w", encoding="utf-8") as f:
            f.write(PAGE % {"charts": json.dumps(charts).replace("</", "<\\/")})
        dom = chromium(browser, profile, "--dump-dom", "file://" + page).decode("utf-8")
        found = re.search(r'<pre id="verdict">(.*?)</pre>', dom, re.S)
        verdict = json.loads(html.unescape(found.group(1))) if found else None
        if not isinstance(verdict, dict):
            failures.append("the page gave no verdict: " + (found.group(1) if found else dom[-500:]))
            verdict = {}
        for chart in charts:
            problems = verdict.get(chart["name"], ["not checked"])
            print(f"{chart['name']}: {'ok' if not problems else 'FAILED'}")
            failures += [f"{chart['name']}: {p}" for p in problems[:20]]
        # Pictures, at twice the pixels of the chart's size.
        for chart in (c for c in charts if c["name"] in PICTURED):
            svg_path = os.path.join(output, chart["name"] + ".svg")
            width, height = size_of(chart["svg"].encode("utf-8"))
            picture = os.path.join(output, chart["name"] + ".png")
            chromium(browser, profile, f"--screenshot={picture}", f"--window-size={width},{height}",
                     "--force-device-scale-factor=2", "file://" + svg_path)
            if not os.path.getsize(picture) > 0:
                failures.append(f"{chart['name']}: no picture")
        if options.picture:
            shutil.copyfile(os.path.join(output, "example.png"), options.picture)
        # Printed, the realistic school takes one landscape A4 page.
        pdf_path = os.path.join(output, "realistic.pdf")
        chromium(browser, profile, f"--print-to-pdf={pdf_path}", "--no-pdf-header-footer",
                 "file://" + os.path.join(output, "realistic.svg"))
        with open(pdf_path, "rb") as f:
            pages, sizes = pdf_pages(f.read())
        if pages != 1 or not sizes or any(abs(w - 841.9) > 2 or abs(h - 595.3) > 2 for w, h in sizes):
            failures.append(f"realistic: printed on {pages} pages of {sizes} points, "
                            "not one landscape A4 page (841.9 x 595.3)")
        if options.output:
            print(f"pictures in {output}")
    for failure in failures:
        print("FAILED: " + failure)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
