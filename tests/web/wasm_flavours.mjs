// The page's two builds of the effect modules. Chromium has WebAssembly SIMD,
// so the page loads the SIMD build (the one the other page tests run) unless
// `?wasm=plain` in its address asks for the plain build; each effect of the
// plain build at its defaults on a small RGB picture equals `tessary apply`,
// pixel for pixel, and its workers load no module of the other build.
//   node wasm_flavours.mjs SITE_DIR TESSARY_PROGRAM WORK_DIR
import { mkdirSync, readFileSync } from 'node:fs';
import { testPictures } from './pictures.mjs';
import { chooseEffect, matchesNative, openFile, startSession } from './session.mjs';

const [site, tessary, work] = process.argv.slice(2);
mkdirSync(work, { recursive: true });
const [rgb] = testPictures(work, 96, 72);
const effects = JSON.parse(readFileSync(`${site}/effects/index.json`, 'utf8'));

// The builds whose modules the page's workers fetch from now on.
function watchModules(page) {
  const seen = new Set();
  page.on('request', (request) => {
    const module = new URL(request.url()).pathname.match(/\/effects\/([^/]+)\/[^/]+\.(js|wasm)$/);
    if (module) seen.add(module[1]);
  });
  return seen;
}

const session = await startSession(site, work);
try {
  const chosen = await session.openPage();
  const chosenModules = watchModules(chosen);
  await openFile(chosen, `${work}/${rgb}`);
  const flavour = await chosen.$eval('main', (main) => main.dataset.wasm);
  session.check(flavour === 'simd', `the page chooses the SIMD build in Chromium (chose ${flavour})`);
  session.check([...chosenModules].join() === 'simd', `its worker loads SIMD modules (loaded ${[...chosenModules]})`);
  await chosen.close();

  const plain = await session.openPage('?wasm=plain');
  const plainModules = watchModules(plain);
  session.check(await plain.$eval('main', (main) => main.dataset.wasm) === 'plain', '?wasm=plain chooses the plain build');
  await openFile(plain, `${work}/${rgb}`);
  for (const effect of effects) {
    await chooseEffect(plain, effect);
    await matchesNative(session, plain, tessary, [effect, `${work}/${rgb}`], `${work}/${effect}-plain-${rgb}`,
      `${effect} of the plain build on ${rgb}`);
  }
  session.check([...plainModules].join() === 'plain', `its workers load plain modules only (loaded ${[...plainModules]})`);
} catch (error) {
  session.fail(error.stack);
} finally {
  await session.finish('wasm_flavours');
}
