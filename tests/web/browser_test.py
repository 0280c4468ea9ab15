#!/usr/bin/env python3
"""The browser tests: the browser build (build-web/site) served by tools/web_serve.py and played
in headless Chromium (tools/web_browser.py), each case in a fresh browser profile.

    tests/web/browser_test.py [--site build-web/site] [CASE ...]   # all cases, or the named ones
    tests/web/browser_test.py --list
    tests/web/browser_test.py --measure [--repeats N] [--native build-release/bench/bench_gameplay]
                                            # first frame and game logic per frame, for the README

A scripted case opens the page with a scenario in its address and reads the runner's last line
from the page's title once the run has ended.
"""
import argparse
import os
import struct
import subprocess
import sys
import time
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))
PROJECT = os.path.dirname(os.path.dirname(HERE))
sys.path.insert(0, os.path.join(PROJECT, "tools"))
import web_browser  # noqa: E402

RUN_ENDED = web_browser.RUN_ENDED


# --- pictures ---
def png_pixels(data):
    """(width, height, rows of RGB(A) bytes) of an 8-bit, non-interlaced PNG."""
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        raise ValueError("not a PNG")
    at, idat, width = 8, b"", 0
    while at < len(data):
        length, kind = struct.unpack(">I4s", data[at:at + 8])
        body = data[at + 8:at + 8 + length]
        if kind == b"IHDR":
            width, height, depth, colour, _, _, interlace = struct.unpack(">IIBBBBB", body)
            if depth != 8 or interlace or colour not in (2, 6):
                raise ValueError("PNG form not handled: depth %d colour %d" % (depth, colour))
            channels = 3 if colour == 2 else 4
        elif kind == b"IDAT":
            idat += body
        at += 12 + length
    raw = zlib.decompress(idat)
    stride = width * channels
    rows, previous, pos = [], bytearray(stride), 0
    for _ in range(height):
        kind, line = raw[pos], bytearray(raw[pos + 1:pos + 1 + stride])
        pos += 1 + stride
        for i in range(stride):
            a = line[i - channels] if i >= channels else 0
            b = previous[i]
            c = previous[i - channels] if i >= channels else 0
            if kind == 1:
                line[i] = (line[i] + a) & 255
            elif kind == 2:
                line[i] = (line[i] + b) & 255
            elif kind == 3:
                line[i] = (line[i] + (a + b) // 2) & 255
            elif kind == 4:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                line[i] = (line[i] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 255
        rows.append(bytes(line))
        previous = line
    return width, height, channels, rows


def picture_problem(png):
    """Why the picture is not a drawn scene (blank, one colour, no detail), or None."""
    width, height, channels, rows = png_pixels(png)
    if width < 100 or height < 100:
        return "only %dx%d" % (width, height)
    counts = {}
    for y in range(0, height, 4):
        row = rows[y]
        for x in range(0, width, 4):
            p = row[x * channels:x * channels + 3]
            counts[p] = counts.get(p, 0) + 1
    samples = sum(counts.values())
    top = max(counts.values())
    if len(counts) < 64:
        return "only %d colours" % len(counts)
    if top > 0.6 * samples:
        return "one colour covers %d%% of it" % (100 * top // samples)
    return None


# --- the cases ---
def scripted(script, title, extra="", before=None, then=None, check=None, flags=()):
    return {"script": script, "title": title, "extra": extra, "before": before, "then": then,
            "check": check, "flags": flags}


def hide_and_show_when_asked(page):
    """Plays the phone's home button: hides the page when the script waits for that, then
    brings it back; once for each wait (the page may still say it waits while it comes back)."""
    waiting, number = page.evaluate(
        "globalThis.shoeRunner ? [shoeRunner.waitingFor || '', shoeRunner.waits || 0] : ['', 0]")
    served = page.__dict__.setdefault("served_waits", set())
    if not waiting or number in served:
        return
    served.add(number)
    if waiting == "hidden":
        page.hide()
        time.sleep(0.3)
    page.show()


def check_mid_run_picture(page):
    shot = page.evaluate("shoeRunner.shots && shoeRunner.shots['mid-run']")
    if not shot:
        return "the page kept no picture named mid-run"
    import base64
    png = base64.b64decode(shot.split(",", 1)[1])
    with open(os.path.join(OUT, "mid-run.png"), "wb") as f:
        f.write(png)
    problem = picture_problem(png)
    return problem and "the mid-run picture (%s/mid-run.png) is not a scene: %s" % (OUT, problem)


class Finger:
    """A person's pointer on the page: the first touch, or the mouse's left button."""

    def __init__(self, page, device):
        self.page, self.touch = page, device == "touch"

    def down(self, x, y):
        if self.touch:
            self.page.touch("touchStart", x, y)
        else:
            self.page.mouse("mouseMoved", x, y)
            self.page.mouse("mousePressed", x, y)

    def move(self, x, y):
        self.page.touch("touchMove", x, y) if self.touch else self.page.mouse("mouseMoved", x, y)

    def up(self, x, y):
        self.page.touch("touchEnd", x, y) if self.touch else self.page.mouse("mouseReleased", x, y)

    def tap(self, x, y):
        self.down(x, y)
        self.up(x, y)


def open_menu_without_ads(base, browser, phone=False):
    """A page at the menu, on a store that keeps ads away and is past the first launch; with
    `phone`, on a 390 x 844 phone's screen at three device pixels to the CSS pixel."""
    page = browser.new_page()
    if phone:
        page.call("Emulation.setDeviceMetricsOverride",
                  {"width": 390, "height": 844, "deviceScaleFactor": 3, "mobile": True})
        page.call("Emulation.setTouchEmulationEnabled", {"enabled": True})
    page.navigate(base + "/?seed=11&mute")
    if not page.wait_for("globalThis.shoeRunner && shoeRunner.firstFrameMs", 30):
        return None, "no first frame"
    page.evaluate("localStorage.setItem('shoe-runner/RemoveAds', 'int:1')")
    page.navigate(base + "/?seed=11&mute")
    if not page.wait_for("globalThis.shoeRunner && shoeRunner.firstFrameMs", 30):
        return None, "no first frame after the reload"
    page.evaluate("shoeRunner.noteFrames = true")
    return page, None


def text_centre(page, text, timeout):
    found = page.wait_for(
        "(shoeRunner.frame && shoeRunner.frame.texts || []).find(t => t[1] === %r) || null"
        % text, timeout)
    return found and ((found[2] + found[4]) / 2, (found[3] + found[5]) / 2)


def check_interstitial_card(page):
    """The card on screen is noted with its unit's tier, and names neither to the player."""
    shown = page.evaluate("shoeRunner.shotAds && shoeRunner.shotAds['interstitial']")
    if not shown:
        return "the page kept no ads with the picture named interstitial"
    cards = [l for l in shown["lines"] if l.startswith("fullscreen interstitial ")]
    if not cards:
        return "no interstitial card on the screen: %r" % shown["lines"]
    fields = dict(f.split("=", 1) for f in cards[0].split() if "=" in f)
    if fields.get("tier") != "high":
        return "the card's note names tier %r for the High unit: %r" % (fields.get("tier"), cards[0])
    if not shown["texts"]:
        return "the card shows no text at all"
    told = [t for t in shown["texts"]
            if fields.get("unit", "?") in t or any(w in t.lower() for w in ("high", "ecpm", "tier"))]
    if told:
        return "the player reads the tier or the unit on the card: %r" % told
    return None


def person_plays_with_mouse_and_touch(base):
    """No script: a person's mouse presses PLAY in the menu, a touch taps to start and a touch
    drag crosses the screen, through the page's own event handling."""
    with web_browser.Browser() as browser:
        page, problem = open_menu_without_ads(base, browser)
        if problem:
            return problem

        def text_rect(text, timeout):
            return text_centre(page, text, timeout)

        play = text_rect("PLAY", 15)
        if not play:
            return "the menu shows no PLAY: %r" % page.evaluate("shoeRunner.frame")
        page.mouse("mousePressed", *play)
        page.mouse("mouseReleased", *play)
        if not page.wait_for("shoeRunner.frame.scene === 'GamePlay'", 20):
            return "the mouse's press on PLAY did not lead to GamePlay (scene %r)" % (
                page.evaluate("shoeRunner.frame.scene"))
        if not text_rect("LEVEL 1", 10):
            return "no LEVEL 1 in GamePlay"
        width, height = page.viewport()
        page.touch("touchStart", width / 2, height / 2)
        page.touch("touchEnd", width / 2, height / 2)
        if not text_rect("10$", 10):
            return "the tap did not start the run (no counter on screen)"
        # A drag across the screen: the world's pointer follows it from edge to edge, held.
        xs = []
        page.touch("touchStart", width * 0.1, height * 0.6)
        for i in range(1, 11):
            page.touch("touchMove", width * (0.1 + 0.08 * i), height * 0.6)
            time.sleep(0.05)
            # Waits are generous: a software-drawn page on a busy machine may take seconds a frame.
            pointer = page.wait_for("shoeRunner.frame.pointer[2] && shoeRunner.frame.pointer", 15)
            if not pointer:
                return "the held touch did not reach the world as a held pointer"
            xs.append(pointer[0])
        page.touch("touchEnd", width * 0.9, height * 0.6)
        if not page.wait_for("!shoeRunner.frame.pointer[2]", 15):
            return "the touch's end did not let the pointer go"
        if min(xs) > 1080 * 0.3 or max(xs) < 1080 * 0.7 or xs != sorted(xs):
            return "the drag did not cross the screen: pointer x %r of 1080" % xs
    return None


def next_frames(page, n=2):
    """Waits until the page has drawn n more frames."""
    now = page.evaluate("shoeRunner.frame.frames")
    page.wait_for("shoeRunner.frame.frames >= %d" % (now + n), 5, every=0.005)


def swipe(finger, page, y, xs, moves=3):
    """One touch from xs[0] through each of xs in turn (CSS pixels), in even moves, then up. The
    press reaches a frame of its own, before the finger moves, and the last move one too."""
    finger.down(xs[0], y)
    next_frames(page)
    for x0, x1 in zip(xs, xs[1:]):
        for i in range(1, moves + 1):
            finger.move(x0 + (x1 - x0) * i / moves, y)
    next_frames(page)
    finger.up(xs[-1], y)


def person_wins_a_level(device, base, phone=False):
    """A person plays level 1 from the menu to the win panel with only the mouse, or only
    touches: presses PLAY, taps to start, and drags toward the lane the page says is the safe
    one (the bot's plan, read from shoeRunner.frame.runner), lifting the finger and putting
    it down again at the screen's edge as a person does. In every frame from the start to the
    finish the runner is wholly in the picture (shoeRunner.frame.framing)."""
    with web_browser.Browser() as browser:
        page, problem = open_menu_without_ads(base, browser, phone)
        if problem:
            return problem
        return win_level_one(page, device)


def win_level_one(page, device):
    """From the menu to level 1's win panel, as a person steers (person_wins_a_level)."""
    finger = Finger(page, device)
    play = text_centre(page, "PLAY", 15)
    if not play:
        return "the menu shows no PLAY"
    finger.tap(*play)
    if not text_centre(page, "LEVEL 1", 20):
        return "PLAY did not lead to level 1 (scene %r)" % page.evaluate("shoeRunner.frame.scene")
    width, height = page.viewport()
    finger.tap(width / 2, height / 2)
    if not page.wait_for("shoeRunner.frame.runner", 10):
        return "the tap did not start the run"
    area = page.evaluate("shoeRunner.frame.area")
    css_per_pixel = area[2] / 1080.0  # the game's screen is 1080 pixels wide
    left, right = area[0] + 0.05 * area[2], area[0] + 0.95 * area[2]
    y = area[1] + 0.6 * area[3]
    x = area[0] + area[2] / 2
    finger.down(x, y)
    seen, steered = -1, 0
    deadline = time.monotonic() + 150
    while time.monotonic() < deadline:
        frame = page.evaluate("shoeRunner.frame")
        texts = [t[1] for t in frame["texts"]]
        if "LEVEL COMPLETE!" in texts:
            break
        if "YOU LOST" in texts:
            return "the run was lost (%s steps of the %s; runner at %r)" % (
                steered, device, frame.get("runner"))
        runner = frame.get("runner")
        if not runner or frame["frames"] == seen:
            time.sleep(0.01)
            continue
        seen = frame["frames"]
        gap = runner["aim"] - runner["x"]
        if abs(gap) < 0.05 or runner["unitsPerPixel"] <= 0:
            continue
        step = max(-120.0, min(120.0, gap / runner["unitsPerPixel"])) * css_per_pixel
        if not left <= x + step <= right:
            # The edge of the screen: lift, and put the finger down on the other side.
            finger.up(x, y)
            x = left + 0.1 * area[2] if step > 0 else right - 0.1 * area[2]
            finger.down(x, y)
            continue
        x += step
        finger.move(x, y)
        steered += 1
    else:
        return "no win panel within 150 s (scene %r, texts %r)" % (
            page.evaluate("shoeRunner.frame.scene"),
            [t[1] for t in page.evaluate("shoeRunner.frame.texts")])
    finger.up(x, y)
    if not text_centre(page, "NEXT", 5):
        return "the win panel shows no NEXT"
    heard = page.wait_for(
        "(shoeRunner.frame.sounds || []).includes('win') && shoeRunner.frame.sounds", 5)
    if not heard or "finish" not in heard or not any(s.startswith("door_") for s in heard):
        return "the level was not heard: doors, the finish and the win panel (%r)" % heard
    framing = page.evaluate("shoeRunner.frame.framing")
    if not framing or framing["framed"] < 100:
        return "the page counted too few frames of the run: %r" % framing
    # The lanes of level 1 lie about a unit either side of the centre line.
    if framing["reach"][1] - framing["reach"][0] < 1.5:
        return "the runner kept to x %r over the level: the %s did not steer" % (
            framing["reach"], device)
    if framing["outside"]:
        return "the runner was not wholly in the picture in %d of %d frames (the first: %r)" % (
            framing["outside"], framing["framed"], framing["firstOutside"])
    return None


def speaker_mute_kept_across_reload(base):
    """The speaker in the corner mutes the page's sound with a tap; the page reloaded starts
    muted; a second tap brings the sound back. The tap is the speaker's, not the game's."""
    with web_browser.Browser() as browser:
        page = browser.new_page()

        def open_page():
            page.navigate(base + "/?seed=11")
            if not page.wait_for("globalThis.shoeRunner && shoeRunner.firstFrameMs", 30):
                return None
            page.evaluate("shoeRunner.noteFrames = true")
            return page.wait_for(
                "shoeRunner.frame && shoeRunner.frame.speaker.rect[2] > 0 && shoeRunner.frame", 10)

        def tap_speaker(frame):
            x, y, w, h = frame["speaker"]["rect"]
            page.mouse("mousePressed", x + w / 2, y + h / 2)
            page.mouse("mouseReleased", x + w / 2, y + h / 2)

        frame = open_page()
        if not frame:
            return "no speaker on the first page"
        if frame["speaker"]["muted"]:
            return "a new page starts muted"
        tap_speaker(frame)
        if not page.wait_for("shoeRunner.frame.speaker.muted", 5):
            return "the tap on the speaker did not mute"
        if page.evaluate("shoeRunner.frame.scene") != "Boot":
            return "the tap on the speaker reached the menu (scene %r)" % (
                page.evaluate("shoeRunner.frame.scene"))
        frame = open_page()
        if not frame:
            return "no speaker after the reload"
        if not frame["speaker"]["muted"]:
            return "the reloaded page forgot the mute (store %r)" % page.evaluate(
                "localStorage.getItem('shoe-runner/sound_muted')")
        tap_speaker(frame)
        if not page.wait_for("shoeRunner.frame.speaker.muted === false", 5):
            return "the second tap did not bring the sound back"
        if page.evaluate("localStorage.getItem('shoe-runner/sound_muted')") != "int:0":
            return "the unmute was not kept: %r" % page.evaluate(
                "localStorage.getItem('shoe-runner/sound_muted')")
    return None


def person_swipes_edge_to_edge_on_a_phone(base):
    """On a 390 x 844 phone's page at 3x, a person taps to start and swipes from the left edge of
    the screen to the right and back, again and again until the run ends: the runner crosses
    the track to its edge and is wholly in the picture in every frame."""
    with web_browser.Browser() as browser:
        page, problem = open_menu_without_ads(base, browser, phone=True)
        if problem:
            return problem
        finger = Finger(page, "touch")
        play = text_centre(page, "PLAY", 15)
        if not play:
            return "the menu shows no PLAY"
        finger.tap(*play)
        if not text_centre(page, "LEVEL 1", 20):
            return "PLAY did not lead to level 1"
        width, height = page.viewport()
        finger.tap(width / 2, height / 2)
        if not page.wait_for("shoeRunner.frame.runner", 10):
            return "the tap did not start the run"
        area = page.evaluate("shoeRunner.frame.area")
        left, right = area[0] + 0.05 * area[2], area[0] + 0.95 * area[2]
        y = area[1] + 0.6 * area[3]
        deadline = time.monotonic() + 150
        while page.evaluate("shoeRunner.frame.runner") and time.monotonic() < deadline:
            swipe(finger, page, y, (left, right, left))
        framing = page.evaluate("shoeRunner.frame.framing")
        if not framing or framing["framed"] < 10:
            return "the page counted too few frames of the run: %r" % framing
        # Across the track to its edge at least (a loaded machine may end the run at the first
        # pair of doors before the swipe back comes).
        least, most = framing["reach"]
        if most - least < 10.5 or max(-least, most) < 10.5:
            return "the swipes did not take the runner across to an edge of the track (x %r)" % (
                framing["reach"],)
        if framing["outside"]:
            return "the runner was not wholly in the picture in %d of %d frames (the first: %r)" % (
                framing["outside"], framing["framed"], framing["firstOutside"])
    return None


def project_version():
    """The version declared in the top CMakeLists.txt."""
    import re
    with open(os.path.join(PROJECT, "CMakeLists.txt")) as f:
        return re.search(r"project\(\w+ VERSION ([0-9.]+)", f.read()).group(1)


def about_names_the_version(base):
    """?about shows the project's version and starts no game."""
    with web_browser.Browser() as browser:
        page = browser.new_page()
        page.navigate(base + "/?about")
        want = "Shoe Runner " + project_version()
        if not page.wait_for("document.title === %r" % want, 10):
            return "title %r, expected %r" % (page.evaluate("document.title"), want)
        text = page.evaluate("document.getElementById('message').textContent")
        if "Version " + project_version() not in text:
            return "the about text %r names no version %s" % (text, project_version())
        time.sleep(0.5)
        if page.evaluate("!!globalThis.Module"):
            return "?about started the game"
    return None


SAVED_PROGRESS = """
    localStorage.clear();
    localStorage.setItem('shoe-runner/firsttime_genaral', 'int:0');
    localStorage.setItem('shoe-runner/level_general', 'int:5');
    localStorage.setItem('shoe-runner/coin', 'int:1450');
    localStorage.setItem('shoe-runner/RemoveAds', 'int:1');
"""
FILL_STORAGE = """(() => {""" + SAVED_PROGRESS + """
    let n = 0;
    for (const size of [1 << 20, 1 << 10, 1]) {
        const filler = 'x'.repeat(size);
        try { for (;;) localStorage.setItem('filler' + n++, filler); } catch (e) {}
    }
    try { localStorage.setItem('one-more', 'x'); return 'not full'; } catch (e) { return 'full'; }
})()"""
DAMAGE_MARKER = """(() => {""" + SAVED_PROGRESS + """
    localStorage.setItem('shoe-runner/firsttime_genaral', 'int:0x');
    return 'damaged';
})()"""


def visit_on_saved_progress(base, prepare, expect_prepared, console_says):
    """Progress saved in the site's storage, then `prepare` (JavaScript) done to the storage: the
    next visit plays on that progress (tests/web/saved_progress.scn) and the console says
    `console_says`."""
    with web_browser.Browser() as browser:
        page = browser.new_page()
        page.navigate(base + "/?mute")
        if not page.wait_for("globalThis.shoeRunner && shoeRunner.firstFrameMs", 30):
            return "no first frame"
        prepared = page.evaluate(prepare)
        if prepared != expect_prepared:
            return "the storage was not prepared: %r" % prepared
        url = base + "/?script=tests/web/saved_progress.scn&fast&store=page"
        page.navigate(url)
        if not page.wait_for(RUN_ENDED, 120):
            return "%s: the run did not end\n  %s" % (url, "\n  ".join(page.console()[-15:]))
        got = page.evaluate("document.title")
        print("  %s -> %s" % (url, got))
        if not got.startswith("ok "):
            return "%s: title %r\n  %s" % (url, got, "\n  ".join(page.console()[-15:]))
        if not any(console_says in line for line in page.console()):
            return "the console does not say %r: %r" % (console_says, page.console()[-15:])
    return None


CASES = {
    "level_won_from_menu": scripted("tests/scenarios/level/win_next.scn", "ok "),
    "lost_run_revived": scripted("tests/scenarios/level/revive.scn", "ok "),
    "interstitial_shown_and_closed": scripted("tests/scenarios/ads/interstitial_close.scn", "ok "),
    "appopen_after_page_hidden": scripted("tests/web/appopen_after_hidden.scn", "ok ",
                                          before=hide_and_show_when_asked),
    "progress_kept_across_reload": scripted(
        "tests/web/progress_first_visit.scn", "ok ", extra="&store=page",
        then=("tests/web/progress_after_reload.scn", "ok ")),
    "interstitial_card_names_its_tier_in_notes_only": scripted(
        "tests/web/interstitial_card.scn", "ok ", check=check_interstitial_card),
    "mid_run_screenshot": scripted("tests/web/run_screenshot.scn", "ok ",
                                   check=check_mid_run_picture),
    "failure_reaches_title": scripted("tests/web/reports_a_failure.scn",
                                      "FAIL tests/web/reports_a_failure.scn:4: "),
    "missing_script_reaches_title": scripted("tests/web/no_such_file.scn",
                                             "error: tests/web/no_such_file.scn: cannot read"),
    "path_outside_project_refused": scripted("../README.md", "error: script=../README.md: "),
    "full_storage_keeps_progress": {"run": lambda base: visit_on_saved_progress(
        base, FILL_STORAGE, "full", "refuses to keep anything")},
    "damaged_first_launch_marker_keeps_progress": {"run": lambda base: visit_on_saved_progress(
        base, DAMAGE_MARKER, "damaged", "shoe-runner/firsttime_genaral")},
    "person_plays_with_mouse_and_touch": {"run": person_plays_with_mouse_and_touch},
    "person_wins_a_level_by_touch": {"run": lambda base: person_wins_a_level("touch", base)},
    "person_wins_a_level_by_mouse": {"run": lambda base: person_wins_a_level("mouse", base)},
    "speaker_mute_kept_across_reload": {"run": speaker_mute_kept_across_reload},
    "about_names_the_version": {"run": about_names_the_version},
    "person_wins_a_level_on_a_phone": {
        "run": lambda base: person_wins_a_level("touch", base, phone=True)},
    "person_swipes_edge_to_edge_on_a_phone": {"run": person_swipes_edge_to_edge_on_a_phone},
    "no_webgl2_says_so": scripted("tests/scenarios/level/win_next.scn",
                                  "error: this browser offers no WebGL 2",
                                  flags=("--disable-webgl2",)),
}


def scenario_cases():
    """Every scenario file of tests/scenarios/, played in the page as the headless runner plays
    it (scenario.<folder>.<name>, as its native test is named): the same seed must play the same
    game in both."""
    root = os.path.join(PROJECT, "tests", "scenarios")
    cases = {}
    for folder, _, files in sorted(os.walk(root)):
        for name in sorted(f for f in files if f.endswith(".scn")):
            path = os.path.join(folder, name)
            stem = os.path.relpath(path, root)[:-len(".scn")]
            script = os.path.relpath(path, PROJECT)
            title = "ok "
            # The page has no threads: a script that asks for the network's threads must say so
            # at that line rather than hang or pass on answers delivered otherwise.
            with open(path, encoding="utf-8") as f:
                for number, line in enumerate(f, 1):
                    if line.split() == ["ads", "delivery", "thread"]:
                        title = "FAIL %s:%d: ads delivery thread: this build has no threads" % (
                            script, number)
                        break
            cases["scenario." + stem.replace(os.sep, ".")] = scripted(script, title)
    return cases


CASES.update(scenario_cases())
OUT = os.environ.get("SHOE_RUNNER_WEB_TEST_OUT", "/tmp")


# --- the bundle, served by nginx (tools/serve_dist.py) ---
def first_visit(page, base):
    """The bundle's first visit: the menu drawn and the service worker in control, with every
    file of the version in its cache."""
    page.navigate(base + "/?seed=11&mute")
    if not page.wait_for("globalThis.shoeRunner && shoeRunner.firstFrameMs", 30):
        return "no first frame"
    if not page.wait_for("!!navigator.serviceWorker.controller", 30):
        return "no service worker took control of the page"
    return None


def bundle_plays_offline(server):
    """Loaded once from nginx, then with nginx stopped and the browser offline, the page comes
    back from its service worker and a person wins level 1 with the mouse."""
    with web_browser.Browser() as browser:
        page = browser.new_page()
        problem = first_visit(page, server.base)
        if problem:
            return problem
        page.evaluate("localStorage.setItem('shoe-runner/RemoveAds', 'int:1')")
        server.close()
        page.call("Network.enable")
        page.call("Network.emulateNetworkConditions", {"offline": True, "latency": 0,
                                                       "downloadThroughput": -1,
                                                       "uploadThroughput": -1})
        # A mark on the page before, so that only the reloaded page's first frame counts.
        page.evaluate("globalThis.beforeReload = true")
        page.navigate(server.base + "/?seed=11&mute")
        if not page.wait_for("!globalThis.beforeReload && globalThis.shoeRunner && "
                             "shoeRunner.firstFrameMs", 30):
            return "offline, the reloaded page drew no frame (title %r)" % page.evaluate(
                "document.title")
        page.evaluate("shoeRunner.noteFrames = true")
        return win_level_one(page, "mouse")


def bundle_installable(server):
    """Chromium reads the manifest without errors and finds nothing that stops installing."""
    with web_browser.Browser() as browser:
        page = browser.new_page()
        problem = first_visit(page, server.base)
        if problem:
            return problem
        manifest = page.call("Page.getAppManifest")
        if manifest.get("errors"):
            return "the manifest has errors: %r" % manifest["errors"]
        if not manifest.get("url", "").endswith("/manifest.webmanifest"):
            return "the page names no manifest: %r" % manifest
        errors = page.call("Page.getInstallabilityErrors")["installabilityErrors"]
        if errors:
            return "not installable: %r" % errors
    return None


def bundle_headers(server):
    """What nginx sends for each kind of file: compression by what the browser accepts, the
    types, caching for ever only for hashed names, the security headers on everything."""
    import re
    import urllib.request
    folder = server.bundle
    names = os.listdir(folder)
    module = next(n for n in names if re.fullmatch(r"shoe-runner\.[0-9a-f]{12}\.wasm", n))
    script = next(n for n in names if re.fullmatch(r"shoe-runner\.[0-9a-f]{12}\.js", n))
    never = "public, max-age=31536000, immutable"
    rows = [  # path, Accept-Encoding, Content-Type, Content-Encoding, Cache-Control
        ("/", "br, gzip", "text/html; charset=utf-8", "br", "no-cache"),
        ("/", "gzip", "text/html; charset=utf-8", "gzip", "no-cache"),
        ("/", "", "text/html; charset=utf-8", None, "no-cache"),
        ("/" + module, "br, gzip", "application/wasm", "br", never),
        ("/" + module, "gzip", "application/wasm", "gzip", never),
        ("/" + script, "br", "application/javascript; charset=utf-8", "br", never),
        ("/sw.js", "br", "application/javascript; charset=utf-8", "br", "no-cache"),
        ("/manifest.webmanifest", "br", "application/manifest+json; charset=utf-8", "br",
         "no-cache"),
        ("/icon-512.png", "br", "image/png", None, "no-cache"),
        ("/favicon.ico", "br", "image/x-icon", None, "no-cache"),
    ]
    problems = []
    for path, accept, kind, encoding, cache in rows:
        request = urllib.request.Request(server.base + path, headers={"Accept-Encoding": accept})
        with urllib.request.urlopen(request, timeout=10) as r:
            h = r.headers
            got = (h.get("Content-Type"), h.get("Content-Encoding"), h.get("Cache-Control"))
            if got != (kind, encoding, cache):
                problems.append("%s (%s): %r, expected %r" % (path, accept or "identity", got,
                                                              (kind, encoding, cache)))
            csp = h.get("Content-Security-Policy", "")
            if "'wasm-unsafe-eval'" not in csp or "'unsafe-eval'" in csp.replace(
                    "'wasm-unsafe-eval'", "") or "'unsafe-inline'" in csp:
                problems.append("%s: Content-Security-Policy %r" % (path, csp))
            for name in ("X-Content-Type-Options", "Referrer-Policy", "Permissions-Policy"):
                if not h.get(name):
                    problems.append("%s: no %s" % (path, name))
    return "; ".join(problems) or None


BUNDLE_CASES = {
    "bundle_headers": bundle_headers,
    "bundle_plays_offline": bundle_plays_offline,
    "bundle_installable": bundle_installable,
}


def run_scripted(base, name, case, timeout=240):
    with web_browser.Browser(extra_flags=case["flags"]) as browser:
        page = browser.new_page()
        steps = [(case["script"], case["title"])]
        if case["then"]:
            steps.append(case["then"])
        for i, (script, title) in enumerate(steps):
            url = "%s/?script=%s&fast%s" % (base, script, case["extra"])
            page.navigate(url)
            poll = (lambda: case["before"](page)) if case["before"] else None
            result = page.wait_for(RUN_ENDED, timeout, on_poll=poll)
            got = page.evaluate("document.title")
            if not result:
                return "%s: the run did not end within %d s (title %r)\n  %s" % (
                    url, timeout, got, "\n  ".join(page.console()[-15:]))
            if not got.startswith(title):
                return "%s: title %r, expected it to begin %r\n  %s" % (
                    url, got, title, "\n  ".join(page.console()[-15:]))
            print("  %s -> %s" % (url, got))
        if case["check"]:
            return case["check"](page)
    return None


class Server:
    def __init__(self, site):
        self.process = subprocess.Popen(
            [sys.executable, os.path.join(PROJECT, "tools", "web_serve.py"), "--site", site,
             "--port", "0", "--quiet"], stdout=subprocess.PIPE, text=True)
        line = self.process.stdout.readline()
        if not line.startswith("serving "):
            self.process.kill()
            raise RuntimeError("tools/web_serve.py did not start: %r" % line)
        self.base = line.split()[1].rstrip("/")

    def close(self):
        self.process.terminate()
        self.process.wait(timeout=10)


def native_logic_us(bench):
    """The native figure of the same run: bench_gameplay's autoplayFrameLogic, µs a frame."""
    out = subprocess.run([bench, "--benchmark_filter=^autoplayFrameLogic", "--benchmark_min_time=1",
                          "--benchmark_format=json"], check=True, capture_output=True, text=True)
    import json
    return json.loads(out.stdout)["benchmarks"][0]["us_per_frame"]


def measure(base, repeats, bench):
    """First frame after load and the game logic per frame; with a native benchmark, its figure
    of the same run, taken between the page's runs so that both see the same load."""
    with web_browser.Browser() as browser:
        page = browser.new_page()
        page.navigate(base + "/?mute")
        first = page.wait_for("globalThis.shoeRunner && shoeRunner.firstFrameMs", 30)
        print("first frame of the boot scene: %.0f ms after the page's navigation start" % first)
        page.navigate(base + "/?script=tests/scenarios/level/win_next.scn&fast&mute")
        result = page.wait_for(RUN_ENDED, 120)
        s = result["stats"]
        print("win_next.scn in the page: %d frames, game logic %.1f ms in all, %.4f ms a frame" % (
            s["frames"], s["logicTotal"], s["logicTotal"] / max(s["frames"], 1)))
    # The bot's 15 levels, as `shoe-runner --headless --autoplay --levels 15 --fresh --seed 7`
    # plays them natively (the same levels: the page draws the same numbers from one seed), each
    # time in a fresh browser.
    page_us, native_us = [], []
    for i in range(repeats):
        with web_browser.Browser() as browser:
            page = browser.new_page()
            page.navigate(base + "/?autoplay&levels=15&fresh&seed=7&fast&mute")
            result = page.wait_for(RUN_ENDED, 300)
            s = result["stats"]
            page_us.append(1000 * s["logicTotal"] / max(s["frames"], 1))
            line = "the bot's 15 levels (seed 7) in the page: %d frames, game logic %.1f ms in " \
                   "all, %.2f µs a frame" % (s["frames"], s["logicTotal"], page_us[-1])
        if bench:
            native_us.append(native_logic_us(bench))
            line += "; natively %.2f µs a frame" % native_us[-1]
        print(line)
    if repeats > 1:
        print("page: best %.2f, median %.2f µs a frame" % (min(page_us),
                                                          sorted(page_us)[len(page_us) // 2]))
    if native_us:
        page_median = sorted(page_us)[len(page_us) // 2]
        native_median = sorted(native_us)[len(native_us) // 2]
        print("natively: best %.2f, median %.2f µs a frame; the page / natively: %.2f (best), "
              "%.2f (median)" % (min(native_us), native_median, min(page_us) / min(native_us),
                                 page_median / native_median))


def run_bundle_cases(bundle, prefix, names):
    import tempfile
    import serve_dist
    for name in names:
        if name not in BUNDLE_CASES:
            sys.exit("browser_test: no bundle case %r (--list-bundle shows them)" % name)
    if not os.path.isfile(os.path.join(bundle, "index.html")):
        sys.exit("browser_test: %s holds no bundle: run make web-bundle" % bundle)
    passed = failed = 0
    for name in names or list(BUNDLE_CASES):
        folder = prefix or tempfile.mkdtemp(prefix="shoe-runner-nginx-")
        server = serve_dist.Nginx(bundle, os.path.join(folder, name))
        server.bundle = bundle
        try:
            problem = BUNDLE_CASES[name](server)
        except (web_browser.BrowserError, OSError) as e:
            problem = str(e)
        finally:
            server.close()
            if not prefix:
                import shutil
                shutil.rmtree(folder, ignore_errors=True)
        if problem:
            failed += 1
            print("FAIL %s: %s" % (name, problem))
        else:
            passed += 1
            print("PASS %s (%s)" % (name, server.base))
    print("%d passed, %d failed" % (passed, failed))
    return 1 if failed else 0


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--site", default=os.path.join(PROJECT, "build-web", "site"))
    ap.add_argument("--list", action="store_true")
    ap.add_argument("--bundle", help="the bundle's folder: run its cases against nginx")
    ap.add_argument("--nginx-prefix", help="--bundle: nginx's own folder (default: a temporary one)")
    ap.add_argument("--list-bundle", action="store_true")
    ap.add_argument("--measure", action="store_true")
    ap.add_argument("--repeats", type=int, default=1, help="--measure: runs of the bot's levels")
    ap.add_argument("--native", metavar="BENCH",
                    help="--measure: build-release/bench/bench_gameplay, for the native figure beside it")
    ap.add_argument("cases", nargs="*")
    o = ap.parse_args()
    if o.list:
        print("\n".join(CASES))
        return 0
    if o.list_bundle:
        print("\n".join(BUNDLE_CASES))
        return 0
    if o.bundle:
        return run_bundle_cases(o.bundle, o.nginx_prefix, o.cases)
    for name in o.cases:
        if name not in CASES:
            sys.exit("browser_test: no case %r (--list shows them)" % name)
    if not os.path.isfile(os.path.join(o.site, "shoe-runner.wasm")):
        sys.exit("browser_test: %s has no shoe-runner.wasm: run make web-build" % o.site)
    server = Server(o.site)
    try:
        if o.measure:
            measure(server.base, max(o.repeats, 1), o.native)
            return 0
        passed = failed = 0
        for name in o.cases or list(CASES):
            try:
                case = CASES[name]
                problem = (case["run"](server.base) if "run" in case
                           else run_scripted(server.base, name, case))
            except web_browser.BrowserError as e:
                problem = str(e)
            if problem:
                failed += 1
                print("FAIL %s: %s" % (name, problem))
            else:
                passed += 1
                print("PASS %s" % name)
        print("%d passed, %d failed" % (passed, failed))
        return 1 if failed else 0
    finally:
        server.close()


if __name__ == "__main__":
    sys.exit(main())
