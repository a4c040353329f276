// The packed run form of ui/text's property tables: Base64 over a varint run
// count, the varint distances between run starts, then one value per run (one
// byte, or two bytes high byte first). Varints are unsigned LEB128. Every
// table is decoded again and compared with its input for all code points
// before it is written.

import { LETZTER_CODEPUNKT } from './UnicodeDaten.mjs';

function schreibeVarint(bytes, wert) {
  while (wert >= 0x80) {
    bytes.push((wert & 0x7f) | 0x80);
    wert >>>= 7;
  }
  bytes.push(wert);
}

function leseVarint(bytes, position) {
  let wert = 0;
  let shift = 0;
  for (;;) {
    const b = bytes[position.wert++];
    wert += (b & 0x7f) * 2 ** shift;
    if ((b & 0x80) === 0) return wert;
    shift += 7;
  }
}

// Maximal runs of equal values over all code points.
export function laeufe(werte) {
  if (werte.length !== LETZTER_CODEPUNKT + 1) {
    throw new Error(`${werte.length} Werte statt einem je Codepunkt`);
  }
  const starts = [0];
  const laufWerte = [werte[0]];
  for (let c = 1; c < werte.length; ++c) {
    if (werte[c] !== werte[c - 1]) {
      starts.push(c);
      laufWerte.push(werte[c]);
    }
  }
  return { starts, werte: laufWerte };
}

function entpacke(base64, wertBytes) {
  const bytes = Buffer.from(base64, 'base64');
  const position = { wert: 0 };
  const n = leseVarint(bytes, position);
  const starts = [];
  let summe = 0;
  for (let i = 0; i < n; ++i) {
    summe += leseVarint(bytes, position);
    starts.push(summe);
  }
  const werte = [];
  for (let i = 0; i < n; ++i) {
    werte.push(wertBytes === 1 ? bytes[position.wert] : (bytes[position.wert] << 8) | bytes[position.wert + 1]);
    position.wert += wertBytes;
  }
  if (position.wert !== bytes.length) throw new Error('Daten nach dem letzten Wert');
  return { starts, werte };
}

// { base64, runs, bytes } for one value per code point; wertBytes is 1 or 2.
export function packeLaeufe(name, werte, wertBytes) {
  const grenze = wertBytes === 1 ? 0xff : 0xffff;
  const lauf = laeufe(werte);
  const bytes = [];
  schreibeVarint(bytes, lauf.starts.length);
  lauf.starts.forEach((s, i) => schreibeVarint(bytes, s - (i ? lauf.starts[i - 1] : 0)));
  for (const w of lauf.werte) {
    if (w < 0 || w > grenze) throw new Error(`${name}: Wert ${w} passt nicht in ${wertBytes} Byte`);
    if (wertBytes === 2) bytes.push(w >> 8);
    bytes.push(w & 0xff);
  }
  const base64 = Buffer.from(bytes).toString('base64');

  const probe = entpacke(base64, wertBytes);
  let run = 0;
  for (let c = 0; c <= LETZTER_CODEPUNKT; ++c) {
    while (run + 1 < probe.starts.length && probe.starts[run + 1] <= c) ++run;
    if (probe.werte[run] !== werte[c]) {
      throw new Error(`${name}: gepackte Tabelle liefert für U+${c.toString(16)} einen falschen Wert`);
    }
  }
  return { base64, runs: lauf.starts.length, bytes: bytes.length };
}

// A C++ string literal of the Base64 text in lines of 100 characters.
export function base64Literal(base64) {
  const zeilen = [];
  for (let i = 0; i < base64.length; i += 100) zeilen.push(`    "${base64.slice(i, i + 100)}"`);
  return zeilen.join('\n');
}
