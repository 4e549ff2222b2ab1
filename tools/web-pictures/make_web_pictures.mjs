// Makes the web page's pictures in docs/pictures/ from real runs of the built
// page in Debian's Chromium: the page as it first opens at 1280 x 720, the
// page on a phone (390 x 844, touch) while the new password is typed, and the
// page after a whole change. Run through scripts/make-pictures.sh web.
import assert from 'node:assert/strict';
import path from 'node:path';

import {
  choosePasswordFile, demoFile, exitStatusOf, launchChromium, openPage, serveSite, spokenAfter,
} from '../../tests/runs/browser/support.mjs';

const out = process.env.NOCTIVOR_PICTURES;
if (!out) throw new Error('run through scripts/make-pictures.sh web (NOCTIVOR_PICTURES)');

const server = await serveSite();
const browser = await launchChromium();
const desktop = { viewport: { width: 1280, height: 720 } };
const phone = { viewport: { width: 390, height: 844 }, contextOptions: { isMobile: true, hasTouch: true, deviceScaleFactor: 2 } };

async function picture(page, name) {
  const file = path.join(out, name);
  await page.screenshot({ path: file });
  console.log(file);
}

// The first screen: the still picture with the file choice on it.
{
  const { page, context } = await openPage(browser, server.origin, desktop);
  await picture(page, 'web-page.png');
  await context.close();
}

// A phone: the screen tapped, the current password typed, two characters of the new one.
{
  const { page, context } = await openPage(browser, server.origin, phone);
  await choosePasswordFile(page, demoFile);
  await page.tap('#screen');
  await page.keyboard.insertText('DUSK');
  assert.equal(await spokenAfter(page, 4), 'Enter new password');
  await page.keyboard.insertText('NE');
  assert.equal(await spokenAfter(page, 6), '2 characters typed');
  await picture(page, 'web-phone.png');
  await context.close();
}

// The end of a whole change: the screen dimmed under the words, the download offered.
{
  const { page, context } = await openPage(browser, server.origin, desktop);
  await choosePasswordFile(page, demoFile);
  await page.keyboard.type('DUSKNEWPW');
  await page.keyboard.press('Enter');
  assert.equal(await exitStatusOf(page), 0);
  await page.evaluate(() => document.activeElement.blur());
  await picture(page, 'web-ended.png');
  await context.close();
}

await browser.close();
await server.close();
