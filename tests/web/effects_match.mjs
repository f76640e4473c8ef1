// Every effect of the page in headless Chromium against `tessary apply`, pixel
// for pixel: at its defaults on small RGB, grey and translucent RGBA pictures,
// and at one set of values away from the defaults (with a TIFF texture file
// for the texture family) on the RGB one; a translucent picture wider than
// the 4096 pixels the page reads at a time, and one taller than the rows the
// module takes from the page at a time. The page may ask nothing of any
// other origin.
//   node effects_match.mjs SITE_DIR TESSARY_PROGRAM WORK_DIR
import { mkdirSync, readFileSync } from 'node:fs';
import { fileURLToPath } from 'node:url';
import { testPictures } from './pictures.mjs';
import { act, chooseEffect, matchesNative, openFile, setControls, startSession } from './session.mjs';

const [site, tessary, work] = process.argv.slice(2);
mkdirSync(work, { recursive: true });
const pictures = testPictures(work, 96, 72);
mkdirSync(`${work}/wide`, { recursive: true });
testPictures(`${work}/wide`, 4100, 24);
// 436 rows of 600 RGBA pixels make the megabyte the module reads and writes
// at a time: two full blocks and a part of one.
mkdirSync(`${work}/tall`, { recursive: true });
testPictures(`${work}/tall`, 600, 1000);
const effects = JSON.parse(readFileSync(`${site}/effects/index.json`, 'utf8'));
const textureFile = fileURLToPath(new URL('../fixtures/texture/grey8_lzw.tif', import.meta.url));
const colours = { foreground: '#2a4060', background: '#f0e0b0' };
const optionOf = { s1: '--s1', s2: '--s2', s3: '--s3', sc: '--scaling', rl: '--relief', lp: '--light' };

// Values away from each control's default, and the same as `tessary apply` options.
async function otherValues(page) {
  const controls = await page.$$eval('#effect-controls [data-key]', (inputs) => inputs.map((input) => ({
    key: input.dataset.key, type: input.type, value: Number(input.value), checked: input.checked,
    min: Number(input.min), max: Number(input.max), count: input.options?.length })));
  const values = {}, args = [];
  for (const c of controls) {
    if (c.key === 't') continue;  // the texture file chooses the texture
    let value;
    if (c.type === 'checkbox') value = c.checked ? 0 : 1;
    else if (c.type === 'range') value = c.max - Math.floor((c.max - c.min) / 4) === c.value ? c.min : c.max - Math.floor((c.max - c.min) / 4);
    else value = (c.value + 1) % c.count;
    values[c.key] = value;
    if (c.key === 'inv') { if (value) args.push('--invert'); } else args.push(optionOf[c.key], String(value));
  }
  return { values, args };
}

const session = await startSession(site, work);
try {
  const page = await session.openPage();
  for (const picture of pictures) {
    await openFile(page, `${work}/${picture}`);
    for (const effect of effects) {
      await chooseEffect(page, effect);
      await matchesNative(session, page, tessary, [effect, `${work}/${picture}`], `${work}/${effect}-${picture}`,
        `${effect} on ${picture}`);
    }
  }
  await openFile(page, `${work}/rgb.png`);
  await setControls(page, colours);
  for (const effect of effects) {
    await chooseEffect(page, effect);
    const textured = await page.$('#effect-controls input[type=file]');
    if (textured) await act(page, () => textured.uploadFile(textureFile));
    const { values, args } = await otherValues(page);
    await setControls(page, values);
    await matchesNative(session, page, tessary, [effect, `${work}/rgb.png`, ...args, '--fg', colours.foreground.slice(1),
      '--bg', colours.background.slice(1), ...(textured ? ['--texture', textureFile] : [])],
    `${work}/${effect}-values-rgb.png`, `${effect} at ${args.join(' ')}${textured ? ' with a TIFF texture' : ''}`);
  }
  await openFile(page, `${work}/wide/rgba.png`);
  await chooseEffect(page, 'mirvel');
  await matchesNative(session, page, tessary, ['mirvel', `${work}/wide/rgba.png`], `${work}/wide/mirvel.png`,
    'mirvel on a translucent picture read in two parts');
  await openFile(page, `${work}/tall/rgba.png`);
  await chooseEffect(page, 'pribel');
  await matchesNative(session, page, tessary, ['pribel', `${work}/tall/rgba.png`], `${work}/tall/pribel.png`,
    'pribel on a translucent picture passed to the module in blocks of rows');
} catch (error) {
  session.fail(error.stack);
} finally {
  await session.finish('effects_match');
}
