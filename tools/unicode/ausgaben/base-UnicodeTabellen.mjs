// base/UnicodeTabellen.cpp: simple case mappings and White_Space for
// base/Unicode.cpp, which declares the functions defined here.

import { abbildungAlsDifferenz, bereiche } from '../lib/UnicodeDaten.mjs';
import { bereichsTabelle, cppDatei, zweiStufenTabelle } from '../lib/CppTabelle.mjs';

export const ziel = 'base/UnicodeTabellen.cpp';

export async function erzeuge(generator) {
  return cppDatei({
    generator,
    beschreibung: 'Simple upper and lower case mapping (as differences) and White_Space.',
    namensraum: 'Zerant::UnicodeTabellen',
    tabellen: [
      zweiStufenTabelle({ funktion: 'GrossDifferenz', werte: await abbildungAlsDifferenz('Simple_Case_Mapping/Uppercase') }),
      zweiStufenTabelle({ funktion: 'KleinDifferenz', werte: await abbildungAlsDifferenz('Simple_Case_Mapping/Lowercase') }),
      bereichsTabelle({ funktion: 'IstWhiteSpace', bereiche: await bereiche('Binary_Property/White_Space') }),
    ],
  });
}
