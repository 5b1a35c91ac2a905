#!/usr/bin/env python3
"""Checks the host integration guide (docs/host-integration.md) against an
installed tree, the way its reader would use it.

  guide_check.py samples  GUIDE BUILD_DIR CXX SANITIZE(ON|OFF)
      Installs the build into a temporary prefix and compiles every ```cpp
      block of the guide against the installed headers, warnings as errors.
      The complete program (the block marked <!-- file: my-host.cpp -->) is
      built by each of the guide's build instructions (its CMake lines and
      its pkg-config command) and run: it must exit with status 0.

  guide_check.py language GUIDE BUILD_DIR
      Installs the build into a temporary prefix and follows "Adding a
      language" as written: its shell steps run in order in one shell, its
      file blocks are written where they say. Then checks that the installed
      demo shows the new language's texts (taken from the guide's own
      catalog) and that its collation orders the names as the guide says.
"""

import os
import re
import shlex
import shutil
import subprocess
import sys
import tempfile

FENCE = re.compile(r"^(\s*)```(\w*)\s*$")
MARKER = re.compile(r"^\s*<!--\s*(.*?)\s*-->\s*$")


class Block:
    def __init__(self, language, text, marker, line, section):
        self.language = language
        self.text = text
        self.marker = marker
        self.line = line
        self.section = section


def read_blocks(path):
    """The fenced blocks of a markdown file, each with the marker comment on
    the line before its fence (if any) and the heading it is under."""
    blocks = []
    with open(path, encoding="utf-8") as f:
        lines = f.read().split("\n")
    i = 0
    section = ""
    previous = ""
    while i < len(lines):
        line = lines[i]
        if line.startswith("#"):
            section = line.lstrip("#").strip()
        fence = FENCE.match(line)
        if not fence:
            if line.strip():
                previous = line
            i += 1
            continue
        indent, language = fence.group(1), fence.group(2)
        body = []
        start = i + 1
        i += 1
        while i < len(lines) and lines[i].strip() != "```":
            text = lines[i]
            body.append(text[len(indent):] if text.startswith(indent) else text.lstrip())
            i += 1
        if i == len(lines):
            raise SystemExit(f"{path}:{start}: a fenced block is not closed")
        marker = MARKER.match(previous)
        blocks.append(Block(language, "\n".join(body) + "\n", marker.group(1) if marker else "",
                            start, section))
        previous = ""
        i += 1
    return blocks


def run(command, **kwargs):
    result = subprocess.run(command, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True,
                            **kwargs)
    return result.returncode, result.stdout


failures = []


def fail(message):
    print("FAIL: " + message)
    failures.append(message)


def install(build, work):
    prefix = os.path.join(work, "prefix")
    status, out = run(["cmake", "--install", build, "--prefix", prefix])
    if status != 0:
        print(out)
        raise SystemExit("the build does not install")
    return prefix


def host_environment(prefix):
    """An environment that points at nothing but the installed tree."""
    env = dict(os.environ)
    for name in ("XAL_CATALOG_PATH", "XAL_LANGUAGE", "LUM_SHOWN_OBJECT_LIMIT",
                 "XAL_MAX_SELECTION_MOVE", "CATALOGS"):
        env.pop(name, None)
    env["PKG_CONFIG_PATH"] = os.path.join(prefix, "lib", "pkgconfig")
    env["PATH"] = os.path.join(prefix, "bin") + os.pathsep + env.get("PATH", "")
    return env


def pkg_config(env, *arguments):
    status, out = run(["pkg-config", *arguments, "LUMOrvexCompass"], env=env)
    if status != 0:
        raise SystemExit("pkg-config " + " ".join(arguments) + ": " + out)
    return out.strip()


def check_samples(guide, build, cxx, sanitize):
    blocks = read_blocks(guide)
    samples = [b for b in blocks if b.language == "cpp"]
    programs = [b for b in samples if b.marker == "file: my-host.cpp"]
    builds = {b.marker: b for b in blocks if b.marker.startswith("build:")}
    if len(samples) < 2 or len(programs) != 1:
        raise SystemExit(f"{guide}: wanted C++ samples and one complete program "
                         f"(<!-- file: my-host.cpp -->), found {len(samples)} and {len(programs)}")
    for name in ("build: cmake", "build: pkg-config"):
        if name not in builds:
            raise SystemExit(f"{guide}: no block marked <!-- {name} -->")

    work = tempfile.mkdtemp(prefix="lumo-guide-")
    try:
        prefix = install(build, work)
        env = host_environment(prefix)
        flags = ["-fsanitize=address,undefined", "-fno-omit-frame-pointer"] if sanitize else []
        cflags = shlex.split(pkg_config(env, "--cflags"))

        # Every sample compiles on its own against the installed headers.
        for index, block in enumerate(samples, 1):
            source = os.path.join(work, f"sample{index}.cpp")
            with open(source, "w", encoding="utf-8") as f:
                f.write(block.text)
            status, out = run([cxx, *flags, *cflags, "-Wall", "-Wextra", "-Werror",
                               "-DCOMPASS_PLUGIN=\"unused\"", "-c", source, "-o",
                               source + ".o"], env=env)
            if status != 0:
                fail(f"{guide}:{block.line}: the sample of \"{block.section}\" does not compile:\n"
                     + out)
            else:
                print(f"compiled: the sample at line {block.line} (\"{block.section}\")")

        program_dir = os.path.join(work, "my-host")
        os.makedirs(program_dir)
        with open(os.path.join(program_dir, "my-host.cpp"), "w", encoding="utf-8") as f:
            f.write(programs[0].text)

        # The guide's CMake lines, in a project of their own.
        with open(os.path.join(program_dir, "CMakeLists.txt"), "w", encoding="utf-8") as f:
            f.write("cmake_minimum_required(VERSION 3.25)\nproject(MyHost LANGUAGES CXX)\n")
            f.write(builds["build: cmake"].text)
        cmake_build = os.path.join(work, "cmake-build")
        status, out = run(["cmake", "-S", program_dir, "-B", cmake_build, "-G", "Ninja",
                           "-DCMAKE_PREFIX_PATH=" + prefix, "-DCMAKE_CXX_COMPILER=" + cxx,
                           "-DCMAKE_CXX_FLAGS=" + " ".join(flags)], env=env)
        if status == 0:
            status, out = run(["cmake", "--build", cmake_build], env=env)
        programs_built = []
        if status != 0:
            fail("the guide's CMake lines do not build my-host.cpp:\n" + out)
        else:
            programs_built.append(("CMake", os.path.join(cmake_build, "my-host")))

        # The guide's pkg-config command, as written; its compiler is ours.
        script = (f"c++() {{ {shlex.quote(cxx)} {' '.join(flags)} \"$@\"; }}\n"
                  + builds["build: pkg-config"].text)
        status, out = run(["bash", "-euo", "pipefail", "-c", script], cwd=program_dir, env=env)
        if status != 0:
            fail("the guide's pkg-config command does not build my-host.cpp:\n" + out)
        else:
            programs_built.append(("pkg-config", os.path.join(program_dir, "my-host")))

        for how, program in programs_built:
            status, out = run([program], env=env, cwd=work)
            if status != 0:
                fail(f"my-host built with {how} exits with status {status}:\n{out}")
            else:
                print(f"my-host built with {how} runs:\n{out}")
    finally:
        shutil.rmtree(work, ignore_errors=True)


def read_catalog(text):
    """Key to text of a catalog file as the guide writes it (quoted texts
    keep their spaces; the guide uses no escapes)."""
    messages = {}
    for line in text.split("\n"):
        line = line.strip()
        if not line or line.startswith("#"):
            continue
        key, _, value = line.partition("=")
        value = value.strip()
        if len(value) >= 2 and value[0] == value[-1] == '"':
            value = value[1:-1]
        messages[key.strip()] = value
    return messages


def check_language(guide, build):
    blocks = read_blocks(guide)
    steps = [b for b in blocks if b.section.startswith("Adding a language")
             and (b.marker == "step" or b.marker.startswith("file:"))]
    if not any(b.marker == "step" for b in steps) or not any(b.marker != "step" for b in steps):
        raise SystemExit(f"{guide}: \"Adding a language\" has no steps or no files")
    files = {b.marker[len("file:"):].strip(): b.text for b in steps if b.marker != "step"}
    legend_file = [name for name in files if name.endswith("/XALLUMBubbleCompassLegendBubble.msg")]
    search_file = [name for name in files if name.endswith("/XALOrvexSearchCompassLegendBubble.msg")]
    results_file = [name for name in files if name.endswith(".json")]
    if len(legend_file) != 1 or len(search_file) != 1 or len(results_file) != 1:
        raise SystemExit(f"{guide}: wanted the two catalogs and a results file among the steps")
    legend = read_catalog(files[legend_file[0]])
    search = read_catalog(files[search_file[0]])
    language = legend_file[0].split("/")[-2]

    work = tempfile.mkdtemp(prefix="lumo-language-")
    try:
        prefix = install(build, work)
        env = host_environment(prefix)
        steps_dir = os.path.join(work, "steps")
        os.makedirs(steps_dir)
        # One shell follows the steps in order; a file block is written
        # where its marker says, with the shell's variables expanded.
        script = ["set -euo pipefail"]
        for index, block in enumerate(steps):
            if block.marker == "step":
                script.append(block.text)
            else:
                content = os.path.join(work, f"file{index}")
                with open(content, "w", encoding="utf-8") as f:
                    f.write(block.text)
                target = block.marker[len("file:"):].strip()
                script.append(f'cp {shlex.quote(content)} "{target}"')
        status, out = run(["bash", "-c", "\n".join(script)], cwd=steps_dir, env=env)
        print(out)
        if status != 0:
            fail(f"following \"Adding a language\" fails with status {status}")
            return

        catalogs = pkg_config(env, "--variable=catalogdir")
        lines = out.split("\n")
        # The South legend in the guide's order, with the guide's texts.
        wanted = [search["All_Name"], legend["South_Version"], legend["South_Maturity"],
                  legend["South_Type"]]
        shown = [m.group(1) for m in (re.match(r"^\s+\d+\. \[[ x]\] (.*)$", line) for line in lines)
                 if m]
        if shown[:4] != wanted:
            fail(f"the South legend in {language} is {shown[:4]}, wanted {wanted}")
        caption = legend["Group"].replace("{1}", legend["All_Name"])
        if not any(line.endswith(caption) for line in lines):
            fail(f"no caption \"{caption}\" in the demo's output")

        # The names beginning with the language's own letters, in the last
        # range; with the collation key removed, Ä sorts before Å and leaves it.
        with open(os.path.join(steps_dir, results_file[0]), encoding="utf-8") as f:
            names = re.findall(r'"PLM_ExternalID":\s*"([^"]*)"', f.read())
        size = int(legend["GroupByName.Size"])
        last = (legend["GroupByName_NameMs"] + "(" + legend[f"GroupByName.Limit_Start_{size}"]
                + " - " + legend[f"GroupByName.Limit_End_{size}"] + ")")
        own_letters = [n for n in names if n[0] in "ÅÄÖ"]

        def count_in(output, title):
            for line in output.split("\n"):
                if line.startswith("[" + title + "] ("):
                    return int(re.match(r"\[.*\] \((\d+)", line).group(1))
            return 0

        if len(own_letters) < 3 or count_in(out, last) != len(own_letters):
            fail(f"the group \"{last}\" does not hold the {len(own_letters)} names {own_letters}")
        else:
            print(f"{language}: \"{last}\" holds {own_letters}")

        uncollated = os.path.join(work, "uncollated")
        shutil.copytree(catalogs, uncollated)
        legend_path = os.path.join(uncollated, language, "XALLUMBubbleCompassLegendBubble.msg")
        with open(legend_path, encoding="utf-8") as f:
            text = f.read()
        with open(legend_path, "w", encoding="utf-8") as f:
            f.write("\n".join(l for l in text.split("\n") if "GroupByName.Collation" not in l))
        status, plain = run(["compass-demo", "--catalogs", uncollated, "--language", language,
                             "--results", results_file[0], "--activate", "2:1", "--summary"],
                            cwd=steps_dir, env=env)
        ae = [n for n in names if n[0] == "Ä"]
        if status != 0 or not ae or count_in(plain, last) != len(own_letters) - len(ae) or \
                count_in(plain, legend["GroupByName.Limit_Other"]) < len(ae):
            fail("without the collation key, the names beginning with Ä do not leave "
                 f"\"{last}\":\n{plain}")
    finally:
        shutil.rmtree(work, ignore_errors=True)


def main(argv):
    if len(argv) >= 6 and argv[1] == "samples":
        check_samples(argv[2], argv[3], argv[4], argv[5] == "ON")
    elif len(argv) >= 4 and argv[1] == "language":
        check_language(argv[2], argv[3])
    else:
        print(__doc__)
        return 2
    if failures:
        print(f"{len(failures)} check(s) failed")
        return 1
    print("all checks passed")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
