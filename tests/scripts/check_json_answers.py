#!/usr/bin/python3
"""Every JSON answer the tests got from menupatch-check (kept by
tests/support/json_answers.cpp, each named with its exit status), held to the
published schema with Debian's python3-jsonschema, and its verdict to the exit
status it came with.

usage: check_json_answers.py SCHEMA FOLDER
"""
import json
import pathlib
import re
import sys

from jsonschema import Draft202012Validator

# The exit status each verdict goes with.
STATUS = {"applies": 0, "applied": 0, "help": 0, "version": 0,
          "does_not_apply": 1, "not_applied": 1, "partly_applied": 1, "not_the_game": 1,
          "cannot_tell": 2}


def main(schema_path, folder):
    schema = json.loads(pathlib.Path(schema_path).read_text(encoding="utf-8"))
    Draft202012Validator.check_schema(schema)
    validator = Draft202012Validator(schema)
    files = sorted(pathlib.Path(folder).glob("answer-*.json"))
    if not files:
        print(f"json answers: none was kept in {folder}: the tests' hook is broken")
        return 1
    wrong = []
    for file in files:
        status = int(re.search(r"-status-(-?[0-9]+)\.json$", file.name).group(1))
        try:
            answer = json.loads(file.read_bytes())
        except ValueError as error:
            wrong.append(f"{file.name}: not one JSON value ({error})")
            continue
        errors = sorted(validator.iter_errors(answer), key=lambda e: list(e.absolute_path))
        if errors:
            best = errors[0]
            wrong.append(f"{file.name}: {best.message} at {'/'.join(map(str, best.absolute_path)) or 'the top'}")
        elif STATUS.get(answer["verdict"]) != status:
            wrong.append(f"{file.name}: verdict {answer['verdict']} with exit status {status}")
    for line in wrong[:20]:
        print("json answers:", line)
    print(f"json answers: {len(files) - len(wrong)} of {len(files)} valid against {schema_path}")
    return 1 if wrong else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1], sys.argv[2]))
