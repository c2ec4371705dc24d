#!/usr/bin/env python3
"""Checks JSON listings written by cuedump --json.

    check_json.py FILE...

Each file must be strict UTF-8 and one JSON document without duplicate keys,
and the listing must hang together: every field present with its type, the
phrases numbered in order, each name the text form of its bytes, the
commands of a phrase back to back from its address, the played and the
never-played bytes adding up to the phrase's length, and the phrase's
duration the sum of what its commands play. Prints one line per fault;
exit status 1 when there is any.
"""
import codecs
import json
import sys

# A byte outside valid UTF-8 stands as the code point of its value.
codecs.register_error("byte_code_points", lambda e: ("".join(chr(b) for b in e.object[e.start:e.end]), e.end))

DOCUMENT = {"file": str, "format": str, "address_width": int, "image_size": int, "data_size": int,
            "address_table_bytes": int, "warnings": list, "phrases": list}
PHRASE = {"index": int, "name": str, "name_hex": str, "address": int, "bytes": int, "duration_ms": (int, float),
          "stopped": bool, "commands": list, "never_played": list}
ITEM = {"address": int, "bytes": int, "hex": str, "name": str}


class Fault(Exception):
    pass


def unique_keys(pairs):
    keys = [key for key, _ in pairs]
    if len(keys) != len(set(keys)):
        raise Fault("duplicate key in an object")
    return dict(pairs)


def expect_fields(record, fields, where):
    for key, kind in fields.items():
        if key not in record:
            raise Fault(f"{where}: no {key}")
        if not isinstance(record[key], kind) or (kind is int and isinstance(record[key], bool)):
            raise Fault(f"{where}: {key} is {record[key]!r}")


def check_items(items, at, data, where):
    """Checks commands that follow each other from `at`; returns where they end and what they play (ms)."""
    played = 0.0
    duration = 0
    for item in items:
        expect_fields(item, ITEM, where)
        if item["address"] != at or item["bytes"] <= 0:
            raise Fault(f"{where}: a command at {item['address']} of {item['bytes']} bytes, expected at {at}")
        if bytes.fromhex(item["hex"]) != data[at:at + min(item["bytes"], 4)]:
            raise Fault(f"{where}: the bytes at {at} are not {item['hex']}")
        at += item["bytes"]
        if "samples" in item:  # a PCM run or ADPCM data
            played += item["samples"] / 8
            if item["duration_ms"] != item["samples"] / 8:
                raise Fault(f"{where}: {item['samples']} samples do not play {item['duration_ms']} ms")
        elif item["name"] == "playPCM":  # one word (-v)
            played += 1 / 8
        elif item["name"] == "reset":
            duration = 0
        elif item["name"] == "setduration":
            duration = item["operands"][0]
        elif item["name"] == "playtone":
            played += duration
            tone = item["operands"][0]
            if (item["note"] is None) != (tone == 0) or (tone and abs(item["note"]["hz"] * 4.096 - tone) > 1e-6):
                raise Fault(f"{where}: tone {tone} has the note {item['note']!r}")
    return at, played


def check_document(document, data):
    expect_fields(document, DOCUMENT, "document")
    if document["format"] not in ("svi", "hex") or document["address_width"] not in (16, 24):
        raise Fault(f"format {document['format']!r}, width {document['address_width']}")
    if data is not None and len(data) != document["data_size"]:
        raise Fault(f"data_size {document['data_size']}, the image has {len(data)} bytes")
    for index, phrase in enumerate(document["phrases"]):
        where = f"phrase {index}"
        expect_fields(phrase, PHRASE, where)
        if phrase["index"] != index:
            raise Fault(f"{where}: index {phrase['index']}")
        if bytes.fromhex(phrase["name_hex"]).decode("utf-8", "byte_code_points") != phrase["name"]:
            raise Fault(f"{where}: the name {phrase['name']!r} is not the text of {phrase['name_hex']}")
        if data is None:
            continue
        start = min(phrase["address"], len(data))
        end, played = check_items(phrase["commands"], start, data, where)
        for rest in phrase["never_played"]:
            if rest["address"] != end:
                raise Fault(f"{where}: a never-played range at {rest['address']}, expected at {end}")
            rest_end, _ = check_items(rest["commands"], end, data, where + " (never played)")
            if rest_end != end + rest["bytes"]:
                raise Fault(f"{where}: the never-played commands end at {rest_end}")
            end = rest_end
        if end != start + phrase["bytes"]:
            raise Fault(f"{where}: its commands end at {end}, not at {start} + {phrase['bytes']}")
        if abs(played - phrase["duration_ms"]) > 1e-9:
            raise Fault(f"{where}: plays {phrase['duration_ms']} ms, its commands {played} ms")


def main(paths):
    faults = 0
    for path in paths:
        # FILE.json may have FILE.bin beside it: the memory bytes (cuedump -b).
        try:
            with open(path[:-5] + ".bin", "rb") as raw:
                data = raw.read()
        except OSError:
            data = None
        try:
            with open(path, "rb") as f:
                text = f.read().decode("utf-8")
            check_document(json.loads(text, object_pairs_hook=unique_keys), data)
        except (Fault, OSError, ValueError, KeyError, TypeError) as fault:
            print(f"{path}: {fault}")
            faults += 1
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
