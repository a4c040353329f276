// base/UnicodeTabellen.h and .cpp: simple case mappings, White_Space and
// General_Category, read by base/Unicode.cpp and base/GeneralCategoryTable.cpp.

import { abbildungAlsDifferenz, bereiche } from '../lib/UnicodeDaten.mjs';
import { bereichsTabelle, cppPaar, zweiStufenTabelle } from '../lib/CppTabelle.mjs';
import { allgemeineKategorien } from '../lib/TextEigenschaften.mjs';

export async function erzeuge(generator) {
  return cppPaar({
    generator,
    beschreibung: [
      'The Unicode 17.0 properties that base/ needs: simple upper and lower case',
      'mapping (as differences to the code point), White_Space, and General_Category',
      'in the numbering of Zerant::GeneralCategory.',
    ],
    header: 'base/UnicodeTabellen.h',
    namensraum: 'Zerant::UnicodeTabellen',
    tabellen: [
      zweiStufenTabelle({ funktion: 'GrossDifferenz', werte: await abbildungAlsDifferenz('Simple_Case_Mapping/Uppercase') }),
      zweiStufenTabelle({ funktion: 'KleinDifferenz', werte: await abbildungAlsDifferenz('Simple_Case_Mapping/Lowercase') }),
      bereichsTabelle({ funktion: 'IstWhiteSpace', bereiche: await bereiche('Binary_Property/White_Space') }),
      zweiStufenTabelle({ funktion: 'AllgemeineKategorie', werte: await allgemeineKategorien(), typ: 'std::uint8_t' }),
    ],
  });
}
