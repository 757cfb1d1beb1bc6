#!/usr/bin/python3
"""The web client played in Debian's headless Chromium against a real quivelo-host.

Each test starts its own host and browser inside the network namespace the whole
run has to itself (port 7775 is shared by every copy on the machine):

    unshare -n /usr/bin/python3 tests/web/browser_test.py build/bin

Controls are found by their accessible names, as a screen reader finds them.
Screenshots of both sizes go to /tmp (web-360x640.png, web-1280x800.png).
"""
import os
import re
import signal
import subprocess
import sys
import tempfile
import time
import unittest
import urllib.request

from selenium import webdriver
from selenium.webdriver.chrome.service import Service
from selenium.webdriver.common.action_chains import ActionChains
from selenium.webdriver.common.by import By
from selenium.webdriver.common.keys import Keys

BIN = os.path.abspath(sys.argv.pop(1) if len(sys.argv) > 1 else "build/bin")
PORT = 7775
URL = f"http://127.0.0.1:{PORT}/"


def until(what, timeout=20.0, every=0.05):
    end = time.monotonic() + timeout
    while True:
        value = what()
        if value:
            return value
        if time.monotonic() > end:
            raise AssertionError(f"timed out after {timeout} s: {what.__doc__ or what}")
        time.sleep(every)


class Table:
    """A quivelo-host with its output in a file, and the bots that sit at it."""

    def __init__(self):
        self.dir = tempfile.TemporaryDirectory()
        self.programs = []
        self.logs = []
        self.host = self.start("host", f"{BIN}/quivelo-host", "--port", str(PORT), "--no-announce")
        until(self.serves, 10)

    def start(self, name, *argv):
        out = open(os.path.join(self.dir.name, name + ".log"), "w")
        self.logs.append(out)
        p = subprocess.Popen(argv, stdout=out, stderr=subprocess.STDOUT, cwd=self.dir.name)
        self.programs.append(p)
        return p

    def serves(self):
        """the host serves the page"""
        try:
            with urllib.request.urlopen(URL, timeout=1) as r:
                return r.status == 200
        except OSError:
            return False

    def bot(self, name, *args):
        return self.start(name, f"{BIN}/quivelo-bot", "--host", "127.0.0.1", "--port", str(PORT),
                          "--name", name, *args)

    def log(self, name):
        with open(os.path.join(self.dir.name, name + ".log")) as f:
            return f.read()

    def close(self):
        for p in reversed(self.programs):
            if p.poll() is None:
                p.send_signal(signal.SIGTERM)
                p.wait(10)
        for out in self.logs:
            out.close()
        self.dir.cleanup()


class Page:
    """The page in a browser of its own; a phone when mobile."""

    def __init__(self, width, height, mobile=False):
        options = webdriver.ChromeOptions()
        for arg in ("--headless=new", "--no-sandbox", "--disable-gpu", "--mute-audio",
                    f"--window-size={width},{height}"):
            options.add_argument(arg)
        self.driver = webdriver.Chrome(service=Service("/usr/bin/chromedriver"), options=options)
        self.driver.execute_cdp_cmd("Emulation.setDeviceMetricsOverride", {
            "width": width, "height": height, "deviceScaleFactor": 2 if mobile else 1,
            "mobile": mobile})
        if mobile:
            self.driver.execute_cdp_cmd("Emulation.setTouchEmulationEnabled",
                                        {"enabled": True, "maxTouchPoints": 1})
        self.driver.get(URL)

    def close(self):
        self.driver.quit()

    def shown(self, css):
        return [e for e in self.driver.find_elements(By.CSS_SELECTOR, css) if e.is_displayed()]

    def control(self, name, css="button, input"):
        """the shown control of that accessible name, or None"""
        return next((e for e in self.shown(css) if e.accessible_name == name), None)

    def dice(self):
        return [e for e in self.shown("button") if e.accessible_name.startswith("Die")]

    def text(self, element_id):
        return self.driver.find_element(By.ID, element_id).text

    def join(self, name):
        # Generous: a sanitizer build beside other tests may take a while to seat.
        until(lambda: self.control("Name"), 30).send_keys(name)
        self.control("Join").click()
        until(lambda: "You are Connected." in self.text("chatLog"), 30)

    def card(self, seat):
        card = self.driver.find_element(By.ID, f"card{seat}")
        marks = card.find_element(By.CSS_SELECTOR, ".marks").get_attribute("aria-label")
        return {"name": card.find_element(By.CSS_SELECTOR, ".name").text,
                "score": card.find_element(By.CSS_SELECTOR, ".score").text, "marks": marks}

    def tab_titles(self):
        targets = self.driver.execute_cdp_cmd("Target.getTargets", {})["targetInfos"]
        return [t["title"] for t in targets if t["type"] == "page"]

    def placed(self):
        return len(self.driver.find_elements(By.CSS_SELECTOR, "#darts .slot img"))

    def place_one(self, tap=False):
        """Places the first loose die and waits for the host to put it on a dart."""
        before = self.placed()
        die = self.dice()[0]
        if tap:
            box = self.driver.execute_script(
                "const r = arguments[0].getBoundingClientRect();"
                "return [r.x + r.width / 2, r.y + r.height / 2];", die)
            point = [{"x": box[0], "y": box[1]}]
            self.driver.execute_cdp_cmd("Input.dispatchTouchEvent",
                                        {"type": "touchStart", "touchPoints": point})
            self.driver.execute_cdp_cmd("Input.dispatchTouchEvent",
                                        {"type": "touchEnd", "touchPoints": []})
        else:
            die.click()
        until(lambda: self.placed() == before + 1, 5)

    def my_turn(self, timeout=30):
        until(lambda: self.control("Throw"), timeout)

    def throw(self):
        self.control("Throw").click()
        until(lambda: len(self.dice()) == 12, 5)

    def finish_turn(self):
        self.control("Place the rest").click()
        until(lambda: self.placed() == 12 or "'s turn." in self.text("turn") or
              self.text("winner"), 5)


class BrowserTest(unittest.TestCase):
    def setUp(self):
        subprocess.run(["ip", "link", "set", "lo", "up"], check=True)
        self.table = Table()
        self.pages = []

    def tearDown(self):
        for page in self.pages:
            page.close()
        self.table.close()

    def page(self, width=1280, height=800, mobile=False):
        page = Page(width, height, mobile)
        self.pages.append(page)
        return page

    def test_a_whole_game_against_vuzi_to_the_winner(self):
        page = self.page()
        page.join("Anna")
        self.assertEqual(page.card(1)["name"], "Anna")
        page.control("Chat").send_keys("good luck" + Keys.ENTER)
        line = until(lambda: page.driver.find_elements(
            By.XPATH, "//section[@aria-label='Chat messages']/p[.='Anna chats: good luck']"))[0]
        self.assertEqual(line.value_of_css_property("color"), "rgba(0, 255, 0, 1)")
        page.control("Start game").click()
        self.assertEqual(until(lambda: page.card(2)["name"]), "Vuzi")

        # The first turn from the keyboard: Space throws, Right and Enter place a die,
        # A places the rest.
        page.my_turn()
        ActionChains(page.driver).send_keys(" ").perform()
        until(lambda: len(page.dice()) == 12, 5)
        ActionChains(page.driver).send_keys(Keys.ARROW_RIGHT).perform()
        self.assertTrue(page.driver.switch_to.active_element.accessible_name.startswith("Die"))
        page.driver.switch_to.active_element.send_keys(Keys.ENTER)
        until(lambda: page.placed() == 1, 5)
        page.driver.switch_to.active_element.send_keys("a")
        until(lambda: "Vuzi's turn." in page.text("turn") or page.text("winner"), 5)

        # With the tab in the background, its title says when the game waits for him.
        game_tab = page.driver.current_window_handle
        page.driver.switch_to.new_window("tab")
        until(lambda: "Your turn \u2014 Quivelo" in page.tab_titles(), 30)
        page.driver.switch_to.window(game_tab)
        until(lambda: page.driver.title == "Quivelo", 5)

        # Then by clicks, turn after turn, until somebody wins.
        turns = 1
        while not page.text("winner"):
            until(lambda: page.control("Throw") or page.text("winner"), 60)
            if page.text("winner"):
                break
            page.throw()
            page.place_one()
            page.place_one()
            page.finish_turn()
            turns += 1
        winner = page.text("winner")
        self.assertRegex(winner, r"^(Anna|Vuzi) has Won the Game!$")
        self.assertIn(winner, page.text("chatLog"))
        self.assertRegex(page.text("chatLog"), r"Anna: \w+, \w+, \w+ - score \d+")
        self.assertIn(f"Throws: {turns}", page.text("throws"))
        won = 1 if winner.startswith("Anna") else 2
        self.assertIn("won", page.driver.find_element(By.ID, f"card{won}").get_attribute("class"))
        self.assertEqual(page.card(won)["marks"].count("closed"), 7)
        self.assertIsNone(page.control("Throw"))
        page.driver.save_screenshot("/tmp/web-1280x800-winner.png")

        # The host goes: the page says so in the window's words.
        self.table.host.send_signal(signal.SIGTERM)
        until(lambda: "The host has closed the game." in page.text("ended"), 10)
        self.assertTrue(page.control("Join"))

    def test_a_reload_comes_back_to_the_same_seat_with_its_card(self):
        rita = self.page()
        rita.join("Rita")
        bob = self.table.bot("Bob")
        until(lambda: rita.card(2)["name"] == "Bob")
        sam = self.page()
        sam.join("Sam")
        until(lambda: rita.card(3)["name"] == "Sam")
        self.assertEqual([sam.card(s)["name"] for s in (1, 2, 3)], ["Rita", "Bob", "Sam"])
        until(lambda: "seat 3: Sam" in self.table.log("Bob"))
        rita.control("Chat").send_keys("hello Sam" + Keys.ENTER)
        until(lambda: "Rita chats: hello Sam" in sam.text("chatLog"))
        sam.control("Chat").send_keys("hello Rita" + Keys.ENTER)
        until(lambda: "Sam chats: hello Rita" in rita.text("chatLog"))

        rita.control("Start game").click()
        while sam.text("throws") != "Throws: 3":
            mover = until(lambda: rita if rita.control("Throw") else
                          sam if sam.control("Throw") else None, 30)
            mover.throw()
            mover.finish_turn()
        sam.my_turn()
        before = sam.card(3)

        # Seat 2 falls free, so a newcomer would now be given seat 2, not 3.
        bob.terminate()
        until(lambda: sam.card(2)["name"] == "Vuzi")
        sam.driver.refresh()
        until(lambda: "You are Connected." in sam.text("chatLog"), 10)
        until(lambda: sam.card(3)["name"] == "Sam")
        self.assertEqual(sam.card(2)["name"], "Vuzi")
        self.assertEqual(sam.card(1)["name"], "Rita")
        self.assertEqual(sam.card(3), before)
        self.assertEqual(rita.card(3), before)
        self.assertEqual(sam.text("throws"), "Throws: 3")

    def test_a_phone_plays_without_sideways_scrolling(self):
        phone = self.page(360, 640, mobile=True)
        phone.join("Tia")
        phone.control("Start game").click()
        phone.my_turn()
        phone.throw()
        phone.place_one(tap=True)
        self.assertEqual(len(phone.dice()), 11)
        width = phone.driver.execute_script(
            "return [document.documentElement.scrollWidth, document.documentElement.clientWidth]")
        self.assertLessEqual(width[0], width[1])
        self.assertEqual(width[1], 360)
        for control in phone.shown("button, input"):
            size = control.size
            self.assertGreaterEqual(min(size["width"], size["height"]), 44, control.accessible_name)
        self.assertIsNone(phone.control("Throw"))
        self.assertTrue(phone.control("Place the rest"))
        self.assertTrue(phone.control("Chat"))
        self.assertTrue(phone.driver.find_element(By.ID, "card1").is_displayed())
        phone.driver.save_screenshot("/tmp/web-360x640.png")

        wide = self.page(1280, 800)
        wide.join("Uwe")
        until(lambda: wide.card(2)["name"] == "Uwe" and phone.card(2)["name"] == "Uwe")
        wide.driver.save_screenshot("/tmp/web-1280x800.png")

        # Watching: the host plays the turns of a player who asks it to.
        phone.control("Just watch").click()
        until(lambda: "Tia is just watching" in wide.text("chatLog"))
        self.assertEqual(phone.control("Just watch").get_attribute("aria-pressed"), "true")
        self.assertTrue(wide.driver.find_element(By.CSS_SELECTOR, "#card1 .eyes").is_displayed())
        until(lambda: wide.control("Throw"), 10)  # Tia's turn was played for her

    def test_a_full_table_is_watched(self):
        for name in ("Ann", "Ben", "Cat", "Dan"):
            self.table.bot(name)
            until(lambda: "sits in seat" in self.table.log(name), 10)
        page = self.page()
        page.join("Eve")
        until(lambda: "You are spying." in page.text("chatLog"))
        self.assertEqual(page.text("watcherList"), "5: Eve")
        self.assertEqual([page.card(s)["name"] for s in (1, 2, 3, 4)], ["Ann", "Ben", "Cat", "Dan"])
        self.assertIsNone(page.control("Just watch"))

    def test_a_lobby_sends_the_browser_to_its_tables(self):
        """The lobby's page lists the table for a tap, and its short link leads there."""
        lobby_port, table_port = 7774, 7776
        self.table.start("lobby", f"{BIN}/quivelo-lobby", "--port", str(lobby_port),
                         "--allow-private")
        self.table.start("listed", f"{BIN}/quivelo-host", "--port", str(table_port),
                         "--no-announce", "--lobby", f"127.0.0.1:{lobby_port}",
                         "--name", "Club night")
        link = until(lambda: re.search(r"The lobby lists this table: quivelo://\S+/(\w{6})\n",
                                       self.table.log("listed")), 15)
        code = link.group(1)
        page = self.page(360, 640, mobile=True)
        page.driver.get(f"http://127.0.0.1:{lobby_port}/")
        until(lambda: next((a for a in page.shown("a") if "Club night" in a.text), None),
              10).click()
        until(lambda: page.driver.current_url == f"http://127.0.0.1:{table_port}/", 10)
        page.join("Max")
        until(lambda: "Max logged in" in self.table.log("listed"), 10)

        other = self.page()
        other.driver.get(f"http://127.0.0.1:{lobby_port}/{code.lower()}")
        until(lambda: other.driver.current_url == f"http://127.0.0.1:{table_port}/", 10)
        other.join("Zia")
        until(lambda: "Zia logged in" in self.table.log("listed"), 10)


if __name__ == "__main__":
    unittest.main(verbosity=2)
