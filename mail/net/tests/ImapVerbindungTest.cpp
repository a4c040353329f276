// The IMAP client against the real test server (tools/peers/imap.sh), and the
// helpers that need no server.
#include "mail/net/ImapVerbindung.h"
#include "mail/net/MailException.h"
#include "mail/net/ModifiziertesUtf7.h"
#include "mail/net/Netz.h"
#include "mail/net/tests/TestUmgebung.h"

#include "base/Async.h"
#include "testsupport/Umgebung.h"

#include <asio/co_spawn.hpp>
#include <asio/detached.hpp>
#include <asio/steady_timer.hpp>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <cstdlib>
#include <string>
#include <thread>

using namespace Zerant;
using namespace Zerant::Global::Mail;

namespace {

using Zerant::Test::Umgebung;

// Base of the tests that need the full server. They share its mailboxes with each other and with
// earlier runs, so a test has to remove leftovers itself and must not count on an empty INBOX.
class ImapServer : public ::testing::Test {
protected:
    // GTEST_SKIP returns from SetUp, and googletest then does not run the test body.
    void SetUp() override
    {
        if (!Umgebung("ZERANT_TEST_IMAP_PORT"))
            GTEST_SKIP() << "ZERANT_TEST_IMAP_PORT ist nicht gesetzt";
        // The server's own certificate is the only authority these connections trust.
        setenv("SSL_CERT_FILE", Umgebung("ZERANT_TEST_IMAP_CA"), 1);
    }

    // Ten seconds of Wartezeit turn a hanging server into a failed test instead of a stalled run.
    static MailServer Server(bool starttls)
    {
        MailServer server;
        server.Host = "127.0.0.1";
        server.Port = std::atoi(Umgebung(starttls ? "ZERANT_TEST_IMAP_STARTTLS_PORT" : "ZERANT_TEST_IMAP_PORT"));
        server.Sicherheit = starttls ? Verbindungssicherheit::StartTls : Verbindungssicherheit::Tls;
        server.Wartezeit = TimeSpan::FromSeconds(10);
        return server;
    }

    // Returns a connection that is logged in as bob but has no mailbox selected, so callers go
    // through WaehleAsync before they touch messages. The temporary MailServer lives until the
    // co_await has finished.
    static asio::awaitable<std::unique_ptr<ImapVerbindung>> AngemeldetAsync(bool starttls = false)
    {
        auto verbindung = co_await ImapVerbindung::VerbindeAsync(Server(starttls), {});
        co_await verbindung->AnmeldenAsync("bob", "bobpw", {});
        co_return verbindung;
    }

    // Delivers on the server's side, past the client under test, so that the connection can learn
    // of the mail only from the server. It returns void because the ASSERT macros leave a function
    // with a plain return.
    static void Liefere(const std::string& postfach, const std::string& betreff)
    {
        const std::string befehl = std::string("doveadm -c ") + Umgebung("ZERANT_TEST_IMAP_CONF") + " save -u bob -m "
            + postfach;
        FILE* rohr = popen(befehl.c_str(), "w");
        ASSERT_NE(rohr, nullptr);
        const std::string mail = "From: a@example.org\r\nSubject: " + betreff + "\r\n\r\nText\r\n";
        std::fwrite(mail.data(), 1, mail.size(), rohr);
        // pclose waits for doveadm to end and gives its exit status, so the mail is stored when
        // Liefere returns.
        ASSERT_EQ(pclose(rohr), 0);
    }
};

std::vector<std::uint8_t> Bytes(const std::string& text) { return { text.begin(), text.end() }; }

// Outside the coroutines: g++ 12 cannot build braced string lists inside one.
// \Recent depends on which session saw the message first.
std::vector<std::string> OhneRecent(const std::vector<std::string>& flags)
{
    std::vector<std::string> rest;
    for (const auto& flag : flags)
        if (flag != "\\Recent")
            rest.push_back(flag);
    return rest;
}

std::vector<std::uint32_t> U(std::uint32_t uid) { return std::vector<std::uint32_t>(1, uid); }
std::vector<std::string> L(const std::string& a) { return std::vector<std::string>(1, a); }
// From a range of known length: growing a one-element vector by push_back
// trips g++ 12's -Warray-bounds at -O2 inside the reallocation (a false
// positive).
std::vector<std::string> L(const std::string& a, const std::string& b)
{
    const std::string beide[] { a, b };
    return std::vector<std::string>(std::begin(beide), std::end(beide));
}

}

TEST(ImapHilfen, UidSets)
{
    // Sorted and without the duplicate, the input is 1, 2, 3, 7; neighbours join into a range,
    // which gives "1:3,7".
    EXPECT_EQ(ImapVerbindung::Menge({ 3, 1, 2, 2, 7 }), "1:3,7");
    EXPECT_EQ(ImapVerbindung::Menge({ 4, 6 }), "4,6");
    EXPECT_EQ(ImapVerbindung::Menge({ 4, 5 }), "4:5");
    EXPECT_EQ(ImapVerbindung::Menge({ 9 }), "9");
    EXPECT_EQ(ImapVerbindung::Menge({}), "");
    // The largest UID must end a range without the step to its successor wrapping round to 0.
    EXPECT_EQ(ImapVerbindung::Menge({ 4294967295u, 4294967294u }), "4294967294:4294967295");

    using V = std::vector<std::uint32_t>;
    EXPECT_EQ(ImapVerbindung::Uids("1:3,7"), (V { 1, 2, 3, 7 }));
    // A range may be written backwards. An open end has no number to expand to, so "4:*" yields
    // just the 4, and parts that are no 32-bit number are left out.
    EXPECT_EQ(ImapVerbindung::Uids("5:3"), (V { 3, 4, 5 }));
    EXPECT_EQ(ImapVerbindung::Uids("4:*"), (V { 4 }));
    EXPECT_EQ(ImapVerbindung::Uids("x,2"), (V { 2 }));
    EXPECT_EQ(ImapVerbindung::Uids("4294967294:4294967295"), (V { 4294967294u, 4294967295u }));
    EXPECT_EQ(ImapVerbindung::Uids("4294967296,"), V {});
    // The result stops at 100000 entries, so a short text from the server cannot demand unlimited
    // memory. The 7 behind the range no longer fits.
    const auto viele = ImapVerbindung::Uids("1:200000,7");
    ASSERT_EQ(viele.size(), 100000u);
    EXPECT_EQ(viele.back(), 100000u);
}

TEST(ImapHilfen, QuotingRefusesLineBreaks)
{
    EXPECT_EQ(ImapVerbindung::Zeichenkette("a\"b\\c"), "\"a\\\"b\\\\c\"");
    // A line break inside a quoted string would end the command, and the server would take the
    // rest as a command of its own. The last case passes its length because the constructor would
    // otherwise stop at the NUL.
    for (const std::string& boese : { std::string("a\r\nK1 DELETE INBOX"), std::string("a\nb"), std::string("a\0b", 3) })
        EXPECT_THROW(ImapVerbindung::Zeichenkette(boese), MailException);
}

TEST_F(ImapServer, LoginCapabilitiesAndLogout)
{
    // Both ways to TLS have to lead to the same session: encrypted from the first byte, and
    // upgraded by STARTTLS.
    for (const bool starttls : { false, true }) {
        SCOPED_TRACE(starttls);
        LaufeSynchron([&]() -> asio::awaitable<void> {
            auto verbindung = co_await ImapVerbindung::VerbindeAsync(Server(starttls), {});
            EXPECT_TRUE(verbindung->Hat("AUTH=PLAIN"));
            // Has an effect in the round without STARTTLS only; with starttls set the condition is
            // false whatever the server offers.
            EXPECT_FALSE(verbindung->Hat("STARTTLS") && !starttls && verbindung->Hat("UIDPLUS"));
            co_await verbindung->AnmeldenAsync("alice", "alicepw", {});
            // Asked again after the login, when a server may announce more than before it. The
            // lower-case "move" shows that Hat ignores case.
            EXPECT_TRUE(verbindung->Hat("UIDPLUS"));
            EXPECT_TRUE(verbindung->Hat("move"));
            co_await verbindung->AbmeldenAsync({});
            // After BYE the server closes: later commands fail, LOGOUT again is swallowed.
            co_await verbindung->AbmeldenAsync({});
        }());
    }
    LaufeSynchron([&]() -> asio::awaitable<void> {
        auto verbindung = co_await ImapVerbindung::VerbindeAsync(Server(false), {});
        try {
            co_await verbindung->AnmeldenAsync("alice", "falsch", {});
            ADD_FAILURE() << std::string("keine Ablehnung");
        } catch (const ImapAblehnung& e) {
            // The refusal carries the server's own words, which contain "failed" here.
            EXPECT_NE(std::string(e.what()).find("failed"), std::string::npos) << e.what();
        }
    }());
}

TEST_F(ImapServer, MailboxesAndMessages)
{
    LaufeSynchron([&]() -> asio::awaitable<void> {
        auto v = co_await AngemeldetAsync();
        const std::string name = ModifiziertesUtf7::Kodiere("Entwürfe „alt“");
        // A run that broke off may have left either folder behind. ImapAblehnung is the expected
        // answer when there is none; anything else still fails the test.
        try {
            co_await v->LoescheOrdnerAsync(name, {});
        } catch (const ImapAblehnung&) {
        }
        try {
            co_await v->LoescheOrdnerAsync("Neu", {});
        } catch (const ImapAblehnung&) {
        }
        co_await v->LegeOrdnerAnAsync(name, {});
        const auto ordner = co_await v->OrdnerAsync({});
        bool gefunden = false;
        bool trash = false;
        for (const auto& o : ordner) {
            // Name is the decoded, readable form, while Pfad stays in modified UTF-7, the form
            // that the commands take.
            gefunden |= o.Name == "Entwürfe „alt“" && o.Pfad == name && o.Trennzeichen == std::string("/");
            trash |= o.Pfad == "Trash" && std::count(o.Merkmale->begin(), o.Merkmale->end(), std::string("\\Trash")) == 1;
        }
        EXPECT_TRUE(gefunden);
        EXPECT_TRUE(trash);

        const auto uid = co_await v->AnhaengenAsync(name, Bytes("Subject: eins\r\n\r\nA\r\n"), {}, {});
        const auto uid2 = co_await v->AnhaengenAsync(name, Bytes("Subject: zwei\r\n\r\nB\r\n"),
            L("\\Seen", "$Label1"), {});
        EXPECT_TRUE(uid && uid2);
        // The ASSERT macros use a plain return, which a coroutine does not allow; hence EXPECT
        // followed by co_return before the values are used.
        if (!uid || !uid2)
            co_return;
        const auto stand = co_await v->WaehleAsync(name, {});
        EXPECT_EQ(stand.Anzahl, 2);
        EXPECT_NE(stand.UidValidity, 0u);
        // The second message was the last one stored, so the next UID follows directly on its own.
        EXPECT_EQ(stand.UidNext, *uid2 + 1);

        // 0 is no valid UID but is accepted as the lower bound and brings both messages.
        auto koepfe = co_await v->KoepfeAsync(0, {});
        EXPECT_EQ(koepfe.size(), 2u);
        if (koepfe.size() != 2)
            co_return;
        EXPECT_EQ(koepfe[0].Uid, *uid);
        EXPECT_TRUE(OhneRecent(*koepfe[0].Flags).empty());
        EXPECT_EQ(OhneRecent(*koepfe[1].Flags), L("\\Seen", "$Label1"));
        // "Subject: eins" has 13 bytes, its CRLF and the empty line make 17, and "A" with CRLF
        // makes 20.
        EXPECT_EQ(koepfe[0].Groesse, 20);
        EXPECT_TRUE(koepfe[0].Eingang);
        // Asking above the highest UID: the server still answers for it, the result drops it.
        EXPECT_TRUE((co_await v->KoepfeAsync(*uid2 + 10, {})).empty());

        const auto mail = co_await v->MailAsync(*uid, {});
        EXPECT_EQ(mail, Bytes("Subject: eins\r\n\r\nA\r\n"));
        // A UID that does not exist gives an empty result, not an exception.
        EXPECT_FALSE(co_await v->MailAsync(*uid2 + 10, {}));

        co_await v->SetzeFlagsAsync(U(*uid), L("\\Flagged"), FlagAenderung::Hinzufuegen, {});
        co_await v->SetzeFlagsAsync(U(*uid2), L("\\Seen"), FlagAenderung::Entfernen, {});
        // IMAP has no notation for an empty set, so a call without UIDs has to return without
        // harm. The two checks after it show that it changed nothing.
        co_await v->SetzeFlagsAsync({}, L("\\Seen"), FlagAenderung::Hinzufuegen, {});
        koepfe = co_await v->KoepfeAsync(1, {});
        EXPECT_EQ(OhneRecent(*koepfe[0].Flags), L("\\Flagged"));
        // The second message started with \Seen and $Label1; removing one flag must leave the
        // other.
        EXPECT_EQ(OhneRecent(*koepfe[1].Flags), L("$Label1"));

        // The result maps the old UID to the one in the target folder, so the caller can go on
        // following the message.
        const auto karte = co_await v->VerschiebeAsync(U(*uid), "Trash", {});
        EXPECT_EQ(karte.size(), 1u);
        EXPECT_EQ(karte.count(*uid), 1u);
        EXPECT_TRUE((co_await v->VerschiebeAsync({}, "Trash", {})).empty());
        co_await v->LoescheAsync(U(*uid2), {});
        // One message was moved and the other deleted for good, so the folder is empty.
        EXPECT_TRUE((co_await v->KoepfeAsync(1, {})).empty());

        // Leaves the folder first, so that it is not the selected one while it is renamed and
        // deleted.
        co_await v->WaehleAsync("INBOX", {});
        co_await v->BenenneOrdnerUmAsync(name, "Neu", {});
        co_await v->LoescheOrdnerAsync("Neu", {});
        try {
            co_await v->WaehleAsync("Neu", {});
            ADD_FAILURE() << std::string("SELECT eines gelöschten Ordners gelang");
        } catch (const ImapAblehnung&) {
        }
        try {
            // Had the name gone out as it stands, the server would have read K9 LOGOUT as a second
            // command and closed the connection, and the SELECT below would fail.
            co_await v->WaehleAsync("x\r\nK9 LOGOUT", {});
            ADD_FAILURE() << std::string("Zeilenumbruch gesendet");
        } catch (const MailException&) {
        }
        // The connection is still in step after both.
        co_await v->WaehleAsync("INBOX", {});
        co_await v->AbmeldenAsync({});
    }());
}

TEST_F(ImapServer, IdleReportsDeliveriesAndEndsOnCancellation)
{
    LaufeSynchron([&]() -> asio::awaitable<void> {
        auto v = co_await AngemeldetAsync();
        co_await v->WaehleAsync("INBOX", {});
        std::vector<ImapEreignis> ereignisse;
        std::stop_source abbruch;
        // The delivery needs a thread of its own because it blocks, while the coroutine sits in
        // IDLE. The 300 ms give IDLE time to begin.
        std::thread lieferant([&] {
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
            Liefere("INBOX", "idle");
        });
        const bool ergebnis = co_await v->WarteAsync(
            [&](const ImapEreignis& e) {
                ereignisse.push_back(e);
                // The stop request from inside the handler is what ends the wait here; WarteAsync
                // then returns true because IDLE was supported.
                if (e.Art == "EXISTS")
                    abbruch.request_stop();
            },
            abbruch.get_token());
        lieferant.join();
        EXPECT_TRUE(ergebnis);
        EXPECT_FALSE(ereignisse.empty());
        // The lock is free again and the stream in step.
        co_await v->WaehleAsync("INBOX", {});

        // Already cancelled: IDLE still goes out, DONE follows at once.
        std::stop_source schon;
        schon.request_stop();
        // The true result separates this from a server without IDLE, where WarteAsync returns
        // false.
        EXPECT_TRUE(co_await v->WarteAsync([](const ImapEreignis&) {}, schon.get_token()));
        co_await v->AbmeldenAsync({});
    }());
}

namespace Zerant::Global::Mail {

// The IDLE limit is 29 minutes; tests shorten it.
class ImapVerbindungTestzugang {
public:
    // To be called before WarteAsync, since a wait already under way may have read the old limit.
    static void SetzeIdleGrenze(ImapVerbindung& verbindung, std::chrono::steady_clock::duration grenze)
    {
        verbindung.m_idleGrenze = grenze;
    }
};

}

TEST_F(ImapServer, IdleEndsAtItsLimitAndStartsAgain)
{
    LaufeSynchron([&]() -> asio::awaitable<void> {
        auto v = co_await AngemeldetAsync();
        co_await v->WaehleAsync("INBOX", {});
        ImapVerbindungTestzugang::SetzeIdleGrenze(*v, std::chrono::milliseconds(300));
        // Only a limit that never fired lets the watchdog end IDLE, and that shows in the time taken.
        std::stop_source wache;
        // Stops the wait after about 10 seconds (100 times 100 ms) if the limit does not, so the
        // test ends either way.
        std::thread waechter([&] {
            for (int i = 0; i < 100 && !wache.stop_requested(); ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
            wache.request_stop();
        });
        for (int runde = 0; runde < 2; ++runde) {
            const auto anfang = std::chrono::steady_clock::now();
            EXPECT_TRUE(co_await v->WarteAsync([](const ImapEreignis&) {}, wache.get_token()));
            const auto dauer = std::chrono::steady_clock::now() - anfang;
            // At least 300 ms shows that the wait did not return at once, and under 5 seconds that
            // the limit ended it and not the watchdog. The second round does the same on the same
            // connection.
            EXPECT_GE(dauer, std::chrono::milliseconds(300));
            EXPECT_LT(dauer, std::chrono::seconds(5));
        }
        // Lets the watchdog leave its loop after its current pause, so join does not take the full
        // ten seconds.
        wache.request_stop();
        waechter.join();
        co_await v->WaehleAsync("INBOX", {});
        co_await v->AbmeldenAsync({});
    }());
}

TEST_F(ImapServer, CommandsWaitForTheLock)
{
    LaufeSynchron([&]() -> asio::awaitable<void> {
        auto v = co_await AngemeldetAsync();
        co_await v->WaehleAsync("INBOX", {});
        std::stop_source abbruch;
        auto ausfuehrer = co_await asio::this_coro::executor;
        bool fertig = false;
        // A command started during IDLE runs after it; a cancelled wait for the lock ends as cancellation.
        asio::co_spawn(
            ausfuehrer,
            [](ImapVerbindung& verbindung, std::stop_source& quelle, bool& ende) -> asio::awaitable<void> {
                std::stop_source gleich;
                // The 50 ms let WarteAsync below take the lock first; otherwise NOOP would find it
                // free and nothing would be tested.
                asio::steady_timer uhr(co_await asio::this_coro::executor, std::chrono::milliseconds(50));
                co_await uhr.async_wait(asio::use_awaitable);
                gleich.request_stop();
                try {
                    // The token has already stopped and IDLE holds the lock, so this command has
                    // to give up while waiting, without disturbing IDLE.
                    co_await verbindung.BefehlAsync("NOOP", gleich.get_token());
                    ADD_FAILURE() << std::string("kein Abbruch");
                } catch (const OperationCanceledException&) {
                }
                // Ends the IDLE that holds the lock. The next NOOP has a token that never stops
                // and runs as soon as the lock is released.
                quelle.request_stop();
                co_await verbindung.BefehlAsync("NOOP", {});
                ende = true;
            }(*v, abbruch, fertig),
            asio::detached);
        EXPECT_TRUE(co_await v->WarteAsync([](const ImapEreignis&) {}, abbruch.get_token()));
        asio::steady_timer uhr(ausfuehrer, std::chrono::seconds(2));
        // The detached coroutine still refers to v, abbruch and fertig, so these locals must not
        // go away before it has set the flag.
        while (!fertig) {
            uhr.expires_after(std::chrono::milliseconds(20));
            co_await uhr.async_wait(asio::use_awaitable);
        }
        co_await v->AbmeldenAsync({});
    }());
}

namespace {

// The narrow instance of the test server: neither IDLE, MOVE, UIDPLUS nor SPECIAL-USE.
MailServer Schmal()
{
    MailServer server;
    server.Host = "127.0.0.1";
    server.Port = std::atoi(Umgebung("ZERANT_TEST_IMAP_SCHMAL_PORT"));
    server.Wartezeit = TimeSpan::FromSeconds(10);
    return server;
}

class ImapVarianten : public ::testing::Test {
protected:
    // Checks a port variable of its own, so these tests can run or be skipped independently of the
    // ImapServer ones.
    void SetUp() override
    {
        if (!Umgebung("ZERANT_TEST_IMAP_SCHMAL_PORT"))
            GTEST_SKIP() << "ZERANT_TEST_IMAP_SCHMAL_PORT ist nicht gesetzt";
        setenv("SSL_CERT_FILE", Umgebung("ZERANT_TEST_IMAP_CA"), 1);
    }
};

// Exactly one occurrence counts, so a flag that is listed twice fails as well.
bool HatFlag(const ImapMailKopf& kopf, const std::string& flag)
{
    return std::count(kopf.Flags->begin(), kopf.Flags->end(), flag) == 1;
}

}

TEST_F(ImapVarianten, WithoutMoveUidplusIdleAndSpecialUseNothingIsExpunged)
{
    LaufeSynchron([&]() -> asio::awaitable<void> {
        auto v = co_await ImapVerbindung::VerbindeAsync(Schmal(), {});
        co_await v->AnmeldenAsync("bob", "bobpw", {});
        // The precondition of the whole test: if the server offered one of these, the code below
        // would take the ordinary way and not the fallback.
        for (const char* fehlt : { "IDLE", "MOVE", "UIDPLUS", "SPECIAL-USE" })
            EXPECT_FALSE(v->Hat(fehlt)) << fehlt;

        // Without IDLE the wait declines at once and sends nothing.
        EXPECT_FALSE(co_await v->WarteAsync([](const ImapEreignis&) {}, {}));

        // LIST without RETURN (SPECIAL-USE) is what this server accepts.
        const auto ordner = co_await v->OrdnerAsync({});
        EXPECT_TRUE(std::any_of(ordner.begin(), ordner.end(), [](const ImapOrdner& o) { return o.Pfad == "Trash"; }));

        try {
            // Clears what an interrupted run left behind; a refusal means that there was nothing
            // to clear.
            co_await v->LoescheOrdnerAsync("Schmal", {});
        } catch (const ImapAblehnung&) {
        }
        co_await v->LegeOrdnerAnAsync("Schmal", {});
        for (const char* betreff : { "eins", "zwei", "drei" })
            co_await v->AnhaengenAsync("Schmal", Bytes(std::string("Subject: ") + betreff + "\r\n\r\nA\r\n"), {}, {});
        co_await v->WaehleAsync("Schmal", {});
        auto koepfe = co_await v->KoepfeAsync(1, {});
        EXPECT_EQ(koepfe.size(), 3u);
        if (koepfe.size() != 3)
            co_return;
        // The headers come in ascending UID order, which is the order in which the messages were
        // appended.
        const std::uint32_t eins = koepfe[0].Uid;
        const std::uint32_t zwei = koepfe[1].Uid;
        const std::uint32_t drei = koepfe[2].Uid;

        // Another client's mark must survive our deletes and moves.
        co_await v->SetzeFlagsAsync(U(drei), std::vector<std::string>(1, "\\Deleted"), FlagAenderung::Hinzufuegen, {});
        // Moving falls back to COPY; the original is only marked.
        co_await v->VerschiebeAsync(U(eins), "Trash", {});
        // Without UIDPLUS there is no way to expunge single messages: a plain EXPUNGE would remove
        // everything marked \Deleted, "drei" included. So LoescheAsync may only mark, and all
        // three messages must still be listed below.
        co_await v->LoescheAsync(U(zwei), {});
        koepfe = co_await v->KoepfeAsync(1, {});
        EXPECT_EQ(koepfe.size(), 3u);
        for (const auto& kopf : koepfe)
            EXPECT_TRUE(HatFlag(kopf, "\\Deleted")) << kopf.Uid;

        const auto trash = co_await v->WaehleAsync("Trash", {});
        // At least one and not exactly one, because copies from earlier tests and runs may still
        // be there.
        EXPECT_GE(trash.Anzahl, 1);
        co_await v->WaehleAsync("INBOX", {});
        co_await v->LoescheOrdnerAsync("Schmal", {});
        co_await v->AbmeldenAsync({});
    }());
}

namespace {

// A scripted server for what the real one will not do: go silent. It hands
// out its text, then never sends another byte; writes are recorded.
class StummerServer final : public Verbindung {
public:
    explicit StummerServer(std::string text)
        : m_text(std::move(text))
    {
    }
    // Gives out as much text as fits the buffer, so greeting and answers can arrive in a single
    // read, before the client has sent its command.
    asio::awaitable<std::size_t> LiesAsync(std::span<std::uint8_t> puffer, std::stop_token token) override
    {
        if (m_geschlossen)
            throw IOException("geschlossen");
        if (m_position < m_text.size()) {
            const std::size_t n = std::min(puffer.size(), m_text.size() - m_position);
            std::memcpy(puffer.data(), m_text.data() + m_position, n);
            m_position += n;
            co_return n;
        }
        // The silence is a timer of one hour that the token can cut short. Closing the stream does
        // not wake a read that already waits here; the client has to stop its token to get out.
        asio::steady_timer uhr(co_await asio::this_coro::executor, std::chrono::hours(1));
        co_await uhr.async_wait(MitAbbruch(token));
        co_return 0;
    }
    asio::awaitable<void> SchreibeAsync(std::span<const std::uint8_t> daten, std::stop_token) override
    {
        // Records even after Schliesse, so the transcript also shows what was sent to a closed
        // stream.
        geschrieben->append(reinterpret_cast<const char*>(daten.data()), daten.size());
        co_return;
    }
    bool Verschluesselt() const noexcept override { return true; }
    void Schliesse() noexcept override { m_geschlossen = true; }

    // Shared with the test, which takes its copy before the stream moves into the connection and
    // can read it after the connection is gone.
    std::shared_ptr<std::string> geschrieben = std::make_shared<std::string>();

private:
    std::string m_text;
    std::size_t m_position = 0;
    bool m_geschlossen = false;
};

// 300 ms keep the tests of a silent server short.
MailServer KurzeWartezeit()
{
    MailServer server;
    server.Host = "skript";
    server.Wartezeit = TimeSpan::FromMilliseconds(300);
    return server;
}

// The greeting and the full answer to K0001, the CAPABILITY command of BegruesseAsync. IDLE has to
// be listed, or WarteAsync would decline without sending anything.
const std::string kGruss = "* OK hallo\r\n* CAPABILITY IMAP4rev1 IDLE\r\nK0001 OK fertig\r\n";

}

TEST(ImapStummerServer, SilenceEndsInTimeOrAsCancellation)
{
    // No answer to DONE: after Wartezeit the wait ends and the stream is closed.
    auto strom = std::make_unique<StummerServer>(kGruss + "+ idling\r\n");
    auto geschrieben = strom->geschrieben;
    LaufeSynchron([&]() -> asio::awaitable<void> {
        auto v = co_await ImapVerbindung::BegruesseAsync(std::move(strom), KurzeWartezeit(), {});
        std::stop_source abbruch;
        // Stopped before the wait begins, so DONE follows directly on "+ idling". The script has
        // no K0002 line, so the end of IDLE is never confirmed.
        abbruch.request_stop();
        try {
            co_await v->WarteAsync([](const ImapEreignis&) {}, abbruch.get_token());
            ADD_FAILURE() << std::string("IDLE endete ohne Antwort auf DONE");
        } catch (const MailException& e) {
            EXPECT_EQ(std::string(e.what()), "Der Server antwortet nicht.");
        }
        // The lock is free and the closed stream fails the next command at once.
        try {
            co_await v->BefehlAsync("NOOP", {});
            ADD_FAILURE() << std::string("Befehl über geschlossenen Strom gelang");
        } catch (const IOException&) {
        }
    }());
    // DONE carries no tag because it continues K0002. NOOP is in the record although the stream
    // was closed: the stub notes the write, and the read after it throws.
    EXPECT_EQ(*geschrieben, "K0001 CAPABILITY\r\nK0002 IDLE\r\nDONE\r\nK0003 NOOP\r\n");

    // Silence before the answer, inside a line, inside a literal that arrived
    // together with the lines before it, and after a whole literal.
    for (const std::string& rest : { std::string(), std::string("* 1 FETCH (UID 5"),
             std::string("* 1 FETCH (BODY[] {5}\r\nab"), std::string("* 1 FETCH (BODY[] {2}\r\nab") }) {
        SCOPED_TRACE(rest);
        LaufeSynchron([&]() -> asio::awaitable<void> {
            auto v = co_await ImapVerbindung::BegruesseAsync(std::make_unique<StummerServer>(kGruss + rest),
                KurzeWartezeit(), {});
            try {
                co_await v->BefehlAsync("NOOP", {});
                ADD_FAILURE() << std::string("keine Zeitüberschreitung");
            } catch (const MailException& e) {
                // The limit has to cover each read that a response needs, not just its first one;
                // the message is the same wherever the server falls silent.
                EXPECT_EQ(std::string(e.what()), "Der Server antwortet nicht.");
            }
        }());
    }

    LaufeSynchron([&]() -> asio::awaitable<void> {
        auto v = co_await ImapVerbindung::BegruesseAsync(std::make_unique<StummerServer>(kGruss), KurzeWartezeit(), {});
        std::stop_source abbruch;
        std::thread spaeter([&] {
            // 50 ms are well below the Wartezeit of 300 ms, so the command must end as a
            // cancellation and not with the timeout message.
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            abbruch.request_stop();
        });
        bool abgebrochen = false;
        try {
            co_await v->BefehlAsync("NOOP", abbruch.get_token());
        } catch (const OperationCanceledException&) {
            abgebrochen = true;
        }
        // Joined here, before abbruch, which the thread refers to, goes out of scope.
        spaeter.join();
        EXPECT_TRUE(abgebrochen);
    }());
}

TEST(ImapStummerServer, LoginDisabledSendsNoPassword)
{
    // The test server counts loopback as secure and never disables login there, hence the script.
    auto strom = std::make_unique<StummerServer>("* OK hallo\r\n* CAPABILITY IMAP4rev1 LOGINDISABLED\r\nK0001 OK\r\n");
    auto geschrieben = strom->geschrieben;
    LaufeSynchron([&]() -> asio::awaitable<void> {
        auto v = co_await ImapVerbindung::BegruesseAsync(std::move(strom), KurzeWartezeit(), {});
        try {
            // The refusal has to come from the client itself: the script holds no answer to a
            // login, so one that was sent could only run into the timeout.
            co_await v->AnmeldenAsync("bob", "bobpw", {});
            ADD_FAILURE() << std::string("Anmeldung trotz LOGINDISABLED");
        } catch (const ImapAblehnung&) {
            ADD_FAILURE() << std::string("Kennwort gesendet");
        } catch (const MailException& e) {
            EXPECT_NE(std::string(e.what()).find("keine Anmeldung mit Kennwort"), std::string::npos) << e.what();
        }
    }());
    // Neither LOGIN nor AUTHENTICATE was written, so the password never reached the stream.
    EXPECT_EQ(*geschrieben, "K0001 CAPABILITY\r\n");
}

namespace {

// Over plain TCP from a scripted server; Tls as the security skips STARTTLS.
asio::awaitable<std::unique_ptr<ImapVerbindung>> SkriptVerbindung(const NetzTest::SkriptServer& skript)
{
    MailServer server = KurzeWartezeit();
    server.Host = "127.0.0.1";
    server.Port = skript.Port();
    auto strom = co_await Netz::OeffneAsync(server, TlsBeginn::NachStartTls, {});
    co_return co_await ImapVerbindung::BegruesseAsync(std::move(strom), server, {});
}

}

TEST(ImapSkriptServer, AServerThatStopsReadingAfterTheContinuationFailsTheAppendInTime)
{
    // One answer for CAPABILITY and one for APPEND; after "+ los" the server neither answers nor
    // reads.
    NetzTest::SkriptServer skript("* OK hallo\r\n", { "* CAPABILITY IMAP4rev1\r\nK0001 OK\r\n", "+ los\r\n" });
    const auto anfang = std::chrono::steady_clock::now();
    LaufeSynchron([&]() -> asio::awaitable<void> {
        auto v = co_await SkriptVerbindung(skript);
        // 30 MiB are more than the socket buffers are expected to take, so the write itself gets
        // stuck. A small message would vanish into the buffers and the test would see a missing
        // answer instead.
        const std::vector<std::uint8_t> gross(30 << 20, 'x');
        try {
            co_await v->AnhaengenAsync("INBOX", gross, {}, {});
            ADD_FAILURE() << std::string("angehängt");
        } catch (const MailException& e) {
            EXPECT_STREQ(e.what(), "Der Server antwortet nicht.");
        }
    }());
    // A loose bound over the 300 ms of Wartezeit that leaves room for slow machines.
    EXPECT_LT(std::chrono::steady_clock::now() - anfang, std::chrono::seconds(10));
}

TEST(ImapSkriptServer, ARefusalThatEchoesTheLoginShowsNeitherPasswordNorItsBase64)
{
    // The password holds a quote and a backslash, so LOGIN sends it escaped.
    const std::string kennwort = "ge\"heim\\1";
    struct Fall {
        const char* faehigkeiten;
        std::vector<std::string> antworten;
    };
    // {zeile} marks where the script server repeats the line it received from the client, which
    // holds the password in quoted form or as Base64.
    const Fall faelle[] = {
        { "IMAP4rev1", { "K0002 NO [AUTHENTICATIONFAILED] abgelehnt: {zeile}\r\n" } },
        { "IMAP4rev1 AUTH=PLAIN SASL-IR", { "K0002 NO abgelehnt: {zeile}\r\n" } },
        // Without SASL-IR the Base64 comes as the continuation line.
        { "IMAP4rev1 AUTH=PLAIN", { "+ \r\n", "K0002 BAD {zeile} nicht verstanden\r\n" } },
    };
    for (const Fall& f : faelle) {
        // The CAPABILITY answer comes first because it decides which way of logging in the client
        // takes; the answers to the login follow.
        std::vector<std::string> antworten { std::string("* CAPABILITY ") + f.faehigkeiten + "\r\nK0001 OK\r\n" };
        antworten.insert(antworten.end(), f.antworten.begin(), f.antworten.end());
        NetzTest::SkriptServer skript("* OK hallo\r\n", antworten);
        std::string meldung;
        LaufeSynchron([&]() -> asio::awaitable<void> {
            auto v = co_await SkriptVerbindung(skript);
            try {
                co_await v->AnmeldenAsync("bob", kennwort, {});
                ADD_FAILURE() << "angemeldet";
            } catch (const ImapAblehnung& e) {
                meldung = e.what();
            }
        }());
        SCOPED_TRACE(f.faehigkeiten);
        // The mask proves that the echo arrived and was replaced; without this check the two below
        // would also pass on an empty message.
        EXPECT_NE(meldung.find("***"), std::string::npos) << meldung;
        // "heim" stands between the quote and the backslash, so it would show up in the escaped
        // password as well as in the plain one.
        EXPECT_EQ(meldung.find("heim"), std::string::npos) << meldung;
        // The PLAIN mechanism sends an empty identity, the user and the password, separated by
        // NULs. The length 5 is needed because the string begins with one.
        EXPECT_EQ(meldung.find(Base64Kodiere(std::string("\0bob\0", 5) + kennwort)), std::string::npos) << meldung;
    }
}

TEST(ImapSkriptServer, ACommandCollectsNoMoreThanItsLimit)
{
    // A line has 12 bytes, so 5462 of them pass 65536. That is far below the limit of 100000,
    // which is reached only because the server sends this block again and again.
    std::string flut;
    while (flut.size() < 65536)
        flut += "* 1 EXISTS\r\n";
    NetzTest::SkriptServer skript("* OK hallo\r\n", {}, flut);
    try {
        // With no scripted answer the tagged line for K0001 never comes, so the count alone ends
        // the collecting.
        LaufeSynchron(SkriptVerbindung(skript));
        FAIL();
    } catch (const MailException& e) {
        EXPECT_STREQ(e.what(), "Der Server schickt auf einen Befehl mehr als 100000 Antworten.");
    }
}
