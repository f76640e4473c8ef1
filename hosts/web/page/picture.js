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

// The decoded pixels as stored, alpha not multiplied in: a 2D canvas keeps
// premultiplied colour and so rounds it where alpha < 255, while a WebGL
// texture of the unpremultiplied bitmap reads back exactly. Pictures larger
// than a texture are read in tiles.
async function readExact(bitmap) {
  const gl = new OffscreenCanvas(1, 1).getContext('webgl');
  if (!gl) return null;
  try {
    gl.pixelStorei(gl.UNPACK_PREMULTIPLY_ALPHA_WEBGL, false);
    gl.pixelStorei(gl.UNPACK_COLORSPACE_CONVERSION_WEBGL, gl.NONE);
    gl.pixelStorei(gl.UNPACK_FLIP_Y_WEBGL, false);
    gl.bindTexture(gl.TEXTURE_2D, gl.createTexture());
    gl.bindFramebuffer(gl.FRAMEBUFFER, gl.createFramebuffer());
    const tile = Math.min(gl.getParameter(gl.MAX_TEXTURE_SIZE), 4096);
    const { width, height } = bitmap;
    const pixels = new ImageData(width, height);
    for (let y = 0; y < height; y += tile) {
      for (let x = 0; x < width; x += tile) {
        const w = Math.min(tile, width - x), h = Math.min(tile, height - y);
        const part = w === width && h === height ? bitmap
          : await createImageBitmap(bitmap, x, y, w, h, { premultiplyAlpha: 'none', colorSpaceConversion: 'none' });
        gl.texImage2D(gl.TEXTURE_2D, 0, gl.RGBA, gl.RGBA, gl.UNSIGNED_BYTE, part);
        gl.framebufferTexture2D(gl.FRAMEBUFFER, gl.COLOR_ATTACHMENT0, gl.TEXTURE_2D, gl.getParameter(gl.TEXTURE_BINDING_2D), 0);
        const rows = new Uint8Array(w * h * 4);
        gl.readPixels(0, 0, w, h, gl.RGBA, gl.UNSIGNED_BYTE, rows);
        if (gl.getError() !== gl.NO_ERROR) return null;
        for (let row = 0; row < h; row++) {
          pixels.data.set(rows.subarray(row * w * 4, (row + 1) * w * 4), ((y + row) * width + x) * 4);
        }
      }
    }
    return pixels;
  } finally {
    gl.getExtension('WEBGL_lose_context')?.loseContext();
  }
}

// Without WebGL: through a 2D canvas, exact wherever alpha is 255.
function readThroughCanvas(bitmap) {
  const canvas = new OffscreenCanvas(bitmap.width, bitmap.height);
  const context = canvas.getContext('2d', { colorSpace: 'srgb' });
  context.drawImage(bitmap, 0, 0);
  return context.getImageData(0, 0, bitmap.width, bitmap.height);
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
  const pixels = (await readExact(bitmap)) ?? readThroughCanvas(bitmap);
  return { width: bitmap.width, height: bitmap.height, pixels, grey: isGreyFile(bytes) };
}
