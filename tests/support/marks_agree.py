#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Reads a layer file and the GPX made of it, each on its own, and prints
where the GPX differs from the layer: its caption, description and time,
and per mark with a valid position, in order, its name, position (within
5e-10 degrees), text and creation time in UTC. Silent, with status 0, when
they agree. Local times are read in the zone of the TZ variable."""

import datetime
import math
import re
import struct
import sys
import time
import xml.etree.ElementTree as ET

GPX = "{http://www.topografix.com/GPX/1/1}"


def unscramble(data):
    """Point texts in a file may be shifted by 5, 6, ... 10, 9, ... 1, 2, ..."""
    out = bytearray()
    offset, rising = 5, True
    for byte in data:
        out.append((byte - offset) % 256)
        if rising:
            offset += 1
            rising = offset != 10
        else:
            offset -= 1
            rising = offset == 1
    return bytes(out)


class Bytes:
    def __init__(self, data):
        self.data, self.at = data, 0

    def take(self, n):
        if n < 0 or self.at + n > len(self.data):
            raise EOFError
        piece = self.data[self.at:self.at + n]
        self.at += n
        return piece

    def number(self, form):
        return struct.unpack("<" + form, self.take(struct.calcsize(form)))[0]

    def text(self):
        return self.take(self.number("I"))

    def short_text(self):
        return self.take(self.number("B"))

    def lines(self):
        block = self.take(self.number("i")).decode("cp1252")
        lines = re.split("\r\n|\r|\n", block) if block else []
        if lines and lines[-1] == "":
            lines.pop()  # a final line break ends the last line
        return lines


def read_layer(data):
    b = Bytes(data)
    layer = {}
    b.short_text()
    version = b.number("H")
    b.short_text()
    b.text()
    layer["created"] = b.number("d")
    if version != 0:
        b.text()
    layer["caption"] = b.text().decode("cp1252")
    layer["description"] = b.lines()
    for _ in range(3):
        b.lines()
    if version != 0:
        b.take(2)
    marks = []
    try:
        for _ in range(b.number("i")):
            b.text()
            scrambled = b.take(1) != b"\0"
            created = b.number("d")
            b.number("d")
            b.text()
            text, caption = b.text(), b.text()
            lat, lon = b.number("d"), b.number("d")
            if version != 0:
                b.take(2)
            if scrambled:
                text, caption = unscramble(text), unscramble(caption)
            marks.append({"name": caption.decode("cp1252"), "desc": text.decode("cp1252"),
                          "lat": lat, "lon": lon, "created": created})
    except EOFError:
        pass  # a mark cut short is none
    layer["marks"] = marks
    return layer


def utc_text(stamp):
    """A local time stamp (days since 1899-12-30) as xsd:dateTime in UTC."""
    days = math.floor(stamp)
    millis = round((stamp - days) * 86400000)
    wall = datetime.datetime(1899, 12, 30) + datetime.timedelta(days=days, milliseconds=millis)
    seconds = int(time.mktime(wall.replace(microsecond=0).timetuple()))
    return datetime.datetime.fromtimestamp(seconds, datetime.timezone.utc).strftime("%Y-%m-%dT%H:%M:%SZ")


def has_position(mark):
    lat, lon = mark["lat"], mark["lon"]
    return math.isfinite(lat) and math.isfinite(lon) and abs(lat) <= 90 and abs(lon) <= 180


def child_text(element, name):
    child = element.find(GPX + name)
    return None if child is None else (child.text or "")


def problems(layer, root):
    found = []
    metadata = root.find(GPX + "metadata")
    expected_meta = {"name": layer["caption"], "time": utc_text(layer["created"]),
                     "desc": "\n".join(layer["description"]) if layer["description"] else None}
    for name, expected in expected_meta.items():
        if child_text(metadata, name) != expected:
            found.append(f"metadata {name}: {child_text(metadata, name)!r}, not {expected!r}")
    marks = [m for m in layer["marks"] if has_position(m)]
    waypoints = root.findall(GPX + "wpt")
    if len(waypoints) != len(marks):
        found.append(f"{len(waypoints)} waypoints, not {len(marks)}")
    for i, (wpt, mark) in enumerate(zip(waypoints, marks)):
        lat, lon = float(wpt.get("lat")), float(wpt.get("lon"))
        lon_off = abs(lon - mark["lon"])
        if abs(lat - mark["lat"]) > 5e-10 or min(lon_off, abs(lon_off - 360)) > 5e-10:
            found.append(f"mark {i}: at {lat} {lon}, not {mark['lat']!r} {mark['lon']!r}")
        expected = {"name": mark["name"], "desc": mark["desc"] or None, "time": utc_text(mark["created"])}
        for name, value in expected.items():
            if child_text(wpt, name) != value:
                found.append(f"mark {i} {name}: {child_text(wpt, name)!r}, not {value!r}")
    return found


def main():
    with open(sys.argv[1], "rb") as f:
        layer = read_layer(f.read())
    found = problems(layer, ET.parse(sys.argv[2]).getroot())
    for line in found:
        print(line)
    return 1 if found else 0


if __name__ == "__main__":
    sys.exit(main())
