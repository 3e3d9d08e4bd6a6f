#!/usr/bin/env python3
"""Measures the window program from outside, as a player's X server sees it.

One Xvfb display; sound through SDL's disk driver, so a real device opens and
closes; the first picture taken from the X server's damage reports; processor
time from /proc (the whole process, every thread, and the X server beside it);
a close as a window manager asks for it, a WM_DELETE_WINDOW client message.

    scripts/measure-window.py [--build DIR] [--rounds N] [--seconds S] [PROGRAM...]

Each round runs, for each PROGRAM in turn (default: DIR/vextrel), the title
animation at scale 1 and at scale 2 for S seconds (then a close), and a round
up to a miss whose tune is sounding when the window is closed; first, where the
benchmark is built, the floor under the animation's share: DIR/bench/vextrel-x-floor
for S seconds, the least a window on X does at the same pace. Prints one line
per figure: median, range and count over the rounds, and a last line of JSON.
Needs xvfb, xdotool and libxdamage1 (Debian).
"""
import argparse
import ctypes
import ctypes.util
import json
import os
import select
import shutil
import statistics
import struct
import subprocess
import sys
import tempfile
import time

xlib = ctypes.cdll.LoadLibrary("libX11.so.6")
xdamage = ctypes.cdll.LoadLibrary("libXdamage.so.1")
xlib.XOpenDisplay.restype = ctypes.c_void_p
xlib.XOpenDisplay.argtypes = [ctypes.c_char_p]
xlib.XDefaultRootWindow.restype = ctypes.c_ulong
xlib.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
xlib.XInternAtom.restype = ctypes.c_ulong
xlib.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
xlib.XConnectionNumber.argtypes = [ctypes.c_void_p]
xlib.XPending.argtypes = [ctypes.c_void_p]
xlib.XNextEvent.argtypes = [ctypes.c_void_p, ctypes.c_void_p]
xlib.XFlush.argtypes = [ctypes.c_void_p]
xlib.XSendEvent.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_long,
                            ctypes.c_void_p]
xlib.XQueryTree.argtypes = [ctypes.c_void_p, ctypes.c_ulong] + [ctypes.c_void_p] * 4
xlib.XGetWindowProperty.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_ulong,
                                    ctypes.c_long, ctypes.c_long, ctypes.c_int,
                                    ctypes.c_ulong] + [ctypes.c_void_p] * 5
xlib.XFree.argtypes = [ctypes.c_void_p]
xlib.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
xdamage.XDamageQueryExtension.argtypes = [ctypes.c_void_p, ctypes.c_void_p, ctypes.c_void_p]
xdamage.XDamageCreate.restype = ctypes.c_ulong
xdamage.XDamageCreate.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int]
xdamage.XDamageSubtract.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_ulong,
                                    ctypes.c_ulong]
DAMAGE_REPORT_NON_EMPTY = 3
CLIENT_MESSAGE = 33
XA_CARDINAL = 6
TICKS = os.sysconf("SC_CLK_TCK")


class ClientMessage(ctypes.Structure):
    _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                ("display", ctypes.c_void_p), ("window", ctypes.c_ulong),
                ("message_type", ctypes.c_ulong), ("format", ctypes.c_int),
                ("data", ctypes.c_long * 5)]


class Event(ctypes.Union):
    _fields_ = [("type", ctypes.c_int), ("message", ClientMessage), ("pad", ctypes.c_long * 24)]


def cpu_seconds(pid):
    """utime + stime of the whole process (all its threads), in seconds."""
    with open(f"/proc/{pid}/stat") as stat:
        fields = stat.read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / TICKS


class Display:
    def __init__(self, name):
        self.dpy = xlib.XOpenDisplay(name.encode())
        if not self.dpy:
            sys.exit(f"measure-window: cannot open display {name}")
        self.root = xlib.XDefaultRootWindow(self.dpy)
        base, error = ctypes.c_int(), ctypes.c_int()
        if not xdamage.XDamageQueryExtension(self.dpy, ctypes.byref(base), ctypes.byref(error)):
            sys.exit("measure-window: the X server has no DAMAGE extension")
        self.damage_event = base.value
        self.damage = xdamage.XDamageCreate(self.dpy, self.root, DAMAGE_REPORT_NON_EMPTY)
        self.pid_atom = xlib.XInternAtom(self.dpy, b"_NET_WM_PID", 0)
        self.protocols = xlib.XInternAtom(self.dpy, b"WM_PROTOCOLS", 0)
        self.delete = xlib.XInternAtom(self.dpy, b"WM_DELETE_WINDOW", 0)
        xlib.XSync(self.dpy, 0)

    def rearm(self):
        """Forgets damage so far, so the next report is of what comes after."""
        xdamage.XDamageSubtract(self.dpy, self.damage, 0, 0)
        self.drain()

    def drain(self):
        event = Event()
        found = False
        while xlib.XPending(self.dpy):
            xlib.XNextEvent(self.dpy, ctypes.byref(event))
            found |= event.type == self.damage_event
        return found

    def wait_for_damage(self, limit):
        fd = xlib.XConnectionNumber(self.dpy)
        while time.monotonic() < limit:
            if self.drain():
                return time.monotonic()
            select.select([fd], [], [], 0.0005)
        return None

    def window_of(self, pid):
        root, parent = ctypes.c_ulong(), ctypes.c_ulong()
        children, count = ctypes.POINTER(ctypes.c_ulong)(), ctypes.c_uint()
        xlib.XQueryTree(self.dpy, self.root, ctypes.byref(root), ctypes.byref(parent),
                        ctypes.byref(children), ctypes.byref(count))
        found = None
        for i in range(count.value):
            kind, fmt = ctypes.c_ulong(), ctypes.c_int()
            items, after = ctypes.c_ulong(), ctypes.c_ulong()
            value = ctypes.POINTER(ctypes.c_ulong)()
            if (xlib.XGetWindowProperty(self.dpy, children[i], self.pid_atom, 0, 1, 0, XA_CARDINAL,
                                        ctypes.byref(kind), ctypes.byref(fmt),
                                        ctypes.byref(items), ctypes.byref(after),
                                        ctypes.byref(value)) == 0 and value and items.value == 1):
                if value[0] == pid:
                    found = children[i]
                xlib.XFree(value)
        if children:
            xlib.XFree(children)
        return found

    def ask_to_close(self, window):
        event = Event()
        event.message.type = CLIENT_MESSAGE
        event.message.window = window
        event.message.message_type = self.protocols
        event.message.format = 32
        event.message.data[0] = self.delete
        event.message.data[1] = 0  # CurrentTime
        xlib.XSendEvent(self.dpy, window, 0, 0, ctypes.byref(event))
        xlib.XFlush(self.dpy)


def start_xvfb():
    for number in range(70, 120):
        if os.path.exists(f"/tmp/.X11-unix/X{number}") or os.path.exists(f"/tmp/.X{number}-lock"):
            continue
        read, write = os.pipe()
        server = subprocess.Popen(["Xvfb", f":{number}", "-screen", "0", "1400x1100x24",
                                   "-nolisten", "tcp", "-displayfd", str(write)],
                                  pass_fds=[write], stderr=subprocess.DEVNULL)
        os.close(write)
        answer = os.read(read, 16)
        os.close(read)
        if answer.strip():
            return server, f":{answer.decode().strip()}"
        server.wait()
    sys.exit("measure-window: no free display for Xvfb")


def animation_start(headless, library):
    """Virtual seconds from the start to the title's first look for a key."""
    with tempfile.TemporaryDirectory() as scratch:
        log = os.path.join(scratch, "run.jsonl")
        subprocess.run([headless, "--keys", "-", "--log", log, "--out", scratch, library],
                       input=b"x", check=False, stdout=subprocess.DEVNULL)
        with open(log) as lines:
            for line in lines:
                event = json.loads(line)
                if event["ev"] == "key":
                    return event["t"]
    sys.exit("measure-window: the headless run never looked for a key")


def samples_of(path):
    with open(path, "rb") as audio:
        data = audio.read()
    return struct.unpack(f"<{len(data) // 2}h", data[: len(data) // 2 * 2])


def sounding_at_end(path):
    """Whether a tone was still sounding in the last 20 ms before the final
    silence, and whether the sound then ended on a fade rather than a cut:
    the last millisecond of sound well below the tone's loudness."""
    samples = samples_of(path)
    last = len(samples)
    while last > 0 and samples[last - 1] == 0:
        last -= 1
    if last == 0:
        return False, True
    rate = 44100
    tone = max(abs(s) for s in samples[max(0, last - rate // 50):last])
    tail = max(abs(s) for s in samples[max(0, last - rate // 1000):last])
    return tone > 0, tail < 0.7 * tone


class Run:
    def __init__(self, program, display, library, scale, audio_file):
        env = dict(os.environ, DISPLAY=display.name, SDL_AUDIODRIVER="disk",
                   SDL_DISKAUDIOFILE=audio_file, SDL_VIDEODRIVER="x11")
        display.x.rearm()
        self.started = time.monotonic()
        self.process = subprocess.Popen([program, "--scale", str(scale), library], env=env,
                                        stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        shown = display.x.wait_for_damage(self.started + 10)
        if shown is None:
            sys.exit(f"measure-window: {program} showed nothing")
        self.first_picture = shown - self.started
        self.display = display
        self.window = None
        for _ in range(500):
            self.window = display.x.window_of(self.process.pid)
            if self.window:
                break
            time.sleep(0.002)

    def key(self, name):
        subprocess.run(["xdotool", "key", "--window", str(self.window), name],
                       env=dict(os.environ, DISPLAY=self.display.name), check=False)

    def close(self):
        """Milliseconds from the close request to the process gone."""
        asked = time.monotonic()
        self.display.x.ask_to_close(self.window)
        # Without a timeout the wait blocks in waitpid; with one it polls ever
        # more slowly.
        self.process.wait()
        return (time.monotonic() - asked) * 1e3


class Screen:
    def __init__(self):
        self.server, self.name = start_xvfb()
        self.x = Display(self.name)


def figures_line(name, values, unit="", digits=4):
    if not values:
        return f"{name}: none"
    fmt = f"%.{digits}f"
    return (f"{name}: median {fmt % statistics.median(values)}{unit} "
            f"({fmt % min(values)}-{fmt % max(values)}, {len(values)} runs)")


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--build", default="build")
    parser.add_argument("--rounds", type=int, default=5)
    parser.add_argument("--seconds", type=float, default=30)
    parser.add_argument("programs", nargs="*")
    args = parser.parse_args()
    root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    programs = [os.path.abspath(p) for p in args.programs] or [
        os.path.abspath(os.path.join(args.build, "vextrel"))]
    headless = os.path.abspath(os.path.join(args.build, "tools", "vextrel-headless"))
    floor = os.path.abspath(os.path.join(args.build, "bench", "vextrel-x-floor"))
    floor_shares, floor_x_shares = [], []
    library = os.path.join(root, "data")
    for tool in ("Xvfb", "xdotool"):
        if not shutil.which(tool):
            sys.exit(f"measure-window: {tool} is not installed")
    lead_in = animation_start(headless, library)
    load = os.getloadavg()[0]
    screen = Screen()
    results = {p: {"start_ms": [], "title_share_1": [], "title_share_2": [], "x_share_1": [],
                   "x_share_2": [], "close_title_ms": [], "close_tone_ms": [],
                   "tone_sounding": 0, "fade": 0} for p in programs}
    scratch = tempfile.mkdtemp(prefix="vextrel-measure-")
    audio = os.path.join(scratch, "audio.raw")
    try:
        for _ in range(args.rounds):
            if os.path.exists(floor):
                process = subprocess.Popen([floor], env=dict(os.environ, DISPLAY=screen.name))
                time.sleep(1)
                wall0, own0 = time.monotonic(), cpu_seconds(process.pid)
                server0 = cpu_seconds(screen.server.pid)
                time.sleep(args.seconds)
                wall = time.monotonic() - wall0
                floor_shares.append((cpu_seconds(process.pid) - own0) / wall)
                floor_x_shares.append((cpu_seconds(screen.server.pid) - server0) / wall)
                process.kill()
                process.wait()
            for program in programs:
                figures = results[program]
                for scale in (1, 2):
                    run = Run(program, screen, library, scale, audio)
                    figures["start_ms"].append(run.first_picture * 1e3)
                    # Into the animation, a second after its first frame.
                    time.sleep(max(0.0, run.started + lead_in + 1 - time.monotonic()))
                    wall0, own0 = time.monotonic(), cpu_seconds(run.process.pid)
                    server0 = cpu_seconds(screen.server.pid)
                    time.sleep(args.seconds)
                    wall = time.monotonic() - wall0
                    figures[f"title_share_{scale}"].append(
                        (cpu_seconds(run.process.pid) - own0) / wall)
                    figures[f"x_share_{scale}"].append(
                        (cpu_seconds(screen.server.pid) - server0) / wall)
                    figures["close_title_ms"].append(run.close())
                # A miss, and a close while its tune sounds in the device's file.
                run = Run(program, screen, library, 1, audio)
                figures["start_ms"].append(run.first_picture * 1e3)
                time.sleep(max(0.0, run.started + lead_in + 0.5 - time.monotonic()))
                for key, pause in (("x", 0.5), ("1", 0.5), ("Return", 0.5), ("q", 0)):
                    run.key(key)
                    time.sleep(pause)
                size = os.path.getsize(audio)
                limit = time.monotonic() + 5
                while time.monotonic() < limit:
                    now = os.path.getsize(audio)
                    if now > size and any(samples_of(audio)[-256:]):
                        break
                    size = now
                    time.sleep(0.001)
                figures["close_tone_ms"].append(run.close())
                sounding, faded = sounding_at_end(audio)
                figures["tone_sounding"] += sounding
                figures["fade"] += sounding and faded
    finally:
        screen.server.terminate()
        screen.server.wait()
        shutil.rmtree(scratch, ignore_errors=True)

    print(f"measure-window: {os.cpu_count()} cores, load {load:.1f} at the start, "
          f"{args.rounds} rounds, {args.seconds:.0f} s of the title animation a run")
    if floor_shares:
        print("floor (bench/x_floor.cpp)")
        print("  " + figures_line("a window on X given a 32 x 64 block 60 times a second, "
                                  "processor / wall", floor_shares) + "; " +
              figures_line("the X server's", floor_x_shares))
    for program in programs:
        f = results[program]
        print(program)
        print("  " + figures_line("start to the first picture (X server damage)", f["start_ms"],
                                  " ms", 1) +
              f", {sum(v < 30 for v in f['start_ms'])} of {len(f['start_ms'])} under 30 ms")
        for scale in (1, 2):
            print("  " + figures_line(f"title animation, processor / wall, scale {scale}",
                                      f[f"title_share_{scale}"]) + "; " +
                  figures_line("the X server's", f[f"x_share_{scale}"]))
        print("  " + figures_line("close in the title animation to the process gone",
                                  f["close_title_ms"], " ms", 1))
        print("  " + figures_line("close while a tune sounds to the process gone",
                                  f["close_tone_ms"], " ms", 1) +
              f"; a tone sounding in {f['tone_sounding']}, ending on its fade in {f['fade']}")
    print(json.dumps({"load": load, "rounds": args.rounds, "results": results,
                      "floor": floor_shares, "floor_x": floor_x_shares}))


if __name__ == "__main__":
    main()
