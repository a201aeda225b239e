#!/usr/bin/env python3
"""Writes the demo measurement log demo_20211201_100000.csv beside this script.

Eight channels at 250 Hz (4 ms rows) for two minutes: slow drift, theta, alpha and beta rhythms,
a little 50 Hz mains hum, noise, and eye blinks on the frontal channels, in microvolts. CR LF line
ends, ISO 8601 time stamps in +09:00. Deterministic: the same file on every run.
"""
import math
import os
import random

RATE_HZ = 250
SECONDS = 120
CHANNELS = 8
START_MS = (10 * 3600) * 1000          # 10:00:00.000 local time on 2021-12-01
NAME = "demo_20211201_100000.csv"


def stamp(ms):
    h, rest = divmod(ms, 3600000)
    m, rest = divmod(rest, 60000)
    s, ms = divmod(rest, 1000)
    return "2021-12-01T%02d:%02d:%02d.%03d+09:00" % (h, m, s, ms)


def main():
    rng = random.Random(20211201)
    # Per channel: (drift, theta, alpha, beta) amplitudes in microvolts and a phase.
    chans = []
    for c in range(CHANNELS):
        occipital = c >= 6                 # CH7, CH8 carry the strongest alpha
        chans.append({
            "drift": rng.uniform(10, 30),
            "theta": rng.uniform(4, 10),
            "alpha": rng.uniform(25, 40) if occipital else rng.uniform(8, 18),
            "beta": rng.uniform(2, 6),
            "phase": rng.uniform(0, 2 * math.pi),
            "blink": 1.0 if c < 2 else (0.3 if c < 4 else 0.0),
        })
    blinks = [rng.uniform(2, SECONDS - 2) for _ in range(10)]
    hum = 3.0

    path = os.path.join(os.path.dirname(os.path.abspath(__file__)), NAME)
    header = "Time," + ",".join("CH%d" % (c + 1) for c in range(CHANNELS)) + ",annotation"
    rows = SECONDS * RATE_HZ
    with open(path, "wb") as f:
        f.write((header + "\r\n").encode("ascii"))
        for i in range(rows):
            t = i / RATE_HZ
            # Alpha waxes and wanes over a few seconds.
            alpha_env = 0.6 + 0.4 * math.sin(2 * math.pi * 0.15 * t)
            blink = sum(math.exp(-((t - b) / 0.08) ** 2) for b in blinks if abs(t - b) < 0.4)
            values = []
            for ch in chans:
                p = ch["phase"]
                v = (ch["drift"] * math.sin(2 * math.pi * 0.3 * t + p)
                     + ch["theta"] * math.sin(2 * math.pi * 6.0 * t + 2 * p)
                     + ch["alpha"] * alpha_env * math.sin(2 * math.pi * 10.0 * t + 3 * p)
                     + ch["beta"] * math.sin(2 * math.pi * 21.0 * t + 5 * p)
                     + hum * math.sin(2 * math.pi * 50.0 * t)
                     + 120.0 * ch["blink"] * blink
                     + rng.gauss(0.0, 4.0))
                values.append("%.3f" % v)
            line = stamp(START_MS + i * 1000 // RATE_HZ) + "," + ",".join(values) + ",\r\n"
            f.write(line.encode("ascii"))


if __name__ == "__main__":
    main()
