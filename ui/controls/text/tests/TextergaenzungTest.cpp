/*
 * Checks the search behind text completion: one function finds the first item that starts with a
 * prefix, another the first whose whole text is equal, and a third turns an item into its text.
 * Both searches return an index or -1, look at no more items than the limit allows, and get each
 * item's text through a callback. The table tests pass a small local callback, so they depend on
 * the matching alone. The last test covers the real text function, including how it reports a
 * failing conversion through the application-wide exception event.
 */
#include "ui/controls/text/Textergaenzung.h"

#include "base/Exception.h"
#include "ui/core/Anwendung.h"
#include "ui/framework/styling/ContentControl.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace Zerant::UI::Test {
namespace {

// A plain text is its own text; an empty Objekt has none.
std::optional<std::string> Eigen(const Objekt& o)
{
    if (const std::string* s = o.Als<std::string>())
        return *s;
    return std::nullopt;
}

std::vector<Objekt> Liste(std::initializer_list<const char*> texte)
{
    std::vector<Objekt> aus;
    // A null pointer becomes an empty Objekt, which has no text but still takes up an index and
    // counts towards the limit.
    for (const char* t : texte)
        aus.push_back(t ? Objekt::Von(std::string(t)) : Objekt());
    return aus;
}

TEST(Textergaenzung, Suche_findet_das_erste_passende_unter_der_grenze)
{
    // Indexes for the table below: "Bernd" 0, the empty item 1, "anna" 2, "Anton" 3, "ÄRGER" 4,
    // "Straße" 5, the word with the dotless i 6, "Zoë" 7. So "anna" needs a limit of at least 3,
    // since a limit of 2 ends the search after index 1.
    const std::vector<Objekt> items
        = Liste({"Bernd", nullptr, "anna", "Anton", "ÄRGER", "Straße", "\xC4\xB1kon", "Zoë"});
    struct Fall {
        const char* Prefix;
        bool GrossKlein;
        std::int32_t Grenze;
        std::int32_t Erwartet;
    };
    for (const Fall f : {
             Fall{"", false, 100, -1},          // an empty prefix finds nothing
             {"", true, 100, -1},
             {"AN", false, 100, 2},             // case folded: "anna" comes first
             {"An", true, 100, 3},              // case counts: only "Anton"
             {"an", true, 100, 2},
             {"ANT", true, 100, -1},
             {"ä", false, 100, 4},              // beyond ASCII
             {"Ä", true, 100, 4},
             {"STRASSE", false, 100, -1},       // simple folding: ß stays one letter
             {"STRAß", false, 100, 5},
             {"ik", false, 100, 6},             // a dotless i capitalises to I, one byte shorter
             {"ik", true, 100, -1},
             {"zoë", false, 100, 7},
             {"zoe", false, 100, -1},
             {"anna", false, 3, 2},             // the limit counts items, the empty one too
             {"anna", false, 2, -1},
             {"Anton", false, 3, -1},
             {"Bernd", false, 0, -1},
             {"Bernd", false, -5, -1},
             {"Berndt", false, 100, -1},        // a prefix longer than the text
             {"Zoë", true, 1'000'000, 7},
         }) {
        SCOPED_TRACE(std::string(f.Prefix) + (f.GrossKlein ? " mit Groß/Klein" : " ohne") + " Grenze "
            + std::to_string(f.Grenze));
        EXPECT_EQ(Textergaenzung::Suche(items, f.Prefix, f.GrossKlein, f.Grenze, Eigen), f.Erwartet);
    }
}

TEST(Textergaenzung, SucheGleich_zaehlt_gross_und_klein)
{
    const std::vector<Objekt> items = Liste({nullptr, "Anna", "anna", "Anna"});
    struct Fall {
        const char* Text;
        std::int32_t Grenze;
        std::int32_t Erwartet;
    };
    // Index 0 has no text, so even the empty text does not match it. "Anna" stands at 1 and 3 and
    // the first one wins; "Ann" fails because the whole text must be equal.
    for (const Fall f : {Fall{"anna", 100, 2}, {"Anna", 100, 1}, {"ANNA", 100, -1}, {"Ann", 100, -1},
             {"anna", 2, -1}, {"", 100, -1}}) {
        SCOPED_TRACE(f.Text);
        EXPECT_EQ(Textergaenzung::SucheGleich(items, f.Text, f.Grenze, Eigen), f.Erwartet);
    }
    // An item whose text is the empty string equals the empty text; one without text never.
    EXPECT_EQ(Textergaenzung::SucheGleich(Liste({nullptr, ""}), "", 100, Eigen), 1);

    // The prefix is empty, which alone would give -1, so this also shows that the missing callback
    // is reported before that shortcut.
    EXPECT_THROW(Textergaenzung::Suche(items, "", false, 1, nullptr), ArgumentNullException);
    EXPECT_THROW(Textergaenzung::SucheGleich(items, "a", 1, nullptr), ArgumentNullException);
}

// An item whose conversion to text fails, to drive TextVon into its error path.
struct Widerspenstig {
    std::string ToString() const { throw InvalidOperationException("kein Text"); }
};

TEST(Textergaenzung, TextVon_nimmt_den_inhalt_und_meldet_fehler)
{
    EXPECT_EQ(Textergaenzung::TextVon(Objekt()), std::nullopt);
    EXPECT_EQ(Textergaenzung::TextVon(Objekt::Von(std::string("Post"))), "Post");
    EXPECT_EQ(Textergaenzung::TextVon(Objekt::Von(std::int32_t{42})), "42");

    auto control = Neu<ContentControl>();
    control->SetContent(Objekt::Von(2.5));
    // The number is written with a decimal comma.
    EXPECT_EQ(Textergaenzung::TextVon(Objekt(control)), "2,5");
    control->SetContent(Objekt());
    EXPECT_EQ(Textergaenzung::TextVon(Objekt(control)), std::nullopt) << "the content, not the control";

    // The combo box passes TextVon itself: content controls match by their content.
    control->SetContent(Objekt::Von(std::string("Entwürfe")));
    const std::vector<Objekt> items{Objekt(control)};
    EXPECT_EQ(Textergaenzung::Suche(items, "ENTW", false, 100'000, &Textergaenzung::TextVon), 0);

    const Objekt boese = Objekt::Von(Widerspenstig{});
    int gemeldet = 0;
    // The handler captures this by reference, so changing it between the two calls switches the
    // same handler from accepting the exception to declining it.
    bool nehmen = true;
    const EreignisToken token = Anwendung::UnhandledException().Add([&](UnbehandelteAusnahmeEventArgs& a) {
        ++gemeldet;
        a.SetHandled(nehmen);
    });
    // Accepted by the handler, the failure counts as an item without text; declined, as in the
    // second call, the exception reaches the caller. Both calls are reported, hence the count of
    // 2.
    EXPECT_EQ(Textergaenzung::TextVon(boese), std::nullopt);
    nehmen = false;
    EXPECT_THROW(Textergaenzung::TextVon(boese), InvalidOperationException);
    Anwendung::UnhandledException().Remove(token);
    EXPECT_EQ(gemeldet, 2);
}

}
}
