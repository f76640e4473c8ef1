// Runs one effect on one picture in a fresh instance of the effect's wasm
// module, so that the plug-in starts from a fresh state as a newly loaded
// library does. The page ends a run it no longer wants by terminating this
// worker.
'use strict';

// The build of the modules the page chose (wasm_flavour.js); the plain one,
// which every browser runs, where it names none.
const modules = `effects/${new URLSearchParams(location.search).get('wasm') === 'simd' ? 'simd' : 'plain'}`;

async function instantiate(effect, handlers) {
  importScripts(`${modules}/${effect}.js`);
  const module = await createEffectModule({ locateFile: (file) => `${modules}/${file}`, ...handlers });
  const description = JSON.parse(module.UTF8ToString(module._tessaryOpen(cString(module, effect))));
  if (description.error) throw new Error(description.error);
  return { module, description };
}

function cString(module, text) {
  const size = module.lengthBytesUTF8(text) + 1;
  const at = module._malloc(size);
  module.stringToUTF8(text, at, size);
  return at;
}

async function describe(names) {
  const descriptions = [];
  for (const name of names) descriptions.push((await instantiate(name, {})).description);
  postMessage({ type: 'described', descriptions });
}

// Some effects step their progress close to a million times a run; each
// message costs the page a task, so only a step the progress bar can show
// (a thousandth of the run) is posted.
function progressPoster() {
  let shown = -1;
  return (done, total) => {
    const step = total > 0 ? Math.floor((1000 * done) / total) : 0;
    if (step === shown) return;
    shown = step;
    postMessage({ type: 'progress', done, total });
  };
}

// values: s1 s2 s3, texture type, scaling, relief, invert, light.
async function filter({ effect, width, height, pixels, grey, values, colours, texture }) {
  const messages = [];
  // The module reads the image from here and writes its result back into
  // it, a block of rows at a time.
  const image = new Uint8Array(pixels);
  const rowBytes = width * 4;
  const { module } = await instantiate(effect, {
    onEffectMessage: (text) => messages.push(text),
    onEffectProgress: progressPoster(),
    readImageRows: (at, top, count) => module.HEAPU8.set(image.subarray(top * rowBytes, (top + count) * rowBytes), at),
    writeImageRows: (at, top, count) => image.set(module.HEAPU8.subarray(at, at + count * rowBytes), top * rowBytes),
  });
  let texturePath = '';
  if (texture) {
    module.FS.mkdir('/textures');
    texturePath = `/textures/${texture.name.replace(/[^A-Za-z0-9._-]/g, '_')}`;
    module.FS.writeFile(texturePath, new Uint8Array(texture.bytes));
  }
  const valueBlock = module._malloc(16);
  new Int16Array(module.HEAPU8.buffer, valueBlock, 8).set(values);
  const colourBlock = module._malloc(6);
  module.HEAPU8.set(colours, colourBlock);
  const result = module._tessaryFilter(width, height, 4, grey ? 1 : 0, valueBlock,
    cString(module, texturePath), colourBlock);
  if (result !== 0) {
    const reason = module.UTF8ToString(module._tessaryFailure());
    postMessage({ type: 'failed', result, message: messages.concat(reason ? [reason] : []).join('\n') });
    return;
  }
  postMessage({ type: 'done', width, height, pixels, messages }, [pixels]);
}

onmessage = ({ data }) => {
  if (data.type === 'settings') importScripts('settings_job.js');
  const job = data.type === 'describe' ? describe(data.names) : data.type === 'settings' ? settingsJob(data) : filter(data);
  job.catch((error) => postMessage({ type: 'failed', result: -1, message: String(error.message || error) }));
};
