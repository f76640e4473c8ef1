// The page: a picture, an effect with its controls, a worker that filters,
// the result with a download link; the address keeps the effect and values.
import { encodePng } from './png.js';
import { readPicture } from './picture.js';
import { setupSettings } from './settings.js';
import { createView } from './view.js';
import { wasmFlavour } from './wasm_flavour.js';

const $ = (id) => document.getElementById(id);
const main = document.querySelector('main');
// Every worker loads the modules of the build chosen once, as the page loads.
main.dataset.wasm = wasmFlavour();
const workerAddress = `worker.js?wasm=${main.dataset.wasm}`;
let effects = new Map();
let picture = null;
let worker = null;
let textureFile = null;
let pending = 0;
const view = createView(Object.fromEntries(['viewport', 'stage', 'before', 'after', 'divider', 'fit', 'actual']
  .map((id) => [id, $(id)])));

function withdrawResult() {
  view.showResult(null);
  const link = $('download');
  if (link.href.startsWith('blob:')) URL.revokeObjectURL(link.href);
  link.removeAttribute('href');
}

function setState(state, message = '') {
  main.dataset.state = state;
  // Only a finished run's result belongs to the controls as they stand.
  if (state !== 'done') withdrawResult();
  $('message').textContent = message;
}

function hashValues() {
  return Object.fromEntries(new URLSearchParams(location.hash.slice(1)));
}

function control(label, element) {
  const wrapper = document.createElement('label');
  wrapper.append(label, ' ', element);
  return wrapper;
}

function rangeInput(label, range, value, key) {
  const input = Object.assign(document.createElement('input'), { type: 'range', min: range.min, max: range.max });
  input.value = value ?? range.default;
  input.dataset.key = key;
  const shown = document.createElement('output');
  shown.textContent = input.value;
  input.addEventListener('input', () => { shown.textContent = input.value; });
  const wrapper = control(label, input);
  wrapper.append(' ', shown);
  return wrapper;
}

function listInput(label, entries, value, key) {
  const select = document.createElement('select');
  entries.forEach((entry, index) => select.append(new Option(entry.replace(/&/g, ''), index)));
  select.value = value ?? 0;
  select.dataset.key = key;
  return control(label, select);
}

// The chosen effect's controls from its own constants and strings.
function buildControls(description, values) {
  const box = $('effect-controls');
  box.replaceChildren();
  description.controls.forEach((c, i) => {
    const key = `s${i + 1}`;
    const value = values[key];
    box.append(description.list && i === 1 && !description.texture
      ? listInput(c.label, description.entries, value, key)
      : rangeInput(c.label, c.range, value, key));
  });
  const texture = description.texture;
  if (texture) {
    box.append(listInput(texture.labels.type, description.entries, values.t ?? texture.type, 't'));
    const file = Object.assign(document.createElement('input'), { type: 'file', accept: '.tif,.tiff' });
    file.addEventListener('change', async () => {
      const chosen = file.files[0];
      textureFile = chosen ? { name: chosen.name, bytes: await chosen.arrayBuffer() } : null;
      if (textureFile) box.querySelector('[data-key=t]').value = 4;
      start();
    });
    box.append(control(description.entries[4].replace(/&|\.+$/g, ''), file));
    box.append(rangeInput(texture.labels.scaling, texture.scaling, values.sc, 'sc'));
    box.append(rangeInput(texture.labels.relief, texture.relief, values.rl, 'rl'));
    const invert = Object.assign(document.createElement('input'), { type: 'checkbox' });
    invert.checked = (values.inv ?? String(texture.invert)) === '1';
    invert.dataset.key = 'inv';
    box.append(control(texture.labels.invert, invert));
    box.append(listInput(texture.labels.light, texture.lights, values.lp ?? texture.light, 'lp'));
  }
  $('summary').textContent = description.summary;
  const coloured = description.usesColours;
  document.querySelectorAll('.colour').forEach((label) => { label.hidden = !coloured; });
}

function valueOf(key, fallback) {
  const input = $('effect-controls').querySelector(`[data-key=${key}]`);
  if (!input) return fallback;
  return input.type === 'checkbox' ? (input.checked ? 1 : 0) : Number(input.value);
}

function currentValues() {
  const description = effects.get($('effect').value);
  const texture = description.texture ?? { type: 0, scaling: {}, relief: {}, invert: 0, light: 0 };
  return [
    valueOf('s1', 0), valueOf('s2', 0), valueOf('s3', 0), valueOf('t', texture.type),
    valueOf('sc', texture.scaling.default ?? 0), valueOf('rl', texture.relief.default ?? 0),
    valueOf('inv', texture.invert), valueOf('lp', texture.light),
  ];
}

function writeAddress() {
  const params = new URLSearchParams({ effect: $('effect').value });
  $('effect-controls').querySelectorAll('[data-key]').forEach((input) => {
    params.set(input.dataset.key, input.type === 'checkbox' ? (input.checked ? 1 : 0) : input.value);
  });
  params.set('fg', $('foreground').value.slice(1));
  params.set('bg', $('background').value.slice(1));
  if ($('grey').checked) params.set('grey', '1');
  history.replaceState(null, '', `#${params}`);
}

function colourBytes(value) {
  return [1, 3, 5].map((at) => parseInt(value.slice(at, at + 2), 16));
}

// A new run replaces the one in progress: its worker is ended, never heard again.
function start() {
  if (!picture || effects.size === 0) return;
  writeAddress();
  if (worker) worker.terminate();
  worker = new Worker(workerAddress);
  const run = ++pending;
  setState('busy');
  $('progress').value = 0;
  const copy = picture.pixels.data.slice().buffer;
  worker.onmessage = ({ data }) => {
    if (run !== pending) return;
    if (data.type === 'progress') {
      $('progress').value = data.total > 0 ? data.done / data.total : 0;
    } else if (data.type === 'done') {
      show(new ImageData(new Uint8ClampedArray(data.pixels), data.width, data.height), data.messages, run);
    } else if (data.type === 'failed') {
      setState('error', data.message || 'The effect could not be applied.');
    }
  };
  worker.postMessage({
    type: 'filter', effect: $('effect').value, width: picture.width, height: picture.height, pixels: copy,
    grey: picture.grey || $('grey').checked, values: currentValues(),
    colours: [...colourBytes($('foreground').value), ...colourBytes($('background').value)],
    texture: valueOf('t', 0) === 4 ? textureFile : null,
  }, [copy]);
}

function show(image, messages, run) {
  encodePng(image.width, image.height, new Uint8Array(image.data.buffer)).then((blob) => {
    if (run !== pending) return;
    $('download').href = URL.createObjectURL(blob);
    $('progress').value = 1;
    view.showResult(image);
    setState('done', messages.join('\n'));
  });
}

async function openPicture(blob) {
  try {
    picture = await readPicture(blob);
    view.showOriginal(picture.pixels);
    start();
  } catch (error) {
    if (worker) worker.terminate();
    pending++;
    setState('error', error.message);
  }
}

async function describeEffects() {
  const names = await (await fetch('effects/index.json')).json();
  const describer = new Worker(workerAddress);
  return new Promise((resolve, reject) => {
    describer.onmessage = ({ data }) => {
      describer.terminate();
      if (data.type === 'described') resolve(data.descriptions);
      else reject(new Error(data.message));
    };
    describer.postMessage({ type: 'describe', names });
  });
}

async function main_() {
  const descriptions = await describeEffects();
  effects = new Map(descriptions.map((d) => [d.name, d]));
  const select = $('effect');
  for (const d of descriptions) select.append(new Option(`${d.title} — ${d.summary}`, d.name));
  const values = hashValues();
  if (values.effect && effects.has(values.effect)) select.value = values.effect;
  if (values.fg) $('foreground').value = `#${values.fg}`;
  if (values.bg) $('background').value = `#${values.bg}`;
  $('grey').checked = values.grey === '1';
  buildControls(effects.get(select.value), values);
  select.addEventListener('change', () => { buildControls(effects.get(select.value), {}); start(); });
  const savedSettings = setupSettings({
    workerAddress,
    effect: () => effects.get(select.value), effects: () => effects, values: currentValues,
    texturePath: () => (valueOf('t', 0) === 4 && textureFile ? textureFile.name : ''),
    apply: (stored) => { buildControls(effects.get(select.value), stored); start(); },
  });
  select.addEventListener('change', savedSettings.refresh);
  savedSettings.refresh();
  $('effect-controls').addEventListener('change', start);
  for (const id of ['foreground', 'background', 'grey']) $(id).addEventListener('change', start);
  $('open').addEventListener('change', () => { if ($('open').files[0]) openPicture($('open').files[0]); });
  document.body.addEventListener('dragover', (event) => event.preventDefault());
  document.body.addEventListener('drop', (event) => {
    event.preventDefault();
    if (event.dataTransfer.files[0]) openPicture(event.dataTransfer.files[0]);
  });
  await openPicture(await (await fetch('sample.png')).blob());
}

main_().catch((error) => setState('error', error.message));
