#!/usr/bin/python3
"""One browser player for a test that plays beside it: joins the table at URL as NAME,
waits to see OTHER at the table, says SAY in the chat and waits to read HEAR there.
Exits 0 when all of it happened, 1 with the reason otherwise.

    browser_peer.py URL NAME OTHER SAY HEAR
"""
import sys
import time

from selenium import webdriver
from selenium.webdriver.chrome.service import Service
from selenium.webdriver.common.by import By
from selenium.webdriver.common.keys import Keys


def until(what, why, timeout=20.0):
    end = time.monotonic() + timeout
    while not what():
        if time.monotonic() > end:
            sys.exit(f"browser_peer: no {why} within {timeout} s")
        time.sleep(0.05)


def main(url, name, other, say, hear):
    options = webdriver.ChromeOptions()
    for arg in ("--headless=new", "--no-sandbox", "--disable-gpu", "--mute-audio"):
        options.add_argument(arg)
    driver = webdriver.Chrome(service=Service("/usr/bin/chromedriver"), options=options)
    try:
        driver.get(url)

        def control(label):
            return next((e for e in driver.find_elements(By.CSS_SELECTOR, "input, button")
                         if e.is_displayed() and e.accessible_name == label), None)

        def chat():
            return driver.find_element(By.CSS_SELECTOR, "[aria-label='Chat messages']").text

        until(lambda: control("Name"), "Name field")
        control("Name").send_keys(name)
        control("Join").click()
        until(lambda: other in driver.find_element(By.TAG_NAME, "body").text, f"{other} at the table")
        control("Chat").send_keys(say + Keys.ENTER)
        until(lambda: hear in chat(), f'"{hear}" in the chat')
        print(f"browser_peer: saw {other} and read: {hear}", flush=True)
    finally:
        driver.quit()


if __name__ == "__main__":
    if len(sys.argv) != 6:
        sys.exit(__doc__)
    main(*sys.argv[1:])
