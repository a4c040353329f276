// ui/text/unicode/Script.h and .cpp: the Script enumeration of ScriptTable
// and the enumerators' names.

import { generiertHinweis } from '../lib/CppTabelle.mjs';
import { skriptNamen } from '../lib/TextEigenschaften.mjs';

export async function erzeuge(generator) {
  const namen = await skriptNamen();
  const header =
    generiertHinweis(generator) +
    `#pragma once\n` +
    `// The values of the Unicode 17.0 property Script (not Script_Extensions):\n` +
    `// Unknown, then the long names of all other scripts that have characters, in\n` +
    `// ordinal order.\n\n` +
    `#include <cstdint>\n#include <string_view>\n\n` +
    `namespace Zerant::Global::Text {\n\n` +
    `enum class Script : std::uint8_t {\n` +
    namen.map((n, i) => `    ${n} = ${i},\n`).join('') +
    `};\n\n` +
    `inline constexpr int kScriptAnzahl = ${namen.length};\n\n` +
    `// The enumerator's name; empty for a value outside the enumeration.\n` +
    `std::string_view ScriptName(Script script) noexcept;\n\n` +
    `}\n`;
  const quelle =
    generiertHinweis(generator) +
    `\n#include "ui/text/unicode/Script.h"\n\n` +
    `#include <cstddef>\n#include <iterator>\n\n` +
    `namespace Zerant::Global::Text {\n\n` +
    `std::string_view ScriptName(Script script) noexcept\n{\n` +
    `    static constexpr std::string_view kNamen[kScriptAnzahl] = {\n` +
    namen.map((n) => `        "${n}",\n`).join('') +
    `    };\n` +
    `    const auto index = static_cast<std::size_t>(script);\n` +
    `    return index < std::size(kNamen) ? kNamen[index] : std::string_view();\n}\n\n}\n`;
  return { 'ui/text/unicode/Script.h': header, 'ui/text/unicode/Script.cpp': quelle };
}
