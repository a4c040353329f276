/*
 * Checks how unhandled exceptions are reported to the application and how the reading direction
 * follows from a language tag. Handlers and the report count are static and outlive a test, so the
 * first test compares counts with an earlier reading and removes its handlers again. The language
 * tests start with bare tags and end with the locale environment, which decides the flow
 * direction.
 */
#include "TestBaum.h"
#include "testsupport/Umgebung.h"

#include <cstdlib>

namespace Zerant::UI::Test {
namespace {

TEST(Anwendung, melde_counts_and_returns_what_the_handlers_decided)
{
    const auto e = std::make_exception_ptr(std::runtime_error("x"));
    const std::int32_t vorher = Anwendung::Meldungen();
    EXPECT_FALSE(Anwendung::Melde(e));
    EXPECT_EQ(Anwendung::Meldungen(), vorher + 1);

    std::vector<bool> gesehen;
    auto t1 = Anwendung::UnhandledException().Add([](UnbehandelteAusnahmeEventArgs& a) { a.SetHandled(true); });
    auto t2 = Anwendung::UnhandledException().Add([&](UnbehandelteAusnahmeEventArgs& a) {
        gesehen.push_back(a.Handled());
        EXPECT_EQ(a.Exception(), e);
    });
    EXPECT_TRUE(Anwendung::Melde(e));
    // Handlers run in the order they were added and share one args object, so the second already
    // sees Handled as true.
    EXPECT_EQ(gesehen, std::vector<bool>{true});
    Anwendung::UnhandledException().Remove(t1);
    EXPECT_FALSE(Anwendung::Melde(e));
    Anwendung::UnhandledException().Remove(t2);

    auto t3 = Anwendung::UnhandledException().Add([](UnbehandelteAusnahmeEventArgs&) { throw std::logic_error("h"); });
    EXPECT_THROW(Anwendung::Melde(e), std::logic_error);
    Anwendung::UnhandledException().Remove(t3);
    // Melde was called four times; the call whose handler threw counts as well.
    EXPECT_EQ(Anwendung::Meldungen(), vorher + 4);
}

TEST(Anwendung, melde_ausnahme_reports_once_per_scope)
{
    Meldefaenger faenger;
    const auto e = std::make_exception_ptr(std::runtime_error("grenze"));
    SignalArgs::Bereich bereich;
    EXPECT_FALSE(Anwendung::MeldeAusnahme(e));
    EXPECT_FALSE(Anwendung::MeldeAusnahme(e));
    EXPECT_EQ(faenger.gemeldet.size(), 1u);
    EXPECT_EQ(SignalArgs::Verschachtelung(), 1);
    try {
        Anwendung::MeldeAusnahme(nullptr);
        ADD_FAILURE();
    } catch (const ArgumentNullException& ex) {
        EXPECT_EQ(ex.ParamName(), "ausnahme");
    }
}

TEST(Anwendung, direction_of_languages)
{
    struct Fall {
        std::string kultur;
        bool rechtsNachLinks;
    };
    // A script subtag overrules the language: az-Arab is right to left, ar-Latn is not. Length
    // matters too: "ar-" plus 82 characters makes 85 and is still recognised, 86 gives false.
    const Fall faelle[] = {{"he-IL", true}, {"IW", true}, {"ur_PK", true}, {"syr", true}, {"az-Arab", true},
        {"az-Arab-IR", true}, {"ks-Arab-IN", true}, {"ar-Latn", false}, {"ks-Deva-IN", false}, {"en-US", false},
        {"de-DE", false}, {"", false}, {"ar-" + std::string(82, 'x'), true}, {"ar-" + std::string(83, 'x'), false},
        {"ar--", true}};
    for (const Fall& f : faelle) {
        SCOPED_TRACE(f.kultur);
        EXPECT_EQ(Anwendung::RichtungDerSprache(f.kultur), f.rechtsNachLinks);
    }
}

TEST(Anwendung, flow_direction_follows_the_ui_language)
{
    Zerant::Test::GesetzteUmgebung umgebung("LC_ALL", "he_IL.UTF-8");
    EXPECT_EQ(Anwendung::UiKultur(), "he-IL");
    EXPECT_EQ(Anwendung::WirksameFlowDirection(), FlowDirection::RightToLeft);
    // The encoding and the modifier after the region must not disturb the lookup.
    umgebung.Setze("LC_ALL", "de_DE.UTF-8@euro");
    EXPECT_EQ(Anwendung::WirksameFlowDirection(), FlowDirection::LeftToRight);
    umgebung.Setze("LC_ALL", "C");
    EXPECT_EQ(Anwendung::UiKultur(), "");
}

}
}
