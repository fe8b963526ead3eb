"""Novenar played with Orca, as a blind player does: Orca's keys in, Orca's speech out.

Run as: OrcaTest.py [Suite] with NOVENAR naming the executable. Each suite starts its own
desktop with speech-dispatcher and Orca (see Orca.py), and each test a fresh program in a
folder of puzzles, which it ends by File > Exit. The program's state is checked through the
AT-SPI client, what the player hears through Orca's log.

Keys of Orca's desktop layout used here: KP_8 (KP_Up) reads the review line, KP_4 and KP_6
(KP_Left, KP_Right) move to the previous and next item, KP_7 and KP_9 (KP_Home, KP_Page_Up)
to the previous and next line, Insert+KP_4 and Insert+KP_6 to the item above and below,
Insert+KP_5 speaks all about the reviewed item, KP_5 (KP_Begin) speaks it, KP_Enter is
where-am-I, KP_Divide clicks the reviewed item.
"""

import os
import re
import shutil
import sys
import tempfile
import time
import unittest
import warnings

import Orca
import ScreenReader as sr
from Orca import keys, orca_key, type_text
from ScreenReader import find, wait_for

EXECUTABLE = os.environ.get("NOVENAR", "")
desktop = None

ROUNDS = 8  # each behaviour that could be luck is repeated this often
BUTTON = sr.role_name("PUSH_BUTTON")  # as Orca says it: "push button" (Orca 43), "button" (Orca 48)

# Puzzles of the folder the program starts in: rows of nine, '0' for an empty cell.
PUZZLES = {
    "a.txt": ["034078912", "672195348", "198342567", "859761423", "426853791",
              "713924856", "961537284", "287419635", "345286179"],
    "b.txt": ["500000000", "000000000", "000000000", "000000000", "000000000",
              "000000000", "000000000", "000000000", "000000001"],
    "c.txt": ["534678912", "672195348", "198342567", "859761423", "426853791",
              "713924856", "961537284", "287419635", "345286170"],
    # Solved but for three cells: (1, 1) takes 5, (5, 5) takes 5 and (9, 9) takes 9.
    "d.txt": ["034678912", "672195348", "198342567", "859761423", "426803791",
              "713924856", "961537284", "287419635", "345286170"],
}


def setUpModule():
    if not os.access(EXECUTABLE, os.X_OK):
        raise RuntimeError("NOVENAR must name the Novenar executable, not %r" % EXECUTABLE)


def orca_in(layout):
    """The desktop with Orca in this keyboard layout, started anew if Orca is in the other."""
    global desktop
    if desktop is not None and desktop.layout != layout:
        desktop.stop()
        desktop = None
    if desktop is None:
        desktop = Orca.OrcaDesktop(layout)
    return desktop


def tearDownModule():
    if desktop:
        desktop.stop()


def spoken(digit):
    return str(digit) if digit else "пусто"


class OrcaSession(unittest.TestCase):
    """One program for the tests of a class: Orca 48 takes a new program's objects for ones of a
    program that ended, if they come within its minute of remembering dead objects (it knows
    them by their address in its own memory, which the new ones may take), and then ignores
    them."""

    LAYOUT = "desktop"

    @classmethod
    def setUpClass(cls):
        cls.speech = orca_in(cls.LAYOUT).speech
        cls.folder = tempfile.mkdtemp(prefix="novenar-orca-")
        for name, rows in PUZZLES.items():
            with open(os.path.join(cls.folder, name), "w", newline="") as file:
                file.write("".join(row + "\r\n" for row in rows))
        mark = cls.speech.mark()
        cls.novenar = sr.Novenar(EXECUTABLE, cls.folder)
        # Orca has the window once it reads the board's first cell.
        cls.speech.wait(lambda said: any(s.startswith("пусто " + BUTTON) for s in said), mark,
                        "the first cell as the window comes up")

    @classmethod
    def tearDownClass(cls):
        try:
            if cls.novenar.quit() != 0:
                raise AssertionError("Novenar's exit status is %d" % cls.novenar.process.returncode)
        finally:
            shutil.rmtree(cls.folder, ignore_errors=True)

    def tearDown(self):
        if self.novenar.digit_menu() is not None:  # a failed test may leave it up
            keys("Escape")
            wait_for(lambda: self.novenar.digit_menu() is None, "the digit menu to close")
        box = self.novenar.box()
        if box is not None:  # and a box, and Exit waits for no box
            sr.press(find(box, lambda o: sr.is_a(o, "PUSH_BUTTON")))
            wait_for(lambda: self.novenar.box() is None, "the box to close")

    def cell(self, row, col):
        return self.novenar.cell(row, col)

    def hear(self, action, *words):
        """Does action(), then waits for Orca to say an utterance holding all the words; returns it."""
        mark = self.speech.mark()
        action()
        return self.speech.wait_for_words(words, mark)

    def hear_all(self, action, *words):
        """Does action(), then waits until what Orca said since, run together, holds all the words;
        returns it run together."""
        mark = self.speech.mark()
        action()
        said = self.speech.wait(lambda said: all(w in " ".join(said) for w in words), mark, repr(words))
        # Orca's echo of a key is no word of the program's: Orca 48 says its own key as it goes
        # down, Orca 43 says "return" for KP_Enter.
        echoes = {Orca.ORCA_KEY.lower(), Orca.ORCA_KEY.lower().replace("_", " "), "return", "",
                  "caps lock on", "caps lock off"}  # Orca 48 says Caps Lock's state as it goes
        return " ".join(s for s in said if s.strip() not in echoes)

    def open_file(self, name):
        """File > Open with Orca's keys: Alt, Down, Down, Return, the name, Return. Returns the
        mark taken before the Return that opened the file, once the window says it is open: after
        Orca is back on a cell, as Orca cuts short what it is saying when it hears of a focus."""
        self.hear(lambda: keys("alt", "Down"), "Новый")
        self.hear(lambda: keys("Down"), "Открыть")
        self.hear(lambda: keys("Return"), "Открыть", "dialog")
        type_text(name)
        mark = self.speech.mark()
        keys("Return")
        told = self.speech.wait_for_words(["Открыт файл «%s»." % name, "Режим: Игра."], mark)
        said = self.speech.since(mark)
        self.assertTrue(any(CELL_SPOKEN.match(s) for s in said[:said.index(told)]), said)
        return mark

    def review_row(self, row):
        """Reads the row Orca's review is on (KP_8); returns its words after checking it is `row`."""
        said = self.hear(lambda: keys("KP_Up"), *row.split())
        self.assertEqual(said, row)
        return said

    def choose(self, digit):
        """In the digit menu, highlighted on "[  ]": Down to the digit, each heard, then Return."""
        for step in range(1, digit + 1):
            self.hear(lambda: keys("Down"), str(step))
        mark = self.speech.mark()
        keys("Return")
        return mark

    def menu_for(self, row, col):
        """Orca's click on the reviewed cell (KP_Divide): the digit menu is heard, named for the
        cell, with its first item highlighted."""
        said = self.hear_all(lambda: keys("KP_Divide"), "Строка %d, столбец %d." % (row + 1, col + 1), "[  ]")
        return said

    def back_on_the_board(self, mark):
        """Waits until Orca is back on a cell after a menu or a dialog."""
        return self.speech.wait(lambda said: any(CELL_SPOKEN.match(s) for s in said), mark, "a cell again")


# Orca on a cell: its content, then its role.
CELL_SPOKEN = re.compile(r"^(\d|\dошибка|пусто) " + BUTTON)


class MenuBarTest(OrcaSession):
    def test_alt_and_down_at_a_typists_speed_open_the_file_menu_every_time(self):
        for attempt in range(ROUNDS):
            with self.subTest(attempt=attempt):
                # Every other round the keys come while the board's own announcement is still due.
                wait_for_the_board = attempt % 2 == 0
                mark = self.speech.mark()
                keys("alt", "Down", delay=0.05)
                self.speech.wait_for_words(["Новый"], mark)
                # The menu is still open: the next Down goes on in it.
                self.hear(lambda: keys("Down"), "Открыть")
                mark = self.speech.mark()
                keys("Escape", "Escape")
                if wait_for_the_board:
                    self.back_on_the_board(mark)
                wait_for(lambda: self.open_menu() is None, "the menu to close")

    def test_alt_down_and_return_run_new(self):
        self.hear(lambda: keys("alt", "Down", "Return", delay=0.05), "Новое пустое поле.", "Режим: Редактор.")

    def open_menu(self):
        for window in self.novenar.app:
            if window is not None and sr.is_a(window, "MENU", "POPUP_MENU") and "showing" in sr.states(window):
                return window
        return None


# An event of a cell's own (its name is its content): a change of state, such as the board's
# being disabled while the file is read, but for the one focus Orca follows back; a new name or
# description.
CELL_STATE = re.compile(r"object:state-changed:(?!focused)\w+ for \[" + BUTTON + r" \| (\d|\dошибка|пусто)\]")
CELL_TOLD = re.compile(r"object:property-change:accessible-(name|description) "
                       r"for \[" + BUTTON + r" \| (\d|\dошибка|пусто)\]")


def row_words(rows, row):
    return " ".join(spoken(int(d)) for d in rows[row])


class OpenTest(OrcaSession):
    def cells_told(self, lull=0.6):
        """Waits until the cells have told the last board, a few at a time: no cell event for
        the lull."""
        def told():
            return sum(1 for e in self.speech.events_since((0, 0)) if CELL_TOLD.match(e))
        count, since = told(), time.monotonic()
        while time.monotonic() - since < lull:
            time.sleep(0.1)
            if told() != count:
                count, since = told(), time.monotonic()

    def test_every_open_keeps_the_reader(self):
        names = ["a.txt", "b.txt", "c.txt"]
        before = "0" * 81  # the empty board the program starts with
        for attempt in range(ROUNDS):
            name = names[attempt % len(names)]
            with self.subTest(attempt=attempt, file=name):
                self.cells_told()
                mark = self.open_file(name)
                # The board changed as a whole with no flood of words per cell, which a reader
                # falls behind on and loses the window: no state of a cell changed, and each cell
                # that changed said so once, of its name and of its description (a reader that
                # keeps what it read would go on reading the old board).
                after = "".join(PUZZLES[name])
                changed = sum(old != new for old, new in zip(before, after))
                before = after
                events = self.speech.events_since(mark)
                self.assertEqual([e for e in events if CELL_STATE.match(e)], [])
                self.assertLessEqual(len([e for e in events if CELL_TOLD.match(e)]), 2 * changed)
                # Orca still finds the window and the cell it is on, once the cells have told
                # the new board (Orca 48 reads a row as it was until then)...
                self.cells_told()
                self.speech.forget()
                where = self.hear_all(lambda: keys("KP_Enter"), BUTTON, "Строка 1, столбец 1, квадрат 1.")
                first = int(PUZZLES[name][0][0])
                self.assertTrue(where.startswith(spoken(first) + " " + BUTTON), where)
                self.assertIn("Исходная цифра." if first else "Пустая клетка.", where)
                # ...and reads the board as the file has it.
                self.review_row(row_words(PUZZLES[name], 0))
                self.assertNotIn("Could not find current location", self.speech.since(mark))


class ReviewTest(OrcaSession):
    def test_one_key_per_cell_and_a_row_read_as_its_contents(self):
        rows = PUZZLES["a.txt"]
        self.open_file("a.txt")
        self.review_row(row_words(rows, 0))
        # Along a row, one key per cell, each heard as its content alone.
        for col in range(1, 9):
            said = self.hear(lambda: keys("KP_Right"), spoken(int(rows[0][col])))
            self.assertEqual(said, spoken(int(rows[0][col])), "column %d" % (col + 1))
        # Down a column, one key per cell too. Orca 48's review below goes to the first item of
        # the next line instead, whatever stands under the item it is on: there the column is
        # the next row's KP_9 and KP_6s, as the README says.
        if Orca.version() < 48:
            for row in range(1, 4):
                said = self.hear(lambda: orca_key("KP_Right"), spoken(int(rows[row][8])))
                self.assertEqual(said, spoken(int(rows[row][8])), "row %d" % (row + 1))
        else:
            for row in range(1, 4):
                self.hear(lambda: keys("KP_Page_Up"), *row_words(rows, row).split())
            for col in range(1, 9):
                self.hear(lambda: keys("KP_Right"), spoken(int(rows[3][col])))
        self.review_row(row_words(rows, 3))
        # A row at a time: KP_9 and KP_7 read the next and the previous row whole.
        for key, row in ("KP_Page_Up", 4), ("KP_Home", 3):
            said = self.hear(lambda: keys(key), *row_words(rows, row).split())
            self.assertEqual(said, row_words(rows, row), key)

    def test_the_reviewed_cell_tells_where_it_is_and_whose_digit_it_holds(self):
        self.open_file("a.txt")
        self.hear(lambda: keys("KP_Up"), "пусто")
        below = [("Orca+KP_Right", "7")] if Orca.version() < 48 else [("KP_Page_Up", "6"), ("KP_Right", "7")]
        cases = [  # the keys that reach the cell, each with what it says, and what Orca then tells of it in full
            ([], "пусто " + BUTTON + " Строка 1, столбец 1, квадрат 1. Пустая клетка."),
            ([("KP_Right", "3")], "3 " + BUTTON + " Строка 1, столбец 2, квадрат 1. Исходная цифра."),
            (below, "7 " + BUTTON + " Строка 2, столбец 2, квадрат 1. Исходная цифра."),
        ]
        for steps, told in cases:
            with self.subTest(told):
                for key, word in steps:
                    self.hear(lambda: orca_key("KP_Right") if key.startswith("Orca+") else keys(key), word)
                said = self.hear_all(lambda: orca_key("KP_Begin"), BUTTON, "квадрат", "клетка" if "клетка" in told else "цифра")
                self.assertEqual(said, told.replace(" button ", " button. "))


class ClickTest(OrcaSession):
    """Orca's click on a cell, and a second one while its menu is up: in the Editor a cell holding
    a digit opens its menu too, and a click that chose "[  ]" would empty it. Keys of the layout:
    the review's line and next item, Orca's click, where-am-I."""

    KEYS = {"line": lambda: keys("KP_Up"), "next": lambda: keys("KP_Right"),
            "click": lambda: keys("KP_Divide"), "where": lambda: keys("KP_Enter")}

    def test_orcas_click_opens_the_menu_and_a_second_click_changes_nothing(self):
        rows = PUZZLES["a.txt"]
        self.open_file("a.txt")
        self.hear(lambda: keys("alt", "Right", "Down", "Return", delay=0.3), "Режим: Редактор.")
        self.hear(self.KEYS["line"], row_words(rows, 0))
        for col in range(1, 9):
            with self.subTest(col=col + 1):
                self.hear(self.KEYS["next"], spoken(int(rows[0][col])))
                before = self.cell(0, col).name
                try:
                    self.click_twice_in_the_menu(0, col, before)
                finally:
                    mark = self.speech.mark()
                    if self.novenar.digit_menu() is not None:
                        keys("Escape")
                        wait_for(lambda: self.novenar.digit_menu() is None, "the menu to close")
                        self.back_on_the_board(mark)
                self.assertEqual(self.cell(0, col).name, before)

    def click_twice_in_the_menu(self, row, col, before):
        mark = self.speech.mark()
        place = "Строка %d, столбец %d" % (row + 1, col + 1)
        self.hear_all(self.KEYS["click"], place + ".", "[  ]")
        menu = wait_for(self.novenar.digit_menu, "the digit menu")
        self.assertEqual(menu.name, place)
        # Orca may click a second time a pixel away, or press the cell, well after its first click;
        # and the last words after the menu opened are the menu's (its item, or its name as
        # Orca 48 says it after the item), not the window's.
        time.sleep(1)
        said = self.speech.quiet(mark)
        self.assertTrue(said[-1].startswith("[  ]") or said[-1] == place + ".", said)
        self.assertFalse([s for s in said if "frame" in s], said)
        # A player who takes the menu for closed clicks again, where Orca's review now rests.
        self.hear(self.KEYS["click"], "Меню открыто: цифру выбирают стрелками и Enter.")
        self.assertIsNotNone(self.novenar.digit_menu(), "the second click closed the menu")
        self.assertEqual(self.cell(row, col).name, before)
        # Where-am-I says the item of the open menu and its place in it (Orca 48 counts the
        # items it has seen showing), nothing of a window it left, and chooses nothing: Orca 48
        # lets the key go on to the menu.
        where = self.hear_all(self.KEYS["where"], "[  ]", "1 of ")
        self.assertNotIn("frame", where)
        time.sleep(0.5)
        self.assertIsNotNone(self.novenar.digit_menu(), "where-am-I closed the menu")
        self.assertEqual(self.cell(row, col).name, before)


class LaptopTest(ClickTest):
    """The same with Orca's laptop layout, Caps Lock its key: Orca+I reads the line, Orca+L the next
    item, Orca+7 clicks, Orca+Return is where-am-I."""

    LAYOUT = "laptop"
    KEYS = {"line": lambda: orca_key("i"), "next": lambda: orca_key("l"),
            "click": lambda: orca_key("7"), "where": lambda: orca_key("Return")}

    def test_a_digit_chosen_and_all_about_the_reviewed_cell(self):
        rows = PUZZLES["a.txt"]
        self.open_file("a.txt")
        self.hear(self.KEYS["line"], row_words(rows, 0))
        self.hear_all(self.KEYS["click"], "Строка 1, столбец 1.", "[  ]")
        mark = self.choose(5)
        self.speech.wait_for_words(["5 " + BUTTON], mark)
        self.assertEqual(self.cell(0, 0).name, "5")
        self.hear(self.KEYS["next"], "3")
        said = self.hear_all(lambda: orca_key("ctrl+k"), BUTTON, "Строка 1, столбец 2, квадрат 1. Исходная цифра.")
        self.assertTrue(said.startswith("3 " + BUTTON), said)


class DialogTest(OrcaSession):
    """The file dialog with Orca: its list, a folder gone into and out of, and a wait for the disk."""

    def setUp(self):
        super().setUp()
        os.makedirs(os.path.join(self.folder, "sub"), exist_ok=True)  # one folder for the suite
        with open(os.path.join(self.folder, "sub", "e.txt"), "w", newline="") as file:
            file.write("".join(row + "\r\n" for row in PUZZLES["a.txt"]))

    def tearDown(self):
        if self.novenar.box() is not None and self.novenar.box().name == "Открыть":  # a failed test leaves it up
            keys("Escape")
            wait_for(lambda: self.novenar.box() is None, "the dialog to close")
        super().tearDown()

    def open_dialog(self):
        self.hear(lambda: keys("alt", "Down"), "Новый")
        self.hear(lambda: keys("Down"), "Открыть")
        mark = self.speech.mark()
        keys("Return")
        self.speech.wait_for_words(["Открыть", "dialog"], mark)
        # Said once the folder is listed: its name and how much it holds. The dialog opens where
        # the last one was, which an earlier test of the suite chose: the folder is typed.
        self.speech.wait_for_words(["Папка «"], mark)
        mark = self.speech.mark()
        type_text(self.folder)
        keys("Return")
        self.speech.wait_for_words(["Папка «%s», объектов: 5." % os.path.basename(self.folder)], mark)

    def test_the_list_is_read_from_its_first_entry_and_a_folder_gone_into_is_said(self):
        self.open_dialog()
        self.hear(lambda: keys("shift+Tab"), "sub")  # from the name back to the list
        self.hear(lambda: keys("Down"), "a.txt")
        mark = self.speech.mark()
        keys("Up", "Return")
        self.speech.wait_for_words(["Папка «sub», объектов: 1."], mark)
        self.speech.wait_for_words(["e.txt"], mark)
        mark = self.speech.mark()
        keys("BackSpace")
        self.speech.wait_for_words(["Папка «%s», объектов: 5." % os.path.basename(self.folder)], mark)
        self.speech.wait_for_words(["sub"], mark)
        mark = self.speech.mark()
        keys("Escape")
        self.back_on_the_board(mark)

    def test_a_wait_for_the_disk_is_said_and_so_is_the_arrival(self):
        root = tempfile.mkdtemp(prefix="novenar-share-")
        self.addCleanup(shutil.rmtree, root, True)
        share = sr.StalledShare(self, root)
        self.addCleanup(share.stop)
        os.makedirs(os.path.join(share.root, "back", "far"))
        open(os.path.join(share.root, "back", "far", "f.txt"), "w").close()
        self.open_dialog()
        share.stall()
        type_text(os.path.join(share.path, "far"))
        mark = self.speech.mark()
        keys("Return")
        self.speech.wait_for_words(["Ожидание ответа от диска…"], mark)
        mark = self.speech.mark()
        share.release()
        self.speech.wait_for_words(["Папка «far», объектов: 1."], mark)
        mark = self.speech.mark()
        keys("Escape")
        self.back_on_the_board(mark)


class JobTest(OrcaSession):
    """A file read from a share that slows and then stalls: the progress dialog is heard again
    and again while it waits, and a Cancel is heard, by each of its keys, a few rounds."""

    def test_a_stalled_read_is_heard_again_and_again_and_its_cancel_confirmed(self):
        root = tempfile.mkdtemp(prefix="novenar-share-")
        self.addCleanup(shutil.rmtree, root, True)
        share = sr.StalledShare(self, root)
        self.addCleanup(share.stop)
        # A long first line: the whole file is read, slowly, and the share stalls while it is.
        with open(os.path.join(share.root, "back", "slow.txt"), "w") as file:
            file.truncate(8 << 30)
        open(os.path.join(share.root, "control", "slow"), "w").close()
        path = os.path.join(share.path, "slow.txt")
        rounds = ["Escape", "space", "Return"] * 2  # Return and Space press Отмена, which has the focus
        for attempt, cancel in enumerate(rounds):
            with self.subTest(attempt=attempt, cancel=cancel):
                self.hear(lambda: keys("alt", "Down"), "Новый")
                self.hear(lambda: keys("Down"), "Открыть")
                self.hear(lambda: keys("Return"), "Открыть", "dialog")
                type_text(path)
                mark = self.speech.mark()
                keys("Return")
                # Orca says the dialog's label in an utterance of two lines, then its button.
                self.speech.wait_for_words(["Отмена", BUTTON], mark)
                held = share.reads_held()
                share.stall()
                wait_for(lambda: share.reads_held() > held, "the read to meet the stalled share")
                waiting = self.speech.mark()

                def waits():
                    return [said for said in self.speech.since(waiting) if "Прочитано " in said and " из 8,00 ГБ." in said]
                wait_for(lambda: len(waits()) >= 2, lambda: "Orca to say the wait twice; %s" % self.speech.told(waiting))
                mark = self.speech.mark()
                keys(cancel)
                told = self.speech.wait_for_words(["Открытие отменено, поле не изменилось."], mark)
                said = self.speech.since(mark)
                # Said once Orca is back on a cell, which it says first.
                self.assertTrue(any(CELL_SPOKEN.match(s) for s in said[:said.index(told)]), said)
                share.release()
                self.assertEqual(self.cell(0, 0).name, "пусто")
                print("\nround %d, %s: the wait heard %d times in %s; then %r" % (attempt, cancel, len(waits()),
                      " | ".join(self.speech.since(waiting)[:8]), said), file=sys.stderr)


class GameTest(OrcaSession):
    """A whole game as a blind player plays it, with what Orca says at each step kept for the record."""

    def step(self, what, action, *words):
        said = self.hear_all(action, *words)
        self.record.append((what, said))
        return said

    def the_digit_and_the_verdict(self, mark, digit, verdict):
        """What Orca says after the Return that fills the board: the cell's new digit, as a
        notification, and the verdict's box. Orca 48 reads a box as it handles the key that
        opened it, before the events the program sent on the way, so it says the digit after the
        box."""
        told = self.speech.wait_for_words([verdict], mark)
        self.speech.wait_for_words([digit], mark)
        said = self.speech.since(mark)
        # Each time the box is read (Orca 48 reads it as the key is handled and again as its
        # button takes the focus), its text too, however short.
        boxes = sum(s.startswith("alert ") for s in said)
        self.assertGreaterEqual(sum(s.count(verdict) for s in said), boxes, said)
        if Orca.version() < 48:
            self.assertIn("notification " + digit, said[:said.index(told)], "the digit before the verdict")
        else:
            self.assertEqual(said[said.index(digit) - 1], "notification", said)
        return " ".join(said)

    def test_a_whole_game(self):
        self.record = []
        rows = PUZZLES["d.txt"]
        mark = self.speech.mark()
        self.open_file("d.txt")
        self.record.append(("File > Open, d.txt, Return", " ".join(self.speech.since(mark))))
        self.step("KP_8: the row", lambda: keys("KP_Up"), row_words(rows, 0))

        self.step("KP_Divide: Orca's click", lambda: keys("KP_Divide"), "Строка 1, столбец 1.", "[  ]")
        mark = self.choose(5)
        said = self.speech.wait_for_words(["5 " + BUTTON], mark)
        self.record.append(("Down x5, Return", said))
        self.assertEqual(self.cell(0, 0).name, "5")

        for _ in range(4):
            self.step("Insert+KP_6: the cell below", lambda: orca_key("KP_Right"), spoken(int(rows[_ + 1][0])))
        for col in range(1, 5):
            self.step("KP_6: the next cell", lambda: keys("KP_Right"), spoken(int(rows[4][col])))
        self.step("KP_Divide", lambda: keys("KP_Divide"), "Строка 5, столбец 5.", "[  ]")
        mark = self.choose(5)
        self.record.append(("Down x5, Return", self.speech.wait_for_words(["5 " + BUTTON], mark)))

        self.step("Mode > Game with hint", lambda: keys("alt", "Right", "Down", "Down", "Return", delay=0.3),
                  "Режим: Игра с подсказкой.")
        if Orca.version() < 48:
            for _ in range(4):
                self.step("Insert+KP_6", lambda: orca_key("KP_Right"), spoken(int(rows[_ + 5][4])))
            first = 5
        else:  # Orca 48's review below goes to the first cell of the row below
            for _ in range(4):
                self.step("KP_9: the next row", lambda: keys("KP_Page_Up"), *row_words(rows, _ + 5).split())
            first = 1
        for col in range(first, 9):
            self.step("KP_6", lambda: keys("KP_Right"), spoken(int(rows[8][col])))
        self.step("KP_Divide", lambda: keys("KP_Divide"), "Строка 9, столбец 9.", "[  ]")
        self.step("Down: a digit the hint withholds", lambda: keys("Down"), "1 grayed")
        self.step("Return on it", lambda: keys("Return"), "Цифра 1 недоступна: она уже есть в строке, столбце или квадрате.")
        self.assertIsNotNone(self.novenar.digit_menu(), "Return on a withheld digit closed the menu")
        self.step("Up, Up: wrapping to 9, offered", lambda: keys("Up", "Up", delay=0.5), "9.")
        mark = self.speech.mark()
        keys("Escape")
        self.record.append(("Escape", " ".join(self.back_on_the_board(mark))))

        self.step("Mode > Game", lambda: keys("alt", "Right", "Down", "Down", "Down", "Return", delay=0.3),
                  "Режим: Игра.")
        self.step("KP_8", lambda: keys("KP_Up"), "3 4 5 2 8 6 1 7 пусто")
        for _ in range(8):
            keys("KP_Right")
        self.step("KP_5 after 8 x KP_6", lambda: keys("KP_Begin"), "пусто")
        self.step("KP_Divide", lambda: keys("KP_Divide"), "Строка 9, столбец 9.", "[  ]")
        mark = self.choose(1)
        said = self.the_digit_and_the_verdict(mark, "Строка 9, столбец 9: 1.", "Головоломка не решена")
        self.record.append(("Down, Return: a wrong 1 fills the board", said))
        mark = self.speech.mark()
        keys("Return")
        self.record.append(("Return: OK", " ".join(self.back_on_the_board(mark))))
        self.speech.wait_for_words(["Ваших цифр с ошибкой: 1."], mark)
        self.step("KP_8: the red cell found", lambda: keys("KP_Up"), "3 4 5 2 8 6 1 7 1ошибка")
        self.step("KP_4: the cell before", lambda: keys("KP_Left"), "7")
        said = self.step("KP_6: the red cell, one step of the review", lambda: keys("KP_Right"), "1ошибка")
        self.assertEqual(said, "1ошибка")
        self.step("KP_Enter: where am I", lambda: keys("KP_Enter"), "1ошибка " + BUTTON, "решены неверно")
        self.assertEqual(self.cell(8, 8).name, "1ошибка")

        self.step("KP_Divide", lambda: keys("KP_Divide"), "Строка 9, столбец 9.", "[  ]")
        self.step("Up: 9", lambda: keys("Up"), "9")
        mark = self.speech.mark()
        keys("Return")
        said = self.the_digit_and_the_verdict(mark, "Строка 9, столбец 9: 9.", "Головоломка разгадана")
        self.record.append(("Return: the right 9", said))
        mark = self.speech.mark()
        keys("Return")
        self.record.append(("Return: OK", " ".join(self.back_on_the_board(mark))))

        self.step("File > Save as", lambda: keys("alt", "Down", "Down", "Down", "Return", delay=0.3), "dialog")
        type_text("mine")
        self.step("mine, Return", lambda: keys("Return"), "Сохранено в файл «mine.txt».")
        with open(os.path.join(self.folder, "mine.txt"), newline="") as saved:
            self.assertEqual(saved.read(), "".join(row + "\r\n" for row in rows))
        self.step("File > New", lambda: keys("alt", "Down", "Return", delay=0.3), "Новое пустое поле.", "Режим: Редактор.")

        print("\nWhat Orca said, step by step:", file=sys.stderr)
        for what, said in self.record:
            print("  %s: %s" % (what, said), file=sys.stderr)


if __name__ == "__main__":
    missing = [tool for tool in ("orca", "speech-dispatcher", "xdotool") if shutil.which(tool) is None]
    if missing:
        print("Skipped: %s not installed (scripts/deps.sh installs them)" % ", ".join(missing))
        sys.exit(77)
    warnings.filterwarnings("ignore", category=DeprecationWarning)
    warnings.filterwarnings("ignore", category=ImportWarning)
    unittest.main(verbosity=2, warnings="ignore")
