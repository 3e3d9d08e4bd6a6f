// The web build against the headless runner, in one browser: the same pictures,
// the same key codes, the same round, the end and a new start, libraries the
// player opens, the keys the page leaves to the browser, its messages when it
// cannot load, and a hidden tab. chromium.test.mjs and firefox.test.mjs run it.
import assert from 'node:assert/strict';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import {after, before, describe, test} from 'node:test';

import {chooseFiles, isShown, openAndRestart, launchBrowser, playsSound, openGame, pressKey, readPalettePng, runHeadless, screenText,
        servePage, sleep, sourceDir, typeText, waitForPicture, waitForText, webDir} from './support.mjs';

export const fixtureLibrary = path.join(sourceDir, 'tests/web/fixtures/library');
const fixtureFiles = fs.readdirSync(fixtureLibrary).map((name) => path.join(fixtureLibrary, name));

// Plays a single-player round of the fixture's one phrase to the won picture:
// each step's keys, then what the screen reads as the runner's shot of it.
export const roundSteps = [['can', 'board'], ['vsp', 'before'], ['ixe', 'won'], ['l', 'answer']];
export function roundShots() {
  const script = 'x1Tester{enter}' + roundSteps.map(([keys, shot]) => `${keys}{shot ${shot}}`).join('') +
                 'n{enter}';
  const {shots} = runHeadless({library: fixtureLibrary, keys: script});
  return Object.fromEntries(roundSteps.map(([, shot]) => [shot, fs.readFileSync(path.join(shots, `${shot}.txt`), 'utf8')]));
}

// Keys the page leaves to the browser although the game's key table has them.
const browserKeys = ['Tab', 'F5', 'F11', 'F12'];

export function pageSuite(browserName) {
  let server;
  let browser;
  before(async () => {
    server = await servePage();
    browser = await launchBrowser(browserName);
  });
  after(async () => {
    await browser?.close();
    server?.close();
  });

  async function openFixtureLibrary(page) { await chooseFiles(page, '#library-files', fixtureFiles); }

  describe('the same pictures as the runner at the same clock', () => {
    test('title word with its colours, then the player-count prompt', async () => {
      // The word and marks stand still from about 2.45 s to 3.25 s after the start.
      const {shots} = runHeadless({keys: '{wait 2.8}{shot title}x{shot prompt}{esc}', clock: '07:30:15'});
      const page = await openGame(browser, server.url + '?clock=07:30:15');
      await waitForPicture(page, readPalettePng(path.join(shots, 'title.png')));
      await page.keyboard.press('x');
      await waitForPicture(page, readPalettePng(path.join(shots, 'prompt.png')));
      assert.deepEqual(page.errors, []);
      await page.close();
    });
  });

  describe('the page', () => {
    test('the screen fills the space it has; the toolbar costs none of it', async () => {
      const page = await openGame(browser, server.url);
      // Whole multiples of 2 or more where they fit, else the largest size that fits.
      for (const [width, height, shown] of [[800, 600, 800], [1400, 1040, 1280], [1400, 980, 1280],
                                            [2000, 1500, 1920], [1920, 1080, 1280], [600, 400, 533]]) {
        await page.setViewport({width, height});
        await sleep(100);
        const got = await page.evaluate(() => document.getElementById('screen').getBoundingClientRect().width);
        assert.equal(Math.floor(got), shown, `case=${width}x${height}`);
      }
      assert.equal(await page.evaluate(() => document.activeElement.id), 'screen');
      await page.close();
    });

    test('Alt+Enter and the button switch fullscreen; the key does not reach the game', async () => {
      const page = await openGame(browser, server.url);
      await page.keyboard.down('Alt');
      await page.keyboard.press('Enter');
      await page.keyboard.up('Alt');
      await page.waitForFunction(() => document.fullscreenElement !== null);
      await page.evaluate(() => document.exitFullscreen());
      await page.waitForFunction(() => document.fullscreenElement === null);
      await page.click('#fullscreen');
      await page.waitForFunction(() => document.fullscreenElement !== null);
      assert.equal(await page.evaluate(() => document.activeElement.id), 'screen');
      assert.deepEqual(await page.evaluate(() => window.vextrel.keysRead), []);
      await page.close();
    });

    test('Tab leaves the game and comes back; Enter and Space work the controls', async () => {
      const page = await openGame(browser, server.url);
      await page.keyboard.press('Tab');
      assert.equal(await page.evaluate(() => document.activeElement.id), 'open-folder');
      await page.keyboard.down('Shift');
      await page.keyboard.press('Tab');
      await page.keyboard.up('Shift');
      assert.equal(await page.evaluate(() => document.activeElement.id), 'screen');
      // The key panel's button, by keyboard alone; the game has the keys again after.
      for (const key of ['Enter', ' ']) {
        const shown = await page.$eval('#keypad', (k) => !k.hidden);
        await page.focus('#keypad-toggle');
        await page.keyboard.press(key === ' ' ? 'Space' : key);
        assert.equal(await page.$eval('#keypad', (k) => !k.hidden), !shown, `key=${JSON.stringify(key)}`);
        assert.equal(await page.evaluate(() => document.activeElement.id), 'screen');
      }
      assert.deepEqual(await page.evaluate(() => window.vextrel.keysRead), []);
      await page.close();
    });

    test('the browser keeps its own keys and those aimed at a control', async () => {
      const page = await openGame(browser, server.url);
      const taken = await page.evaluate((keys) => {
        const press = (target, init) => {
          const event = new KeyboardEvent('keydown', {bubbles: true, cancelable: true, ...init});
          target.dispatchEvent(event);
          return event.defaultPrevented;
        };
        const canvas = document.getElementById('screen');
        const button = document.getElementById('fullscreen');
        return {
          browserKeys: keys.map((key) => press(canvas, {key})),
          reload: press(canvas, {key: 'r', ctrlKey: true}),
          shift: press(canvas, {key: 'Shift', shiftKey: true}),
          enterOnButton: press(button, {key: 'Enter'}),
          letter: press(canvas, {key: 'q'}),
          f1: press(canvas, {key: 'F1'}),
        };
      }, browserKeys);
      assert.deepEqual(taken, {browserKeys: browserKeys.map(() => false), reload: false, shift: false,
                               enterOnButton: false, letter: true, f1: true});
      await page.close();
    });

    test('the canvas is named and the text mirror says the prompt', async () => {
      const page = await openGame(browser, server.url);
      assert.equal(await page.$eval('#screen', (c) => c.getAttribute('aria-label')), 'Vextrel game screen');
      await page.keyboard.press('x');
      await page.waitForFunction(() => document.getElementById('announce').textContent.includes('How many players'));
      const mirror = await page.$eval('#mirror', (m) => m.innerText);
      assert.match(mirror, /^How many players:$/m);
      await page.close();
    });
  });

  describe('sound', () => {
    test('a click on the toolbar starts the device; the first descent\'s tune plays', async () => {
      const page = await openGame(browser, server.url);
      assert.equal(await isShown(page, '#hint'), true);
      // Beside the screen, so the title goes on: a click on it would be a key.
      await page.click('#hint');
      await page.waitForFunction(() => window.vextrel.soundLoaded());
      assert.equal(await isShown(page, '#hint'), false);
      if (!playsSound(browser)) return;
      await page.waitForFunction(() => window.vextrel.soundRunning());
      // The tune starts about 6 s in and is one short note at a quarter of full scale.
      const played = await page.waitForFunction(() => window.vextrel.soundsPlayed[0], {timeout: 20000});
      const {loudest, rateHz} = await played.jsonValue();
      assert.ok(Math.abs(loudest - 0.25) < 0.02, `loudest sample ${loudest}`);
      assert.ok(rateHz >= 8000, `device rate ${rateHz}`);
      assert.deepEqual(page.errors, []);
      await page.close();
    });
  });

  describe('keys', () => {
    test('every key of the shared table that the page takes reads as the window backend reads it', async () => {
      const rows = fs.readFileSync(path.join(sourceDir, 'tests/web/key_cases.tsv'), 'utf8')
                       .split('\n')
                       .filter((line) => line && !line.startsWith('#'))
                       .map((line) => line.split('\t'))
                       .map(([key, , codes]) => ({key, codes: codes.split(' ').map(Number)}))
                       .filter((row) => !browserKeys.includes(row.key));
      const page = await openGame(browser, server.url);
      await page.keyboard.press('x');
      await waitForText(page, (text) => text.includes('How many players'));
      // Esc ends the program at this prompt, so it goes last; "1" and "2" are not in the table.
      const ordered = [...rows.filter((r) => r.key !== 'Escape'), rows.find((r) => r.key === 'Escape')];
      const readBefore = await page.evaluate(() => window.vextrel.keysRead.length);
      for (const row of ordered) await pressKey(page, row.key);
      await page.waitForFunction(() => window.vextrel.state() === 'ended');
      const read = await page.evaluate((from) => window.vextrel.keysRead.slice(from), readBefore);
      assert.deepEqual(read.map((codes, i) => ({key: ordered[i]?.key, codes})),
                       ordered.map((row) => ({key: row.key, codes: row.codes})));
      await page.close();
    });
  });

  describe('the end and a new start', () => {
    test('Esc ends the program, the page says so, and a key or a click starts it again', async () => {
      const page = await openGame(browser, server.url);
      await page.keyboard.press('x');
      await waitForText(page, (text) => text.includes('How many players'));
      await page.keyboard.press('Escape');
      await page.waitForFunction(() => window.vextrel.state() === 'ended');
      assert.match(await page.$eval('#ended', (e) => e.textContent), /ended.*key or tap/);
      assert.equal(await isShown(page, '#ended'), true);
      const presents = await page.evaluate(() => window.vextrel.presents());
      await page.keyboard.press('Enter');
      await page.waitForFunction(() => window.vextrel.state() === 'running');
      assert.equal(await isShown(page, '#ended'), false);
      // The title starts again; a click on the screen ends it as a key does.
      await page.waitForFunction((n) => window.vextrel.presents() > n, {}, presents);
      await page.click('#screen');
      await waitForText(page, (text) => text.includes('How many players'));
      await page.keyboard.press('Escape');
      await page.waitForFunction(() => window.vextrel.state() === 'ended');
      await page.click('#screen');
      await page.waitForFunction(() => window.vextrel.state() === 'running');
      assert.deepEqual(page.errors, []);
      await page.close();
    });
  });

  describe('a library the player opens', () => {
    test('several files: the game starts again from the title and draws from them', async () => {
      const page = await openGame(browser, server.url);
      await page.keyboard.press('x');
      await waitForText(page, (text) => text.includes('How many players'));
      await openFixtureLibrary(page);
      // Back at the title: a key ends it, and the round is the fixture's only phrase.
      await waitForText(page, (text) => !text.includes('How many players'));
      await page.keyboard.press('x');
      await waitForText(page, (text) => text.includes('How many players'));
      await page.keyboard.type('1');
      await waitForText(page, (text) => text.includes('Name of player 1'));
      await page.keyboard.type('Tester');
      await page.keyboard.press('Enter');
      const board = await waitForText(page, (text) => text.includes('Catergory: TEST'));
      assert.match(board, /^▬▬▬▬▬▬ ▬▬▬▬▬ *$/m);
      assert.deepEqual(page.errors, []);
      await page.close();
    });

    test('a folder keeps its subfolders: an index that names a file in one plays it', async () => {
      const folder = fs.mkdtempSync(path.join(os.tmpdir(), 'vextrel-folder-'));
      const library = path.join(folder, 'mine');
      fs.mkdirSync(path.join(library, 'lists'), {recursive: true});
      fs.mkdirSync(path.join(library, 'old'));
      fs.writeFileSync(path.join(library, 'vextrel.ini'), 'lists/deep.txt\r\n');
      fs.writeFileSync(path.join(library, 'lists', 'deep.txt'), 'Below the top\r\nNESTED WORD,DEEP\r\n');
      // A file of the same name in another subfolder must not take the index's place.
      fs.writeFileSync(path.join(library, 'old', 'vextrel.ini'), 'missing.txt\r\n');
      const page = await openGame(browser, server.url);
      await openAndRestart(page, () => openFolder(page, library));
      await page.keyboard.press('x');
      await page.keyboard.type('1');
      await waitForText(page, (text) => text.includes('Name of player 1'));
      await page.keyboard.type('Tester');
      await page.keyboard.press('Enter');
      const board = await waitForText(page, (text) => text.includes('Catergory: DEEP'));
      assert.match(board, /^▬▬▬▬▬▬ ▬▬▬▬ *$/m);
      assert.deepEqual(page.errors, []);
      await page.close();
    });

    test('a library that stops the game: where it stopped, beside it, file and line', async () => {
      const folder = fs.mkdtempSync(path.join(os.tmpdir(), 'vextrel-broken-'));
      fs.writeFileSync(path.join(folder, 'vextrel.ini'), 'first.txt\r\nnowhere.txt\r\n');
      fs.writeFileSync(path.join(folder, 'first.txt'), 'Title\r\nONE,TWO\r\n');
      const page = await openGame(browser, server.url);
      await openAndRestart(page, () => chooseFiles(page, '#library-files', ['vextrel.ini', 'first.txt'].map((f) => path.join(folder, f))));
      await page.keyboard.press('x');
      await page.keyboard.type('1');
      await waitForText(page, (text) => text.includes('Name of player 1'));
      await page.keyboard.type('Tester');
      await page.keyboard.press('Enter');
      await waitForText(page, (text) => text.includes('File not found'));
      await page.keyboard.press('x');
      await page.waitForFunction(() => window.vextrel.state() === 'ended');
      assert.equal(await isShown(page, '#findings'), true);
      const findings = await page.$eval('#findings-text', (f) => f.textContent);
      // The index's second line names the file that is not there.
      assert.match(findings, /^vextrel: vextrel\.ini:2:1: File not found \(run vextrel-check/m);
      await page.close();
    });
  });

  describe('a whole round', () => {
    test('name, letters and won read back as the runner reads them, and the mirror follows', async () => {
      const expected = roundShots();
      const page = await openGame(browser, server.url);
      await openAndRestart(page, () => openFixtureLibrary(page));
      await page.keyboard.press('x');
      await page.keyboard.type('1');
      await waitForText(page, (text) => text.includes('Name of player 1'));
      await page.keyboard.type('Tester');
      await page.keyboard.press('Enter');
      for (const [keys, shot] of roundSteps) {
        await page.keyboard.type(keys);
        const shown = await waitForText(page, (text) => text === expected[shot]).catch(() => screenText(page));
        assert.equal(shown, expected[shot], `after typing ${keys}`);
      }
      await page.keyboard.type('n');
      await page.keyboard.press('Enter');
      await page.waitForFunction(() => window.vextrel.state() === 'ended');
      assert.deepEqual(page.errors, []);
      await page.close();
    });
  });

  describe('a hidden tab', () => {
    test('presents nothing while hidden, and is current at once when seen again', async () => {
      const page = await openGame(browser, server.url);
      // In the title's animation, which presents at every frame while seen.
      const other = await browser.newPage();
      await other.bringToFront();
      await page.waitForFunction(() => document.hidden);
      const before = await page.evaluate(() => window.vextrel.presents());
      await sleep(5000);
      const hidden = await page.evaluate(() => window.vextrel.presents());
      assert.equal(hidden - before, 0);
      await page.bringToFront();
      await other.close();
      await page.waitForFunction((n) => window.vextrel.presents() > n, {timeout: 2000}, hidden);
      await page.close();
    });
  });

  describe('loading', () => {
    test('a file that fails to load says which', async () => {
      const broken = fs.mkdtempSync(path.join(os.tmpdir(), 'vextrel-web-broken-'));
      fs.cpSync(webDir, broken, {recursive: true});
      for (const suffix of ['', '.br', '.gz']) fs.rmSync(path.join(broken, 'vextrel.wasm' + suffix), {force: true});
      fs.rmSync(path.join(broken, 'sw.js'));
      const {serve} = await import('../../scripts/serve-web.mjs');
      const other = await serve(broken);
      const page = await openGame(browser, other.url, {waitForFrame: false});
      await page.waitForFunction(() => document.getElementById('status').classList.contains('failed'));
      assert.match(await page.$eval('#status', (s) => s.textContent), /could not be loaded: vextrel\.wasm: 404/);
      await page.close();
      other.close();
    });

    test('opened from a file, the page says how to serve it', async () => {
      const page = await openGame(browser, 'file://' + path.join(webDir, 'index.html'), {waitForFrame: false});
      await page.waitForFunction(() => document.getElementById('status').classList.contains('failed'));
      assert.match(await page.$eval('#status', (s) => s.textContent), /needs a web server.*http\.server/);
      await page.close();
    });
  });
}

// Opens a folder through the folder chooser, with each file's path below it as
// a browser gives it.
export async function openFolder(page, folder) {
  const files = [];
  const walk = (dir) => {
    for (const entry of fs.readdirSync(dir, {withFileTypes: true})) {
      const full = path.join(dir, entry.name);
      if (entry.isDirectory()) walk(full);
      else files.push({relative: path.basename(folder) + '/' + path.relative(folder, full), bytes: [...fs.readFileSync(full)]});
    }
  };
  walk(folder);
  await page.evaluate((chosen) => {
    const input = document.getElementById('library-folder');
    const list = chosen.map(({relative, bytes}) => {
      const file = new File([new Uint8Array(bytes)], relative.split('/').pop());
      Object.defineProperty(file, 'webkitRelativePath', {value: relative});
      return file;
    });
    Object.defineProperty(input, 'files', {value: list, configurable: true});
    input.dispatchEvent(new Event('change'));
  }, files);
}
