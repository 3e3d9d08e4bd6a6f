#!/usr/bin/env python3
"""Seeds one-line faults into src/ and tools/, one at a time, and lists the ones no fast test catches.

Run by hand, not in CI:
  scripts/mutate.py -n 150 --seed 1 -j 2            a sample of 150 faults over the whole tree
  scripts/mutate.py -n 40 src/platform/music.cpp    only faults in these files
  scripts/mutate.py --list -n 20                     show the sample without building anything

Each worker builds a copy of the tree (build-mutate/wN/tree, incrementally in
build-mutate/wN/build); the checkout itself is only read, so an interrupted run
leaves no fault behind, and the next run brings each copy back in line with the
checkout before it starts. A fault is one change on one line: a comparison
flipped or moved by one, && and || swapped, an arithmetic operator swapped, a
number moved by one, true and false swapped, a condition negated, a statement
dropped. A fault that the compiler refuses is not counted; one that makes a
build step fail (the font or icon generator, the listing of the tests) is
caught. The tests are `ctest -L 'unit|e2e'` once the tests have labels. The sample is the N
faults that rank lowest by a hash of the seed, the file, the line's text and
the change, so a fault keeps its place in the sample while other lines change.
"""

import argparse
import concurrent.futures
import fcntl
import hashlib
import json
import os
import re
import shutil
import signal
import subprocess
import sys
import threading
import time
from dataclasses import asdict, dataclass
from pathlib import Path

ROOT = Path(__file__).resolve().parent.parent

# The tests that need a display or an install, left out of the fast run until
# ctest labels say which are which.
SLOW_TESTS = (r"^(install\.|ManPage\.|SdlWindow\.|WindowClosed\.|WindowCloseRequest\.|"
              r"WindowWithoutGpu\.|WindowLibraryError\.|LauncherWindow\.|LauncherOptions\.)")
# Files whose faults only the window tests can see; --window adds those tests for them.
WINDOW_FILES = re.compile(r"^(src/main\.cpp|src/platform/sdl/)")


@dataclass
class Mutant:
    path: str
    line: int  # counted from 1
    start: int  # column range [start, end) of the replaced text in the line
    end: int
    replacement: str
    kind: str
    rank: str = ""

    def describe(self, original_line):
        before = original_line[self.start:self.end].strip() or original_line.strip()
        after = self.replacement.strip() or "(dropped)"
        return f"{self.kind}: '{before}' -> '{after}'"


# --- finding the code on each line --------------------------------------------------------


def code_masks(lines):
    """For each line, the line with string and character literals and comments blanked.

    Preprocessor lines come back empty: their numbers and comparisons are not code."""
    masks = []
    in_block = False
    raw_end = None
    for text in lines:
        out = list(text)
        i = 0
        if raw_end is None and not in_block and text.lstrip().startswith("#"):
            masks.append(" " * len(text))
            continue
        while i < len(text):
            if raw_end is not None:
                j = text.find(raw_end, i)
                stop = len(text) if j < 0 else j + len(raw_end)
                out[i:stop] = " " * (stop - i)
                i = stop
                if j >= 0:
                    raw_end = None
                continue
            if in_block:
                j = text.find("*/", i)
                stop = len(text) if j < 0 else j + 2
                out[i:stop] = " " * (stop - i)
                i = stop
                if j >= 0:
                    in_block = False
                continue
            c = text[i]
            if text.startswith("//", i):
                out[i:] = " " * (len(text) - i)
                break
            if text.startswith("/*", i):
                in_block = True
                continue
            raw = re.match(r'(?:u8|u|U|L)?R"([^(\s]*)\(', text[i:])
            if raw and (i == 0 or not (text[i - 1].isalnum() or text[i - 1] == "_")):
                raw_end = ")" + raw.group(1) + '"'
                out[i:i + raw.end()] = " " * raw.end()
                i += raw.end()
                continue
            if c == '"' or (c == "'" and not (i > 0 and text[i - 1].isalnum())):
                j = i + 1
                while j < len(text) and text[j] != c:
                    j += 2 if text[j] == "\\" else 1
                stop = min(j + 1, len(text))
                out[i:stop] = " " * (stop - i)
                i = stop
                continue
            i += 1
        masks.append("".join(out))
    return masks


# --- the faults -----------------------------------------------------------------------------

# Binary operators as clang-format spaces them, which sets them apart from template
# brackets, pointers and unary signs.
BINARY_SWAPS = {
    "<": ["<="], "<=": ["<"], ">": [">="], ">=": [">"], "==": ["!="], "!=": ["=="],
    "&&": ["||"], "||": ["&&"], "&": ["|"], "|": ["&"],
    "+": ["-"], "-": ["+"], "*": ["/"], "/": ["*"], "%": ["*"],
    "+=": ["-="], "-=": ["+="],
}
BINARY = re.compile(r"(?<= )(<=|>=|==|!=|&&|\|\||\+=|-=|<|>|\+|-|\*|/|%|&|\|)(?= )")
INTEGER = re.compile(r"(?<![\w.'])(0[xX][0-9A-Fa-f']+|\d[\d']*)([uUlLzZ]*)(?![\w.'])")
FLOAT = re.compile(r"(?<![\w.])(\d+\.\d*(?:[eE][-+]?\d+)?|\d+[eE][-+]?\d+)([fF]?)(?![\w.])")
BOOLEAN = re.compile(r"\b(true|false)\b")
INCREMENT = re.compile(r"\+\+|--")
CONDITION = re.compile(r"\b(if|while) \(")
# Statements that can go without breaking the build: a call, an assignment to a
# name or member, an increment, break, continue, throw, or a one-line if.
DROPPABLE = re.compile(
    r"^\s*(?:"
    r"[A-Za-z_][\w:.\->\[\]]*(?:<[\w:, ]*>)?\(.*\);"
    r"|\*?[A-Za-z_][\w.\->\[\]()*]*\s*(?:=|\+=|-=|\*=|/=|%=|\|=|&=|\^=|<<=|>>=)\s*[^=].*;"
    r"|(?:\+\+|--)[\w.\->\[\]]+;|[\w.\->\[\]]+(?:\+\+|--);"
    r"|break;|continue;|throw\b.*;"
    r"|if \(.*\) [^{]*;"
    r")\s*$")


def closing_paren(code, open_at):
    depth = 0
    for k in range(open_at, len(code)):
        if code[k] == "(":
            depth += 1
        elif code[k] == ")":
            depth -= 1
            if depth == 0:
                return k
    return -1


def line_mutants(path, number, text, code, after_statement):
    found = []

    def add(start, end, replacement, kind):
        found.append(Mutant(path, number, start, end, replacement, kind))

    for m in BINARY.finditer(code):
        for r in BINARY_SWAPS[m.group(1)]:
            kind = "comparison" if m.group(1) in "< <= > >= == !=".split() else \
                "logic" if m.group(1) in ("&&", "||") else "arithmetic"
            add(m.start(), m.end(), r, kind)
    for m in INTEGER.finditer(code):
        digits = m.group(1).replace("'", "")
        value = int(digits, 16) if digits[:2].lower() == "0x" else int(digits, 8 if len(digits) > 1 and digits[0] == "0" else 10)
        for v in sorted({value + 1, value - 1} - {-1}):
            add(m.start(1), m.end(1), hex(v) if digits[:2].lower() == "0x" else str(v), "constant")
    for m in FLOAT.finditer(code):
        value = float(m.group(1))
        changed = value * 2 if value != 0 else 1.0
        add(m.start(1), m.end(1), repr(changed), "constant")
    for m in BOOLEAN.finditer(code):
        add(m.start(), m.end(), "false" if m.group(1) == "true" else "true", "constant")
    for m in INCREMENT.finditer(code):
        # Only where the neighbour is a name, so that '++' is an increment and not part of a word.
        before = code[m.start() - 1] if m.start() > 0 else " "
        after = code[m.end()] if m.end() < len(code) else " "
        if before.isalnum() or before in "_])" or after.isalpha() or after == "_":
            add(m.start(), m.end(), "--" if m.group() == "++" else "++", "increment")
    for m in CONDITION.finditer(code):
        open_at = m.end() - 1
        close = closing_paren(code, open_at)
        if close > 0:
            inner = text[open_at + 1:close]
            add(open_at, close + 1, f"(!({inner}))", "negated condition")
    if after_statement and DROPPABLE.match(code) and code.rstrip().endswith(";"):
        add(0, len(text), "", "dropped statement")
    return found


def all_mutants(paths, seed):
    mutants = []
    for path in paths:
        lines = (ROOT / path).read_text(encoding="utf-8", errors="surrogateescape").split("\n")
        seen = {}
        # A line that follows a whole statement or a brace starts a statement of its own.
        after_statement = True
        for number, (text, code) in enumerate(zip(lines, code_masks(lines)), start=1):
            if not code.strip():
                continue
            for m in line_mutants(path, number, text, code, after_statement):
                # Identical lines in one file are told apart by their order.
                key = (text.strip(), m.start, m.replacement, m.kind)
                seen[key] = seen.get(key, 0) + 1
                label = f"{seed}\0{path}\0{text.strip()}\0{m.start}\0{m.replacement}\0{m.kind}\0{seen[key]}"
                m.rank = hashlib.sha256(label.encode("utf-8", "surrogateescape")).hexdigest()
                mutants.append(m)
            after_statement = code.rstrip()[-1] in ";{}:"
    return mutants


def candidate_files(build, requested):
    """The sources the native build compiles, and the headers they include, in src/ and tools/."""
    commands = json.loads((build / "compile_commands.json").read_text())
    tree = build.parent / "tree"
    compiled = set()
    for entry in commands:
        source = Path(entry["file"]).resolve()
        try:
            compiled.add(source.relative_to(tree.resolve()).as_posix())
        except ValueError:
            pass
    compiled = {p for p in compiled if p.startswith(("src/", "tools/"))}
    included = set()
    for path in compiled:
        for name in re.findall(r'#include "([^"]+)"', (ROOT / path).read_text(errors="replace")):
            for base in (ROOT / "src", ROOT / "tools", (ROOT / path).parent):
                if (base / name).is_file():
                    included.add((base / name).resolve().relative_to(ROOT).as_posix())
    chosen = sorted(compiled | {p for p in included if p.startswith(("src/", "tools/"))})
    if requested:
        wanted = {Path(p).resolve().relative_to(ROOT).as_posix() for p in requested}
        missing = wanted - set(chosen)
        if missing:
            sys.exit(f"not in the native build: {', '.join(sorted(missing))}")
        chosen = [p for p in chosen if p in wanted]
    return chosen


# --- the workers' copies ----------------------------------------------------------------------


def tracked_files():
    out = subprocess.run(["git", "-C", str(ROOT), "ls-files", "-co", "--exclude-standard", "-z"],
                         check=True, capture_output=True).stdout.decode()
    return [p for p in out.split("\0") if p and (ROOT / p).is_file()]


def sync_copy(tree):
    """Makes the copy equal to the checkout, touching only files that differ (for incremental builds)."""
    wanted = set(tracked_files())
    for rel in wanted:
        source, target = ROOT / rel, tree / rel
        data = source.read_bytes()
        if not target.is_file() or target.read_bytes() != data:
            target.parent.mkdir(parents=True, exist_ok=True)
            target.write_bytes(data)
            shutil.copymode(source, target)
    for target in tree.rglob("*"):
        if target.is_file() and target.relative_to(tree).as_posix() not in wanted:
            target.unlink()


class Worker:
    def __init__(self, index, work, threads, timeout, build_timeout):
        self.dir = work / f"w{index}"
        self.tree = self.dir / "tree"
        self.build = self.dir / "build"
        self.threads = threads
        self.timeout = timeout
        self.build_timeout = build_timeout
        self.process = None
        self.lock = threading.Lock()
        self.stopping = False

    def run(self, args, timeout=None):
        with self.lock:
            if self.stopping:
                raise KeyboardInterrupt
            self.process = subprocess.Popen(args, stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                                            start_new_session=True)
        try:
            out, _ = self.process.communicate(timeout=timeout)
            if self.stopping:
                raise KeyboardInterrupt
            return self.process.returncode, out.decode(errors="replace")
        except subprocess.TimeoutExpired:
            self.kill(stop=False)
            self.process.communicate()
            if self.stopping:
                raise KeyboardInterrupt
            return None, ""
        finally:
            with self.lock:
                self.process = None

    def kill(self, stop=True):
        with self.lock:
            self.stopping = self.stopping or stop
            if self.process and self.process.poll() is None:
                os.killpg(self.process.pid, signal.SIGKILL)

    def configure(self):
        self.tree.mkdir(parents=True, exist_ok=True)
        sync_copy(self.tree)
        generator = ["-G", "Ninja"] if shutil.which("ninja") and not (self.build / "Makefile").exists() else []
        code, out = self.run(["cmake", "-S", str(self.tree), "-B", str(self.build), *generator,
                              "-DCMAKE_BUILD_TYPE=RelWithDebInfo",
                              "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O2 -DNDEBUG",
                              "-DCMAKE_EXPORT_COMPILE_COMMANDS=ON"])
        if code != 0:
            sys.exit(f"configure failed in {self.build}:\n{out}")

    def prepare(self):
        code, out = self.run(["cmake", "--build", str(self.build), f"-j{self.threads}"])
        if code != 0:
            sys.exit(f"the unchanged tree does not build in {self.build}:\n{out[-4000:]}")

    def test_selection(self, window):
        code, out = self.run(["ctest", "--test-dir", str(self.build), "-N", "-L", "unit"])
        labelled = code == 0 and not re.search(r"Total Tests: 0\b", out)
        if labelled:
            return ["-L", "unit|e2e|window"] if window else ["-L", "unit|e2e"]
        return [] if window else ["-E", SLOW_TESTS]

    def run_tests(self, window):
        code, out = self.run(["ctest", "--test-dir", str(self.build), f"-j{self.threads}",
                              "--stop-on-failure", "--timeout", "30", *self.test_selection(window)],
                             timeout=self.timeout or None)
        if code is None:
            return "timeout", ""
        failed = re.findall(r"^\s*\d+ - (\S+) \(", out.partition("The following tests FAILED:")[2], re.M)
        return ("passed" if code == 0 else "failed"), (failed[0] if failed else "")

    def try_mutant(self, mutant, window_tests):
        target = self.tree / mutant.path
        original = target.read_bytes()
        lines = original.decode("utf-8", "surrogateescape").split("\n")
        text = lines[mutant.line - 1]
        lines[mutant.line - 1] = text[:mutant.start] + mutant.replacement + text[mutant.end:]
        try:
            target.write_bytes("\n".join(lines).encode("utf-8", "surrogateescape"))
            code, out = self.run(["cmake", "--build", str(self.build), f"-j{self.threads}"],
                                 timeout=self.build_timeout)
            # A generator that the fault sends into a loop holds the build up for ever.
            if code is None:
                return "killed (build timeout)", ""
            if code != 0:
                # A generator run at build time (font, icons) or the tests' listing can
                # catch the fault too; only the compiler's refusal means it did not compile.
                return ("uncompiled", "") if re.search(r"\berror:", out) else ("killed (build)", "")
            outcome, test = self.run_tests(window_tests and WINDOW_FILES.match(mutant.path))
            return {"passed": "survived", "failed": "killed", "timeout": "killed (timeout)"}[outcome], test
        finally:
            target.write_bytes(original)


def stop_on_term(*_):
    raise KeyboardInterrupt


def main():
    signal.signal(signal.SIGTERM, stop_on_term)
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("files", nargs="*", help="only these files (default: every native source in src/ and tools/)")
    parser.add_argument("-n", "--count", type=int, default=150, help="faults to sample (default 150)")
    parser.add_argument("--seed", default="1", help="seed of the sample (default 1)")
    parser.add_argument("-j", "--jobs", type=int, default=2, help="workers, each with its own copy (default 2)")
    parser.add_argument("--threads", type=int, default=3, help="build and test threads per worker (default 3)")
    parser.add_argument("--timeout", type=int, default=0, help="seconds for one fault's test run (default: 5 times the unchanged run, at least 30)")
    parser.add_argument("--build-timeout", type=int, default=300, help="seconds for one fault's rebuild (default 300)")
    parser.add_argument("--window", action="store_true", help="faults in the window backend also run the window tests")
    parser.add_argument("--work", type=Path, default=ROOT / "build-mutate", help="folder of the copies and results")
    parser.add_argument("--list", action="store_true", help="print the sample and stop")
    parser.add_argument("--match", help="only faults whose line 'PATH:LINE: kind: ...' matches this regular expression")
    parser.add_argument("--out", type=Path, help="results as JSON (default: WORK/results-SEED.json)")
    args = parser.parse_args()
    if args.jobs * args.threads > 6:
        print(f"note: {args.jobs} workers x {args.threads} threads is more than the 6 cores this machine's share allows")

    args.work.mkdir(parents=True, exist_ok=True)
    # Two runs on the same copies would build each other's faults.
    lock = open(args.work / "lock", "w")
    try:
        fcntl.flock(lock, fcntl.LOCK_EX | fcntl.LOCK_NB)
    except BlockingIOError:
        sys.exit(f"another run is using {args.work}; give this one its own --work")
    workers = [Worker(i, args.work, args.threads, args.timeout, args.build_timeout) for i in range(args.jobs)]
    started = time.monotonic()
    workers[0].configure()
    files = candidate_files(workers[0].build, args.files)
    mutants = sorted(all_mutants(files, args.seed), key=lambda m: m.rank)
    if args.match:
        lines = {p: (ROOT / p).read_text(encoding="utf-8", errors="surrogateescape").split("\n") for p in files}
        mutants = [m for m in mutants
                   if re.search(args.match, f"{m.path}:{m.line}: {m.describe(lines[m.path][m.line - 1])}")]
    total = len(mutants)
    sample = sorted(mutants[:args.count], key=lambda m: (m.path, m.line, m.start))
    source = {p: (ROOT / p).read_text(encoding="utf-8", errors="surrogateescape").split("\n") for p in files}
    print(f"{total} faults in {len(files)} files; sampling {len(sample)} with seed {args.seed}", flush=True)
    if args.list:
        for m in sample:
            print(f"{m.path}:{m.line}: {m.describe(source[m.path][m.line - 1])}")
        return

    print(f"building {len(workers)} copies in {args.work} ...", flush=True)
    with concurrent.futures.ThreadPoolExecutor(len(workers)) as pool:
        list(pool.map(Worker.configure, workers[1:]))
        list(pool.map(Worker.prepare, workers))
    for w in workers:
        t0 = time.monotonic()
        outcome, test = w.run_tests(args.window)
        if outcome != "passed":
            sys.exit(f"the unchanged tree fails its tests in {w.build} ({test})")
        w.timeout = args.timeout or max(30, int(5 * (time.monotonic() - t0)))
    print(f"copies ready after {time.monotonic() - started:.0f} s; a test run may take {workers[0].timeout} s", flush=True)

    results = []
    pending = list(reversed(sample))
    pending_lock = threading.Lock()

    def drain(worker):
        while True:
            with pending_lock:
                if not pending or worker.stopping:
                    return
                m = pending.pop()
            outcome, test = worker.try_mutant(m, args.window)
            with pending_lock:
                results.append((m, outcome, test))
                line = source[m.path][m.line - 1]
                print(f"[{len(results)}/{len(sample)}] {outcome:16} {m.path}:{m.line}: {m.describe(line)}"
                      + (f"  ({test})" if test else ""), flush=True)

    pool = concurrent.futures.ThreadPoolExecutor(len(workers))
    futures = [pool.submit(drain, w) for w in workers]
    try:
        for f in futures:
            while not f.done():
                time.sleep(0.2)
            f.result()
    except KeyboardInterrupt:
        print("\ninterrupted: stopping the workers and restoring their copies", flush=True)
        for w in workers:
            w.kill()
        concurrent.futures.wait(futures)
    pool.shutdown()

    counts = {}
    for _, outcome, _ in results:
        counts[outcome.split()[0]] = counts.get(outcome.split()[0], 0) + 1
    killed, survived = counts.get("killed", 0), counts.get("survived", 0)
    judged = killed + survived
    print(f"\nseed {args.seed}, {len(results)} of {len(sample)} faults tried in {time.monotonic() - started:.0f} s: "
          f"{killed} killed, {survived} survived, {counts.get('uncompiled', 0)} did not compile")
    if judged:
        print(f"score: {killed}/{judged} = {100 * killed / judged:.1f}% of the faults that compile are caught")
    survivors = sorted((m for m, outcome, _ in results if outcome == "survived"), key=lambda m: (m.path, m.line, m.start))
    if survivors:
        print("survivors:")
        for m in survivors:
            line = source[m.path][m.line - 1]
            print(f"  {m.path}:{m.line}: {m.describe(line)}\n      {line.strip()}")
    out = args.out or args.work / f"results-{args.seed}.json"
    out.write_text(json.dumps([dict(asdict(m), outcome=o, test=t, text=source[m.path][m.line - 1])
                               for m, o, t in sorted(results, key=lambda r: (r[0].path, r[0].line, r[0].start))],
                              indent=1))
    print(f"results in {out}")


if __name__ == "__main__":
    main()
