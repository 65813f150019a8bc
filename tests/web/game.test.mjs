// The browser build played on a phone: touch, the canvas, stored progress,
// analytics on the console, and pictures of what the player sees.
import assert from 'node:assert/strict';
import { execFileSync, spawnSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { after, before, beforeEach, describe, it } from 'node:test';

import {
  Fingers, artefacts, control, launchPhone, repo, loadGame, phone, player, serve, snapshot, tapControl, toPage, waitFor,
  watchConsole,
} from './phone.mjs';

const seed = 2;
const picture = (name) => path.join(artefacts, name);

describe('Throng in a phone browser', () => {
  let server, browser, page, consoleLog, fingers;
  // Chromium here draws WebGL in software; these checks see the picture a phone's GPU draws.
  const url = () => `${server.url}?seed=${seed}&quality=full`;

  before(async () => {
    fs.mkdirSync(artefacts, { recursive: true });
    server = await serve();
    browser = await launchPhone();
    page = browser.page;
    consoleLog = watchConsole(page);
    // Headless Chromium has no motor: record what the game asks of it.
    await page.addInitScript(() => {
      window.vibrations = [];
      navigator.vibrate = (pattern) => { window.vibrations.push(pattern); return true; };
    });
    // Every task that held the page for 50 ms or more, and what the loading line said.
    await page.addInitScript(() => {
      window.longTasks = [];
      new PerformanceObserver((list) => {
        for (const e of list.getEntries()) window.longTasks.push({ start: e.startTime, ms: e.duration });
      }).observe({ type: 'longtask', buffered: true });
      window.statusSeen = [];
      document.addEventListener('DOMContentLoaded', () => {
        const status = document.getElementById('status');
        new MutationObserver(() => window.statusSeen.push(status.textContent))
          .observe(status, { childList: true, characterData: true, subtree: true });
      });
    });
    fingers = await Fingers.on(page);
  });

  beforeEach(async () => fingers?.reset());

  after(async () => {
    await browser?.close();
    await server?.close();
  });

  it('loads the menu with a canvas filling the screen and nothing on the console but information', async (t) => {
    const s = await loadGame(page, url());
    // Time to playable, from the navigation to the first frame on the screen.
    const firstFrame = await page.evaluate(() => performance.getEntriesByName('throng-first-frame')[0]?.startTime);
    assert.ok(firstFrame > 0, `the first frame's mark: ${firstFrame}`);
    t.diagnostic(`first frame ${Math.round(firstFrame)} ms after navigation`);
    // The start-up runs in steps between frames: what held the page longest
    // before the first frame (a figure for the record, not a check of speed).
    const tasks = (await page.evaluate(() => window.longTasks)).filter((task) => task.start < firstFrame);
    const longest = Math.round(Math.max(0, ...tasks.map((task) => task.ms)));
    t.diagnostic(`start-up: ${tasks.length} tasks of 50 ms or more, the longest ${longest} ms, ` +
                 `${tasks.filter((task) => task.ms > 200).length} over 200 ms`);
    // The start-up's stages, each marked where it began, in their order.
    const stages = await page.evaluate(() => performance.getEntriesByType('mark')
      .filter((m) => m.name.startsWith('throng-stage-')).map((m) => [m.name.slice(13), Math.round(m.startTime)]));
    t.diagnostic(`stages from: ${stages.map(([name, at]) => `${name} ${at} ms`).join(', ')}`);
    assert.deepEqual(stages.map(([name]) => name), ['context', 'view', 'init', 'loading', 'warm', 'play']);
    // The loading screen was on the screen before the game's files were asked for.
    const order = await page.evaluate(() => ({
      painted: performance.getEntriesByName('first-contentful-paint')[0]?.startTime,
      asked: performance.getEntriesByType('resource').filter((r) => /throng\.[0-9a-f]{8}\.(js|wasm|data)$/.test(r.name))
        .map((r) => r.startTime),
    }));
    assert.ok(order.painted > 0 && order.asked.length >= 3 && order.asked.every((t) => t >= order.painted),
              JSON.stringify(order));
    assert.deepEqual(s.canvas.css, [phone.width, phone.height]);
    // The drawing buffer follows the device's pixel ratio, capped at 2, with multisampled edges.
    assert.deepEqual(s.canvas.pixels, [phone.width * 2, phone.height * 2]);
    assert.equal(await page.evaluate(() => Module.canvas.getContext('webgl2').getContextAttributes().antialias), true);
    assert.equal(s.settings.CurrentLevel, 0);
    assert.equal(s.settings.Vibration, 1);
    assert.ok(s.controls.some((c) => c.operation === 'StartLevel'), JSON.stringify(s.controls));
    await page.waitForTimeout(500);
    await page.screenshot({ path: picture('menu.png') });
    assert.deepEqual(consoleLog.errors(), []);
  });

  it('draws at the page\'s own pixels without multisampling where the browser draws in software', async () => {
    const s = await loadGame(page, `${server.url}?seed=${seed}`);
    assert.equal(s.graphics.software, true, s.graphics.renderer);
    assert.match(s.graphics.renderer, /SwiftShader/);
    assert.deepEqual([s.graphics.maxPixelRatio, s.graphics.antialias], [1, false]);
    assert.deepEqual(s.canvas.pixels, s.canvas.css);
    assert.equal(await page.evaluate(() => Module.canvas.getContext('webgl2').getContextAttributes().antialias), false);
    await page.waitForTimeout(500);
    await page.screenshot({ path: picture('menu-software.png') });
    assert.deepEqual(consoleLog.errors(), []);
  });

  it('shows how far the loading got, then takes the loading screen away at the first frame', async () => {
    // A phone four times slower than this machine, so the loading screen stays long enough to be seen.
    const cdp = await page.context().newCDPSession(page);
    await cdp.send('Emulation.setCPUThrottlingRate', { rate: 4 });
    try {
      await page.goto(url(), { waitUntil: 'commit' });
      // Read from the recorded history: a quick load can pass 1-99 % between two polls of the screen.
      await page.waitForFunction(() => (window.statusSeen ?? []).some((text) => /^Loading… [1-9]\d?%$/.test(text)) ||
                                     performance.getEntriesByName('throng-first-frame').length > 0,
                                 null, { polling: 10, timeout: 60000 });
      await page.screenshot({ path: picture('loading.png') });
      await page.waitForFunction(() => performance.getEntriesByName('throng-first-frame').length > 0, null,
                                 { timeout: 60000 });
    } finally {
      await cdp.send('Emulation.setCPUThrottlingRate', { rate: 1 });
      await cdp.detach();
    }
    const seen = await page.evaluate(() => window.statusSeen);
    const percents = seen.map((text) => /^Loading… (\d+)%$/.exec(text)?.[1]).filter(Boolean).map(Number);
    assert.ok(percents.length >= 3 && percents.every((p) => p >= 0 && p <= 100), JSON.stringify(seen));
    // The loading screen is whole at its first paint: its picture is in the page
    // (the icon as scripts/draw-icons draws it), waiting for no download.
    const splash = await page.evaluate(() => {
      const img = document.querySelector('#splash img');
      return { src: img.src, width: img.naturalWidth };
    });
    const drawn = execFileSync('python3', [path.join(repo, 'scripts', 'draw-icons'), '--splash'], { encoding: 'utf8' });
    assert.equal(splash.src, drawn.trim(), 'the page shows the icon scripts/draw-icons draws');
    assert.equal(splash.width, 192);
    assert.equal(seen.at(-1), '', 'the loading screen is taken away');
    assert.equal(await page.locator('#splash').isVisible(), false);
    await waitFor(page, 'the menu', (s) => s.scene === 0 && s.frames > 3);
    await page.screenshot({ path: picture('menu-first.png') });
    assert.deepEqual(consoleLog.errors(), []);
  });

  it('starts its sound at the first tap, not before, with nothing said on the console', async () => {
    // A browser lets a page start sound only in the handler of a tap or a key
    // press: before one, the page has not even made its audio context.
    await page.waitForTimeout(500);
    const before = await snapshot(page);
    assert.deepEqual(before.audio, { context: 'none', soundsPlayed: 0, muted: false, buffersMixed: 0, restarts: 0 });
    await tapControl(page, fingers, 'OpenSettings');
    const after = await waitFor(page, 'the settings screen', (s) => s.controls.some((c) => c.operation === 'OpenMenu'));
    assert.equal(after.audio.context, 'running');
    assert.equal(await page.evaluate(() => AL.currentCtx.audioCtx.state), 'running');
    // The device plays the buffers it is given, and the page keeps giving them.
    await waitFor(page, 'the sound streaming', (s) => s.audio.buffersMixed > 40);
    await tapControl(page, fingers, 'OpenMenu');
    await waitFor(page, 'the main screen', (s) => s.controls.some((c) => c.operation === 'StartLevel'));
    assert.deepEqual(consoleLog.errors(), []);
    const complaints = consoleLog.lines.filter((l) => /audio/i.test(l.text) && l.type !== 'info');
    assert.deepEqual(complaints, []);
  });

  it('follows the phone into landscape and back', async () => {
    await page.setViewportSize({ width: phone.height, height: phone.width });
    const wide = await waitFor(page, 'a landscape canvas', (s) => s.canvas.css[0] === phone.height);
    assert.deepEqual(wide.canvas.pixels, [phone.height * 2, phone.width * 2]);
    assert.ok(wide.screen[0] > wide.screen[1], `screen ${wide.screen}`);
    const start = control(wide, 'StartLevel');
    const p = toPage(wide, start.x, start.y);
    assert.ok(p.x > 0 && p.x < phone.height && p.y > 0 && p.y < phone.width, `the start control at ${JSON.stringify(p)}`);
    await page.screenshot({ path: picture('menu-landscape.png') });
    await page.setViewportSize({ width: phone.width, height: phone.height });
    await waitFor(page, 'a portrait canvas again', (s) => s.canvas.css[0] === phone.width);
  });

  it('runs no frames while the page is hidden, and counts at most 0.1 s for the gap when it is shown again', async () => {
    const setHidden = (hidden) => page.evaluate((hidden) => {
      if (hidden) {
        Object.defineProperty(document, 'hidden', { configurable: true, get: () => true });
        Object.defineProperty(document, 'visibilityState', { configurable: true, get: () => 'hidden' });
      } else {
        delete document.hidden;
        delete document.visibilityState;
      }
      document.dispatchEvent(new Event('visibilitychange'));
    }, hidden);
    await setHidden(true);
    const hidden = await waitFor(page, 'the game to see the page hidden', (s) => s.visible === false);
    assert.equal(hidden.audio.muted, true);
    await page.waitForTimeout(1000);
    const still = await snapshot(page);
    assert.equal(still.frames, hidden.frames);
    assert.equal(still.gameSeconds, hidden.gameSeconds);
    await setHidden(false);
    const back = await waitFor(page, 'the first frame back', (s) => s.visible && s.frames > still.frames);
    assert.equal(back.audio.muted, false);
    // The first frame back counts at most the engine's longest frame (0.1 s), not the second and more hidden.
    const played = back.gameSeconds - still.gameSeconds;
    assert.ok(played < 0.5, `${played} s of game time in the ${back.frames - still.frames} frames back`);
  });

  it('stores a settings toggle tapped on the settings screen', async () => {
    await tapControl(page, fingers, 'OpenSettings');
    const settings = await waitFor(page, 'the settings screen', (s) => s.controls.some((c) => c.operation === 'ChangeVibration'));
    assert.equal(control(settings, 'ChangeVibration').isOn, true);
    await tapControl(page, fingers, 'ChangeVibration');
    const off = await waitFor(page, 'vibration off', (s) => s.settings.Vibration === 0);
    assert.equal(control(off, 'ChangeVibration').isOn, false);
    await tapControl(page, fingers, 'OpenMenu');
    await waitFor(page, 'the main screen', (s) => s.controls.some((c) => c.operation === 'StartLevel'));
  });

  it('types a name into the name field through the keyboard a tap brings up', async () => {
    const field = async () => control(await snapshot(page), 'ToggleNicknameText').text;
    await tapControl(page, fingers, 'ToggleNicknameText');
    await page.waitForFunction(() => document.activeElement?.id === 'typing');
    await page.keyboard.type('Zoë the Great');
    // The field holds eight characters at most.
    await waitFor(page, 'the typed name', (s) => control(s, 'ToggleNicknameText').text === 'Zoë the ');
    await page.keyboard.press('Enter');
    await page.waitForFunction(() => document.activeElement?.id !== 'typing');
    // Typing after Enter no longer reaches the field.
    await page.keyboard.type('x');
    await page.waitForTimeout(200);
    assert.equal(await field(), 'Zoë the ');
  });

  it('picks a unit type by tapping its model in the shop', async () => {
    await tapControl(page, fingers, 'OpenShop');
    const shop = await waitFor(page, 'the shop', (s) => s.shopModels.length === 3);
    const archer = shop.shopModels.find((m) => m.unitType === 1);
    await page.screenshot({ path: picture('shop.png') });
    assert.equal(shop.menu.selectedUnit, 3, 'random until a model is tapped');
    await fingers.tap(toPage(shop, archer.x, archer.y));
    await waitFor(page, 'the archer picked', (s) => s.menu.selectedUnit === 1);
    await tapControl(page, fingers, 'OpenMenu');
    await waitFor(page, 'the main screen', (s) => s.controls.some((c) => c.operation === 'StartLevel'));
  });

  it('starts the level with a tap and steers the crowd with a drag', async () => {
    const felt = await page.evaluate(() => window.vibrations.length);
    await tapControl(page, fingers, 'StartLevel');
    // The start control's selection tick.
    assert.deepEqual(await page.evaluate((n) => window.vibrations.slice(n), felt), [[8]]);
    const s0 = await waitFor(page, 'the player crowd', (s) => s.scene === 1 && player(s) && player(s).units > 0);
    await page.waitForTimeout(800);  // the crowds' start delay

    const centre = { x: phone.width / 2, y: phone.height / 2 };
    const before = player(await snapshot(page)).pos;
    await fingers.press(0, centre);
    await fingers.move(0, { x: centre.x + 60, y: centre.y });
    await fingers.move(0, { x: centre.x + 120, y: centre.y });
    // A second finger is ignored: it must not turn the crowd.
    await fingers.press(1, { x: centre.x, y: centre.y - 200 });
    await fingers.move(1, { x: centre.x, y: centre.y - 300 });
    await page.waitForTimeout(1000);
    await fingers.lift(1);
    const right = player(await snapshot(page)).pos;
    assert.ok(right[0] - before[0] > 0.5, `moved from ${before} to ${right}`);
    assert.ok(Math.abs(right[2] - before[2]) < 0.25 * (right[0] - before[0]), `drifted off to ${right}`);

    // Up the screen is away from the camera: +z.
    await fingers.move(0, { x: centre.x, y: centre.y - 120 });
    await page.waitForTimeout(800);
    await fingers.lift(0);
    const up = player(await snapshot(page)).pos;
    assert.ok(up[2] - right[2] > 0.4, `moved from ${right} to ${up}`);
    await page.screenshot({ path: picture('game.png') });

    const scroll = await page.evaluate(() => ({
      x: window.scrollX, y: window.scrollY, zoom: window.visualViewport.scale,
      selected: String(document.getSelection()),
    }));
    assert.deepEqual(scroll, { x: 0, y: 0, zoom: 1, selected: '' });
    assert.ok(s0.settings.Vibration === 0);
  });

  it('hands over the match so far as a replay that the native program plays again', async () => {
    // Both read between two frames, so they describe the same moment.
    const { text, s } = await page.evaluate(() => ({
      text: Module.ccall('throng_replay', 'string', [], []),
      s: JSON.parse(Module.ccall('throng_snapshot', 'string', [], [])),
    }));
    const lines = text.trimEnd().split('\n').map((l) => JSON.parse(l));
    assert.equal(lines[0].throng, 'replay');
    assert.equal(lines[0].source, 'browser');
    assert.equal(lines[0].seed, seed);
    assert.deepEqual(lines.at(-1).end, { frames: s.frames, stateHash: s.stateHash });
    const file = path.join(artefacts, 'browser-replay.jsonl');
    fs.writeFileSync(file, text);
    // The native program, when this machine has built it, plays the same match.
    const native = ['release', 'dev'].map((b) => path.join(repo, 'build', b, 'throng')).find((f) => fs.existsSync(f));
    if (!native) return;
    const run = spawnSync(native, ['--replay', file, '--settings', path.join(artefacts, 'replay-settings.json')],
                          { encoding: 'utf8' });
    assert.notEqual(run.status, 2, run.stderr);
    const replayed = JSON.parse(run.stdout);
    for (const key of ['frames', 'result', 'kills', 'crowds', 'neutrals', 'stats']) assert.deepEqual(replayed[key], s[key], key);
  });

  it('plays to the result screen with the autoplay bot steering, and taps back to the menu', async () => {
    // The address hands the crowd to the bot; the controls are still tapped.
    await loadGame(page, `${url()}&autoplay=1`);
    await tapControl(page, fingers, 'StartLevel');
    const start = await waitFor(page, 'the player crowd', (s) => s.scene === 1 && player(s)?.units > 0);
    const from = player(start).pos;
    await waitFor(page, 'the bot to move the crowd', (s) => {
      const p = player(s)?.pos;
      return !p || s.result !== 'running' || Math.hypot(p[0] - from[0], p[2] - from[2]) > 1;
    });
    // A level lasts about a minute of game time; a loaded machine's software GL may draw only a few frames a second.
    const finished = await waitFor(page, 'the result screen', (s) => s.result !== 'running', 360000);
    // The start tap started the sound; the match was heard.
    assert.equal(finished.audio.context, 'running');
    assert.ok(finished.audio.soundsPlayed > 0, JSON.stringify(finished.audio));
    await waitFor(page, 'the result control', (s) => s.controls.some((c) => c.operation === 'Restart'));
    await page.waitForTimeout(700);
    await page.screenshot({ path: picture(`result-${finished.result}.png`) });

    await tapControl(page, fingers, 'Restart');
    const menu = await waitFor(page, 'the menu again', (s) => s.scene === 0);
    assert.equal(menu.settings.CurrentLevel, finished.result === 'win' ? 1 : 0);
    assert.equal(menu.settings.Coins, finished.kills);

    // One level left behind by the reload, then this one started and finished.
    const events = consoleLog.events();
    assert.deepEqual(events.map((e) => e.event), ['game_started', 'game_started', 'game_finished'],
                     JSON.stringify(events));
    assert.equal(events[2].levelComplete, finished.result === 'win');
    assert.equal(events[2].score, finished.kills);
    assert.deepEqual(consoleLog.errors(), []);
  });

  it('keeps the stored level and settings over a reload', async () => {
    const kept = (await snapshot(page)).settings;
    const s = await loadGame(page, url());
    assert.deepEqual(s.settings, kept);
    assert.equal(s.settings.Vibration, 0);
    const stored = JSON.parse(await page.evaluate(() => localStorage.getItem('throng.settings')));
    assert.equal(stored.CurrentLevel ?? 0, kept.CurrentLevel);
    assert.equal(stored.Coins ?? 0, kept.Coins);
    assert.deepEqual(consoleLog.errors(), []);
  });

  it('reports corrupt stored settings once, keeps them aside and starts from defaults', async () => {
    const bad = '{"CurrentLevel": 4, "Coins": ';
    await page.evaluate((text) => localStorage.setItem('throng.settings', text), bad);
    const from = consoleLog.lines.length;
    const s = await loadGame(page, url());
    assert.equal(s.settings.CurrentLevel, 0);
    assert.equal(s.settings.Vibration, 1);
    const warnings = consoleLog.lines.slice(from).filter((l) => l.text.includes('throng.settings'));
    assert.equal(warnings.length, 1, JSON.stringify(warnings));
    assert.equal(warnings[0].type, 'warning');
    assert.match(warnings[0].text, /kept as 'throng\.settings\.corrupt'; using defaults/);
    assert.equal(await page.evaluate(() => localStorage.getItem('throng.settings.corrupt')), bad);

    const again = consoleLog.lines.length;
    await loadGame(page, url());
    assert.equal(consoleLog.lines.slice(again).filter((l) => l.text.includes('throng.settings')).length, 0);
    assert.deepEqual(consoleLog.errors(), []);
  });

  it('says so when the graphics are lost, on the canvas it drew on at full quality and in software', async () => {
    for (const address of [url(), `${server.url}?seed=${seed}`]) {
      await loadGame(page, address);
      await page.evaluate(() => Module.canvas.getContext('webgl2').getExtension('WEBGL_lose_context').loseContext());
      await page.waitForFunction(() => document.getElementById('status').textContent.includes('graphics were lost'));
      assert.equal(await page.locator('#splash').isVisible(), true, address);
      assert.equal(await page.locator('canvas').count(), 1, 'one canvas in the page');
    }
    assert.deepEqual(consoleLog.errors(), []);
  });
});

// A headless run with a fresh settings file (stored level 0, as in a fresh
// browser profile): by the desktop build `make build` leaves, or by the same
// runner built to WebAssembly (`make web` leaves it), run by this Node.
function headless(args, { wasm = false } = {}) {
  const native = process.env.THRONG_NATIVE ?? path.join(repo, 'build', 'dev', 'throng');
  const [program, pre] = wasm ? [process.execPath, [path.join(repo, 'build', 'web-cmake', 'throng-headless.js')]]
                              : [native, []];
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'throng-headless-'));
  try {
    const out = execFileSync(program, [...pre, '--headless', '--level', '0', ...args,
                                       '--settings', path.join(dir, 's.json')],
                             { encoding: 'utf8', stdio: ['ignore', 'pipe', 'ignore'] });
    return JSON.parse(out);
  } finally {
    fs.rmSync(dir, { recursive: true, force: true });
  }
}

const summaryKeys = ['seed', 'level', 'frames', 'gameSeconds', 'result', 'kills', 'crowds', 'neutrals', 'stats',
                     'stateHash'];

describe('The page in fixed-step mode plays the headless match', () => {
  let server, browser, page, consoleLog;

  before(async () => {
    server = await serve();
    browser = await launchPhone();
    page = browser.page;
    // The engine keeps the headless runner's screen in this mode; a small
    // canvas draws the frames quickly.
    await page.setViewportSize({ width: 135, height: 240 });
    consoleLog = watchConsole(page);
    // No finger touches this page, and Chromium refuses vibration before one with
    // a console error: the result screen's buzz is recorded instead.
    await page.addInitScript(() => { navigator.vibrate = () => true; });
  });

  after(async () => {
    await browser?.close();
    await server?.close();
  });

  // The page's summary at the frame where `throng --headless` stops.
  async function playToEnd(query, timeoutMs) {
    // A won level is stored; every run starts from a fresh stored level 0,
    // cleared from a page of the same origin where no game is running.
    await page.goto(`${server.url}blank`);
    await page.evaluate(() => localStorage.clear());
    await page.goto(`${server.url}?fixedStep=1&${new URLSearchParams(query)}`);
    return (await waitFor(page, `the end of the match (${JSON.stringify(query)})`, (s) => s.fixedStepEnd,
                          timeoutMs)).fixedStepEnd;
  }

  // Seeds with short level-0 matches (a win and a loss), so the page's 60
  // frames a second end soon.
  // The page is compared with the WebAssembly runner and with the desktop build,
  // every field of the summary, stateHash included.
  for (const seed of [9, 53]) {
    it(`ends an autoplayed match of seed ${seed} as the headless runner does`, async () => {
      const args = ['--autoplay', '--seed', String(seed)];
      const runner = headless(args, { wasm: true });
      // Two or three thousand frames: a loaded machine's software GL may draw only ten a second.
      const web = await playToEnd({ seed, autoplay: 1 }, 360000);
      for (const key of summaryKeys) assert.deepEqual(web[key], runner[key], key);
      assert.notEqual(web.result, 'running');
      const native = headless(args);
      for (const key of summaryKeys) assert.deepEqual(web[key], native[key], key);
      assert.deepEqual(consoleLog.errors(), []);
    });
  }

  it('ends the scripted match the desktop test pins with the pinned stateHash', async () => {
    // The same match and value as PinnedScriptedMatchKeepsItsStateHash in
    // tests/app/HeadlessRunnerTest.cpp: change both together, on purpose only.
    const pinned = 'be96d1540fd3246f';
    const drag = '1:540,900;1.5:540,1200;4:800,1200;8:up';
    const web = await playToEnd({ seed: 1, frames: 600, drag }, 60000);
    assert.equal(web.frames, 600);
    assert.equal(web.stateHash, pinned);
    const args = ['--seed', '1', '--frames', '600', '--drag', drag];
    assert.equal(headless(args).stateHash, pinned);
    assert.equal(headless(args, { wasm: true }).stateHash, pinned);
    assert.deepEqual(consoleLog.errors(), []);
  });
});

describe('A browser that cannot run the game', () => {
  it('says what it needs and downloads nothing more', async () => {
    const server = await serve();
    const browser = await launchPhone();
    try {
      const { page } = browser;
      const consoleLog = watchConsole(page);
      const fetched = [];
      page.on('request', (r) => fetched.push(new URL(r.url()).pathname));
      // A browser without WebAssembly exceptions rejects the module's try blocks.
      await page.addInitScript(() => { WebAssembly.validate = () => false; });
      await page.goto(server.url);
      const status = await page.locator('#status').textContent();
      assert.match(status, /too old for Throng.*WebAssembly exceptions/);
      await page.waitForTimeout(500);
      assert.deepEqual(fetched.filter((p) => /throng\.([0-9a-f]{8}\.)?(js|wasm|data)$/.test(p)), []);
      assert.deepEqual(consoleLog.errors(), []);
    } finally {
      await browser.close();
      await server.close();
    }
  });
});
