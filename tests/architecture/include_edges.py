#!/usr/bin/env python3
"""Checks the layers: every #include "folder/header.h" of the product code must follow an edge
named in allowed_edges.txt (beside this file), and every edge named there must still be used.

Usage: include_edges.py SOURCE_DIR            check
       include_edges.py SOURCE_DIR --print    print the edges the code has now
"""
import os
import re
import sys

PRODUCT_FOLDERS = ["app", "browser", "cli", "common", "database", "platform", "playback", "shell",
                   "toipod", "topc", "ui"]
INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"')


def code_edges(source_dir):
    """{(from folder, to folder): first 'file:line' that makes the edge}"""
    edges = {}
    for top in PRODUCT_FOLDERS:
        for folder, _, files in os.walk(os.path.join(source_dir, top)):
            relative_folder = os.path.relpath(folder, source_dir)
            for name in sorted(files):
                if not name.endswith((".cpp", ".h")):
                    continue
                path = os.path.join(folder, name)
                with open(path, encoding="utf-8", errors="replace") as source:
                    for number, line in enumerate(source, 1):
                        match = INCLUDE.match(line)
                        if not match:
                            continue
                        target = os.path.dirname(match.group(1))
                        if target and target != relative_folder:
                            edges.setdefault((relative_folder, target),
                                             f"{os.path.join(relative_folder, name)}:{number}")
    return edges


def allowed_edges(list_path):
    allowed = set()
    with open(list_path, encoding="utf-8") as listing:
        for line in listing:
            line = line.split("#", 1)[0].strip()
            if not line:
                continue
            source, arrow, targets = line.partition("->")
            if not arrow:
                sys.exit(f"{list_path}: not an edge line: {line}")
            for target in targets.split(","):
                if target.strip():
                    allowed.add((source.strip(), target.strip()))
    return allowed


def main():
    source_dir = sys.argv[1]
    edges = code_edges(source_dir)
    if sys.argv[2:] == ["--print"]:
        by_source = {}
        for source, target in edges:
            by_source.setdefault(source, []).append(target)
        for source in sorted(by_source):
            print(f"{source} -> {', '.join(sorted(by_source[source]))}")
        return 0
    allowed = allowed_edges(os.path.join(os.path.dirname(os.path.abspath(__file__)), "allowed_edges.txt"))
    failed = False
    for edge in sorted(set(edges) - allowed):
        print(f"not an allowed edge: {edge[0]} -> {edge[1]} (first at {edges[edge]})")
        failed = True
    for edge in sorted(allowed - set(edges)):
        print(f"allowed edge no longer used (take it out of the list): {edge[0]} -> {edge[1]}")
        failed = True
    if not failed:
        print(f"{len(edges)} folder edges, all allowed")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
