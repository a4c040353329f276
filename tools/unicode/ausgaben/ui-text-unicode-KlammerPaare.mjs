// ui/text/unicode/KlammerPaare.h: the bracket pairs of BidiBrackets.txt for
// the bidirectional algorithm and the script itemizer, as constants the
// compiler can build its tables from.

import { generiertHinweis } from '../lib/CppTabelle.mjs';
import { klammerPaare } from '../lib/TextEigenschaften.mjs';

const ziel = 'ui/text/unicode/KlammerPaare.h';

const hex = (n) => `0x${n.toString(16).toUpperCase().padStart(4, '0')}`;

export async function erzeuge(generator) {
  const paare = await klammerPaare();
  const text =
    generiertHinweis(generator) +
    `#pragma once\n` +
    `// The bracket pairs of BidiBrackets.txt (Unicode 17.0): the opening and the\n` +
    `// closing bracket of each pair, in the file's order.\n\n` +
    `#include <cstddef>\n\n` +
    `namespace Zerant::Global::Text::Detail {\n\n` +
    `inline constexpr std::size_t kKlammerPaarAnzahl = ${paare.length};\n\n` +
    `inline constexpr char32_t kKlammerPaare[kKlammerPaarAnzahl][2] = {\n` +
    paare.map(([auf, zu]) => `    {${hex(auf)}, ${hex(zu)}},\n`).join('') +
    `};\n\n}\n`;
  return { [ziel]: text };
}
