// Saved settings in the page against `tessary settings`: a file the command
// line wrote is imported, its setting applied (the controls show its values
// and the result equals `tessary apply --setting`), a new name saved and the
// file exported, and the command line lists the new name with its values.
// The refusals give the plug-ins' own messages and leave the kept file as it
// was; the file is still there on the next visit. The texture controls are
// labelled with the plug-in's own texts.
//   node settings_roundtrip.mjs SITE_DIR TESSARY_PROGRAM WORK_DIR
import { execFileSync } from 'node:child_process';
import { mkdirSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { testPictures } from './pictures.mjs';
import { act, chooseEffect, matchesNative, openFile, setControls, startSession } from './session.mjs';

const [site, tessary, work] = process.argv.slice(2);
mkdirSync(work, { recursive: true });
const [picture] = testPictures(work, 96, 72);

// tessary keeps its settings in $XDG_CONFIG_HOME/tessary, empty at first;
// so does every `tessary apply` below.
const config = `${work}/config`;
rmSync(config, { recursive: true, force: true });
const settingsFolder = `${config}/tessary`;
process.env.XDG_CONFIG_HOME = config;
delete process.env.TESSARY_SETTINGS_DIR;
const settingsCommand = (...args) => execFileSync(tessary, ['settings', ...args], { encoding: 'utf8' });
// The line `tessary settings EFFECT` prints for `name`: the name, padded, then
// two spaces before the values.
const listedLine = (effect, name) => settingsCommand(effect).split('\n')
  .find((line) => line.startsWith(name) && line.slice(name.length).startsWith('  ')) ?? '';

// The plug-ins' messages, as the stored-settings file's rules give them.
const messages = {
  access: 'An error occurred while trying to access and initialize the Stored Settings file.',
  version: 'The settings file (.set extension) is an old version. Please delete this file and then run the effect once again.',
  full: 'There is no more space to save any new settings. Remove any existing settings to free space.',
  defaults: "The 'Defaults' settings cannot be overwritten.",
  name: 'An illegal setting name has been entered. Please try again.',
};

const effect = 'kesmid';
settingsCommand(effect, 'save', 'Chalky', '--s1', '12', '--s2', '9', '--texture', 'burlap', '--scaling', '150',
  '--relief', '30', '--light', '2', '--invert');
const written = readFileSync(`${settingsFolder}/Tomex2.set`);

const session = await startSession(site, work);
const { check } = session;

// Runs `action` and waits for the saved-settings panel's next message.
async function panelMessage(page, action) {
  await page.$eval('#settings-message', (p) => { p.textContent = ''; });
  await action();
  await page.waitForFunction(() => document.getElementById('settings-message').textContent !== '', { timeout: 60000 });
  return page.$eval('#settings-message', (p) => p.textContent);
}

const importFile = (page, path) => panelMessage(page, async () => (await page.$('#settings-import')).uploadFile(path));

async function saveAs(page, name) {
  await page.$eval('#settings-name', (input, text) => { input.value = text; }, name);
  return panelMessage(page, () => page.click('#settings-save'));
}

const listedNames = (page) => page.$$eval('#settings-list option', (options) => options.map((o) => o.value).filter(Boolean));

// The file behind the Export link.
async function exported(page) {
  const base64 = await page.evaluate(async () => {
    const link = document.getElementById('settings-export');
    if (!link.href) return null;
    const bytes = new Uint8Array(await (await fetch(link.href)).arrayBuffer());
    let text = '';
    for (let at = 0; at < bytes.length; at += 0x8000) text += String.fromCharCode(...bytes.subarray(at, at + 0x8000));
    return btoa(text);
  });
  return base64 === null ? null : Buffer.from(base64, 'base64');
}

const controlValues = (page) => page.$$eval('#effect-controls [data-key]', (inputs) =>
  Object.fromEntries(inputs.map((input) => [input.dataset.key, input.type === 'checkbox' ? input.checked : input.value])));

try {
  const page = await session.openPage();
  const questions = [];
  page.on('dialog', (dialog) => { questions.push(dialog.message()); dialog.accept(); });
  await openFile(page, `${work}/${picture}`);
  await chooseEffect(page, effect);

  // The texture controls carry the texts of the plug-in's Texture Controls
  // dialog, and the light positions the side their button takes in its ring
  // (0 below the centre, then round through the left, 4 above it).
  const labels = await page.$$eval('#effect-controls label', (all) => all.map((l) => l.firstChild.textContent.trim()));
  check(JSON.stringify(labels) === JSON.stringify(['Stroke Length', 'Stroke Detail', 'Type', 'TIFF File', 'Scaling (%)',
    'Relief', 'Invert Texture', 'Light Position']), `the texture controls' labels: ${labels.join(', ')}`);
  const lights = await page.$$eval('#effect-controls [data-key=lp] option', (all) => all.map((o) => o.textContent));
  check(lights.join(' ') === '0 \u2193 1 \u2199 2 \u2190 3 \u2196 4 \u2191 5 \u2197 6 \u2192 7 \u2198',
    `the light positions: ${lights.join(', ')}`);

  // Import and apply.
  check(await importFile(page, `${settingsFolder}/Tomex2.set`) === 'Tomex2.set imported.', 'the file tessary wrote is imported');
  check(JSON.stringify(await listedNames(page)) === JSON.stringify(['Chalky', 'Defaults']), 'its names are listed');
  await act(page, () => page.select('#settings-list', 'Chalky'));
  const shown = await controlValues(page);
  check(JSON.stringify(shown) === JSON.stringify({ s1: '12', s2: '9', t: '1', sc: '150', rl: '30', inv: true, lp: '2' }),
    `the controls show the setting's values (${JSON.stringify(shown)})`);
  await matchesNative(session, page, tessary, [effect, `${work}/${picture}`, '--setting', 'Chalky'],
    `${work}/chalky.png`, 'the applied setting filters as tessary apply --setting');

  // Save a new name from changed values, export, and read it with tessary.
  await setControls(page, { s1: 20, lp: 7 });
  check(await saveAs(page, 'Chalky wide') === "Saved 'Chalky wide'.", 'a new name is saved');
  const file = await exported(page);
  check(file !== null && file.length === written.length, 'the export holds the whole file');
  check(await page.$eval('#settings-export', (a) => a.download) === 'Tomex2.set', 'the export keeps the file name');
  writeFileSync(`${settingsFolder}/Tomex2.set`, file);
  const line = listedLine(effect, 'Chalky wide');
  check(line.includes('Stroke Length=20, Stroke Detail=9, texture=Burlap, scaling=150, relief=30, light=7, invert'),
    `tessary settings lists the saved name with its values: ${line}`);
  check(listedLine(effect, 'Chalky').includes('Stroke Length=12,'), 'the imported setting is kept');
  check(file.subarray(0, 400).equals(written.subarray(0, 400)), 'the header is unchanged');

  // Replacing and removing ask the plug-in's questions.
  await setControls(page, { s1: 21 });
  check(await saveAs(page, 'Chalky wide') === "Saved 'Chalky wide'.", 'a name is replaced');
  check(questions.at(-1) === "Replace existing 'Chalky wide'?", `the replace question: ${questions.at(-1)}`);
  await page.select('#settings-list', 'Chalky');
  await panelMessage(page, () => page.click('#settings-remove'));
  check(questions.at(-1) === "Are you sure you want to remove 'Chalky'?", `the remove question: ${questions.at(-1)}`);
  check(JSON.stringify(await listedNames(page)) === JSON.stringify(['Chalky wide', 'Defaults']), 'the removed name is gone');
  writeFileSync(`${settingsFolder}/Tomex2.set`, await exported(page));
  check(listedLine(effect, 'Chalky wide').includes('Stroke Length=21,') && listedLine(effect, 'Chalky') === '',
    'tessary settings sees the replacement and the removal');

  // Refusals: the plug-ins' messages, and the kept file stays as it was.
  const kept = await exported(page);
  const refusals = [
    ['an empty name', () => saveAs(page, ''), messages.name],
    ['a name of spaces', () => saveAs(page, '   '), messages.name],
    ['a name of 33 characters', () => saveAs(page, 'x'.repeat(33)), messages.name],
    ['the defaults name in another case', () => saveAs(page, 'DEFAULTS'), messages.defaults],
  ];
  const damaged = (name, change) => {
    const bytes = Buffer.from(kept);
    change(bytes);
    writeFileSync(`${work}/${name}`, bytes);
    return () => importFile(page, `${work}/${name}`);
  };
  refusals.push(
    ['a file shorter than its header', () => { writeFileSync(`${work}/short.set`, kept.subarray(0, 399)); return importFile(page, `${work}/short.set`); }, messages.access],
    ['a file of another version', damaged('version.set', (b) => b.writeInt32LE(2, 0)), messages.version],
    ['a file cut inside a block', () => { writeFileSync(`${work}/cut.set`, kept.subarray(0, kept.length - 1)); return importFile(page, `${work}/cut.set`); }, messages.access],
    ['a block that names another plug-in', damaged('block.set', (b) => b.writeInt16LE(3, 400)), messages.access],
    ['a header pointing past its blocks', damaged('header.set', (b) => b.writeInt32LE(5, 4 * 12)), messages.access],
  );
  for (const [what, action, message] of refusals) {
    const said = await action();
    check(said === message, `${what}: "${said}"`);
    check((await exported(page)).equals(kept), `${what}: the kept file is unchanged`);
  }
  check(JSON.stringify(await listedNames(page)) === JSON.stringify(['Chalky wide', 'Defaults']), 'the names stay listed');

  // A full block refuses a new name.
  for (let n = 1; n <= 24; n++) settingsCommand(effect, 'save', `Extra ${n}`);
  check(await importFile(page, `${settingsFolder}/Tomex2.set`) === 'Tomex2.set imported.', 'a file of 26 names is imported');
  check((await listedNames(page)).length === 26, 'its 26 names are listed');
  check(await saveAs(page, 'One more') === messages.full, 'a 27th name is refused');

  // The other collection's file is kept for its own effects.
  settingsCommand('dranth', 'save', 'Crayon', '--s1', '3');
  const other = await importFile(page, `${settingsFolder}/Tomex3.set`);
  check(other === 'Tomex3.set is kept for Dranth, Hesket, Pribel; choose one of them to use its settings.', other);
  check((await listedNames(page)).length === 26, 'the chosen effect keeps its own list');
  await chooseEffect(page, 'dranth');
  await page.waitForFunction(() => document.querySelector('#settings-list option[value="Crayon"]'), { timeout: 60000 });
  check(true, 'dranth lists the setting of its collection');

  // Kept between visits.
  const again = await session.openPage(`#effect=${effect}`);
  await again.waitForFunction(() => document.querySelector('#settings-list option[value="Chalky wide"]'), { timeout: 60000 });
  check(true, 'the saved settings are there on the next visit');
} catch (error) {
  session.fail(error.stack);
}
await session.finish('saved settings');
