#!/usr/bin/python3
"""Scan pairs of business pages for scan_pairs_bench.

Writes one-page business documents (letters, invoices, price lists, forms in
7-pt print, contracts with numbered clauses, two-column reviews, minutes with
grey footers) as .docx, prints them with LibreOffice, and "scans" every page
three times as image-only PDFs: the original, a revision with 1 to 4 planted
edits, and the original again with other noise. The scans differ as real
ones do: 150, 200 or 300 dpi, specks, JPEG, a slight skew, pages turned by a
quarter or a half, 40 % grey ink.

    make_scan_pairs.py OUTDIR [--pages-per-kind N]

OUTDIR gets, per page, NAME-a.pdf (original), NAME-b.pdf (revision), NAME-c.pdf
(original, scanned again), NAME.truth.txt (the words of the original print as
pdftotext reads them) and a line in manifest.tsv:
NAME<TAB>class<TAB>planted edits<TAB>edit list (before=>after, joined by |).

Runs with Debian's python3-docx and python3-pil, LibreOffice, pdftoppm,
pdftotext and img2pdf.
"""

import os
import random
import subprocess
import sys

import docx
from docx.enum.section import WD_ORIENT
from docx.enum.text import WD_ALIGN_PARAGRAPH, WD_BREAK
from docx.oxml import OxmlElement
from docx.oxml.ns import qn
from docx.shared import Pt, RGBColor, Cm
from PIL import Image, ImageFilter

FONTS = ["DejaVu Sans", "DejaVu Serif", "DejaVu Sans Mono", "DejaVu Sans Condensed",
         "DejaVu Serif Condensed", "DejaVu Sans Light"]

PEOPLE = ["Anna Keller", "Martin Osei", "Laura Brandt", "Tomas Novak", "Ines Duarte",
          "Peter Holm", "Sofia Marin", "Jonas Weber", "Clara Frey", "David Okafor"]
STREETS = ["Mill Lane 14", "Harbour Road 3", "Station Street 27", "Elm Court 8", "Bridge Row 51"]
TOWNS = ["4021 Linden", "7750 Westbrook", "1180 Ashford", "3302 Kelton", "5604 Marlow"]
COMPANIES = ["Northfield Supplies Ltd", "Cobalt Office GmbH", "Ridgeway Print & Paper",
             "Harlow Facility Services", "Bluestone Logistics"]
PRODUCTS = [("LA-010", "Lever arch files", "pack", 28.90), ("PP-204", "Copy paper A4 80 g", "box", 31.50),
            ("ST-266", "Stapler heavy duty", "piece", 19.75), ("EN-C45", "Envelopes C4 window", "box", 12.40),
            ("MK-330", "Whiteboard markers", "set", 8.95), ("BN-118", "Binder clips 32 mm", "box", 4.60),
            ("TN-902", "Toner cartridge black", "piece", 84.00), ("LB-077", "Address labels", "pack", 15.25),
            ("PC-515", "Ballpoint pens blue", "box", 6.80), ("FD-420", "Suspension files", "pack", 22.10),
            ("DS-061", "Desk organiser", "piece", 17.30), ("CR-808", "Correction tape", "pack", 9.45),
            ("NB-233", "Notebooks A5 ruled", "pack", 11.90), ("SC-140", "Scissors 21 cm", "piece", 5.20),
            ("PT-350", "Punch 40 sheets", "piece", 14.65), ("HL-612", "Highlighters assorted", "set", 7.35)]
SENTENCES = [
    "We confirm receipt of your order and thank you for the continued cooperation.",
    "The delivery will be made in two parts because some items are currently out of stock.",
    "Please check the quantities against the delivery note and report any difference within eight days.",
    "Payment is due within thirty days of the invoice date without deduction.",
    "Our prices include packaging but exclude transport to destinations outside the region.",
    "The warranty covers material and manufacturing defects for a period of twenty four months.",
    "Any change to the agreed schedule requires the written consent of both parties.",
    "The committee reviewed the budget for the coming year and agreed on the main priorities.",
    "A revised proposal will be circulated to all members before the next meeting.",
    "The supplier shall keep all information received under this agreement strictly confidential.",
    "Complaints about visible damage must be made on receipt of the goods.",
    "The new storage system reduced the time needed to prepare an order by almost a third.",
    "Staff training on the updated procedures will take place in the second week of March.",
    "The contractor is responsible for the safe disposal of all packaging material.",
    "We would be pleased to send you samples of the new range free of charge.",
    "The reviewers found the handbook clear, although some chapters repeat earlier material.",
    "Printing quality was consistent across the whole run and the binding held up well.",
    "The index is thorough, but cross references between sections are sometimes missing.",
    "Readers looking for a quick overview will find the summary tables particularly useful.",
    "Minutes of the previous meeting were approved without amendment.",
]


def rng_for(name):
    return random.Random(sum(ord(c) * (i + 1) for i, c in enumerate(name)))


def set_style_font(style, font):
    """The style's font for every script, so no theme font stands in."""
    style.font.name = font
    rpr = style.element.get_or_add_rPr()
    fonts = rpr.find(qn("w:rFonts"))
    if fonts is None:
        fonts = OxmlElement("w:rFonts")
        rpr.append(fonts)
    for a in ("w:ascii", "w:hAnsi", "w:cs", "w:eastAsia"):
        fonts.set(qn(a), font)


def set_font(doc, font, size):
    style = doc.styles["Normal"]
    set_style_font(style, font)
    style.font.size = Pt(size)
    style.paragraph_format.space_after = Pt(size * 0.6)
    for h in ("Heading 1", "Heading 2"):
        hs = doc.styles[h]
        set_style_font(hs, font)
        hs.font.color.rgb = RGBColor(0, 0, 0)


def grey_footer(doc, text):
    p = doc.sections[0].footer.paragraphs[0]
    p.alignment = WD_ALIGN_PARAGRAPH.CENTER
    r = p.add_run(text)
    r.font.color.rgb = RGBColor(0x80, 0x80, 0x80)
    r.font.size = Pt(8)


def columns(section, n):
    cols = OxmlElement("w:cols")
    cols.set(qn("w:num"), str(n))
    cols.set(qn("w:space"), "567")
    section._sectPr.append(cols)


def table(doc, rows, widths=None):
    t = doc.add_table(rows=len(rows), cols=len(rows[0]))
    t.style = "Table Grid"
    for i, row in enumerate(rows):
        for j, cell in enumerate(row):
            t.cell(i, j).text = str(cell)
            if widths:
                t.cell(i, j).width = Cm(widths[j])
    return t


def money(x):
    return f"{x:,.2f}"


# Each kind builds its document from a random source and returns the edits
# it offers: (before, after) pairs of words or figures that occur once, each
# in another paragraph or cell.

def letter(doc, r):
    sender, person = r.choice(COMPANIES), r.choice(PEOPLE)
    doc.add_paragraph(sender).runs[0].bold = True
    doc.add_paragraph(f"{r.choice(STREETS)}, {r.choice(TOWNS)}")
    doc.add_paragraph(f"{person}\n{r.choice(STREETS)}\n{r.choice(TOWNS)}")
    d = doc.add_paragraph(f"Linden, {r.randint(2, 27)} May 2026")
    d.alignment = WD_ALIGN_PARAGRAPH.RIGHT
    ref = r.randint(1000, 9999)
    doc.add_paragraph(f"Your order {ref} of {r.randint(2, 28)} April").runs[0].bold = True
    doc.add_paragraph(f"Dear {person.split()[0]},")
    body = r.sample(SENTENCES, 9)
    for k in range(3):
        doc.add_paragraph(" ".join(body[3 * k:3 * k + 3]))
    doc.add_paragraph(f"The total of {money(r.randint(200, 4000) + 0.5)} will be charged to account {r.randint(100000, 999999)}.")
    doc.add_paragraph("Kind regards,")
    doc.add_paragraph(r.choice(PEOPLE))
    grey_footer(doc, f"{sender} · VAT no. GB {r.randint(100000000, 999999999)} · www.example.com")
    return [(str(ref), str(ref + 7)), ("two parts", "three parts"), ("regards", "wishes"),
            (body[1].split()[2], body[1].split()[2] + "s")]


def invoice(doc, r):
    doc.add_heading("Invoice", 1)
    no = r.randint(20000, 29999)
    doc.add_paragraph(f"Invoice no. {no}    Date {r.randint(1, 28)}.05.2026    Customer {r.randint(1000, 9999)}")
    items = r.sample(PRODUCTS, 6)
    rows = [["Item", "Description", "Qty", "Unit", "Price", "Amount"]]
    total = 0
    for code, desc, unit, price in items:
        q = r.randint(1, 40)
        rows.append([code, desc, q, unit, money(price), money(q * price)])
        total += q * price
    vat = round(total * 0.2, 2)
    rows += [["", "Subtotal", "", "", "", money(total)], ["", "VAT 20 %", "", "", "", money(vat)],
             ["", "Total", "", "", "", money(total + vat)]]
    table(doc, rows)
    doc.add_paragraph(r.choice(SENTENCES[2:5]))
    doc.add_paragraph(f"Bank: Linden Savings, IBAN GB{r.randint(10, 99)} LSAV {r.randint(1000, 9999)} {r.randint(1000, 9999)}")
    grey_footer(doc, f"{r.choice(COMPANIES)} · Registered in Linden · Page 1 of 1")
    return [(str(rows[2][2]) + " " + rows[2][3], str(rows[2][2] + 1) + " " + rows[2][3]),
            (rows[4][1], rows[4][1] + " XL"), (f"Invoice no. {no}", f"Invoice no. {no + 1}"),
            ("Linden Savings", "Linden Bank")]


def price_list(doc, r):
    doc.add_heading("Price list 2026", 1)
    doc.add_paragraph("Prices in EUR excluding VAT. Valid from 1 June 2026 until further notice.")
    items = r.sample(PRODUCTS, 14)
    rows = [["Code", "Description", "Pack", "Price", "Stock"]]
    for code, desc, unit, price in items:
        rows.append([code, desc, unit, money(price), r.randint(0, 400)])
    table(doc, rows)
    doc.add_paragraph("Orders above 250.00 are delivered free of charge.")
    grey_footer(doc, "Price list · subject to change without notice")
    return [(rows[3][3], money(float(rows[3][3]) + 1)), (rows[7][1], rows[7][1] + " recycled"),
            ("250.00", "300.00"), (str(rows[11][4]), str(rows[11][4] + 10))]


def form7(doc, r):
    doc.add_heading("Credit application", 1)
    fields = [("Company", r.choice(COMPANIES)), ("Contact", r.choice(PEOPLE)),
              ("Address", f"{r.choice(STREETS)}, {r.choice(TOWNS)}"),
              ("Phone", f"+44 20 {r.randint(1000, 9999)} {r.randint(1000, 9999)}"),
              ("Credit limit", money(r.choice([5000, 7500, 12000]))),
              ("Payment terms", f"{r.choice([14, 30, 60])} days net"),
              ("Bank", "Linden Savings"), ("Signed", r.choice(PEOPLE))]
    table(doc, [[a, b] for a, b in fields], widths=[4, 10])
    for k in range(6):
        p = doc.add_paragraph(f"{k + 1}. " + " ".join(r.sample(SENTENCES, 2)))
        for run in p.runs:
            run.font.size = Pt(7)
    return [(fields[4][1], money(float(fields[4][1].replace(",", "")) + 1000)),
            (fields[5][1], fields[5][1].replace("days", "days 2 %")),
            ("Credit application", "Credit request"), (fields[1][1], r.choice(PEOPLE) + " Jr")]


def contract(doc, r):
    doc.add_heading("Service agreement", 1)
    doc.add_paragraph(f"between {r.choice(COMPANIES)} and {r.choice(COMPANIES)}")
    clauses = ["Subject", "Term", "Fees", "Liability", "Termination", "Confidentiality"]
    for k, c in enumerate(clauses):
        doc.add_paragraph(f"{k + 1}. {c}").runs[0].bold = True
        p = doc.add_paragraph(f"{k + 1}.1 " + " ".join(r.sample(SENTENCES, 2)))
        p.alignment = WD_ALIGN_PARAGRAPH.JUSTIFY
    fee = r.randint(1200, 4800)
    doc.add_paragraph(f"The monthly fee is {money(fee)} payable in advance.")
    grey_footer(doc, "Service agreement · confidential")
    return [(money(fee), money(fee + 100)), ("Termination", "Ending"),
            ("Confidentiality", "Secrecy"), ("Liability", "Indemnity")]


def review(doc, r):
    doc.add_heading("Reviews of office handbooks", 1)
    doc.add_paragraph("A spanning introduction: four handbooks were read by the purchasing team "
                      "over the spring and rated for use in daily work.")
    new = doc.add_section(0)  # continuous
    columns(new, 2)
    titles = ["The Tidy Office", "Paper Trails", "Filing Made Simple", "Desk and Duty"]
    for k, t in enumerate(titles):
        if k == 2:
            # Balanced by hand: LibreOffice fills the last section's first column first.
            doc.paragraphs[-1].add_run().add_break(WD_BREAK.COLUMN)
        doc.add_paragraph(t).runs[0].bold = True
        doc.add_paragraph(" ".join(r.sample(SENTENCES, 4)))
    doc.add_paragraph(f"Rating {r.randint(2, 4)} of 5 stars overall.")
    grey_footer(doc, "Purchasing newsletter · reviews")
    return [("The Tidy Office", "The Neat Office"), ("Filing Made Simple", "Filing Made Easy"),
            ("Desk and Duty", "Desk and Daily Duty"), ("spring", "summer")]


def minutes(doc, r):
    doc.add_heading("Minutes of the facilities committee", 1)
    doc.add_paragraph(f"Held on {r.randint(1, 28)} March 2026 at 10:00, room {r.randint(100, 400)}.")
    doc.add_paragraph("Present: " + ", ".join(r.sample(PEOPLE, 5)))
    for k, s in enumerate(r.sample(SENTENCES, 4)):
        doc.add_heading(f"Item {k + 1}", 2)
        doc.add_paragraph(s)
    acts = [["Action", "Owner", "Due"]] + [[r.choice(["Order chairs", "Renew contract", "Check alarms",
                                                      "Update plan"]) + f" {k}", r.choice(PEOPLE),
                                             f"{r.randint(1, 28)}.04.2026"] for k in range(4)]
    table(doc, acts)
    grey_footer(doc, f"Minutes · approved {r.randint(1, 28)}.04.2026")
    return [(acts[2][2], acts[2][2].replace("04", "05")), ("Item 3", "Item 3a"),
            ("room", "hall"), (acts[4][0], acts[4][0] + "x")]


def statement(doc, r):
    doc.add_heading("Account statement", 1)
    doc.add_paragraph(f"Customer {r.randint(1000, 9999)} · period April 2026")
    rows = [["Date", "Reference", "Debit", "Credit", "Balance"]]
    bal = r.randint(100, 900) + 0.25
    for k in range(10):
        d = r.randint(10, 500) + 0.5
        c = r.random() < 0.3
        bal = bal - d if c else bal + d
        rows.append([f"{k + 2:02d}.04.2026", f"INV-{r.randint(20000, 29999)}", "" if c else money(d),
                     money(d) if c else "", money(bal)])
    table(doc, rows)
    doc.add_paragraph(r.choice(SENTENCES[:5]))
    grey_footer(doc, "Statement · questions to accounts@example.com")
    return [(rows[3][1], rows[3][1][:-1] + "9"), (rows[6][0], rows[6][0].replace(".04.", ".05.")),
            ("period April", "period May"), (rows[9][4], money(float(rows[9][4].replace(",", "")) + 1))]


KINDS = [("letter", letter), ("invoice", invoice), ("price_list", price_list), ("form7", form7),
         ("contract", contract), ("review2col", review), ("minutes", minutes), ("statement", statement)]


def build(kind, fn, index, revised_edits=None):
    name = f"{kind}{index}"
    r = rng_for(name)
    doc = docx.Document()
    sec = doc.sections[0]
    sec.page_width, sec.page_height = Cm(21), Cm(29.7)
    sec.left_margin = sec.right_margin = Cm(2)
    sec.top_margin = sec.bottom_margin = Cm(2)
    font = FONTS[(index + len(kind)) % len(FONTS)]
    size = 7 if kind == "form7" else [9, 10, 11, 12][(index + len(kind)) % 4]
    if kind in ("price_list", "statement"):
        size = min(size, 10)
    set_font(doc, font, size)
    edits = fn(doc, r)
    return name, doc, edits


def apply_edits(doc, edits):
    """Replaces each edit's text once, in the first run holding it whole."""
    done = []
    def paragraphs():
        for p in doc.paragraphs:
            yield p
        for t in doc.tables:
            for row in t.rows:
                for cell in row.cells:
                    for p in cell.paragraphs:
                        yield p
        for p in doc.sections[0].footer.paragraphs:
            yield p
    for before, after in edits:
        for p in paragraphs():
            hit = next((run for run in p.runs if before in run.text), None)
            if hit is not None:
                hit.text = hit.text.replace(before, after, 1)
                done.append((before, after))
                break
    return done


def scan(pdf, out_pdf, dpi, turn, skew, noise, jpeg, grey, seed, tmp):
    base = os.path.join(tmp, "page")
    subprocess.run(["pdftoppm", "-r", str(dpi), "-gray", "-singlefile", "-png", pdf, base], check=True)
    img = Image.open(base + ".png").convert("L")
    r = random.Random(seed)
    if grey:
        img = img.point(lambda v: 255 - int((255 - v) * 0.4))
    # Every scan lies a little differently on the glass and catches some dust.
    img = img.rotate(skew + r.uniform(-0.15, 0.15), resample=Image.BICUBIC, fillcolor=255,
                     translate=(r.randint(-6, 6), r.randint(-6, 6)))
    px = img.load()
    w, h = img.size
    for _ in range(int(w * h * 0.00002)):
        px[r.randrange(w), r.randrange(h)] = r.choice([0, 60])
    if noise:
        for _ in range(int(w * h * 0.0004)):
            x, y = r.randrange(w), r.randrange(h)
            px[x, y] = r.choice([0, 40, 90])
        img = img.filter(ImageFilter.GaussianBlur(0.4 + 0.2 * r.random()))
    if turn:
        img = img.rotate(turn, expand=True)
    path = base + (".jpg" if jpeg else ".tif.png")
    if jpeg:
        img.save(path, quality=jpeg, dpi=(dpi, dpi))
    else:
        img.save(path, format="PNG", dpi=(dpi, dpi))
    subprocess.run(["img2pdf", path, "-o", out_pdf], check=True)


def main():
    out = os.path.abspath(sys.argv[1])
    per = int(sys.argv[sys.argv.index("--pages-per-kind") + 1]) if "--pages-per-kind" in sys.argv else 3
    os.makedirs(out, exist_ok=True)
    tmp = os.path.join(out, "tmp")
    os.makedirs(tmp, exist_ok=True)
    manifest = []
    docs = []
    for kind, fn in KINDS:
        for i in range(per):
            name, doc, offered = build(kind, fn, i)
            doc.save(os.path.join(tmp, name + ".docx"))
            k = 1 + (i + len(kind)) % 4
            _, rdoc, _ = build(kind, fn, i)
            done = apply_edits(rdoc, offered[:k])
            rdoc.save(os.path.join(tmp, name + "-rev.docx"))
            manifest.append((name, kind, done))
            docs += [name + ".docx", name + "-rev.docx"]
    subprocess.run(["soffice", f"-env:UserInstallation=file://{tmp}/lo-profile", "--headless",
                    "--convert-to", "pdf", "--outdir", tmp] + [os.path.join(tmp, d) for d in docs],
                   check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    lines = []
    for n, (name, kind, done) in enumerate(manifest):
        orig, rev = os.path.join(tmp, name + ".pdf"), os.path.join(tmp, name + "-rev.pdf")
        subprocess.run(["pdftotext", "-f", "1", "-l", "1", orig, os.path.join(out, name + ".truth.txt")], check=True)
        dpi = [300, 200, 150][n % 3]
        turn = [0, 0, 0, 0, 90, 0, 180, 0][n % 8]
        skew = [0, 0.5, -1.0, 2.0, 0, -0.5, 0, 1.5][n % 8]
        noise = n % 2 == 1
        jpeg = [None, 75, None, 60][n % 4]
        grey = n % 5 == 2
        for tag, pdf, seed in (("a", orig, 1), ("b", rev, 2), ("c", orig, 3)):
            scan(pdf, os.path.join(out, f"{name}-{tag}.pdf"), dpi, turn, skew, noise, jpeg, grey,
                 seed * 1000 + n, tmp)
        lines.append("\t".join([name, kind, str(len(done)), "|".join(f"{a}=>{b}" for a, b in done)]))
    with open(os.path.join(out, "manifest.tsv"), "w") as f:
        f.write("\n".join(lines) + "\n")


if __name__ == "__main__":
    main()
