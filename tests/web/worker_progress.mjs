// The worker's progress messages: an effect that steps its progress many
// thousands of times a run (pribel, a step per row of each of its passes)
// posts at most one message per thousandth of the run, and they still take
// the progress bar from the start to the end.
//   node worker_progress.mjs SITE_DIR WORK_DIR
import { mkdirSync } from 'node:fs';
import { startSession } from './session.mjs';

const [site, work] = process.argv.slice(2);
mkdirSync(work, { recursive: true });

// In the page: pribel at its defaults on a width x height RGBA picture in
// the page's worker; the fractions done its progress messages carried.
function progressOfRun({ width, height }) {
  const ask = (message, onProgress) => new Promise((resolve, reject) => {
    const worker = new Worker('worker.js?wasm=simd');
    worker.onmessage = ({ data }) => {
      if (data.type === 'progress') return onProgress(data.done / data.total);
      worker.terminate();
      if (data.type === 'failed') reject(new Error(data.message));
      else resolve(data);
    };
    worker.postMessage(message);
  });
  return (async () => {
    const [d] = (await ask({ type: 'describe', names: ['pribel'] })).descriptions;
    const values = [0, 1, 2].map((i) => d.controls[i]?.range.default ?? 0).concat([0, 0, 0, 0, 0]);
    const pixels = new Uint8Array(width * height * 4).map((_, i) => (i % 4 === 3 ? 255 : (i * 7919) % 251));
    const fractions = [];
    await ask({ type: 'filter', effect: 'pribel', width, height, pixels: pixels.buffer, grey: false, values,
      colours: [0, 0, 0, 255, 255, 255], texture: null }, (fraction) => fractions.push(fraction));
    return fractions;
  })();
}

const session = await startSession(site, work);
try {
  const page = await session.openPage();
  const fractions = await page.evaluate(progressOfRun, { width: 600, height: 400 });
  session.check(fractions.length > 1 && fractions.length <= 1001,
    `pribel on 600 x 400 posts between 2 and 1001 progress messages (posted ${fractions.length})`);
  session.check(fractions.every((f, i) => i === 0 || Math.floor(1000 * f) > Math.floor(1000 * fractions[i - 1])),
    'each message moves the bar on by at least a thousandth');
  session.check(fractions.at(-1) >= 0.999, `the last message shows the run done (${fractions.at(-1)})`);
} catch (error) {
  session.fail(error.stack);
} finally {
  await session.finish('worker_progress');
}
