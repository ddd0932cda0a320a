#!/usr/bin/python3
"""Writes an SQLite database shaped like the demo one (products, orders of five lines each, order
lines) with as many order lines as asked, for the long sample report (all_order_lines.fr3).

Usage: generate_order_lines.py PATH LINES
The data depends only on LINES, so two databases of the same size give the same report.
"""
import os
import sqlite3
import sys


def generate(path, lines):
    if os.path.exists(path):
        os.remove(path)
    db = sqlite3.connect(path)
    orders = (lines + 4) // 5
    db.executescript("""
        PRAGMA journal_mode = OFF;
        PRAGMA synchronous = OFF;
        CREATE TABLE products (id INTEGER PRIMARY KEY, name TEXT NOT NULL, unit_price NUMERIC(12,2) NOT NULL);
        CREATE TABLE orders (id INTEGER PRIMARY KEY, customer_id INTEGER NOT NULL, order_date DATE NOT NULL,
                             shipped INTEGER NOT NULL);
        CREATE TABLE order_lines (id INTEGER PRIMARY KEY, order_id INTEGER NOT NULL, product_id INTEGER NOT NULL,
                                  quantity INTEGER NOT NULL, unit_price NUMERIC(12,2) NOT NULL,
                                  discount NUMERIC(4,2) NOT NULL);
    """)
    db.execute("""WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 200)
        INSERT INTO products SELECT i, 'Product ' || i ||
            CASE i % 3 WHEN 0 THEN ' 台北茶葉' ELSE ' extra long name' END, (i * 37 % 9000) / 100.0 + 1 FROM n""")
    db.execute("""WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < ?)
        INSERT INTO orders SELECT i, i % 50 + 1, date('2020-01-01', '+' || (i / 20) || ' days'), i % 7 > 0
        FROM n""", (orders,))
    db.execute("""WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < ?)
        INSERT INTO order_lines SELECT i, (i - 1) / 5 + 1, i * 13 % 200 + 1, i % 40 + 1,
            (i * 37 % 9000) / 100.0 + 1, (i % 4) * 0.05 FROM n""", (lines,))
    db.commit()
    db.close()


if __name__ == "__main__":
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    generate(sys.argv[1], int(sys.argv[2]))
