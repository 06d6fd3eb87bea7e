#!/usr/bin/env python3
"""Fills the default templates and a laboratory's own form with known values through
report_xlsx_fill and reads the workbooks back with openpyxl, an independent reader: every
defined name holds its values, the formulas are still there, the package is a workbook
(not a template) and holds no calculation chain."""
import argparse
import pathlib
import subprocess
import sys
import zipfile

import openpyxl
from openpyxl.utils import quote_sheetname
from openpyxl.workbook.defined_name import DefinedName

SHEET_TYPE = "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml"
TEXTS = {
    "EDate": "13.12.2026",
    "EFio": "Иванова А. Б.",
    "EPlace": "Стенд №2 ",
    "EDevName": "FZ544 <&> \"2\"",
    "EZavodN": "0017_1",
}


def required_names(fill, current):
    out = subprocess.run([fill, "names", "current" if current else "plain"], check=True,
                         capture_output=True, text=True).stdout
    return {name: int(cells) for name, cells in (line.split() for line in out.splitlines())}


def known_values(names):
    """A distinct value per cell: texts for the identity, integers for the current range
    and the pulses, reals with awkward digits for the rest."""
    values = {}
    for k, (name, cells) in enumerate(sorted(names.items())):
        if name in TEXTS:
            values[name] = [TEXTS[name]]
        elif name == "ELimitDownTok":
            values[name] = [4, 20]
        else:
            row = [round(k * 1.25 + i * 0.001 + 0.1, 6) for i in range(cells)]
            if name.startswith("EObjem_"):
                row[5] = 1000 * k + 7
            values[name] = row
    return values


def write_values(path, values):
    with open(path, "w", encoding="utf-8") as out:
        for name, row in values.items():
            for value in row:
                kind = "s" if isinstance(value, str) else "i" if isinstance(value, int) else "n"
                out.write(f"{name}\t{kind}\t{value}\n")


def cells_of(wb, name):
    defined = next(d for d in wb.defined_names.definedName if d.name == name)
    cells = []
    for title, ref in defined.destinations:
        # openpyxl leaves the quotes of a sheet name doubled.
        area = wb[title.replace("''", "'")][ref.replace("$", "")]
        rows = area if isinstance(area, tuple) else ((area,),)
        for row in rows:
            cells.extend(row if isinstance(row, tuple) else (row,))
    return cells


def check(path, values, formulas, failures):
    with zipfile.ZipFile(path) as package:
        names = package.namelist()
        types = package.read("[Content_Types].xml").decode()
    if "xl/calcChain.xml" in names:
        failures.append(f"{path}: a calculation chain is left")
    if f'PartName="/xl/workbook.xml" ContentType="{SHEET_TYPE}"' not in types:
        failures.append(f"{path}: the workbook part is not a workbook")
    wb = openpyxl.load_workbook(path)
    if wb.template:
        failures.append(f"{path}: still a template")
    for name, expected in values.items():
        got = [cell.value for cell in cells_of(wb, name)]
        if got != expected:
            failures.append(f"{path}: {name} holds {got}, written {expected}")
    found = [cell.value for ws in wb for row in ws.iter_rows() for cell in row
             if isinstance(cell.value, str) and cell.value.startswith("=")]
    for formula in formulas:
        if not any(f.startswith(formula) for f in found):
            failures.append(f"{path}: the formula {formula}... is gone")
    return wb


def laboratory_template(path, names):
    """Another layout with the same names: a title sheet first, the form on a sheet whose
    name needs quoting, tables turned round, a range as a union of two cells."""
    wb = openpyxl.Workbook()
    wb.active.title = "Титул"
    wb.active["A1"] = "Лаборатория расходометрии"
    ws = wb.create_sheet("Форма 'ЛАБ'")
    sheet = quote_sheetname(ws.title)
    row = 2
    for name, cells in sorted(names.items()):
        if name == "ELimitDownTok":
            refs = [f"$C${row}", f"$E${row}"]
        else:
            # Each name down a column of its own row block: cells run row by row.
            refs = [f"$D${row}:$D${row + cells - 1}"] if cells > 1 else [f"$D${row}"]
        ws[f"A{row}"] = name
        ws[f"D{row}"].number_format = "0.00"
        attr = ",".join(f"{sheet}!{ref}" for ref in refs)
        wb.defined_names.append(DefinedName(name, attr_text=attr))
        row += cells + 1
    ws[f"F{row}"] = f"=SUM(D2:D{row - 1})"
    wb.template = True
    wb.save(path)
    return ["=SUM(D2:D"]


def fill(fill_cli, template, values, out, current, failures):
    values_file = out.with_suffix(".values")
    write_values(values_file, values)
    result = subprocess.run([fill_cli, "fill", str(template), str(values_file), str(out),
                             "current" if current else "plain"], capture_output=True, text=True)
    if result.returncode != 0:
        failures.append(f"{template}: {result.stderr.strip()}")
        return False
    return True


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--fill", required=True)
    parser.add_argument("--templates", required=True, type=pathlib.Path)
    parser.add_argument("--work", required=True, type=pathlib.Path)
    args = parser.parse_args()
    args.work.mkdir(parents=True, exist_ok=True)
    failures = []
    for template, current in (("one_shablon_fix.xltx", True),
                              ("one_shablon_fix_noIPT.xltx", False)):
        values = known_values(required_names(args.fill, current))
        out = args.work / template.replace(".xltx", ".xlsx")
        if fill(args.fill, args.templates / template, values, out, current, failures):
            wb = check(out, values, ["=IF(AND("], failures)
            if wb.sheetnames != ["Протокол"]:
                failures.append(f"{out}: sheets {wb.sheetnames}")
    names = required_names(args.fill, True)
    values = known_values(names)
    lab = args.work / "laboratory.xltx"
    formulas = laboratory_template(lab, names)
    out = args.work / "laboratory.xlsx"
    if fill(args.fill, lab, values, out, True, failures):
        wb = check(out, values, formulas, failures)
        if wb["Форма 'ЛАБ'"]["D2"].number_format != "0.00":
            failures.append(f"{out}: a cell lost its number format")
    for failure in failures:
        print(failure)
    print(f"{len(failures)} failure(s)")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
