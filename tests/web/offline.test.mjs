// After one visit the page loads and plays with no network at all (its server
// gone), under any path; a new build served takes over; Chromium finds the
// page installable; opening a large library again and again frees the one before.
import assert from 'node:assert/strict';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import {after, before, describe, test} from 'node:test';

import {serve} from '../../scripts/serve-web.mjs';
import {browserNames, chooseFiles, launchBrowser, openGame, playsSound, sleep,
        webDir} from './support.mjs';

// A copy of the build to serve and change.
function copyOfBuild() {
  const folder = fs.mkdtempSync(path.join(os.tmpdir(), 'vextrel-offline-'));
  fs.cpSync(webDir, folder, {recursive: true});
  return folder;
}

for (const browserName of browserNames) {
  describe(browserName, () => {
    let browser;
    before(async () => { browser = await launchBrowser(browserName); });
    after(async () => { await browser?.close(); });

    test('after one visit, with the server gone, a reload plays the title with sound', async () => {
      const folder = copyOfBuild();
      const server = await serve(folder, 0, '/any/path/');
      const page = await openGame(browser, server.url);
      await page.waitForFunction(() => navigator.serviceWorker.controller !== null ||
                                       navigator.serviceWorker.ready.then(() => true), {timeout: 10000});
      await page.evaluate(() => navigator.serviceWorker.ready);
      server.close();
      await page.reload();
      await page.waitForFunction(() => window.vextrel && window.vextrel.presents() > 0, {timeout: 10000});
      assert.equal(await page.evaluate(() => location.pathname), '/any/path/');
      // A click on the toolbar starts the sound from the kept files; the title's
      // first tune plays about 6 s in.
      await page.click('#hint');
      await page.waitForFunction(() => window.vextrel.soundLoaded(), {timeout: 10000});
      if (playsSound(browser)) {
        await page.waitForFunction(() => window.vextrel.soundsPlayed.length > 0, {timeout: 20000});
      }
      assert.equal(await page.$eval('#no-sound', (line) => line.hidden), true);
      await page.close();
    });

    test('a new build served takes over from the kept one', async () => {
      const folder = copyOfBuild();
      const server = await serve(folder, 0, '/');
      const page = await openGame(browser, server.url);
      await page.evaluate(() => navigator.serviceWorker.ready);
      // Another build: another page text, so another version.
      const index = path.join(folder, 'index.html');
      fs.writeFileSync(index, fs.readFileSync(index, 'utf8').replace('<title>Vextrel</title>',
                                                                        '<title>Vextrel, rebuilt</title>'));
      for (const suffix of ['.br', '.gz']) fs.rmSync(index + suffix);
      const worker = path.join(folder, 'sw.js');
      fs.writeFileSync(worker, fs.readFileSync(worker, 'utf8').replace(/"version":"(\w+)"/, '"version":"$1b"'));
      for (const suffix of ['.br', '.gz']) fs.rmSync(worker + suffix);
      // The first load after the change still comes from the kept build; the worker
      // checks for a new one meanwhile, and the next load is the new build.
      await page.reload();
      await page.evaluate(() => navigator.serviceWorker.getRegistration().then((r) => r.update()));
      await page.waitForFunction(() => caches.keys().then((names) => names.some((n) => n.endsWith('b'))),
                                 {timeout: 10000});
      await sleep(500);
      await page.reload();
      assert.equal(await page.title(), 'Vextrel, rebuilt');
      await page.close();
      server.close();
    });

    test('installable: a manifest with its icons, and no installability errors',
         {skip: browserName === 'firefox' && 'Chromium only'}, async () => {
      const server = await serve(webDir, 0, '/games/');
      const page = await openGame(browser, server.url);
      await page.evaluate(() => navigator.serviceWorker.ready);
      const session = await page.createCDPSession();
      const {installabilityErrors} = await session.send('Page.getInstallabilityErrors');
      assert.deepEqual(installabilityErrors, []);
      const manifest = await page.evaluate(() => fetch('manifest.webmanifest').then((r) => r.json()));
      for (const icon of manifest.icons) {
        const size = await page.evaluate((src) => new Promise((resolve) => {
          const image = new Image();
          image.onload = () => resolve(`${image.naturalWidth}x${image.naturalHeight}`);
          image.src = src;
        }), icon.src);
        assert.equal(size, icon.sizes, icon.src);
      }
      assert.ok(manifest.icons.some((icon) => icon.purpose === 'maskable'));
      await page.close();
      server.close();
    });
  });
}

describe('memory', {skip: !browserNames.includes('chromium')}, () => {
  test('four opens of the same large library leave the heap within a few MB of one open', async () => {
    const browser = await launchBrowser('chromium');
    const server = await serve(webDir);
    const folder = fs.mkdtempSync(path.join(os.tmpdir(), 'vextrel-large-'));
    fs.writeFileSync(path.join(folder, 'vextrel.ini'), 'large.txt\r\n');
    const pairs = [];
    for (let i = 0; i < 600000; i++) pairs.push(`A PHRASE NUMBER ${i} OF MANY,LARGE\r\n`);
    fs.writeFileSync(path.join(folder, 'large.txt'), 'Large\r\n' + pairs.join(''));
    const megabytes = fs.statSync(path.join(folder, 'large.txt')).size / 1e6;
    // The driver sends the same choice twice as no change, so every other open is a copy.
    const copy = fs.mkdtempSync(path.join(os.tmpdir(), 'vextrel-large-'));
    fs.cpSync(folder, copy, {recursive: true});
    const page = await openGame(browser, server.url);
    const session = await page.createCDPSession();
    const heap = async () => {
      await session.send('HeapProfiler.collectGarbage');
      // The files' bytes are array buffers, outside the heap proper.
      const {usedSize, backingStorageSize = 0} = await session.send('Runtime.getHeapUsage');
      return (usedSize + backingStorageSize) / 1e6;
    };
    let opened = 0;
    const open = async () => {
      const from = opened % 2 ? copy : folder;
      await chooseFiles(page, '#library-files', ['vextrel.ini', 'large.txt'].map((f) => path.join(from, f)));
      opened += 1;
      await page.waitForFunction((n) => window.vextrel.librariesOpened() >= n, {timeout: 20000}, opened)
          .catch(async (e) => { throw new Error(`${e.message}: ${await page.evaluate(() => window.vextrel.librariesOpened())} for ${opened}`); });
    };
    await open();
    const once = await heap();
    for (let i = 0; i < 3; i++) await open();
    const four = await heap();
    assert.ok(four - once < 5, `one open ${once.toFixed(1)} MB, four ${four.toFixed(1)} MB (library ${megabytes.toFixed(0)} MB)`);
    await page.close();
    await browser.close();
    server.close();
  });
});
