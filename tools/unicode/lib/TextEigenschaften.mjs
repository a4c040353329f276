// The properties of the Unicode tables, one value per code point in the
// numbering of the C++ enumerations (BidiClass, JoiningType, Script, the
// packed Indic category of ui/text; GeneralCategory of base/).

import { PAKET, aufzaehlung, bereiche, wertNamen } from './UnicodeDaten.mjs';

// [short name in C++, long name in the package], in enumeration order.
export const BIDI_KLASSEN = [
  ['L', 'Left_To_Right'], ['R', 'Right_To_Left'], ['AL', 'Arabic_Letter'], ['EN', 'European_Number'],
  ['ES', 'European_Separator'], ['ET', 'European_Terminator'], ['AN', 'Arabic_Number'],
  ['CS', 'Common_Separator'], ['NSM', 'Nonspacing_Mark'], ['BN', 'Boundary_Neutral'],
  ['B', 'Paragraph_Separator'], ['S', 'Segment_Separator'], ['WS', 'White_Space'], ['ON', 'Other_Neutral'],
  ['LRE', 'Left_To_Right_Embedding'], ['LRO', 'Left_To_Right_Override'], ['RLE', 'Right_To_Left_Embedding'],
  ['RLO', 'Right_To_Left_Override'], ['PDF', 'Pop_Directional_Format'], ['LRI', 'Left_To_Right_Isolate'],
  ['RLI', 'Right_To_Left_Isolate'], ['FSI', 'First_Strong_Isolate'], ['PDI', 'Pop_Directional_Isolate'],
];

export const ALLGEMEINE_KATEGORIEN = [
  ['Cn', 'Unassigned'], ['Lu', 'Uppercase_Letter'], ['Ll', 'Lowercase_Letter'], ['Lt', 'Titlecase_Letter'],
  ['Lm', 'Modifier_Letter'], ['Lo', 'Other_Letter'], ['Mn', 'Nonspacing_Mark'], ['Mc', 'Spacing_Mark'],
  ['Me', 'Enclosing_Mark'], ['Nd', 'Decimal_Number'], ['Nl', 'Letter_Number'], ['No', 'Other_Number'],
  ['Pc', 'Connector_Punctuation'], ['Pd', 'Dash_Punctuation'], ['Ps', 'Open_Punctuation'],
  ['Pe', 'Close_Punctuation'], ['Pi', 'Initial_Punctuation'], ['Pf', 'Final_Punctuation'],
  ['Po', 'Other_Punctuation'], ['Sm', 'Math_Symbol'], ['Sc', 'Currency_Symbol'], ['Sk', 'Modifier_Symbol'],
  ['So', 'Other_Symbol'], ['Zs', 'Space_Separator'], ['Zl', 'Line_Separator'], ['Zp', 'Paragraph_Separator'],
  ['Cc', 'Control'], ['Cf', 'Format'], ['Cs', 'Surrogate'], ['Co', 'Private_Use'],
];

const JOINING_TYPEN = ['Non_Joining', 'Right_Joining', 'Left_Joining', 'Dual_Joining', 'Join_Causing', 'Transparent'];

const SILBEN_KATEGORIEN = [
  'Other', 'Consonant', 'Consonant_Dead', 'Consonant_Placeholder', 'Consonant_Preceding_Repha',
  'Consonant_Succeeding_Repha', 'Consonant_Subjoined', 'Consonant_Medial', 'Consonant_Final',
  'Consonant_Head_Letter', 'Consonant_Initial_Postfixed', 'Consonant_With_Stacker', 'Consonant_Prefixed',
  'Consonant_Killer', 'Vowel', 'Vowel_Independent', 'Vowel_Dependent', 'Virama', 'Pure_Killer',
  'Invisible_Stacker', 'Nukta', 'Bindu', 'Visarga', 'Avagraha', 'Cantillation_Mark', 'Gemination_Mark',
  'Syllable_Modifier', 'Tone_Mark', 'Tone_Letter', 'Register_Shifter', 'Modifying_Letter', 'Number',
  'Number_Joiner', 'Brahmi_Joining_Number', 'Non_Joiner', 'Joiner',
];

const POSITIONS_KATEGORIEN = [
  'Not_Applicable', 'Left', 'Right', 'Top', 'Bottom', 'Left_And_Right', 'Top_And_Bottom', 'Top_And_Right',
  'Top_And_Left', 'Top_And_Left_And_Right', 'Bottom_And_Right', 'Bottom_And_Left',
  'Top_And_Bottom_And_Right', 'Overstruck', 'Visual_Order_Left', 'Top_And_Bottom_And_Left',
];

// Bidi_Class of Unicode 17.0; the package already gives unassigned code
// points their default classes.
export async function bidiKlassen() {
  return (await aufzaehlung('Bidi_Class', { namen: BIDI_KLASSEN.map(([, lang]) => lang), standard: 'Left_To_Right' }))
    .werte;
}

// Script names: Unknown first, then every other script with characters in
// ordinal order of the name.
export async function skriptNamen() {
  const namen = (await wertNamen('Script')).filter((n) => n !== 'Unknown' && n !== 'Katakana_Or_Hiragana');
  namen.sort((a, b) => (a < b ? -1 : a > b ? 1 : 0));
  return ['Unknown', ...namen];
}

export async function skripte() {
  return (await aufzaehlung('Script', { namen: await skriptNamen(), standard: 'Unknown' })).werte;
}

// Positional category × 64 + syllabic category; syllabic values outside the
// list (Reordering_Killer) count as Other.
export async function indischeKategorien() {
  const silbe = await aufzaehlung('Indic_Syllabic_Category', { namen: SILBEN_KATEGORIEN, standard: 'Other' });
  const position = await aufzaehlung('Indic_Positional_Category', {
    namen: POSITIONS_KATEGORIEN,
    standard: 'Not_Applicable',
  });
  return silbe.werte.map((s, c) => position.werte[c] * 64 + s);
}

// Joining_Type of Unicode 17.0, whose package lists every code point's value
// (U is the rest).
export async function joiningTypen() {
  return (await aufzaehlung('Joining_Type', { namen: JOINING_TYPEN, standard: 'Non_Joining' })).werte;
}

export async function allgemeineKategorien() {
  return (
    await aufzaehlung('General_Category', {
      namen: ALLGEMEINE_KATEGORIEN.map(([, lang]) => lang),
      standard: 'Unassigned',
    })
  ).werte;
}

// The opening and closing brackets of BidiBrackets.txt (Unicode 17.0), by
// the opening bracket: each with its Bidi_Paired_Bracket, which is its
// mirrored glyph.
export async function klammerPaare() {
  const spiegel = await spiegelPaare();
  const paare = [];
  for (const [erster, letzter] of await bereiche('Bidi_Paired_Bracket_Type/Open')) {
    for (let c = erster; c <= letzter; ++c) {
      const zu = spiegel.get(c);
      if (zu === undefined) throw new Error(`BidiBrackets: U+${c.toString(16)} ohne Gegenstück`);
      paare.push([c, zu]);
    }
  }
  if (paare.length !== 64) throw new Error(`BidiBrackets: ${paare.length} Paare statt 64`);
  return paare;
}

// Bidi_Mirroring_Glyph (Unicode 17.0) as a Map of code point to code point.
export async function spiegelPaare() {
  const map = (await import(`${PAKET}/Bidi_Mirroring_Glyph/index.mjs`)).default;
  return new Map([...map].map(([von, zu]) => [von, typeof zu === 'string' ? zu.codePointAt(0) : zu]));
}
