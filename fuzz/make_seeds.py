#!/usr/bin/env python3
"""Writes the seed corpora of fuzz/corpus/ from the shipped content and small hand-made cases.

Run from the top of the repository; it rewrites only the seed_* files, so entries that fuzzing
added (crashes found, new coverage kept) stay.
"""
import io
import json
import os
import struct
import zipfile

TOP = os.getcwd()
OUT = os.path.join(TOP, "fuzz", "corpus")


def read(path):
    with open(os.path.join(TOP, path), "rb") as f:
        return f.read()


def put(target, name, data):
    d = os.path.join(OUT, target)
    os.makedirs(d, exist_ok=True)
    if isinstance(data, str):
        data = data.encode()
    with open(os.path.join(d, "seed_" + name), "wb") as f:
        f.write(data)


LEVELS = ["Spring", "Summer", "Autumn", "Winter", "France", "England", "Germany", "Japan"]

# note tracks: the shipped ones, the tests' broken level, and small edge cases
for level in LEVELS:
    put("note_track", level, read(f"content/midi/{level}.txt"))
put("note_track", "broken", read("tests/data/app/broken_level/midi/Broken.txt"))
put("note_track", "small", "96 0 120 4\n0 On ch=1 n=60 v=90\n48 Off ch=1 n=60 v=0\n")
put("note_track", "crlf", "96 0 120 4\r\n0 On ch=1 n=60 v=90\r\n24 On ch=1 n=60 v=0\r\n")
put("note_track", "overlap", "480 0 90 4\n0 On n=60 v=1\n10 On n=60 v=2\n20 Off n=60 v=0\n30 On n=61 v=3\n")

# ground maps: a clock choice, note start steps (one per tile of 96 ticks: 24), then the map
for level in LEVELS:
    m = read(f"content/maps/state_ground{level}.txt")
    put("ground_map", level, bytes([0, 31]) + bytes([4] * 31) + m)
put("ground_map", "broken", bytes([0, 0]) + read("tests/data/app/broken_level/maps/state_groundBroken.txt"))
put("ground_map", "all_tiles", bytes([1, 3, 20, 20, 20]) + "!.JMSCE?é!".encode())

JSON_FILES = ["content/raw/vox_project.txt", "content/raw/vox_builds.txt", "content/raw/app_config.json",
              "content/raw/default_storage_config.json"]
MESSAGES = [
    ("onAdEvent", '{"bannerType":"interstitial","event":"ready"}'),
    ("onAdEvent", '{"bannerType":"interstitial","event":"imp"}'),
    ("onAdEvent", '{"bannerType":"interstitial","event":"closed"}'),
    ("onAdEvent", '{"bannerType":"rewardedVideo","event":"success","data":{"reward":5}}'),
    ("onAdEvent", '{"bannerType":"banner","event":"ready"}'),
    ("onPolicyHandler", '{"event":"ready","type":"gdpr"}'),
    ("onPolicyHandler", '{"event":"error","type":"ccpa"}'),
    ("onPolicyHandler", '{"event":"revoked","type":"register"}'),
    ("onShareHandler", '{"network":"facebook","result":"complete"}'),
    ("onShareHandler", '{"network":"vk","result":"error","errorText":"no network"}'),
    ("onInternetConnection", "true"),
    ("onInternetConnection", "false"),
    ("onCrossClicked", ""),
    ("AdDisabledMessageHandler", "success"),
    ("AdEnabledMessageHandler", "failed"),
    ("onInterstitialLoaded", ""),
    ("onInterstitialFailed", ""),
    ("CheckStatusPolicy", '{"type":"gdpr"}'),
    ("CheckStatusPolicy", '{"type":{"name":"gdpr"}}'),
    ("RandomGenerate", ""),
    ("Send", "x"),
]
RECEIVERS = ["onAdEvent", "onPolicyHandler", "onShareHandler", "onInternetConnection", "onCrossClicked",
             "AdDisabledMessageHandler", "AdEnabledMessageHandler", "onInterstitialLoaded", "onInterstitialFailed",
             "CheckStatusPolicy", "RandomGenerate", "Send"]
for path in JSON_FILES:
    name = os.path.basename(path).replace(".", "_")
    put("vox_json", name, read(path))
    put("json_node", name, read(path))
for i, (method, text) in enumerate(MESSAGES):
    if text.startswith("{"):
        put("vox_json", f"message_{i}", text)
        put("json_node", f"message_{i}", text)
    choice = RECEIVERS.index(method)
    put("native_messages", f"{method}_{i}", bytes([choice]) + text.encode())
    put("native_messages", f"{method}_{i}_posted", bytes([choice | 0x80]) + text.encode())
put("vox_json", "lenient", '{"a" 1,,"b":[1 2 3e5] "c":truex "d":"\\u00e9\\ud83d\\ude00\\/"}')
put("json_node", "numbers", '[0,-0,1e308,-1.5e-7,18446744073709551615,-9223372036854775808,"42"," 2.5",true]')

put("vox_project", "project", b"\x01" + read("content/raw/vox_project.txt"))
put("vox_project", "builds", b"\x00" + read("content/raw/vox_builds.txt"))

put("localization", "loc", b"\x00" + read("content/loc.txt"))
put("localization", "user_loc", b"\x01" + read("content/user_loc.txt"))
for code in ["EN", "RU", "JP"]:
    put("localization", f"plain_{code}", b"\x02" + read(f"content/LanguageLocalization/{code}.txt"))
put("localization", "small", b"\x00" + '<body><Languages><English tag="EN"/><Russian tag="RU"/></Languages>'
    '<Text><Line text="victory"><EN>Victory!</EN><RU>Победа!</RU></Line><Line text="x"/></Text></body>'.encode())

put("package_info", "shipped", '{"size": 5000000, "version": 3, "checksum": 123456789}')
put("package_info", "texts", '{"size": " 2048 ", "version": "+7", "checksum": "4294967295"}')
put("package_info", "wrong", '{"size": true, "version": 2147483648, "checksum": -1}')


def package(files, manifest=True, scenes=("scenes/menu",)):
    buf = io.BytesIO()
    with zipfile.ZipFile(buf, "w", zipfile.ZIP_DEFLATED) as z:
        if manifest:
            z.writestr("manifest.json", json.dumps({"scenes": list(scenes)}))
        for name, data in files:
            z.writestr(name, data)
    return buf.getvalue()


put("package_zip", "level", package([("midi/Broken.txt", read("tests/data/app/broken_level/midi/Broken.txt")),
                                     ("maps/state_groundBroken.txt",
                                      read("tests/data/app/broken_level/maps/state_groundBroken.txt"))]))
put("package_zip", "no_manifest", package([("raw/a.txt", "a")], manifest=False))
put("package_zip", "folders", package([("raw/", ""), ("raw/deep/er/b.txt", "b" * 300)], scenes=("menu", "a/b/c")))
put("package_zip", "traversal", package([("../outside.txt", "x"), ("/abs.txt", "y")]))
put("package_zip", "bad_manifest", package([("raw/a.txt", "a")], scenes=()).replace(b'"scenes"', b'"scenez"'))

put("app_config", "shipped", read("content/raw/app_config.json"))
put("app_config", "partial", '{"acs": {"options": [{"provider": 5}, "x"], "main_acs_domain": 7}}')
put("app_config", "empty", "{}")

put("stored_config", "shipped", read("content/raw/default_storage_config.json"))
put("stored_config", "odd", '{"offers": {"version": 2, "config": {"Interstitial": {"ads_native": {"interval": "x"}},'
    '"Cycles": [["nope"], [], 5], "StartInterstitial": [null, "offer_japan"],'
    '"InterstitialOnSessions": [{"Cycles": 99, "StartInterstitial": -1}, 3],'
    '"InterstitialKeys": {"end_replay": "yes", "new": false}}}}')

for name in ["content/pictures/slider_track.png", "content/Image/checkbox_false.png", "content/pictures/pause.png",
             "content/pictures/tile.png", "content/Image/checkbox_true.png"]:
    put("share_picture", os.path.basename(name), read(name))


def png(width, height, color_type=6, depth=8, interlace=0):
    import zlib
    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xffffffff)
    channels = {0: 1, 2: 3, 3: 1, 4: 2, 6: 4}[color_type]
    row = bytes([0]) + bytes((x * 7) & 0xff for x in range(width * channels * depth // 8))
    body = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, depth, color_type, 0, 0, interlace))
    if color_type == 3:
        body += chunk(b"PLTE", bytes(range(48)))
    return body + chunk(b"IDAT", zlib.compress(row * height)) + chunk(b"IEND", b"")


put("share_picture", "gray16.png", png(3, 2, color_type=0, depth=16))
put("share_picture", "palette.png", png(4, 4, color_type=3, depth=4))
put("share_picture", "interlaced.png", png(9, 9, color_type=2, interlace=1))
put("share_picture", "claims_huge.png", png(1, 1)[:16] + struct.pack(">II", 60000, 60000) + png(1, 1)[24:])


def smf(tracks, fmt=1, division=96):
    out = b"MThd" + struct.pack(">IHHH", 6, fmt, len(tracks), division)
    for t in tracks:
        out += b"MTrk" + struct.pack(">I", len(t)) + t
    return out


EOT = b"\x00\xff\x2f\x00"
tempo = b"\x00\xff\x51\x03\x07\xa1\x20" + b"\x00\xff\x58\x04\x04\x02\x18\x08" + b"\x00\xff\x59\x02\x00\x00" + EOT
melody = (b"\x00\xff\x03\x04Lead" + b"\x00\x90\x3c\x64" + b"\x60\x3c\x00" + b"\x00\x3e\x64" + b"\x60\x80\x3e\x40"
          + b"\x00\xc0\x05" + b"\x00\xf0\x03\x01\x02\xf7" + b"\x81\x00\x90\x40\x64" + EOT)
drums = b"\x00\x99\x24\x64" + b"\x30\x89\x24\x00" + EOT
put("midi_file", "format1.mid", smf([tempo, melody, drums]))
put("midi_file", "format0.mid", smf([melody], fmt=0))
put("midi_file", "smpte.mid", smf([melody], fmt=0, division=0xE728))
put("midi_file", "unended.mid", smf([b"\x00\x90\x3c\x64\x00\x3c\x50" + EOT]))

for i, (current, offset) in enumerate([("2019-03-01T10:00-05:00", "-05:00:00"), ("2026-12-26T05:30:15.250Z", "+00:00"),
                                       ("2024-02-29 23:59:59+0130", "+01:30"), ("2019-13-01T10:00", "+00:00")]):
    put("world_clock", f"answer_{i}", json.dumps({
        "$id": "1", "currentDateTime": current, "utcOffset": offset, "isDayLightSavingsTime": False,
        "dayOfTheWeek": "Friday", "timeZoneName": "UTC", "currentFileTime": 131959692000000000,
        "ordinalDate": "2019-60", "serviceResponse": None}))
put("world_clock", "not_object", "[1,2]")

# cross-promotion settings: a byte of which option assets the reader has (1 video, 2 timer,
# 4 cross), then the stored configuration
def promo(settings, which=7):
    return bytes([which]) + json.dumps({"offers": {"config": {"CrossPromoSettings": settings}}}).encode()


put("cross_promo", "shipped", bytes([7]) + read("content/raw/default_storage_config.json"))
put("cross_promo", "market", promo({"timer_options": {"position": "bottom_right", "interval": 7.9},
                                    "cross_options": {"position": "bottom_left", "type": "market"}}))
put("cross_promo", "unknown_position", promo({"video_options": {"time_next_video": 12.6, "type": "special"},
                                              "timer_options": {"position": "middle", "interval": 3},
                                              "cross_options": {"type": "market"}}))
put("cross_promo", "lenient", promo({"video_options": {"time_next_video": " 42", "type": 5},
                                     "timer_options": {"interval": -1e30, "position": "random"},
                                     "cross_options": {"position": None, "type": "offer"}}, which=5))
put("cross_promo", "not_object", promo([1, {"video_options": {}}]))
