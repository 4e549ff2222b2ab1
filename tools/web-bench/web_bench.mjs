// The web page's benchmark in headless Chromium: navigation to the first
// painted frame of the dialogue against navigation to the first frame of a
// blank page with one canvas (medians of many runs), and the CPU the tab takes
// while a key is awaited. Run through scripts/bench.sh web.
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

async function markTime(page, name) {
  await page.waitForFunction((mark) => performance.getEntriesByName(mark).length > 0, name);
  return page.evaluate((mark) => performance.getEntriesByName(mark)[0].startTime, name);
}

const ours = await serveSite();
const peer = await serveSite(peerDir);
const browser = await launchChromium();

const readyTimes = [];
const chosenTimes = [];

async function firstFrameTimes(origin, prepare, mark, setUp = async () => {}) {
  const times = [];
  for (let i = 0; i < runs; ++i) {
    // A fresh context each time: nothing cached from the run before.
    const context = await browser.newContext();
    await setUp(context);
    const page = await context.newPage();
    await page.goto(origin + '/?test-clock=36000');
    await prepare(page);
    times.push(await markTime(page, mark));
    if (mark === 'noctivor-first-frame') {
      readyTimes.push(await markTime(page, 'noctivor-ready'));
      chosenTimes.push(await markTime(page, 'noctivor-file-chosen'));
    }
    await context.close();
  }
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
};
const pageTimes = await firstFrameTimes(ours.origin, async () => {}, 'noctivor-first-frame', async (context) => {
  await context.addInitScript(chooseWhenReady, Array.from(demoFile));
});
const peerTimes = await firstFrameTimes(peer.origin, async () => {}, 'first-frame');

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
  await choosePasswordFile(page, demoFile);
});
const peerIdle = await idleCpu(peer.origin, async (page) => page.waitForSelector('body[data-ready]'));

await browser.close();
await ours.close();
await peer.close();

const fmt = (ms) => ms.toFixed(1) + ' ms';
// Where the page's time goes: loading and compiling the module, then the
// file chosen, then the dialogue's first painting.
const steps = pageTimes.map((total, i) => [readyTimes[i], chosenTimes[i] - readyTimes[i], total - chosenTimes[i]]);
const medianStep = (k) => median(steps.map((step) => step[k]));
console.log(`page, medians: module ready ${fmt(medianStep(0))}, file chosen ${fmt(medianStep(1))} later, ` +
            `first frame ${fmt(medianStep(2))} after that`);
console.log(`navigation to first painted frame, median of ${runs}: page ${fmt(median(pageTimes))}, ` +
            `blank canvas ${fmt(median(peerTimes))}, ratio ${(median(pageTimes) / median(peerTimes)).toFixed(2)}`);
console.log(`idle at the key prompt for ${idleSeconds} s: renderer CPU ${pageIdle.rendererPercent.toFixed(2)} % of a core, ` +
            `main thread busy ${fmt(pageIdle.mainThreadMs)}; blank canvas page: ${peerIdle.rendererPercent.toFixed(2)} %, ` +
            `${fmt(peerIdle.mainThreadMs)}`);
