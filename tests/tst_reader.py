#!/usr/bin/python3
"""The windows as a screen reader meets them, read and driven from another process through
AT-SPI (pyatspi).

    tst_reader.py READER_TARGET SITE_BASE

Runs on an X display with a session bus of its own (tests/CMakeLists.txt starts it under
scripts/desktop.sh and dbus-run-session), with QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1. Each case
starts reader_target afresh with a stand-in desktop opener named xdg-open first on PATH, which
writes every address it is handed to a file.
"""

import os
import subprocess
import sys
import tempfile
import threading
import time
import unittest

import pyatspi

TARGET = None
SITE_BASE = None

NAMED_ROLES = {
    pyatspi.ROLE_PUSH_BUTTON: "button",
    pyatspi.ROLE_TEXT: "edit",
    pyatspi.ROLE_ENTRY: "edit",
    pyatspi.ROLE_PASSWORD_TEXT: "edit",
    pyatspi.ROLE_LINK: "link",
    pyatspi.ROLE_IMAGE: "picture",
}

# The tab order of each dialog, as a reader hears it.
TAB_ORDERS = {
    "notice": ["Close"],
    "about": ["Corvane", "Help", "Close"],
    "settings": ["App ID:", "App Secret:", "Save", "Cancel", "Help", "Clear", "Developers"],
}

TAB = 0xFF09
SPACE = 0x20


def wait_until(what, timeout=20.0, step=0.05):
    end = time.monotonic() + timeout
    while True:
        value = what()
        if value or time.monotonic() > end:
            return value
        time.sleep(step)


def name_of(node):
    return (node.name or "").strip()


def walk(node, depth=0):
    """Every object under node, node first (objects that go away while read are skipped)."""
    yield node
    if depth > 60:
        return
    try:
        children = list(node)
    except Exception:
        return
    for child in children:
        if child is not None:
            yield from walk(child, depth + 1)


def showing(node):
    return node.getState().contains(pyatspi.STATE_SHOWING)


def actions_of(node):
    try:
        action = node.queryAction()
    except NotImplementedError:
        return []
    return [action.getName(i) for i in range(action.nActions)]


def do_action(node, name):
    action = node.queryAction()
    names = [action.getName(i) for i in range(action.nActions)]
    action.doAction(names.index(name))


class Target:
    """reader_target in a process of its own, found on the accessibility bus by its id."""

    def __init__(self, mode):
        self.work = tempfile.TemporaryDirectory(prefix="tst_reader.")
        self.opened_file = os.path.join(self.work.name, "opened")
        self.settings_file = os.path.join(self.work.name, "harrowfinch.ini")
        opener = os.path.join(self.work.name, "bin", "xdg-open")
        os.makedirs(os.path.dirname(opener))
        with open(opener, "w") as f:
            f.write('#!/bin/sh\nprintf "%%s\\n" "$*" >> "%s"\n' % self.opened_file)
        os.chmod(opener, 0o755)
        env = dict(os.environ)
        env["PATH"] = os.path.dirname(opener) + os.pathsep + env.get("PATH", "")
        self.process = subprocess.Popen([TARGET, mode, self.settings_file], stdout=subprocess.PIPE,
                                        env=env, text=True)
        line = self.process.stdout.readline()
        if line.strip() != "ready":
            self.close()
            raise RuntimeError("reader_target did not start (%r, status %r)" % (line, self.process.poll()))
        self.app = wait_until(self._find_app)
        if self.app is None:
            self.close()
            raise RuntimeError("reader_target is not on the accessibility bus")

    def _find_app(self):
        desktop = pyatspi.Registry.getDesktop(0)
        for app in desktop:
            try:
                if app is not None and app.get_process_id() == self.process.pid and app.childCount > 0:
                    return app
            except Exception:
                pass
        return None

    def opened(self):
        try:
            with open(self.opened_file) as f:
                return f.read().splitlines()
        except FileNotFoundError:
            return []

    def find(self, role, name):
        for node in walk(self.app):
            if node.getRole() == role and name_of(node) == name and showing(node):
                return node
        raise AssertionError("no showing object of role %s named %r" % (role, name))

    def focused(self):
        for node in walk(self.app):
            if node.getState().contains(pyatspi.STATE_FOCUSED) and node.getRole() in NAMED_ROLES:
                return node
        return None

    def close(self):
        if self.process.poll() is None:
            self.process.terminate()
            try:
                self.process.wait(20)
            except subprocess.TimeoutExpired:
                self.process.kill()
                self.process.wait()
        self.process.stdout.close()
        self.work.cleanup()


def press(keysym):
    pyatspi.Registry.generateKeyboardEvent(keysym, None, pyatspi.KEY_SYM)


def type_text(text):
    pyatspi.Registry.generateKeyboardEvent(0, text, pyatspi.KEY_STRING)


def screen_pixels(extents):
    """What the screen shows in the area, as raw RGB."""
    x, y, w, h = extents
    return subprocess.run(["import", "-window", "root", "-crop", "%dx%d+%d+%d" % (w, h, x, y), "rgb:-"],
                          check=True, stdout=subprocess.PIPE).stdout


def extents_of(node):
    box = node.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
    return (box.x, box.y, box.width, box.height)


class ReaderTest(unittest.TestCase):
    def start(self, mode):
        target = Target(mode)
        self.addCleanup(target.close)
        return target

    def test_every_control_is_named_and_every_link_followable(self):
        target = self.start("all")
        unnamed = []
        links = {}
        for node in walk(target.app):
            role = node.getRole()
            if role not in NAMED_ROLES or not showing(node):
                continue
            if not name_of(node):
                parent = node.parent
                unnamed.append("%s in %s %r" % (NAMED_ROLES[role], parent.getRoleName() if parent else "?",
                                                name_of(parent) if parent else ""))
            if role == pyatspi.ROLE_LINK:
                links[name_of(node)] = node
        self.assertEqual(unnamed, [])

        # The edits carry their labels' names; the pictures are named.
        target.find(pyatspi.ROLE_TEXT, "App ID:")
        target.find(pyatspi.ROLE_PASSWORD_TEXT, "App Secret:")
        target.find(pyatspi.ROLE_IMAGE, "Harrowfinch by Corvane")

        # Every link can be followed by its action, and none is a tab stop.
        expected = ["Click Here to Close Software and go to the Download Page", "Notes link",
                    "www.corvane.example", "Help and videos", "Downloads", "Tango Icon Library"]
        if SITE_BASE != "http://www.corvane.example":
            expected.remove("www.corvane.example")
        for name in expected:
            self.assertIn(name, links)
        for name, link in links.items():
            self.assertIn("Press", actions_of(link), name)
            self.assertFalse(link.getState().contains(pyatspi.STATE_FOCUSABLE), name)

        # The embedded view's offscreen window is no frame of the application, and the Welcome
        # page is still a web document under the main window.
        self.assertNotIn("Offscreen", [name_of(window) for window in target.app])
        self.assertTrue(any(node.getRole() == pyatspi.ROLE_DOCUMENT_WEB and showing(node)
                            for node in walk(target.app)), "no web document")

        # The message's link and a credit link open their pages and leave the program running.
        do_action(links["Notes link"], "Press")
        self.assertTrue(wait_until(lambda: len(target.opened()) == 1), "the message's link opened nothing")
        self.assertEqual(target.opened(), ["http://www.corvane.example/apps/harrowfinch/notes.php"])
        do_action(links["Help and videos"], "Press")
        self.assertTrue(wait_until(lambda: len(target.opened()) == 2), "the credit link opened nothing")
        self.assertEqual(target.opened()[1], SITE_BASE + "/apps/harrowfinch/help.php")

        # The About picture acts as its click does.
        picture = None
        for node in walk(target.app):
            if node.getRole() == pyatspi.ROLE_IMAGE and "Press" in actions_of(node) and showing(node):
                picture = node
        self.assertIsNotNone(picture, "no picture with a Press action")
        self.assertTrue(name_of(picture))
        do_action(picture, "Press")
        self.assertTrue(wait_until(lambda: len(target.opened()) == 3), "the About picture opened nothing")
        self.assertIn(target.opened()[2].rstrip("/"), [SITE_BASE, SITE_BASE.rstrip("/")])
        self.assertIsNone(target.process.poll())

        # The download link hands the download page over and ends the program. Its reply may
        # never come once the program has ended: the call is not waited on.
        download = links["Click Here to Close Software and go to the Download Page"]
        threading.Thread(target=lambda: do_action(download, "Press"), daemon=True).start()
        target.process.wait(30)
        self.assertEqual(target.process.returncode, 0)
        self.assertTrue(wait_until(lambda: len(target.opened()) == 4), "the download link opened nothing")
        page = target.opened()[3]
        self.assertTrue(page.startswith(SITE_BASE + "/apps/harrowfinch/download.php?ver="), page)

    def tab_cycle(self, target, order):
        """Tabs once round the dialog from its first control: each control is met in its turn,
        looks different while the keyboard has put the focus on it, and the focus comes back to
        the first."""
        self.assertEqual(wait_until(lambda: name_of(target.focused() or target.app)), order[0])
        areas = {order[0]: extents_of(target.focused())}
        # Until a key is pressed no focus is shown: Qt marks the focus once the keyboard moves it.
        unmarked = {order[0]: screen_pixels(areas[order[0]])}
        marked = {}
        for i in range(len(order)):
            left, reached = order[i], order[(i + 1) % len(order)]
            press(TAB)
            if len(order) > 1:
                self.assertTrue(wait_until(lambda: name_of(target.focused() or target.app) == reached), reached)
            time.sleep(0.3)
            focused = target.focused()
            self.assertEqual(name_of(focused), reached)
            areas.setdefault(reached, extents_of(focused))
            if left != reached:
                unmarked[left] = screen_pixels(areas[left])
            marked[reached] = screen_pixels(areas[reached])
        for name in order:
            self.assertTrue(marked[name] != unmarked[name], "%s shows no focus" % name)

    def test_notice_tab_order(self):
        self.tab_cycle(self.start("notice"), TAB_ORDERS["notice"])

    def test_about_tab_order(self):
        self.tab_cycle(self.start("about"), TAB_ORDERS["about"])

    def test_settings_saved_from_the_keyboard(self):
        target = self.start("settings")
        self.tab_cycle(target, TAB_ORDERS["settings"])
        type_text("284951735180024")
        press(TAB)
        self.assertTrue(wait_until(lambda: name_of(target.focused()) == "App Secret:"))
        type_text("0f3c1d2e9b8a7c6d")
        press(TAB)
        self.assertTrue(wait_until(lambda: name_of(target.focused()) == "Save"))
        press(SPACE)

        def saved():
            try:
                with open(target.settings_file) as f:
                    return f.read()
            except FileNotFoundError:
                return ""

        text = wait_until(lambda: "AppSecret" in saved() and saved())
        self.assertIn("AppKey=284951735180024", text)
        self.assertIn("AppSecret=0f3c1d2e9b8a7c6d", text)


if __name__ == "__main__":
    if len(sys.argv) < 3:
        sys.exit("usage: tst_reader.py READER_TARGET SITE_BASE [unittest arguments]")
    TARGET, SITE_BASE = sys.argv[1], sys.argv[2]
    unittest.main(argv=[sys.argv[0]] + sys.argv[3:], verbosity=2)
