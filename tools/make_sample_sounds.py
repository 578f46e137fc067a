#!/usr/bin/env python3
"""Writes the sample sound files of the data folder (Data/Banks/Sounds/):

  Theme.wav   a short theme (3 s) that begins with a click, so that each new
              start of the track is easy to hear
  Hit.wav     a short thump with a noisy attack
  Pickup.wav  a rising three-note chime
  Step.wav    a short soft footstep (its bank gives it a "Pitch" parameter)

Mono, 16 bit, 22050 Hz, made from fixed formulas and a fixed random seed, so
that running the tool again gives the same files.

Usage: tools/make_sample_sounds.py [output folder]   (default Data/Banks/Sounds)
"""
import math
import os
import random
import struct
import sys
import wave

RATE = 22050


def write(folder, name, samples):
    path = os.path.join(folder, name)
    with wave.open(path, "wb") as out:
        out.setnchannels(1)
        out.setsampwidth(2)
        out.setframerate(RATE)
        frames = b"".join(struct.pack("<h", int(max(-1.0, min(1.0, s)) * 32767)) for s in samples)
        out.writeframes(frames)
    print(path, len(samples) / RATE, "s")


def envelope(i, length, attack=0.01, release=0.05):
    t = i / RATE
    total = length / RATE
    a = min(1.0, t / attack) if attack > 0 else 1.0
    r = min(1.0, (total - t) / release) if release > 0 else 1.0
    return max(0.0, min(a, r))


def tone(frequency, seconds, volume=0.3, harmonics=(1.0, 0.3, 0.1)):
    length = int(seconds * RATE)
    out = []
    for i in range(length):
        t = i / RATE
        s = sum(h * math.sin(2 * math.pi * frequency * (n + 1) * t) for n, h in enumerate(harmonics))
        out.append(volume * s * envelope(i, length, 0.01, seconds * 0.4))
    return out


def note(name):
    names = {"C": -9, "D": -7, "E": -5, "F": -4, "G": -2, "A": 0, "B": 2}
    octave = int(name[-1])
    return 440.0 * 2 ** ((names[name[0]] + 12 * (octave - 4)) / 12)


def theme():
    click = [0.9 if i < 20 else 0.0 for i in range(int(0.05 * RATE))]
    melody = ["E4", "G4", "A4", "G4", "E4", "D4", "C4", "D4", "E4", "G4", "E4", "C4"]
    bass = ["C3", "A2", "F2", "G2"]
    beat = 0.245
    body = [0.0] * int(len(melody) * beat * RATE)
    for n, name in enumerate(melody):
        start = int(n * beat * RATE)
        for i, s in enumerate(tone(note(name), beat, 0.22)):
            body[start + i] += s
    for n, name in enumerate(bass):
        start = int(n * 3 * beat * RATE)
        for i, s in enumerate(tone(note(name), 3 * beat, 0.18, (1.0, 0.5))):
            if start + i < len(body):
                body[start + i] += s
    return click + body


def hit(rng):
    length = int(0.25 * RATE)
    out = []
    for i in range(length):
        t = i / RATE
        thump = math.sin(2 * math.pi * (120 - 200 * t) * t) * math.exp(-t * 18)
        noise = rng.uniform(-1, 1) * math.exp(-t * 60)
        out.append(0.7 * thump + 0.35 * noise)
    return out


def pickup():
    out = []
    for name in ("E5", "G5", "C6"):
        out += tone(note(name), 0.1, 0.3, (1.0, 0.2))
    return out


def step(rng):
    length = int(0.12 * RATE)
    out = []
    low = 0.0
    for i in range(length):
        t = i / RATE
        low += 0.25 * (rng.uniform(-1, 1) - low)
        out.append(0.8 * low * math.exp(-t * 35) * min(1.0, t / 0.004))
    return out


def main():
    folder = sys.argv[1] if len(sys.argv) > 1 else os.path.join("Data", "Banks", "Sounds")
    os.makedirs(folder, exist_ok=True)
    rng = random.Random(7)
    write(folder, "Theme.wav", theme())
    write(folder, "Hit.wav", hit(rng))
    write(folder, "Pickup.wav", pickup())
    write(folder, "Step.wav", step(rng))


if __name__ == "__main__":
    main()
