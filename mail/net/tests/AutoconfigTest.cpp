/*
 * Tests how a client configuration document is parsed and how the search for one works through its
 * sources. The parser tests build their XML from Imap and Dokument and pass it to Lies under the
 * source name "q". The AutoconfigPeer tests run the whole search over HTTPS against a local
 * server, and skip themselves when its port is not set or its authority cannot be trusted.
 */
#include "base/Async.h"
#include "mail/net/Autoconfig.h"
#include "mail/net/tests/TestUmgebung.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

using namespace Zerant;
using namespace Zerant::Global::Mail;
using namespace NetzTest;

namespace {

std::optional<KontoVorschlag> Lies(std::string_view xml, std::string_view adresse = "max@example.org")
{
    return Autoconfig::Lies(std::span(reinterpret_cast<const std::uint8_t*>(xml.data()), xml.size()), adresse, "q");
}

// The SMTP part is fixed and usable, so a refusal comes down to the IMAP part or to what a test
// puts around the document.
std::string Dokument(std::string_view imap)
{
    return std::string("<clientConfig><emailProvider>") + std::string(imap)
        + "<outgoingServer type=\"smtp\"><hostname>smtp.x</hostname><port>587</port><socketType>STARTTLS</socketType>"
          "</outgoingServer></emailProvider></clientConfig>";
}

std::string Imap(std::string_view port, std::string_view art, std::string_view rest = "")
{
    return "<incomingServer type=\"imap\"><hostname>imap.%EMAILDOMAIN%</hostname><port>" + std::string(port)
        + "</port><socketType>" + std::string(art) + "</socketType>" + std::string(rest) + "</incomingServer>";
}

}

TEST(Autoconfig, reads_the_first_qualifying_servers_with_placeholders)
{
    // The plain entry on 143 is passed over and the one on 993 taken. %EMAILDOMAIN% becomes
    // example.org and %emaillocalpart% becomes max, so neither the placeholders nor "ssl" depend
    // on case.
    const auto v = Lies(Dokument(Imap("143", "plain") + Imap("993", "ssl", "<username>%emaillocalpart%</username>")));
    ASSERT_TRUE(v);
    EXPECT_EQ(v->Imap.Host, "imap.example.org");
    EXPECT_EQ(v->Imap.Port, 993);
    EXPECT_EQ(v->Imap.Sicherheit, Verbindungssicherheit::Tls);
    EXPECT_EQ(v->Smtp.Sicherheit, Verbindungssicherheit::StartTls);
    EXPECT_EQ(v->Benutzer, "max");
    EXPECT_EQ(v->Quelle, "q");
    // Without a username element the whole address is the user.
    EXPECT_EQ(Lies(Dokument(Imap("993", "SSL")))->Benutzer, "max@example.org");
}

TEST(Autoconfig, refuses_documents_without_usable_servers_or_with_a_dtd)
{
    // The ports fail on a leading blank, on 2^32 and on a sign. substr(10) cuts into the root tag,
    // so that text is no longer well-formed XML.
    const std::string faelle[] = {
        Dokument(Imap(" 993", "SSL")),
        Dokument(Imap("4294967296", "SSL")),
        Dokument(Imap("-1", "SSL")),
        Dokument(Imap("993", "plain")),
        Dokument(""),
        "<!DOCTYPE clientConfig [<!ENTITY e \"x\">]>" + Dokument(Imap("993", "SSL")),
        "<clientConfig xmlns=\"urn:x\">" + Dokument(Imap("993", "SSL")) + "</clientConfig>",
        Dokument(Imap("993", "SSL")).substr(10),
        std::string(600000, ' ') + Dokument(Imap("993", "SSL")),
    };
    for (const auto& fall : faelle)
        EXPECT_FALSE(Lies(fall)) << fall.substr(0, 120);
}

TEST(Autoconfig, refuses_addresses_without_a_domain)
{
    HttpClient http;
    // "max@  " shows that blanks after the @ do not count as a domain.
    for (const char* adresse : { "max", "@example.org", "max@", "max@  " }) {
        try {
            LaufeSynchron(Autoconfig::SucheAsync(adresse, http, "", {}));
            ADD_FAILURE() << adresse;
        } catch (const ArgumentException& e) {
            EXPECT_STREQ(e.what(), "Das ist keine Mailadresse.");
            EXPECT_EQ(e.ParamName(), "adresse");
        }
    }
}

TEST(AutoconfigPeer, asks_the_sources_in_order_skipping_missing_broken_and_oversized_answers)
{
    const auto port = Umgebung("ZERANT_TEST_HTTPS_PORT");
    if (!port || !VertraueTestCa())
        GTEST_SKIP() << "HTTPS-Testserver fehlt";
    // The entry leads the made-up host names below to the local server, so they need no DNS.
    HttpClient http({ "::127.0.0.1:" + *port });
    const auto suche = [&](std::string adresse) { return LaufeSynchron(Autoconfig::SucheAsync(adresse, http, "db.test", {})); };

    // The host is built from the trimmed, lower-case domain, while the query carries the address
    // as typed, with its blanks and capitals percent-encoded.
    const auto eins = suche("a b@Eins.TEST ");
    EXPECT_EQ(eins.Quelle, "https://autoconfig.eins.test/mail/config-v1.1.xml?emailaddress=a%20b%40Eins.TEST%20");
    EXPECT_EQ(eins.Benutzer, "a b");
    EXPECT_EQ(suche("max@zwei.test").Quelle,
        "https://zwei.test/.well-known/autoconfig/mail/config-v1.1.xml?emailaddress=max%40zwei.test");
    const auto drei = suche("max@drei.test");
    EXPECT_EQ(drei.Quelle, "https://db.test/v1.1/drei.test");
    EXPECT_EQ(drei.Imap.Host, "sicher.example");
    // When no source answers usably, the servers are guessed from the domain.
    const auto vier = suche("max@vier.test");
    EXPECT_EQ(vier.Quelle, "Vermutung");
    EXPECT_EQ(vier.Imap, (MailServer { "imap.vier.test", 993, Verbindungssicherheit::Tls, nullptr }));
    EXPECT_EQ(vier.Smtp, (MailServer { "smtp.vier.test", 587, Verbindungssicherheit::StartTls, nullptr }));
}

TEST(AutoconfigPeer, a_slow_source_is_skipped_after_ten_seconds_and_the_caller_can_cancel)
{
    const auto port = Umgebung("ZERANT_TEST_HTTPS_PORT");
    if (!port || !VertraueTestCa())
        GTEST_SKIP() << "HTTPS-Testserver fehlt";
    HttpClient http({ "::127.0.0.1:" + *port });
    const auto anfang = std::chrono::steady_clock::now();
    EXPECT_EQ(LaufeSynchron(Autoconfig::SucheAsync("max@fuenf.test", http, "db.test", {})).Quelle,
        "https://fuenf.test/.well-known/autoconfig/mail/config-v1.1.xml?emailaddress=max%40fuenf.test");
    const auto dauer = std::chrono::steady_clock::now() - anfang;
    // More than nine seconds shows that the silent first source was really waited for; less than
    // fourteen, that no second wait was added.
    EXPECT_GT(dauer, std::chrono::seconds(9));
    EXPECT_LT(dauer, std::chrono::seconds(14));

    std::stop_source quelle;
    // Declared after quelle, so the jthread joins before the stop source it uses is destroyed.
    std::jthread abbrecher([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        quelle.request_stop();
    });
    EXPECT_THROW(LaufeSynchron(Autoconfig::SucheAsync("max@sechs.test", http, "db.test", quelle.get_token())),
        OperationCanceledException);
}
