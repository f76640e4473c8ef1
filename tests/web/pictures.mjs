// Small test pictures written as PNG files (RGB, grey and RGBA, with edges,
// gradients and noise from a fixed generator), and 8-bit PNG files read back
// exactly as RGBA.
import { deflateSync, inflateSync } from 'node:zlib';
import { writeFileSync } from 'node:fs';

const crcTable = Array.from({ length: 256 }, (_, n) => {
  let c = n;
  for (let k = 0; k < 8; k++) c = c & 1 ? 0xedb88320 ^ (c >>> 1) : c >>> 1;
  return c >>> 0;
});
const crc32 = (bytes) => { let c = 0xffffffff; for (const b of bytes) c = crcTable[(c ^ b) & 0xff] ^ (c >>> 8); return (c ^ 0xffffffff) >>> 0; };

function chunk(type, data) {
  const out = Buffer.alloc(12 + data.length);
  out.writeUInt32BE(data.length, 0);
  out.write(type, 4, 'ascii');
  data.copy(out, 8);
  out.writeUInt32BE(crc32(out.subarray(4, 8 + data.length)), 8 + data.length);
  return out;
}

// channels 1 (grey), 3 (RGB) or 4 (RGBA).
export function writePng(path, width, height, channels, pixel) {
  const header = Buffer.alloc(13);
  header.writeUInt32BE(width, 0);
  header.writeUInt32BE(height, 4);
  header.set([8, { 1: 0, 3: 2, 4: 6 }[channels], 0, 0, 0], 8);
  const raw = Buffer.alloc(height * (width * channels + 1));
  for (let y = 0; y < height; y++) {
    for (let x = 0; x < width; x++) {
      const values = pixel(x, y);
      for (let c = 0; c < channels; c++) raw[y * (width * channels + 1) + 1 + x * channels + c] = values[c];
    }
  }
  writeFileSync(path, Buffer.concat([Buffer.from([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]),
    chunk('IHDR', header), chunk('IDAT', deflateSync(raw)), chunk('IEND', Buffer.alloc(0))]));
}

export function testPictures(folder, width, height) {
  let seed = 12345;
  const noise = () => { seed = (seed * 1103515245 + 12345) >>> 0; return (seed >>> 16) % 48; };
  const value = (x, y, c) => {
    const disc = (x - width / 2) ** 2 + (y - height / 2) ** 2 < (height / 3) ** 2 ? 90 : 0;
    return Math.min(255, Math.floor((x * 255) / width * (c === 0 ? 1 : 0.5) + (y * 128) / height * (c === 2 ? 1 : 0.3)) + disc / (c + 1) + noise());
  };
  writePng(`${folder}/rgb.png`, width, height, 3, (x, y) => [value(x, y, 0), value(x, y, 1), value(x, y, 2)]);
  writePng(`${folder}/grey.png`, width, height, 1, (x, y) => [value(x, y, 1)]);
  // Alpha from clear to opaque across the picture, every level somewhere.
  writePng(`${folder}/rgba.png`, width, height, 4, (x, y) => [value(x, y, 0), value(x, y, 1), value(x, y, 2), (x * 3 + y * 37) % 256]);
  return ['rgb.png', 'grey.png', 'rgba.png'];
}

// An 8-bit PNG of any colour type but palette, not interlaced, as RGBA.
export function readPng(bytes) {
  const chunks = [];
  let header = null;
  for (let at = 8; at + 12 <= bytes.length;) {
    const length = bytes.readUInt32BE(at), type = bytes.toString('ascii', at + 4, at + 8);
    if (at + 12 + length > bytes.length) throw new Error('PNG chunk past the end of the file');
    const data = bytes.subarray(at + 8, at + 8 + length);
    if (type === 'IHDR') header = data;
    if (type === 'IDAT') chunks.push(data);
    at += 12 + length;
  }
  if (!header) throw new Error('PNG without IHDR');
  const width = header.readUInt32BE(0), height = header.readUInt32BE(4);
  const channels = { 0: 1, 2: 3, 4: 2, 6: 4 }[header[9]];
  if (header[8] !== 8 || !channels || header[12] !== 0) throw new Error(`PNG form not read here: ${[...header.subarray(8)]}`);
  const raw = inflateSync(Buffer.concat(chunks));
  const stride = width * channels;
  if (raw.length < height * (stride + 1)) throw new Error('PNG data too short');
  const rows = Buffer.alloc(height * stride);
  for (let y = 0; y < height; y++) {
    const filter = raw[y * (stride + 1)];
    if (filter > 4) throw new Error(`PNG row filter ${filter}`);
    for (let i = 0; i < stride; i++) {
      const x = raw[y * (stride + 1) + 1 + i];
      const a = i >= channels ? rows[y * stride + i - channels] : 0;
      const b = y > 0 ? rows[(y - 1) * stride + i] : 0;
      const c = i >= channels && y > 0 ? rows[(y - 1) * stride + i - channels] : 0;
      const p = a + b - c, pa = Math.abs(p - a), pb = Math.abs(p - b), pc = Math.abs(p - c);
      const predicted = [0, a, b, (a + b) >> 1, pa <= pb && pa <= pc ? a : pb <= pc ? b : c][filter];
      rows[y * stride + i] = (x + predicted) & 0xff;
    }
  }
  const data = Buffer.alloc(width * height * 4);
  for (let p = 0; p < width * height; p++) {
    const v = rows.subarray(p * channels, (p + 1) * channels);
    const rgba = { 1: [v[0], v[0], v[0], 255], 2: [v[0], v[0], v[0], v[1]], 3: [v[0], v[1], v[2], 255], 4: [...v] }[channels];
    data.set(rgba, p * 4);
  }
  return { width, height, data };
}
