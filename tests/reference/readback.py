#!/usr/bin/python3
# Reads an exported file back with a reader that shares nothing with the
# program and prints its content as JSON: a list of lines in document order,
# each a list of cell texts (a paragraph is a line of one cell). Trailing
# empty cells and empty lines are dropped.
#
# With --print, a document (RTF, Word) is laid out and printed to PDF by
# AbiWord instead, and the page size and the text of each printed line come
# back: what a reader that opens the file shows on paper.
import csv
import io
import json
import os
import re
import subprocess
import sys
import tempfile
import xml.etree.ElementTree as ET


def trimmed(rows):
    out = []
    for row in rows:
        cells = ["" if c is None else str(c) for c in row]
        while cells and cells[-1] == "":
            cells.pop()
        if cells:
            out.append(cells)
    return out


def ssconvert(path, suffix):
    # gnumeric reads SYLK and DIF as ISO-8859-1 byte for byte; the program
    # writes them in windows-1250, so the bytes are taken back through it.
    out = subprocess.run(["ssconvert", "--export-type=Gnumeric_stf:stf_csv", path, "fd://1"],
                         check=True, capture_output=True).stdout.decode("utf-8")
    if suffix in ("dif", "slk"):
        out = out.encode("latin-1").decode("cp1250")
    rows = list(csv.reader(io.StringIO(out)))
    if suffix == "dif":
        # A quote inside a DIF string is doubled; gnumeric keeps both.
        rows = [[c.replace('""', '"') for c in r] for r in rows]
    return rows


def xhtml_lines(xhtml):
    root = ET.fromstring(xhtml)
    for el in root.iter():
        if isinstance(el.tag, str) and "}" in el.tag:
            el.tag = el.tag.split("}", 1)[1]
    body = root.find("body")
    lines, current = [], []

    def text_of(el):
        parts = [el.text or ""]
        for child in el:
            parts.append(text_of(child))
            parts.append(child.tail or "")
        return "".join(parts)

    def flush():
        t = "".join(current).strip()
        if t:
            lines.append([t])
        current.clear()

    def walk(el):
        if el.tag == "tr":
            flush()
            # unrtf writes a cell's leading \\u character before the cell's
            # opening tag: text between cells belongs to the next one.
            cells, pending = [], el.text or ""
            for c in el:
                if c.tag in ("td", "th"):
                    cells.append(" ".join((pending + text_of(c)).split()))
                    pending = c.tail or ""
            lines.append(cells)
            return
        if el.tag in ("p", "div", "h1", "h2", "table", "tbody", "thead", "br"):
            flush()
        if el.tag not in ("script", "style", "title", "head", "colgroup"):
            current.append(el.text or "")
            for child in el:
                walk(child)
                current.append(child.tail or "")
        if el.tag in ("p", "div", "h1", "h2", "table"):
            flush()

    walk(body)
    flush()
    return lines


def html_file(path):
    out = subprocess.run(["xmllint", "--html", "--xmlout", "--nowarning", path], check=True,
                         capture_output=True).stdout
    return xhtml_lines(out)


def rtf_file(path):
    html = subprocess.run(["unrtf", "--html", path], check=True, capture_output=True).stdout
    out = subprocess.run(["xmllint", "--html", "--xmlout", "--nowarning", "--encode", "utf-8", "-"], input=html,
                         check=True, capture_output=True).stdout
    return xhtml_lines(out)


def docx_file(path):
    import docx
    from docx.table import Table
    from docx.text.paragraph import Paragraph
    d = docx.Document(path)
    lines, widths = [], []
    for child in d.element.body.iterchildren():
        tag = child.tag.split("}", 1)[1]
        if tag == "p":
            lines.append([Paragraph(child, d).text])
        elif tag == "tbl":
            table = Table(child, d)
            widths = [round(c.width / 635) for c in table.columns]  # twips
            for row in table.rows:
                lines.append([c.text for c in row.cells])
    return lines, widths


def xlsx_file(path):
    import openpyxl
    wb = openpyxl.load_workbook(path)
    ws = wb.worksheets[0]
    widths = {k: round(v.width) for k, v in ws.column_dimensions.items() if v.width}
    return [list(r) for r in ws.iter_rows(values_only=True)], widths


def printed(path):
    # AbiWord keeps its profile in HOME: a folder of its own, removed after.
    with tempfile.TemporaryDirectory() as home:
        pdf = os.path.join(home, "printed.pdf")
        env = dict(os.environ, HOME=home)
        env.pop("DISPLAY", None)
        subprocess.run(["abiword", "--to=pdf", "--to-name=" + pdf, path], check=True, capture_output=True, env=env,
                       timeout=120)
        info = subprocess.run(["pdfinfo", pdf], check=True, capture_output=True, text=True).stdout
        size = re.search(r"Page size:\s+([\d.]+) x ([\d.]+) pts", info)
        pages = int(re.search(r"Pages:\s+(\d+)", info).group(1))
        text = subprocess.run(["pdftotext", "-layout", pdf, "-"], check=True, capture_output=True,
                              text=True).stdout
    return {"page": [float(size.group(1)), float(size.group(2))], "pages": pages,
            "printed": [line.strip() for line in text.splitlines() if line.strip()]}


def main():
    if sys.argv[1] == "--print":
        json.dump(printed(sys.argv[2]), sys.stdout, ensure_ascii=False)
        return
    path = sys.argv[1]
    suffix = path.rsplit(".", 1)[1]
    extra = {}
    if suffix == "xlsx":
        rows, extra["widths"] = xlsx_file(path)
    elif suffix == "docx":
        rows, extra["widths"] = docx_file(path)
    elif suffix == "html":
        rows = html_file(path)
    elif suffix == "rtf":
        rows = rtf_file(path)
    elif suffix in ("csv", "dif", "slk"):
        rows = ssconvert(path, suffix)
    elif suffix == "tsv":
        with open(path, encoding="utf-8-sig", newline="") as f:
            rows = list(csv.reader(f, delimiter="\t", quoting=csv.QUOTE_NONE))
    else:
        raise SystemExit("unknown format " + suffix)
    extra["lines"] = trimmed(rows)
    json.dump(extra, sys.stdout, ensure_ascii=False)


main()
