#!/usr/bin/env python3
"""Checks the report the JSON orders model wrote against its input, both
read with Python's json module: each order's total is the sum of quantity
times price of its items, its item count and customer are the input's,
the products hold the quantities over all orders, the rush list names
the orders marked rush, the notes are the items' notes. Arguments: input
file, report file. Prints "ok" or what differs."""
import json
import sys

src = json.load(open(sys.argv[1], encoding="utf-8"))
rep = json.load(open(sys.argv[2], encoding="utf-8"))
problems = []
per_product = {}
for o, w in zip(src["orders"], rep["orders"]):
    total = sum(i["qty"] * i["price"] for i in o["items"])
    for i in o["items"]:
        per_product[i["product"]] = per_product.get(i["product"], 0) + i["qty"]
    if w["id"] != o["id"] or w["customer"] != o["customer"] or w["items"] != len(o["items"]):
        problems.append("order " + o["id"])
    if abs(w["total"] - total) > 1e-9:
        problems.append("total of " + o["id"])
if len(rep["orders"]) != len(src["orders"]):
    problems.append("number of orders")
if rep["products"] != per_product:
    problems.append("products %r != %r" % (rep["products"], per_product))
if rep["rush"] != [o["id"] for o in src["orders"] if o.get("rush")]:
    problems.append("rush")
if rep["notes"] != [i["note"] for o in src["orders"] for i in o["items"] if "note" in i]:
    problems.append("notes")
if rep["week"] != src["week"] or rep["currency"] != src["currency"]:
    problems.append("header")
print("ok" if not problems else "; ".join(problems))
