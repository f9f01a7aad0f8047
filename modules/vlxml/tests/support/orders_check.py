#!/usr/bin/env python3
"""Checks the document the orders model wrote against its input, read with
Python's minidom: each order's total is the sum of quantity times price of
its items, each product of the summary holds the quantity over all orders,
and the items are unchanged. Arguments: input file, output file. Prints
"ok" or what differs."""
import sys
import xml.dom.minidom

src = xml.dom.minidom.parse(sys.argv[1]).documentElement
out = xml.dom.minidom.parse(sys.argv[2]).documentElement
problems = []
per_product = {}
out_orders = {o.getAttribute("id"): o for o in out.getElementsByTagName("order")}
for o in src.getElementsByTagName("order"):
    total = 0.0
    for it in o.getElementsByTagName("item"):
        q = int(it.getAttribute("qty"))
        total += q * float(it.getAttribute("price"))
        per_product[it.getAttribute("product")] = per_product.get(it.getAttribute("product"), 0) + q
    w = out_orders.get(o.getAttribute("id"))
    if w is None or abs(float(w.getAttribute("total")) - total) > 1e-9:
        problems.append("total of " + o.getAttribute("id"))
    if w is not None and w.hasAttribute("customer"):
        problems.append("customer kept in " + o.getAttribute("id"))
    if w is not None and [i.toxml() for i in w.getElementsByTagName("item")] != \
            [i.toxml() for i in o.getElementsByTagName("item")]:
        problems.append("items of " + o.getAttribute("id"))
summary = {p.getAttribute("name"): int(p.firstChild.data)
           for p in out.getElementsByTagName("summary")[0].getElementsByTagName("product")}
if summary != per_product:
    problems.append("summary %r != %r" % (summary, per_product))
print("ok" if not problems else "; ".join(problems))
