// The page's service worker: keeps this build's files, so that after one visit
// the page loads and plays with no network. The build writes `build` (the
// version and the files) above this. A new build is a new version: its files
// are fetched afresh, and the old ones are dropped once it takes over.
const cacheName = 'vextrel-' + build.version;

self.addEventListener('install', (event) => {
  event.waitUntil(caches.open(cacheName)
                      .then((cache) => cache.addAll(build.files.map((f) => new Request(f, {cache: 'reload'}))))
                      .then(() => self.skipWaiting()));
});

self.addEventListener('activate', (event) => {
  event.waitUntil(caches.keys()
                      .then((names) => Promise.all(names.filter((n) => n.startsWith('vextrel-') && n !== cacheName)
                                                       .map((n) => caches.delete(n))))
                      .then(() => self.clients.claim()));
});

// The page's files from the cache; the page itself whatever its query (?clock=).
self.addEventListener('fetch', (event) => {
  const request = event.request;
  if (request.method !== 'GET') return;
  const wanted = request.mode === 'navigate' ? new URL('./', self.registration.scope).href : request;
  event.respondWith(caches.open(cacheName)
                        .then((cache) => cache.match(wanted, {ignoreSearch: request.mode === 'navigate'}))
                        .then((kept) => kept || fetch(request)));
});
