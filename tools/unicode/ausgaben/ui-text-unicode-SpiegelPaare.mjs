// ui/text/unicode/SpiegelPaare.h: Bidi_Mirroring_Glyph of BidiMirroring.txt,
// which the shaping entry puts in place of a character at an odd level
// (rule L4) before it looks up the glyph.

import { spiegelPaare } from '../lib/TextEigenschaften.mjs';
import { generiertHinweis } from '../lib/CppTabelle.mjs';

const ziel = 'ui/text/unicode/SpiegelPaare.h';

const hex = (n) => `0x${n.toString(16).toUpperCase().padStart(4, '0')}`;

export async function erzeuge(generator) {
  const paare = [...(await spiegelPaare())].sort((a, b) => a[0] - b[0]);
  if (paare.length < 400 || paare.some(([von, zu]) => von > 0xffff || zu > 0xffff))
    throw new Error(`BidiMirroring: ${paare.length} Paare, nicht alle in der BMP`);
  const text =
    generiertHinweis(generator) +
    `#pragma once\n` +
    `// Bidi_Mirroring_Glyph of BidiMirroring.txt (Unicode 17.0): each character\n` +
    `// with a mirrored glyph and that glyph's character, sorted by the first.\n\n` +
    `#include <cstddef>\n\n` +
    `namespace Zerant::Global::Text::Detail {\n\n` +
    `inline constexpr std::size_t kSpiegelPaarAnzahl = ${paare.length};\n\n` +
    `inline constexpr char16_t kSpiegelPaare[kSpiegelPaarAnzahl][2] = {\n` +
    paare.map(([von, zu]) => `    {${hex(von)}, ${hex(zu)}},\n`).join('') +
    `};\n\n}\n`;
  return { [ziel]: text };
}
