// The time of each effect at its defaults on the benchmark picture (4000 x
// 3000 RGB) in the page's Worker, with the SIMD and the plain build of the
// modules, beside the native library's time from tessary_bench's results of
// the same run. Each time is the best of two runs, from starting the worker
// to its result, as the page runs it; one table, printed and written.
//   node worker_times.mjs SITE_DIR OUT_DIR [EFFECT...]
// OUT_DIR holds picture.ppm and tessary.json from tessary_bench; without
// EFFECTs, every effect of the page is timed.
import { loadavg } from 'node:os';
import { readFileSync, writeFileSync } from 'node:fs';
import { startSession } from '../../tests/web/session.mjs';

const [site, out, ...chosen] = process.argv.slice(2);
const runs = 2;
const flavours = ['simd', 'plain'];

// A binary PPM (P6, maxval 255) as RGBA pixels.
function readPpm(path) {
  const bytes = readFileSync(path);
  const header = bytes.subarray(0, 64).toString('latin1').match(/^P6\s+(\d+)\s+(\d+)\s+255\s/);
  if (!header) throw new Error(`${path} is not a binary PPM of 8-bit samples`);
  const [width, height] = [Number(header[1]), Number(header[2])];
  const rgb = bytes.subarray(header[0].length);
  if (rgb.length < width * height * 3) throw new Error(`${path} ends before its pixels do`);
  const rgba = Buffer.alloc(width * height * 4, 255);
  for (let i = 0; i < width * height; i++) rgb.copy(rgba, 4 * i, 3 * i, 3 * i + 3);
  return { width, height, rgba };
}

// Milliseconds per effect of the native library: the best repetition.
function nativeTimes(path) {
  const times = new Map();
  for (const run of JSON.parse(readFileSync(path, 'utf8')).benchmarks) {
    if (run.run_type !== 'iteration' || run.time_unit !== 'ms') continue;
    times.set(run.name, Math.min(times.get(run.name) ?? Infinity, run.real_time));
  }
  return times;
}

// In the page: one run of `effect` in a fresh worker of the flavour's build, at the
// values the page starts the effect with; its milliseconds.
function timeInWorker({ flavour, effect, width, height }) {
  const ask = (message, transfer = []) => new Promise((resolve, reject) => {
    const worker = new Worker(`worker.js?wasm=${flavour}`);
    worker.onmessage = ({ data }) => {
      if (data.type === 'progress') return;
      worker.terminate();
      if (data.type === 'failed') reject(new Error(data.message));
      else resolve(data);
    };
    worker.postMessage(message, transfer);
  });
  return (async () => {
    const [d] = (await ask({ type: 'describe', names: [effect] })).descriptions;
    const texture = d.texture ?? { type: 0, scaling: {}, relief: {}, invert: 0, light: 0 };
    const values = [...[0, 1, 2].map((i) => (d.list && i === 1 && !d.texture ? 0 : d.controls[i]?.range.default ?? 0)),
      texture.type, texture.scaling.default ?? 0, texture.relief.default ?? 0, texture.invert, texture.light];
    const pixels = window.benchPixels.slice().buffer;
    const started = performance.now();
    await ask({ type: 'filter', effect, width, height, pixels, grey: false, values, colours: [0, 0, 0, 255, 255, 255],
      texture: null }, [pixels]);
    return performance.now() - started;
  })();
}

const picture = readPpm(`${out}/picture.ppm`);
writeFileSync(`${out}/picture.rgba`, picture.rgba);
const native = nativeTimes(`${out}/tessary.json`);
const effects = chosen.length > 0 ? chosen : JSON.parse(readFileSync(`${site}/effects/index.json`, 'utf8'));
const loadBefore = loadavg()[0];

const session = await startSession(site, out);
const rows = [];
try {
  const page = await session.openPage();
  await page.evaluate(async () => {
    window.benchPixels = new Uint8Array(await (await fetch('/fixtures/picture.rgba')).arrayBuffer());
  });
  for (const effect of effects) {
    const row = { effect, native: native.get(effect) };
    for (const flavour of flavours) {
      let best = Infinity;
      for (let run = 0; run < runs; run++) {
        best = Math.min(best, await page.evaluate(timeInWorker,
          { flavour, effect, width: picture.width, height: picture.height }));
      }
      row[flavour] = best;
    }
    rows.push(row);
    console.log(`${effect}: native ${row.native?.toFixed(0)} ms, simd ${row.simd.toFixed(0)} ms, plain ${row.plain.toFixed(0)} ms`);
  }
} catch (error) {
  session.fail(error.stack);
}

const ratio = (time, base) => (base ? (time / base).toFixed(2) : '-');
const cell = (text, width) => String(text).padStart(width);
const lines = [
  `Effects at their defaults on ${picture.width} x ${picture.height} RGB, milliseconds (best of ${runs}; native: best of tessary_bench's repetitions)`,
  `Load average (1 min): ${loadBefore.toFixed(2)} before, ${loadavg()[0].toFixed(2)} after`,
  `${'effect'.padEnd(10)}${cell('native', 9)}${cell('simd', 9)}${cell('x', 7)}${cell('plain', 9)}${cell('x', 7)}${cell('plain/simd', 12)}`,
];
for (const r of rows) {
  lines.push(`${r.effect.padEnd(10)}${cell(r.native?.toFixed(0) ?? '-', 9)}${cell(r.simd.toFixed(0), 9)}` +
    `${cell(ratio(r.simd, r.native), 7)}${cell(r.plain.toFixed(0), 9)}${cell(ratio(r.plain, r.native), 7)}` +
    `${cell(ratio(r.plain, r.simd), 12)}`);
}
const total = (key) => rows.reduce((sum, r) => sum + (r[key] ?? 0), 0);
lines.push(`${'all'.padEnd(10)}${cell(total('native').toFixed(0), 9)}${cell(total('simd').toFixed(0), 9)}` +
  `${cell(ratio(total('simd'), total('native')), 7)}${cell(total('plain').toFixed(0), 9)}` +
  `${cell(ratio(total('plain'), total('native')), 7)}${cell(ratio(total('plain'), total('simd')), 12)}`);
writeFileSync(`${out}/web.txt`, `${lines.join('\n')}\n`);
console.log(lines.join('\n'));
await session.finish('worker_times');
