"""Orca itself on the private desktop: the screen reader a blind player uses, driven by its keys.

speech-dispatcher speaks through espeak-ng into ALSA's null device (without a sound device of
some kind Orca stops speaking after two utterances), and Orca writes what it says to its debug
log, which the tests read. Keys go to the X server as from a keyboard (xdotool). Everything is
started in the desktop's scratch folder and stopped with it.
"""

import json
import os
import re
import shutil
import subprocess
import time

import ScreenReader as sr
from ScreenReader import wait_for

SPEECH_DISPATCHER_CONF = """\
AudioOutputMethod "alsa"
AudioALSADevice "null"
AddModule "espeak-ng" "sd_espeak-ng" "/etc/speech-dispatcher/modules/espeak-ng.conf"
DefaultModule espeak-ng
"""
EVENT = re.compile(r"^\d\d:\d\d:\d\d\.\d+ - EVENT MANAGER: (\S+ for .*)$")
SPOKEN = re.compile(r"^\d\d:\d\d:\d\d\.\d+ - SPEECH OUTPUT: '(.*?)' ?[\[{]")
FORGOTTEN = re.compile(r"^\d\d:\d\d:\d\d\.\d+ - GENERATOR: Clearing cache\.$")
# Orca's modifier in each of its keyboard layouts, and what its settings call the layout.
ORCA_KEYS = {"desktop": "Insert", "laptop": "Caps_Lock"}
LAYOUTS = {"desktop": 1, "laptop": 2}
ORCA_KEY = ORCA_KEYS["desktop"]  # the running Orca's


def version():
    """Orca's major version: "43.1", or "Orca version 48.1, AT-SPI2 version: 2.56.2"."""
    said = subprocess.run(["orca", "--version"], capture_output=True, text=True).stdout
    return int(re.search(r"(\d+)\.\d+", said).group(1))


class OrcaDesktop(sr.Desktop):
    """The private desktop with speech-dispatcher and Orca running on it, in Orca's desktop
    or laptop keyboard layout."""

    def __init__(self, layout="desktop"):
        self.layout = layout
        super().__init__()

    def _start(self):
        super()._start()
        config = os.path.join(self.home, "speech-dispatcher")
        os.makedirs(config)
        with open(os.path.join(config, "speechd.conf"), "w") as file:
            file.write(SPEECH_DISPATCHER_CONF)
        with open(os.path.join(self.home, ".asoundrc"), "w") as file:
            file.write("pcm.!default { type null }\n")
        # Started here rather than by Orca, so that it runs in a group of its own and stops with the desktop.
        self._spawn(["speech-dispatcher", "--run-single", "--timeout", "0", "--config-dir", config])
        wait_for(lambda: os.path.exists(os.path.join(self.home, "speech-dispatcher", "speechd.sock")),
                 "speech-dispatcher's socket")
        self.log = os.path.join(self.home, "orca-debug.log")
        prefs = os.path.join(self.home, "orca")
        os.makedirs(prefs)
        # Orca's own hook for a user's code: its log is read while it runs, so each line goes out at once.
        with open(os.path.join(prefs, "orca-customizations.py"), "w") as file:
            file.write("import orca.debug\nif orca.debug.debugFile:\n    orca.debug.debugFile.reconfigure(line_buffering=True)\n")
        # The layout as Orca's own preferences dialog saves it; Orca fills in the rest.
        global ORCA_KEY
        ORCA_KEY = ORCA_KEYS[self.layout]
        layout = {"keyboardLayout": LAYOUTS[self.layout], "orcaModifierKeys": [ORCA_KEY, "Shift_Lock" if
                  self.layout == "laptop" else "KP_Insert"]}
        profile = ["Default", "default"]
        with open(os.path.join(prefs, "user-settings.conf"), "w") as file:
            json.dump({"general": dict(layout, profile=profile, activeProfile=profile, startingProfile=profile),
                       "profiles": {"default": dict(layout, profile=profile)},
                       "pronunciations": {}, "keybindings": {}}, file)
        # Orca refuses to start beside another Orca of the same user (and --replace would end that
        # one, wherever it runs): the tests take their turn.
        wait_for(lambda: not other_orcas(), "other Orcas of this user to end", timeout=15 * 60)
        self._spawn(["orca", "--user-prefs", prefs, "--debug-file", self.log])
        # Qt 6.4's AT-SPI bridge keeps a copy of each key until the reader has seen it, and frees
        # neither a copy whose widget closed meanwhile (a box closed by that very Return) nor those
        # still kept as the program ends: with Orca listening, a key leaks inside Qt now and then.
        # Under the sanitizers the program's leaks are looked for in every other suite.
        if "ASAN_OPTIONS" in os.environ:
            os.environ["ASAN_OPTIONS"] += ":detect_leaks=0"
        self.speech = Speech(self.log)
        self.speech.wait(lambda said: "Screen reader on." in said, (0, 0), "Orca to start speaking", timeout=120)


    def stop(self):
        # A copy of Orca's log for whoever looks into a failure, where they asked for it.
        keep = os.environ.get("NOVENAR_ORCA_LOG")
        if keep and getattr(self, "log", None) and os.path.exists(self.log):
            shutil.copy(self.log, keep)
        super().stop()


def other_orcas():
    """The processes named orca that this user runs, as Orca itself finds them."""
    found = []
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            with open("/proc/%s/comm" % entry) as comm:
                if comm.read().strip() != "orca":
                    continue
            if os.stat("/proc/" + entry).st_uid == os.getuid():
                found.append(int(entry))
        except OSError:  # gone meanwhile
            continue
    return found


class Speech:
    """What Orca has said, and the events it was told of, from its debug log, in order."""

    def __init__(self, path):
        self.path = path
        self.said = []
        self.events = []  # "object:state-changed:focused for [push button | 5] in ..."
        self.forgotten = 0  # how often Orca dropped what it had generated
        self.read = 0  # bytes of the log taken in
        self.partial = b""

    def all(self):
        """Every utterance so far; the log is read on from where it was left."""
        try:
            with open(self.path, "rb") as log:
                log.seek(self.read)
                chunk = log.read()
        except FileNotFoundError:
            return self.said
        self.read += len(chunk)
        lines = (self.partial + chunk).split(b"\n")
        self.partial = lines.pop()
        for line in lines:
            text = line.decode("utf-8", errors="replace")
            match = SPOKEN.match(text)
            if match:
                self.said.append(match.group(1))
            match = EVENT.match(text)
            if match:
                self.events.append(match.group(1))
            if FORGOTTEN.match(text):
                self.forgotten += 1
        return self.said

    def mark(self):
        """Where the next utterance and event will be, to read what follows an action."""
        self.all()
        return len(self.said), len(self.events)

    def since(self, mark):
        return self.all()[mark[0]:]

    def events_since(self, mark):
        self.all()
        return self.events[mark[1]:]

    def forget(self):
        """Waits until Orca has dropped what it generated from the objects it read before now:
        Orca 48 keeps a description it spoke for up to 2 s, whatever the object has said of a
        change since. Orca 43 keeps none, and never says it drops any."""
        self.all()
        if self.forgotten:
            before = self.forgotten
            wait_for(lambda: self.all() is not None and self.forgotten > before,
                     "Orca to drop what it generated before")

    def wait(self, heard, mark, what, timeout=sr.WAIT):
        """Waits until heard(utterances since mark) is true; returns those utterances."""
        wait_for(lambda: heard(self.since(mark)), lambda: "Orca to say %s; %s" % (what, self.told(mark)),
                 timeout=timeout)
        return self.since(mark)

    def wait_for_words(self, words, mark, timeout=sr.WAIT):
        """Waits until an utterance since mark contains all of the given words; returns it."""
        def find():
            return next((said for said in self.since(mark) if all(w in said for w in words)), None)
        wait_for(find, lambda: "Orca to say %r; %s" % (words, self.told(mark)), timeout=timeout)
        return find()

    def told(self, mark):
        """The last few utterances and events since mark: a reader that was told of nothing is
        another fault than one that was told and kept quiet."""
        return "it said %r; it was told of %r" % (self.since(mark)[-12:], self.events_since(mark)[-8:])

    def quiet(self, mark, seconds=1.0):
        """Waits until Orca has said nothing new for `seconds`; returns what it said since mark."""
        count, since = -1, time.monotonic()
        while True:
            now = len(self.all()) + len(self.events)
            if now != count:
                count, since = now, time.monotonic()
            elif time.monotonic() - since >= seconds:
                return self.since(mark)
            time.sleep(0.05)


def keys(*names, delay=0.12):
    """Presses and releases each key in turn, `delay` seconds apart, as a typist does."""
    subprocess.run(["xdotool", "key", "--delay", str(int(delay * 1000))] + list(names), check=True)


def orca_key(name):
    """A key pressed while Orca's own modifier is held: "KP_Begin", "ctrl+k"."""
    subprocess.run(["xdotool", "keydown", ORCA_KEY, "key", name, "keyup", ORCA_KEY], check=True)


def type_text(text):
    subprocess.run(["xdotool", "type", "--delay", "60", text], check=True)
