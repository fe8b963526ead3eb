"""A private desktop for Novenar and a screen reader's view of it, through AT-SPI.

Xvfb with a window manager, a D-Bus session of its own and the accessibility bus, all started
here and stopped with every process they started. The program is found, read and driven only
through the AT-SPI client (pyatspi), as a screen reader such as Orca does.
"""

import ctypes
import fcntl
import os
import shlex
import shutil
import signal
import subprocess
import tempfile
import time

pyatspi = None  # loaded once the session's buses exist: the library connects on first use
GLib = None

WAIT = 60  # seconds: generous, so that a slow machine or a sanitizer build fails nothing
PR_SET_CHILD_SUBREAPER = 36
PR_SET_PDEATHSIG = 1
LAUNCHER = "/usr/libexec/at-spi-bus-launcher"


class Desktop:
    """Xvfb, openbox, a D-Bus session and the AT-SPI bus, each in a process group of its own."""

    def __init__(self):
        # Orphans of the buses (the registry, the accessibility bus) come back to this process,
        # which reaps them, so nothing is left running.
        ctypes.CDLL(None, use_errno=True).prctl(PR_SET_CHILD_SUBREAPER, 1, 0, 0, 0)
        self.home = tempfile.mkdtemp(prefix="novenar-a11y-")
        os.chmod(self.home, 0o700)
        self.groups = []
        env = os.environ
        for name in ("DBUS_SESSION_BUS_ADDRESS", "AT_SPI_BUS_ADDRESS", "DISPLAY", "WAYLAND_DISPLAY"):
            env.pop(name, None)
        env.update(HOME=self.home, XDG_RUNTIME_DIR=self.home, XDG_CONFIG_HOME=self.home,
                   XDG_CACHE_HOME=self.home, XDG_DATA_HOME=self.home, GSETTINGS_BACKEND="memory",
                   QT_QPA_PLATFORM="xcb")
        try:
            self._start()
        except BaseException:
            self.stop()
            raise

    def _start(self):
        env = os.environ
        # Servers started at once with -displayfd can pick the same display, and the loser dies
        # after telling its number: the suites start theirs one at a time, under a lock on this file.
        with open(__file__) as lock:
            fcntl.flock(lock, fcntl.LOCK_EX)
            read, write = os.pipe()
            self._spawn(["Xvfb", "-displayfd", str(write), "-screen", "0", "1024x768x24", "-nolisten", "tcp"],
                        pass_fds=[write])
            os.close(write)
            with os.fdopen(read) as display:
                env["DISPLAY"] = ":" + display.readline().strip()
            # The window manager sometimes cannot open a display that has only just told its
            # number, though clients that come a moment later can: it is started until it runs.
            # A window mapped before it runs is never activated. It claims the screen before it
            # has read its settings and theme, seconds on a loaded machine; it runs once it has
            # run its startup command.
            manager = None
            runs = os.path.join(self.home, "window-manager-runs")

            def window_manager_runs():
                nonlocal manager
                if manager is None or manager.poll() is not None:
                    manager = self._spawn(["openbox", "--sm-disable", "--startup", "touch " + shlex.quote(runs)])
                return os.path.exists(runs)

            wait_for(window_manager_runs, "the window manager")
        bus = self._spawn(["dbus-daemon", "--session", "--nofork", "--print-address=1",
                           "--address=unix:dir=" + self.home], stdout=subprocess.PIPE)
        env["DBUS_SESSION_BUS_ADDRESS"] = bus.stdout.readline().decode().strip()
        self._spawn([LAUNCHER, "--launch-immediately"])

        global pyatspi, GLib
        from gi.repository import Gio, GLib as glib
        import pyatspi as client
        pyatspi, GLib = client, glib

        # What a screen reader does as it starts: tell applications to expose themselves.
        session = Gio.DBusConnection.new_for_address_sync(
            env["DBUS_SESSION_BUS_ADDRESS"],
            Gio.DBusConnectionFlags.AUTHENTICATION_CLIENT | Gio.DBusConnectionFlags.MESSAGE_BUS_CONNECTION)
        wait_for(lambda: _has_owner(session, "org.a11y.Bus"), "the accessibility bus")
        session.call_sync("org.a11y.Bus", "/org/a11y/bus", "org.freedesktop.DBus.Properties", "Set",
                          GLib.Variant("(ssv)", ("org.a11y.Status", "ScreenReaderEnabled", GLib.Variant("b", True))),
                          None, Gio.DBusCallFlags.NONE, -1, None)
        session.close_sync(None)

    def _spawn(self, command, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, **options):
        process = subprocess.Popen(command, start_new_session=True, stdin=subprocess.DEVNULL,
                                   stdout=stdout, stderr=stderr, preexec_fn=end_with_the_test, **options)
        self.groups.append(process)
        return process

    def stop(self):
        for process in reversed(self.groups):
            if process.poll() is None:  # once reaped, its number may be another's
                os.killpg(process.pid, signal.SIGTERM)
                try:
                    process.wait(10)
                except subprocess.TimeoutExpired:  # Orca, idle in its main loop, takes no signal
                    os.killpg(process.pid, signal.SIGKILL)
                    process.wait()
            if process.stdout:
                process.stdout.close()
        # The accessibility bus and the registry run in the launcher's group; once orphaned
        # they come here to be reaped.
        deadline = time.monotonic() + WAIT
        while time.monotonic() < deadline:
            try:
                if os.waitpid(-1, os.WNOHANG) == (0, 0):
                    time.sleep(0.05)
            except ChildProcessError:
                break
        shutil.rmtree(self.home, ignore_errors=True)


def end_with_the_test():
    """In a child before it runs: it is ended when the test's process ends, even when that is
    killed outright (a time-out), which leaves the test no time to stop it."""
    ctypes.CDLL(None, use_errno=True).prctl(PR_SET_PDEATHSIG, signal.SIGTERM, 0, 0, 0)


def _has_owner(session, name):
    from gi.repository import Gio
    reply = session.call_sync("org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                              "NameHasOwner", GLib.Variant("(s)", (name,)), None, Gio.DBusCallFlags.NONE, -1, None)
    return reply.unpack()[0]


def pump():
    """Lets the client take in the events that have arrived."""
    context = GLib.MainContext.default()
    while context.iteration(False):
        pass


def gone(error):
    """Whether error is the client library's GLib.Error for an object that vanished."""
    return GLib is not None and isinstance(error, GLib.Error)


def wait_for(condition, what, timeout=WAIT):
    """Waits until condition() is true, taking in events meanwhile; fails after `timeout` seconds.
    An object that vanishes while the condition looks at it (a closing window) counts as not yet.
    `what` may be a function: a message that tells what was heard is worth having only as it
    stood when the wait gave up, not as it stood before."""
    deadline = time.monotonic() + timeout
    error = None
    while True:
        if GLib:
            pump()
        try:
            value = condition()
        except Exception as vanished:
            if not gone(vanished):
                raise
            value, error = None, vanished
        if value:
            return value
        if time.monotonic() > deadline:
            told = what
            if callable(what):
                try:
                    told = what()
                except Exception as vanished:  # the report must not hide the time-out
                    if not gone(vanished):
                        raise
                    told = "(its report failed: %s)" % vanished
            raise AssertionError("waited %d s in vain for %s%s" % (timeout, told, "; last: %s" % error if error else ""))
        time.sleep(0.02)


class Ear:
    """The events a screen reader follows, as they arrive."""

    TYPES = ("focus:", "object:state-changed:focused", "object:state-changed:showing",
             "object:property-change:accessible-name", "object:property-change:accessible-description",
             "window:activate")

    def __init__(self):
        self.heard = []
        pyatspi.Registry.registerEventListener(self._hear, *self.TYPES)

    def close(self):
        pyatspi.Registry.deregisterEventListener(self._hear, *self.TYPES)

    def _hear(self, event):
        self.heard.append((event.type, event.source, event.detail1))

    def clear(self):
        pump()
        self.heard.clear()

    def index(self, kind, source, detail1=None):
        """The position of the first event of this kind from this source, or None."""
        for i, (type_, from_, detail) in enumerate(self.heard):
            if type_.startswith(kind) and from_ == source and (detail1 is None or detail == detail1):
                return i
        return None

    def focused(self):
        """The last object that was said to take the focus."""
        for type_, source, detail in reversed(self.heard):
            if type_.startswith("object:state-changed:focused") and detail == 1:
                return source
        return None


class Novenar:
    """The program, started on the desktop and driven through its accessible objects alone."""

    def __init__(self, executable, folder=None):
        self.process = subprocess.Popen([executable], stdin=subprocess.DEVNULL, cwd=folder,
                                        preexec_fn=end_with_the_test)
        self.app = wait_for(self._find, "Novenar on the accessibility bus")
        self.frame = wait_for(lambda: self._child(self.app, "FRAME", "Novenar 0.1"), "the main window")
        wait_for(lambda: self.frame.getState().contains(pyatspi.STATE_ACTIVE), "the window manager to activate the window")

    @property
    def board(self):
        return find(self.frame, lambda o: is_a(o, "TABLE"))

    def _find(self):
        desktop = pyatspi.Registry.getDesktop(0)
        for i in range(desktop.childCount):
            app = desktop.getChildAtIndex(i)
            if app is not None and app.get_process_id() == self.process.pid and app.childCount:
                return app
        return None

    @staticmethod
    def _child(parent, role, name=None):
        for child in parent:
            if child is not None and is_a(child, role) and (name is None or child.name == name):
                return child
        return None

    def cell(self, row, col):
        """row and col are 0..8, found as a screen reader finds a table's cell."""
        return self.board.queryTable().getAccessibleAt(row, col)

    def item(self, *path):
        """A menu bar's item by its captions: ("Файл", "Выход") or ("О программе",)."""
        node = find(self.frame, lambda o: is_a(o, "MENU_BAR"))
        for caption in path:
            node = find(node, lambda o: is_a(o, "MENU_ITEM") and o.name == caption)
            assert node is not None, "no menu item %r" % caption
        return node

    def digit_menu(self):
        """The digit menu while it is shown, among the window's children."""
        menu = self._child(self.frame, "POPUP_MENU")
        return menu if menu is not None and menu.getState().contains(pyatspi.STATE_SHOWING) else None

    def box(self):
        """A message box of the program while it is shown."""
        for window in self.app:
            if window is not None and is_a(window, "ALERT", "DIALOG") and \
                    window.getState().contains(pyatspi.STATE_SHOWING):
                return window
        return None

    def quit(self):
        """File > Exit through the client; the program must end cleanly."""
        if self.process.poll() is None:
            press(self.item("Файл", "Выход"))
            try:
                self.process.wait(WAIT)
            except subprocess.TimeoutExpired:
                self.process.kill()
                self.process.wait()
                raise AssertionError("Novenar did not end after File > Exit")
        return self.process.returncode


def is_a(obj, *roles):
    """Whether obj has one of the roles, each named as pyatspi's constant without "ROLE_"
    ("PUSH_BUTTON"): the role itself is compared, since its name changes between releases
    ("push button" in at-spi2-core 2.46 is "button" in 2.56)."""
    return obj.getRole() in [getattr(pyatspi, "ROLE_" + role) for role in roles]


def role_name(role):
    """The name of a role ("PUSH_BUTTON") as this system's AT-SPI gives it, which a screen
    reader speaks and logs. Needs no bus."""
    import gi
    gi.require_version("Atspi", "2.0")
    from gi.repository import Atspi
    return Atspi.role_get_name(getattr(Atspi.Role, role))


def find(root, predicate):
    """The first object under root, depth first, for which predicate holds."""
    for child in root:
        if child is None:
            continue
        if predicate(child):
            return child
        found = find(child, predicate)
        if found is not None:
            return found
    return None


def walk(root):
    yield root
    for child in root:
        if child is not None:
            yield from walk(child)


def press(obj):
    """The "Press" action, as a screen reader or voice control invokes it."""
    action = obj.queryAction()
    for i in range(action.nActions):
        if action.getName(i) == "Press":
            action.doAction(i)
            return
    raise AssertionError("%s %r has no Press action" % (obj.getRoleName(), obj.name))


def states(obj):
    return {pyatspi.stateToString(state) for state in obj.getState().getStates()}


def extents(obj):
    box = obj.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
    return box.x, box.y, box.width, box.height


class StalledShare:
    """tests/stall's folder that stalls on command, mounted in `root`/share over `root`/back;
    its gate is open at first. Skips the test where FUSE cannot mount it."""

    def __init__(self, test, root):
        program = os.environ.get("NOVENAR_STALLED_FOLDER", "")
        self.root = root
        for name in ("back", "share", "control"):
            os.makedirs(os.path.join(root, name), exist_ok=True)
        self.path = os.path.join(root, "share")
        self.gate = os.path.join(root, "control", "closed")
        self.process = None
        if not os.access(program, os.X_OK) or not os.path.exists("/dev/fuse"):
            test.skipTest("no stalled folder to mount (FUSE)")
        self.process = subprocess.Popen([program, os.path.join(root, "back"), self.path, os.path.join(root, "control")],
                                        stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                                        preexec_fn=end_with_the_test)
        deadline = time.monotonic() + 20
        while not os.path.exists(os.path.join(root, "control", "ready")) and time.monotonic() < deadline \
                and self.process.poll() is None:
            time.sleep(0.02)
        if os.stat(self.path).st_dev == os.stat(root).st_dev:
            self.stop()
            test.skipTest("the stalled folder could not be mounted (an ordinary user needs fusermount3)")

    def stall(self):
        open(self.gate, "w").close()

    def reads_held(self):
        """How many reads the share has held, from its log of held calls (see tests/stall)."""
        try:
            with open(os.path.join(self.root, "control", "log")) as log:
                return sum(1 for line in log if line.startswith("hold ") and line.split(" ")[2] == "read")
        except FileNotFoundError:
            return 0

    def release(self):
        if os.path.exists(self.gate):
            os.remove(self.gate)

    def stop(self):
        self.release()
        if self.process is None:
            return
        unmount = shutil.which("fusermount3")
        if unmount:
            subprocess.run([unmount, "-u", "-z", self.path], stderr=subprocess.DEVNULL)
        self.process.terminate()
        self.process.wait(10)
        self.process = None
