// The page as a visitor meets it, in headless Chromium: refusals give their
// message and leave the page working, a changed value cancels the run in
// progress, the split view follows mouse, touch and keys, the keyboard
// reaches every control by an accessible name, and the layout fits a phone.
// Screenshots before and after a run, at desktop and phone width, are kept
// in WORK_DIR.
//   node page_behaviour.mjs SITE_DIR TESSARY_PROGRAM WORK_DIR
import { mkdirSync, writeFileSync } from 'node:fs';
import { testPictures } from './pictures.mjs';
import { act, chooseEffect, matchesNative, native, openFile, setControls, settled, startSession, stateOf } from './session.mjs';

const [site, tessary, work] = process.argv.slice(2);
mkdirSync(`${work}/large`, { recursive: true });
mkdirSync(`${work}/small`, { recursive: true });
testPictures(work, 96, 72);
testPictures(`${work}/large`, 1600, 1200);
testPictures(`${work}/small`, 20, 20);
writeFileSync(`${work}/notes.png`, 'These are notes, not a picture.\n');
const desktop = { width: 1280, height: 800 };
const phone = { width: 390, height: 844, isMobile: true, hasTouch: true, deviceScaleFactor: 2 };

const session = await startSession(site, work);
const message = (page) => page.$eval('#message', (m) => m.textContent);

// The page refuses, shows the message, then filters again once the cause is gone.
async function refusals(page) {
  await chooseEffect(page, 'dovrak');
  const notPicture = await openFile(page, `${work}/notes.png`);
  session.check(notPicture === 'error' && await message(page) === 'This file is not a picture the browser can open.',
    `a file that is not a picture: ${notPicture}: ${await message(page)}`);
  await openFile(page, `${work}/rgb.png`);
  await matchesNative(session, page, tessary, ['dovrak', `${work}/rgb.png`], `${work}/after-notes.png`, 'dovrak after the refused file');

  const tooSmall = await openFile(page, `${work}/small/rgb.png`);
  const smallMessage = native(tessary, ['dovrak', `${work}/small/rgb.png`], `${work}/small/out.png`).message;
  session.check(tooSmall === 'error' && smallMessage && await message(page) === smallMessage,
    `a picture under the minimum size: ${tooSmall}: ${await message(page)}`);
  await openFile(page, `${work}/rgb.png`);
  await matchesNative(session, page, tessary, ['dovrak', `${work}/rgb.png`], `${work}/after-small.png`, 'dovrak after the small picture');

  const equal = await setControls(page, { foreground: '#336699', background: '#336699' });
  const equalMessage = native(tessary, ['dovrak', `${work}/rgb.png`, '--fg', '336699', '--bg', '336699'], `${work}/equal.png`).message;
  session.check(equal === 'error' && equalMessage && await message(page) === equalMessage,
    `equal colours: ${equal}: ${await message(page)}`);
  await setControls(page, { background: '#ffeecc' });
  await matchesNative(session, page, tessary, ['dovrak', `${work}/rgb.png`, '--fg', '336699', '--bg', 'ffeecc'],
    `${work}/after-equal.png`, 'dovrak after equal colours');
}

// A value changed while a long run is in progress: the run is dropped, and
// the only result shown after the change is the new values' one.
async function cancelling(page) {
  await chooseEffect(page, 'bramil');
  await page.evaluate(() => {
    window.seen = [];
    const main = document.querySelector('main'), after = document.getElementById('after');
    new MutationObserver(() => window.seen.push(`${main.dataset.state}${after.hidden ? '' : ' shown'}`))
      .observe(main, { attributes: true, subtree: true, attributeFilter: ['data-state', 'hidden'] });
  });
  await page.$eval('main', (main) => { main.dataset.state = ''; });
  await (await page.$('#open')).uploadFile(`${work}/large/rgb.png`);
  await page.waitForFunction(() => document.querySelector('main').dataset.state === 'busy' &&
    document.getElementById('progress').value > 0, { timeout: 120000 });
  await page.screenshot({ path: `${work}/desktop-before.png` });
  const changedWhileBusy = await page.evaluate(() => {
    const busy = document.querySelector('main').dataset.state === 'busy';
    window.seen = ['changed'];
    const input = document.querySelector('#effect-controls [data-key=s3]');
    input.value = '4';
    for (const type of ['input', 'change']) input.dispatchEvent(new Event(type, { bubbles: true }));
    return busy;
  });
  session.check(changedWhileBusy, 'the value was changed while the run was in progress');
  await settled(page);
  const seen = await page.evaluate(() => window.seen);
  const shownAt = seen.findIndex((entry) => entry.includes('shown') || entry.startsWith('done'));
  session.check(shownAt === seen.length - 1 && seen[shownAt] === 'done shown',
    `no result is shown before the new values' one: ${seen.join(', ')}`);
  await matchesNative(session, page, tessary, ['bramil', `${work}/large/rgb.png`, '--s3', '4'], `${work}/large/bramil.png`,
    'the result after the change is that of the new values');
}

const divider = (page) => page.$eval('#divider', (d) => Number(d.getAttribute('aria-valuenow')));
const box = async (page, selector) => (await page.$(selector)).boundingBox();

// The divider follows the mouse, a finger and the arrow keys; the picture
// zooms to 1:1 and pans with the keys.
async function splitView(page) {
  let view = await box(page, '#viewport');
  const handle = await box(page, '#divider');
  await page.mouse.move(handle.x + handle.width / 2, handle.y + handle.height / 2);
  await page.mouse.down();
  await page.mouse.move(view.x + view.width / 4, view.y + view.height / 2, { steps: 4 });
  await page.mouse.up();
  session.check(await divider(page) === 25, `the mouse drags the divider to a quarter: ${await divider(page)}`);
  const clip = await page.$eval('#after', (after) => [after.style.clipPath, `inset(0px 0px 0px ${after.width / 4}px)`]);
  session.check(clip[0] === clip[1], `the result is cut at the divider: ${clip[0]}`);

  await page.focus('#divider');
  for (let i = 0; i < 3; i++) await page.keyboard.press('ArrowRight');
  session.check(await divider(page) === 31, `three presses of the right arrow move the divider 6%: ${await divider(page)}`);
  await page.keyboard.press('End');
  session.check(await divider(page) === 100, 'End moves the divider to the right edge');

  // Where the picture stands: [x, y, scale], against the viewport's size and the picture's.
  const placed = () => page.evaluate(() => {
    const [x, y, scale] = document.getElementById('stage').style.transform.match(/-?[\d.]+/g).map(Number);
    const view = document.getElementById('viewport'), after = document.getElementById('after');
    return { x, y, scale, vw: view.clientWidth, vh: view.clientHeight, w: after.width, h: after.height };
  });
  const fitted = await placed();
  const fitScale = Math.min(fitted.vw / fitted.w, fitted.vh / fitted.h);
  session.check(Math.abs(fitted.scale - fitScale) < 1e-9 && Math.abs(fitted.x - (fitted.vw - fitted.w * fitScale) / 2) < 1e-6,
    `Fit shows the whole picture, centred: ${JSON.stringify(fitted)}`);
  await page.focus('#actual');
  await page.keyboard.press('Enter');
  const zoomed = await placed();
  session.check(zoomed.scale === 1 && zoomed.x === zoomed.vw / 2 - zoomed.w / 2 && zoomed.y === zoomed.vh / 2 - zoomed.h / 2,
    `1:1 shows one picture pixel per CSS pixel about the same centre: ${JSON.stringify(zoomed)}`);
  await page.focus('#viewport');
  await page.keyboard.press('ArrowRight');
  const keyed = await placed();
  session.check(keyed.x === zoomed.x - 40 && keyed.y === zoomed.y, `the right arrow pans 40 pixels: ${keyed.x}, ${keyed.y}`);
  view = await box(page, '#viewport');
  await page.mouse.move(view.x + view.width / 3, view.y + view.height / 3);
  await page.mouse.down();
  await page.mouse.move(view.x + view.width / 3 + 100, view.y + view.height / 3 + 50, { steps: 5 });
  await page.mouse.up();
  const dragged = await placed();
  session.check(dragged.x === keyed.x + 100 && dragged.y === keyed.y + 50, `dragging pans the picture with the mouse: ${dragged.x}, ${dragged.y}`);
  await page.focus('#fit');
  await page.keyboard.press('Enter');
}

async function touchDivider(page) {
  const view = await box(page, '#viewport');
  const handle = await box(page, '#divider');
  await page.touchscreen.touchStart(handle.x + handle.width / 2, handle.y + handle.height / 2);
  await page.touchscreen.touchMove(view.x + view.width * 0.75, view.y + view.height / 2);
  await page.touchscreen.touchEnd();
  session.check(await divider(page) === 75, `a finger drags the divider to three quarters: ${await divider(page)}`);
}

// Tab from the top of the page until focus comes round again: every control
// is reached, each with an accessible name and a visible focus mark.
async function keyboard(page) {
  const controls = await page.$$eval('input, select, button, a[href], [tabindex="0"]',
    (elements) => elements.filter((e) => e.checkVisibility()).map((e) => e.id || e.dataset.key || e.outerHTML.slice(0, 60)));
  await page.click('h1');
  const reached = [];
  for (let i = 0; i < 2 * controls.length + 4; i++) {
    await page.keyboard.press('Tab');
    const focused = await page.evaluateHandle(() => document.activeElement);
    const about = await focused.evaluate((e) => {
      const style = (pseudo) => getComputedStyle(e, pseudo).outlineStyle;
      return { key: e.id || e.dataset.key || e.outerHTML.slice(0, 60), body: e === document.body,
        outlined: style() !== 'none' || style('::after') !== 'none' };
    });
    if (reached.some((r) => r.key === about.key)) break;
    if (about.body) continue;  // past the last control, before Tab comes round
    const node = await page.accessibility.snapshot({ root: focused, interestingOnly: false });
    reached.push({ ...about, name: node?.name ?? '' });
  }
  for (const control of controls) {
    session.check(reached.some((r) => r.key === control), `Tab reaches ${control}`);
  }
  const names = { open: 'Open image', effect: 'Effect', foreground: 'Foreground', background: 'Background', download: 'Download' };
  for (const r of reached) {
    const named = r.key in names ? r.name === names[r.key] : r.name.trim() !== '';
    session.check(named && r.outlined, `${r.key} is named "${r.name}" and shows its focus`);
  }
}

// At phone width nothing is wider than the screen and the controls lie under the picture.
async function phoneLayout(page) {
  const layout = await page.evaluate(() => ({
    wide: Math.max(document.documentElement.scrollWidth, window.innerWidth),
    view: document.querySelector('.view').getBoundingClientRect().bottom,
    controls: document.querySelector('.controls').getBoundingClientRect().top,
  }));
  session.check(layout.wide <= phone.width, `nothing is wider than the phone's screen: ${layout.wide} for ${phone.width}`);
  session.check(layout.controls >= layout.view, 'the controls lie under the picture');
}

try {
  const page = await session.openPage('', desktop);
  await page.screenshot({ path: `${work}/desktop-after.png` });
  await refusals(page);
  await cancelling(page);
  await splitView(page);
  // An effect with colours and texture controls, so that Tab meets them all.
  await chooseEffect(page, 'dranth');
  await keyboard(page);

  const small = await session.openPage('', phone);
  await act(small, () => small.select('#effect', 'mirvel'));
  await phoneLayout(small);
  await touchDivider(small);
  await small.screenshot({ path: `${work}/phone-after.png`, fullPage: true });
  await small.$eval('main', (main) => { main.dataset.state = ''; });
  await (await small.$('#open')).uploadFile(`${work}/large/rgb.png`);
  await small.waitForFunction(() => document.querySelector('main').dataset.state === 'busy');
  await small.screenshot({ path: `${work}/phone-before.png`, fullPage: true });
  await settled(small);
  session.check(await stateOf(small) === 'done', 'the phone-width page finishes its run');
} catch (error) {
  session.fail(error.stack);
} finally {
  await session.finish('page_behaviour');
}
