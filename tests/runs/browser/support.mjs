// What the page tests share: the built page served on 127.0.0.1, Debian's
// Chromium driven by playwright-core, the native headless program run under a
// frozen clock, and a reader for its PNG screenshots.
import { spawnSync } from 'node:child_process';
import { createRequire } from 'node:module';
import fs from 'node:fs';
import http from 'node:http';
import os from 'node:os';
import path from 'node:path';
import zlib from 'node:zlib';

export const site = process.env.NOCTIVOR_SITE;
export const native = process.env.NOCTIVOR_NATIVE;
export const sourceDir = path.resolve(path.dirname(new URL(import.meta.url).pathname), '../../..');
const modules = process.env.NOCTIVOR_BROWSER_TEST_MODULES;
if (!site || !modules) {
  throw new Error('run through scripts/test-web.sh (NOCTIVOR_SITE, NOCTIVOR_BROWSER_TEST_MODULES, NOCTIVOR_NATIVE)');
}
const { chromium } = createRequire(path.join(modules, 'package.json'))('playwright-core');

// The time of day both programs read: 10:00:00, 36000 seconds after midnight.
export const kFixedClockSeconds = 36000;
const kFrozenTime = '2024-01-01 10:00:00';

// The demo file, whose password is DUSK.
export const demoFile = fs.readFileSync(path.join(sourceDir, 'data/demo/DUSKVEIL.CFG'));

const kTypes = {
  '.html': 'text/html', '.js': 'text/javascript', '.css': 'text/css', '.wasm': 'application/wasm', '.png': 'image/png',
  '.webmanifest': 'application/manifest+json',
};

// Serves the built directory (or another), and nothing outside it, on 127.0.0.1.
// `offline()` makes it refuse every request from then on, as a network that is gone.
// `types` gives other content types by file extension, as another server might.
export async function serveSite(directory = site, { types = {} } = {}) {
  let refusing = false;
  const root = fs.realpathSync(directory);
  const server = http.createServer((request, response) => {
    if (refusing) {
      request.socket.destroy();
      return;
    }
    const wanted = new URL(request.url, 'http://127.0.0.1').pathname;
    const file = path.join(root, wanted === '/' ? 'index.html' : path.normalize(wanted));
    if (!file.startsWith(root + path.sep)) {
      response.writeHead(403).end();
      return;
    }
    fs.readFile(file, (error, data) => {
      if (error) {
        response.writeHead(404).end();
        return;
      }
      const type = { ...kTypes, ...types }[path.extname(file)];
      response.writeHead(200, { 'content-type': type || 'application/octet-stream' });
      response.end(data);
    });
  });
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  return {
    origin: `http://127.0.0.1:${server.address().port}`,
    offline: () => { refusing = true; },
    close: () => new Promise((r) => { server.closeAllConnections?.(); server.close(r); }),
  };
}

export const chromiumFlags = [
  '--disable-gpu',
  '--disable-background-networking',
  '--disable-component-update',
  '--disable-sync',
  '--no-first-run',
];

export function chromiumPath() {
  for (const candidate of ['/usr/bin/chromium', ...(process.env.PATH || '').split(':').map((d) => path.join(d, 'chromium'))]) {
    if (fs.existsSync(candidate)) return candidate;
  }
  throw new Error('no chromium');
}

export function launchChromium() {
  return chromium.launch({ executablePath: chromiumPath(), args: chromiumFlags });
}

// A page of a fresh context that records every request it makes.
// `contextOptions` adds to the context's (a phone's screen and touch, say).
export async function openPage(browser, origin,
                               { query = `?test-clock=${kFixedClockSeconds}`, viewport, contextOptions = {} } = {}) {
  const context = await browser.newContext({
    acceptDownloads: true, viewport: viewport || { width: 1280, height: 900 }, ...contextOptions,
  });
  const page = await context.newPage();
  const requests = [];
  page.on('request', (request) => requests.push(request.url()));
  const errors = [];
  page.on('pageerror', (error) => errors.push(error.message));
  await page.goto(origin + '/' + query);
  await page.waitForSelector('body[data-ready]');
  return { page, context, requests, errors };
}

// Chooses a password file on the page; the run starts at once, the screen's keys field focused.
export async function choosePasswordFile(page, bytes, name = 'DUSKVEIL.CFG') {
  await page.setInputFiles('#password-file', { name, mimeType: 'application/octet-stream', buffer: Buffer.from(bytes) });
  await waitForKeysFocused(page);
}

export async function waitForKeysFocused(page) {
  await page.waitForFunction(() => document.activeElement === document.getElementById('keys'));
}

export async function exitStatusOf(page) {
  await page.waitForSelector('#status[data-exit-status]', { timeout: 10000 });
  return Number(await page.getAttribute('#status', 'data-exit-status'));
}

// The canvas's own 320 x 200 RGBA pixels.
export async function canvasPixels(page) {
  const values = await page.evaluate(() => {
    const canvas = document.getElementById('screen');
    return Array.from(canvas.getContext('2d').getImageData(0, 0, canvas.width, canvas.height).data);
  });
  return Buffer.from(values);
}

export function tempDir(prefix) {
  return fs.mkdtempSync(path.join(os.tmpdir(), `noctivor-${prefix}-`));
}

// One native headless run on a drive C: holding `file`, under the frozen
// clock: its status, standard output and error, its drive C:, the file it
// leaves and its screenshots' paths.
function faketimeLibrary() {
  const folders = ['/usr/lib', ...fs.readdirSync('/usr/lib').map((name) => path.join('/usr/lib', name))];
  const library = folders.map((folder) => path.join(folder, 'faketime', 'libfaketime.so.1')).find(fs.existsSync);
  if (!library) throw new Error('libfaketime.so.1 not found under /usr/lib');
  return library;
}

// With `create`, drive C: starts empty and the run makes the first file (--create).
export function runNative(file, keys, { permutationText, create = false } = {}) {
  if (!native) throw new Error('NOCTIVOR_NATIVE names no native program');
  const drive = tempDir('drive');
  const shots = tempDir('shots');
  if (!create) fs.writeFileSync(path.join(drive, 'DUSKVEIL.CFG'), file);
  const env = {
    PATH: process.env.PATH,
    TZ: 'UTC',
    FAKETIME_DONT_FAKE_MONOTONIC: '1',
    // Only the clock is fixed: faked file times would differ between the
    // stat calls faketime wraps and those it does not, and the save would
    // rightly refuse a file that seems to have changed since it was read.
    NO_FAKE_STAT: '1',
    NOCTIVOR_DISPLAY: 'headless',
    NOCTIVOR_DRIVE_C: drive,
    NOCTIVOR_SCREENSHOTS: shots,
  };
  if (permutationText !== undefined) env.NOCTIVOR_PERMUTATION_TEXT = permutationText;
  // libfaketime preloaded, not through the faketime wrapper, whose named
  // semaphore per PID, left behind by runs killed elsewhere on the machine,
  // fails a later run given the same PID. The time as it stands freezes the
  // clock; a clock that ran on would let a slow run cross into the next
  // second and draw other colours and another key row than the page.
  env.LD_PRELOAD = faketimeLibrary();
  env.FAKETIME = kFrozenTime;
  const result = spawnSync(native, create ? ['--create'] : [], { env, input: Buffer.from(keys, 'latin1'), timeout: 30000 });
  if (result.error) throw result.error;
  const shotNames = fs.readdirSync(shots).sort();
  return {
    drive,
    status: result.status,
    stdout: result.stdout.toString('latin1'),
    stderr: result.stderr.toString('latin1'),
    file: fs.readFileSync(path.join(drive, 'DUSKVEIL.CFG')),
    screenshots: shotNames.map((name) => path.join(shots, name)),
  };
}

// Reads an 8-bit, non-interlaced PNG (indexed or RGB) as RGBA bytes.
export function readPngRgba(file) {
  const data = fs.readFileSync(file);
  let offset = 8;
  let width = 0, height = 0, colourType = 0, palette = null;
  const idat = [];
  while (offset < data.length) {
    const length = data.readUInt32BE(offset);
    const type = data.toString('latin1', offset + 4, offset + 8);
    const body = data.subarray(offset + 8, offset + 8 + length);
    if (type === 'IHDR') {
      width = body.readUInt32BE(0);
      height = body.readUInt32BE(4);
      if (body[8] !== 8 || body[12] !== 0) throw new Error('only 8-bit, non-interlaced pictures');
      colourType = body[9];
    } else if (type === 'PLTE') {
      palette = body;
    } else if (type === 'IDAT') {
      idat.push(body);
    }
    offset += 12 + length;
  }
  const channels = { 3: 1, 2: 3 }[colourType];
  if (!channels) throw new Error(`colour type ${colourType} not read here`);
  const raw = zlib.inflateSync(Buffer.concat(idat));
  const stride = width * channels;
  const rows = Buffer.alloc(stride * height);
  for (let y = 0; y < height; ++y) {
    const filter = raw[y * (stride + 1)];
    for (let x = 0; x < stride; ++x) {
      const value = raw[y * (stride + 1) + 1 + x];
      const left = x >= channels ? rows[y * stride + x - channels] : 0;
      const up = y > 0 ? rows[(y - 1) * stride + x] : 0;
      const upLeft = x >= channels && y > 0 ? rows[(y - 1) * stride + x - channels] : 0;
      let predictor = 0;
      if (filter === 1) predictor = left;
      else if (filter === 2) predictor = up;
      else if (filter === 3) predictor = (left + up) >> 1;
      else if (filter === 4) {
        const p = left + up - upLeft;
        const pa = Math.abs(p - left), pb = Math.abs(p - up), pc = Math.abs(p - upLeft);
        predictor = pa <= pb && pa <= pc ? left : pb <= pc ? up : upLeft;
      }
      rows[y * stride + x] = (value + predictor) & 0xff;
    }
  }
  const rgba = Buffer.alloc(width * height * 4);
  for (let i = 0; i < width * height; ++i) {
    const colour = channels === 1 ? palette.subarray(rows[i] * 3, rows[i] * 3 + 3) : rows.subarray(i * 3, i * 3 + 3);
    rgba[i * 4] = colour[0];
    rgba[i * 4 + 1] = colour[1];
    rgba[i * 4 + 2] = colour[2];
    rgba[i * 4 + 3] = 255;
  }
  return { width, height, rgba };
}

// What axe-core finds wrong on the page as it stands: rule, impact and the
// elements, one line each; empty when it finds nothing.
const axeScript = path.join(modules, 'node_modules/axe-core/axe.min.js');
export async function axeViolations(page) {
  if (!(await page.evaluate(() => typeof window.axe === 'object'))) await page.addScriptTag({ path: axeScript });
  const violations = await page.evaluate(async () => (await window.axe.run(document)).violations);
  return violations.map((v) => `${v.id} (${v.impact}): ${v.nodes.map((n) => n.target.join(' ')).join(', ')}`);
}

// The page's words for a screen reader, once the program has taken `keys` keys.
export async function spokenAfter(page, keys) {
  await page.waitForSelector(`#spoken[data-keys="${keys}"]`, { timeout: 10000 });
  return page.textContent('#spoken');
}

// Clicks the download and returns its bytes.
export async function downloadedBytes(page) {
  const [download] = await Promise.all([page.waitForEvent('download'), page.click('#download')]);
  if (download.suggestedFilename() !== 'DUSKVEIL.CFG') throw new Error(`downloaded as ${download.suggestedFilename()}`);
  return fs.readFileSync(await download.path());
}
