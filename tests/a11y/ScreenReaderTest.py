"""Novenar as a blind player meets it: the real window read and driven through AT-SPI alone.

Run as: ScreenReaderTest.py [Suite] with NOVENAR naming the executable. Each suite starts its
own desktop (see ScreenReader.py), and each test a fresh program, which it ends by File > Exit.
"""

import os
import sys
import tempfile
import time
import unittest
import warnings

import ScreenReader as sr
from ScreenReader import find, press, states, wait_for, walk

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

    def cell(self, row, col):
        return self.novenar.cell(row, col)

    def open_menu(self, cell):
        """Presses a cell and waits for its digit menu."""
        wait_for(lambda: self.novenar.digit_menu() is None, "the previous digit menu to close")
        press(cell)
        return wait_for(self.novenar.digit_menu, "the digit menu of %r" % cell.name)

    def choose(self, cell, position):
        """Presses a cell, then the menu's item at `position` (0 is "[  ]"); returns the digits
        the menu offered, as "0123456789" with '.' for a disabled item."""
        menu = self.open_menu(cell)
        offered = "".join(str(i) if menu[i].getState().contains(sr.pyatspi.STATE_ENABLED) else "."
                          for i in range(menu.childCount))
        press(menu[position])
        wait_for(lambda: self.novenar.digit_menu() is None, "the digit menu to close after a press")
        return offered

    def verdict(self):
        """Waits for the message box, reads its text, closes it with OK; returns the text."""
        box = wait_for(self.novenar.box, "the verdict")
        text = find(box, lambda o: o.getRoleName() == "label" and o.name).name
        ok = find(box, lambda o: o.getRoleName() == "push button")
        wait_for(lambda: self.ear.index("object:state-changed:focused", ok, 1) is not None,
                 "the focus on the box's button, where a screen reader reads the box")
        self.verdict_heard = self.ear.index("object:state-changed:focused", ok, 1)
        press(ok)
        wait_for(lambda: self.novenar.box() is None, "the box to close")
        return text


class TreeTest(Session):
    def test_board_is_a_table_of_nine_named_boxes_of_cells(self):
        board = self.novenar.board
        self.assertEqual(board.name, "Поле")
        table = board.queryTable()
        self.assertEqual((table.nRows, table.nColumns), (9, 9))
        self.assertEqual(board.childCount, 9)
        for index, box in enumerate(board):
            top, left = index // 3 * 3, index % 3 * 3
            self.assertEqual((box.getRoleName(), box.name), ("panel", "Квадрат %d" % (index + 1)))
            self.assertEqual(box.description, "Строки %d–%d, столбцы %d–%d" % (top + 1, top + 3, left + 1, left + 3))
            self.assertEqual(box.childCount, 9)
            for i, cell in enumerate(box):
                row, col = top + i // 3, left + i % 3
                self.assertEqual(cell.getRoleName(), "push button")
                self.assertEqual(cell.name, "Строка %d, столбец %d: пусто" % (row + 1, col + 1))
                self.assertEqual(cell.description, "Квадрат %d. Пустая клетка." % (index + 1))
                self.assertEqual(cell.parent, box)
                self.assertEqual(table.getAccessibleAt(row, col), cell, "the table finds the cell by row and column")
                # The cells never take the keyboard focus: a screen reader is told so.
                self.assertNotIn("focusable", states(cell))

    def test_no_cell_or_item_has_a_shortcut(self):
        for obj in walk(self.novenar.frame):
            if obj.getRoleName() in ("push button", "menu item"):
                action = obj.queryAction()
                for i in range(action.nActions):
                    self.assertEqual(action.getKeyBinding(i), "", "%s %r" % (obj.getRoleName(), obj.name))

class CellsTest(Session):
    """A given, a player's digit, an empty cell, a red cell and an emptied red cell."""

    PUZZLE = ["034078912", "672195348", "198342567", "859761423", "426803791",
              "713924856", "961537284", "287419635", "345286179"]

    def open_puzzle(self):
        folder = tempfile.mkdtemp(prefix="novenar-puzzle-")
        path = os.path.join(folder, "puzzle.txt")
        with open(path, "w", newline="") as file:
            file.write("".join(line + "\r\n" for line in self.PUZZLE))
        # File > Open through the client: the press returns, and the dialog runs as for a click.
        press(self.novenar.item("Файл", "Открыть..."))
        dialog = wait_for(lambda: next((w for w in self.novenar.app if w is not None and w.getRoleName() == "dialog"
                                        and "showing" in states(w)), None), "the open dialog")
        entry = wait_for(lambda: find(dialog, lambda o: o.getRoleName() == "text" and "editable" in states(o)),
                         "the file name field")
        entry.queryEditableText().setTextContents(path)
        button = find(dialog, lambda o: o.getRoleName() == "push button" and o.name.replace("&", "") == "Открыть")
        press(button)
        label = find(self.novenar.frame, lambda o: o.getRoleName() == "label")
        wait_for(lambda: label.name == "Игра", "the puzzle to load")
        os.remove(path)
        os.rmdir(folder)

    def expect(self, case, row, col, name, description):
        with self.subTest(case):
            cell = self.cell(row, col)
            self.assertEqual(cell.getRoleName(), "push button")
            self.assertEqual(cell.name, name)
            self.assertEqual(cell.description, description)

    def test_what_a_cell_tells(self):
        self.open_puzzle()
        self.expect("given", 0, 1, "Строка 1, столбец 2: 3", "Квадрат 1. Исходная цифра.")
        self.expect("empty", 4, 4, "Строка 5, столбец 5: пусто", "Квадрат 5. Пустая клетка.")
        self.choose(self.cell(4, 4), 5)
        self.expect("player's", 4, 4, "Строка 5, столбец 5: 5", "Квадрат 5. Ваша цифра.")

        # 6 and 5 swapped in row 1: columns 1 and 4 and boxes 1 and 2 are wrong.
        self.choose(self.cell(0, 0), 6)
        self.ear.clear()
        self.choose(self.cell(0, 3), 5)
        self.assertEqual(self.verdict(), "Головоломка не решена")
        wrong = "Квадрат %d. Ваша цифра; её строка, столбец или квадрат решены неверно."
        self.expect("red", 0, 0, "Строка 1, столбец 1: 6, ошибка", wrong % 1)
        self.expect("red", 0, 3, "Строка 1, столбец 4: 5, ошибка", wrong % 2)
        self.expect("black beside red", 4, 4, "Строка 5, столбец 5: 5", "Квадрат 5. Ваша цифра.")
        for row, col in (0, 0), (0, 3):
            for change in ("accessible-name", "accessible-description"):
                self.assertIsNotNone(self.ear.index("object:property-change:" + change, self.cell(row, col)),
                                     "no %s event for the red cell %d, %d" % (change, row + 1, col + 1))

        # Emptied, a red cell shows nothing red: it reads empty.
        self.choose(self.cell(0, 0), 0)
        self.expect("emptied red", 0, 0, "Строка 1, столбец 1: пусто", "Квадрат 1. Пустая клетка.")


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
