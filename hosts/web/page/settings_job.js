// One stored-settings call of an effect's module, run in a worker of the
// page (worker.js loads this for it): the collection file's bytes, which the
// page keeps, go into the module's memory file system for the call, and what
// the call left there comes back with its answer.
'use strict';

// Strings and value lists into the module's memory; numbers as they are.
function cArgument(module, value) {
  if (typeof value === 'string') return cString(module, value);
  if (!Array.isArray(value)) return value;
  const at = module._malloc(2 * value.length);
  new Int16Array(module.HEAPU8.buffer, at, value.length).set(value);
  return at;
}

async function settingsJob({ effect, call, args, file }) {
  const { module } = await instantiate(effect, {});
  const path = module.UTF8ToString(module._tessarySettingsPath());
  if (path && file) module.FS.writeFile(path, new Uint8Array(file));
  const pointers = args.map((value) => cArgument(module, value));
  const answer = JSON.parse(module.UTF8ToString(module[`_tessarySettings${call}`](...pointers)));
  const kept = path && module.FS.analyzePath(path).exists ? module.FS.readFile(path).slice().buffer : null;
  postMessage({ type: 'settings', answer, file: kept }, kept ? [kept] : []);
}
