#!/usr/bin/env python3
# The real program on a large file, as a user starts it: under its own Xvfb, with a fresh home,
# `quillon FILE`. Seconds from the launch to the window on the screen, to the progress bar, to
# the window titled with the file (read and painted); then the CPU the process uses once it has
# settled (the journal's hash of the file included) over five idle seconds, and its peak memory.
#
#   build/bin/bench_window [MB ...]      (default: 100 1000)

import os
import random
import shutil
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
EXE = os.path.join(HERE, "quillon")
TICK = os.sysconf("SC_CLK_TCK")


def make_file(path, mb):
    rng = random.Random(mb)
    words = ("the editor keeps one document open and saves it as plain text with lines "
             "alpha beta gamma delta river mountain window search 文本 保存 编辑器 café über").split()
    lines = []
    size = 0
    while size < 1 << 20:
        line = " ".join(rng.choice(words) for _ in range(rng.randint(7, 12))) + "\n"
        lines.append(line)
        size += len(line.encode())
    block = "".join(lines).encode()
    with open(path, "wb") as f:
        for _ in range(mb):
            f.write(block)


def cpu_seconds(pid):
    fields = open("/proc/%d/stat" % pid).read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / TICK


def window_names(env, pid):
    found = subprocess.run(["xdotool", "search", "--onlyvisible", "--pid", str(pid), "--name", "."],
                           env=env, capture_output=True, text=True).stdout.split()
    return [subprocess.run(["xdotool", "getwindowname", w], env=env, capture_output=True,
                           text=True).stdout.strip() for w in found]


def run(path, display):
    home = tempfile.mkdtemp(prefix="bench_window-")
    env = dict(os.environ, DISPLAY=display, HOME=home, XDG_CONFIG_HOME=home + "/config",
               XDG_STATE_HOME=home + "/state", QT_QPA_PLATFORM="xcb")
    start = time.monotonic()
    proc = subprocess.Popen([EXE, path], env=env, stderr=subprocess.DEVNULL)
    shown = bar = loaded = None
    name = os.path.basename(path)
    while time.monotonic() - start < 300 and loaded is None:
        names = window_names(env, proc.pid)
        now = time.monotonic() - start
        if names and shown is None:
            shown = now
        if len(names) > 1 and bar is None:
            bar = now
        if any(name in n for n in names):
            loaded = now
        time.sleep(0.02)
    # Settled: two half-seconds in a row without CPU.
    last = cpu_seconds(proc.pid)
    quiet = 0
    settled = None
    while time.monotonic() - start < 300:
        time.sleep(0.5)
        now = cpu_seconds(proc.pid)
        quiet = quiet + 1 if now - last < 0.01 else 0
        last = now
        if quiet == 2:
            settled = time.monotonic() - start - 1.0
            break
    before = cpu_seconds(proc.pid)
    time.sleep(5)
    idle = cpu_seconds(proc.pid) - before
    peak = next(int(l.split()[1]) for l in open("/proc/%d/status" % proc.pid) if l.startswith("VmHWM"))
    proc.kill()
    proc.wait()
    shutil.rmtree(home, ignore_errors=True)
    return shown, bar, loaded, settled, idle, peak / 1024


def main():
    sizes = [int(a) for a in sys.argv[1:]] or [100, 1000]
    for tool in ("Xvfb", "xdotool"):
        if not shutil.which(tool):
            sys.exit("bench_window needs %s (scripts/install-deps)" % tool)
    display = ":%d" % (200 + os.getpid() % 500)
    xvfb = subprocess.Popen(["Xvfb", display, "-screen", "0", "1280x1024x24", "-nolisten", "tcp"],
                            stderr=subprocess.DEVNULL)
    time.sleep(1)
    folder = tempfile.mkdtemp(prefix="bench_window-files-")
    rows = []
    try:
        for mb in sizes:
            path = os.path.join(folder, "window-%dMB.txt" % mb)
            make_file(path, mb)
            os.sync()  # a file just written would still be going to the disk while it opens
            rows.append((mb, os.path.getsize(path)) + run(path, display))
            os.remove(path)
    finally:
        xvfb.kill()
        shutil.rmtree(folder, ignore_errors=True)
    fmt = lambda v: "-" if v is None else "%.2f" % v
    print("`quillon FILE` under Xvfb: seconds from the launch to the window, to the progress bar, "
          "to the window titled with the file, to no CPU at all; CPU seconds used over the next "
          "five idle seconds; peak resident memory:\n")
    print("| MB | window s | progress bar s | titled s | settled s | idle CPU s | peak MB | peak / file |")
    print("|---:|---:|---:|---:|---:|---:|---:|---:|")
    for mb, size, shown, bar, loaded, settled, idle, peak in rows:
        print("| %d | %s | %s | %s | %s | %.3f | %.0f | %.2f |" % (
            mb, fmt(shown), fmt(bar), fmt(loaded), fmt(settled), idle, peak, peak * 1048576 / size))


if __name__ == "__main__":
    main()
