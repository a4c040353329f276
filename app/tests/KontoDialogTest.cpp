// The account dialog without real servers: its checks before a test, the
// certificate decision against the fields as they stand, and a test that a
// second start leaves alone and closing the dialog ends.
#include "app/KontoDialog.h"
#include "app/tests/Sendenumgebung.h"

#include "base/Utf.h"
#include "testsupport/Befehl.h"
#include "mail/net/MailException.h"
#include "ui/controls/basic/Button.h"
#include "ui/controls/basic/ToggleButton.h"
#include "ui/controls/text/PasswordBox.h"
#include "ui/controls/text/TextBox.h"

#include <cstdio>

namespace Zerant::Mail::Client::Test {
namespace {

using Global::Mail::ZertifikatAbgelehnt;

// Runs openssl and takes the DER certificate from its standard output; the private key goes to
// /dev/null because no test needs it. The name becomes part of a shell command and has to be a
// plain host name. Each call makes a new key, so two calls for one host give different
// certificates.
std::vector<std::uint8_t> SelbstAusgestellt(const std::string& name)
{
    const std::string befehl = "openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes "
                               "-keyout /dev/null -days 1 -outform DER -subj /CN="
        + name + " 2>/dev/null";
    const std::string der = Zerant::Test::FuehreAus(befehl).Ausgabe;
    return std::vector<std::uint8_t>(der.begin(), der.end());
}

ZertifikatAbgelehnt Abgelehnt(const std::string& host, std::int32_t port)
{
    Global::Mail::MailServer server;
    server.Host = host;
    server.Port = port;
    return ZertifikatAbgelehnt(server, Global::Mail::Zertifikat(SelbstAusgestellt(host)),
        Global::Mail::Zertifikatprobleme::Kette);
}

class Kontodialog : public Umgebung {
protected:
    // Fills the fields so that the checks pass and a test has to change just what it is about. The
    // ports keep the dialog's defaults, and the certificate cases rely on these being 993 and 587.
    std::shared_ptr<KontoDialog> Neu()
    {
        auto d = UI::Neu<KontoDialog>([](const std::string& a) { return "/tmp/" + a + ".pst"; });
        d->Adresse().SetText("anna@example.org");
        d->KennwortFeld().SetPassword(u"geheim");
        d->ImapHost().SetText("imap.example.org");
        d->SmtpHost().SetText("smtp.example.org");
        return d;
    }
};

TEST_F(Kontodialog, ports_must_be_digits_between_1_and_65535)
{
    struct Fall {
        const char* imap;
        const char* smtp;
        const char* meldung;
    };
    const char* zahlen = "Die Ports müssen Zahlen sein.";
    const char* bereich = "Die Ports müssen zwischen 1 und 65535 liegen.";
    // Blanks, signs, letters and an empty field are "no number"; digits outside 1 to 65535 are
    // "out of range". The number with 23 digits fits no integer type, yet it has to give the range
    // message, not the other one.
    const Fall faelle[] = {
        { " 993", "587", zahlen },
        { "993", "+587", zahlen },
        { "-1", "587", zahlen },
        { "99a", "587", zahlen },
        { "", "587", zahlen },
        { "0", "587", bereich },
        { "993", "65536", bereich },
        { "99999999999999999999999", "587", bereich },
    };
    for (const Fall& f : faelle) {
        SCOPED_TRACE(std::string(f.imap) + " / " + f.smtp);
        auto d = Neu();
        d->ImapPort().SetText(f.imap);
        d->SmtpPort().SetText(f.smtp);
        std::optional<bool> ergebnis;
        Starte(d->PruefeAsync(), ergebnis);
        // The result is there right after the start: a failed check ends with false before any
        // server is contacted, and no settings are left behind.
        EXPECT_EQ(ergebnis, false);
        EXPECT_EQ(d->Status(), f.meldung);
        EXPECT_FALSE(d->Einstellung());
    }
    auto ohne = Neu();
    ohne->KennwortFeld().SetPassword(u"");
    std::optional<bool> ergebnis;
    Starte(ohne->PruefeAsync(), ergebnis);
    EXPECT_EQ(ohne->Status(), "Bitte Adresse und Kennwort eingeben.");
}

TEST_F(Kontodialog, an_accepted_certificate_is_pinned_only_to_the_server_it_names)
{
    struct Fall {
        const char* name;
        std::string host;
        std::int32_t port;
        bool imap;
        bool smtp;
    };
    // Host and port must both match the same server, and case in the host does not count:
    // "SMTP.example.org" fits the field "smtp.example.org". The last case mixes the host of one
    // server with the port of the other and must pin nothing.
    const Fall faelle[] = {
        { "SMTP", "SMTP.example.org", 587, false, true },
        { "IMAP", "imap.example.org", 993, true, false },
        // The fields changed since the test: neither server matches any more.
        { "keiner", "alt.example.org", 993, false, false },
        { "SMTP-Host, IMAP-Port", "smtp.example.org", 993, false, false },
    };
    for (const Fall& f : faelle) {
        SCOPED_TRACE(f.name);
        auto d = Neu();
        const auto abgelehnt = Abgelehnt(f.host, f.port);
        // Puts the rejected certificate up for decision and shows the button. Nothing is pinned
        // until NimmZertifikatAn, which hides the button again even if no server matched.
        d->Warte(abgelehnt);
        EXPECT_EQ(d->Annehmen().Visibility(), UI::Visibility::Visible);
        d->NimmZertifikatAn();
        EXPECT_EQ(d->Annehmen().Visibility(), UI::Visibility::Collapsed);
        EXPECT_EQ(d->ImapFingerabdruck().has_value(), f.imap);
        EXPECT_EQ(d->SmtpFingerabdruck().has_value(), f.smtp);
        if (f.imap || f.smtp) {
            EXPECT_EQ(d->Status(), "Zertifikat von " + f.host + " angenommen.");
            EXPECT_EQ(f.imap ? *d->ImapFingerabdruck() : *d->SmtpFingerabdruck(), abgelehnt.Fingerabdruck());
            // A changed host forgets the decision for that server.
            (f.imap ? d->ImapHost() : d->SmtpHost()).SetText("anderer.example.org");
            EXPECT_FALSE(d->ImapFingerabdruck());
            EXPECT_FALSE(d->SmtpFingerabdruck());
        }
    }
    EXPECT_EQ(KontoDialog::Lesbar("0aFf12"), "0A:FF:12");
}

TEST_F(Kontodialog, a_second_start_is_ignored_and_closing_ends_the_test)
{
    // A server that takes the connection and never answers the handshake.
    const Stummserver stumm;
    auto d = Neu();
    d->ImapHost().SetText("127.0.0.1");
    d->ImapPort().SetText(std::to_string(stumm.Port()));
    Zeige(d);
    std::optional<bool> erster;
    Starte(d->PruefeAsync(), erster);
    EXPECT_EQ(d->Status(), "Verbinde …");
    EXPECT_TRUE(d->Prueft());
    std::optional<bool> zweiter;
    Starte(d->PruefeAsync(), zweiter);
    // The second start ends at once with false while the first is still waiting, so its result
    // stays unset and the running test is not disturbed.
    EXPECT_EQ(zweiter, false);
    EXPECT_FALSE(erster);

    const auto anfang = std::chrono::steady_clock::now();
    EXPECT_TRUE(d->Close());
    bool abgebrochen = false;
    // The first flow ends with an exception, which comes out of the wait, not with a value. The
    // time limit shows that closing ended it and not some network timeout.
    try {
        EXPECT_TRUE(Bis([&] { return erster.has_value(); }));
    } catch (const OperationCanceledException&) {
        abgebrochen = true;
    }
    EXPECT_TRUE(abgebrochen);
    EXPECT_LT(std::chrono::steady_clock::now() - anfang, std::chrono::seconds(5));
    EXPECT_FALSE(d->Einstellung());
}

}
}
