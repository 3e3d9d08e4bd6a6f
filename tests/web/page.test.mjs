// The web build in headless Chromium against the headless runner: the same
// pictures, the same key codes, the same round, the end and a new start, and a
// library the player opens.
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import {after, before, describe, test} from 'node:test';

import {launchBrowser, openGame, pressKey, readPalettePng, runHeadless, screenText, servePage, sourceDir,
        waitForPicture, waitForText} from './support.mjs';

const fixtureLibrary = path.join(sourceDir, 'tests/web/fixtures/library');
const fixtureFiles = fs.readdirSync(fixtureLibrary).map((name) => path.join(fixtureLibrary, name));

let server;
let browser;
before(async () => {
  server = await servePage();
  browser = await launchBrowser();
});
after(async () => {
  await browser?.close();
  server?.close();
});

// Opens the fixture library through the page's chooser of several files.
async function openFixtureLibrary(page) {
  await page.setInputFiles('#library-files', fixtureFiles);
}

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

  test('another clock gives other letter colours, and the page follows it', async () => {
    const {shots} = runHeadless({keys: '{wait 2.8}{shot title}x', clock: '23:59:59'});
    const {shots: other} = runHeadless({keys: '{wait 2.8}{shot title}x', clock: '07:30:15'});
    assert.notDeepEqual(readPalettePng(path.join(shots, 'title.png')),
                        readPalettePng(path.join(other, 'title.png')));
    const page = await openGame(browser, server.url + '?clock=23:59:59');
    await waitForPicture(page, readPalettePng(path.join(shots, 'title.png')));
    await page.close();
  });
});

describe('the page', () => {
  test('the screen takes the largest whole multiple that fits, and keeps the focus', async () => {
    const page = await openGame(browser, server.url);
    // The bar under the screen takes about 40 pixels of the height.
    for (const [width, height, shown] of [[800, 600, 640], [1400, 1040, 1280], [1400, 980, 640],
                                          [2000, 1500, 1920], [600, 400, 640]]) {
      await page.setViewportSize({width, height});
      await page.waitForTimeout(100);
      const got = await page.evaluate(() => document.getElementById('screen').style.width);
      assert.equal(got, `${shown}px`, `case=${width}x${height}`);
    }
    assert.equal(await page.evaluate(() => document.activeElement.id), 'screen');
    assert.equal(await page.evaluate(() => getComputedStyle(document.getElementById('screen')).imageRendering),
                 'pixelated');
    await page.close();
  });

  test('Alt+Enter and the button switch fullscreen; the key does not reach the game', async () => {
    const page = await openGame(browser, server.url);
    await page.keyboard.press('Alt+Enter');
    await page.waitForFunction(() => document.fullscreenElement !== null);
    await page.keyboard.press('Alt+Enter');
    await page.waitForFunction(() => document.fullscreenElement === null);
    await page.click('#fullscreen');
    await page.waitForFunction(() => document.fullscreenElement !== null);
    assert.equal(await page.evaluate(() => document.activeElement.id), 'screen');
    assert.deepEqual(await page.evaluate(() => window.vextrel.keysRead), []);
    await page.close();
  });
});

describe('sound', () => {
  test('a click starts the device; the first descent\'s tune plays through the synth', async () => {
    const page = await openGame(browser, server.url);
    assert.equal(await page.isVisible('#hint'), true);
    await page.click('#screen');
    await page.waitForFunction(() => window.vextrel.soundRunning());
    assert.equal(await page.isVisible('#hint'), false);
    // The tune starts about 6 s in and is one short note at a quarter of full scale.
    const played = await page.waitForFunction(() => window.vextrel.soundsPlayed[0],
                                              undefined, {timeout: 20000});
    const {loudest, rateHz} = await played.jsonValue();
    assert.ok(Math.abs(loudest - 0.25) < 0.02, `loudest sample ${loudest}`);
    assert.ok(rateHz >= 8000, `device rate ${rateHz}`);
    assert.deepEqual(page.errors, []);
    await page.close();
  });
});

describe('keys', () => {
  test('every key of the shared table reads as the window backend reads it', async () => {
    const rows = fs.readFileSync(path.join(sourceDir, 'tests/web/key_cases.tsv'), 'utf8')
                     .split('\n')
                     .filter((line) => line && !line.startsWith('#'))
                     .map((line) => line.split('\t'))
                     .map(([key, , codes]) => ({key, codes: codes.split(' ').map(Number)}));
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
  test('Esc ends the program, the page says so, and a key starts it again', async () => {
    const page = await openGame(browser, server.url);
    await page.keyboard.press('x');
    await waitForText(page, (text) => text.includes('How many players'));
    await page.keyboard.press('Escape');
    await page.waitForFunction(() => window.vextrel.state() === 'ended');
    assert.match(await page.textContent('#ended'), /ended.*key or click/);
    assert.equal(await page.isVisible('#ended'), true);
    const presents = await page.evaluate(() => window.vextrel.presents());
    await page.keyboard.press('Enter');
    await page.waitForFunction(() => window.vextrel.state() === 'running');
    assert.equal(await page.isVisible('#ended'), false);
    // The title starts again; a key ends it as the first time.
    await page.waitForFunction((n) => window.vextrel.presents() > n, presents);
    await page.keyboard.press('x');
    await waitForText(page, (text) => text.includes('How many players'));
    await page.mouse.click(400, 300);
    await page.keyboard.press('Escape');
    await page.waitForFunction(() => window.vextrel.state() === 'ended');
    await page.click('#screen');
    await page.waitForFunction(() => window.vextrel.state() === 'running');
    assert.deepEqual(page.errors, []);
    await page.close();
  });
});

describe('a library the player opens', () => {
  for (const [how, open] of [
    ['several files', (page) => openFixtureLibrary(page)],
    ['a folder', (page) => page.setInputFiles('#library-folder', fixtureLibrary)],
  ]) {
    test(`${how}: the game starts again from the title and draws from it`, async () => {
      const page = await openGame(browser, server.url);
      await page.keyboard.press('x');
      await waitForText(page, (text) => text.includes('How many players'));
      await open(page);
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
  }
});

describe('a whole round', () => {
  test('name, letters and won read back as the runner reads them', async () => {
    const steps = [['can', 'board'], ['vsp', 'before'], ['ixe', 'won'], ['l', 'answer']];
    const script = 'x1Tester{enter}' + steps.map(([keys, shot]) => `${keys}{shot ${shot}}`).join('') +
                   'n{enter}';
    const {shots} = runHeadless({library: fixtureLibrary, keys: script});
    const page = await openGame(browser, server.url);
    await openFixtureLibrary(page);
    await waitForText(page, (text) => text.trim() === '');
    await page.keyboard.press('x');
    await page.keyboard.type('1');
    await waitForText(page, (text) => text.includes('Name of player 1'));
    await page.keyboard.type('Tester');
    await page.keyboard.press('Enter');
    for (const [keys, shot] of steps) {
      const expected = fs.readFileSync(path.join(shots, `${shot}.txt`), 'utf8');
      await page.keyboard.type(keys);
      const shown = await waitForText(page, (text) => text === expected).catch(async () => {
        return screenText(page);
      });
      assert.equal(shown, expected, `after typing ${keys}`);
    }
    await page.keyboard.type('n');
    await page.keyboard.press('Enter');
    await page.waitForFunction(() => window.vextrel.state() === 'ended');
    assert.deepEqual(page.errors, []);
    await page.close();
  });
});
