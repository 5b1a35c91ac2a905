"""Times the web view's API calls on one kept-alive connection, as a browser
makes them: `compass-demo --serve` on the sample, then ROUNDS rounds of the
page's start-up calls (settings, texts, bubble, legend) and an activation
and its reset, each call timed from its request to the last byte of its
answer. Prints the median and the 90th percentile per call, in ms.

Run: bench/web_latency.py --demo build/tools/compass-demo [--rounds 50] [--gzip]
"""

import argparse
import http.client
import os
import statistics
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "web"))
from demo_server import DemoServer  # noqa: E402

# (what the call is, method, target)
CALLS = [
    ("settings", "GET", "/api/settings"),
    ("texts", "GET", "/api/texts"),
    ("bubble", "GET", "/api/bubble"),
    ("legend", "GET", "/api/legend?mode=2"),
    ("group by name", "POST", "/api/activate?mode=2&position=1"),
    ("ungroup", "POST", "/api/activate?mode=2&position=1"),
]


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--demo", required=True)
    parser.add_argument("--rounds", type=int, default=50)
    parser.add_argument("--gzip", action="store_true", help="ask for compressed answers")
    options = parser.parse_args()
    server = DemoServer(options.demo)
    times = {call: [] for call in CALLS}
    sizes = {}
    try:
        connection = http.client.HTTPConnection(server.host, server.port, timeout=30)
        headers = {"Host": f"127.0.0.1:{server.port}"}
        if options.gzip:
            headers["Accept-Encoding"] = "gzip"
        for round_number in range(options.rounds + 1):
            for call in CALLS:
                _, method, target = call
                start = time.perf_counter()
                connection.request(method, target, headers=headers)
                response = connection.getresponse()
                body = response.read()
                elapsed = (time.perf_counter() - start) * 1000
                if response.status != 200:
                    raise SystemExit(f"{method} {target}: status {response.status}")
                if round_number > 0:  # the first round warms the connection up
                    times[call].append(elapsed)
                sizes[call] = len(body)
        connection.close()
    finally:
        server.stop()
    print(f"{'call':52} {'median ms':>10} {'p90 ms':>8} {'bytes':>8}")
    for call in CALLS:
        values = sorted(times[call])
        p90 = values[int(0.9 * (len(values) - 1))]
        print(f"{call[0] + ': ' + call[1] + ' ' + call[2]:52} {statistics.median(values):10.2f} {p90:8.2f} "
              f"{sizes[call]:8}")


if __name__ == "__main__":
    main()
