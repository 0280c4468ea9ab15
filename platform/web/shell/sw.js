"use strict";
// The bundle's service worker: it keeps every file of one version in a cache of its own, so the
// game plays offline after the first visit. A new version is cached whole while the old one
// plays on, and is taken by the page at its next start, before the game loads: a page never
// mixes the files of two versions. The bundle fills in the cache's name and the file list.
const CACHE = "__CACHE__";
const FILES = __FILES__;

self.addEventListener("install", (event) => {
  event.waitUntil(caches.open(CACHE).then((cache) => cache.addAll(FILES)));
});

self.addEventListener("activate", (event) => {
  event.waitUntil((async () => {
    for (const name of await caches.keys())
      if (name.startsWith("shoe-runner-") && name !== CACHE) await caches.delete(name);
    await self.clients.claim();
  })());
});

// The page asks a waiting version to take over when it starts and nothing has loaded yet.
self.addEventListener("message", (event) => {
  if (event.data === "activate") self.skipWaiting();
});

self.addEventListener("fetch", (event) => {
  const request = event.request;
  if (request.method !== "GET") return;
  event.respondWith((async () => {
    const cache = await caches.open(CACHE);
    // Every address of the page (?about, ?seed=...) is the one index.html.
    const hit = request.mode === "navigate"
                    ? await cache.match("./", { ignoreSearch: true })
                    : await cache.match(request, { ignoreSearch: false });
    return hit || fetch(request);
  })());
});
