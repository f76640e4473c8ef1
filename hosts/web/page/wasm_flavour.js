// Which build of the effect modules the page loads: the SIMD build where the
// browser validates a WebAssembly SIMD instruction, the plain build
// elsewhere. `?wasm=plain` or `?wasm=simd` in the page's address chooses.

// A module of one function returning i8x16.splat(0).
const simdProbe = new Uint8Array([
  0x00, 0x61, 0x73, 0x6d, 0x01, 0x00, 0x00, 0x00, // header
  0x01, 0x05, 0x01, 0x60, 0x00, 0x01, 0x7b, // type: () -> v128
  0x03, 0x02, 0x01, 0x00, // one function of that type
  0x0a, 0x08, 0x01, 0x06, 0x00, 0x41, 0x00, 0xfd, 0x0f, 0x0b, // body: i32.const 0, i8x16.splat, end
]);

export const flavours = ['simd', 'plain'];

export function browserHasSimd() {
  return typeof WebAssembly === 'object' && WebAssembly.validate(simdProbe);
}

export function wasmFlavour(search = location.search) {
  const asked = new URLSearchParams(search).get('wasm');
  if (flavours.includes(asked)) return asked;
  return browserHasSimd() ? 'simd' : 'plain';
}
