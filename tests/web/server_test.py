"""compass-demo --serve over HTTP: the page's files, the table of refused
requests (each a 4xx JSON error that changes nothing), calls from many
connections at once, and the clean end on SIGINT and SIGTERM.

Run: server_test.py --demo build/tools/compass-demo
"""

import argparse
import gzip
import http.client
import io
import json
import os
import shutil
import signal
import socket
import subprocess
import sys
import tempfile
import threading
import unittest

from demo_server import ServerTestCase


class ServerTest(ServerTestCase):
    def setUp(self):
        self.server = self.start_server()

    def tearDown(self):
        self.stop_cleanly(self.server)

    def test_serves_the_page_and_its_files_and_nothing_else(self):
        for path, kind, part in [
            ("/", "text/html", "<svg"),
            ("/index.html", "text/html", 'role="radiogroup"'),
            ("/compass.js", "text/javascript", "fetch("),
            ("/compass.css", "text/css", ".quadrant"),
            ("/favicon.svg", "image/svg+xml", "<svg"),
        ]:
            with self.subTest(path=path):
                status, response, text = self.server.request("GET", path)
                self.assertEqual(status, 200)
                self.assertTrue(response.getheader("Content-Type").startswith(kind))
                self.assertIn(part, text)
                self.assertIn("default-src 'none'", response.getheader("Content-Security-Policy"))
        for method, path, status in [
            ("GET", "/favicon.ico", 404),
            ("GET", "/../CMakeLists.txt", 404),
            ("GET", "/web/compass.js", 404),
            ("POST", "/", 405),
            ("PUT", "/api/bubble", 405),
            ("DELETE", "/", 405),
        ]:
            with self.subTest(method=method, path=path):
                got, _, body = self.server.request(method, path)
                self.assertEqual(got, status)
                self.assertIsInstance(body, dict)
                self.assertTrue(body["error"])

    def raw(self, method, target, headers):
        """(status, response, body bytes as sent) of one request."""
        connection = http.client.HTTPConnection(self.server.host, self.server.port, timeout=30)
        try:
            connection.request(method, target, headers=headers)
            response = connection.getresponse()
            return response.status, response, response.read()
        finally:
            connection.close()

    def test_json_is_compressed_for_a_client_that_accepts_it(self):
        self.server.api("POST", "/activate", mode=2, position=1)
        _, _, plain = self.raw("GET", "/api/bubble", {})
        expected = json.loads(plain)
        self.assertTrue(expected["grouped"])
        # gzip only: the library's brotli is far slower than the answer
        # itself, so a client that offers it alone gets the answer plain.
        for accepted, encoding in [("gzip", "gzip"), ("gzip, deflate, br", "gzip"),
                                   ("br;q=1.0, gzip;q=0.5", "gzip"), ("br", None),
                                   ("identity", None), ("", None)]:
            with self.subTest(accepted=accepted):
                headers = {"Accept-Encoding": accepted} if accepted else {}
                status, response, body = self.raw("GET", "/api/bubble", headers)
                self.assertEqual(status, 200)
                self.assertEqual(response.getheader("Content-Encoding"), encoding)
                self.assertTrue(response.getheader("Content-Type").startswith("application/json"))
                if encoding is None:
                    self.assertEqual(json.loads(body), expected)
                    continue
                self.assertLess(len(body), len(plain) // 3)
                if encoding == "gzip":  # (Python has no brotli decoder of its own)
                    self.assertEqual(json.loads(gzip.decompress(body)), expected)

    def test_the_pages_files_are_revalidated_by_their_entity_tag(self):
        for path in ["/", "/compass.js", "/compass.css", "/favicon.svg"]:
            with self.subTest(path=path):
                status, response, body = self.raw("GET", path, {})
                self.assertEqual(status, 200)
                tag = response.getheader("ETag")
                self.assertRegex(tag, r'^W/"[0-9a-f]+-[0-9a-f]+"$')
                self.assertEqual(response.getheader("Cache-Control"), "no-cache")
                status, response, body = self.raw("GET", path, {"If-None-Match": tag})
                self.assertEqual(status, 304)
                self.assertEqual(body, b"")
                self.assertEqual(response.getheader("ETag"), tag)
                status, _, body = self.raw("GET", path, {"If-None-Match": 'W/"0-0"'})
                self.assertEqual(status, 200)
                self.assertTrue(body)
        # Another file has another tag.
        tags = {self.raw("GET", path, {})[1].getheader("ETag") for path in ["/compass.js", "/compass.css"]}
        self.assertEqual(len(tags), 2)

    def test_refused_requests_answer_4xx_json_and_change_nothing(self):
        # A grouped bubble, on South, for the refusals to leave alone.
        self.server.api("POST", "/activate", mode=1, position=1)
        self.server.api("POST", "/legend", mode=2)
        before = self.server.seen()
        self.assertTrue(before["bubble"]["grouped"])
        port = self.server.port
        cases = [
            # (method, path, params, headers, status)
            ("GET", "/api/frobnicate", None, None, 404),
            ("GET", "/api", None, None, 404),
            ("GET", "/api/legend", {"mode": "7"}, None, 400),
            ("GET", "/api/legend", {"mode": "x"}, None, 400),
            ("GET", "/api/legend", None, None, 400),
            ("POST", "/api/activate", {"mode": "1", "position": "9"}, None, 400),
            ("POST", "/api/activate", {"mode": "3", "position": "0"}, None, 400),
            ("POST", "/api/activate", {"mode": "0", "position": "1"}, None, 400),
            ("GET", "/api/activate", {"mode": "1", "position": "1"}, None, 405),
            # Repeated parameters, even the same one twice, and a second '='.
            ("GET", "/api/legend?mode=1&mode=1", None, None, 400),
            ("POST", "/api/legend?mode=3&mode=3", None, None, 400),
            ("POST", "/api/activate?mode=1&position=1&position=1", None, None, 400),
            ("GET", "/api/legend?mode=7=2", None, None, 400),
            ("POST", "/api/legend?mode=1=1", None, None, 400),
            ("GET", "/api/group", {"group": "1", "page": "99"}, None, 400),
            ("GET", "/api/group", {"group": "1", "page": "-1"}, None, 400),
            ("GET", "/api/group", {"group": "1", "pageSize": "100000"}, None, 400),
            ("GET", "/api/group", {"group": "42"}, None, 400),
            ("POST", "/api/settings", {"language": "zz"}, None, 400),
            ("POST", "/api/settings", {"limit": "0"}, None, 400),
            # Another site's page, or a name made to resolve to this machine.
            ("POST", "/api/activate", {"mode": "1", "position": "1"},
             {"Origin": "http://elsewhere.example"}, 403),
            ("GET", "/api/bubble", None, {"Host": f"elsewhere.example:{port}"}, 403),
            ("GET", "/", None, {"Host": "127.0.0.1:1"}, 403),
            ("POST", "/api/legend", {"mode": "3"}, {"Origin": "http://elsewhere.example"}, 403),
            # A browser that sends no Origin still says the page is another site's.
            ("POST", "/api/activate", {"mode": "1", "position": "1"},
             {"Sec-Fetch-Site": "cross-site"}, 403),
            ("POST", "/api/settings", {"language": "fr"}, {"Sec-Fetch-Site": "same-site"}, 403),
        ]
        for method, path, params, headers, status in cases:
            with self.subTest(method=method, path=path, params=params, headers=headers):
                got, response, body = self.server.request(method, path, params, headers)
                self.assertEqual(got, status, body)
                self.assertTrue(response.getheader("Content-Type").startswith("application/json"))
                self.assertEqual(list(body), ["error"])
                self.assertTrue(body["error"])
                self.assertEqual(self.server.seen(), before)

        # What the HTTP library itself refuses gets a JSON error too.
        status, _, body = self.server.request("POST", "/api/bubble", body=b"x" * (1 << 20))
        self.assertEqual(status, 413)
        self.assertIn("error", body)
        with socket.create_connection((self.server.host, port), timeout=30) as raw:
            raw.sendall(b"NONSENSE\r\n\r\n")
            answer = b""
            while b'"error"' not in answer:
                chunk = raw.recv(65536)
                if not chunk:
                    break
                answer += chunk
            answer = answer.decode(errors="replace")
        self.assertRegex(answer, r"^HTTP/1\.1 4\d\d ")
        self.assertIn('"error"', answer)
        self.assertEqual(self.server.seen(), before)

    def test_a_get_only_reads(self):
        # What a page of another site can make a browser send (an image's
        # address): the answer is the legend of mode 3, the compass stays.
        self.server.api("POST", "/activate", mode=1, position=1)
        before = self.server.seen()
        self.assertEqual(before["settings"]["mode"], 1)
        for mode in (3, 2, 4):
            with self.subTest(mode=mode):
                status, _, legend = self.server.request(
                    "GET", "/api/legend", {"mode": mode},
                    {"Origin": "http://elsewhere.example", "Referer": "http://elsewhere.example/"})
                self.assertEqual(status, 200)
                self.assertEqual(legend["mode"], mode)
                self.assertEqual(self.server.seen(), before)
        # The page's own POST chooses the mode.
        chosen = self.server.api("POST", "/legend", mode=3)
        self.assertEqual(chosen["mode"], 3)
        self.assertEqual(self.server.api("GET", "/settings")["mode"], 3)

    def test_calls_from_many_connections_run_one_at_a_time(self):
        # Forty activations of the same entry from eight connections at once:
        # each one toggles the grouping, so they alternate in the order they
        # ran and the bubble ends ungrouped.
        results, errors = [], []

        def worker():
            try:
                for _ in range(5):
                    reply = self.server.api("POST", "/activate", mode=1, position=1)
                    results.append(reply["activation"])
            except Exception as e:  # collected and reported below
                errors.append(e)

        threads = [threading.Thread(target=worker) for _ in range(8)]
        for t in threads:
            t.start()
        for t in threads:
            t.join()
        self.assertEqual(errors, [])
        self.assertEqual(len(results), 40)
        self.assertEqual(sum(1 for a in results if a["active"]), 20)
        self.assertTrue(all(a["active"] != a["wasActive"] for a in results))
        self.assertFalse(self.server.api("GET", "/bubble")["grouped"])
        self.assertFalse(self.server.api("GET", "/legend", mode=1)["entries"][0]["active"])


class LifeTest(ServerTestCase):
    def test_sigint_and_sigterm_end_it_cleanly_after_use(self):
        for number in (signal.SIGINT, signal.SIGTERM):
            with self.subTest(signal=number.name):
                server = self.start_server()
                self.assertEqual(server.host, "127.0.0.1")
                server.api("POST", "/activate", mode=1, position=1)
                server.api("POST", "/settings", language="fr")
                server.api("GET", "/group", group=2)
                err = self.stop_cleanly(server, number)
                self.assertIn("the server is stopped", err)

    def test_a_port_in_use_is_reported(self):
        server = self.start_server()
        second = subprocess.run(
            [self.DEMO, "--serve", "--port", str(server.port)],
            capture_output=True, text=True, timeout=60,
        )
        self.assertEqual(second.returncode, 1)
        self.assertEqual(second.stdout, "")
        self.assertIn(f"cannot listen on 127.0.0.1:{server.port}", second.stderr)
        # The first one still answers.
        self.assertEqual(server.api("GET", "/settings")["objects"], 300)
        self.stop_cleanly(server)


class WebFolderTest(ServerTestCase):
    """Only the regular files of the web folder are served: a symbolic link
    there is not followed, whether it points out of the folder or at
    another file in it. The program is copied into a folder of its own,
    with the page's folder where an installed program finds it."""

    INSTALLED_WEB = None  # the page's folder from the program's, set by main

    def test_a_symbolic_link_in_the_web_folder_is_not_followed(self):
        root = tempfile.mkdtemp(prefix="compass-web-")
        self.addCleanup(shutil.rmtree, root, True)
        program = os.path.join(root, "bin", "compass-demo")
        os.makedirs(os.path.dirname(program))
        shutil.copy2(self.DEMO, program)
        web = os.path.normpath(os.path.join(root, "bin", self.INSTALLED_WEB))
        os.makedirs(web)
        source = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tools",
                              "compass-demo", "web")
        for name in ("index.html", "favicon.svg"):
            shutil.copy2(os.path.join(source, name), web)
        secret = os.path.join(root, "secret.txt")
        with open(secret, "w") as file:
            file.write("not for the page")
        os.symlink(secret, os.path.join(web, "compass.js"))
        os.symlink("favicon.svg", os.path.join(web, "compass.css"))

        server = self.start_server(program=program)
        for path, status in [("/", 200), ("/favicon.svg", 200),
                             ("/compass.js", 500), ("/compass.css", 500)]:
            with self.subTest(path=path):
                got, _, body = server.request("GET", path)
                self.assertEqual(got, status)
                self.assertNotIn("not for the page", str(body))
                if status != 200:
                    self.assertIn("cannot be read", body["error"])
        self.stop_cleanly(server)


class FixtureTest(unittest.TestCase):
    """The servers of a test that fails are stopped all the same."""

    def test_a_failing_test_leaves_no_server_running(self):
        started = []

        class Failing(ServerTestCase):
            def test_fails_between_two_servers(self):
                started.append(self.start_server())
                started.append(self.start_server())
                # A call the server refuses, as when a fault is planted.
                started[0].api("GET", "/no-such-call")

            def test_raises_in_setup(self):
                pass

            def setUp(self):
                if self._testMethodName == "test_raises_in_setup":
                    started.append(self.start_server())
                    raise RuntimeError("set-up failed")

        suite = unittest.defaultTestLoader.loadTestsFromTestCase(Failing)
        result = unittest.TextTestRunner(stream=io.StringIO(), verbosity=0).run(suite)
        self.assertEqual(len(result.failures) + len(result.errors), 2)
        self.assertEqual(len(started), 3)
        for server in started:
            self.assertIsNotNone(server.process.poll(), "a server is still running")


if __name__ == "__main__":
    parser = argparse.ArgumentParser()
    parser.add_argument("--demo", required=True)
    parser.add_argument("--installed-web", required=True)
    options, rest = parser.parse_known_args()
    ServerTestCase.DEMO = options.demo
    WebFolderTest.INSTALLED_WEB = options.installed_web
    unittest.main(argv=[sys.argv[0], *rest], verbosity=2)
