"""The compass page in a real browser: headless Chromium, driven through
Selenium, on `compass-demo --serve`. It picks North then "Lock" and checks
the groups against `compass-demo --format json` for the same activation,
pages through a group, activates the entry again for the ungrouped view,
switches to French (the plug-in's labels and the page's own wording) and to
German, works the page with the keyboard alone, and writes a screenshot.

The browser is found on PATH (chromium, then chromium-browser) or in
LUMO_CHROMIUM; its driver likewise (chromedriver, LUMO_CHROMEDRIVER). When
either is missing or the browser does not start, the test fails and says
why: it never passes without a browser.

Run: browser_test.py --demo build/tools/compass-demo --screenshot out.png
"""

import argparse
import base64
import json
import os
import shutil
import subprocess
import sys
import tempfile
import unittest

from demo_server import DemoServer

try:
    from selenium import webdriver
    from selenium.common.exceptions import WebDriverException
    from selenium.webdriver.chrome.service import Service
    from selenium.webdriver.common.action_chains import ActionChains
    from selenium.webdriver.common.by import By
    from selenium.webdriver.common.keys import Keys
    from selenium.webdriver.support.ui import Select, WebDriverWait
except ImportError as e:  # reported by the test, not skipped
    SELENIUM_MISSING = f"{e} (Debian: apt-get install python3-selenium; run by {sys.executable})"
else:
    SELENIUM_MISSING = None

DEMO = None
SCREENSHOT = None
WAIT = 60  # seconds for one page update; the sanitizer build is slow


def find_program(setting, names):
    if os.environ.get(setting):
        return os.environ[setting]
    for name in names:
        found = shutil.which(name)
        if found:
            return found
    return None


def start_browser():
    """A headless Chromium with a fresh profile, or an exception saying why not."""
    if SELENIUM_MISSING:
        raise RuntimeError("Selenium cannot be imported: " + SELENIUM_MISSING)
    chromium = find_program("LUMO_CHROMIUM", ["chromium", "chromium-browser"])
    driver = find_program("LUMO_CHROMEDRIVER", ["chromedriver"])
    if not chromium or not driver:
        raise RuntimeError(
            "no " + ("Chromium" if not chromium else "ChromeDriver") + " found: install "
            "Debian's chromium and chromium-driver (scripts/setup), or set LUMO_CHROMIUM and "
            "LUMO_CHROMEDRIVER"
        )
    profile = tempfile.mkdtemp(prefix="compass-browser-")
    options = webdriver.ChromeOptions()
    options.binary_location = chromium
    for flag in [
        "--headless", "--disable-gpu", "--disable-quic", "--no-first-run",
        "--disable-background-networking", "--disable-component-update", "--disable-sync",
        "--window-size=1280,1000", f"--user-data-dir={profile}",
    ]:
        options.add_argument(flag)
    # Chromium refuses to start as root with its sandbox; users are not root.
    if hasattr(os, "geteuid") and os.geteuid() == 0:
        options.add_argument("--no-sandbox")
    options.set_capability("goog:loggingPrefs", {"browser": "ALL"})
    try:
        browser = webdriver.Chrome(service=Service(executable_path=driver), options=options)
    except WebDriverException as e:
        shutil.rmtree(profile, ignore_errors=True)
        raise RuntimeError(f"the browser cannot start ({chromium} through {driver}): {e.msg}")
    return browser, profile


def json_run(*args):
    """`compass-demo --format json` with `args`: its document."""
    run = subprocess.run([DEMO, "--format", "json", *args], capture_output=True, text=True,
                         timeout=300)
    if run.returncode != 0:
        raise AssertionError(f"compass-demo --format json {args}: {run.stderr}")
    return json.loads(run.stdout)


def catalog_text(language, key):
    """The text of `key` in the bundled demo catalog of `language`, read the
    simple way: the key's line, the text after '=' without its quotes."""
    folder = os.environ.get("XAL_CATALOG_PATH") or os.path.join(
        os.path.dirname(os.path.abspath(__file__)), "..", "..", "catalogs")
    with open(os.path.join(folder, language, "LUMCompassDemo.msg"), encoding="utf-8") as file:
        for line in file:
            name, equals, text = line.partition("=")
            if equals and name.strip() == key:
                text = text.strip()
                return text[1:-1] if len(text) >= 2 and text[0] == text[-1] == '"' else text
    raise AssertionError(f"no {key} in the {language} demo catalog")


def groups_of(bubble):
    return [(g["title"], g["count"]) for g in bubble["groups"]]


class BrowserTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.browser, cls.profile = start_browser()

    @classmethod
    def tearDownClass(cls):
        cls.browser.quit()
        shutil.rmtree(cls.profile, ignore_errors=True)

    def setUp(self):
        self.server = DemoServer(DEMO)
        # Ended on every path, a failure in this set-up included; tearDown
        # stops it first with a signal and checks the clean end.
        self.addCleanup(self.server.close)
        self.browser.get(self.server.url)
        self.wait_for_update(0)

    def tearDown(self):
        status, err = self.server.stop()
        self.assertEqual(status, 0, err)
        self.assertNotIn("still alive", err)
        problems = [entry["message"] for entry in self.browser.get_log("browser")
                    if entry["level"] == "SEVERE"]
        self.assertEqual(problems, [], "the page reported errors")

    # ----------------------------------------------------------- helpers

    def updates(self):
        return int(self.browser.find_element(By.TAG_NAME, "body").get_attribute("data-updates"))

    def wait_for_update(self, before):
        """Waits until the page has finished an update after `before` of them."""
        def done(browser):
            body = browser.find_element(By.TAG_NAME, "body")
            return (int(body.get_attribute("data-updates")) > before
                    and body.get_attribute("data-state") == "ready")
        WebDriverWait(self.browser, WAIT).until(done)
        problem = self.browser.find_element(By.ID, "problem")
        self.assertFalse(problem.is_displayed(), "the page shows: " + problem.text)

    def act(self, action):
        """Runs `action` (a click, keys) and waits for the update it starts."""
        before = self.updates()
        action()
        self.wait_for_update(before)

    def css(self, selector):
        return self.browser.find_elements(By.CSS_SELECTOR, selector)

    def quadrant(self, mode):
        return self.css(f'#quadrants [data-mode="{mode}"]')[0]

    def entries(self):
        """The legend as shown: (label, pressed) per entry."""
        return [(b.find_element(By.CLASS_NAME, "label").text, b.get_attribute("aria-pressed"))
                for b in self.css("#legend-entries button")]

    def entry(self, label):
        for button in self.css("#legend-entries button"):
            if button.find_element(By.CLASS_NAME, "label").text == label:
                return button
        self.fail(f"no legend entry {label!r} in {self.entries()}")

    def groups_shown(self):
        return [(g.get_attribute("data-title"), int(g.get_attribute("data-count")))
                for g in self.css("#groups .group")]

    def names_shown(self, group_index):
        return [n.text for n in self.css(f'#groups .group[data-index="{group_index}"] .objects .name')]

    def focused(self):
        return self.browser.switch_to.active_element

    def keys(self, *keys):
        ActionChains(self.browser).send_keys(*keys).perform()

    # ------------------------------------------------------------- tests

    def test_north_lock_groups_like_the_json_output_then_ungroups_then_french(self):
        radios = self.css('#compass[role="radiogroup"] [role="radio"]')
        self.assertEqual([r.get_attribute("aria-label") for r in radios],
                         ["North", "Third quadrant", "South", "West"])

        self.act(self.quadrant(1).click)
        self.assertEqual(self.quadrant(1).get_attribute("aria-checked"), "true")
        self.assertEqual(self.entries(), [("Lock", "false"), ("User", "false"),
                                          ("Organization", "false")])

        # Lock, as `--format json --activate 1:Lock` runs it, then again.
        expected = json_run("--activate", "1:Lock", "--activate", "1:Lock")["activations"]
        grouped, ungrouped = expected[0]["bubble"], expected[1]["bubble"]
        self.assertTrue(grouped["grouped"])

        self.act(self.entry("Lock").click)
        self.assertEqual(self.groups_shown(), groups_of(grouped))
        for group in grouped["groups"]:
            self.assertEqual(self.names_shown(group["index"]),
                             [o["name"] for o in group["objects"]])
        self.assertEqual(self.entries(), [("Lock", "true"), ("User", "false"),
                                          ("Organization", "false")])
        self.assertEqual(self.browser.find_element(By.ID, "caption").text, grouped["caption"])
        self.save_screenshot()

        # The first group, page by page: the page shows what the API pages give.
        first = grouped["groups"][0]
        self.act(self.css('#groups .group[data-index="1"] .open-group')[0].click)
        pages = -(-first["count"] // 50)
        self.assertEqual(self.browser.find_element(By.ID, "pager-position").text,
                         f"page 1 of {pages}")
        self.act(self.browser.find_element(By.ID, "pager-next").click)
        self.assertEqual(self.browser.find_element(By.ID, "pager-position").text,
                         f"page 2 of {pages}")
        page2 = self.server.api("GET", "/group", group=1, page=2, pageSize=50)
        self.assertEqual([n.text for n in self.css("#pager-objects .name")],
                         [o["name"] for o in page2["objects"]])
        self.assertEqual(self.css("#pager-objects")[0].get_attribute("start"), "51")

        # Again: the ungrouped view, the first results and the overflow group.
        self.act(self.entry("Lock").click)
        self.assertFalse(ungrouped["grouped"])
        self.assertEqual(self.entries(), [("Lock", "false"), ("User", "false"),
                                          ("Organization", "false")])
        self.assertEqual([n.text for n in self.css("#groups .shown .name")],
                         [o["name"] for o in ungrouped["shown"]])
        self.assertEqual(self.groups_shown(), groups_of(ungrouped))
        self.assertFalse(self.browser.find_element(By.ID, "pager").is_displayed())

        # French: the legend as `--language fr --format json` gives it.
        french = json_run("--language", "fr", "--activate", "1:1")["activations"][0]["legend"]
        Select(self.browser.find_element(By.ID, "language")).select_by_value("fr")
        self.act(self.css('#settings button[type="submit"]')[0].click)
        self.assertEqual(self.browser.find_element(By.TAG_NAME, "html").get_attribute("lang"), "fr")
        labels = [label for label, _ in self.entries()]
        self.assertEqual(labels, [e["label"] for e in french["entries"]])
        self.assertNotEqual(labels[0], "Lock")
        self.assertEqual(self.server.api("GET", "/settings")["language"], "fr")

        # The page's own wording is French too: its button, heading, hint and
        # the quadrants' names, as the French demo catalog gives them.
        apply = self.css('#settings button[type="submit"]')[0].text
        self.assertEqual(apply, catalog_text("fr", "Web.Apply"))
        self.assertNotEqual(apply, catalog_text("en", "Web.Apply"))
        self.assertEqual(self.browser.find_element(By.TAG_NAME, "h1").text,
                         catalog_text("fr", "Web.Title"))
        self.assertEqual(self.browser.find_element(By.ID, "compass-help").text,
                         catalog_text("fr", "Web.KeyboardHint"))
        self.assertEqual(self.browser.find_element(By.ID, "legend-title").text,
                         catalog_text("fr", "Web.LegendOf").replace("{1}", french["quadrant"]))
        radios = self.css('#compass[role="radiogroup"] [role="radio"]')
        names = [catalog_text("fr", key) for key in
                 ["Quadrant.North", "Web.ThirdQuadrant", "Quadrant.South", "Quadrant.West"]]
        self.assertEqual([r.get_attribute("aria-label") for r in radios], names)
        self.assertEqual(self.quadrant(1).find_element(By.TAG_NAME, "text").text, names[0])

        # German, offered since the host has its legend catalog: the plug-in's
        # labels and the page's own button.
        german = json_run("--language", "de", "--activate", "1:1")["activations"][0]["legend"]
        Select(self.browser.find_element(By.ID, "language")).select_by_value("de")
        self.act(self.css('#settings button[type="submit"]')[0].click)
        self.assertEqual(self.browser.find_element(By.TAG_NAME, "html").get_attribute("lang"), "de")
        self.assertEqual([label for label, _ in self.entries()],
                         [e["label"] for e in german["entries"]])
        self.assertEqual(self.css('#settings button[type="submit"]')[0].text,
                         catalog_text("de", "Web.Apply"))

    def test_the_keyboard_alone_chooses_quadrants_and_activates_entries(self):
        self.browser.execute_script("arguments[0].focus()", self.quadrant(1))
        self.act(lambda: self.keys(Keys.ARROW_DOWN))
        self.assertEqual(self.quadrant(2).get_attribute("aria-checked"), "true")
        self.assertEqual(self.quadrant(1).get_attribute("aria-checked"), "false")
        self.assertEqual(self.focused().get_attribute("data-mode"), "2")
        self.assertIn("South", self.browser.find_element(By.ID, "legend-title").text)

        # Tab leaves the compass for its legend; the arrows move in it.
        self.keys(Keys.TAB)
        self.assertEqual(self.focused().get_attribute("data-position"), "1")
        self.keys(Keys.ARROW_DOWN)
        self.assertEqual(self.focused().get_attribute("data-position"), "2")

        expected = json_run("--activate", "2:2")["activations"][0]
        self.act(lambda: self.keys(Keys.ENTER))
        self.assertEqual(self.groups_shown(), groups_of(expected["bubble"]))
        self.assertEqual([pressed for _, pressed in self.entries()],
                         ["true" if e["active"] else "false"
                          for e in expected["legend"]["entries"]])
        self.assertEqual(self.focused().get_attribute("data-position"), "2")

        self.act(lambda: self.keys(Keys.ENTER))
        self.assertEqual(self.focused().get_attribute("aria-pressed"), "false")
        self.assertFalse(self.server.api("GET", "/bubble")["grouped"])

        # Escape goes back to the compass, and the arrows on to West.
        self.keys(Keys.ESCAPE)
        self.assertEqual(self.focused().get_attribute("data-mode"), "2")
        self.act(lambda: self.keys(Keys.ARROW_LEFT))
        self.assertEqual(self.quadrant(4).get_attribute("aria-checked"), "true")
        self.assertEqual(self.server.api("GET", "/settings")["mode"], 4)

    def save_screenshot(self):
        if not SCREENSHOT:
            return
        # The whole page, not only the window.
        size = self.browser.execute_cdp_cmd("Page.getLayoutMetrics", {})["cssContentSize"]
        shot = self.browser.execute_cdp_cmd("Page.captureScreenshot", {
            "format": "png", "captureBeyondViewport": True,
            "clip": {"x": 0, "y": 0, "width": size["width"], "height": size["height"], "scale": 1},
        })
        with open(SCREENSHOT, "wb") as file:
            file.write(base64.b64decode(shot["data"]))


if __name__ == "__main__":
    parser = argparse.ArgumentParser()
    parser.add_argument("--demo", required=True)
    parser.add_argument("--screenshot")
    options, rest = parser.parse_known_args()
    DEMO, SCREENSHOT = options.demo, options.screenshot
    unittest.main(argv=[sys.argv[0], *rest], verbosity=2)
