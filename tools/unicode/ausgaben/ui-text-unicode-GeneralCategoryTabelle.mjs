// ui/text/unicode/GeneralCategoryTabelle.cpp: General_Category as a
// two-stage table for GeneralCategoryTable, which declares the function.

import { cppDatei, zweiStufenTabelle } from '../lib/CppTabelle.mjs';
import { allgemeineKategorien } from '../lib/TextEigenschaften.mjs';

export const ziel = 'ui/text/unicode/GeneralCategoryTabelle.cpp';

export async function erzeuge(generator) {
  return cppDatei({
    generator,
    beschreibung: 'General_Category in the numbering of Zerant::Global::Text::GeneralCategory.',
    namensraum: 'Zerant::Global::Text::GeneralCategoryTabelle',
    tabellen: [zweiStufenTabelle({ funktion: 'Kategorie', werte: await allgemeineKategorien(), typ: 'std::uint8_t' })],
  });
}
