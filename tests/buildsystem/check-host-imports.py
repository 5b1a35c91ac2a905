#!/usr/bin/env python3
"""Checks what a plug-in needs of its host against a reviewed list.

The host imports of a shared library are its undefined dynamic symbols that
are not weak (a weak one may be missing: the library loads without it) and
that the platform libraries define, or that no other library it needs
defines (the C and C++ runtimes and ICU define theirs). Each must be in the
allowed list, one demangled name a line ('#' starts a comment). Exit status 0
when every import is allowed, 1 when one is not (each is named), 2 when the
check cannot run.

With --expect-rejected NAME (repeatable), the check passes only when it
rejects exactly those names: that is how a planted import is shown to fail.
"""
import argparse
import os
import re
import subprocess
import sys

# Symbols of the sanitizer runtimes, which are linked into the program and not
# needed of any library.
SANITIZER_PREFIXES = ("__asan_", "__ubsan_", "__sanitizer_", "__lsan_", "__msan_", "__tsan_")


def run(command):
    try:
        return subprocess.run(command, check=True, capture_output=True, text=True).stdout
    except (OSError, subprocess.CalledProcessError) as error:
        sys.exit(f"check-host-imports: cannot run {' '.join(command)}: {error}")


def dynamic_symbols(path, which):
    """(name, type, versioned) of the dynamic symbols, `which` being
    --undefined-only or --defined-only."""
    symbols = []
    for line in run(["nm", "-D", which, "--format=posix", path]).splitlines():
        fields = line.split()
        if len(fields) < 2:
            continue
        name, kind = fields[0], fields[1]
        versioned = "@" in name
        symbols.append((name.split("@")[0], kind, versioned))
    return symbols


def needed_libraries(path):
    """Paths of the libraries the dynamic linker finds for `path`."""
    found = []
    for line in run(["ldd", path]).splitlines():
        match = re.search(r"=>\s+(/\S+)", line)
        if match:
            found.append(match.group(1))
    return found


def demangled(names):
    if not names:
        return {}
    text = subprocess.run(["c++filt"], input="\n".join(names) + "\n", check=True,
                          capture_output=True, text=True).stdout.splitlines()
    return dict(zip(names, text))


def allowed_names(path):
    with open(path, encoding="utf-8") as file:
        return {line.strip() for line in file
                if line.strip() and not line.lstrip().startswith("#")}


def host_imports(plugin, platform):
    platform_real = {os.path.realpath(p) for p in platform}
    defined_by_platform = set()
    for library in platform:
        defined_by_platform.update(name for name, _, _ in
                                   dynamic_symbols(library, "--defined-only"))
    defined_elsewhere = set()
    for library in needed_libraries(plugin):
        if os.path.realpath(library) in platform_real:
            continue
        if os.path.basename(library).split(".so")[0] in {
                os.path.basename(p).split(".so")[0] for p in platform}:
            continue
        defined_elsewhere.update(name for name, _, _ in
                                 dynamic_symbols(library, "--defined-only"))
    imports = set()
    for name, kind, versioned in dynamic_symbols(plugin, "--undefined-only"):
        if kind != "U" or name.startswith(SANITIZER_PREFIXES):
            continue
        if name in defined_by_platform or (not versioned and name not in defined_elsewhere):
            imports.add(name)
    return sorted(demangled(sorted(imports)).values())


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--plugin", required=True)
    parser.add_argument("--allowed", required=True)
    parser.add_argument("--platform", action="append", default=[],
                        help="a platform library (the host runtime, the bubble library)")
    parser.add_argument("--expect-rejected", action="append", default=[])
    args = parser.parse_args()

    imports = host_imports(args.plugin, args.platform)
    allowed = allowed_names(args.allowed)
    rejected = [name for name in imports if name not in allowed]
    print(f"{len(imports)} host imports of {os.path.basename(args.plugin)}, "
          f"{len(rejected)} not in {os.path.basename(args.allowed)}")
    for name in rejected:
        print(f"host import not allowed: {name}")

    if args.expect_rejected:
        if sorted(rejected) == sorted(args.expect_rejected):
            print("rejected exactly the planted import(s), as expected")
            return 0
        print(f"expected to reject exactly: {sorted(args.expect_rejected)}")
        return 1
    if not imports:
        print("no host import found: the plug-in or the platform libraries are not the built ones")
        return 2
    return 1 if rejected else 0


if __name__ == "__main__":
    sys.exit(main())
