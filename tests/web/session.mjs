// What the page tests share: the local server and one headless Chromium, the
// page opened and watched for errors and requests outside its origin, the
// page's controls worked as a user would, and its downloaded result compared
// with `tessary apply`'s file pixel for pixel.
import { execFileSync } from 'node:child_process';
import { readFileSync } from 'node:fs';
import puppeteer from 'puppeteer-core';
import { readPng } from './pictures.mjs';
import { serve } from './serve.mjs';

export async function startSession(site, work) {
  const { server, origin } = await serve(site, work);
  const browser = await puppeteer.launch({ executablePath: '/usr/bin/chromium', headless: true,
    args: ['--no-sandbox', '--disable-gpu'] });
  let failures = 0;
  const fail = (text) => { failures++; console.log(`FAIL ${text}`); };
  return {
    origin,
    fail,
    check(ok, text) { if (ok) console.log(`ok ${text}`); else fail(text); },
    // The page at the address and screen size, its first run over.
    async openPage(address = '', screen = { width: 1280, height: 800 }) {
      const page = await browser.newPage();
      await page.setViewport(screen);  // before loading: a change to a phone's screen reloads the page
      page.on('request', (request) => {
        const url = request.url();
        if (!url.startsWith(origin) && !url.startsWith('blob:') && !url.startsWith('data:')) fail(`request outside the page's origin: ${url}`);
      });
      page.on('pageerror', (error) => fail(`page error: ${error.message}`));
      await page.goto(`${origin}/index.html${address}`);
      await settled(page);
      return page;
    },
    async finish(name) {
      await browser.close();
      server.close();
      console.log(failures === 0 ? `${name}: all passed` : `${name}: ${failures} failures`);
      process.exit(failures === 0 ? 0 : 1);
    },
  };
}

export const stateOf = (page) => page.$eval('main', (main) => main.dataset.state);

export function settled(page, timeout = 120000) {
  return page.waitForFunction(() => ['done', 'error'].includes(document.querySelector('main').dataset.state), { timeout });
}

// Does what may start a run and waits for the page to settle again: the
// state is cleared first, so a run that ends quickly is not missed.
export async function act(page, action) {
  await page.$eval('main', (main) => { main.dataset.state = ''; });
  await action();
  await settled(page);
  return stateOf(page);
}

export const openFile = (page, path) => act(page, async () => (await page.$('#open')).uploadFile(path));

// Sets controls by their data-key (s1, sc, inv ...) or id (foreground), as
// a user would: each change starts a run that ends the one before.
export function setControls(page, values) {
  return act(page, () => page.evaluate((entries) => {
    for (const [key, value] of entries) {
      const input = document.querySelector(`#effect-controls [data-key="${key}"]`) ?? document.getElementById(key);
      if (input.type === 'checkbox') input.checked = Boolean(value);
      else input.value = String(value);
      input.dispatchEvent(new Event('input', { bubbles: true }));
      input.dispatchEvent(new Event('change', { bubbles: true }));
    }
  }, Object.entries(values)));
}

// Choosing the effect already chosen starts no run.
export async function chooseEffect(page, effect) {
  if (await page.$eval('#effect', (select) => select.value) === effect) return stateOf(page);
  return act(page, () => page.select('#effect', effect));
}

// The PNG behind the Download link, as RGBA.
export async function downloaded(page) {
  const base64 = await page.evaluate(async () => {
    const bytes = new Uint8Array(await (await fetch(document.getElementById('download').href)).arrayBuffer());
    let text = '';
    for (let at = 0; at < bytes.length; at += 0x8000) text += String.fromCharCode(...bytes.subarray(at, at + 0x8000));
    return btoa(text);
  });
  return readPng(Buffer.from(base64, 'base64'));
}

// Runs `tessary apply` and returns its output as RGBA, or its message when it
// stops with one.
export function native(tessary, args, output) {
  try {
    execFileSync(tessary, ['apply', ...args, output], { stdio: ['ignore', 'ignore', 'pipe'] });
  } catch (error) {
    return { message: error.stderr.toString().trim().replace(/^tessary: [a-z]+: /, '') };
  }
  return readPng(readFileSync(output));
}

// '' when the two pictures are equal, else what differs.
export function difference(got, want) {
  if (got.width !== want.width || got.height !== want.height) return `size ${got.width}x${got.height}, not ${want.width}x${want.height}`;
  let differing = 0, first = -1;
  for (let i = 0; i < got.data.length; i++) {
    if (got.data[i] !== want.data[i]) { differing++; if (first < 0) first = i; }
  }
  if (differing === 0) return '';
  const at = first >> 2;
  return `${differing} of ${got.data.length} values differ, first at (${at % got.width}, ${Math.floor(at / got.width)}) ` +
    `channel ${first & 3}: ${got.data[first]}, not ${want.data[first]}`;
}

// The page's result against `tessary apply` with the given arguments.
export async function matchesNative(session, page, tessary, args, output, what) {
  const state = await stateOf(page);
  if (state !== 'done') {
    session.fail(`${what}: ${state}: ${await page.$eval('#message', (m) => m.textContent)}`);
    return;
  }
  const want = native(tessary, args, output);
  if (want.message) {
    session.fail(`${what}: tessary apply stopped: ${want.message}`);
    return;
  }
  const problem = difference(await downloaded(page), want);
  session.check(!problem, problem ? `${what}: ${problem}` : what);
}
