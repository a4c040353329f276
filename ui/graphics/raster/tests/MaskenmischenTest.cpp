// The whole-mask blend of glyphs against the reference's row blend.
#include "ui/graphics/raster/Mischen.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

namespace Zerant::UI::Raster {
namespace {

TEST(Mischen, a_whole_mask_blends_as_its_rows_do)
{
    // Masks of every width 0..19 and 37 (one and more eight-pixel steps with
    // every remainder), over a surface with words left and right of the
    // rectangle that must stay, with and without a clip mask; over random
    // words, over a plain background and over rows plain each in a word of
    // their own (a vertical gradient), both with a few words already drawn:
    // text's usual cases, which a variant may take from tables made once it
    // has seen a row's background twice, hence three calls.
    const auto varianten = Mischen::Lauffaehig();
    const Mischen::Funktionen& referenz = *varianten[0];
    std::mt19937 zufall(22);
    const auto byte = [&] { return static_cast<std::uint8_t>(zufall()); };
    constexpr std::size_t kRand = 3, kHoehe = 5;
    std::vector<std::size_t> breiten(20);
    for (std::size_t i = 0; i < breiten.size(); ++i)
        breiten[i] = i;
    breiten.push_back(37);
    for (const std::size_t breite : breiten) {
        const std::size_t schritt = breite + 2 * kRand, maskenSchritt = breite + 1;
        std::vector<std::uint32_t> zufaellig(schritt * kHoehe), schlicht(schritt * kHoehe), zeilen(schritt * kHoehe);
        const auto hintergrund = static_cast<std::uint32_t>(zufall());
        for (std::size_t i = 0; i < zufaellig.size(); ++i) {
            zufaellig[i] = static_cast<std::uint32_t>(zufall());
            schlicht[i] = i % 7 == 4 ? zufaellig[i] : hintergrund;
            zeilen[i] = i % 7 == 4 ? zufaellig[i] : hintergrund + static_cast<std::uint32_t>(i / schritt) * 0x01010101u;
        }
        // Coverage as glyph edges have it: empty, full and partial bytes;
        // rows a few bytes apart, as in a mask cut at the clip, with
        // columns between them that must not show. The last row ends the
        // array, so no step may read past it.
        const std::size_t bytesSchritt = breite + 3;
        std::vector<std::uint8_t> bytes((kHoehe - 1) * bytesSchritt + breite), clip(maskenSchritt * kHoehe);
        for (std::size_t i = 0; i < bytes.size(); ++i)
            bytes[i] = i % bytesSchritt >= breite ? 255
                : zufall() % 3 == 0                ? 0
                : zufall() % 3 == 0                ? 255
                                                   : byte();
        for (auto& b : clip)
            b = zufall() % 4 == 0 ? 0 : byte();
        for (int runde = 0; runde < 12; ++runde) {
            const Farbwert farbe = Abtaster::Vormultipliziert({ runde % 4 < 2 ? std::uint8_t { 255 } : byte(), byte(), byte(), byte() });
            const std::uint8_t* maske = runde % 2 ? clip.data() : nullptr;
            const auto& grund = runde < 4 ? zufaellig : runde < 8 ? schlicht : zeilen;
            auto erwartet = grund;
            for (std::size_t r = 0; r < kHoehe; ++r)
                referenz.Bytes(erwartet.data() + r * schritt + kRand, breite, farbe, bytes.data() + r * bytesSchritt,
                    maske ? maske + r * maskenSchritt : nullptr);
            for (const auto* f : varianten) {
                std::vector<std::uint8_t> genau(bytes);
                for (int mal = 0; mal < 3; ++mal) {
                    auto ziel = grund;
                    f->Bytefeld(ziel.data() + kRand, static_cast<std::ptrdiff_t>(schritt), breite, kHoehe, farbe,
                        genau.data(), static_cast<std::ptrdiff_t>(bytesSchritt), maske,
                        static_cast<std::ptrdiff_t>(maskenSchritt));
                    ASSERT_EQ(ziel, erwartet) << f->Name << ", Breite " << breite << ", Runde " << runde << ", Mal " << mal;
                }
            }
        }
    }
}

}
}
