#include "ui/controls/text/Hyperlink.h"
#include "ui/controls/text/TextBlock.h"
#include "ui/framework/layout/Border.h"
#include "testsupport/Testbefehl.h"

#include <gtest/gtest.h>

namespace Zerant::UI::Test {
namespace {

std::shared_ptr<const Zerant::Uri> Adresse(const char* text)
{
    return std::make_shared<const Zerant::Uri>(text);
}

// Records what an activation reached, in order.
struct Protokoll {
    std::vector<std::string> Schritte;
    std::vector<std::string> Geoeffnet;
};

// A command whose runs go into the record.
std::shared_ptr<Zerant::Test::Testbefehl> Befehl(Protokoll& p)
{
    auto befehl = std::make_shared<Zerant::Test::Testbefehl>();
    befehl->BeimAusfuehren = [&p](const Objekt&) { p.Schritte.push_back("Befehl"); };
    return befehl;
}

// A link inside a TextBlock inside a Border, with every listener recording.
struct Aufbau {
    Protokoll P;
    std::shared_ptr<Border> Rahmen = Neu<Border>();
    std::shared_ptr<TextBlock> Block = Neu<TextBlock>();
    InlineCollection Inlines{*Block};
    std::shared_ptr<Hyperlink> Link = Neu<Hyperlink>();
    EreignisToken Token = 0;

    Aufbau()
    {
        Rahmen->SetChild(Block);
        Inlines.Add(Link);
        Link->AddRequestNavigate([this](Hyperlink&, RequestNavigateEventArgs& e) {
            P.Schritte.push_back("Navigieren " + e.Uri()->Text());
        });
        Rahmen->AddHandler(Hyperlink::RequestNavigateEvent(), [this](UIElement& sender, RequestNavigateEventArgs& e) {
            EXPECT_EQ(&sender, Rahmen.get());
            EXPECT_EQ(e.Source(), Block.get());
            EXPECT_EQ(e.Verweis(), Link.get());
            P.Schritte.push_back("Navigieren im Baum");
        });
        Link->AddClick([this](Hyperlink&, RoutedEventArgs&) { P.Schritte.push_back("Click"); });
        Anwendung::SetLinkOeffner([this](const std::string& a) {
            P.Schritte.push_back("Oeffner");
            P.Geoeffnet.push_back(a);
        });
    }
    ~Aufbau() { Anwendung::SetLinkOeffner(nullptr); }
};

// Marks every report handled (or not) and keeps its text.
struct Meldungen {
    std::vector<std::string> Texte;
    bool Nehmen;
    EreignisToken Token;
    explicit Meldungen(bool nehmen) : Nehmen(nehmen)
    {
        Token = Anwendung::UnhandledException().Add([this](UnbehandelteAusnahmeEventArgs& a) {
            try {
                std::rethrow_exception(a.Exception());
            } catch (const std::exception& e) {
                Texte.push_back(e.what());
            }
            a.SetHandled(Nehmen);
        });
    }
    ~Meldungen() { Anwendung::UnhandledException().Remove(Token); }
};

TEST(Hyperlink, activation_order_and_the_scheme_filter)
{
    struct Fall {
        const char* Adresse;
        bool Geoeffnet;
    };
    for (const Fall f : {Fall{"http://example.org/", true}, {"HTTPS://example.org/a", true},
             {"mailto:jemand@example.org", true}, {"file:///etc/passwd", false}, {"ftp://example.org/", false},
             {"javascript:alert(1)", false}, {"seite.html", false}, {"//example.org/x", false}}) {
        Aufbau a;
        auto befehl = Befehl(a.P);
        a.Link->SetCommand(befehl);
        a.Link->SetNavigateUri(Adresse(f.Adresse));
        a.Link->Loese();
        std::vector<std::string> erwartet = {std::string("Navigieren ") + f.Adresse, "Navigieren im Baum"};
        if (f.Geoeffnet)
            erwartet.push_back("Oeffner");
        erwartet.push_back("Click");
        erwartet.push_back("Befehl");
        EXPECT_EQ(a.P.Schritte, erwartet) << f.Adresse;
    }
    // The opener gets the address with its ASCII host.
    Aufbau a;
    a.Link->SetNavigateUri(Adresse("http://bücher.example/ä"));
    a.Link->Loese();
    EXPECT_EQ(a.P.Geoeffnet, (std::vector<std::string>{"http://xn--bcher-kva.example/%C3%A4"}));
}

TEST(Hyperlink, a_handled_navigation_is_not_opened)
{
    Aufbau a;
    a.Link->SetNavigateUri(Adresse("https://example.org/"));
    a.Link->AddRequestNavigate([](Hyperlink&, RequestNavigateEventArgs& e) { e.SetHandled(true); });
    a.Link->Loese();
    EXPECT_TRUE(a.P.Geoeffnet.empty());
    EXPECT_EQ(a.P.Schritte.back(), "Click");
}

TEST(Hyperlink, disabled_or_not_executable_links_ignore_activation)
{
    Aufbau a;
    a.Link->SetIsEnabled(false);
    a.Link->Loese();
    EXPECT_TRUE(a.P.Schritte.empty());
    a.Link->SetIsEnabled(true);
    auto befehl = Befehl(a.P);
    befehl->Kann = false;
    a.Link->SetCommand(befehl);
    EXPECT_FALSE(a.Link->Wirksam());
    a.Link->Loese();
    EXPECT_TRUE(a.P.Schritte.empty());

    // The command's notification brings it back.
    befehl->Kann = true;
    a.Block->Measure(10, 10);
    befehl->CanExecuteChanged().Raise();
    EXPECT_TRUE(a.Link->Wirksam());
    a.Link->Loese();
    EXPECT_EQ(a.P.Schritte, (std::vector<std::string>{"Click", "Befehl"}));
    // A new command replaces the observer of the old one.
    a.Link->SetCommand(nullptr);
    EXPECT_EQ(befehl->CanExecuteChanged().Count(), 0u);
}

TEST(Hyperlink, the_command_observer_does_not_keep_the_link_alive)
{
    Protokoll p;
    auto befehl = Befehl(p);
    std::weak_ptr<Hyperlink> schwach;
    {
        auto link = Neu<Hyperlink>();
        link->SetCommand(befehl);
        schwach = link;
        EXPECT_EQ(befehl->CanExecuteChanged().Count(), 1u);
    }
    EXPECT_TRUE(schwach.expired());
    befehl->CanExecuteChanged().Raise();
    EXPECT_EQ(befehl->CanExecuteChanged().Count(), 0u);

    // A can-execute failure the application takes disables the link.
    Meldungen m(true);
    auto link = Neu<Hyperlink>();
    befehl->WirftBeimPruefen = true;
    link->SetCommand(befehl);
    EXPECT_FALSE(link->Wirksam());
    EXPECT_EQ(m.Texte, (std::vector<std::string>{"Pruefen geht nicht"}));
}

TEST(Hyperlink, reentrant_activation_stops_at_16)
{
    Meldungen m(false);
    Aufbau a;
    int klicks = 0;
    auto befehl = Befehl(a.P);
    a.Link->SetCommand(befehl);
    a.Link->AddClick([&](Hyperlink& l, RoutedEventArgs&) {
        ++klicks;
        l.Loese();
    });
    a.Link->Loese();
    EXPECT_EQ(klicks, 16);
    // Every one of the 16 ran its command after the nested ones.
    EXPECT_EQ(std::count(a.P.Schritte.begin(), a.P.Schritte.end(), "Befehl"), 16);
    EXPECT_EQ(m.Texte, (std::vector<std::string>{"Ein Handler löst den Hyperlink immer wieder aus (mehr als 16 Stufen); "
                                                 "das weitere Auslösen entfällt."}));
}

TEST(Hyperlink, handler_failures_are_offered_and_the_first_not_taken_is_thrown)
{
    for (const bool nehmen : {false, true}) {
        Meldungen m(nehmen);
        Aufbau a;
        auto befehl = Befehl(a.P);
        a.Link->SetCommand(befehl);
        a.Link->SetNavigateUri(Adresse("https://example.org/"));
        a.Link->AddRequestNavigate([](Hyperlink&, RequestNavigateEventArgs&) { throw IOException("erster"); });
        a.Link->AddClick([](Hyperlink&, RoutedEventArgs&) { throw FormatException("zweiter"); });
        if (nehmen) {
            EXPECT_NO_THROW(a.Link->Loese());
        } else {
            EXPECT_THROW(a.Link->Loese(), IOException);
        }
        // Everything after the failures still ran.
        EXPECT_EQ(a.P.Schritte, (std::vector<std::string>{"Navigieren https://example.org/", "Navigieren im Baum",
                                    "Oeffner", "Click", "Befehl"}));
        EXPECT_EQ(m.Texte, (std::vector<std::string>{"erster", "zweiter"}));
        // The depth is back: a later activation runs again.
        a.P.Schritte.clear();
        a.Link->SetNavigateUri(nullptr);
        if (nehmen)
            a.Link->Loese();
        else
            EXPECT_THROW(a.Link->Loese(), FormatException);
        EXPECT_EQ(a.P.Schritte.back(), "Befehl");
    }
}

TEST(Hyperlink, a_handler_may_take_the_link_out_of_its_text_block)
{
    auto block = Neu<TextBlock>();
    InlineCollection inlines(*block);
    inlines.Add(Neu<Hyperlink>());
    auto* link = static_cast<Hyperlink*>(inlines[0].get());
    int klicks = 0;
    link->AddClick([&](Hyperlink&, RoutedEventArgs&) { inlines.RemoveAt(0); });
    link->AddClick([&](Hyperlink& l, RoutedEventArgs&) {
        ++klicks;
        EXPECT_EQ(l.Parent(), nullptr);
    });
    link->Loese();
    EXPECT_EQ(klicks, 1);
}

TEST(Hyperlink, target_address_shows_the_real_host)
{
    struct Fall {
        const char* Adresse;
        const char* Text;
    };
    for (const Fall f : {
             Fall{"https://bank.example@evil.example/", "Host evil.example: https://bank.example@evil.example/"},
             {"https://nutzer:geheim@bücher.example/", "Host xn--bcher-kva.example: https://nutzer:geheim@xn--bcher-kva.example/"},
             {"http://x@[::1]:8080/", "Host [::1]: http://x@[::1]:8080/"},
             {"https://bücher.example/", "https://xn--bcher-kva.example/"},
             {"http://a@ex%20ample/", "http://a@ex%20ample/"},
             {"mailto:jemand@example.org", "mailto:jemand@example.org"},
         }) {
        auto link = Neu<Hyperlink>();
        link->SetNavigateUri(Adresse(f.Adresse));
        EXPECT_EQ(link->Zieladresse(), f.Text) << f.Adresse;
    }
    EXPECT_EQ(Neu<Hyperlink>()->Zieladresse(), "");
    EXPECT_THROW(RequestNavigateEventArgs(&Hyperlink::RequestNavigateEvent(), nullptr), ArgumentNullException);
}

}
}
