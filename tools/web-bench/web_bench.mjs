// The web page's benchmark in headless Chromium: navigation to the page's
// first painted frame against navigation to the first frame of a blank page
// with one canvas (medians of many runs, interleaved), the time to the
// dialogue's first painting when a file is chosen at once, and the CPU the tab
// takes while a key is awaited. Run through scripts/bench.sh web.
// NOCTIVOR_BENCH_OTHER_SITE=DIR measures another build of the page (an older
// one, say) in the same rounds, interleaved, for a before and after.
import fs from 'node:fs';
import path from 'node:path';

import { choosePasswordFile, demoFile, launchChromium, serveSite, tempDir } from '../../tests/runs/browser/support.mjs';

const runs = Number(process.env.NOCTIVOR_BENCH_RUNS || 31);
const idleSeconds = Number(process.env.NOCTIVOR_BENCH_IDLE_SECONDS || 10);

// The fair peer: one canvas, painted once by a script, marked when the frame is shown.
const peerDir = tempDir('blank-canvas');
fs.writeFileSync(path.join(peerDir, 'index.html'), `<!DOCTYPE html>
<html lang="en"><head><meta charset="utf-8"><link rel="icon" href="data:,"><title>blank</title></head>
<body><canvas id="screen" width="320" height="200"></canvas>
<script>
document.getElementById('screen').getContext('2d').fillRect(0, 0, 320, 200);
requestAnimationFrame(() => { performance.mark('first-frame'); document.body.dataset.ready = 'true'; });
</script></body></html>
`);

function median(values) {
  const sorted = [...values].sort((a, b) => a - b);
  return sorted[Math.floor(sorted.length / 2)];
}

// Tells the harness, by a console message, once every mark asked for is in:
// the harness runs nothing in the page before that. Waiting by polling from
// the harness (waitForFunction) would first compile Playwright's own script of
// some 300 KB in the page, on its main thread, while the page is still
// starting (after the blank page's first frame, but before the dialogue's).
const kAllMarked = 'noctivor-bench: all marked';
const tellWhenMarked = ([marks, message]) => {
  const seen = new Set();
  new PerformanceObserver((list, observer) => {
    for (const entry of list.getEntries()) if (marks.includes(entry.name)) seen.add(entry.name);
    if (seen.size < marks.length) return;
    observer.disconnect();
    console.debug(message);
  }).observe({ type: 'mark', buffered: true });
};

const ours = await serveSite();
const peerServer = await serveSite(peerDir);
const browser = await launchChromium();

// One navigation in a fresh context (nothing cached from the run before):
// the time of each mark asked for.
async function navigate(origin, marks, setUp = async () => {}) {
  const context = await browser.newContext();
  await context.addInitScript(tellWhenMarked, [marks, kAllMarked]);
  await setUp(context);
  const page = await context.newPage();
  const marked = page.waitForEvent('console', { predicate: (message) => message.text() === kAllMarked, timeout: 30000 });
  await page.goto(origin + '/?test-clock=36000', { waitUntil: 'commit' });
  await marked;
  const times = await page.evaluate((names) => Object.fromEntries(
    names.map((name) => [name, performance.getEntriesByName(name)[0].startTime])), marks);
  await context.close();
  return times;
}

// The file is chosen inside the page the moment it is ready, as a person's
// choice would arrive, without a round trip to the harness in between.
const chooseWhenReady = (bytes) => {
  new MutationObserver((_, observer) => {
    if (document.body.dataset.ready !== 'true') return;
    observer.disconnect();
    const chosen = new DataTransfer();
    chosen.items.add(new File([new Uint8Array(bytes)], 'DUSKVEIL.CFG'));
    const input = document.getElementById('password-file');
    input.files = chosen.files;
    input.dispatchEvent(new Event('change'));
  }).observe(document, { subtree: true, attributes: true, attributeFilter: ['data-ready'] });
  // When the dialogue's first picture is put on the canvas (its frame begins later).
  const put = CanvasRenderingContext2D.prototype.putImageData;
  CanvasRenderingContext2D.prototype.putImageData = function (...args) {
    if (performance.getEntriesByName('bench-canvas-put').length === 0) performance.mark('bench-canvas-put');
    return put.apply(this, args);
  };
};

// Interleaved, so that a change in the machine's load falls on both alike:
// the page opened as a person opens it (its first frame is the still picture
// of the framed screen), the blank canvas page, and the page with a file
// chosen the moment it can take one (to its dialogue's first painting).
const kMarks = ['noctivor-first-frame', 'noctivor-ready', 'noctivor-file-chosen', 'bench-canvas-put',
                'noctivor-dialogue-frame'];
const pages = [{ name: 'page', server: ours, opened: [], withFile: [] }];
if (process.env.NOCTIVOR_BENCH_OTHER_SITE) {
  const dir = process.env.NOCTIVOR_BENCH_OTHER_SITE;
  pages.push({ name: `other page (${dir})`, server: await serveSite(dir), opened: [], withFile: [] });
}
const peerTimes = [];
for (let i = 0; i < runs; ++i) {
  peerTimes.push((await navigate(peerServer.origin, ['first-frame']))['first-frame']);
  for (const measured of pages) {
    measured.opened.push((await navigate(measured.server.origin, ['noctivor-first-frame']))['noctivor-first-frame']);
    measured.withFile.push(await navigate(measured.server.origin, kMarks, async (context) => {
      await context.addInitScript(chooseWhenReady, Array.from(demoFile));
    }));
  }
}

// CPU of the renderer processes while the page sits at the key prompt.
async function idleCpu(origin, prepare) {
  const context = await browser.newContext();
  const page = await context.newPage();
  await page.goto(origin + '/');
  await prepare(page);
  await page.waitForTimeout(1000);
  const cdp = await browser.newBrowserCDPSession();
  const rendererCpu = async () => (await cdp.send('SystemInfo.getProcessInfo')).processInfo
    .filter((info) => info.type === 'renderer').reduce((sum, info) => sum + info.cpuTime, 0);
  const pageCdp = await context.newCDPSession(page);
  await pageCdp.send('Performance.enable');
  const taskTime = async () => (await pageCdp.send('Performance.getMetrics')).metrics
    .find((metric) => metric.name === 'TaskDuration').value;
  const [cpu0, task0] = [await rendererCpu(), await taskTime()];
  await new Promise((resolve) => setTimeout(resolve, idleSeconds * 1000));
  const [cpu1, task1] = [await rendererCpu(), await taskTime()];
  await context.close();
  return { rendererPercent: (100 * (cpu1 - cpu0)) / idleSeconds, mainThreadMs: (task1 - task0) * 1000 };
}

const pageIdle = await idleCpu(ours.origin, async (page) => {
  await page.waitForSelector('body[data-ready]');
  // The first visit's caching for use offline is done before the quiet is measured.
  await page.waitForFunction(async () => (await navigator.serviceWorker.ready) && navigator.serviceWorker.controller);
  await choosePasswordFile(page, demoFile);
});
const peerIdle = await idleCpu(peerServer.origin, async (page) => page.waitForSelector('body[data-ready]'));

await browser.close();
for (const measured of pages) await measured.server.close();
await peerServer.close();

const fmt = (ms) => ms.toFixed(1) + ' ms';
const peer = median(peerTimes);
for (const measured of pages) {
  const medianOf = (key) => median(measured.withFile.map((times) => times[key]));
  const opened = median(measured.opened);
  console.log(`${measured.name}: navigation to the first painted frame, median of ${runs}, interleaved: ` +
              `${fmt(opened)}, blank canvas ${fmt(peer)}, ratio ${(opened / peer).toFixed(2)}`);
  // Where the time to the dialogue's first painting goes: loading and compiling
  // the module, the file chosen, the run up to its first picture on the canvas,
  // then the frame that shows it.
  const dialogue = medianOf('noctivor-dialogue-frame');
  console.log(`${measured.name}, the file chosen when ready: first frame ${fmt(medianOf('noctivor-first-frame'))}, ` +
              `module ready ${fmt(medianOf('noctivor-ready'))}, file chosen ${fmt(medianOf('noctivor-file-chosen'))}, ` +
              `picture on the canvas ${fmt(medianOf('bench-canvas-put'))}, dialogue's first painting ${fmt(dialogue)} ` +
              `(ratio to the blank canvas ${(dialogue / peer).toFixed(2)})`);
}
console.log(`idle at the key prompt for ${idleSeconds} s: renderer CPU ${pageIdle.rendererPercent.toFixed(2)} % of a core, ` +
            `main thread busy ${fmt(pageIdle.mainThreadMs)}; blank canvas page: ${peerIdle.rendererPercent.toFixed(2)} %, ` +
            `${fmt(peerIdle.mainThreadMs)}`);
