// What the browser tests share: the build served on 127.0.0.1, Debian's
// Chromium driven headless as a phone with a touch screen, fingers put down
// through the DevTools protocol, and the game's own snapshot hook.
import fs from 'node:fs';
import http from 'node:http';
import os from 'node:os';
import path from 'node:path';
import readline from 'node:readline';
import { execFileSync, spawn } from 'node:child_process';
import { fileURLToPath } from 'node:url';
import { chromium } from 'playwright-core';

const here = path.dirname(fileURLToPath(import.meta.url));
export const repo = path.resolve(here, '..', '..');
export const site = path.join(repo, 'build', 'web');
export const artefacts = path.join(repo, 'build', 'web-test');

// The name the build gave one of its files (throng.js -> throng.3f2a9c1e.js), from its files.json.
export function built(name, root = site) {
  const versioned = JSON.parse(fs.readFileSync(path.join(root, 'files.json'), 'utf8'))[name];
  if (!versioned) throw new Error(`${root}/files.json names no ${name}`);
  return versioned;
}

const types = {
  '.html': 'text/html; charset=utf-8',
  '.js': 'text/javascript',
  '.wasm': 'application/wasm',
  '.data': 'application/octet-stream',
  '.webmanifest': 'application/manifest+json',
  '.png': 'image/png',
};

// Serves the build directory on an unused port of the loopback address.
export async function serve(root = site) {
  const server = http.createServer((req, res) => {
    const pathname = new URL(req.url, 'http://x').pathname;
    // A page of the same origin where no game runs, served by the server itself
    // so that it is there whether or not the game's service worker answers first.
    if (pathname === '/blank') {
      res.writeHead(200, { 'content-type': 'text/html; charset=utf-8', 'cache-control': 'no-store' });
      res.end('<!doctype html><link rel="icon" href="data:,">');
      return;
    }
    let file = path.join(root, path.normalize(decodeURIComponent(pathname)));
    if (!file.startsWith(root)) { res.writeHead(403); res.end(); return; }
    if (file.endsWith(path.sep)) file = path.join(file, 'index.html');
    fs.readFile(file, (err, body) => {
      if (err) { res.writeHead(404); res.end(); return; }
      res.writeHead(200, { 'content-type': types[path.extname(file)] ?? 'application/octet-stream',
                           'cache-control': 'no-store' });
      res.end(body);
    });
  });
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  return { url: `http://127.0.0.1:${server.address().port}/`, close: () => new Promise((r) => server.close(r)) };
}

function chromiumPath() {
  return execFileSync('sh', ['-c', 'command -v chromium'], { encoding: 'utf8' }).trim();
}

export const phone = { width: 390, height: 844, deviceScaleFactor: 3 };

// A fresh profile each time, so nothing stored by an earlier run is found.
export async function launchPhone() {
  const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'throng-chromium-'));
  const args = ['--use-gl=angle', '--use-angle=swiftshader', '--enable-unsafe-swiftshader', '--disable-gpu',
                '--no-first-run', '--disable-background-networking', '--disable-component-update', '--disable-sync',
                // A phone's rule for sound: none before the first tap. (Headless Chromium 156 lets an
                // AudioContext made without one run all the same, so the test checks the page makes none.)
                '--disable-quic', '--autoplay-policy=user-gesture-required'];
  if (process.getuid?.() === 0) args.push('--no-sandbox');
  const context = await chromium.launchPersistentContext(profile, {
    executablePath: chromiumPath(), headless: true, args,
    viewport: { width: phone.width, height: phone.height }, deviceScaleFactor: phone.deviceScaleFactor,
    hasTouch: true, isMobile: true,
  });
  const page = context.pages()[0] ?? await context.newPage();
  const close = async () => {
    await context.close();
    fs.rmSync(profile, { recursive: true, force: true });
  };
  return { context, page, close };
}

// Every console line and page error, for the checks that nothing went wrong.
export function watchConsole(page) {
  const lines = [];
  page.on('console', (m) => lines.push({ type: m.type(), text: m.text() }));
  page.on('pageerror', (e) => lines.push({ type: 'pageerror', text: String(e) }));
  return {
    lines,
    errors: () => lines.filter((l) => l.type === 'error' || l.type === 'pageerror'),
    events: () => lines.filter((l) => l.type === 'log' && l.text.startsWith('{"'))
                      .map((l) => JSON.parse(l.text)).filter((j) => j.event),
  };
}

export async function snapshot(page) {
  return page.evaluate(() => JSON.parse(Module.ccall('throng_snapshot', 'string', [], [])));
}

export async function waitFor(page, what, test, timeoutMs = 30000) {
  const until = Date.now() + timeoutMs;
  for (;;) {
    const s = await snapshot(page).catch(() => null);
    if (s && s.scene !== undefined && test(s)) return s;
    if (Date.now() > until) throw new Error(`timed out waiting for ${what}; last snapshot: ${JSON.stringify(s)}`);
    await page.waitForTimeout(100);
  }
}

export async function loadGame(page, url) {
  await page.goto(url);
  return waitFor(page, 'the menu', (s) => s.scene === 0 && s.frames > 3);
}

// A point in the engine's screen pixels (y up) as a page point, worked out
// from the canvas's sizes rather than by the game, so the two must agree.
export function toPage(s, x, y) {
  const [cssW, cssH] = s.canvas.css;
  const [pxW, pxH] = s.canvas.pixels;
  const k = s.canvas.pixelsPerUnit;
  return { x: (x * k * cssW) / pxW, y: ((pxH - y * k) * cssH) / pxH };
}

export function control(s, operation, name) {
  const c = s.controls.find((c) => c.operation === operation && (!name || c.name === name));
  if (!c) throw new Error(`no control bound to ${operation} on screen: ${JSON.stringify(s.controls)}`);
  return c;
}

// Fingers on the touch screen, as the phone's digitiser reports them.
export class Fingers {
  constructor(session) { this.session = session; this.down = new Map(); }
  static async on(page) { return new Fingers(await page.context().newCDPSession(page)); }
  // The protocol takes every finger still down and works out which one
  // changed; the last lift and a cancel carry none.
  async send(type) {
    const touchPoints = type === 'touchEnd' || type === 'touchCancel' ? [] :
      [...this.down].map(([id, p]) => ({ x: p.x, y: p.y, id, radiusX: 4, radiusY: 4, force: 1 }));
    await this.session.send('Input.dispatchTouchEvent', { type, touchPoints });
  }
  async press(id, p) { this.down.set(id, p); await this.send('touchStart'); }
  async move(id, p) { this.down.set(id, p); await this.send('touchMove'); }
  async lift(id) { this.down.delete(id); await this.send(this.down.size ? 'touchMove' : 'touchEnd'); }
  async cancel() { this.down.clear(); await this.send('touchCancel'); }
  async tap(p) { await this.press(0, p); await this.lift(0); }
  // Fingers a failed check left on the screen come off, so the next check starts clean.
  async reset() { if (this.down.size) await this.cancel(); }
}

export async function tapControl(page, fingers, operation, name) {
  const s = await snapshot(page);
  const c = control(s, operation, name);
  await fingers.tap(toPage(s, c.x, c.y));
}

export function player(s) { return s.crowds.find((c) => c.id === 0); }

// The build as `make serve` sends it (scripts/serve: compressed copies when the
// browser accepts them), on a free port of the loopback address.
export async function serveCompressed(root = site) {
  const child = spawn('python3', [path.join(repo, 'scripts', 'serve'), root, '--port', '0'],
                      { stdio: ['ignore', 'pipe', 'ignore'] });
  const url = await new Promise((resolve, reject) => {
    child.once('exit', (code) => reject(new Error(`scripts/serve stopped with ${code}`)));
    readline.createInterface({ input: child.stdout }).once('line', (line) => resolve(line.match(/http:\/\/\S+/)[0]));
  });
  return { url, close: () => { child.kill(); } };
}
