"""Novenar as a blind player meets it: the real window read and driven through AT-SPI alone.

Run as: ScreenReaderTest.py [Suite] with NOVENAR naming the executable. Each suite starts its
own desktop (see ScreenReader.py), and each test a fresh program, which it ends by File > Exit.
"""

import os
import sys
import time
import unittest
import warnings

import ScreenReader as sr
from ScreenReader import find, press, wait_for

EXECUTABLE = os.environ.get("NOVENAR", "")
desktop = None


def setUpModule():
    global desktop
    if not os.access(EXECUTABLE, os.X_OK):
        raise RuntimeError("NOVENAR must name the Novenar executable, not %r" % EXECUTABLE)
    desktop = sr.Desktop()


def tearDownModule():
    if desktop:
        desktop.stop()


class Session(unittest.TestCase):
    def setUp(self):
        self.ear = sr.Ear()
        self.novenar = sr.Novenar(EXECUTABLE)

    def tearDown(self):
        try:
            if self.novenar.digit_menu() is not None:  # a failed test may leave it up
                sr.pyatspi.Registry.generateKeyboardEvent(0xff1b, None, sr.pyatspi.KEY_SYM)  # Escape
                wait_for(lambda: self.novenar.digit_menu() is None, "the digit menu to close")
            box = self.novenar.box()
            if box is not None:  # a failed test may leave one up, and Exit waits for no box
                press(find(box, lambda o: o.getRoleName() == "push button"))
                wait_for(lambda: self.novenar.box() is None, "the box to close")
            self.assertEqual(self.novenar.quit(), 0, "Novenar's exit status")
        finally:
            self.ear.close()


class ModalBoxTest(Session):
    def test_a_press_on_about_returns_within_a_second_while_the_box_is_up(self):
        about = self.novenar.item("О программе")
        started = time.monotonic()
        try:
            press(about)
        except sr.GLib.Error as error:
            self.fail("the press did not return: %s" % error)
        took = time.monotonic() - started
        self.assertLess(took, 1.0, "the press returned after %.2f s" % took)
        box = wait_for(self.novenar.box, "the About box")
        self.assertEqual(box.getRoleName(), "alert")
        self.assertTrue(find(box, lambda o: o.getRoleName() == "label" and o.name.startswith("Novenar\n")))
        press(find(box, lambda o: o.getRoleName() == "push button"))
        wait_for(lambda: self.novenar.box() is None, "the box to close")


if __name__ == "__main__":
    # The client library's own deprecation notes are not news.
    warnings.filterwarnings("ignore", category=DeprecationWarning)
    warnings.filterwarnings("ignore", category=ImportWarning)
    unittest.main(verbosity=2, warnings="ignore")
