// The benchmark of the web build in headless Chromium: sizes and bytes on the
// wire, time to the first frame (on this machine's loopback and on a throttled
// slow line), the title's pace against the headless runner's nominal times, the
// browser's processor share at each prompt, in the animation and with the tab
// hidden, beside a blank page as the floor, and key to echo. The floor, the
// prompts and the hidden tab are measured in alternating rounds, so that a
// change in the machine's load falls on all of them alike.
//   node bench/web_bench.mjs      (after scripts/dev.sh test or web; about seven minutes)
//   VEXTREL_WEB_BENCH_RUNS=1 node bench/web_bench.mjs      (one round: about three)
import fs from 'node:fs';
import path from 'node:path';

import {launchBrowser, openGame, pressKey, runHeadless, servePage, sleep, webDir,
        waitForText} from '../tests/web/support.mjs';

const frameMs = 1000 / 60;
const shareSeconds = 10;
const runs = Number(process.env.VEXTREL_WEB_BENCH_RUNS || 3);

function line(figure, measured, goal = '') { console.log(`${figure} | ${measured} | ${goal}`); }

// /proc counts in hundredths of a second: over 10 s a share resolves to 0.001.
function shareText(value) { return value < 0.001 ? 'below 0.001' : value.toFixed(4); }

function median(values) {
  const sorted = [...values].sort((a, b) => a - b);
  return sorted[Math.floor(sorted.length / 2)];
}

// "median 3.1 (2.9-3.4, 6 runs)", as the window's benchmark prints a repeated figure.
function spread(values, format = (v) => v.toFixed(4), unit = '') {
  return `median ${format(median(values))}${unit} (${format(Math.min(...values))}-` +
         `${format(Math.max(...values))}, ${values.length} runs)`;
}

const shareSpread = (values) => spread(values, shareText);

// Processor seconds of the browser: every process below this one, from /proc.
function processorSeconds() {
  const ticks = 100;
  const children = new Map();
  const own = new Map();
  for (const entry of fs.readdirSync('/proc')) {
    if (!/^\d+$/.test(entry)) continue;
    let stat;
    try {
      stat = fs.readFileSync(`/proc/${entry}/stat`, 'utf8');
    } catch {
      continue;
    }
    const fields = stat.slice(stat.lastIndexOf(')') + 2).split(' ');
    const parent = Number(fields[1]);
    own.set(Number(entry), (Number(fields[11]) + Number(fields[12])) / ticks);
    if (!children.has(parent)) children.set(parent, []);
    children.get(parent).push(Number(entry));
  }
  let total = 0;
  const stack = [...(children.get(process.pid) || [])];
  while (stack.length) {
    const pid = stack.pop();
    total += own.get(pid) || 0;
    stack.push(...(children.get(pid) || []));
  }
  return total;
}

// The share over `seconds`, after the page settled for `settleSeconds` (the
// audio device rests two seconds after the last tone).
async function share(page, seconds = shareSeconds, settleSeconds = 3) {
  await sleep(settleSeconds * 1000);
  const before = processorSeconds();
  const started = Date.now();
  await sleep(seconds * 1000);
  return (processorSeconds() - before) / ((Date.now() - started) / 1000);
}

// Each file as built and as the build's Brotli and gzip copies that the server sends.
function sizes() {
  const kb = (bytes) => (bytes / 1024).toFixed(1);
  const size = (file) => (fs.existsSync(file) ? fs.statSync(file) : fs.statSync(file.replace(/\.(br|gz)$/, ''))).size;
  const total = {raw: 0, br: 0, gz: 0};
  for (const name of fs.readdirSync(webDir).filter((n) => !/\.(br|gz)$/.test(n)).sort()) {
    const file = path.join(webDir, name);
    const [raw, br, gz] = [size(file), size(file + '.br'), size(file + '.gz')];
    total.raw += raw;
    total.br += br;
    total.gz += gz;
    line(`Size: ${name}`, `${kb(raw)} KB, ${kb(br)} KB brotli, ${kb(gz)} KB gzip`);
  }
  line('Size: all files', `${kb(total.raw)} KB, ${kb(total.br)} KB brotli, ${kb(total.gz)} KB gzip`,
       'under 250 KB compressed');
}

// What a first visit takes over the wire, headers included, as the browser counts it.
async function wire(browser, url) {
  const context = await browser.createBrowserContext();
  const page = await context.newPage();
  await page.goto(url);
  await page.waitForFunction(() => window.vextrel && window.vextrel.presents() > 0);
  await page.evaluate(() => navigator.serviceWorker.ready);
  await sleep(1000);
  const {transferred, decoded} = await page.evaluate(() => {
    const entries = [performance.getEntriesByType('navigation')[0], ...performance.getEntriesByType('resource')];
    return {transferred: entries.reduce((sum, e) => sum + e.transferSize, 0),
            decoded: entries.reduce((sum, e) => sum + e.decodedBodySize, 0)};
  });
  line('Wire: a first visit, the page\'s own fetches (not the service worker\'s copies)',
       `${(transferred / 1024).toFixed(1)} KB for ${(decoded / 1024).toFixed(1)} KB of files`);
  await context.close();
}

// The first frame on a slow line: 1.6 Mbit/s down, 150 ms round trip, nothing cached.
async function slowFirstFrame(browser, url) {
  const times = [];
  const lastByte = [];
  for (let i = 0; i < Math.max(runs, 5); i++) {
    const context = await browser.createBrowserContext();
    const page = await context.newPage();
    const session = await page.createCDPSession();
    await session.send('Network.enable');
    await session.send('Network.emulateNetworkConditions', {
      offline: false, latency: 150, downloadThroughput: 1.6e6 / 8, uploadThroughput: 0.75e6 / 8,
    });
    await page.goto(url);
    await page.waitForFunction(() => window.vextrel && window.vextrel.presents() > 0, {timeout: 60000});
    times.push(await page.evaluate(() => window.vextrel.firstFrameMs()));
    lastByte.push(await page.evaluate(() => Math.max(...performance.getEntriesByType('resource')
                                                         .filter((e) => /vextrel\./.test(e.name))
                                                         .map((e) => e.responseEnd))));
    await context.close();
  }
  const seconds = (ms) => (ms / 1000).toFixed(2);
  line('Start: the game\'s last file in, on the same line', spread(lastByte, seconds, ' s'));
  line('Start: navigation to the first frame at 1.6 Mbit/s and 150 ms round trip',
       spread(times, seconds, ' s'), 'under 1.5 s');
}

// The browser with a blank page alone: the floor under every share here.
async function blankFloor(browser, figures) {
  const page = await browser.newPage();
  await page.goto('about:blank');
  figures.floor.push(await share(page));
  await page.close();
}

// Out of sight: in the title's animation, and at a prompt.
async function hidden(browser, url, figures) {
  const page = await openGame(browser, url);
  const other = await browser.newPage();
  await other.goto('about:blank');
  await other.bringToFront();
  await page.waitForFunction(() => document.hidden);
  const presents = await page.evaluate(() => window.vextrel.presents());
  figures.hiddenAnimation.push(await share(page));
  figures.hiddenPresents.push((await page.evaluate(() => window.vextrel.presents())) - presents);
  await page.bringToFront();
  await pressKey(page, 'x');
  await waitForText(page, (text) => text.includes('How many players'));
  await pressKey(page, '1');
  await waitForText(page, (text) => text.includes('Name of player 1'));
  await other.bringToFront();
  figures.hiddenName.push(await share(page));
  await other.close();
  await page.close();
}

async function firstFrame(browser, url) {
  const times = [];
  for (let i = 0; i < Math.max(runs, 9); i++) {
    const page = await openGame(browser, url);
    times.push(await page.evaluate(() => window.vextrel.firstFrameMs()));
    await page.close();
  }
  line('Start: navigation to the first frame on the canvas, loopback, repeat visits',
       spread(times, (ms) => ms.toFixed(1), ' ms'), 'under 100 ms');
}

// Times of the tune that starts each descent at y = 210, on the page's clock and
// on the runner's nominal (virtual) clock.
async function pace(browser, url) {
  const seconds = 70;
  const headless = runHeadless({keys: '', clock: '12:00:00', lingerSeconds: seconds});
  const nominal = headless.events.filter((e) => e.ev === 'music').map((e) => e.t);
  const page = await openGame(browser, url + '?clock=12:00:00');
  const animationShare = sleep(nominal[0] * 1000 + 2000).then(() => share(page, 30, 0));
  await page.waitForFunction((n) => window.vextrel.events.filter((e) => e.kind === 'music').length >= n,
                             {timeout: (seconds + 20) * 1000, polling: 500}, nominal.length);
  const shown = (await page.evaluate(() => window.vextrel.events))
                    .filter((e) => e.kind === 'music').map((e) => e.seconds);
  line('Pace: page / nominal time (one run: the animation takes a minute), start to the first descent\'s tune',
       (shown[0] / nominal[0]).toFixed(4), '1.000 ± 0.005');
  const last = nominal.length - 1;
  line(`Pace: the same over ${(nominal[last] - nominal[0]).toFixed(0)} s of the animation`,
       ((shown[last] - shown[0]) / (nominal[last] - nominal[0])).toFixed(4), '1.000 ± 0.005');
  line('Animation: browser processes\' processor / wall over 30 s of the title animation',
       (await animationShare).toFixed(4));
  await page.close();
}

async function prompts(browser, url, figures) {
  const page = await openGame(browser, url);
  await pressKey(page, 'x');  // also starts the sound, as a player's first key does
  await waitForText(page, (text) => text.includes('How many players'));
  figures.playerCount.push(await share(page));
  await pressKey(page, '1');
  await waitForText(page, (text) => text.includes('Name of player 1'));
  figures.name.push(await share(page));

  // Key to echo: the keydown's time stamp to the present that shows the letter.
  for (let i = 0; i < 20; i++) {
    await sleep(137);
    const presentsBefore = await page.evaluate(() => {
      window.benchKeyAt = null;
      window.addEventListener('keydown', (e) => { window.benchKeyAt = e.timeStamp; }, {once: true});
      return window.vextrel.presents();
    });
    await pressKey(page, i % 2 ? 'Backspace' : 'q');
    await page.waitForFunction((n) => window.vextrel.presents() > n, {}, presentsBefore);
    figures.latencies.push(await page.evaluate(() => window.vextrel.lastPresentMs() - window.benchKeyAt));
  }

  await page.keyboard.type('Tester');
  await pressKey(page, 'Enter');
  await waitForText(page, (text) => text.includes('Guess a letter'));
  figures.guess.push(await share(page));
  await page.close();
}

// The floor, the prompts and the hidden tab in `runs` alternating rounds.
async function rounds(browser, url) {
  const figures = {floor: [], playerCount: [], name: [], guess: [], latencies: [],
                   hiddenAnimation: [], hiddenPresents: [], hiddenName: []};
  for (let i = 0; i < runs; i++) {
    await blankFloor(browser, figures);
    await prompts(browser, url, figures);
    await hidden(browser, url, figures);
  }
  line('Floor: browser processes with a blank page, 10 s after 3 s', shareSpread(figures.floor));
  line('Idle: browser processes at the player-count prompt (sound started), 10 s after 3 s',
       shareSpread(figures.playerCount), 'under 0.01');
  line('Idle: at the name prompt (cursor blinking)', shareSpread(figures.name), 'under 0.01');
  line('Idle: at "Guess a letter"', shareSpread(figures.guess), 'under 0.01');
  const latencies = [...figures.latencies].sort((a, b) => a - b);
  line(`Input: keydown to the present with its echo, of one frame (16.7 ms), ${latencies.length} keys`,
       `median ${(median(latencies) / frameMs).toFixed(2)} (${median(latencies).toFixed(1)} ms), ` +
           `largest ${(latencies.at(-1) / frameMs).toFixed(2)} (${latencies.at(-1).toFixed(1)} ms)`,
       'within one frame');
  line('Hidden: browser processes with the tab hidden in the title animation (blank page in front)',
       `${shareSpread(figures.hiddenAnimation)}, presents ${spread(figures.hiddenPresents, String)}`,
       'under 0.005');
  line('Hidden: the same at the name prompt (cursor blinking)', shareSpread(figures.hiddenName),
       'under 0.005');
}

const load = fs.readFileSync('/proc/loadavg', 'utf8').split(' ').slice(0, 3).join(' ');
const server = await servePage();
const browser = await launchBrowser();
console.log(`web_bench on ${await browser.version()}, load ${load} at the start, ${runs} round${runs === 1 ? '' : 's'}`);
console.log('Figure | Measured | Goal');
console.log('---|---|---');
try {
  sizes();
  await wire(browser, server.url);
  await firstFrame(browser, server.url);
  await slowFirstFrame(browser, server.url);
  await rounds(browser, server.url);
  await pace(browser, server.url);
} finally {
  await browser.close();
  server.close();
}
