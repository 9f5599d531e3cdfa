#!/usr/bin/python3
"""Play through the page's driver, with the desktop tests' own command sequences (lib/play.py), each
from a fresh browser profile: the first Classic level won by taps, the merge mode's tutorial played to
its end, and the settings page's switches stored as they are tapped."""
import pathlib
import sys

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parent / "lib"))
import cdp  # noqa: E402
import play  # noqa: E402
import webtest  # noqa: E402

CASES = (
    ("the first Classic level won by taps", play.win_first_level),
    ("the merge tutorial played to its end", play.merge_tutorial),
    ("the settings page's switches stored", play.settings_switches),
)


@webtest.main
def test():
    webtest.need_driver()
    failed = []
    for what, sequence in CASES:
        with cdp.Server(webtest.BUILD) as server, cdp.Browser(webtest.SIZE) as browser:
            page = browser.page()
            ask = webtest.open_driven(page, server)
            try:
                play.to_home(ask)
                sequence(ask)
                assert not page.exceptions, f"the page threw: {page.exceptions}"
                print(f"ok: {what}")
            except AssertionError as e:
                print(f"FAILED: {what}: {e}; page said: {page.tail()}")
                failed.append(what)
    assert not failed, "failed: " + "; ".join(failed)
