// Keeps the game playable with no network: every file of this build is cached
// when the worker installs, under this build's version, and served from there.
// A new build brings a new version: it is cached beside the old one while the
// old one keeps serving, and takes over at the next load of the page (the old
// files are then deleted), so a page never mixes files of two builds.
// Written into the site by scripts/publish-web, which fills in the two names below
// (the files by their versioned names, throng.3f2a9c1e.wasm).
const VERSION = '@VERSION@';
const FILES = @FILES@;
const CACHE = `throng-${VERSION}`;

// A versioned name (throng.3f2a9c1e.wasm) says its contents: a copy the browser kept is right.
const VERSIONED = /\.[0-9a-f]{8}\.[a-z]+$/;

self.addEventListener('install', (event) => {
  // The page, the manifest and the like are revalidated with the server ('no-cache'),
  // so a copy the browser kept from an earlier build is never cached under this build's version.
  const requests = FILES.map((f) => new Request(f, { cache: VERSIONED.test(f) ? 'default' : 'no-cache' }));
  event.waitUntil(caches.open(CACHE).then((cache) => cache.addAll(requests)));
});

self.addEventListener('activate', (event) => {
  event.waitUntil((async () => {
    for (const key of await caches.keys()) {
      if (key.startsWith('throng-') && key !== CACHE) await caches.delete(key);
    }
    // The first visit's page is controlled at once, so it plays offline after one visit.
    await self.clients.claim();
  })());
});

self.addEventListener('message', (event) => {
  if (event.data === 'takeOver') self.skipWaiting();
});

self.addEventListener('fetch', (event) => {
  const request = event.request;
  if (request.method !== 'GET' || new URL(request.url).origin !== self.location.origin) return;
  event.respondWith((async () => {
    const navigate = request.mode === 'navigate';
    // A newer build is cached and waiting: the one page left is loading again,
    // so let the new build take over and have the page load once more from it.
    if (navigate && self.registration.waiting && (await self.clients.matchAll()).length < 2) {
      self.registration.waiting.postMessage('takeOver');
      return new Response('<!doctype html><meta http-equiv="refresh" content="0"><link rel="icon" href="favicon-32.png">',
                          { headers: { 'Content-Type': 'text/html; charset=utf-8' } });
    }
    const cache = await caches.open(CACHE);
    // The address's query (?seed=, ?autoplay=) names the same page.
    const hit = await cache.match(request, { ignoreSearch: navigate });
    return hit ?? fetch(request);
  })());
});
