/*
 * Runs a table of key presses through BefehlFuer and compares the command each one gives. The
 * function is called directly with a key and its modifiers, so no control, window or focus takes
 * part. Rows with a command come first, then those that must give Keiner, which matter as much:
 * they keep a near miss from editing text.
 */
#include "ui/controls/text/Bearbeitungstasten.h"

#include <gtest/gtest.h>

namespace Zerant::UI {
namespace {

using B = Bearbeitungstasten::Befehl;

constexpr ModifierKeys kStrg = ModifierKeys::Control;
constexpr ModifierKeys kUmschalt = ModifierKeys::Shift;

TEST(Bearbeitungstasten, maps_control_and_shift_state_and_ignores_other_modifiers)
{
    // One row: the key, the modifiers held with it and the command expected.
    struct Fall {
        Key Taste;
        ModifierKeys Modifikatoren;
        B Erwartet;
    };
    // Shift can turn one command into another or into none: Control+Z undoes, with Shift it
    // redoes, while Control+Y with Shift is Keiner.
    const Fall faelle[] = {
        {Key::C, kStrg, B::Kopieren},
        {Key::Insert, kStrg, B::Kopieren},
        {Key::X, kStrg, B::Ausschneiden},
        {Key::Delete, kUmschalt, B::Ausschneiden},
        {Key::V, kStrg, B::Einfuegen},
        {Key::Insert, kUmschalt, B::Einfuegen},
        {Key::Z, kStrg, B::Rueckgaengig},
        {Key::Z, kStrg | kUmschalt, B::Wiederholen},
        {Key::Y, kStrg, B::Wiederholen},
        {Key::A, kStrg, B::AllesAuswaehlen},
        // Alt and the Windows key do not count; each control decides on them.
        {Key::C, kStrg | ModifierKeys::Alt, B::Kopieren},
        {Key::V, kStrg | ModifierKeys::Windows, B::Einfuegen},
        // The wrong Control or Shift state is no command.
        {Key::C, ModifierKeys::None, B::Keiner},
        {Key::C, kStrg | kUmschalt, B::Keiner},
        {Key::A, kStrg | kUmschalt, B::Keiner},
        {Key::Y, kStrg | kUmschalt, B::Keiner},
        {Key::Insert, ModifierKeys::None, B::Keiner},
        {Key::Insert, kStrg | kUmschalt, B::Keiner},
        {Key::Delete, ModifierKeys::None, B::Keiner},
        {Key::Delete, kStrg | kUmschalt, B::Keiner},
        {Key::Z, kUmschalt, B::Keiner},
        {Key::B, kStrg, B::Keiner},
    };
    // The message carries key and modifiers as numbers, which tells the rows apart on failure.
    for (const Fall& f : faelle)
        EXPECT_EQ(Bearbeitungstasten::BefehlFuer(f.Taste, f.Modifikatoren), f.Erwartet)
            << "key " << static_cast<int>(f.Taste) << ", modifiers " << static_cast<int>(f.Modifikatoren);
}

}
}
