"""The long sample's table written by ReportLab (Debian's python3-reportlab), for comparison with
the PDF export: the same query on the same generated database, the same columns, fonts (Liberation
Sans, WenQuanYi Micro Hei for Chinese names, embedded as subsets), page size, rows per page, page
header and "Page N of M" footer.

Usage: bench_pdf_reportlab.py DATABASE OUT.pdf
Prints: pages N seconds S cpu_seconds C peak_kb K   (S wall clock and C processor time from the
query to the saved file; K the process's peak)
"""
import re
import resource
import sqlite3
import sys
import time

from reportlab.lib.pagesizes import A4
from reportlab.pdfbase import pdfmetrics
from reportlab.pdfbase.ttfonts import TTFont
from reportlab.pdfgen import canvas

QUERY = ("SELECT l.id, l.order_id, o.order_date, p.name AS product, l.quantity, "
         "CAST(l.quantity * l.unit_price * (1 - l.discount) AS DOUBLE PRECISION) AS amount "
         "FROM order_lines l JOIN orders o ON o.id = l.order_id JOIN products p ON p.id = l.product_id ORDER BY l.id")

PX = 0.75                  # points per report pixel
MARGIN = 10 / 25.4 * 72    # 10 mm
ROW = 18 * PX
ROWS_PER_PAGE = 55         # as the report's band engine fills an A4 page
COLUMNS = [  # (title, left, width, right-aligned) in report pixels, as in all_order_lines.fr3
    ("Line", 0, 60, False), ("Order", 60, 60, False), ("Date", 120, 100, False),
    ("Product", 220, 300, False), ("Qty", 520, 60, True), ("Amount", 580, 138, True)]
CJK = re.compile("[\u3000-\u9fff]")


def main(database, out):
    pdfmetrics.registerFont(TTFont("Sans", "/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf"))
    pdfmetrics.registerFont(TTFont("SansBold", "/usr/share/fonts/truetype/liberation2/LiberationSans-Bold.ttf"))
    pdfmetrics.registerFont(TTFont("Hei", "/usr/share/fonts/truetype/wqy/wqy-microhei.ttc", subfontIndex=0))
    start = time.perf_counter()
    cpu_start = time.process_time()
    rows = sqlite3.connect(database).execute(QUERY).fetchall()
    pages = (len(rows) + ROWS_PER_PAGE - 1) // ROWS_PER_PAGE
    width, height = A4
    pdf = canvas.Canvas(out, pagesize=A4)
    pdf.setAuthor("bench")
    total = 0.0

    def cell(text, column, y, bold=False):
        _, left, w, right = COLUMNS[column]
        font = "SansBold" if bold else ("Hei" if CJK.search(text) else "Sans")
        pdf.setFont(font, 10)
        x = MARGIN + (left + 2) * PX
        if right:
            pdf.drawRightString(MARGIN + (left + w - 2) * PX, y, text)
        else:
            pdf.drawString(x, y, text)

    for page in range(pages):
        top = height - MARGIN
        for i, (title, left, w, right) in enumerate(COLUMNS):
            cell(title, i, top - 14 * PX, True)
            pdf.line(MARGIN + left * PX, top - 22 * PX, MARGIN + (left + w) * PX, top - 22 * PX)
        y = top - 40 * PX
        for line_id, order_id, date, product, quantity, amount in rows[page * ROWS_PER_PAGE:(page + 1) * ROWS_PER_PAGE]:
            total += amount
            for i, text in enumerate([str(line_id), str(order_id), str(date)[:10], product, str(quantity),
                                      "{:,.2f}".format(amount)]):
                cell(text, i, y - 13 * PX)
            y -= ROW
        if page == pages - 1:
            pdf.setFont("SansBold", 10)
            pdf.drawRightString(MARGIN + 716 * PX, y - 16 * PX, "%d lines, total %s" % (len(rows), "{:,.2f}".format(total)))
        pdf.setFont("Sans", 10)
        pdf.drawCentredString(MARGIN + 359 * PX, MARGIN + 10 * PX, "Page %d of %d" % (page + 1, pages))
        pdf.showPage()
    pdf.save()
    seconds = time.perf_counter() - start
    cpu_seconds = time.process_time() - cpu_start
    print("pages", pages, "seconds", "%.4f" % seconds, "cpu_seconds", "%.4f" % cpu_seconds, "peak_kb", resource.getrusage(resource.RUSAGE_SELF).ru_maxrss)


if __name__ == "__main__":
    main(sys.argv[1], sys.argv[2])
