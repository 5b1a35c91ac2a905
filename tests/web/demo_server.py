"""Starts `compass-demo --serve` on a free port and talks to it over HTTP."""

import http.client
import json
import os
import re
import select
import signal
import subprocess
import time
import unittest
import urllib.parse

START_TIMEOUT = 60  # seconds; the sanitizer build starts slowly


class DemoServer:
    """One `compass-demo --serve --port 0` process and the address it printed."""

    def __init__(self, demo, *args):
        self.process = subprocess.Popen(
            [demo, "--serve", "--port", "0", *args],
            stdout=subprocess.PIPE,
            stderr=subprocess.PIPE,
        )
        line = self._first_line()
        match = re.match(r"compass-demo: serving (http://([0-9.]+):(\d+)/)", line)
        if not match:
            self.process.kill()
            _, err = self.process.communicate()
            raise AssertionError(
                f"compass-demo --serve printed {line!r}; stderr: {err.decode(errors='replace')}"
            )
        self.url, self.host, self.port = match.group(1), match.group(2), int(match.group(3))

    def _first_line(self):
        deadline = time.monotonic() + START_TIMEOUT
        data = b""
        while b"\n" not in data:
            left = deadline - time.monotonic()
            if left <= 0 or self.process.poll() is not None:
                break
            ready, _, _ = select.select([self.process.stdout], [], [], left)
            if ready:
                chunk = os.read(self.process.stdout.fileno(), 4096)
                if not chunk:
                    break
                data += chunk
        return data.decode(errors="replace").split("\n")[0]

    def request(self, method, path, params=None, headers=None, body=None):
        """Gives (status, headers, decoded JSON or text)."""
        target = path + ("?" + urllib.parse.urlencode(params) if params else "")
        connection = http.client.HTTPConnection(self.host, self.port, timeout=30)
        try:
            connection.request(method, target, body=body, headers=headers or {})
            response = connection.getresponse()
            raw = response.read()
            kind = response.getheader("Content-Type", "")
            content = json.loads(raw) if kind.startswith("application/json") else raw.decode()
            return response.status, response, content
        finally:
            connection.close()

    def api(self, method, path, **params):
        """A call that must succeed: its JSON."""
        status, _, body = self.request(method, "/api" + path, params)
        if status != 200:
            raise AssertionError(f"{method} /api{path} {params}: status {status}: {body}")
        return body

    def seen(self):
        """What the page can see: the settings, the current legend, the bubble."""
        settings = self.api("GET", "/settings")
        return {
            "settings": settings,
            "legend": self.api("GET", "/legend", mode=settings["mode"]),
            "bubble": self.api("GET", "/bubble"),
        }

    def close(self):
        """Ends the process whatever state it is in (a test's cleanup: it
        runs on every path, after a failure too); nothing if it has ended."""
        if self.process.poll() is None:
            self.process.kill()
        try:
            self.process.communicate(timeout=START_TIMEOUT)
        except (subprocess.TimeoutExpired, ValueError):
            pass

    def rss_kib(self):
        """The process's resident size now, in KiB."""
        with open(f"/proc/{self.process.pid}/status") as status:
            for line in status:
                if line.startswith("VmRSS:"):
                    return int(line.split()[1])
        raise AssertionError("no VmRSS for compass-demo")

    def stop(self, signal_number=signal.SIGTERM):
        """Sends the signal; gives (exit status, stderr)."""
        if self.process.poll() is None:
            self.process.send_signal(signal_number)
        try:
            _, err = self.process.communicate(timeout=START_TIMEOUT)
        except subprocess.TimeoutExpired:
            self.process.kill()
            _, err = self.process.communicate()
            raise AssertionError("compass-demo --serve did not stop after " + signal_number.name)
        return self.process.returncode, err.decode(errors="replace")


class ServerTestCase(unittest.TestCase):
    """A test case whose servers are stopped on every path: each one that
    start_server gives is ended by the case's cleanup, whether the test
    passed, failed or raised, and whether or not it stopped it itself."""

    DEMO = None  # the compass-demo program, set by the test program

    def start_server(self, *args, program=None):
        server = DemoServer(program or self.DEMO, *args)
        self.addCleanup(server.close)
        return server

    def stop_cleanly(self, server, signal_number=signal.SIGTERM):
        """Stops `server` with the signal: it must end with status 0 and
        every component released."""
        status, err = server.stop(signal_number)
        self.assertEqual(status, 0, err)
        self.assertNotIn("still alive", err)
        return err
