// Shared by the browser tests and the benchmark: the built page served from
// 127.0.0.1, the system's Chromium and Firefox ESR driven headless through
// puppeteer-core (Chromium over its own protocol, Firefox over WebDriver BiDi),
// the headless runner for the same game to compare with, and palette PNGs read
// back for pixel comparisons.
import {spawnSync} from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import zlib from 'node:zlib';
import puppeteer, {KnownDevices} from 'puppeteer-core';

import {serve} from '../../scripts/serve-web.mjs';

export {KnownDevices};

const here = path.dirname(new URL(import.meta.url).pathname);
export const sourceDir = path.resolve(here, '../..');
export const webDir = process.env.VEXTREL_WEB_DIR || path.join(sourceDir, 'build-web/web');
export const headlessRunner =
    process.env.VEXTREL_HEADLESS || path.join(sourceDir, 'build/tools/vextrel-headless');

// The page from the web build, on a free port of 127.0.0.1, under `base`.
export async function servePage(base = '/') { return serve(webDir, 0, base); }

function findProgram(variable, names, fallback) {
  if (process.env[variable]) return process.env[variable];
  for (const dir of (process.env.PATH || '').split(':')) {
    for (const name of names) {
      const candidate = path.join(dir, name);
      if (fs.existsSync(candidate)) return candidate;
    }
  }
  return fallback;
}

// The browsers the tests run in; VEXTREL_BROWSERS=chromium picks one.
export const browserNames = (process.env.VEXTREL_BROWSERS || 'chromium,firefox').split(',');

// A browser headless with nothing reaching the network; audio plays into nothing.
export async function launchBrowser(name = 'chromium') {
  const browser = await launch(name);
  browser.vextrelName = name;
  return browser;
}

function launch(name) {
  if (name === 'firefox') {
    return puppeteer.launch({
      browser: 'firefox',
      executablePath: findProgram('VEXTREL_FIREFOX', ['firefox-esr', 'firefox'], '/usr/bin/firefox-esr'),
      headless: true,
      extraPrefsFirefox: {'media.autoplay.default': 0, 'media.autoplay.blocking_policy': 0,
                          'media.autoplay.block-webaudio': false,
                          'network.captive-portal-service.enabled': false,
                          'dom.serviceWorkers.testing.enabled': true},
    });
  }
  return puppeteer.launch({
    executablePath: findProgram('VEXTREL_CHROMIUM', ['chromium', 'chromium-browser'], '/usr/bin/chromium'),
    headless: true,
    args: ['--no-sandbox', '--disable-gpu', '--disable-quic', '--no-first-run',
           '--disable-background-networking', '--disable-component-update', '--disable-sync',
           '--autoplay-policy=no-user-gesture-required'],
  });
}

export const isFirefox = (browser) => browser.vextrelName === 'firefox';
// Headless Firefox opens no audio device without a sound server, so its audio
// context never runs; there the tests see the synth loaded into its worklet.
export const playsSound = (browser) => !isFirefox(browser);

export const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

// A page at `viewport` (the player's window by default) or emulating `device`,
// with the game loaded and its first frame shown.
export async function openGame(browser, url, {viewport = {width: 800, height: 600}, device = null,
                                              waitForFrame = true} = {}) {
  const page = await browser.newPage();
  if (device) {
    await page.emulate(device);
  } else {
    await page.setViewport(viewport);
  }
  const errors = [];
  page.on('pageerror', (error) => errors.push(String(error)));
  page.on('console', (message) => {
    // A missing file is reported with its address below.
    if (message.type() === 'error' && !message.text().startsWith('Failed to load resource')) {
      errors.push(message.text());
    }
  });
  page.on('response', (response) => {
    if (response.status() >= 400) errors.push(`${response.status()} ${response.url()}`);
  });
  page.errors = errors;
  await page.goto(url);
  if (waitForFrame) await page.waitForFunction(() => window.vextrel && window.vextrel.presents() > 0);
  return page;
}

// Presses a key by its DOM name, as a keyboard of any layout sends it: a
// character that the driver's US layout lacks goes straight to the browser.
export async function pressKey(page, key) {
  try {
    await page.keyboard.press(key);
  } catch (error) {
    if (!/Unknown key/.test(error.message)) throw error;
    const session = await page.createCDPSession();
    await session.send('Input.dispatchKeyEvent', {type: 'keyDown', key, text: key, unmodifiedText: key});
    await session.send('Input.dispatchKeyEvent', {type: 'keyUp', key});
    await session.detach();
  }
}

// Types text as a desktop keyboard does.
export async function typeText(page, text) {
  for (const character of text) await pressKey(page, character);
}

// Chooses files on one of the page's hidden choosers.
export async function chooseFiles(page, selector, paths) {
  const input = await page.$(selector);
  await input.uploadFile(...paths);
}

// Opens a library by `open` and waits until the program has started again on
// it, so that keys typed next go to the new start.
export async function openAndRestart(page, open) {
  const starts = await page.evaluate(() => window.vextrel.starts());
  await open();
  await page.waitForFunction((n) => window.vextrel.starts() > n, {timeout: 20000}, starts);
}

export async function isShown(page, selector) {
  return page.$eval(selector, (element) => !element.hidden && element.getClientRects().length > 0);
}

export async function screenText(page) { return page.evaluate(() => window.vextrel.screenText()); }

// Waits until the page's screen text satisfies `test`; the last text seen.
export async function waitForText(page, test, timeoutMs = 20000) {
  const until = Date.now() + timeoutMs;
  let text = '';
  while (Date.now() < until) {
    text = await screenText(page);
    if (test(text)) return text;
    await sleep(50);
  }
  throw new Error('the page never showed the text wanted; it showed:\n' + text);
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
// the folder of its shots and its event log. With `lingerSeconds` it runs that
// long after the last key instead of stopping when the script is used up.
export function runHeadless({library = path.join(sourceDir, 'data'), keys, clock = '12:00:00',
                             lingerSeconds = 0}) {
  const scratch = fs.mkdtempSync(path.join(os.tmpdir(), 'vextrel-web-'));
  fs.cpSync(library, scratch, {recursive: true});
  const shots = path.join(scratch, 'shots');
  const log = path.join(scratch, 'log.jsonl');
  const run = spawnSync(headlessRunner,
                        ['--keys', '-', '--clock', clock, '--out', shots, '--log', log,
                         '--linger', String(lingerSeconds)],
                        {cwd: scratch, input: keys, encoding: 'utf8'});
  if (run.error) throw run.error;
  if (![0, 3].includes(run.status)) {
    throw new Error(`vextrel-headless ended with ${run.status}: ${run.stderr}`);
  }
  const events = fs.readFileSync(log, 'utf8').split('\n').filter(Boolean).map((l) => JSON.parse(l));
  return {shots, events};
}



// Waits until the canvas shows exactly `indices`, comparing in the page at
// poll; otherwise fails with how far the last frame was off.
export async function waitForPicture(page, indices, timeoutMs = 20000) {
  const wanted = Buffer.from(indices).toString('base64');
  const differing = () => page.evaluate((encoded) => {
    const palette = window.vextrel.palette;
    const expected = Uint8Array.from(atob(encoded), (c) => c.charCodeAt(0));
    const canvas = document.getElementById('screen');
    const shown = canvas.getContext('2d').getImageData(0, 0, 640, 480).data;
    let count = 0;
    for (let i = 0; i < expected.length; i++) {
      const rgb = (shown[4 * i] << 16) | (shown[4 * i + 1] << 8) | shown[4 * i + 2];
      if (rgb !== palette[expected[i]]) count++;
    }
    return count;
  }, wanted);
  const until = Date.now() + timeoutMs;
  while (Date.now() < until) {
    if (await differing() === 0) return;
    await sleep(30);
  }
  throw new Error(`the canvas never matched; ${await differing()} pixels differ at the end`);
}
