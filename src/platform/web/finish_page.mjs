// The web build's last step, in the page's folder: the icons as PNG files, the
// service worker with this build's version and the files it keeps, and a
// Brotli and a gzip copy beside each file that they make smaller.
//   node finish_page.mjs WEB_FOLDER SERVICE_WORKER.js ICON.rgba...
import crypto from 'node:crypto';
import fs from 'node:fs';
import path from 'node:path';
import zlib from 'node:zlib';

const [folder, workerSource, ...icons] = process.argv.slice(2);

// One CRC-32 table for the PNG chunks.
const crcTable = Array.from({length: 256}, (_, n) => {
  let c = n;
  for (let k = 0; k < 8; k++) c = c & 1 ? 0xEDB88320 ^ (c >>> 1) : c >>> 1;
  return c >>> 0;
});
function crc32(bytes) {
  let c = 0xFFFFFFFF;
  for (const b of bytes) c = crcTable[(c ^ b) & 0xFF] ^ (c >>> 8);
  return (c ^ 0xFFFFFFFF) >>> 0;
}
function chunk(type, body) {
  const head = Buffer.alloc(8);
  head.writeUInt32BE(body.length, 0);
  head.write(type, 4, 'latin1');
  const tail = Buffer.alloc(4);
  tail.writeUInt32BE(crc32(Buffer.concat([head.subarray(4), body])), 0);
  return Buffer.concat([head, body, tail]);
}
// A square RGBA picture as an 8-bit RGBA PNG, every row unfiltered.
function png(rgba) {
  const size = Math.sqrt(rgba.length / 4);
  const header = Buffer.alloc(13);
  header.writeUInt32BE(size, 0);
  header.writeUInt32BE(size, 4);
  header.set([8, 6, 0, 0, 0], 8);
  const rows = Buffer.alloc(size * (4 * size + 1));
  for (let y = 0; y < size; y++) rgba.copy(rows, y * (4 * size + 1) + 1, 4 * size * y, 4 * size * (y + 1));
  return Buffer.concat([Buffer.from([0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A]), chunk('IHDR', header),
                        chunk('IDAT', zlib.deflateSync(rows, {level: 9})), chunk('IEND', Buffer.alloc(0))]);
}

for (const icon of icons) {
  fs.writeFileSync(path.join(folder, path.basename(icon, '.rgba') + '.png'), png(fs.readFileSync(icon)));
}

const compressed = /\.(br|gz)$/;
const served = () => fs.readdirSync(folder).filter((name) => !compressed.test(name) && name !== 'sw.js').sort();
const version = crypto.createHash('sha256');
for (const name of served()) version.update(name).update(fs.readFileSync(path.join(folder, name)));
const build = {version: version.digest('hex').slice(0, 16), files: ['./', ...served()]};
fs.writeFileSync(path.join(folder, 'sw.js'),
                 `const build = ${JSON.stringify(build)};\n` + fs.readFileSync(workerSource, 'utf8'));

for (const name of fs.readdirSync(folder).filter((n) => !compressed.test(n))) {
  const file = path.join(folder, name);
  const bytes = fs.readFileSync(file);
  const copies = {
    br: zlib.brotliCompressSync(bytes, {params: {[zlib.constants.BROTLI_PARAM_QUALITY]: 11,
                                                 [zlib.constants.BROTLI_PARAM_SIZE_HINT]: bytes.length}}),
    gz: zlib.gzipSync(bytes, {level: 9}),
  };
  for (const [suffix, copy] of Object.entries(copies)) {
    const target = `${file}.${suffix}`;
    if (copy.length < bytes.length) {
      fs.writeFileSync(target, copy);
    } else {
      fs.rmSync(target, {force: true});
    }
  }
}
