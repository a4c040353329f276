// ui/text/unicode/PackedTables.h and .cpp: the packed run tables of
// BidiClassTable, JoiningTypeTable, IndicCategory and ScriptTable.

import { generiertHinweis } from '../lib/CppTabelle.mjs';
import { base64Literal, packeLaeufe } from '../lib/LaufTabelle.mjs';
import { bidiKlassen, indischeKategorien, joiningTypen, skripte } from '../lib/TextEigenschaften.mjs';

const hinweis = (generator) =>
  generiertHinweis(generator);

export async function erzeuge(generator) {
  const tabellen = [
    ['kBidiClass', 'Bidi_Class, Unicode 17.0', packeLaeufe('BidiClass', await bidiKlassen(), 1)],
    ['kJoiningType', 'Joining_Type, Unicode 17.0', packeLaeufe('JoiningType', await joiningTypen(), 1)],
    [
      'kIndicCategory',
      'Indic_Positional_Category × 64 + Indic_Syllabic_Category, Unicode 17.0',
      packeLaeufe('IndicCategory', await indischeKategorien(), 2),
    ],
    ['kScript', 'Script, Unicode 17.0', packeLaeufe('Script', await skripte(), 1)],
  ];
  const header =
    hinweis(generator) +
    `#pragma once\n` +
    `// The property tables in the packed run form: Base64 over a varint run\n` +
    `// count, the varint distances between run starts and one value per run (one\n` +
    `// byte, two bytes high byte first for the Indic category).\n\n` +
    `#include <string_view>\n\n` +
    `namespace Zerant::Global::Text::PackedTables {\n\n` +
    tabellen.map(([name]) => `extern const std::string_view ${name};\n`).join('') +
    `\n}\n`;
  const quelle =
    hinweis(generator) +
    `\n#include "ui/text/unicode/PackedTables.h"\n\n` +
    `namespace Zerant::Global::Text::PackedTables {\n\n` +
    tabellen
      .map(
        ([name, beschreibung, tabelle]) =>
          `// ${beschreibung}: ${tabelle.runs} runs, ${tabelle.bytes} bytes.\n` +
          `const std::string_view ${name} =\n${base64Literal(tabelle.base64)};\n`,
      )
      .join('\n') +
    `\n}\n`;
  return { 'ui/text/unicode/PackedTables.h': header, 'ui/text/unicode/PackedTables.cpp': quelle };
}
