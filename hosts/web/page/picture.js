// A picture file as RGBA pixels, and whether the file itself is grey: the
// browser decodes every picture to RGBA, so a grey PNG or a one-channel JPEG
// is told by its own header.

// PNG colour types 0 (grey) and 4 (grey and alpha); JPEG frames of one component.
export function isGreyFile(bytes) {
  const b = new Uint8Array(bytes);
  if (b.length > 25 && b[0] === 0x89 && b[1] === 0x50 && b[2] === 0x4e && b[3] === 0x47) {
    return b[25] === 0 || b[25] === 4;
  }
  if (b.length > 3 && b[0] === 0xff && b[1] === 0xd8) {
    let at = 2;
    while (at + 9 < b.length && b[at] === 0xff) {
      const marker = b[at + 1], length = (b[at + 2] << 8) | b[at + 3];
      const isFrame = marker >= 0xc0 && marker <= 0xcf && marker !== 0xc4 && marker !== 0xc8 && marker !== 0xcc;
      if (isFrame) return b[at + 9] === 1;
      at += 2 + length;
    }
  }
  return false;
}

// { width, height, pixels (RGBA ImageData), grey }, or throws when the file is no picture.
export async function readPicture(blob) {
  const bytes = await blob.arrayBuffer();
  let bitmap;
  try {
    bitmap = await createImageBitmap(new Blob([bytes]), { colorSpaceConversion: 'none', premultiplyAlpha: 'none' });
  } catch {
    throw new Error('This file is not a picture the browser can open.');
  }
  const canvas = new OffscreenCanvas(bitmap.width, bitmap.height);
  const context = canvas.getContext('2d', { colorSpace: 'srgb' });
  context.drawImage(bitmap, 0, 0);
  const pixels = context.getImageData(0, 0, bitmap.width, bitmap.height);
  return { width: bitmap.width, height: bitmap.height, pixels, grey: isGreyFile(bytes) };
}
