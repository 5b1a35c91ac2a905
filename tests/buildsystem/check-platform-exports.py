#!/usr/bin/env python3
"""Checks that a platform library exports its declared API and nothing else.

Every defined dynamic symbol of the library, demangled, must name what the
shipped headers declare: each part of its qualified name (namespaces,
classes, the function or variable itself) is a name those headers hold, and
no part is of the standard library (an instantiation of a standard template
that the library lets out). Test support is named in FORBIDDEN and must not be
exported. Exit status 0 when all is well, 1 naming each export that is not,
2 when the check cannot run.

With --expect-wrong REASON (repeatable: "standard", "test support",
"not declared"), the check passes only when it finds exports of each of those
kinds: that is how a planted library is shown to fail.
"""
import argparse
import re
import subprocess
import sys

# What the tests observe and a shipped library must not give.
FORBIDDEN = {"RefreshCount", "BringToFrontCount", "ResetViewCounters", "ReadCount",
             "ResetReadCount", "Calls", "ClearCalls", "PrepareCount", "ModifiedCount",
             "LastModifiedValue", "UpdateCount", "LegendStateChangeCount", "CreatedGroupCount",
             "SetRefuseGroups", "FailComponentAllocationAt", "ComponentAllocationCount"}
# Symbols the linker defines in every shared library.
LINKER = {"_init", "_fini", "_edata", "_end", "__bss_start"}
SPECIAL = re.compile(r"^(?:vtable|typeinfo|typeinfo name|VTT|construction vtable) for ")


def run(command, stdin=None):
    try:
        return subprocess.run(command, input=stdin, check=True, capture_output=True,
                              text=True).stdout
    except (OSError, subprocess.CalledProcessError) as error:
        sys.exit(f"check-platform-exports: cannot run {' '.join(command)}: {error}")


def exports(library):
    names = [line.split()[0] for line in
             run(["nm", "-D", "--defined-only", "--format=posix", library]).splitlines()
             if line.split()]
    names = [n.split("@")[0] for n in names if n.split("@")[0] not in LINKER]
    return run(["c++filt"], "\n".join(names) + "\n").splitlines()


def strip_templates(text):
    """`text` without its template argument lists."""
    out, depth = [], 0
    for char in text:
        if char == "<":
            depth += 1
        elif char == ">":
            depth -= 1
        elif depth == 0:
            out.append(char)
    return "".join(out)


def qualified_parts(name):
    """The parts of the qualified name a symbol defines, or None when it is
    an instantiation of a standard template."""
    name = SPECIAL.sub("", name)
    head = name.split("(")[0]
    if "std::" in head or "__gnu_cxx::" in head:
        return None
    head = re.sub(r"\[abi:[^]]*\]", "", strip_templates(head)).strip()
    parts = head.split("::")
    # A return type before the name: only a function template's name has one.
    if any(" " in part and not part.startswith("operator") for part in parts):
        return None
    return [part.lstrip("~") for part in parts]


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--library", required=True)
    parser.add_argument("--header", action="append", required=True,
                        help="a shipped header whose declarations the library gives")
    parser.add_argument("--expect-wrong", action="append", default=[])
    args = parser.parse_args()
    declared = set()
    for header in args.header:
        with open(header, encoding="utf-8") as file:
            declared.update(re.findall(r"[A-Za-z_][A-Za-z0-9_]*", file.read()))

    names = exports(args.library)
    wrong = []
    for name in names:
        parts = qualified_parts(name)
        if parts is None:
            wrong.append((name, "an instantiation of a standard template"))
            continue
        if any(part in FORBIDDEN for part in parts):
            wrong.append((name, "test support"))
            continue
        missing = [p for p in parts if not p.startswith("operator") and p not in declared]
        if missing:
            wrong.append((name, "not declared by the shipped headers: " + ", ".join(missing)))
    print(f"{len(names)} exports of {args.library}, {len(wrong)} not of its API")
    for name, why in wrong:
        print(f"not of the API ({why}): {name}")
    if not names:
        return 2
    if args.expect_wrong:
        missed = [r for r in args.expect_wrong if not any(r in why for _, why in wrong)]
        for reason in missed:
            print(f"expected an export of this kind to be found: {reason}")
        return 1 if missed else 0
    return 1 if wrong else 0


if __name__ == "__main__":
    sys.exit(main())
