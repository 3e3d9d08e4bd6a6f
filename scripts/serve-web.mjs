// A static server for the built page on 127.0.0.1, for playing and for the
// browser tests: node scripts/serve-web.mjs [FOLDER] [PORT] (port 0: any free one).
// It sends the build's .br or .gz copy of a file to a browser that takes it,
// with validators, and answers a revalidation that still holds with 304.
import fs from 'node:fs';
import http from 'node:http';
import path from 'node:path';

const contentTypes = {
  '.html': 'text/html; charset=utf-8',
  '.js': 'text/javascript',
  '.wasm': 'application/wasm',
  '.data': 'application/octet-stream',
  '.png': 'image/png',
  '.webmanifest': 'application/manifest+json',
};

// Brotli first: it is the smaller.
const encodings = [['br', '.br'], ['gzip', '.gz']];

// Which copy of `file` to send for an Accept-Encoding header: [encoding, path].
export function chooseEncoding(file, accepted = '') {
  const taken = new Set();
  for (const part of accepted.split(',')) {
    const [name, ...parameters] = part.trim().split(';');
    const quality = parameters.map((p) => /^\s*q=([\d.]+)/.exec(p)).find(Boolean);
    if (!quality || Number(quality[1]) > 0) taken.add(name.trim().toLowerCase());
  }
  for (const [encoding, suffix] of encodings) {
    if ((taken.has(encoding) || taken.has('*')) && fs.existsSync(file + suffix)) return [encoding, file + suffix];
  }
  return [null, file];
}

// Resolves to the address and a close function once the server listens; the
// page is at `base`, as a host may put it under any path.
export async function serve(folder, port = 0, base = '/') {
  const root = path.resolve(folder);
  const server = http.createServer((request, response) => {
    const address = decodeURIComponent(new URL(request.url, 'http://localhost').pathname);
    if (!address.startsWith(base)) {
      response.writeHead(404).end();
      return;
    }
    const name = '/' + address.slice(base.length);
    const file = path.join(root, path.normalize(name.endsWith('/') ? name + 'index.html' : name));
    if (!file.startsWith(root + path.sep) || !fs.existsSync(file) || fs.statSync(file).isDirectory()) {
      response.writeHead(404).end();
      return;
    }
    const [encoding, sent] = chooseEncoding(file, request.headers['accept-encoding']);
    const stat = fs.statSync(sent);
    const tag = `"${stat.size.toString(16)}-${Math.floor(stat.mtimeMs).toString(16)}${encoding ? '-' + encoding : ''}"`;
    const headers = {
      'Content-Type': contentTypes[path.extname(file)] || 'application/octet-stream',
      'Cache-Control': 'no-cache',
      'ETag': tag,
      'Last-Modified': stat.mtime.toUTCString(),
      'Vary': 'Accept-Encoding',
    };
    const match = request.headers['if-none-match'];
    const since = request.headers['if-modified-since'];
    const fresh = match ? match.split(',').some((t) => t.trim() === tag)
                        : !!since && Math.floor(stat.mtimeMs / 1000) <= Math.floor(Date.parse(since) / 1000);
    if (fresh) {
      response.writeHead(304, headers).end();
      return;
    }
    if (encoding) headers['Content-Encoding'] = encoding;
    headers['Content-Length'] = stat.size;
    response.writeHead(200, headers);
    if (request.method === 'HEAD') {
      response.end();
    } else {
      fs.createReadStream(sent).pipe(response);
    }
  });
  await new Promise((resolve, reject) => {
    server.once('error', reject);
    server.listen(port, '127.0.0.1', resolve);
  });
  const close = () => {
    server.close();
    server.closeAllConnections();
  };
  return {url: `http://127.0.0.1:${server.address().port}${base}`, close};
}

if (process.argv[1] === new URL(import.meta.url).pathname) {
  const folder = process.argv[2] || 'build-web/web';
  if (!fs.existsSync(path.join(folder, 'index.html'))) {
    console.error(`serve-web: no page in ${folder}; build it with scripts/dev.sh web`);
    process.exit(1);
  }
  const {url} = await serve(folder, Number(process.argv[3] ?? 8080));
  console.log(`Vextrel is served at ${url} (Ctrl+C stops the server)`);
}
