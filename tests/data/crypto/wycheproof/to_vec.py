#!/usr/bin/env python3
"""Turns a Wycheproof test file into the .vec form the tests read.

usage: to_vec.py INPUT.json OUTPUT.vec
Each test becomes one vector in a section named after the algorithm, with
its group's sizes and the test's own fields (hex values kept as they are).
"""
import json
import sys

FIELDS = {"key": "Key", "iv": "IV", "aad": "AAD", "msg": "Plain", "ct": "Cipher", "tag": "Tag"}


def main(source, target):
    data = json.load(open(source))
    with open(target, "w") as out:
        out.write(f"# Converted from {source.split('/')[-1]} (Project Wycheproof, Apache License 2.0,\n")
        out.write("# see LICENSE beside it) by to_vec.py; do not edit by hand.\n\n")
        out.write(f"[{data['algorithm']}]\n")
        for group in data["testGroups"]:
            for test in group["tests"]:
                out.write(f"Id = {test['tcId']}\n")
                out.write(f"Comment = {test['comment']}\n")
                out.write(f"TagSize = {group.get('tagSize', 0)}\n")
                for name, field in FIELDS.items():
                    if name in test:
                        out.write(f"{field} = {test[name]}\n")
                out.write(f"Result = {test['result']}\n\n")


if __name__ == "__main__":
    main(sys.argv[1], sys.argv[2])
