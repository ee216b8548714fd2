#!/usr/bin/env python3
"""Writes the man page dosinst-script(5) from docs/language.md, so the two
say the same. Run it after changing the reference:

    python3 docs/man/make-script-page.py > docs/man/dosinst-script.5

Markdown it knows: "#" the title, "##" sections, "###" entries, paragraphs,
"- " lists, tables (each row an indented paragraph), fenced and indented
code, `code`, *italic*, **bold**. Examples (```script fences) are marked with
a comment line so a test can find them in both documents."""
import re
import sys
from pathlib import Path

SOURCE = Path(__file__).resolve().parent.parent / "language.md"


def escape(text):
    out = []
    for c in text:
        if c == "\\":
            out.append("\\e")
        elif ord(c) > 127:
            out.append("\\[u%04X]" % ord(c))
        else:
            out.append(c)
    s = "".join(out)
    return s


def inline(text):
    # code spans first, so nothing inside them is read as emphasis
    parts = re.split(r"(`[^`]*`)", text)
    out = []
    for p in parts:
        if p.startswith("`") and p.endswith("`") and len(p) >= 2:
            out.append("\\fB" + escape(p[1:-1]) + "\\fR")
            continue
        p = escape(p)
        p = re.sub(r"\*\*([^*]+)\*\*", r"\\fB\1\\fR", p)
        p = re.sub(r"\*([^*]+)\*", r"\\fI\1\\fR", p)
        out.append(p)
    return "".join(out)


def line_safe(s):
    return "\\&" + s if s.startswith((".", "'")) else s


def code_block(lines, example):
    out = []
    if example:
        out.append('.\\" example')
    out += [".PP", ".RS", ".nf"]
    out += [line_safe(escape(l)) for l in lines]
    out += [".fi", ".RE"]
    return out


def table(rows):
    out = []
    cells = [[c.strip() for c in r.strip().strip("|").split("|")] for r in rows]
    head, body = cells[0], cells[2:]
    for r in body:
        out.append(".TP")
        out.append(line_safe(inline(r[0])))
        rest = "; ".join(h + ": " + c for h, c in zip(head[1:], r[1:]) if c)
        out.append(line_safe(inline(rest)))
    return out


def convert(md):
    lines = md.split("\n")
    out = ['.\\" Made from docs/language.md by docs/man/make-script-page.py; edit that file.',
           '.TH DOSINST-SCRIPT 5 "" "dosinst" "File Formats"',
           ".SH NAME",
           "dosinst-script \\- the script language of dosinst installers"]
    i = 0
    para = []

    def flush():
        if para:
            out.append(".PP")
            out.append(line_safe(inline(" ".join(para))))
            para.clear()

    while i < len(lines):
        l = lines[i]
        if l.startswith("```"):
            flush()
            example = l[3:].strip().startswith("script")
            j = i + 1
            block = []
            while not lines[j].startswith("```"):
                block.append(lines[j])
                j += 1
            out += code_block(block, example)
            i = j + 1
            continue
        if l.startswith("    ") and not para:
            block = []
            while i < len(lines) and lines[i].startswith("    "):
                block.append(lines[i][4:])
                i += 1
            out += code_block(block, False)
            continue
        if l.startswith("# "):
            flush()
            i += 1
            continue
        if l.startswith("### "):
            flush()
            out.append(".SS " + escape(l[4:]))
        elif l.startswith("## "):
            flush()
            out.append(".SH " + escape(l[3:].upper()))
        elif l.startswith("|"):
            flush()
            rows = []
            while i < len(lines) and lines[i].startswith("|"):
                rows.append(lines[i])
                i += 1
            out += table(rows)
            continue
        elif l.startswith("- "):
            flush()
            item = [l[2:]]
            while i + 1 < len(lines) and lines[i + 1].startswith("  ") and lines[i + 1].strip():
                i += 1
                item.append(lines[i].strip())
            out.append(".IP \\(bu 2")
            out.append(line_safe(inline(" ".join(item))))
        elif not l.strip():
            flush()
        else:
            para.append(l.strip())
        i += 1
    flush()
    out += [".SH SEE ALSO", ".BR dosinst (1),", ".BR dosinst\\-records (1),", ".BR dosinst\\-archive (1)"]
    return "\n".join(out) + "\n"


if __name__ == "__main__":
    sys.stdout.write(convert(SOURCE.read_text(encoding="utf-8")))
