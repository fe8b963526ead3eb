"""Novenar as a blind player meets it: the real window read and driven through AT-SPI alone.

Run as: ScreenReaderTest.py [Suite] with NOVENAR naming the executable. Each suite starts its
own desktop (see ScreenReader.py), and each test a fresh program, which it ends by File > Exit.
"""

import os
import shutil
import subprocess
import sys
import tempfile
import time
import unittest
import warnings

import ScreenReader as sr
from Orca import keys
from ScreenReader import extents, find, press, states, wait_for, walk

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


PUZZLE = ["034078912", "672195348", "198342567", "859761423", "426803791",
          "713924856", "961537284", "287419635", "345286179"]


def parse(name):
    """(digit, wrong) from a cell's name, its content alone, one word: digit 0 when empty."""
    assert " " not in name, "a cell's name of more than one word: %r" % name
    if name == "пусто":
        return 0, False
    return int(name[0]), name[1:] == "ошибка"


def place(row, col):
    """The start of a cell's description: rows and columns 0..8."""
    return "Строка %d, столбец %d, квадрат %d. " % (row + 1, col + 1, row // 3 * 3 + col // 3 + 1)


def file_name_field(dialog):
    """The file dialog's name field, by the name its label gives it."""
    return find(dialog, lambda o: sr.is_a(o, "TEXT") and "editable" in states(o) and o.name == "Имя файла:")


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
                press(find(box, lambda o: sr.is_a(o, "PUSH_BUTTON")))
                wait_for(lambda: self.novenar.box() is None, "the box to close")
            self.assertEqual(self.novenar.quit(), 0, "Novenar's exit status")
        finally:
            self.ear.close()

    def cell(self, row, col):
        return self.novenar.cell(row, col)

    def open_puzzle(self):
        folder = tempfile.mkdtemp(prefix="novenar-puzzle-")
        path = os.path.join(folder, "puzzle.txt")
        with open(path, "w", newline="") as file:
            file.write("".join(line + "\r\n" for line in PUZZLE))
        # File > Open through the client: the press returns, and the dialog runs as for a click.
        press(self.novenar.item("Файл", "Открыть..."))
        dialog = wait_for(lambda: next((w for w in self.novenar.app if w is not None and sr.is_a(w, "DIALOG")
                                        and "showing" in states(w)), None), "the open dialog")
        entry = wait_for(lambda: file_name_field(dialog), "the file name field")
        entry.queryEditableText().setTextContents(path)
        button = find(dialog, lambda o: sr.is_a(o, "PUSH_BUTTON") and o.name.replace("&", "") == "Открыть")
        press(button)
        label = find(self.novenar.frame, lambda o: sr.is_a(o, "LABEL"))
        wait_for(lambda: label.name == "Игра", "the puzzle to load")
        os.remove(path)
        os.rmdir(folder)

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
        if position == 0:
            # "[  ]" is what the menu highlights as it opens, and a press of it then is taken for
            # a reader's stray click: a player who means it moves the highlight first.
            wait_for(lambda: "focused" in states(menu[0]), "the highlight on \"[  ]\"")
            for key in (0xff54, 0xff52):  # Down, Up
                sr.pyatspi.Registry.generateKeyboardEvent(key, None, sr.pyatspi.KEY_SYM)
            wait_for(lambda: self.ear.index("object:state-changed:focused", menu[1], 1) is not None
                     and "focused" in states(menu[0]), "the highlight to go down and back")
        press(menu[position])
        wait_for(lambda: self.novenar.digit_menu() is None, "the digit menu to close after a press")
        return offered

    def said(self):
        """The notifications shown since the ear was last cleared, in order."""
        said = []
        for type_, source, detail in self.ear.heard:
            if type_.startswith("object:state-changed:showing") and detail == 1:
                try:
                    if sr.is_a(source, "NOTIFICATION"):
                        said.append(source.name)
                except sr.GLib.Error:  # a dialog's object, gone with it
                    pass
        return said

    def expect_said(self, text):
        wait_for(lambda: text in self.said(), lambda: "the window to say %r; it said %r" % (text, self.said()))

    def focused_cells(self):
        """The cells whose state says they have the focus."""
        return [(r, c) for r in range(9) for c in range(9) if "focused" in states(self.cell(r, c))]

    def mode(self, caption):
        press(self.novenar.item("Режим", caption))
        label = find(self.novenar.frame, lambda o: sr.is_a(o, "LABEL"))
        wait_for(lambda: label.name == caption, lambda: "the mode %r; it shows %r" % (caption, label.name))

    def verdict(self):
        """Waits for the message box, reads its text, closes it with OK; returns the text."""
        box = wait_for(self.novenar.box, "the verdict")
        text = find(box, lambda o: sr.is_a(o, "LABEL") and o.name).name
        ok = find(box, lambda o: sr.is_a(o, "PUSH_BUTTON"))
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
            self.assertTrue(sr.is_a(box, "PANEL"), box.getRoleName())
            self.assertEqual(box.name, "Квадрат %d" % (index + 1))
            self.assertEqual(box.description, "Строки %d–%d, столбцы %d–%d" % (top + 1, top + 3, left + 1, left + 3))
            self.assertEqual(box.childCount, 9)
            for i, cell in enumerate(box):
                row, col = top + i // 3, left + i % 3
                self.assertTrue(sr.is_a(cell, "PUSH_BUTTON"), cell.getRoleName())
                self.assertEqual(cell.name, "пусто")
                self.assertEqual(cell.description, place(row, col) + "Пустая клетка.")
                self.assertEqual(cell.parent, box)
                self.assertEqual(table.getAccessibleAt(row, col), cell, "the table finds the cell by row and column")
                # The cells never take the keyboard focus: a screen reader is told so.
                self.assertNotIn("focusable", states(cell))

    def test_no_cell_or_item_has_a_shortcut(self):
        for obj in walk(self.novenar.frame):
            if sr.is_a(obj, "PUSH_BUTTON", "MENU_ITEM"):
                action = obj.queryAction()
                for i in range(action.nActions):
                    self.assertEqual(action.getKeyBinding(i), "", "%s %r" % (obj.getRoleName(), obj.name))

    def test_the_selected_cell_has_the_focus_while_the_board_has_it(self):
        first = self.cell(0, 0)
        wait_for(lambda: self.ear.focused() == first, "the first cell to be announced as the window shows")
        self.assertIn("focused", states(first))
        self.assertNotIn("focused", states(self.cell(0, 1)))


class CellsTest(Session):
    """A given, a player's digit, an empty cell, a red cell and an emptied red cell."""


    def expect(self, case, row, col, name, description):
        with self.subTest(case):
            cell = self.cell(row, col)
            self.assertTrue(sr.is_a(cell, "PUSH_BUTTON"), cell.getRoleName())
            self.assertEqual(cell.name, name)
            self.assertEqual(cell.description, description)

    def test_what_a_cell_tells(self):
        self.open_puzzle()
        self.expect("given", 0, 1, "3", place(0, 1) + "Исходная цифра.")
        # In a game a given opens no menu; the press is answered by reading the cell.
        given = self.cell(0, 1)
        self.ear.clear()
        press(given)
        wait_for(lambda: self.ear.index("object:state-changed:focused", given, 1) is not None, "the given to be read")
        self.assertIsNone(self.novenar.digit_menu())
        self.expect("empty", 4, 4, "пусто", place(4, 4) + "Пустая клетка.")
        self.choose(self.cell(4, 4), 5)
        self.expect("player's", 4, 4, "5", place(4, 4) + "Ваша цифра.")

        # 6 and 5 swapped in row 1: columns 1 and 4 and boxes 1 and 2 are wrong.
        self.choose(self.cell(0, 0), 6)
        self.ear.clear()
        self.choose(self.cell(0, 3), 5)
        self.assertEqual(self.verdict(), "Головоломка не решена")
        wrong = "Ваша цифра; её строка, столбец или квадрат решены неверно."
        self.expect("red", 0, 0, "6ошибка", place(0, 0) + wrong)
        self.expect("red", 0, 3, "5ошибка", place(0, 3) + wrong)
        self.expect("black beside red", 4, 4, "5", place(4, 4) + "Ваша цифра.")
        for row, col in (0, 0), (0, 3):
            for change in ("accessible-name", "accessible-description"):
                self.assertIsNotNone(self.ear.index("object:property-change:" + change, self.cell(row, col)),
                                     "no %s event for the red cell %d, %d" % (change, row + 1, col + 1))

        # Emptied, a red cell shows nothing red: it reads empty.
        self.choose(self.cell(0, 0), 0)
        self.expect("emptied red", 0, 0, "пусто", place(0, 0) + "Пустая клетка.")


class DigitMenuTest(Session):
    def test_a_press_opens_the_named_menu_at_the_cell_and_a_digit_closes_it(self):
        sr.pyatspi.Registry.generateMouseEvent(5, 5, "abs")  # the pointer far from the cell
        cell = self.cell(2, 3)
        self.ear.clear()
        menu = self.open_menu(cell)
        self.assertEqual(menu.name, "Строка 3, столбец 4")
        x, y, width, height = extents(cell)
        self.assertEqual(extents(menu)[:2], (x + (width - 1) // 2, y + (height - 1) // 2), "the menu's corner at the cell's centre")
        first = menu[0]
        wait_for(lambda: self.ear.focused() == first, "the first item to take the focus, as from the keyboard")
        self.assertEqual(first.name, "[  ]")

        self.ear.clear()
        press(menu[7])
        wait_for(lambda: self.novenar.digit_menu() is None, "the menu to close after a press")
        wait_for(lambda: self.ear.focused() == cell, "the cell to be announced")
        self.assertEqual(cell.name, "7")
        renamed = self.ear.index("object:property-change:accessible-name", cell)
        focus = self.ear.index("object:state-changed:focused", cell, 1)
        self.assertLess(renamed, focus, "the new name comes before the cell is announced")
        self.assertIn("focused", states(cell))

    def test_a_mouse_click_opens_the_menu_at_the_pointer(self):
        x, y, _, _ = extents(self.cell(6, 6))
        sr.pyatspi.Registry.generateMouseEvent(x + 7, y + 21, "b1c")
        menu = wait_for(self.novenar.digit_menu, "the digit menu after a click")
        self.assertEqual(extents(menu)[:2], (x + 7, y + 21))
        # A screen reader's click is a mouse click: its menu is heard as a pressed one is.
        wait_for(lambda: self.ear.focused() == menu[0], "the first item to be highlighted while a reader listens")
        sr.pyatspi.Registry.generateKeyboardEvent(0xff1b, None, sr.pyatspi.KEY_SYM)  # Escape
        wait_for(lambda: self.novenar.digit_menu() is None, "the menu to close")

    def test_a_second_click_beside_the_first_chooses_nothing(self):
        # Orca clicks once more, a pixel to the right, when it cannot tell whether its first click
        # landed: that click must neither choose "[  ]", emptying the cell, nor close the menu.
        self.mode("Редактор")
        menu = self.open_menu(self.cell(4, 4))
        press(menu[7])
        wait_for(lambda: self.cell(4, 4).name == "7", "the 7")
        for dx, dy, wait in [(1, 0, True), (2, 0, True), (0, 1, True), (1, 1, True), (2, 2, True), (0, 0, True),
                             (1, 0, False)]:
            with self.subTest(dx=dx, dy=dy, wait_for_the_menu=wait):
                x, y, width, height = extents(self.cell(4, 4))
                x, y = x + width // 2 - 1, y + height // 2  # where Orca clicks first
                sr.pyatspi.Registry.generateMouseEvent(x, y, "b1c")
                if wait:
                    wait_for(self.novenar.digit_menu, "the digit menu after the first click")
                sr.pyatspi.Registry.generateMouseEvent(x + dx, y + dy, "b1c")
                menu = wait_for(self.novenar.digit_menu, "the digit menu after both clicks")
                # Whatever the second click did, it has done it once the first item is highlighted anew.
                self.ear.clear()
                sr.pyatspi.Registry.generateKeyboardEvent(0xff54, None, sr.pyatspi.KEY_SYM)  # Down
                wait_for(lambda: self.ear.focused() is not None, "the menu to take a key")
                self.assertIsNotNone(self.novenar.digit_menu(), "the second click closed the menu")
                # Down from the highlighted "[  ]": a click that took the highlight away starts over on "[  ]".
                self.assertEqual(self.ear.focused(), menu[1], "Down did not go on from the highlighted item")
                self.assertEqual(self.cell(4, 4).name, "7", "the second click chose an item")
                sr.pyatspi.Registry.generateKeyboardEvent(0xff1b, None, sr.pyatspi.KEY_SYM)  # Escape
                wait_for(lambda: self.novenar.digit_menu() is None, "the menu to close")
                self.assertEqual(self.cell(4, 4).name, "7")

    def test_the_open_menu_keeps_the_reader(self):
        # Qt tells of the window's activation as the menu takes the keyboard: Orca then leaves
        # the menu for the window, and its next click lands on what the menu covers.
        for attempt in range(4):
            with self.subTest(attempt=attempt):
                self.ear.clear()
                menu = self.open_menu(self.cell(attempt, attempt))
                wait_for(lambda: self.ear.focused() == menu[0], "the first item to take the focus")
                # Events come in order: once Down is heard, whatever the opening sent has come.
                sr.pyatspi.Registry.generateKeyboardEvent(0xff54, None, sr.pyatspi.KEY_SYM)  # Down
                wait_for(lambda: self.ear.focused() == menu[1], "Down to reach the next item")
                activations = [t for t, source, _ in self.ear.heard
                               if t.startswith("window:activate") or t.startswith("focus:") and source == self.novenar.frame]
                focused = self.focused_cells()
                # The menu is the window's, as its parent and among the window's children.
                family = (menu.parent, self.novenar.frame[menu.getIndexInParent()], menu[1].parent, menu[1].getIndexInParent())
                sr.pyatspi.Registry.generateKeyboardEvent(0xff1b, None, sr.pyatspi.KEY_SYM)  # Escape
                wait_for(lambda: self.novenar.digit_menu() is None, "the menu to close")
                self.assertEqual(activations, [], "the window was said to take over from its open menu")
                self.assertEqual(focused, [], "a cell still said it had the focus under the menu")
                self.assertEqual(family, (self.novenar.frame, menu, menu, 1))

    def test_a_readers_click_on_the_item_it_was_told_of_chooses_nothing(self):
        # Orca, told of the highlighted "[  ]", clicks again where its review now rests: on that
        # item, its pointer jumping there (Orca 43), or pressing it (Orca 48). A hand rests on an
        # item before it clicks, and a reader that moved the highlight means the item it clicks.
        self.mode("Редактор")
        cell = self.cell(4, 4)
        DOWN, UP = 0xff54, 0xff52
        cases = [  # keys before the click, how it clicks, the cell after
            ("a jump onto the item told of", [], "jump", "7"),
            ("a press of the item told of", [], "press", "7"),
            ("a hand's click", [], "hand", "пусто"),
            ("a jump after the highlight moved", [DOWN, UP], "jump", "пусто"),
            ("a press after the highlight moved", [DOWN, UP], "press", "пусто"),
        ]
        for case, moves, how, after in cases:
            with self.subTest(case):
                if cell.name != "7":  # the Editor withholds the cell's own digit
                    self.choose(cell, 7)
                    wait_for(lambda: cell.name == "7", "the 7")
                # Opened as Orca opens it, by a click on the cell's centre.
                x, y, width, height = extents(cell)
                sr.pyatspi.Registry.generateMouseEvent(x + width // 2, y + height // 2, "b1c")
                menu = wait_for(self.novenar.digit_menu, "the digit menu")
                wait_for(lambda: self.ear.focused() == menu[0], "the first item to take the focus")
                for key in moves:
                    self.ear.clear()
                    sr.pyatspi.Registry.generateKeyboardEvent(key, None, sr.pyatspi.KEY_SYM)
                    wait_for(lambda: self.ear.focused() is not None, "the highlight to move")
                wait_for(lambda: "focused" in states(menu[0]), "the highlight on \"[  ]\"")
                x, y, width, height = extents(menu[0])
                x, y = x + width // 2, y + height // 2
                self.ear.clear()
                if how == "press":
                    press(menu[0])
                else:
                    if how == "hand":
                        sr.pyatspi.Registry.generateMouseEvent(x, y, "abs")
                        time.sleep(0.3)
                    sr.pyatspi.Registry.generateMouseEvent(x, y, "b1c")
                if after == "7":
                    self.expect_said("Меню открыто: цифру выбирают стрелками и Enter.")
                    self.assertIsNotNone(self.novenar.digit_menu(), "the click closed the menu")
                    sr.pyatspi.Registry.generateKeyboardEvent(0xff1b, None, sr.pyatspi.KEY_SYM)  # Escape
                wait_for(lambda: self.novenar.digit_menu() is None, "the menu to close")
                # Told once the cell is announced again, after its new name if it has one: a
                # client that keeps names (at-spi2-core 2.56) reads the old one until then.
                wait_for(lambda: self.ear.focused() == cell, "the cell to be announced")
                self.assertEqual(cell.name, after)

    def test_a_withheld_digit_chosen_says_why_and_the_menu_stays(self):
        self.mode("Игра (с подсказкой)")
        self.choose(self.cell(0, 1), 3)  # 3 is now withheld from the rest of row 1
        cell = self.cell(0, 5)
        for how in ("Return", "click"):
            with self.subTest(how=how):
                menu = self.open_menu(cell)
                self.assertNotIn("enabled", states(menu[3]))
                self.ear.clear()
                if how == "Return":
                    for _ in range(3):  # a reader's arrows rest on a withheld digit too
                        sr.pyatspi.Registry.generateKeyboardEvent(0xff54, None, sr.pyatspi.KEY_SYM)  # Down
                    wait_for(lambda: "focused" in states(menu[3]), "the highlight on 3")
                    sr.pyatspi.Registry.generateKeyboardEvent(0xff0d, None, sr.pyatspi.KEY_SYM)  # Return
                else:
                    x, y, width, height = extents(menu[3])
                    sr.pyatspi.Registry.generateMouseEvent(x + width // 2, y + height // 2, "b1c")
                self.expect_said("Цифра 3 недоступна: она уже есть в строке, столбце или квадрате.")
                self.assertIsNotNone(self.novenar.digit_menu(), "the menu closed")
                sr.pyatspi.Registry.generateKeyboardEvent(0xff1b, None, sr.pyatspi.KEY_SYM)  # Escape
                wait_for(lambda: self.novenar.digit_menu() is None, "the menu to close")
                wait_for(lambda: self.ear.focused() == cell, "the cell to be announced")
                self.assertEqual(cell.name, "пусто")

    def test_a_press_on_another_cell_while_the_menu_is_up_is_dropped(self):
        target, other = self.cell(0, 0), self.cell(8, 8)
        menu = self.open_menu(target)
        press(other)
        # A press is animated: the button is down until it clicks, 100 ms later.
        wait_for(lambda: "pressed" not in states(other), "the other cell's press to click")
        self.assertEqual(self.novenar.digit_menu(), menu)
        self.assertEqual(menu.name, "Строка 1, столбец 1")
        press(menu[4])
        wait_for(lambda: target.name == "4", "the digit in the first cell")
        self.assertEqual(other.name, "пусто")
        self.assertIsNone(self.novenar.digit_menu())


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
        self.assertTrue(sr.is_a(box, "ALERT"), box.getRoleName())
        self.assertTrue(find(box, lambda o: sr.is_a(o, "LABEL") and o.name.startswith("Novenar\n")))
        ok = find(box, lambda o: sr.is_a(o, "PUSH_BUTTON"))
        wait_for(lambda: "focused" in states(ok), "the box's button to take the focus")
        self.assertEqual(self.focused_cells(), [], "a cell still says it has the focus under the box")
        press(ok)
        wait_for(lambda: self.novenar.box() is None, "the box to close")
        wait_for(lambda: self.focused_cells() == [(0, 0)], "the selected cell to have the focus again")


def action(obj, name):
    """An action of the object by its name, as a screen reader invokes it."""
    actions = obj.queryAction()
    for i in range(actions.nActions):
        if actions.getName(i) == name:
            actions.doAction(i)
            return
    raise AssertionError("%s %r has no %s action" % (obj.getRoleName(), obj.name, name))


class MenuBarTest(Session):
    def test_a_press_on_an_item_of_an_open_menu_closes_it_as_a_click_does(self):
        for how in ("ShowMenu", "keys"):
            with self.subTest(opened_by=how):
                item = self.novenar.item("Режим", "Игра")
                menu = item.parent
                if how == "ShowMenu":
                    action(self.novenar.item("Режим"), "ShowMenu")
                else:  # Alt, Right, Down: the menu bar's own keys
                    for key in (0xffe9, 0xff53, 0xff54):
                        sr.pyatspi.Registry.generateKeyboardEvent(key, None, sr.pyatspi.KEY_SYM)
                        time.sleep(0.2)
                wait_for(lambda: "showing" in states(menu), "the Mode menu")
                press(item)
                wait_for(lambda: "showing" not in states(menu), "the Mode menu to close after the press")
                label = find(self.novenar.frame, lambda o: sr.is_a(o, "LABEL"))
                wait_for(lambda: label.name == "Игра", "the mode")
                # The menu bar let go too: the board takes presses and the keyboard again.
                self.choose(self.cell(0, 0), 3)
                self.assertEqual(self.cell(0, 0).name, "3")
                self.mode("Редактор")
                self.choose(self.cell(0, 0), 0)


class AnnouncementTest(Session):
    """What the window says without moving the focus, as a notification a reader speaks."""

    def test_the_mode_at_start_and_after_every_change_new_and_a_save(self):
        self.expect_said("Режим: Редактор.")
        for caption, spoken in [("Игра", "Режим: Игра."), ("Игра (с подсказкой)", "Режим: Игра с подсказкой."),
                                ("Редактор", "Режим: Редактор.")]:
            with self.subTest(caption):
                self.ear.clear()
                self.mode(caption)
                self.expect_said(spoken)
        self.ear.clear()
        press(self.novenar.item("Файл", "Новый"))
        self.expect_said("Новое пустое поле. Режим: Редактор.")

        folder = tempfile.mkdtemp(prefix="novenar-save-")
        path = os.path.join(folder, "saved.txt")
        self.ear.clear()
        press(self.novenar.item("Файл", "Сохранить как..."))
        dialog = wait_for(lambda: next((w for w in self.novenar.app if w is not None and sr.is_a(w, "DIALOG")
                                        and "showing" in states(w)), None), "the save dialog")
        entry = wait_for(lambda: file_name_field(dialog), "the file name field")
        entry.queryEditableText().setTextContents(path)
        press(find(dialog, lambda o: sr.is_a(o, "PUSH_BUTTON") and o.name.replace("&", "") == "Сохранить"))
        self.expect_said("Сохранено в файл «saved.txt».")
        self.assertTrue(os.path.exists(path))
        os.remove(path)
        os.rmdir(folder)

    def test_an_open_is_said_in_one_word_not_one_per_cell(self):
        self.ear.clear()
        self.open_puzzle()
        self.expect_said("Открыт файл «puzzle.txt». Режим: Игра.")
        cells = {self.cell(r, c) for r in range(9) for c in range(9)}

        def told():
            return [(i, type_, source) for i, (type_, source, _) in enumerate(self.ear.heard)
                    if type_.startswith("object:property-change:accessible-") and source in cells]
        # Each cell that changed says so once, of its name and of its description, after the
        # window's word for the load: a reader that keeps what it read would otherwise read
        # the old board, and one that falls behind a flood would lose the word.
        wait_for(lambda: self.ear.index("object:property-change:accessible-name", self.cell(0, 1)) is not None,
                 "the cell that changed to tell of its new name")
        def the_notice(heard):
            type_, source, detail = heard
            try:
                return type_.startswith("object:state-changed:showing") and detail == 1 and sr.is_a(source, "NOTIFICATION")
            except sr.GLib.Error:  # a dialog's object, gone with it
                return False
        notice = next(i for i, heard in enumerate(self.ear.heard) if the_notice(heard))
        events = [(type_, source) for _, type_, source in told()]
        self.assertEqual(len(events), len(set(events)), "a cell told of a change more than once")
        self.assertGreater(min(i for i, _, _ in told()), notice, "a cell told of its change before the window's word")
        self.assertEqual(self.cell(0, 1).name, "3")


class DialogTest(Session):
    """The file dialog as a screen reader meets it, in a folder of puzzles with a folder in it."""

    def setUp(self):
        self.folder = tempfile.mkdtemp(prefix="novenar-dialog-")
        os.mkdir(os.path.join(self.folder, "sub"))
        for name in ("a.txt", "b.txt", os.path.join("sub", "c.txt")):
            with open(os.path.join(self.folder, name), "w", newline="") as file:
                file.write("".join(line + "\r\n" for line in PUZZLE))
        self.ear = sr.Ear()
        self.novenar = sr.Novenar(EXECUTABLE, self.folder)

    def tearDown(self):
        dialog = self.dialog_showing()
        if dialog is not None:  # a failed test leaves it up
            keys("Escape")
            wait_for(lambda: self.dialog_showing() is None, "the dialog to close")
        try:
            super().tearDown()
        finally:
            shutil.rmtree(self.folder, ignore_errors=True)

    def dialog_showing(self):
        return next((w for w in self.novenar.app if w is not None and sr.is_a(w, "DIALOG")
                     and "showing" in states(w)), None)

    def open_dialog(self):
        press(self.novenar.item("Файл", "Открыть..."))
        dialog = wait_for(self.dialog_showing, "the open dialog")
        wait_for(lambda: self.notification(dialog) is not None,
                 lambda: "the dialog to say which folder it lists; it holds %s" % [(c.getRoleName(), c.name) for c in dialog if c is not None])
        return dialog

    @staticmethod
    def notification(dialog):
        # Read afresh: at-spi2-core 2.56 keeps a list of children it has read, and the dialog's
        # notification joins it later.
        dialog.clear_cache()
        for child in dialog:
            if child is not None:
                child.clear_cache()
                if sr.is_a(child, "NOTIFICATION"):
                    return child
        return None

    def expect_said(self, dialog, text):
        wait_for(lambda: self.notification(dialog) is not None and self.notification(dialog).name == text,
                 lambda: "the dialog to say %r; it said %r" % (text, self.notification(dialog).name
                                                              if self.notification(dialog) else None))

    def expect_focus_on(self, name):
        wait_for(lambda: self.ear.focused() is not None and self.ear.focused().name == name,
                 lambda: "the focus on %r; it is on %r" % (name, self.ear.focused().name if self.ear.focused() else None))
        self.assertEqual(self.ear.focused().getRoleName(), "table cell")

    def test_what_a_reader_finds_in_it(self):
        dialog = self.open_dialog()
        self.assertEqual(dialog.name, "Открыть")
        self.expect_said(dialog, "Папка «%s», объектов: 3." % os.path.basename(self.folder))
        name = file_name_field(dialog)
        self.assertIsNotNone(name, "no field named for the file's name")
        self.assertIn("focused", states(name), "the name has the focus as the dialog opens")
        path = find(dialog, lambda o: sr.is_a(o, "TEXT") and o.name == "Перейти к:")
        self.assertIsNotNone(path, "no field named for the folder's path")
        self.assertEqual(path.queryText().getText(0, -1), self.folder)
        files = find(dialog, lambda o: sr.is_a(o, "TREE") and o.name == "Файлы")
        self.assertIsNotNone(files, "no list of the folder's files")
        table = files.queryTable()
        self.assertEqual([table.getColumnHeader(c).name for c in range(table.nColumns)],
                         ["Имя", "Размер", "Тип", "Дата изменения"])
        self.assertEqual([table.getAccessibleAt(r, 0).name for r in range(table.nRows)], ["sub", "a.txt", "b.txt"])
        self.assertEqual(table.getAccessibleAt(1, 1).name, "99 Б")
        places = find(dialog, lambda o: sr.is_a(o, "LIST") and o.name == "Боковая панель")
        self.assertIsNotNone(places, "no list of places")
        self.assertEqual(places[places.childCount - 1].name, "Компьютер")
        buttons = {o.name.replace("&", "") for o in walk(dialog) if sr.is_a(o, "PUSH_BUTTON")}
        self.assertLessEqual({"Назад", "Вперёд", "Родительский каталог", "Открыть", "Отмена"}, buttons)

    @unittest.skipUnless(shutil.which("xdotool"), "xdotool sends the keys")
    def test_the_list_reads_its_first_entry_as_it_takes_the_focus_and_a_folder_gone_into_is_said(self):
        dialog = self.open_dialog()
        self.ear.clear()
        keys("shift+Tab")  # from the name back to the list
        self.expect_focus_on("sub")
        keys("Down")
        self.expect_focus_on("a.txt")
        keys("Up", "Return")
        self.expect_said(dialog, "Папка «sub», объектов: 1.")
        self.expect_focus_on("c.txt")
        keys("BackSpace")
        self.expect_said(dialog, "Папка «%s», объектов: 3." % os.path.basename(self.folder))
        self.expect_focus_on("sub")

    @unittest.skipUnless(shutil.which("xdotool"), "xdotool sends the keys")
    def test_a_wait_for_the_disk_is_said_and_so_is_the_arrival(self):
        root = tempfile.mkdtemp(prefix="novenar-share-")
        self.addCleanup(shutil.rmtree, root, True)
        share = sr.StalledShare(self, root)
        self.addCleanup(share.stop)
        os.makedirs(os.path.join(share.root, "back", "sub"))
        open(os.path.join(share.root, "back", "sub", "d.txt"), "w").close()
        dialog = self.open_dialog()
        share.stall()
        file_name_field(dialog).queryEditableText().setTextContents(os.path.join(share.path, "sub"))
        keys("Return")
        self.expect_said(dialog, "Ожидание ответа от диска…")
        self.assertIsNotNone(self.dialog_showing(), "the dialog went on without the disk")
        share.release()
        self.expect_said(dialog, "Папка «sub», объектов: 1.")


class EveryEvent:
    """Every event a reader can be told of, state changes of every kind included: Qt's bridge
    sends only the kinds some client listens for, so a narrower ear would miss a flood."""

    TYPES = ("object:", "window:", "focus:")

    def __init__(self):
        self.heard = []
        sr.pyatspi.Registry.registerEventListener(self._hear, *self.TYPES)

    def close(self):
        sr.pyatspi.Registry.deregisterEventListener(self._hear, *self.TYPES)

    def _hear(self, event):
        self.heard.append((event.type, event.source, event.detail1))

    def mark(self):
        sr.pump()
        return len(self.heard)

    def since(self, mark):
        sr.pump()
        return self.heard[mark:]


class JobTest(Session):
    """What a reader is told during Open, Save as and a disk job that waits: the board's one
    word that it is unavailable and then available again, none from its cells and boxes, the
    wait said again and again, and a Cancel said."""

    def setUp(self):
        super().setUp()
        self.every = EveryEvent()
        self.addCleanup(self.every.close)
        board = self.novenar.board
        self.inside = {o for o in walk(board) if o is not None and o != board}  # its boxes and cells

    def said(self, events):
        said = []
        for type_, source, detail in events:
            if type_.startswith("object:state-changed:showing") and detail == 1:
                try:
                    if sr.is_a(source, "NOTIFICATION"):
                        said.append(source.name)
                except sr.GLib.Error:
                    pass
        return said

    def from_inside(self, events, kind):
        return [type_ for type_, source, _ in events if type_.startswith(kind) and source in self.inside]

    def board_told(self, events, state, detail):
        board = self.novenar.board
        return [type_ for type_, source, d in events
                if type_ == "object:state-changed:" + state and source == board and d == detail]

    def cells_told(self, mark, lull=1.0):
        """Waits until the cells have told the last board, one every 0.2 s: none for the lull."""
        count, since = -1, time.monotonic()
        while time.monotonic() - since < lull:
            now = len(self.from_inside(self.every.since(mark), "object:"))
            if now != count:
                count, since = now, time.monotonic()
            time.sleep(0.1)

    def dialog_showing(self):
        return next((w for w in self.novenar.app if w is not None and sr.is_a(w, "DIALOG")
                     and "showing" in states(w)), None)

    def file_command(self, item, button, path):
        press(self.novenar.item("Файл", item))
        dialog = wait_for(self.dialog_showing, "the %s dialog" % item)
        wait_for(lambda: file_name_field(dialog), "the file name field").queryEditableText().setTextContents(path)
        press(find(dialog, lambda o: sr.is_a(o, "PUSH_BUTTON") and o.name.replace("&", "") == button))

    def expect_counted(self, what, events, changed):
        kinds = {}
        for type_, source, _ in events:
            key = type_ + (" (board inside)" if source in self.inside else "")
            kinds[key] = kinds.get(key, 0) + 1
        print("\n%s: %d events: %s" % (what, len(events), ", ".join("%s %d" % kv for kv in sorted(kinds.items()))),
              file=sys.stderr)
        # But for the focus of the one cell a reader follows, which comes and goes with the window's.
        self.assertEqual([t for t in self.from_inside(events, "object:state-changed") if t != "object:state-changed:focused"],
                         [], "%s: cells and boxes told of their states" % what)
        focused = {source for type_, source, _ in events if type_ == "object:state-changed:focused" and source in self.inside}
        self.assertLessEqual(focused, {self.cell(0, 0)}, "%s: another cell told of the focus" % what)
        told = self.from_inside(events, "object:property-change:accessible-")
        self.assertLessEqual(len(told), 2 * changed, "%s: cells told of a change more than once" % what)
        # The board's one word each way, that it is unavailable and available again.
        for state in ("enabled", "sensitive"):
            self.assertEqual(len(self.board_told(events, state, 0)), 1, "%s: the board's %s off" % (what, state))
            self.assertEqual(len(self.board_told(events, state, 1)), 1, "%s: the board's %s on" % (what, state))

    def test_open_and_save_tell_the_board_once_and_nothing_of_its_cells_states(self):
        folder = tempfile.mkdtemp(prefix="novenar-jobs-")
        self.addCleanup(shutil.rmtree, folder, True)
        path = os.path.join(folder, "puzzle.txt")
        with open(path, "w", newline="") as file:
            file.write("".join(line + "\r\n" for line in PUZZLE))
        mark = self.every.mark()
        self.file_command("Открыть...", "Открыть", path)
        wait_for(lambda: "Открыт файл «puzzle.txt». Режим: Игра." in self.said(self.every.since(mark)), "the open said")
        self.cells_told(mark)
        self.expect_counted("Open", self.every.since(mark), sum(c != "0" for line in PUZZLE for c in line))

        mark = self.every.mark()
        self.file_command("Сохранить как...", "Сохранить", os.path.join(folder, "saved.txt"))
        wait_for(lambda: "Сохранено в файл «saved.txt»." in self.said(self.every.since(mark)), "the save said")
        self.cells_told(mark)
        self.expect_counted("Save as", self.every.since(mark), 0)

    @unittest.skipUnless(shutil.which("xdotool"), "xdotool sends the keys")
    def test_a_stalled_read_is_heard_again_and_again_and_its_cancel_said(self):
        root = tempfile.mkdtemp(prefix="novenar-share-")
        self.addCleanup(shutil.rmtree, root, True)
        share = sr.StalledShare(self, root)
        self.addCleanup(share.stop)
        # A long first line: the whole file is read, slowly, and the share stalls while it is.
        with open(os.path.join(share.root, "back", "slow.txt"), "w") as file:
            file.truncate(8 << 30)
        open(os.path.join(share.root, "control", "slow"), "w").close()
        for cancel in ("Press", "Escape", "space"):
            with self.subTest(cancel=cancel):
                mark = self.every.mark()
                self.file_command("Открыть...", "Открыть", os.path.join(share.path, "slow.txt"))
                progress = wait_for(lambda: next((w for w in self.novenar.app if w is not None and "showing" in states(w)
                                                  and find(w, lambda o: sr.is_a(o, "PROGRESS_BAR"))), None),
                                    "the progress dialog")
                held = share.reads_held()
                share.stall()
                wait_for(lambda: share.reads_held() > held, "the read to meet the stalled share")
                board = self.novenar.board
                self.assertFalse({"enabled", "sensitive"} & states(board), "the board says it is available")
                # The dialog's own words, a sentence each time, more than once over the wait.
                label = find(progress, lambda o: sr.is_a(o, "LABEL") and o.name.startswith("Чтение файла «slow.txt»"))
                self.assertIsNotNone(label)

                def waits():
                    return [s for s in self.said(self.every.since(mark)) if s.startswith("Прочитано ") and s.endswith(" из 8,00 ГБ.")]
                wait_for(lambda: len(waits()) >= 2, lambda: "the wait said twice; said %r" % self.said(self.every.since(mark)))
                self.assertEqual(label.name.split("\n")[-1] + ".", waits()[-1], "said as the dialog says it")
                heard = self.every.mark()
                if cancel == "Press":
                    press(find(progress, lambda o: sr.is_a(o, "PUSH_BUTTON") and o.name == "Отмена"))
                else:
                    keys(cancel)
                wait_for(lambda: "Открытие отменено, поле не изменилось." in self.said(self.every.since(heard)),
                         lambda: "the cancel said; said %r" % self.said(self.every.since(heard)))
                # Once the reader is back on the board's cell: a focus heard after it would cut it short.
                after = self.every.since(heard)
                back = next(i for i, (type_, source, detail) in enumerate(after)
                            if type_ == "object:state-changed:focused" and source == self.cell(0, 0) and detail == 1)
                notice = next(i for i, (type_, source, detail) in enumerate(after)
                              if type_.startswith("object:state-changed:showing") and detail == 1
                              and source.name == "Открытие отменено, поле не изменилось.")
                self.assertLess(back, notice, "the cancel said before the reader was back on the board")
                wait_for(lambda: {"enabled", "sensitive"} <= states(board), "the board available again")
                share.release()
                self.cells_told(mark)
                self.expect_counted("a stalled read cancelled by %s" % cancel, self.every.since(mark), 0)
                self.assertEqual(self.cell(0, 0).name, "пусто")


# Givens typed in the Editor; played by choosing the smallest digit the hint menu offers,
# which leads this puzzle into cells where it offers none.
GIVENS = ["5.4.78.12", "6..1..34.", "19.342.6.", ".597..423", "426853791",
          ".1...4856", "9.15...84", "2874..635", "34.28.1.9"]


def offered_by_rules(grid, row, col, hint):
    """The digits a menu offers, as the player's own rules say: in the Editor and with hints,
    only those not in the cell's row, column and box (the cell itself included)."""
    if not hint:
        return "0123456789"
    used = set(grid[row]) | {grid[r][col] for r in range(9)} | \
        {grid[row // 3 * 3 + i][col // 3 * 3 + j] for i in range(3) for j in range(3)}
    return "0" + "".join(str(d) if d not in used else "." for d in range(1, 10))


def wrong_cells(grid, givens):
    units = [[(r, c) for c in range(9)] for r in range(9)] + [[(r, c) for r in range(9)] for c in range(9)] + \
        [[(br + i, bc + j) for i in range(3) for j in range(3)] for br in (0, 3, 6) for bc in (0, 3, 6)]
    wrong = set()
    for unit in units:
        if sorted(grid[r][c] for r, c in unit) != list(range(1, 10)):
            wrong |= {(r, c) for r, c in unit if not givens[r][c]}
    return wrong


class WholeGameTest(Session):
    def play(self, grid, row, col, digit, hint):
        """One move: the menu must offer what the rules say, and the cell must be heard with the digit."""
        cell = self.cell(row, col)
        self.ear.clear()
        offered = self.choose(cell, digit)
        self.assertEqual(offered, offered_by_rules(grid, row, col, hint), "menu of %d, %d" % (row + 1, col + 1))
        grid[row][col] = digit
        wait_for(lambda: self.ear.index("object:state-changed:focused", cell, 1) is not None or self.novenar.box(),
                 "the cell to be announced after the move")
        self.assertEqual(parse(cell.name)[0], digit)
        self.assertTrue(cell.description.startswith(place(row, col)), cell.description)

    def test_games_at_full_speed_write_every_press(self):
        # A script, as voice control drives the window: each cell pressed, its menu awaited and a
        # digit pressed in it at once, nothing else awaited. Each mode once; each game ends full.
        solved = ["534678912", "672195348", "198342567", "859761423", "426853791",
                  "713924856", "961537284", "287419635", "345286179"]
        for caption in ("Редактор", "Игра", "Игра (с подсказкой)"):
            with self.subTest(mode=caption):
                press(self.novenar.item("Файл", "Новый"))
                wait_for(lambda: self.cell(8, 8).name == "пусто" and self.cell(0, 0).name == "пусто", "a new board")
                self.mode(caption)
                for row in range(9):
                    for col in range(9):
                        press(self.cell(row, col))
                        menu = wait_for(self.novenar.digit_menu, "the menu of %d, %d" % (row + 1, col + 1))
                        press(menu[int(solved[row][col])])
                self.assertEqual(self.verdict(), "Головоломка разгадана")
                written = ["".join(str(parse(self.cell(r, c).name)[0]) for c in range(9)) for r in range(9)]
                self.assertEqual(written, solved)

    def test_a_blind_player_enters_plays_and_finds_every_wrong_cell(self):
        givens = [[int(c) if c != "." else 0 for c in line] for line in GIVENS]
        grid = [[0] * 9 for _ in range(9)]
        for row in range(9):
            for col in range(9):
                if givens[row][col]:
                    self.play(grid, row, col, givens[row][col], hint=True)  # the Editor offers like hints

        self.mode("Игра (с подсказкой)")
        stuck = []
        for row in range(9):
            for col in range(9):
                if grid[row][col]:
                    continue
                offered = offered_by_rules(grid, row, col, True)
                choices = [int(d) for d in offered[1:] if d != "."]
                if choices:
                    self.play(grid, row, col, choices[0], hint=True)
                else:  # the menu offers only "[  ]": the player closes it with that and moves on
                    self.play(grid, row, col, 0, hint=True)
                    stuck.append((row, col))
        self.assertTrue(stuck, "the hints alone filled the board: this puzzle no longer tests a wrong verdict")

        self.mode("Игра")
        for row, col in stuck[:-1]:
            self.play(grid, row, col, min(set(range(1, 10)) - set(grid[row])), hint=False)
        row, col = stuck[-1]
        self.play(grid, row, col, min(set(range(1, 10)) - set(grid[row])), hint=False)
        expected = wrong_cells(grid, givens)
        self.assertTrue(expected)
        self.assertEqual(self.verdict(), "Головоломка не решена")
        # How many red digits to look for, said once the reader is back on the board.
        self.expect_said("Ваших цифр с ошибкой: %d." % len(expected))
        heard = self.ear.index("object:state-changed:focused", self.cell(row, col), 1)
        self.assertIsNotNone(heard)
        self.assertLess(heard, self.verdict_heard, "the last digit is heard before the verdict")

        # Back on the board, the player reads every cell for the red marks.
        wait_for(lambda: self.ear.focused() == self.cell(row, col), "the last cell to be announced after the box")
        found = set()
        for r in range(9):
            for c in range(9):
                cell = self.cell(r, c)
                digit, wrong = parse(cell.name)
                self.assertEqual(digit, grid[r][c])
                self.assertEqual(wrong, "неверно" in cell.description)
                if wrong:
                    found.add((r, c))
        self.assertEqual(found, expected)


if __name__ == "__main__":
    # The client library's own deprecation notes are not news.
    warnings.filterwarnings("ignore", category=DeprecationWarning)
    warnings.filterwarnings("ignore", category=ImportWarning)
    unittest.main(verbosity=2, warnings="ignore")
