/*
 * Tests SmtpVerbindung against real SMTP servers named by environment variables, against a
 * scripted server with fixed replies, and through its functions for dot stuffing and reply lines.
 * A normal session awaits VerbindeAsync, AnmeldenAsync, SendeAsync and BeendeAsync in that order
 * inside a coroutine, which LaufeSynchron drives from the test body. Delivery is checked in the
 * files the server saves, where Empfangen looks for a Message-ID made for the run. Tests that need
 * a real server skip themselves when its port variable is missing.
 */
#include "base/Async.h"
#include "mail/mime/MimeSchreiber.h"
#include "mail/net/Netz.h"
#include "mail/net/SmtpVerbindung.h"
#include "mail/net/tests/TestUmgebung.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <thread>
#include <unistd.h>

using namespace Zerant;
using namespace Zerant::Global::Mail;
using namespace NetzTest;

namespace {

// Dereferences the variable unchecked, so the calling test must have skipped already if it is
// unset. The host is a name because the certificate is checked against it.
MailServer Server(const char* variable, Verbindungssicherheit sicherheit)
{
    MailServer server;
    server.Host = "localhost";
    server.Port = std::stoi(*Umgebung(variable));
    server.Sicherheit = sicherheit;
    return server;
}

// Bytes above 0x7F keep their bit pattern even where char is signed, so UTF-8 text passes through
// unchanged.
std::vector<std::uint8_t> Bytes(std::string_view text) { return { text.begin(), text.end() }; }

// The message the server saved that holds `kennung`, without the envelope lines it put before it.
std::string Empfangen(const std::string& kennung)
{
    // Looks up to 50 times with 100 ms between, about 5 seconds, because the file may appear only
    // after the send has returned. A caller that expects no message waits that whole time for the
    // empty result.
    for (int versuch = 0; versuch < 50; ++versuch) {
        for (const auto& datei : std::filesystem::directory_iterator(*Umgebung("ZERANT_TEST_SMTP_OUT"))) {
            if (datei.path().extension() != ".eml")
                continue;
            std::ifstream f(datei.path(), std::ios::binary);
            std::string text((std::istreambuf_iterator<char>(f)), {});
            // A file that does not hold the text yet is simply read again in the next round.
            if (text.find(kennung) == std::string::npos)
                continue;
            // Each pass removes one line with its CRLF: "A\r\nB\r\nC" becomes "B\r\nC" and then
            // "C".
            for (int i = 0; i < 2; ++i)
                text.erase(0, text.find("\r\n") + 2);
            return text;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return {};
}

// Taking `mime` by value puts a copy in the coroutine frame, where it stays valid across every
// suspension.
asio::awaitable<void> SendeMitAnhaengen(std::vector<std::uint8_t> mime)
{
    auto smtp = co_await SmtpVerbindung::VerbindeAsync(
        Server("ZERANT_TEST_SMTP_STARTTLS_PORT", Verbindungssicherheit::StartTls), std::string("[127.0.0.1]"), {});
    EXPECT_TRUE(smtp->Faehigkeiten().contains("SIZE"));
    // Asked for in lower case on purpose: the lookup must ignore case.
    EXPECT_TRUE(smtp->Anmeldeverfahren().contains("plain"));
    co_await smtp->AnmeldenAsync(*Umgebung("ZERANT_TEST_SMTP_USER"), *Umgebung("ZERANT_TEST_SMTP_PASSWORD"), {});
    // Two spellings of one address and one that the server refuses. As long as a recipient is
    // accepted, a refusal does not throw but is reported in the result.
    const std::vector<std::string> an { "bob@example.org", "BOB@example.org", "abgelehnt@example.org" };
    const auto ergebnis = co_await smtp->SendeAsync(std::string("alice@example.org"), an, mime, {});
    // The order of the conditions matters: `Abgelehnt` may be unset, so it is tested before it is
    // dereferenced. The key differs in case from the address sent.
    EXPECT_TRUE(ergebnis.Abgelehnt && ergebnis.Abgelehnt->size() == 1u
        && ergebnis.Abgelehnt->at("Abgelehnt@Example.org") == "5.1.1 No such user here")
        << ergebnis.ToString();
    co_await smtp->BeendeAsync({});
}

// Runs all its steps on one connection, so each step also shows that the refusal before it left
// the session usable.
asio::awaitable<void> LoginUndAblehnungen(std::string falsch)
{
    auto smtp = co_await SmtpVerbindung::VerbindeAsync(
        Server("ZERANT_TEST_SMTP_LOGIN_PORT", Verbindungssicherheit::Tls), std::string("[127.0.0.1]"), {});
    // Without PLAIN on offer the logins below have to take the LOGIN path.
    EXPECT_FALSE(smtp->Anmeldeverfahren().contains("PLAIN"));
    try {
        co_await smtp->AnmeldenAsync("alice", falsch, {});
        // ADD_FAILURE instead of FAIL, because FAIL contains a plain return statement, which a
        // coroutine may not have.
        ADD_FAILURE() << "angemeldet";
    } catch (const SmtpFehler& e) {
        EXPECT_EQ(e.Code(), 535);
        // The error text may end up in logs or on screen, so it must not repeat the password.
        EXPECT_EQ(std::string(e.what()).find(falsch), std::string::npos);
    }
    co_await smtp->AnmeldenAsync(*Umgebung("ZERANT_TEST_SMTP_USER"), *Umgebung("ZERANT_TEST_SMTP_PASSWORD"), {});

    try {
        const std::vector<std::string> liste1 { "abgelehnt1@example.org", "abgelehnt2@example.org" };
        // Here every recipient is refused, which does throw, and the message lists each address
        // with its own reason.
        co_await smtp->SendeAsync(std::string("alice@example.org"), liste1,
            Bytes("Subject: x\r\n\r\nx\r\n"), {});
        ADD_FAILURE() << "gesendet";
    } catch (const SmtpFehler& e) {
        EXPECT_EQ(e.Code(), 550);
        EXPECT_STREQ(e.what(),
            "Der Server nimmt keinen der Empfänger an: abgelehnt1@example.org (5.1.1 No such user here); "
            "abgelehnt2@example.org (5.1.1 No such user here)");
    }
    try {
        const std::vector<std::string> liste2 { "bob@example.org" };
        // The recipient is accepted this time and the message itself is refused, so the error
        // carries the server's text alone.
        co_await smtp->SendeAsync(std::string("alice@example.org"), liste2,
            Bytes("Subject: ABLEHNEN\r\n\r\nx\r\n"), {});
        ADD_FAILURE() << "gesendet";
    } catch (const SmtpFehler& e) {
        EXPECT_EQ(e.Code(), 554);
        EXPECT_STREQ(e.what(), "5.6.0 Message refused");
    }
    // The session is still usable after both refusals.
    const std::vector<std::string> liste3 { "bob@example.org" };
    // Covers a send without a sender address and a message without a final line break; success is
    // that nothing throws.
    co_await smtp->SendeAsync(std::nullopt, liste3, Bytes("Subject: y\r\n\r\ny"), {});
    co_await smtp->BeendeAsync({});
}

asio::awaitable<void> BoeseAdressen()
{
    auto smtp = co_await SmtpVerbindung::VerbindeAsync(
        Server("ZERANT_TEST_SMTP_TLS_PORT", Verbindungssicherheit::Tls), std::string("[127.0.0.1]"), {});
    co_await smtp->AnmeldenAsync(*Umgebung("ZERANT_TEST_SMTP_USER"), *Umgebung("ZERANT_TEST_SMTP_PASSWORD"), {});
    // Line breaks would add commands; brackets and blanks would add ESMTP parameters.
    const std::vector<std::string> boeseAdressen { "bob@example.org>\r\nRCPT TO:<eve@example.org",
        "bob@example.org\n", std::string("bob\0@example.org", 16), "a@example.org> SIZE=1 X=<",
        "bob@example.org> NOTIFY=NEVER", "bob @example.org", "bob\t@example.org", "<bob@example.org" };
    // Each of the 8 addresses is tried once as recipient and once as sender, so 16 refusals are
    // expected. The one with a NUL gives its length of 16, since the string would otherwise end
    // after "bob".
    int abgewiesen = 0;
    for (const auto& boese : boeseAdressen) {
        try {
            // The valid address comes first, so a check made only while the recipients are being
            // sent would already have begun a transaction.
            const std::vector<std::string> liste4 { "carol@example.org", boese };
            co_await smtp->SendeAsync(std::string("alice@example.org"), liste4, Bytes("x\r\n"), {});
        } catch (const SmtpFehler&) {
            ++abgewiesen;
        }
        try {
            const std::vector<std::string> liste5 { "carol@example.org" };
            co_await smtp->SendeAsync(boese, liste5, Bytes("x\r\n"), {});
        } catch (const SmtpFehler&) {
            ++abgewiesen;
        }
    }
    EXPECT_EQ(abgewiesen, static_cast<int>(2 * boeseAdressen.size()));
    // Nothing was started: a clean transaction follows at once.
    const std::vector<std::string> liste6 { "carol@example.org" };
    // If one of the refused calls had left a transaction open, the server would reject this new
    // sender.
    co_await smtp->SendeAsync(std::string("alice@example.org"), liste6, Bytes("Subject: z\r\n\r\nz"), {});
    co_await smtp->BeendeAsync({});
}

asio::awaitable<void> SendeAchtBit(std::string kennung)
{
    auto smtp = co_await SmtpVerbindung::VerbindeAsync(
        Server("ZERANT_TEST_SMTP_TLS_PORT", Verbindungssicherheit::Tls), std::string("[127.0.0.1]"), {});
    // Checked first because SendeAsync refuses 8-bit data when the server does not offer 8BITMIME.
    EXPECT_TRUE(smtp->Faehigkeiten().contains("8BITMIME"));
    co_await smtp->AnmeldenAsync(*Umgebung("ZERANT_TEST_SMTP_USER"), *Umgebung("ZERANT_TEST_SMTP_PASSWORD"), {});
    const std::vector<std::string> an { "bob@example.org" };
    co_await smtp->SendeAsync(std::string("alice@example.org"), an,
        Bytes("Message-ID: " + kennung + "\r\nContent-Transfer-Encoding: 8bit\r\n\r\nGrüße\r\n"), {});
    co_await smtp->BeendeAsync({});
}

}

TEST(SmtpPeer, submits_a_mime_message_with_attachments_after_starttls_and_reports_refused_recipients)
{
    if (!Umgebung("ZERANT_TEST_SMTP_STARTTLS_PORT") || !VertraueTestCa())
        GTEST_SKIP() << "SMTP-Testserver fehlt";
    MimeEntwurf mail;
    mail.Absender = { "Alice", "alice@example.org" };
    mail.An = NeueMimeListe<MimeAdresse>({ { "Bob", "bob@example.org" } });
    mail.Betreff = "Anhänge";
    // Holds a line that starts with a dot and one that is only a dot; unstuffed, the latter would
    // end the message early.
    mail.Text = "Zeile eins\n.Punkt am Zeilenanfang\n.\nEnde";
    std::vector<std::uint8_t> binaer(70000);
    // Since 7 is odd, each full block of 256 bytes holds every byte value. The second term shifts
    // each block by one, so byte 0 is 0 and byte 256 is 1793 mod 256 = 1, and a lost or swapped
    // neighbouring block shows up.
    for (std::size_t i = 0; i < binaer.size(); ++i)
        binaer[i] = static_cast<std::uint8_t>(i * 7 + i / 256);
    mail.Anhaenge = NeueMimeListe<MimeAnhang>({
        { "daten.bin", "application/octet-stream", std::make_shared<const std::vector<std::uint8_t>>(binaer), {} },
        { "notiz.txt", "text/plain", std::make_shared<const std::vector<std::uint8_t>>(Bytes(".\r\n.x\r\n")), {} },
    });
    // A fixed time with a fixed offset keeps the header independent of the clock and time zone of
    // the machine.
    mail.Datum = DateTimeOffset(DateTime(2026, 12, 15, 5, 0, 0), TimeSpan::FromHours(1));
    // The clock value makes the ID differ between runs, so Empfangen does not pick up a file left
    // by an earlier one.
    mail.MessageId = "<smtp-test-" + std::to_string(std::chrono::steady_clock::now().time_since_epoch().count()) + "@example.org>";
    const auto mime = MimeSchreiber::Schreibe(mail);

    LaufeSynchron(SendeMitAnhaengen(mime));
    // What the server received after removing the dot stuffing is byte for byte what was sent.
    EXPECT_EQ(Empfangen(mail.MessageId), std::string(mime.begin(), mime.end()));
}

TEST(SmtpPeer, logs_in_with_login_only_refuses_a_bad_password_without_showing_it_and_reports_refusals)
{
    if (!Umgebung("ZERANT_TEST_SMTP_LOGIN_PORT") || !VertraueTestCa())
        GTEST_SKIP() << "SMTP-Testserver fehlt";
    // A distinctive text, so that finding it in the error message could not be chance.
    const std::string falsch = "falsches-Kennwort";
    LaufeSynchron(LoginUndAblehnungen(falsch));
}

TEST(SmtpPeer, refuses_addresses_with_line_breaks_before_sending_anything)
{
    if (!Umgebung("ZERANT_TEST_SMTP_TLS_PORT") || !VertraueTestCa())
        GTEST_SKIP() << "SMTP-Testserver fehlt";
    LaufeSynchron(BoeseAdressen());
}

TEST(SmtpPeer, eight_bit_data_goes_as_8bitmime)
{
    if (!Umgebung("ZERANT_TEST_SMTP_TLS_PORT") || !VertraueTestCa())
        GTEST_SKIP() << "SMTP-Testserver fehlt";
    const std::string kennung
        = "<achtbit-" + std::to_string(std::chrono::steady_clock::now().time_since_epoch().count()) + "@example.org>";
    LaufeSynchron(SendeAchtBit(kennung));
    // If the mail never arrives Empfangen returns an empty string, the search gives npos and the
    // test fails here.
    EXPECT_NE(Empfangen(kennung).find("Grüße"), std::string::npos);
}

// Begun and finished in two steps the message arrives as in one; begun and
// then ended with BeendeAsync it never does (no QUIT inside its data), and
// nothing else may come between the steps.
TEST(SmtpPeer, a_begun_message_goes_only_with_its_end_marker)
{
    if (!Umgebung("ZERANT_TEST_SMTP_TLS_PORT") || !VertraueTestCa())
        GTEST_SKIP() << "SMTP-Testserver fehlt";
    const std::string kennung = "<zwei-schritte-" + std::to_string(::getpid()) + "@zerant.test>";
    // The two IDs must differ, as they are the only way to tell the finished message from the
    // abandoned one in the output directory.
    const std::string fallenKennung = "<fallen-" + std::to_string(::getpid()) + "@zerant.test>";
    const auto verbinde = []() -> asio::awaitable<std::unique_ptr<SmtpVerbindung>> {
        auto smtp = co_await SmtpVerbindung::VerbindeAsync(
            Server("ZERANT_TEST_SMTP_TLS_PORT", Verbindungssicherheit::Tls), std::string("[127.0.0.1]"), {});
        co_await smtp->AnmeldenAsync(*Umgebung("ZERANT_TEST_SMTP_USER"), *Umgebung("ZERANT_TEST_SMTP_PASSWORD"), {});
        co_return smtp;
    };
    // The coroutine reaches its captures through the lambda object, a temporary that lives until
    // this full expression ends. LaufeSynchron therefore has to finish it within the same
    // statement.
    LaufeSynchron([&]() -> asio::awaitable<void> {
        const std::vector<std::string> an { "bob@example.org" };
        const auto fallen = Bytes("Message-ID: " + fallenKennung + "\r\n\r\n.x\r\n");
        auto smtp = co_await verbinde();
        co_await smtp->BeginneAsync(std::string("alice@example.org"), an, fallen, {});
        // Between BeginneAsync and the end marker a new send would be read by the server as
        // message text, so it has to throw.
        EXPECT_THROW(co_await smtp->SendeAsync(std::string("alice@example.org"), an, fallen, {}),
            InvalidOperationException);
        // Ends the session while the message is still open; the last check of this test shows that
        // it was not delivered.
        co_await smtp->BeendeAsync({});

        const auto mime = Bytes("Message-ID: " + kennung + "\r\n\r\n.x\r\nEnde");
        smtp = co_await verbinde();
        // Finishing without a begun message throws, and the same connection must still carry the
        // real message afterwards.
        EXPECT_THROW(co_await smtp->AbschliessenAsync({}), InvalidOperationException);
        co_await smtp->BeginneAsync(std::string("alice@example.org"), an, mime, {});
        co_await smtp->AbschliessenAsync({});
        co_await smtp->BeendeAsync({});
    }());
    // The input ends in "Ende" without a line break, and the CRLF that goes before the end marker
    // becomes part of the message. The line ".x" comes back with a single dot.
    EXPECT_EQ(Empfangen(kennung), "Message-ID: " + kennung + "\r\n\r\n.x\r\nEnde\r\n");
    // Checked after the finished message has arrived, and Empfangen still waits its full time
    // before it reports nothing.
    EXPECT_EQ(Empfangen(fallenKennung), "");
}

// Needs no trusted test CA, since neither attempt gets as far as a certificate.
TEST(SmtpPeer, a_server_without_starttls_or_without_tls_is_refused)
{
    if (!Umgebung("ZERANT_TEST_SMTP_PLAIN_PORT"))
        GTEST_SKIP() << "SMTP-Testserver fehlt";
    try {
        LaufeSynchron(SmtpVerbindung::VerbindeAsync(
            Server("ZERANT_TEST_SMTP_PLAIN_PORT", Verbindungssicherheit::StartTls), std::string("[127.0.0.1]"), {}));
        FAIL();
    } catch (const SmtpFehler& e) {
        EXPECT_STREQ(e.what(), "Der Server bietet kein STARTTLS an; unverschlüsselt sendet Zerant nicht.");
    }
    try {
        // With Tls the handshake comes before any SMTP, so the error speaks of the encrypted
        // connection and not of STARTTLS.
        LaufeSynchron(SmtpVerbindung::VerbindeAsync(
            Server("ZERANT_TEST_SMTP_PLAIN_PORT", Verbindungssicherheit::Tls), std::string("[127.0.0.1]"), {}));
        FAIL();
    } catch (const MailException& e) {
        EXPECT_STREQ(e.what(), "Die verschlüsselte Verbindung zu localhost kam nicht zustande: das Zertifikat ist "
                               "ungültig oder TLS wird nicht unterstützt.");
    }
}

TEST(Smtp, dot_stuffing_doubles_leading_dots_and_ends_the_data)
{
    // A dot is doubled at the start of the data and after "\n", even without "\r", but bare "\n"
    // is not converted. CRLF is added before the end marker only if the data does not end with it:
    // "a\r\n" gets just ".\r\n", while "x\n.\ny" becomes "x\n..\ny" plus "\r\n.\r\n". Empty data
    // gives the marker alone.
    const std::pair<std::string_view, std::string_view> faelle[] = {
        { "x\n.\ny", "x\n..\ny\r\n.\r\n" },
        { "a\r\n", "a\r\n.\r\n" },
        { "", ".\r\n" },
        { ".a\r\n.b", "..a\r\n..b\r\n.\r\n" },
        { "a.\n.\n..\n.", "a.\n..\n...\n..\r\n.\r\n" },
        { "\n\n.", "\n\n..\r\n.\r\n" },
    };
    for (const auto& [ein, aus] : faelle)
        EXPECT_EQ(SmtpVerbindung::MitPunkten(Bytes(ein)), Bytes(aus)) << ein;
}

TEST(Smtp, reply_lines_give_code_text_and_continuation)
{
    // A bare code without a separator is valid: the text is empty and no further line follows.
    const auto a = SmtpVerbindung::LiesAntwortzeile("250");
    EXPECT_EQ(a.Code, 250);
    EXPECT_EQ(a.Text, "");
    EXPECT_FALSE(a.Weiter);
    const auto b = SmtpVerbindung::LiesAntwortzeile("250-AUTH LOGIN PLAIN");
    EXPECT_TRUE(b.Weiter);
    EXPECT_EQ(b.Text, "AUTH LOGIN PLAIN");
    // Letters, too few digits, a letter inside the code and an empty line. Code 0 marks an error
    // that has no reply code from the server.
    for (const char* kaputt : { "abc", "25", "2x0 ok", "" }) {
        try {
            SmtpVerbindung::LiesAntwortzeile(kaputt);
            ADD_FAILURE() << kaputt;
        } catch (const SmtpFehler& e) {
            EXPECT_EQ(e.Message(), std::string("Der Server antwortet nicht nach SMTP: ") + kaputt);
            EXPECT_EQ(e.Code(), 0);
        }
    }
}

namespace {

// The short wait time keeps the tests quick that run into it on purpose.
MailServer Skript(const SkriptServer& skript)
{
    MailServer server;
    server.Host = "127.0.0.1";
    server.Port = skript.Port();
    server.Wartezeit = TimeSpan::FromMilliseconds(300);
    return server;
}

// The scripted server speaks plain TCP; Tls as the security skips STARTTLS.
asio::awaitable<std::unique_ptr<SmtpVerbindung>> SkriptVerbindung(const SkriptServer& skript)
{
    // `skript` is a reference and must outlive this coroutine; the tests keep it as a local.
    // `server` lives in the coroutine frame, so it stays valid while the greeting is awaited.
    const MailServer server = Skript(skript);
    auto strom = co_await Netz::OeffneAsync(server, TlsBeginn::NachStartTls, {});
    co_return co_await SmtpVerbindung::BegruesseAsync(std::move(strom), server, std::string("[127.0.0.1]"), {});
}

// Appends whole lines until the size is reached, so the result may be longer: the 7 bytes of
// "220-x\r\n" fill 65536 with 9363 lines, 65541 bytes. An empty `zeile` would loop forever.
std::string Viele(std::string_view zeile, std::size_t bytes)
{
    std::string text;
    while (text.size() < bytes)
        text += zeile;
    return text;
}

}

TEST(SmtpSkript, a_server_that_stops_reading_after_354_fails_the_send_in_time)
{
    // After the greeting the replies answer EHLO, the sender, the one recipient and DATA, in that
    // order; an extra command would shift them all.
    SkriptServer skript("220 hallo\r\n", { "250 hallo\r\n", "250 ok\r\n", "250 ok\r\n", "354 los\r\n" });
    const auto anfang = std::chrono::steady_clock::now();
    LaufeSynchron([&]() -> asio::awaitable<void> {
        auto smtp = co_await SkriptVerbindung(skript);
        // 30 << 20 is 31457280 bytes, meant to exceed what the socket buffers take, so that the
        // write itself gets stuck. Plain ASCII avoids the 8BITMIME refusal.
        const std::vector<std::uint8_t> gross(30 << 20, 'x');
        const std::vector<std::string> an { "b@example.org" };
        try {
            co_await smtp->SendeAsync(std::string("a@example.org"), an, gross, {});
            ADD_FAILURE() << "gesendet";
        } catch (const SmtpFehler& e) {
            EXPECT_STREQ(e.what(), "Der Server antwortet nicht.");
        }
    }());
    EXPECT_LT(std::chrono::steady_clock::now() - anfang, std::chrono::seconds(10));
}

TEST(SmtpSkript, a_reply_without_end_is_cut_off_and_eight_bit_data_needs_8bitmime)
{
    // Every line has the "-" that announces another, so the reply never ends. The line limit is
    // reached first: 1000 lines of 7 bytes are only 7000 bytes.
    SkriptServer flut("", {}, Viele("220-x\r\n", 65536));
    try {
        LaufeSynchron(SkriptVerbindung(flut));
        FAIL();
    } catch (const SmtpFehler& e) {
        EXPECT_STREQ(e.what(), "Die Antwort des Servers ist zu lang (mehr als 1000 Zeilen oder 1048576 Bytes).");
    }

    // The script has no reply beyond the one to EHLO. The refusal must therefore come before the
    // sender is sent, or the error would be about a missing answer instead.
    SkriptServer ohne("220 hallo\r\n", { "250-hallo\r\n250 SIZE\r\n" });
    LaufeSynchron([&]() -> asio::awaitable<void> {
        auto smtp = co_await SkriptVerbindung(ohne);
        const std::vector<std::string> an { "b@example.org" };
        // Written as byte escapes, the UTF-8 does not depend on the encoding of the source. The
        // word stops before its "e", which would be read as another hex digit of the last escape.
        const auto achtBit = Bytes("Gr\xC3\xBC\xC3\x9F");
        try {
            co_await smtp->SendeAsync(std::string("a@example.org"), an, achtBit, {});
            ADD_FAILURE() << "gesendet";
        } catch (const SmtpFehler& e) {
            EXPECT_STREQ(e.what(),
                "Die Mail enthält 8-Bit-Zeichen, die der Server nicht annimmt (kein 8BITMIME); sie wird nicht gesendet.");
        }
    }());
}
