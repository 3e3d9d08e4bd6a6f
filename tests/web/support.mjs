// Shared by the browser tests and the benchmark: the built page served from
// 127.0.0.1, the system's Chromium driven headless, the headless runner for the
// same game to compare with, and palette PNGs read back for pixel comparisons.
import {spawnSync} from 'node:child_process';
import fs from 'node:fs';
import http from 'node:http';
import os from 'node:os';
import path from 'node:path';
import zlib from 'node:zlib';
import {chromium} from 'playwright-core';

const here = path.dirname(new URL(import.meta.url).pathname);
export const sourceDir = path.resolve(here, '../..');
export const webDir = process.env.VEXTREL_WEB_DIR || path.join(sourceDir, 'build-web/web');
export const headlessRunner =
    process.env.VEXTREL_HEADLESS || path.join(sourceDir, 'build/tools/vextrel-headless');

const contentTypes = {
  '.html': 'text/html; charset=utf-8',
  '.js': 'text/javascript',
  '.wasm': 'application/wasm',
  '.data': 'application/octet-stream',
};

// A static server for one folder on 127.0.0.1 and a free port.
export async function serve(folder = webDir) {
  const server = http.createServer((request, response) => {
    const name = decodeURIComponent(new URL(request.url, 'http://x').pathname);
    const file = path.join(folder, name === '/' ? 'index.html' : path.normalize(name));
    if (!file.startsWith(folder) || !fs.existsSync(file) || fs.statSync(file).isDirectory()) {
      response.writeHead(404).end();
      return;
    }
    response.writeHead(200, {
      'Content-Type': contentTypes[path.extname(file)] || 'application/octet-stream',
      'Cache-Control': 'no-store',
    });
    fs.createReadStream(file).pipe(response);
  });
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  return {url: `http://127.0.0.1:${server.address().port}/`, close: () => server.close()};
}

function findChromium() {
  if (process.env.VEXTREL_CHROMIUM) return process.env.VEXTREL_CHROMIUM;
  for (const dir of (process.env.PATH || '').split(':')) {
    for (const name of ['chromium', 'chromium-browser']) {
      const candidate = path.join(dir, name);
      if (fs.existsSync(candidate)) return candidate;
    }
  }
  return '/usr/bin/chromium';
}

// Chromium headless with nothing reaching the network; audio plays into nothing.
export async function launchBrowser() {
  return chromium.launch({
    executablePath: findChromium(),
    headless: true,
    args: ['--headless', '--disable-gpu', '--disable-quic', '--no-first-run',
           '--disable-background-networking', '--disable-component-update', '--disable-sync',
           '--autoplay-policy=no-user-gesture-required'],
  });
}

// A page at the player's window size, with the game loaded and its first frame shown.
export async function openGame(browser, url) {
  const page = await browser.newPage({viewport: {width: 800, height: 600}});
  const errors = [];
  page.on('pageerror', (error) => errors.push(String(error)));
  page.on('console', (message) => {
    if (message.type() === 'error') errors.push(message.text());
  });
  page.errors = errors;
  await page.goto(url);
  await page.waitForFunction(() => window.vextrel && window.vextrel.presents() > 0);
  return page;
}

export async function screenText(page) { return page.evaluate(() => window.vextrel.screenText()); }

// Waits until the page's screen text satisfies `test`; the last text seen.
export async function waitForText(page, test, timeoutMs = 20000) {
  const until = Date.now() + timeoutMs;
  let text = '';
  while (Date.now() < until) {
    text = await screenText(page);
    if (test(text)) return text;
    await page.waitForTimeout(50);
  }
  throw new Error('the page never showed the text wanted; it showed:\n' + text);
}

// The canvas as palette indices (640 x 480).
export async function canvasIndices(page) {
  const data = await page.evaluate(() => {
    const canvas = document.getElementById('screen');
    return Array.from(canvas.getContext('2d').getImageData(0, 0, 640, 480).data);
  });
  return rgbaToIndices(data);
}

export const palette = [0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA, 0xAA5500,
                        0xAAAAAA, 0x555555, 0x5555FF, 0x55FF55, 0x55FFFF, 0xFF5555, 0xFF55FF,
                        0xFFFF55, 0xFFFFFF];

function rgbaToIndices(rgba) {
  const indices = new Uint8Array(640 * 480);
  for (let i = 0; i < indices.length; i++) {
    const rgb = (rgba[4 * i] << 16) | (rgba[4 * i + 1] << 8) | rgba[4 * i + 2];
    const index = palette.indexOf(rgb);
    indices[i] = index < 0 ? 255 : index;
  }
  return indices;
}

// Reads the runner's 8-bit palette PNG back into palette indices.
export function readPalettePng(file) {
  const bytes = fs.readFileSync(file);
  let at = 8;
  let width = 0, height = 0;
  const data = [];
  while (at < bytes.length) {
    const length = bytes.readUInt32BE(at);
    const type = bytes.toString('latin1', at + 4, at + 8);
    const body = bytes.subarray(at + 8, at + 8 + length);
    if (type === 'IHDR') {
      width = body.readUInt32BE(0);
      height = body.readUInt32BE(4);
      if (body[8] !== 8 || body[9] !== 3) throw new Error(file + ' is not an 8-bit palette PNG');
    } else if (type === 'IDAT') {
      data.push(body);
    }
    at += 12 + length;
  }
  const raw = zlib.inflateSync(Buffer.concat(data));
  const out = new Uint8Array(width * height);
  const previous = new Uint8Array(width);
  for (let y = 0; y < height; y++) {
    const filter = raw[y * (width + 1)];
    const line = raw.subarray(y * (width + 1) + 1, (y + 1) * (width + 1));
    for (let x = 0; x < width; x++) {
      const left = x > 0 ? out[y * width + x - 1] : 0;
      const up = previous[x];
      const upLeft = x > 0 ? previous[x - 1] : 0;
      let value = line[x];
      if (filter === 1) value += left;
      else if (filter === 2) value += up;
      else if (filter === 3) value += (left + up) >> 1;
      else if (filter === 4) {
        const p = left + up - upLeft;
        const pa = Math.abs(p - left), pb = Math.abs(p - up), pc = Math.abs(p - upLeft);
        value += pa <= pb && pa <= pc ? left : pb <= pc ? up : upLeft;
      }
      out[y * width + x] = value & 255;
    }
    previous.set(out.subarray(y * width, (y + 1) * width));
  }
  return out;
}

// Runs the headless runner in a scratch copy of `library` with a key script;
// the folder holding its shots.
export function runHeadless({library = path.join(sourceDir, 'data'), keys, clock = '12:00:00'}) {
  const scratch = fs.mkdtempSync(path.join(os.tmpdir(), 'vextrel-web-'));
  fs.cpSync(library, scratch, {recursive: true});
  const out = path.join(scratch, 'shots');
  const run = spawnSync(headlessRunner, ['--keys', '-', '--clock', clock, '--out', out],
                        {cwd: scratch, input: keys, encoding: 'utf8'});
  if (run.error) throw run.error;
  if (![0, 3].includes(run.status)) {
    throw new Error(`vextrel-headless ended with ${run.status}: ${run.stderr}`);
  }
  return out;
}

// Where two screens differ: the count and the first differing pixel.
export function differences(a, b) {
  let count = 0, first = null;
  for (let i = 0; i < a.length; i++) {
    if (a[i] !== b[i]) {
      count++;
      if (first === null) first = {x: i % 640, y: Math.floor(i / 640), got: a[i], wanted: b[i]};
    }
  }
  return {count, first};
}

export function gzipSize(file) { return zlib.gzipSync(fs.readFileSync(file), {level: 9}).length; }

