/*
 * Tests the automation data an element carries, the process-wide count of active accessibility
 * trees, and the exception for disabled elements. Setters on the data store the value and then
 * notify the handlers. The count is shared by the tests, so a test that raises it lowers it again;
 * a count left raised would break the zero checks here.
 */
#include "ui/accessibility/AutomationBeobachtung.h"
#include "ui/accessibility/AutomationDaten.h"
#include "ui/core/Anwendung.h"
#include "ui/framework/tree/UIElement.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <thread>
#include <vector>

namespace Zerant::UI {
namespace {

class Element : public UIElement {
    ZERANT_TYP(Element, UIElement)
};

TEST(AutomationDaten, only_real_changes_raise_and_failures_reach_the_setter)
{
    auto e = Neu<Element>();
    AutomationDaten& d = e->Automation();
    int laeufe = 0;
    d.AddGeaendert([&](AutomationDaten&) { ++laeufe; });
    // Both calls write the value already held, so no handler may run.
    d.SetRolle(AutomationRolle::Keine);
    d.SetName("");
    EXPECT_EQ(laeufe, 0);
    d.SetRolle(AutomationRolle::Gruppe);
    d.SetName("Posteingang");
    EXPECT_EQ(laeufe, 2);
    EXPECT_THROW(d.SetLiveSetting(static_cast<AutomationLiveSetting>(3)), ArgumentOutOfRangeException);
    d.SetLiveSetting(AutomationLiveSetting::Assertive);
    EXPECT_EQ(d.LiveSetting(), AutomationLiveSetting::Assertive);

    // A failing handler: the others still run, the value stays, the caller sees it.
    d.AddGeaendert([](AutomationDaten&) { throw std::runtime_error("kaputt"); });
    d.AddGeaendert([&](AutomationDaten&) { ++laeufe; });
    EXPECT_THROW(d.SetHelpText("Hilfe"), std::runtime_error);
    EXPECT_EQ(d.HelpText(), "Hilfe");
    // 3 from the accepted role, name and live setting (the refused one doesn't count), then 2 from
    // the counting handlers on either side of the failing one.
    EXPECT_EQ(laeufe, 5);
}

TEST(AutomationBeobachtung, unbalanced_deactivation_is_reported_and_count_stays_at_zero)
{
    std::string gemeldet;
    // The event hands over an exception pointer; rethrowing it gives access to its type and text.
    const auto token = Anwendung::UnhandledException().Add([&](UnbehandelteAusnahmeEventArgs& a) {
        try {
            std::rethrow_exception(a.Exception());
        } catch (const InvalidOperationException& e) {
            gemeldet = e.what();
        }
    });
    AutomationBeobachtung::Zaehle(-1);
    EXPECT_EQ(AutomationBeobachtung::Aktive(), 0);
    EXPECT_EQ(gemeldet, "Ein Barrierebaum wurde abgemeldet, der nicht angemeldet war.");
    // The handler captures the local gemeldet by reference and must be gone before the test
    // returns.
    Anwendung::UnhandledException().Remove(token);
    // An active count and an element outside any window: no effect beyond the value.
    AutomationBeobachtung::Zaehle(1);
    auto e = Neu<Element>();
    e->Automation().SetName("x");
    AutomationBeobachtung::Zaehle(-1);
    EXPECT_EQ(AutomationBeobachtung::Aktive(), 0);
}

TEST(AutomationBeobachtung, counts_from_many_threads)
{
    std::vector<std::thread> faeden;
    for (int t = 0; t < 8; ++t) {
        faeden.emplace_back([] {
            for (int i = 0; i < 1000; ++i) {
                // 1 and -1 balance, so 16000 calls from eight threads must end at 0; a lost update
                // would show here.
                AutomationBeobachtung::Zaehle(1);
                AutomationBeobachtung::Zaehle(-1);
            }
        });
    }
    for (auto& f : faeden)
        f.join();
    EXPECT_EQ(AutomationBeobachtung::Aktive(), 0);
}

TEST(ElementNotEnabledException, disabled_element_names_the_action)
{
    auto e = Neu<Element>();
    EXPECT_NO_THROW(ElementNotEnabledException::WennInaktiv(e.get(), "Umschalten"));
    e->SetIsEnabled(false);
    try {
        ElementNotEnabledException::WennInaktiv(e.get(), "Umschalten");
        FAIL();
    } catch (const InvalidOperationException& x) {
        EXPECT_STREQ(x.what(), "Umschalten ist nicht möglich: Das Element ist nicht aktiv.");
    }
    EXPECT_THROW(ElementNotEnabledException::WennInaktiv(nullptr, "x"), ArgumentNullException);
}

}
}
