// The page's service worker: the whole build, cached at install, answers every request of the page
// from the cache, so the game starts and plays without a network once it has loaded. The cache is
// named after the build's content (scripts/web-offline.py writes the name and the file list below),
// so a new build installs beside the old one and the old one is deleted once the new one is active.
// A request the build does not hold goes to the network as usual.
"use strict";
const BUILD = "@BUILD@";
const FILES = @FILES@;
const CACHE = "tilemerge-" + BUILD;

self.addEventListener("install", (event) => {
  // "reload": the files come from the server, never from the browser's HTTP cache of an older build.
  event.waitUntil(caches.open(CACHE)
    .then((cache) => cache.addAll(FILES.map((f) => new Request(f, { cache: "reload" }))))
    .then(() => self.skipWaiting()));
});

self.addEventListener("activate", (event) => {
  event.waitUntil(caches.keys()
    .then((keys) => Promise.all(keys.filter((k) => k.startsWith("tilemerge-") && k !== CACHE)
      .map((k) => caches.delete(k))))
    .then(() => self.clients.claim()));
});

self.addEventListener("fetch", (event) => {
  const request = event.request;
  if (request.method !== "GET" || new URL(request.url).origin !== self.location.origin) return;
  // The page's options (?drive, ?arg=...) do not change which file it is.
  event.respondWith(caches.open(CACHE)
    .then((cache) => cache.match(request, { ignoreSearch: true }))
    .then((hit) => hit || fetch(request)));
});
