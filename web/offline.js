// Registers the service worker (sw.js) that keeps the build for playing offline. Where service workers
// are missing (an insecure origin, an old browser) the game still plays online; nothing depends on it.
// window.tilemergeOffline tells whoever inspects the page how far it got: "registered", "ready" (the
// build is cached and this page is controlled), or "unavailable: why".
(function () {
  "use strict";
  if (!("serviceWorker" in navigator)) {
    window.tilemergeOffline = "unavailable: no service workers here";
    return;
  }
  navigator.serviceWorker.register("sw.js").then(function () {
    window.tilemergeOffline = "registered";
    return navigator.serviceWorker.ready;
  }).then(function () {
    function controlled() { window.tilemergeOffline = "ready"; }
    if (navigator.serviceWorker.controller) controlled();
    else navigator.serviceWorker.addEventListener("controllerchange", controlled, { once: true });
  }).catch(function (e) {
    window.tilemergeOffline = "unavailable: " + e;
  });
})();
