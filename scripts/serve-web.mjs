// A static server for the built page on 127.0.0.1, for playing and for the
// browser tests: node scripts/serve-web.mjs [FOLDER] [PORT] (port 0: any free one).
import fs from 'node:fs';
import http from 'node:http';
import path from 'node:path';

const contentTypes = {
  '.html': 'text/html; charset=utf-8',
  '.js': 'text/javascript',
  '.wasm': 'application/wasm',
  '.data': 'application/octet-stream',
};

// Resolves to the address and a close function once the server listens.
export async function serve(folder, port = 0) {
  const root = path.resolve(folder);
  const server = http.createServer((request, response) => {
    const name = decodeURIComponent(new URL(request.url, 'http://localhost').pathname);
    const file = path.join(root, path.normalize(name === '/' ? '/index.html' : name));
    if (!file.startsWith(root + path.sep) || !fs.existsSync(file) || fs.statSync(file).isDirectory()) {
      response.writeHead(404).end();
      return;
    }
    response.writeHead(200, {
      'Content-Type': contentTypes[path.extname(file)] || 'application/octet-stream',
      'Cache-Control': 'no-cache',
    });
    fs.createReadStream(file).pipe(response);
  });
  await new Promise((resolve, reject) => {
    server.once('error', reject);
    server.listen(port, '127.0.0.1', resolve);
  });
  return {url: `http://127.0.0.1:${server.address().port}/`, close: () => server.close()};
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
