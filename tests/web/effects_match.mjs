// Every effect of the page at its defaults, on a small RGB and a small grey
// picture, in headless Chromium: the downloaded PNG must equal, pixel for
// pixel, what `tessary apply` writes for the same file. The page may ask
// nothing of any other origin.
//   node effects_match.mjs SITE_DIR TESSARY_PROGRAM WORK_DIR
import { execFileSync } from 'node:child_process';
import { mkdirSync, readFileSync } from 'node:fs';
import puppeteer from 'puppeteer-core';
import { testPictures } from './pictures.mjs';
import { serve } from './serve.mjs';

const [site, tessary, work] = process.argv.slice(2);
mkdirSync(work, { recursive: true });
const pictures = testPictures(work, 96, 72);
const effects = JSON.parse(readFileSync(`${site}/effects/index.json`, 'utf8'));

const { server, origin } = await serve(site, work);
const browser = await puppeteer.launch({ executablePath: '/usr/bin/chromium', headless: true,
  args: ['--no-sandbox', '--disable-gpu'] });
let failures = 0;
const fail = (text) => { failures++; console.log(`FAIL ${text}`); };
try {
  const page = await browser.newPage();
  page.on('request', (request) => {
    const url = request.url();
    if (!url.startsWith(origin) && !url.startsWith('blob:') && !url.startsWith('data:')) fail(`request outside the page's origin: ${url}`);
  });
  page.on('pageerror', (error) => fail(`page error: ${error.message}`));
  await page.goto(`${origin}/index.html`);
  const settled = () => page.waitForFunction(() => document.querySelector('main').dataset.state !== 'busy',
    { timeout: 120000 });
  await settled();
  for (const picture of pictures) {
    await (await page.$('input[aria-label="Open image"], #open')).uploadFile(`${work}/${picture}`);
    await page.waitForFunction(() => document.querySelector('main').dataset.state === 'busy' ||
      document.getElementById('after').width === 96, { timeout: 30000 });
    await settled();
    for (const effect of effects) {
      const expected = `${effect}-${picture}`;
      execFileSync(tessary, ['apply', effect, `${work}/${picture}`, `${work}/${expected}`], { stdio: 'inherit' });
      await page.select('#effect', effect);
      await settled();
      const state = await page.$eval('main', (main) => main.dataset.state);
      if (state !== 'done') {
        fail(`${effect} on ${picture}: ${state}: ${await page.$eval('#message', (m) => m.textContent)}`);
        continue;
      }
      const difference = await page.evaluate(async (expectedUrl) => {
        const decode = async (url) => {
          const bitmap = await createImageBitmap(await (await fetch(url)).blob(),
            { colorSpaceConversion: 'none', premultiplyAlpha: 'none' });
          const canvas = new OffscreenCanvas(bitmap.width, bitmap.height);
          const context = canvas.getContext('2d');
          context.drawImage(bitmap, 0, 0);
          return context.getImageData(0, 0, bitmap.width, bitmap.height);
        };
        const got = await decode(document.getElementById('download').href);
        const want = await decode(expectedUrl);
        if (got.width !== want.width || got.height !== want.height) return `size ${got.width}x${got.height}`;
        let differing = 0;
        for (let i = 0; i < got.data.length; i++) if (got.data[i] !== want.data[i]) differing++;
        return differing === 0 ? '' : `${differing} of ${got.data.length} values differ`;
      }, `${origin}/fixtures/${expected}`);
      if (difference) fail(`${effect} on ${picture}: ${difference}`);
      else console.log(`ok ${effect} on ${picture}`);
    }
  }
} finally {
  await browser.close();
  server.close();
}
console.log(failures === 0 ? 'all effects match tessary apply' : `${failures} failures`);
process.exit(failures === 0 ? 0 : 1);
