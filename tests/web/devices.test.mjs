// Phones and tablets with touch: the screen's size on each, and a whole round
// played with taps on the screen and the key panel and with text from a phone's
// keyboard, read back as the runner reads it at each step; what a screen reader
// is given. Chromium emulates the devices; Firefox plays the round by touch at
// a phone's size and pixel ratio.
import assert from 'node:assert/strict';
import {after, before, describe, test} from 'node:test';

import {fixtureLibrary, roundShots, roundSteps} from './page_suite.mjs';
import {browserNames, chooseFiles, openAndRestart, isFirefox, KnownDevices, launchBrowser, openGame, screenText, servePage,
        sleep, waitForText} from './support.mjs';
import fs from 'node:fs';
import path from 'node:path';

const fixtureFiles = fs.readdirSync(fixtureLibrary).map((name) => path.join(fixtureLibrary, name));

// Firefox over BiDi sets a size and a pixel ratio; touch comes with its taps.
function phoneLike(browser, name) {
  const device = KnownDevices[name];
  if (!isFirefox(browser)) return {device};
  const {width, height, deviceScaleFactor} = device.viewport;
  return {viewport: {width, height, deviceScaleFactor}};
}

async function tapKeys(page, keys) {
  for (const key of keys) await page.tap(`#keypad button[data-key="${key}"]`);
}

for (const browserName of browserNames) {
  describe(browserName, () => {
    let server;
    let browser;
    let expected;
    before(async () => {
      server = await servePage();
      browser = await launchBrowser(browserName);
      expected = roundShots();
    });
    after(async () => {
      await browser?.close();
      server?.close();
    });

    test('the screen\'s size on each device, key panel shown on touch screens', {skip: browserName === 'firefox'},
         async () => {
      // Width in CSS pixels: a whole multiple of 2 or more of the screen in device
      // pixels where one fits, else all the width the screen has (in portrait the
      // page's, in landscape what the key panel beside it leaves), in whole device pixels.
      const filled = (name) => (room) => {
        const ratio = KnownDevices[name].viewport.deviceScaleFactor;
        return Math.floor(Math.min(room.width, room.height * 4 / 3) * ratio) / ratio;
      };
      const cases = [
        ['Pixel 5', () => 393],      // 393 x 851 at 3: 1179 device pixels, under 2 x 640
        ['iPhone 12', () => 390],    // 390 x 844 at 3
        ['iPad', () => 640],         // 768 x 1024 at 2: 1536 device pixels hold 2 x 640
        // Beside the panel 393 high at 3 holds 2 x 480 device pixels: 1280 / 3 wide.
        ['Pixel 5 landscape', () => 1280 / 3],
        ['iPhone 12 landscape', () => 1280 / 3],
        // 768 high at 2 would hold 2 x 480, but the width beside the panel does not.
        ['iPad landscape', filled('iPad landscape')],
      ];
      for (const [name, want] of cases) {
        const page = await openGame(browser, server.url, {device: KnownDevices[name]});
        await sleep(100);
        const {canvas, room, keypad, scroll} = await page.evaluate(() => ({
          canvas: document.getElementById('screen').getBoundingClientRect().width,
          room: document.getElementById('screen-box').getBoundingClientRect().toJSON(),
          keypad: !document.getElementById('keypad').hidden,
          scroll: document.scrollingElement.scrollHeight - innerHeight,
        }));
        // Layout keeps sizes in 64ths of a pixel.
        assert.ok(Math.abs(canvas - want(room)) < 0.02, `case=${name}: ${canvas} for ${want(room)}`);
        assert.equal(keypad, true, `case=${name}`);
        assert.equal(scroll, 0, `case=${name}`);
        await page.close();
      }
    });

    test('a round by touch: taps, the key panel and a phone keyboard\'s text', async () => {
      const page = await openGame(browser, server.url, phoneLike(browser, 'Pixel 5'));
      if (await page.$eval('#keypad', (k) => k.hidden)) await page.tap('#keypad-toggle');
      await openAndRestart(page, () => chooseFiles(page, '#library-files', fixtureFiles));
      const layout = await page.evaluate(() => document.getElementById('screen').getBoundingClientRect().toJSON());
      // A tap on the screen ends the title as a key does.
      await page.tap('#screen');
      await waitForText(page, (text) => text.includes('How many players'));
      await tapKeys(page, ['1']);
      await waitForText(page, (text) => text.includes('Name of player 1'));
      // The name through the phone's keyboard: text arrives as input, with keydowns
      // that name no key.
      await page.tap('#typing-toggle');
      assert.equal(await page.evaluate(() => document.activeElement.id), 'typing');
      const ignored = await page.evaluate(() => {
        const field = document.getElementById('typing');
        const event = new KeyboardEvent('keydown', {key: 'Unidentified', keyCode: 229, bubbles: true, cancelable: true});
        field.dispatchEvent(event);
        return event.defaultPrevented;
      });
      assert.equal(ignored, false);
      for (const character of 'Tester') await page.keyboard.sendCharacter(character);
      await waitForText(page, (text) => /Name of player 1: +Tester/.test(text));
      await tapKeys(page, ['Enter']);
      for (const [keys, shot] of roundSteps) {
        await tapKeys(page, [...keys]);
        const shown = await waitForText(page, (text) => text === expected[shot]).catch(() => screenText(page));
        assert.equal(shown, expected[shot], `after tapping ${keys}`);
      }
      await tapKeys(page, ['n', 'Enter']);
      await page.waitForFunction(() => window.vextrel.state() === 'ended');
      // Nothing moved while playing, and the page never scrolled.
      assert.deepEqual(await page.evaluate(() => document.getElementById('screen').getBoundingClientRect().toJSON()),
                       layout);
      assert.equal(await page.evaluate(() => scrollY), 0);
      assert.deepEqual(page.errors, []);
      await page.close();
    });

    test('a screen reader hears the prompts and can follow the round', async () => {
      const page = await openGame(browser, server.url);
      await openAndRestart(page, () => chooseFiles(page, '#library-files', fixtureFiles));
      // Everything the live region says, in order.
      await page.evaluate(() => {
        window.said = [];
        new MutationObserver(() => window.said.push(document.getElementById('announce').textContent))
            .observe(document.getElementById('announce'), {childList: true, characterData: true, subtree: true});
      });
      const said = () => page.evaluate(() => window.said.join('\n'));
      const waitSaid = (pattern) => page.waitForFunction((source) => new RegExp(source, 'm').test(window.said.join('\n')),
                                                          {timeout: 10000}, pattern.source);
      await page.keyboard.press('x');
      await waitSaid(/How many players:/);
      await page.keyboard.type('1');
      await waitSaid(/Name of player 1:/);
      await page.keyboard.type('Tester');
      await page.keyboard.press('Enter');
      await waitSaid(/Guess a letter: \[ \]/);
      // The board's hidden letters are said one by one, the category as shown.
      assert.match(await said(), /blank blank blank blank blank blank; blank blank blank blank blank/);
      assert.match(await said(), /Catergory: TEST/);
      await page.keyboard.type('c');
      await waitSaid(/^C blank blank blank blank blank; blank blank blank blank blank$|C blank blank blank blank blank; blank/);
      // After "can" the mirror holds every line of the runner's read-back of the
      // same board: its words as they stand, the phrase spelled out.
      await page.keyboard.type('an');
      await waitForText(page, (text) => text === expected.board);
      await sleep(1500);
      const mirror = (await page.$eval('#mirror', (m) => m.innerText)).split('\n').filter(Boolean);
      const lines = expected.board.split('\n').map((line) => line.trim().split(/\s+/).join(' '));
      for (const line of lines.filter((l) => l && !/[\uFFFD\u25AC]/.test(l))) {
        assert.ok(mirror.includes(line), `line=${line} mirror=${mirror.join(' | ')}`);
      }
      const phrase = lines.find((l) => l.includes('\u25AC'));
      const spelled = phrase.split(' ').map((word) => [...word].map((c) => (c === '\u25AC' ? 'blank' : c)).join(' '));
      assert.ok(mirror.includes(spelled.join('; ')), `phrase=${spelled.join('; ')} mirror=${mirror.join(' | ')}`);
      await page.keyboard.type('vspixel');
      await waitSaid(/WON/);
      await waitSaid(/Do you want to play again \?/);
      if (!isFirefox(browser)) {
        // The tree a screen reader is given: the canvas by its name, the mirror's lines.
        const tree = await page.accessibility.snapshot({interestingOnly: false});
        const names = [];
        const walk = (node) => {
          names.push(node.name || '');
          (node.children || []).forEach(walk);
        };
        walk(tree);
        assert.ok(names.includes('Vextrel game screen'));
        assert.ok(names.some((n) => n.includes('Do you want to play again ?')), names.join(' | '));
        assert.ok(names.some((n) => n === 'WON'), names.join(' | '));
      }
      await page.close();
    });
  });
}
