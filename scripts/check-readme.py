#!/usr/bin/env python3
"""Checks that the README tells the truth about how to set up, build, start and
test: its two commands are the scripts CI and a user run, the steps it lists
for each are the scripts' own lines in their order, and the packages it says
are installed are setup.sh's list.

The README marks what is checked with comments before a fenced block:
  <!-- command: scripts/X.sh -->   the block is the one line ./scripts/X.sh
  <!-- steps: scripts/X.sh -->     the block is X.sh's commands (after `#` is a note)
  <!-- packages: scripts/setup.sh --> the block is setup.sh's packages
Exits 1 with what differs."""

import re
import shlex
import sys
from pathlib import Path

root = Path(__file__).resolve().parent.parent

# Lines every script opens with that are no step of its own.
PREAMBLE = {"set -euo pipefail", 'cd "$(dirname "$0")/.."'}


def blocks(readme):
    """The fenced block after each marker, as {(kind, script): [lines]}."""
    found = {}
    pattern = re.compile(r"<!-- (command|steps|packages): (\S+) -->\s*\n```[a-z]*\n(.*?)\n```", re.S)
    for kind, script, body in pattern.findall(readme):
        found[(kind, script)] = body.splitlines()
    return found


def without_note(line):
    return re.split(r"\s{2,}#", line)[0].rstrip()


def script_steps(path):
    """The commands of a script: not comments, not the preamble, `exec` dropped."""
    steps = []
    for line in path.read_text().splitlines():
        line = line.strip()
        if not line or line.startswith("#") or line in PREAMBLE:
            continue
        steps.append(line.removeprefix("exec "))
    return steps


def setup_packages(path):
    text = path.read_text()
    match = re.search(r"^packages=\((.*?)^\)", text, re.S | re.M)
    if not match:
        return None
    return shlex.split(match.group(1), comments=True)


def main():
    readme = (root / "README.md").read_text()
    found = blocks(readme)
    problems = []

    def expect(key, expected):
        kind, script = key
        got = found.get(key)
        if got is None:
            problems.append(f"README: no <!-- {kind}: {script} --> block")
        elif got != expected:
            problems.append(
                f"README's {kind} for {script}:\n  " + "\n  ".join(got)
                + "\nbut it is:\n  " + "\n  ".join(expected))

    # The two commands, and CI running the test command and nothing else.
    for script in ("scripts/start.sh", "scripts/test.sh"):
        expect(("command", script), ["./" + script])
    ci = script_steps(root / ".ci/run")
    if ci != ["scripts/test.sh"]:
        problems.append(f".ci/run runs {ci}, not the README's test command scripts/test.sh")

    for script in ("scripts/start.sh", "scripts/test.sh"):
        key = ("steps", script)
        if key in found:
            found[key] = [without_note(line) for line in found[key]]
        expect(key, script_steps(root / script))

    key = ("packages", "scripts/setup.sh")
    installed = setup_packages(root / "scripts/setup.sh") or []
    if key not in found:
        problems.append("README: no <!-- packages: scripts/setup.sh --> block")
    else:
        listed = " ".join(found[key]).split()
        if listed != installed:
            problems.append(
                "README's packages differ from scripts/setup.sh's: not in the README: "
                f"{sorted(set(installed) - set(listed))}, not installed: "
                f"{sorted(set(listed) - set(installed))} (or another order)")

    for problem in problems:
        print(problem, file=sys.stderr)
    if problems:
        return 1
    print("README commands: the scripts' own")
    return 0


if __name__ == "__main__":
    sys.exit(main())
