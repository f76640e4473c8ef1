// Saved settings: the stored-settings file of the chosen effect's collection,
// kept in the browser's storage between visits. Importing, listing, saving,
// removing and the refusals are the effect module's own stored-settings code
// (settings_job.js), so the page never reads or writes the file's format.
const $ = (id) => document.getElementById(id);

const storageKey = (file) => `tessary-settings/${file}`;

function storedFile(file) {
  const text = localStorage.getItem(storageKey(file));
  return text === null ? null : Uint8Array.from(atob(text), (c) => c.charCodeAt(0)).buffer;
}

function keepFile(file, bytes) {
  let text = '';
  const view = new Uint8Array(bytes);
  for (let at = 0; at < view.length; at += 0x8000) text += String.fromCharCode(...view.subarray(at, at + 0x8000));
  localStorage.setItem(storageKey(file), btoa(text));
}

// One call of an effect module's settings code in a worker of its own, with
// the collection's file as kept; calls run one after another, so each one
// starts from what the one before it kept. Resolves to { answer, file }.
let calls = Promise.resolve();
function moduleCall(workerAddress, effect, call, args, file) {
  const done = calls.then(() => new Promise((resolve, reject) => {
    const worker = new Worker(workerAddress);
    worker.onmessage = ({ data }) => {
      worker.terminate();
      if (data.type === 'settings') resolve(data);
      else reject(new Error(data.message));
    };
    worker.onerror = (event) => {
      worker.terminate();
      reject(new Error(event.message));
    };
    worker.postMessage({ type: 'settings', effect: effect.name, call, args, file });
  }));
  calls = done.catch(() => {});
  return done;
}

// page: { workerAddress, effect(), effects(), values(), texturePath(), apply(values) } from app.js.
export function setupSettings(page) {
  const inModule = (...args) => moduleCall(page.workerAddress, ...args);
  const list = $('settings-list');
  const say = (text) => { $('settings-message').textContent = text; };
  let listed = [];

  function showExport(file) {
    const link = $('settings-export');
    if (link.href.startsWith('blob:')) URL.revokeObjectURL(link.href);
    const bytes = storedFile(file);
    if (bytes) link.href = URL.createObjectURL(new Blob([bytes], { type: 'application/octet-stream' }));
    else link.removeAttribute('href');
    link.download = file;
  }

  // The chosen effect's settings, listed by name as the plug-in's dialog lists them.
  async function refresh(selected = '') {
    const effect = page.effect();
    showExport(effect.settingsFile);
    const { answer } = await inModule(effect, 'List', [], storedFile(effect.settingsFile));
    listed = answer.settings ?? [];
    if (answer.error) say(answer.error);
    const names = listed.map((entry) => entry.name).sort((a, b) => a.localeCompare(b));
    list.replaceChildren(new Option('', ''), ...names.map((name) => new Option(name, name)));
    list.value = selected;
  }

  // A call that changes the file: the plug-in's question first where it asks
  // one, then the file as the call left it is kept.
  async function change(action, args, done) {
    const effect = page.effect();
    let result = await inModule(effect, action, [...args, 0], storedFile(effect.settingsFile));
    if (result.answer.confirm) {
      if (!window.confirm(result.answer.confirm)) return;
      result = await inModule(effect, action, [...args, 1], storedFile(effect.settingsFile));
    }
    if (result.answer.error) {
      say(result.answer.error);
      return;
    }
    if (result.file) keepFile(effect.settingsFile, result.file);
    await refresh(action === 'Save' ? args[0] : '');
    say(done);
  }

  function applySelected() {
    const entry = listed.find((candidate) => candidate.name === list.value);
    if (!entry) return;
    $('settings-name').value = entry.name;
    const [s1, s2, s3, t, sc, rl, inv, lp] = entry.values.map(String);
    page.apply({ s1, s2, s3, t, sc, rl, inv, lp });
    say(entry.values[3] === 4 && page.effect().texture ? `This setting uses the texture file ${entry.path}.` : '');
  }

  // A file named as another collection's is kept for that collection's
  // effects; any other name is taken as the chosen effect's collection file.
  async function importFile(chosen) {
    const effects = [...page.effects().values()];
    const owner = effects.find((e) => e.settingsFile.toLowerCase() === chosen.name.toLowerCase()) ?? page.effect();
    const bytes = await chosen.arrayBuffer();
    const { answer } = await inModule(owner, 'Check', [], bytes);
    if (answer.error) {
      say(answer.error);
      return;
    }
    keepFile(owner.settingsFile, bytes);
    if (owner.settingsFile === page.effect().settingsFile) {
      await refresh();
      say(`${owner.settingsFile} imported.`);
      return;
    }
    const users = effects.filter((e) => e.settingsFile === owner.settingsFile).map((e) => e.title).join(', ');
    say(`${owner.settingsFile} is kept for ${users}; choose one of them to use its settings.`);
  }

  const report = (error) => say(error.message);
  list.addEventListener('change', applySelected);
  $('settings-import').addEventListener('change', () => {
    const chosen = $('settings-import').files[0];
    $('settings-import').value = '';
    if (chosen) importFile(chosen).catch(report);
  });
  $('settings-save').addEventListener('click', () => {
    const name = $('settings-name').value;
    change('Save', [name, page.values(), page.texturePath()], `Saved '${name}'.`).catch(report);
  });
  $('settings-remove').addEventListener('click', () => {
    if (!list.value) say('Choose a saved setting to remove.');
    else change('Remove', [list.value], `Removed '${list.value}'.`).catch(report);
  });
  return { refresh: () => refresh().catch(report) };
}
