#!/usr/bin/env python3
"""Reads a report the wizard wrote after a verified channel with openpyxl, an independent
reader, and compares the cells of its defined names with the values of the record beside it:
the identity, every point of the verification by flow rate with its largest error, every
column of the verification by volume, the zero offset."""
import json
import math
import pathlib
import sys

import openpyxl


def cells_of(wb, name):
    defined = next(d for d in wb.defined_names.definedName if d.name == name)
    values = []
    for title, ref in defined.destinations:
        area = wb[title][ref]
        rows = area if isinstance(area, tuple) else ((area,),)
        for row in rows:
            for cell in row if isinstance(row, tuple) else (row,):
                values.append(cell.value)
    return values


def same(a, b):
    if isinstance(b, float) or isinstance(a, float):
        return a is not None and b is not None and math.isclose(a, b, rel_tol=1e-12, abs_tol=1e-12)
    return a == b


def main(folder):
    records = sorted(pathlib.Path(folder).glob("*.json"))
    if len(records) != 1:
        sys.exit(f"expected one record in {folder}, found {len(records)}")
    record = json.loads(records[0].read_text(encoding="utf-8"))
    wb = openpyxl.load_workbook(records[0].with_name(record["Report"]))
    fz, flow, volume = record["Flowmeter"], record["Flow"], record["Volume"]

    def flow_error(s, q):
        s = s or 1.0
        return abs((s - q) / s * 100)

    expected = {
        "EFio": [record["Verifier"]],
        "EPlace": [record["Workplace"]],
        "EZavodN": [f"{fz['SecondarySerial']}_{fz['Channel'] + 1}"],
        "EDevName": ["ОДКС-" + fz["ModelSuffix"]],
        "EShiftZero": [-flow["ZeroOffset"]],
    }
    for l, p in enumerate(flow["Points"], start=1):
        f = p["Flow"]
        expected[f"ERashod_{l}"] = [p["Simulated"], f["Minimum"], f["Maximum"], f["Mean"]]
        expected[f"ERashodDelta_{l}"] = [
            max(flow_error(p["Simulated"], f[k]) for k in ("Mean", "Minimum", "Maximum"))]
        expected[f"ETok_{l}"] = [p["ExpectedCurrent"], p["MinimumCurrent"], p["MaximumCurrent"],
                                 p["MeasuredCurrent"]]
    for l, c in enumerate(volume["Columns"], start=1):
        expected[f"EObjem_{l}"] = [c["Simulated"], c["Flow"]["Mean"], c["MeasuredCurrent"],
                                   c["SimulatedVolume"], c["MeasuredVolume"], c["CountedPulses"]]
    expected["EObjemDelta"] = [max(c["VolumeError"] for c in volume["Columns"])]
    expected["ERashodDelta_4"] = [max(c["FlowError"] for c in volume["Columns"])]

    failures = []
    for name, values in expected.items():
        got = cells_of(wb, name)
        if len(got) != len(values) or not all(same(g, v) for g, v in zip(got, values)):
            failures.append(f"{name}: workbook {got}, record {values}")
    if failures:
        sys.exit("\n".join(failures))
    print(f"{record['Report']}: {len(expected)} names hold the values of the record")


if __name__ == "__main__":
    main(sys.argv[1])
