#!/usr/bin/python3
"""The web page in a real browser: headless Chromium at a phone's size logs in, changes its own
destination (kazamiban-ctl, another desk on the same folder, reads it), sees another desk's change
arrive, sends a memo (the recipient's memo file holds it, unread), reads one and deletes it.

Usage: browser_test.py KAZAMIBAN_WEB KAZAMIBAN_CTL [SCREENSHOT_DIR]
Exits 77 (skipped) when Chromium, its driver or Selenium is not installed."""

import os
import re
import shutil
import subprocess
import sys
import tempfile
import time

SKIP = 77


def cp932_lines(items):
    return b"".join(i.encode("cp932") + b"\r\n" for i in items)


def main():
    web, ctl = sys.argv[1], sys.argv[2]
    shots = sys.argv[3] if len(sys.argv) > 3 else None
    try:
        from selenium import webdriver
        from selenium.webdriver.common.by import By
        from selenium.webdriver.support.ui import WebDriverWait
        from selenium.webdriver.chrome.service import Service
        from selenium.common.exceptions import StaleElementReferenceException
    except ImportError:
        print("SKIP: python3-selenium is not installed")
        return SKIP
    chromium = shutil.which("chromium")
    driver_path = shutil.which("chromedriver")
    if not chromium or not driver_path:
        print("SKIP: chromium and chromium-driver are not installed")
        return SKIP

    top = tempfile.mkdtemp(prefix="kzweb-browser-")
    share, desk, state = (os.path.join(top, d) for d in ("share", "desk", "state"))
    for d in (share, desk):
        os.makedirs(d)
    with open(os.path.join(share, "person.dat"), "wb") as f:
        f.write(cp932_lines([" 3 ", "山田", "在席", "佐藤", "会議", "鈴木", "外出"]))
    with open(os.path.join(desk, "place.dat"), "wb") as f:
        f.write(cp932_lines([" 4 ", "在席", "会議", "外出", "直帰"]))
    with open(os.path.join(desk, "denmoto.dat"), "wb") as f:
        f.write(cp932_lines([" 1 ", "ABC商事"]))

    def run(*args, **kw):
        return subprocess.run(args, check=True, capture_output=True, text=True, **kw).stdout

    def ctl_run(*args):
        return run(ctl, "--folder", share, *args)

    run(web, "user", "add", "山田", "--state", state, input="phone-pass-1\n")
    # A memo for 山田, taken at another desk.
    ctl_run("memo", "send", "--to", "山田", "--from", "XYZ工業 佐々木様", "--taker", "鈴木",
            "--kind", "1", "--request", "1", "--message", "見積の件でお電話ください")

    server = subprocess.Popen([web, "serve", "--shared", share, "--desk", desk, "--state", state,
                               "--listen", "127.0.0.1:0"], stderr=subprocess.PIPE, text=True)
    browser = None
    try:
        line = server.stderr.readline()
        m = re.search(r"http://127\.0\.0\.1:(\d+)/", line)
        if not m:
            print("server did not start: " + line)
            return 1
        url = "http://127.0.0.1:%s/" % m.group(1)

        options = webdriver.ChromeOptions()
        options.binary_location = chromium
        for a in ("--headless", "--no-sandbox", "--disable-gpu", "--disable-dev-shm-usage",
                  "--disable-background-networking", "--disable-component-update", "--disable-sync",
                  "--no-first-run", "--lang=ja", "--window-size=390,844",
                  "--user-data-dir=" + os.path.join(top, "profile")):
            options.add_argument(a)
        options.add_experimental_option("mobileEmulation", {
            "deviceMetrics": {"width": 390, "height": 844, "pixelRatio": 2.0}})
        browser = webdriver.Chrome(service=Service(driver_path), options=options)
        wait = WebDriverWait(browser, 15)

        def shot(name):
            if shots:
                os.makedirs(shots, exist_ok=True)
                browser.save_screenshot(os.path.join(shots, name))

        def css(selector):
            return browser.find_element(By.CSS_SELECTOR, selector)

        def click(selector):
            # The board is redrawn whenever it changes: find the element afresh until a click lands.
            def attempt(_):
                try:
                    css(selector).click()
                    return True
                except StaleElementReferenceException:
                    return False
            wait.until(attempt)

        def dest_of(name):
            for line in ctl_run("persons").splitlines():
                _, n, d = line.split("\t")
                if n == name:
                    return d
            return None

        browser.get(url)
        wait.until(lambda b: css("#login-name").is_displayed())
        css("#login-name").send_keys("山田")
        css("#login-password").send_keys("wrong-pass")
        css("#login-button").click()
        wait.until(lambda b: "違います" in css("#login-error").text)
        css("#login-password").clear()
        css("#login-password").send_keys("phone-pass-1")
        shot("web-login.png")
        css("#login-button").click()
        wait.until(lambda b: css("#persons .person.me").is_displayed())
        assert css("#persons .person").get_attribute("class").split().count("me") == 1, "own row first"
        wait.until(lambda b: "(1)" in b.title)  # the unread memo

        def open_own_row():
            if not css("#persons .person.me .editor").is_displayed():
                css("#persons .person.me .row").click()

        def tap_preset(name):
            def attempt(_):
                try:
                    open_own_row()
                    for b in browser.find_elements(By.CSS_SELECTOR, "#persons .person.me .presets button"):
                        if b.text == name:
                            b.click()
                            return True
                    return False
                except StaleElementReferenceException:
                    return False
            wait.until(attempt)

        def type_destination(text):
            def attempt(_):
                try:
                    open_own_row()
                    field = css("#persons .person.me .dest-input")
                    field.clear()
                    field.send_keys(text)
                    css("#persons .person.me .editor button[type=submit]").click()
                    return True
                except StaleElementReferenceException:
                    return False
            wait.until(attempt)

        # One tap on the own row, one on a preset: every desk reads the new destination.
        click("#persons .person.me .row")
        wait.until(lambda b: css("#persons .person.me .presets button").is_displayed())
        shot("web-destination.png")
        tap_preset("直帰")
        wait.until(lambda b: dest_of("山田") == "直帰")
        # Typed, with the board's text rules.
        type_destination("電車遅延, 10時着")
        wait.until(lambda b: dest_of("山田") == "電車遅延. 10時着")

        # Another desk's change reaches the page by itself.
        ctl_run("set", "佐藤", "外出中 15時戻り")
        wait.until(lambda b: "外出中 15時戻り" in css("#persons").text)
        shot("web-board.png")

        # A memo for 佐藤 from the memo pad.
        css('.tab[data-tab="write"]').click()
        wait.until(lambda b: css("#memo-to").is_displayed())
        for o in browser.find_elements(By.CSS_SELECTOR, "#memo-to option"):
            if o.text == "佐藤":
                o.click()
        css("#memo-caller").send_keys("ABC商事 田中様")
        css('input[name="kind"][value="1"]').click()
        css('input[name="request"][value="1"]').click()
        css("#memo-message").send_keys("午後にお電話ください")
        shot("web-write.png")
        css("#memo-send").click()
        wait.until(lambda b: "送りました" in css("#memo-result").text)
        memos = ctl_run("memo", "list", "佐藤").splitlines()
        assert len(memos) == 1, memos
        fields = memos[0].split("\t")
        assert fields[1] == "1" and fields[4] == "山田" and fields[8] == "ABC商事 田中様", fields
        assert fields[9] == "午後にお電話ください", fields

        # The own memo: read, then marked done.
        css('.tab[data-tab="memos"]').click()
        wait.until(lambda b: "見積の件でお電話ください" in css("#memo-list").text)
        shot("web-memos.png")
        css("#memo-list .memo .delete").click()
        wait.until(lambda b: ctl_run("memo", "list", "山田").split("\t")[1] == "0")
        wait.until(lambda b: b.title == "風見盤" and not css("#badge").is_displayed())
        print("browser test passed")
        return 0
    finally:
        if browser:
            browser.quit()
        server.terminate()
        server.wait(10)
        shutil.rmtree(top, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
