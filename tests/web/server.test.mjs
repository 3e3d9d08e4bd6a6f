// The page's server: the build's compressed copies by Accept-Encoding, with
// their length, validators and 304 answers; the build's copies themselves.
import assert from 'node:assert/strict';
import fs from 'node:fs';
import http from 'node:http';
import path from 'node:path';
import zlib from 'node:zlib';
import {after, before, test} from 'node:test';

import {servePage, webDir} from './support.mjs';

let server;
before(async () => { server = await servePage('/games/vextrel/'); });
after(() => server?.close());

function get(name, headers = {}) {
  return new Promise((resolve, reject) => {
    http.get(new URL(name, server.url), {headers}, (response) => {
      const pieces = [];
      response.on('data', (piece) => pieces.push(piece));
      response.on('end', () => resolve({status: response.statusCode, headers: response.headers,
                                        body: Buffer.concat(pieces)}));
    }).on('error', reject);
  });
}

const decode = {br: zlib.brotliDecompressSync, gzip: zlib.gunzipSync, undefined: (b) => b};

test('each file in the encoding the browser takes, the same bytes once decoded', async () => {
  const cases = [
    ['vextrel.wasm', 'gzip, deflate, br', 'br'],
    ['vextrel.wasm', 'gzip', 'gzip'],
    ['vextrel.wasm', 'br;q=0, gzip', 'gzip'],
    ['vextrel.wasm', '', undefined],
    ['vextrel.js', '*', 'br'],
    ['', 'br', 'br'],
    ['icon-192.png', 'identity', undefined],
  ];
  for (const [name, accepted, encoding] of cases) {
    const response = await get(name, {'accept-encoding': accepted});
    const label = `case=${name || '(the folder)'} ${JSON.stringify(accepted)}`;
    assert.equal(response.status, 200, label);
    assert.equal(response.headers['content-encoding'], encoding, label);
    assert.equal(Number(response.headers['content-length']), response.body.length, label);
    assert.deepEqual(decode[encoding](response.body), fs.readFileSync(path.join(webDir, name || 'index.html')), label);
    assert.match(response.headers.etag, /^".+"$/, label);
    assert.ok(Date.parse(response.headers['last-modified']) > 0, label);
  }
});

test('a revalidation that still holds is answered with 304 and no body', async () => {
  const first = await get('vextrel.wasm', {'accept-encoding': 'br'});
  const cases = [
    [{'if-none-match': first.headers.etag, 'accept-encoding': 'br'}, 304],
    [{'if-none-match': `"other", ${first.headers.etag}`, 'accept-encoding': 'br'}, 304],
    // The gzip copy is another representation with a tag of its own.
    [{'if-none-match': first.headers.etag, 'accept-encoding': 'gzip'}, 200],
    [{'if-none-match': '"other"', 'accept-encoding': 'br'}, 200],
    [{'if-modified-since': first.headers['last-modified'], 'accept-encoding': 'br'}, 304],
    [{'if-modified-since': new Date(Date.parse(first.headers['last-modified']) - 1000).toUTCString(),
      'accept-encoding': 'br'}, 200],
  ];
  for (const [headers, status] of cases) {
    const response = await get('vextrel.wasm', headers);
    assert.equal(response.status, status, `case=${JSON.stringify(headers)}`);
    if (status === 304) {
      assert.equal(response.body.length, 0);
      assert.equal(response.headers.etag, first.headers.etag);
    }
  }
});

test('the page is served only under its path', async () => {
  assert.equal((await get('/vextrel.wasm')).status, 404);
  assert.equal((await get('../../etc/passwd')).status, 404);
});

test('the build writes a smaller .br and .gz beside every file that compresses, and the library holds only its own files', () => {
  for (const name of ['index.html', 'vextrel.js', 'vextrel.wasm', 'vextrel.data', 'sw.js', 'synth.wasm',
                      'synth_worklet.js', 'manifest.webmanifest']) {
    const bytes = fs.readFileSync(path.join(webDir, name));
    assert.deepEqual(zlib.brotliDecompressSync(fs.readFileSync(path.join(webDir, name + '.br'))), bytes, name);
    assert.deepEqual(zlib.gunzipSync(fs.readFileSync(path.join(webDir, name + '.gz'))), bytes, name);
  }
  const bundled = fs.readFileSync(path.join(webDir, 'vextrel.js'), 'utf8');
  assert.doesNotMatch(bundled, /gitattributes/);
  assert.match(bundled, /"\/library\/vextrel\.ini"/);
});
