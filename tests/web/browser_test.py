"""The compass page in a real browser: headless Chromium, driven through
Selenium, on `compass-demo --serve`. It picks North then "Lock" and checks
the groups against `compass-demo --format json` for the same activation,
pages through a group, activates the entry again for the ungrouped view,
switches to French (the plug-in's labels and the page's own wording) and to
German, works the page with the keyboard alone, and writes a screenshot.
It also checks the bubble's heading after each grouping, the busy state of a
slow call, the view kept in the address (reload, a shared link, Back and
Forward), collapsing groups, paging the ungrouped results and a group, the
phone layout and the dark scheme, and a lost server. axe-core runs inside
the page in every state the tests reach: no violation is allowed.

The browser is found on PATH (chromium, then chromium-browser) or in
LUMO_CHROMIUM; its driver likewise (chromedriver, LUMO_CHROMEDRIVER). When
either is missing or the browser does not start, the test fails and says
why: it never passes without a browser.

Run: browser_test.py --demo build/tools/compass-demo --axe axe.min.js --screenshot out.png
(axe.min.js: build/web-tools/node_modules/axe-core/axe.min.js, installed by scripts/setup)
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
AXE = None  # the path of axe.min.js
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
    axe_source = None

    @classmethod
    def setUpClass(cls):
        cls.browser, cls.profile = start_browser()
        cls.browser.set_script_timeout(WAIT)

    @classmethod
    def tearDownClass(cls):
        cls.browser.quit()
        shutil.rmtree(cls.profile, ignore_errors=True)

    def setUp(self):
        self.reset_emulation()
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
        self.check_axe()

    def check_axe(self):
        """Runs axe-core inside the page as it is now: no violation."""
        if not AXE or not os.path.isfile(AXE):
            self.fail(f"no axe-core at {AXE!r}: scripts/setup installs it (scripts/web-tools)")
        if not BrowserTest.axe_source:
            with open(AXE, encoding="utf-8") as file:
                BrowserTest.axe_source = file.read()
        if not self.browser.execute_script("return !!window.axe"):
            self.browser.execute_script(BrowserTest.axe_source)
        result = self.browser.execute_async_script("""
            const done = arguments[arguments.length - 1];
            axe.run(document, {resultTypes: ["violations"]})
              .then((r) => done(r.violations.map((v) => ({
                  id: v.id, help: v.help,
                  nodes: v.nodes.slice(0, 3).map((n) => n.target.join(" "))}))))
              .catch((e) => done([{id: "axe failed", help: String(e), nodes: []}]));
        """)
        self.assertEqual(result, [], "axe-core finds violations in " + self.browser.current_url)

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

    def reset_emulation(self):
        """The window as the browser started it: no slow network, no phone,
        the light scheme."""
        self.browser.execute_cdp_cmd("Network.enable", {})
        self.browser.execute_cdp_cmd("Network.emulateNetworkConditions", {
            "offline": False, "latency": 0, "downloadThroughput": -1, "uploadThroughput": -1})
        self.browser.execute_cdp_cmd("Emulation.clearDeviceMetricsOverride", {})
        self.browser.execute_cdp_cmd("Emulation.setEmulatedMedia", {"features": []})

    def text(self, element_id):
        return self.browser.find_element(By.ID, element_id).text

    def catalog(self, key, *parameters, language="en"):
        """The demo catalog's text of `key` with its parameters filled in."""
        text = catalog_text(language, key)
        for n, value in enumerate(parameters, 1):
            text = text.replace("{" + str(n) + "}", str(value))
        return text

    def view_of_page(self):
        """What the page shows, to compare two views."""
        return {
            "caption": self.text("caption"),
            "grouped-by": self.text("grouped-by"),
            "entries": self.entries(),
            "quadrant": [q.get_attribute("data-mode") for q in self.css("#quadrants .chosen")],
            "groups": self.groups_shown(),
            "pager": self.text("pager-position") if self.css("#pager")[0].is_displayed() else None,
        }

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

    def test_the_heading_names_the_grouping_after_each_one(self):
        # Name ranges, then a date, then the lock, then ungrouped: the caption
        # the tour prints, and the entry the bubble is grouped by beside it.
        steps = [(2, "Name"), (4, "Modification date"), (1, "Lock"), (1, "Lock")]
        expected = json_run(*[arg for mode, label in steps
                              for arg in ("--activate", f"{mode}:{label}")])["activations"]
        title = json_run()["bubble"]["caption"]
        for (mode, label), activation in zip(steps, expected):
            with self.subTest(mode=mode, label=label):
                self.act(self.quadrant(mode).click)
                self.act(self.entry(label).click)
                bubble = activation["bubble"]
                self.assertEqual(self.text("caption"), bubble["caption"])
                if bubble["grouped"]:
                    self.assertEqual(self.text("grouped-by"), self.catalog("Web.GroupedBy", label))
                else:
                    self.assertEqual(self.text("grouped-by"), self.catalog("Web.NotGrouped"))
        captions = [a["bubble"]["caption"] for a in expected]
        self.assertEqual(captions, ["Grouped by Name", title, title, title])

    def test_a_slow_call_shows_the_busy_state_and_takes_no_other_choice(self):
        self.browser.execute_cdp_cmd("Network.emulateNetworkConditions", {
            "offline": False, "latency": 2500, "downloadThroughput": -1, "uploadThroughput": -1})
        before = self.updates()
        self.entry("Lock").click()
        WebDriverWait(self.browser, WAIT).until(
            lambda b: "busy" in b.find_element(By.TAG_NAME, "body").get_attribute("class"))
        self.assertEqual(self.css("main")[0].get_attribute("aria-busy"), "true")
        self.assertTrue(self.browser.find_element(By.ID, "busy").is_displayed())
        self.assertEqual(self.text("busy-text"), self.catalog("Web.Busy"))
        self.assertEqual(self.browser.find_element(By.ID, "compass").get_attribute("aria-disabled"),
                         "true")
        self.assertEqual({b.get_attribute("aria-disabled") for b in self.css("#legend-entries button")},
                         {"true"})
        # A choice meanwhile is not taken: the compass stays on North (the
        # click is sent to the quadrant itself, which takes no pointer now).
        self.browser.execute_script(
            "arguments[0].dispatchEvent(new MouseEvent('click', {bubbles: true}))", self.quadrant(2))
        self.wait_for_update(before)
        self.assertNotIn("busy", self.browser.find_element(By.TAG_NAME, "body").get_attribute("class"))
        self.assertIsNone(self.css("main")[0].get_attribute("aria-busy"))
        self.assertFalse(self.browser.find_element(By.ID, "busy").is_displayed())
        self.assertEqual(self.entries()[0], ("Lock", "true"))
        self.assertEqual(self.server.api("GET", "/settings")["mode"], 1)
        self.assertEqual(self.quadrant(1).get_attribute("aria-checked"), "true")

    def test_the_address_keeps_the_view_through_reload_back_and_forward(self):
        first = self.view_of_page()
        self.act(self.entry("Lock").click)
        grouped = self.view_of_page()
        self.act(self.css('#groups .group[data-index="1"] .open-group')[0].click)
        self.act(self.browser.find_element(By.ID, "pager-next").click)
        paged = self.view_of_page()
        pages = -(-self.server.api("GET", "/bubble")["groups"][0]["count"] // 50)
        self.assertIn("entry=1.1", self.browser.current_url)
        self.assertIn("group=1", self.browser.current_url)
        self.assertIn("page=2", self.browser.current_url)

        # Another client ungroups the bubble and turns the compass: a reload
        # plays the address's activation through the plug-in again.
        self.server.api("POST", "/activate", mode=1, position=1)
        self.server.api("POST", "/legend", mode=4)
        self.browser.refresh()
        self.wait_for_update(0)
        self.assertEqual(self.view_of_page(), paged)
        self.assertTrue(self.server.api("GET", "/bubble")["grouped"])

        for move, expected in [(self.browser.back, None), (self.browser.back, grouped),
                               (self.browser.back, first), (self.browser.forward, grouped)]:
            self.act(move)
            if expected is None:  # page 1 of the same group
                self.assertEqual(self.text("pager-position"), self.catalog("Web.PagePosition", 1, pages))
                continue
            now = self.view_of_page()
            if expected is first:
                # The plug-in's reset shows the next results in an overflow
                # group, which the bubble as the search filled it had not.
                self.assertEqual(now.pop("groups"), [(self.catalog("Bubble.OverflowTitle", 16, 30, 300), 300)])
                now["groups"] = first["groups"]
            self.assertEqual(now, expected)

        # A shared link: its language, limit and grouping, on a fresh page.
        link = self.server.url + "?mode=2&entry=2.1&lang=fr&limit=5"
        self.browser.get(link)
        self.wait_for_update(0)
        self.assertEqual(self.browser.find_element(By.TAG_NAME, "html").get_attribute("lang"), "fr")
        french = json_run("--language", "fr", "--limit", "5", "--activate", "2:1")["activations"][0]
        self.assertEqual(self.groups_shown(), groups_of(french["bubble"]))
        self.assertEqual(self.text("caption"), french["bubble"]["caption"])
        self.assertEqual(len(self.names_shown(1)), 5)

    def test_groups_collapse_and_expand_one_by_one_and_all_at_once(self):
        self.act(self.entry("Lock").click)
        toggles = self.css("#groups .group .toggle")
        self.assertGreater(len(toggles), 1)
        expanded = lambda: [t.get_attribute("aria-expanded") for t in self.css("#groups .group .toggle")]
        bodies = lambda: [b.is_displayed() for b in self.css("#groups .group .group-body")]
        toggles[0].click()
        self.assertEqual(expanded(), ["false"] + ["true"] * (len(toggles) - 1))
        self.assertEqual(bodies(), [False] + [True] * (len(toggles) - 1))
        self.check_axe()
        self.browser.find_element(By.ID, "collapse-all").click()
        self.assertEqual(set(expanded()), {"false"})
        self.assertEqual(set(bodies()), {False})
        self.check_axe()
        self.browser.find_element(By.ID, "expand-all").click()
        self.assertEqual(set(expanded()), {"true"})
        toggles = self.css("#groups .group .toggle")
        toggles[1].send_keys(Keys.ENTER)
        self.assertEqual(expanded()[1], "false")

    def test_the_ungrouped_results_and_a_group_page_through_every_object(self):
        total = self.server.api("GET", "/settings")["objects"]
        self.assertEqual(self.text("shown-title"), self.catalog("Web.ResultsRange", 1, 15, total))
        self.act(self.css("#groups .shown .open-group")[0].click)
        self.assertTrue(self.css("#groups .shown #pager")[0].is_displayed())
        self.assertEqual(self.focused().get_attribute("id"), "pager-title")
        pages = -(-total // 15)
        self.act(self.browser.find_element(By.ID, "pager-last").click)
        first_of_last = (pages - 1) * 15 + 1
        self.assertEqual(self.text("shown-title"),
                         self.catalog("Web.ResultsRange", first_of_last, total, total))
        last = self.server.api("GET", "/results", page=pages, pageSize=15)
        self.assertEqual([n.text for n in self.css("#pager-objects .name")],
                         [o["name"] for o in last["objects"]])
        self.assertTrue(self.browser.find_element(By.ID, "pager-next").get_attribute("disabled"))
        field = self.browser.find_element(By.ID, "pager-page")
        field.send_keys(Keys.CONTROL, "a")
        self.act(lambda: field.send_keys("3", Keys.ENTER))
        self.assertEqual(self.text("shown-title"), self.catalog("Web.ResultsRange", 31, 45, total))
        self.act(self.browser.find_element(By.ID, "pager-first").click)
        self.assertEqual(self.text("pager-position"), self.catalog("Web.PagePosition", 1, pages))
        # Escape closes the pager and gives the focus back to its button.
        self.keys(Keys.ESCAPE)
        self.assertFalse(self.browser.find_element(By.ID, "pager").is_displayed())
        self.assertIn("open-group", self.focused().get_attribute("class"))
        self.assertEqual(self.text("shown-title"), self.catalog("Web.ResultsRange", 1, 15, total))

        # A group: "showing k of n", and its pager opens inside it.
        self.act(self.entry("Lock").click)
        bubble = self.server.api("GET", "/bubble")
        for group in bubble["groups"]:
            shown = self.css(f'#groups .group[data-index="{group["index"]}"] .showing')[0].text
            self.assertEqual(shown, self.catalog("Web.Showing", len(group["objects"]), group["count"]))
        self.act(self.css('#groups .group[data-index="1"] .open-group')[0].click)
        self.assertTrue(self.css('#groups .group[data-index="1"] #pager')[0].is_displayed())
        self.assertEqual(self.focused().get_attribute("id"), "pager-title")

    def test_on_a_phone_the_legend_comes_first_and_every_target_is_large(self):
        self.browser.execute_cdp_cmd("Emulation.setDeviceMetricsOverride", {
            "width": 390, "height": 844, "deviceScaleFactor": 1, "mobile": True})
        self.browser.refresh()
        self.wait_for_update(0)
        legend = self.browser.find_element(By.ID, "legend").rect
        groups = self.browser.find_element(By.ID, "groups").rect
        self.assertLessEqual(legend["y"] + legend["height"], groups["y"])
        small = self.browser.execute_script("""
            return [...document.querySelectorAll("button, select, input, a[href]")]
              .filter((e) => e.offsetParent !== null)
              .map((e) => [e.id || e.className || e.tagName, e.getBoundingClientRect()])
              .filter(([, r]) => r.width < 44 || r.height < 44)
              .map(([name, r]) => `${name} ${Math.round(r.width)}x${Math.round(r.height)}`);
        """)
        self.assertEqual(small, [])
        # The groups are below the fold: an activation brings the first one
        # into view with the focus.
        self.act(self.entry("Lock").click)
        focused = self.focused()
        self.assertIn("toggle", focused.get_attribute("class"))
        self.assertEqual(focused.get_attribute("id"), "group-1")
        top = self.browser.execute_script("return arguments[0].getBoundingClientRect().top", focused)
        self.assertGreaterEqual(top, -1)  # scrolled to its top, to the pixel
        self.assertLess(top, 844)
        # Dark, on the phone.
        self.browser.execute_cdp_cmd("Emulation.setEmulatedMedia", {
            "features": [{"name": "prefers-color-scheme", "value": "dark"}]})
        background = self.browser.execute_script(
            "return getComputedStyle(document.body).backgroundColor")
        self.assertNotEqual(background, "rgb(251, 252, 254)")
        self.check_axe()

    def test_the_dark_scheme_is_honoured_on_a_wide_screen(self):
        self.browser.execute_cdp_cmd("Emulation.setEmulatedMedia", {
            "features": [{"name": "prefers-color-scheme", "value": "dark"}]})
        self.act(self.entry("Lock").click)
        colors = self.browser.execute_script("""
            const s = (q) => getComputedStyle(document.querySelector(q));
            return [s("body").backgroundColor, s("body").color, s(".group").backgroundColor];""")
        self.assertEqual(colors[0], "rgb(18, 22, 29)")
        self.assertNotEqual(colors[1], "rgb(29, 36, 48)")
        self.check_axe()

    def test_a_lost_server_is_told_in_the_sessions_language_with_a_retry(self):
        self.browser.get(self.server.url + "?lang=fr")
        self.wait_for_update(0)
        port = self.server.port
        status, err = self.server.stop()
        self.assertEqual(status, 0, err)
        before = self.updates()
        self.entry(self.entries()[0][0]).click()
        WebDriverWait(self.browser, WAIT).until(lambda b: self.updates() > before)
        self.assertTrue(self.browser.find_element(By.ID, "problem").is_displayed())
        self.assertEqual(self.text("problem-text"), catalog_text("fr", "Web.ServerLost"))
        self.assertEqual(self.text("retry"), catalog_text("fr", "Web.Retry"))
        self.check_axe()
        # The refused connections are what the browser reports, nothing else.
        logged = [e["message"] for e in self.browser.get_log("browser") if e["level"] == "SEVERE"]
        self.assertTrue(logged)
        self.assertEqual([m for m in logged if "ERR_CONNECTION_REFUSED" not in m], [])

        # A server on the same port again: the retry shows the address's view.
        self.server = DemoServer(DEMO, "--port", str(port))
        self.addCleanup(self.server.close)
        self.act(self.browser.find_element(By.ID, "retry").click)
        self.assertEqual(self.server.api("GET", "/settings")["language"], "fr")
        self.assertEqual(self.browser.find_element(By.TAG_NAME, "html").get_attribute("lang"), "fr")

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
    parser.add_argument("--axe", help="axe.min.js of axe-core")
    options, rest = parser.parse_known_args()
    DEMO, SCREENSHOT, AXE = options.demo, options.screenshot, options.axe
    unittest.main(argv=[sys.argv[0], *rest], verbosity=2)
