#!/usr/bin/python3
"""The page loads as a player sees it, on the real clock: the loading screen first, its bar filling
to the end, then the game, whose launch screen counts up and opens the home page; the home page then
looks as the desktop game's does (the same layout in a screenshot, small raster differences allowed).
No exception on the way."""
import pathlib
import sys
import tempfile
import time

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parent / "lib"))
import cdp  # noqa: E402
import webtest  # noqa: E402

# Kept from the first moment of the document: what the cover showed and every width of the bar.
WATCH = """
window.tmSeen = { cover: null, widths: [], hiddenAt: null };
document.addEventListener('DOMContentLoaded', function () {
  var cover = document.getElementById('cover'), fill = document.getElementById('fill');
  tmSeen.cover = cover ? getComputedStyle(cover).display : 'missing';
  new MutationObserver(function () { tmSeen.widths.push(fill.style.width); })
    .observe(fill, { attributes: true, attributeFilter: ['style'] });
  new MutationObserver(function () {
    if (cover.style.display === 'none' && tmSeen.hiddenAt === null) tmSeen.hiddenAt = performance.now();
  }).observe(cover, { attributes: true, attributeFilter: ['style'] });
});
"""


@webtest.main
def test():
    with tempfile.TemporaryDirectory(prefix="tm-web-load-") as work, \
            cdp.Server(webtest.BUILD) as server, cdp.Browser(webtest.SIZE) as browser:
        page = browser.page()
        page.call("Page.addScriptToEvaluateOnNewDocument", source=WATCH)
        page.open(webtest.page_url(server, extra=["--verbose"]))
        page.wait_for("window.tmSeen && tmSeen.hiddenAt !== null", 60, "the loading screen giving way")
        seen = page.eval("tmSeen")
        assert seen["cover"] == "flex", f"the loading screen did not show first: {seen}"
        assert seen["widths"] and seen["widths"][-1] == "100%", f"the bar did not fill: {seen['widths']}"
        # The launch screen counts to 100 % on a first launch, then the scene starts and the home opens.
        page.wait_for("(window.tilemergeLog || []).some(l => l.text.indexOf('InGame: scene started') >= 0)", 60,
                      "the game's scene starting")
        started = time.monotonic()
        while time.monotonic() - started < 8:  # the home page settles as on the desktop at 8 s
            time.sleep(0.25)
        shot = pathlib.Path(work) / "page-home.png"
        shot.write_bytes(page.screenshot())
        assert not page.exceptions, f"the page threw: {page.exceptions}"
        desktop = webtest.desktop_shot(lambda ask: ask({"cmd": "advance", "seconds": 8}),
                                       pathlib.Path(work) / "desktop-home.png")
        webtest.same_layout(desktop, shot, "the home page")
        print(f"the loading screen showed, its bar went {len(seen['widths'])} steps to 100 %, the home page "
              "opened and matches the desktop's")
