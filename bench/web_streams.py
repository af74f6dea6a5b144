#!/usr/bin/python3
"""Holds N idle event streams of kazamiban-web open and measures, for each of a number of saves of
person.dat by a desk (kazamiban-ctl set), the time from the save (person.dat's modification time)
to the arrival of the new board on every stream.

Usage: web_streams.py PORT TOKEN SERVER_PID KAZAMIBAN_CTL SHARED_DIR [STREAMS] [SAVES]
Prints the server's memory before and with the streams, and the latency percentiles."""

import asyncio
import os
import resource
import subprocess
import sys
import time


def rss_kib(pid):
    with open("/proc/%d/status" % pid) as f:
        for line in f:
            if line.startswith("VmRSS:"):
                return int(line.split()[1])
    return 0


async def open_stream(port, token):
    reader, writer = await asyncio.open_connection("127.0.0.1", port)
    writer.write(("GET /api/events HTTP/1.1\r\nHost: 127.0.0.1:%d\r\nAuthorization: Bearer %s\r\n\r\n"
                  % (port, token)).encode())
    await writer.drain()
    buffered = b""
    while b"event: board" not in buffered:
        chunk = await reader.read(65536)
        if not chunk:
            raise RuntimeError("stream closed")
        buffered += chunk
    return reader, writer


async def wait_for(reader, text, arrivals, index):
    buffered = b""
    while text not in buffered:
        chunk = await reader.read(65536)
        if not chunk:
            raise RuntimeError("stream closed")
        buffered = buffered[-4096:] + chunk
    arrivals[index] = time.time()


def percentile(values, p):
    ordered = sorted(values)
    return ordered[min(len(ordered) - 1, int(round(p / 100.0 * (len(ordered) - 1))))]


async def main():
    port, token, pid, ctl, shared = int(sys.argv[1]), sys.argv[2], int(sys.argv[3]), sys.argv[4], sys.argv[5]
    count = int(sys.argv[6]) if len(sys.argv) > 6 else 1000
    saves = int(sys.argv[7]) if len(sys.argv) > 7 else 20
    soft, hard = resource.getrlimit(resource.RLIMIT_NOFILE)
    resource.setrlimit(resource.RLIMIT_NOFILE, (min(hard, max(soft, count + 256)), hard))

    before = rss_kib(pid)
    streams = []
    for start in range(0, count, 100):
        streams += await asyncio.gather(*(open_stream(port, token) for _ in range(start, min(count, start + 100))))
    await asyncio.sleep(2)
    held = rss_kib(pid)
    print("streams: %d held; server RSS %d KiB before, %d KiB with them: %.1f KiB per stream"
          % (count, before, held, (held - before) / count))

    latencies = []
    slowest = []
    for i in range(saves):
        text = ("bench-%d-%d" % (os.getpid(), i)).encode()
        arrivals = [0.0] * count
        waits = [asyncio.ensure_future(wait_for(r, text, arrivals, n)) for n, (r, _) in enumerate(streams)]
        await asyncio.sleep(0.3)
        # A desk's save, as a separate process; its moment is person.dat's modification time.
        subprocess.run([ctl, "--folder", shared, "set", "山田", text.decode()], check=True)
        saved = os.stat(os.path.join(shared, "person.dat")).st_mtime_ns / 1e9
        await asyncio.wait_for(asyncio.gather(*waits), timeout=30)
        these = [a - saved for a in arrivals]
        latencies += these
        slowest.append(max(these))
    ms = lambda s: "%.0f ms" % (s * 1000)
    print("save to event on all %d streams, %d saves: p50 %s, p99 %s, max %s; per save, the last stream: p50 %s, max %s"
          % (count, saves, ms(percentile(latencies, 50)), ms(percentile(latencies, 99)), ms(max(latencies)),
             ms(percentile(slowest, 50)), ms(max(slowest))))
    for _, w in streams:
        w.close()


asyncio.run(main())
