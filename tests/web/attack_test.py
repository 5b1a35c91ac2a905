"""compass-demo --serve under attack from 127.0.0.1: slow clients that hold
connections open, too many connections from one address, a chunked body
and a flood of header lines far past the limits, and a set of hostile
requests (state changes through GET, repeated parameters, paths out of the
web folder). Every attack is refused or answered, the page keeps answering
while it runs (a watcher asks for it all along), nothing changes in the
session, and the server's resident size stays bounded.

Every loop here is bounded in count and in time, and only the loopback
address is used. Run: attack_test.py --demo build/tools/compass-demo
"""

import argparse
import http.client
import select
import socket
import sys
import threading
import time
import unittest

from demo_server import ServerTestCase

# The server's own limits (tools/compass-demo/Connections.h).
REQUEST_TIME = 10.0     # seconds from a request's first byte to its last
READ_TIME = 5.0         # seconds between two bytes of a request
PER_ADDRESS = 256       # open connections from one address
MAX_BODY = 64 * 1024
# The most the server's resident size may grow during one attack.
RSS_GROWTH_KIB = 100 * 1024


class PageWatch:
    """Asks for the page (and the settings) every quarter of a second on a
    thread of its own, each on a new connection, and keeps what went wrong."""

    def __init__(self, server):
        self.server = server
        self.problems = []
        self.answers = 0
        self.rounds = 0
        self.peak_rss = server.rss_kib()
        self._stop = threading.Event()
        self._thread = threading.Thread(target=self._run, daemon=True)
        self._thread.start()

    def _run(self):
        while True:
            self._round()
            self.rounds += 1
            if self._stop.wait(0.25):
                break

    def _round(self):
        for path in ("/", "/api/settings"):
            started = time.monotonic()
            try:
                connection = http.client.HTTPConnection(self.server.host, self.server.port,
                                                        timeout=5)
                try:
                    connection.request("GET", path)
                    response = connection.getresponse()
                    response.read()
                    if response.status != 200:
                        self.problems.append(f"{path}: status {response.status}")
                    else:
                        self.answers += 1
                finally:
                    connection.close()
            except OSError as e:
                self.problems.append(
                    f"{path}: {e!r} after {time.monotonic() - started:.1f} s")
        try:
            self.peak_rss = max(self.peak_rss, self.server.rss_kib())
        except (OSError, AssertionError):
            pass

    def stop(self):
        """Ends the watch once a whole round has run after this call."""
        if self._thread.is_alive() and not self._stop.is_set():
            wanted = self.rounds + 2
            deadline = time.monotonic() + 20
            while self.rounds < wanted and time.monotonic() < deadline and self._thread.is_alive():
                time.sleep(0.05)
        self._stop.set()
        self._thread.join(timeout=30)


def raw_connection(server, timeout=5):
    return socket.create_connection((server.host, server.port), timeout=timeout)


def answer_status(sock, wait=5.0):
    """The status of the answer that came on `sock` within `wait` seconds,
    or None when the connection ended (or nothing came)."""
    deadline = time.monotonic() + wait
    data = b""
    while b"\r\n" not in data:
        left = deadline - time.monotonic()
        if left <= 0:
            return None
        ready, _, _ = select.select([sock], [], [], left)
        if not ready:
            return None
        try:
            chunk = sock.recv(4096)
        except OSError:
            return None
        if not chunk:
            return None
        data += chunk
    parts = data.split(b"\r\n", 1)[0].split()
    return int(parts[1]) if len(parts) > 1 and parts[1].isdigit() else None


class AttackTest(ServerTestCase):
    def setUp(self):
        self.server = self.start_server()
        self.server.api("POST", "/activate", mode=1, position=1)
        self.server.api("POST", "/legend", mode=2)
        self.before = self.server.seen()
        self.start_rss = self.server.rss_kib()
        self.watch = None
        self.sockets = []
        self.addCleanup(self.close_sockets)

    def tearDown(self):
        self.close_sockets()
        self.assertEqual(self.server.seen(), self.before, "an attack changed the session")
        self.stop_cleanly(self.server)

    def close_sockets(self):
        for sock in self.sockets:
            try:
                sock.close()
            except OSError:
                pass
        self.sockets = []

    def watch_page(self):
        self.watch = PageWatch(self.server)
        self.addCleanup(self.watch.stop)

    def check_watch(self):
        """The page answered all along, and the server stayed small."""
        self.watch.stop()
        self.assertEqual(self.watch.problems, [], "the page did not answer")
        self.assertGreater(self.watch.answers, 0)
        self.assertLess(self.watch.peak_rss - self.start_rss, RSS_GROWTH_KIB,
                        f"resident size rose from {self.start_rss} to {self.watch.peak_rss} KiB")

    def test_slow_clients_do_not_starve_the_page_and_are_cut_off(self):
        self.watch_page()
        host = f"Host: {self.server.host}:{self.server.port}\r\n".encode()
        for _ in range(200):
            sock = raw_connection(self.server)
            sock.sendall(b"GET / HTTP/1.1\r\n" + host)
            self.sockets.append(sock)
        # A header line on each, every second, for four seconds.
        for round_number in range(4):
            time.sleep(1)
            for sock in self.sockets:
                try:
                    sock.sendall(b"X-Slow-%d: 1\r\n" % round_number)
                except OSError:
                    pass
        # Their requests never end: the server cuts each one off with 408
        # once it has taken longer than a request may.
        statuses = [answer_status(sock, wait=REQUEST_TIME + READ_TIME + 5)
                    for sock in self.sockets]
        self.check_watch()
        self.assertEqual(statuses, [408] * 200)

    def test_too_many_connections_from_one_address_are_refused(self):
        host = f"Host: {self.server.host}:{self.server.port}\r\n".encode()
        for _ in range(PER_ADDRESS + 44):
            sock = raw_connection(self.server)
            sock.sendall(b"GET / HTTP/1.1\r\n" + host)
            self.sockets.append(sock)
        refused = 0
        for sock in self.sockets[PER_ADDRESS - 8:]:
            status = answer_status(sock, wait=0.5)
            if status is not None:
                self.assertEqual(status, 503)
                refused += 1
        self.assertGreaterEqual(refused, 40)
        self.assertLessEqual(refused, 52)
        # Once they are closed, the page answers again.
        self.close_sockets()
        deadline = time.monotonic() + 10
        while True:
            status, _, _ = self.server.request("GET", "/")
            if status == 200 or time.monotonic() > deadline:
                break
            time.sleep(0.2)
        self.assertEqual(status, 200)

    def flood(self, head, filler, limit_bytes, expected):
        """Sends `head`, then `filler` again and again (at most `limit_bytes`
        and ten seconds) until an answer comes: it must be `expected`, long
        before the limit."""
        self.watch_page()
        sock = raw_connection(self.server, timeout=2)
        self.sockets.append(sock)
        sock.sendall(head)
        sent = len(head)
        deadline = time.monotonic() + 10
        status = None
        while sent < limit_bytes and time.monotonic() < deadline:
            ready, _, _ = select.select([sock], [], [], 0)
            if ready:
                status = answer_status(sock, wait=2)
                break
            try:
                sock.sendall(filler)
            except (socket.timeout, OSError):
                status = answer_status(sock, wait=2)
                break
            sent += len(filler)
        if status is None:
            status = answer_status(sock, wait=2)
        self.check_watch()
        self.assertEqual(status, expected, f"after {sent} bytes")
        # The server stopped reading: far less than the limit went out.
        self.assertLess(sent, limit_bytes // 4)

    def test_a_chunked_body_past_the_limit_is_refused_without_being_read(self):
        chunk = b"x" * 65536
        self.flood(
            b"POST /api/activate?mode=1&position=2 HTTP/1.1\r\n"
            b"Host: %s:%d\r\nTransfer-Encoding: chunked\r\n\r\n"
            % (self.server.host.encode(), self.server.port),
            b"%x\r\n" % len(chunk) + chunk + b"\r\n", 256 * 1024 * 1024, 413)

    def test_a_flood_of_header_lines_is_refused(self):
        self.flood(b"GET / HTTP/1.1\r\nHost: %s:%d\r\n"
                   % (self.server.host.encode(), self.server.port),
                   b"X-Flood: " + b"y" * 90 + b"\r\n" * 1, 128 * 1024 * 1024, 431)

    def test_a_header_line_without_end_is_refused(self):
        self.flood(b"GET / HTTP/1.1\r\nX-Long: ", b"z" * 65536, 128 * 1024 * 1024, 431)

    def test_a_request_line_without_end_is_refused(self):
        self.flood(b"GET /?", b"a" * 65536, 128 * 1024 * 1024, 414)

    def test_hostile_requests_are_refused_and_change_nothing(self):
        self.watch_page()
        port = self.server.port
        other = {"Origin": "http://elsewhere.example"}
        cases = [
            # (method, target, headers, body, statuses)
            ("GET", "/api/legend?mode=3", other, None, {200}),  # reads only
            ("GET", "/api/legend?mode=1&mode=1", None, None, {400}),
            ("POST", "/api/activate?mode=1&position=1&position=1", None, None, {400}),
            ("GET", "/api/legend?mode=7=2", None, None, {400}),
            ("POST", "/api/activate?mode=1&position=1", other, None, {403}),
            ("POST", "/api/legend?mode=3", other, None, {403}),
            ("POST", "/api/activate?mode=1&position=1",
             {"Host": f"elsewhere.example:{port}"}, None, {403}),
            ("POST", "/api/activate?mode=1&position=1",
             {"Content-Length": str(256 * 1024 * 1024)}, None, {413}),
            ("POST", "/api/activate?mode=1&position=1", None, b"x" * (MAX_BODY + 1), {413}),
            ("GET", "/../CMakeLists.txt", None, None, {400, 404}),
            ("GET", "/%2e%2e/CMakeLists.txt", None, None, {400, 404}),
            ("GET", "/%2e%2e%2fREADME.md", None, None, {400, 404}),
            ("GET", "/web/index.html", None, None, {404}),
            ("GET", "/index.html/", None, None, {404}),
            ("PUT", "/api/activate?mode=1&position=1", None, b"{}", {405}),
        ]
        for method, target, headers, body, statuses in cases:
            with self.subTest(method=method, target=target, headers=headers):
                try:
                    status, _, answer = self.server.request(method, target, None, headers, body)
                except (ConnectionError, http.client.HTTPException) as e:
                    self.fail(f"no answer: {e!r}")
                self.assertIn(status, statuses, answer)
                self.assertEqual(self.server.seen(), self.before)
        # A thousand of them, one after the other, in at most a minute.
        deadline = time.monotonic() + 60
        for i in range(1000):
            if time.monotonic() > deadline:
                break
            method, target, headers, body, statuses = cases[1 + i % (len(cases) - 1)]
            status, _, _ = self.server.request(method, target, None, headers, body)
            self.assertIn(status, statuses, target)
        self.check_watch()


if __name__ == "__main__":
    parser = argparse.ArgumentParser()
    parser.add_argument("--demo", required=True)
    options, rest = parser.parse_known_args()
    ServerTestCase.DEMO = options.demo
    unittest.main(argv=[sys.argv[0], *rest], verbosity=2)
