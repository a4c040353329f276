// A scripted server, only for what the real test server never sends: LIST
// with odd and very deep names, a FETCH repeating a UID, a SELECT without
// UIDVALIDITY, a refused STORE; and to see which commands a run sends.
#include "ImapPeer.h"

#include "base/Async.h"
#include "base/Exception.h"
#include "mail/net/ImapVerbindung.h"
#include "mail/net/Verbindung.h"
#include "mailmodel/ImapAbgleich.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <gtest/gtest.h>

namespace Zerant::Mail::Modell {
namespace {

namespace fs = std::filesystem;
using Global::Office::PstTest::TempDir;
using ModellTest::Ablage;

// Answers each command line with what `Antwort` gives for it (the command
// without its tag), then the tagged OK.
class SkriptServer final : public Global::Mail::Verbindung {
public:
    explicit SkriptServer(std::function<std::string(const std::string&)> antwort)
        : m_antwort(std::move(antwort))
    {
    }
    asio::awaitable<std::size_t> LiesAsync(std::span<std::uint8_t> puffer, std::stop_token) override
    {
        // A client that reads more than the script has answered gets an error here instead of
        // waiting forever.
        if (m_aus.empty())
            throw IOException("Das Skript ist zu Ende.");
        // Hands out at most what fits the caller's buffer; the rest stays in m_aus for the next
        // read, so a long answer may arrive in several pieces.
        const std::size_t n = std::min(puffer.size(), m_aus.size());
        std::memcpy(puffer.data(), m_aus.data(), n);
        m_aus.erase(0, n);
        co_return n;
    }
    asio::awaitable<void> SchreibeAsync(std::span<const std::uint8_t> daten, std::stop_token) override
    {
        // A write need not hold a whole command, so bytes collect here until a CRLF completes a
        // line; one write may also complete several lines.
        m_ein.append(reinterpret_cast<const char*>(daten.data()), daten.size());
        for (std::size_t ende; (ende = m_ein.find("\r\n")) != std::string::npos;) {
            const std::string zeile = m_ein.substr(0, ende);
            m_ein.erase(0, ende + 2);
            // Splits the tag from the command, as the reply must repeat the tag. With a tag A1,
            // "A1 UID STORE …" is recorded as "UID STORE …", and the answer "NO Nicht erlaubt"
            // goes out as "A1 NO Nicht erlaubt". Other answers are put before the tagged OK
            // unchanged, so they must bring their own line ends.
            const std::size_t blank = zeile.find(' ');
            Befehle.push_back(zeile.substr(blank + 1));
            const std::string antwort = m_antwort(Befehle.back());
            // An answer "NO …" refuses the command.
            m_aus += antwort.rfind("NO ", 0) == 0 ? zeile.substr(0, blank) + " " + antwort + "\r\n"
                                                  : antwort + zeile.substr(0, blank) + " OK fertig\r\n";
        }
        co_return;
    }
    bool Verschluesselt() const noexcept override { return true; }
    void Schliesse() noexcept override { }

    std::vector<std::string> Befehle;

private:
    std::function<std::string(const std::string&)> m_antwort;
    std::string m_ein;
    // An IMAP server speaks first, so the greeting is waiting before any command comes. It
    // announces neither MOVE nor UIDPLUS, which the move test below relies on.
    std::string m_aus = "* OK [CAPABILITY IMAP4rev1] bereit\r\n";
};

// Exactly 70 bytes long, the RFC822.SIZE the scripted header replies give; a change here must be
// carried over to them.
const std::string kMail = "From: a@example.org\r\nSubject: S\r\nMessage-ID: <s@example.org>\r\n\r\nText\r\n";

// The commands sent go to `befehle` when given.
ImapAbgleichErgebnis Laufe(const std::shared_ptr<Konto>& konto, std::function<std::string(const std::string&)> antwort,
    std::vector<std::string>* befehle = nullptr, std::stop_token token = {})
{
    // The lambda captures by reference, which holds because LaufeSynchron runs the coroutine to
    // its end before this statement is over. There is no login: the run starts right after the
    // greeting.
    return LaufeSynchron([&]() -> asio::awaitable<ImapAbgleichErgebnis> {
        Global::Mail::MailServer server;
        server.Host = "skript";
        auto strom = std::make_unique<SkriptServer>(std::move(antwort));
        // Taken before ownership moves into the connection; the pointer is good for as long as `v`
        // lives.
        auto* skript = strom.get();
        auto v = co_await Global::Mail::ImapVerbindung::BegruesseAsync(std::move(strom), server, {});
        // Copies the commands in a destructor so that the caller gets them even when the run
        // throws. It is declared after `v` and therefore destroyed before it, while the server
        // object still exists.
        struct Ende {
            SkriptServer* S;
            std::vector<std::string>* Ziel;
            ~Ende()
            {
                if (Ziel)
                    *Ziel = S->Befehle;
            }
        } ende { skript, befehle };
        ImapAbgleich abgleich(konto);
        co_return co_await abgleich.LaufeAsync(v.get(), token);
    }());
}

// An INBOX of one message; `kopf` answers the header fetch, `waehle` the SELECT.
std::function<std::string(const std::string&)> Eingang(std::string waehle, std::string kopf)
{
    // Captures copies, since the returned function outlives the parameters.
    return [=](const std::string& befehl) -> std::string {
        if (befehl.rfind("LIST", 0) == 0)
            return "* LIST () \"/\" \"INBOX\"\r\n";
        if (befehl.rfind("SELECT", 0) == 0)
            return waehle;
        // Must be tested before the "UID FETCH" prefix below, which a body download can carry too;
        // the other way round it would get the header reply. The literal's length comes from
        // kMail, and the UID in the reply is 7 whatever was asked for.
        if (befehl.find("BODY.PEEK[]") != std::string::npos)
            return "* 1 FETCH (UID 7 BODY[] {" + std::to_string(kMail.size()) + "}\r\n" + kMail + ")\r\n";
        if (befehl.rfind("UID FETCH", 0) == 0)
            return kopf;
        // An empty answer leaves just the tagged OK, so commands the script does not know succeed
        // without data.
        return "";
    };
}

const std::string kKopf = "* 1 FETCH (UID 7 FLAGS (\\Seen) RFC822.SIZE 70 INTERNALDATE \"01-Jul-2024 12:00:00 +0000\")\r\n";

TEST(ImapAbgleichSkript, ARepeatedUidIsMirroredOnce)
{
    TempDir dir("zerant-skript");
    const auto konto = ImapKonto::Oeffne(dir.Pfad() / "konto.pst", "anna@example.org");
    // The folder claims two messages, yet both FETCH lines carry UID 7, so one message must
    // result.
    const auto ergebnis = Laufe(konto, Eingang("* 2 EXISTS\r\n* OK [UIDVALIDITY 5] x\r\n", kKopf + kKopf));
    EXPECT_EQ(ergebnis.Neu, 1);
    EXPECT_EQ(konto->OrdnerDerArt(Ordnerart::Posteingang, "Posteingang")->Nachrichten().size(), 1U);
    konto->Schliesse();
}

TEST(ImapAbgleichSkript, ASelectWithoutUidValidityChangesNone)
{
    TempDir dir("zerant-skript");
    const auto konto = ImapKonto::Oeffne(dir.Pfad() / "konto.pst", "anna@example.org");
    EXPECT_EQ(Laufe(konto, Eingang("* 1 EXISTS\r\n* OK [UIDVALIDITY 5] x\r\n", kKopf)).Neu, 1);
    // A missing UIDVALIDITY must not count as a changed one: that would download UID 7 again and
    // make Neu 1. The stored 5 has to survive as well.
    const auto ergebnis = Laufe(konto, Eingang("* 1 EXISTS\r\n", kKopf));
    EXPECT_EQ(ergebnis.Neu, 0);
    EXPECT_EQ(ergebnis.Entfernt, 0);
    EXPECT_EQ(Ablage(*konto).Zustand().Ordner().Find("INBOX")->UidValidity, 5U);
    EXPECT_EQ(konto->OrdnerDerArt(Ordnerart::Posteingang, "Posteingang")->Nachrichten().size(), 1U);
    konto->Schliesse();
}

// Odd names are mirrored and found again; a path deeper than the loader's
// 32 levels is left alone, else every run would create it anew.
TEST(ImapAbgleichSkript, OddAndDeepNamesAreMirroredOnce)
{
    std::string tief = "T";
    // Starting from one part, this adds as many as the limit, so `tief` is one level too deep
    // while `grenze` below sits exactly on it. With a limit of 3 they would be T/T/T/T and G/G/G.
    for (int i = 1; i < ImapAbgleich::kHoechsteTiefe + 1; ++i)
        tief += "/T";
    std::string grenze = "G";
    for (int i = 1; i < ImapAbgleich::kHoechsteTiefe; ++i)
        grenze += "/G";
    const auto antwort = [&](const std::string& befehl) -> std::string {
        // The names cover an empty middle part, a separator at the end, an escaped quote and a
        // literal; {7} is the byte count of l&AOQ-t and must change with it.
        if (befehl.rfind("LIST", 0) == 0)
            return "* LIST () \"/\" \"a//b\"\r\n* LIST () \"/\" \"Ende/\"\r\n* LIST () \"/\" \"x\\\"y\"\r\n"
                   "* LIST () \"/\" {7}\r\nl&AOQ-t\r\n* LIST () \"/\" \""
                + tief + "\"\r\n* LIST () \"/\" \"" + grenze + "\"\r\n";
        if (befehl.rfind("SELECT", 0) == 0)
            return "* 0 EXISTS\r\n* OK [UIDVALIDITY 1] x\r\n";
        return "";
    };
    TempDir dir("zerant-skript");
    auto konto = ImapKonto::Oeffne(dir.Pfad() / "konto.pst", "anna@example.org");
    Laufe(konto, antwort);
    const std::size_t ordner = konto->AlleOrdner().size();
    const auto& zustand = Ablage(*konto).Zustand();
    EXPECT_EQ(zustand.Ordner().Find(tief), nullptr);
    EXPECT_NE(zustand.Ordner().Find(grenze), nullptr);
    // The state is keyed by the server's path: quoting is undone, as in x"y, but the encoded
    // l&AOQ-t stays as it was sent.
    for (const char* pfad : { "a//b", "Ende/", "x\"y", "l&AOQ-t" })
        EXPECT_NE(zustand.Ordner().Find(pfad), nullptr) << pfad;
    konto->Schliesse();

    konto = ImapKonto::Oeffne(dir.Pfad() / "konto.pst", "anna@example.org");
    Laufe(konto, antwort);
    // Compared with the count after the first run, so a folder that was not recognised after
    // reopening would show up as an extra one.
    EXPECT_EQ(konto->AlleOrdner().size(), ordner);
    konto->Schliesse();
}

// The server reports no messages: no header fetch goes out and the known
// UID counts as gone. A refused deletion is reported and leaves the queue.
TEST(ImapAbgleichSkript, AnEmptyFolderAndARefusedDeletion)
{
    TempDir dir("zerant-skript");
    const auto konto = ImapKonto::Oeffne(dir.Pfad() / "konto.pst", "anna@example.org");
    Laufe(konto, Eingang("* 1 EXISTS\r\n* OK [UIDVALIDITY 5] x\r\n", kKopf));
    const auto eingang = konto->OrdnerDerArt(Ordnerart::Posteingang, "Posteingang");
    ASSERT_EQ(eingang->Nachrichten().size(), 1U);

    // Removes the message here and queues the deletion; the server hears of it in the next run.
    konto->Entferne(eingang->Nachrichten().front());
    // Refuses the flag change alone and answers all else as before, so the run goes on to the
    // fetch after the refusal.
    const auto ablehnend = [](const std::string& befehl) -> std::string {
        if (befehl.rfind("UID STORE", 0) == 0)
            return "NO Nicht erlaubt";
        return Eingang("* 1 EXISTS\r\n* OK [UIDVALIDITY 5] x\r\n", kKopf)(befehl);
    };
    const auto abgelehnt = Laufe(konto, ablehnend);
    // The report joins the kind of the queued change and the server's text without its "NO".
    EXPECT_EQ(abgelehnt.Abgelehnt, std::vector<std::string> { "Loesche: Nicht erlaubt" });
    EXPECT_TRUE(Ablage(*konto).Zustand().Warteschlange.empty());
    // The server kept it, so the fetch brings it back.
    EXPECT_EQ(abgelehnt.Neu, 1);

    std::vector<std::string> befehle;
    // A header reply is still scripted, so a fetch sent by mistake would get an answer; that is
    // why the commands themselves are checked below.
    const auto leer = Laufe(konto, Eingang("* 0 EXISTS\r\n* OK [UIDVALIDITY 5] x\r\n", kKopf), &befehle);
    EXPECT_EQ(leer.Entfernt, 1);
    EXPECT_TRUE(eingang->Nachrichten().empty());
    EXPECT_TRUE(std::none_of(befehle.begin(), befehle.end(), [](const std::string& b) { return b.rfind("UID FETCH", 0) == 0; }));
    konto->Schliesse();
}

// An outbox is never created on the server, and deleting a folder the
// server never had sends nothing: both are dropped.
TEST(ImapAbgleichSkript, ChangesThatCannotApplyAreDropped)
{
    TempDir dir("zerant-skript");
    const auto konto = ImapKonto::Oeffne(dir.Pfad() / "konto.pst", "anna@example.org");
    std::shared_ptr<Mailordner> nurHier;
    {
        // While this guard lives, changes are not queued. The folder thus exists here without the
        // server being told, and the braces end the guard before the changes that are meant to be
        // queued.
        const auto still = Ablage(*konto).Still();
        nurHier = konto->NeuerOrdner(nullptr, "Nur hier", Ordnerart::Normal);
    }
    konto->NeuerOrdner(nullptr, "Postausgang", Ordnerart::Postausgang);
    konto->LoescheOrdner(nurHier);
    // Two entries: the creation of the outbox and the deletion of "Nur hier", whose own creation
    // was not queued.
    ASSERT_EQ(Ablage(*konto).Zustand().Warteschlange.size(), 2U);
    std::vector<std::string> befehle;
    const auto ergebnis = Laufe(konto, Eingang("* 0 EXISTS\r\n* OK [UIDVALIDITY 5] x\r\n", ""), &befehle);
    // A dropped change counts neither as carried out nor as refused, but it does leave the queue.
    EXPECT_EQ(ergebnis.Ausgefuehrt, 0);
    EXPECT_TRUE(ergebnis.Abgelehnt.empty());
    EXPECT_TRUE(Ablage(*konto).Zustand().Warteschlange.empty());
    EXPECT_TRUE(std::none_of(befehle.begin(), befehle.end(),
        [](const std::string& b) { return b.rfind("CREATE", 0) == 0 || b.rfind("DELETE", 0) == 0; }));
    konto->Schliesse();
}

// Cancelled during the downloads: the run fails so, and what the user
// queued meanwhile stays queued.
TEST(ImapAbgleichSkript, CancellationDuringTheDownloadsKeepsTheQueue)
{
    TempDir dir("zerant-skript");
    const auto konto = ImapKonto::Oeffne(dir.Pfad() / "konto.pst", "anna@example.org");
    std::stop_source abbruch;
    const auto eingang = Eingang("* 2 EXISTS\r\n* OK [UIDVALIDITY 5] x\r\n",
        kKopf + "* 2 FETCH (UID 8 FLAGS () RFC822.SIZE 70 INTERNALDATE \"01-Jul-2024 12:00:00 +0000\")\r\n");
    const auto antwort = [&](const std::string& befehl) {
        // The script is asked while the client is sending, so this acts at a fixed point in the
        // middle of the run, without timers or threads. The download still gets its answer; the
        // stop request takes effect after that.
        if (befehl.find("BODY.PEEK[]") != std::string::npos) {
            konto->NeuerOrdner(nullptr, "Neu", Ordnerart::Normal);
            abbruch.request_stop();
        }
        return eingang(befehl);
    };
    EXPECT_THROW(Laufe(konto, antwort, nullptr, abbruch.get_token()), OperationCanceledException);
    const auto& schlange = Ablage(*konto).Zustand().Warteschlange;
    // The one entry is the folder made during the download; a second body request would have
    // queued another.
    ASSERT_EQ(schlange.size(), 1U);
    EXPECT_EQ(schlange[0].Art, "NeuerOrdner");
    konto->Schliesse();
}

// The real server lists no special-use folders beside INBOX in a way that
// meets local folders of every kind at once, so the script does.
TEST(ImapAbgleichSkript, FirstRunTiesSpecialFoldersAndMirrorsPaths)
{
    TempDir dir("zerant-skript");
    auto konto = ImapKonto::Oeffne(dir.Pfad() / "konto.pst", "anna@example.org");
    std::shared_ptr<Mailordner> eingang, gesendet, geloescht, arbeit, ablage;
    {
        // Made without queue entries, so the run finds these folders unknown to the server and has
        // to match them with what LIST reports.
        const auto still = Ablage(*konto).Still();
        eingang = konto->OrdnerDerArt(Ordnerart::Posteingang, "Posteingang");
        gesendet = konto->OrdnerDerArt(Ordnerart::Gesendet, "Gesendete Elemente");
        geloescht = konto->OrdnerDerArt(Ordnerart::Geloescht, "Gelöschte Elemente");
        arbeit = konto->NeuerOrdner(nullptr, "Arbeit", Ordnerart::Normal);
        ablage = konto->NeuerOrdner(nullptr, "Ablage", Ordnerart::Archiv);
    }
    const std::size_t vorher = konto->AlleOrdner().size();
    const auto antwort = [](const std::string& befehl) -> std::string {
        // The letter case of "inbox" and "\trash" is odd on purpose. "Versandt" and "Abfall" can
        // be tied to local folders by their flags alone, as the names differ.
        if (befehl.rfind("LIST", 0) == 0)
            return "* LIST () \"/\" \"inbox\"\r\n* LIST (\\HasNoChildren \\Sent) \"/\" \"Versandt\"\r\n"
                   "* LIST (\\trash) \"/\" \"Abfall\"\r\n* LIST () \"/\" \"INBOX/Projekte\"\r\n"
                   "* LIST () \"/\" \"Projekte/2024\"\r\n* LIST () \"/\" \"ARBEIT\"\r\n* LIST () \"/\" \"ABLAGE\"\r\n";
        return Eingang("* 1 EXISTS\r\n* OK [UIDVALIDITY 5] x\r\n", kKopf)(befehl);
    };
    // Seven listed folders, and the script offers the same single message in each.
    EXPECT_EQ(Laufe(konto, antwort).Neu, 7);

    const auto& zustand = Ablage(*konto).Zustand();
    // An unknown path gives 0, so an equality check against a real id fails instead of crashing.
    const auto knoten = [&](const char* pfad) {
        const auto* eintrag = zustand.Ordner().Find(pfad);
        return eintrag ? eintrag->OrdnerNid : 0U;
    };
    EXPECT_EQ(knoten("inbox"), eingang->Kennung());
    EXPECT_EQ(knoten("Versandt"), gesendet->Kennung());
    EXPECT_EQ(knoten("Abfall"), geloescht->Kennung());
    // Only an ordinary folder meets a path part, in any letter case.
    EXPECT_EQ(knoten("ARBEIT"), arbeit->Kennung());
    // This would also hold if the path were missing and gave 0; the ASSERT on oben("ABLAGE") below
    // rules that out.
    EXPECT_NE(knoten("ABLAGE"), ablage->Kennung());
    for (const auto& ordner : { eingang, gesendet, geloescht, arbeit })
        EXPECT_EQ(ordner->Nachrichten().size(), 1U) << ordner->Name();

    // INBOX/Projekte does not go below the inbox (kind 1): an ordinary INBOX
    // is made at the top.
    const auto oben = [&](const std::string& name) -> std::shared_ptr<Mailordner> {
        for (const auto& o : konto->Ordner()) {
            if (o->Name() == name && o->Art() == Ordnerart::Normal)
                return o;
        }
        return nullptr;
    };
    // Accepts a null parent and returns null, so a missing upper folder ends in the ASSERTs below
    // and not in a null dereference.
    const auto unter = [](const std::shared_ptr<Mailordner>& o, const std::string& name) -> std::shared_ptr<Mailordner> {
        for (const auto& u : o ? o->Unterordner() : std::vector<std::shared_ptr<Mailordner>>()) {
            if (u->Name() == name)
                return u;
        }
        return nullptr;
    };
    const auto projekte = unter(oben("INBOX"), "Projekte");
    const auto jahr = unter(oben("Projekte"), "2024");
    ASSERT_NE(projekte, nullptr);
    ASSERT_NE(jahr, nullptr);
    ASSERT_NE(oben("ABLAGE"), nullptr);
    EXPECT_EQ(knoten("INBOX/Projekte"), projekte->Kennung());
    EXPECT_EQ(knoten("Projekte/2024"), jahr->Kennung());
    // The five new ones are INBOX, INBOX/Projekte, Projekte, Projekte/2024 and ABLAGE; the other
    // paths were tied to folders already here.
    EXPECT_EQ(konto->AlleOrdner().size(), vorher + 5);
    konto->Schliesse();

    // A second run finds every folder again by its node id.
    konto = ImapKonto::Oeffne(dir.Pfad() / "konto.pst", "anna@example.org");
    const auto zweiter = Laufe(konto, antwort);
    EXPECT_EQ(zweiter.Neu, 0);
    EXPECT_EQ(zweiter.Entfernt, 0);
    EXPECT_EQ(konto->AlleOrdner().size(), vorher + 5);
    konto->Schliesse();
}

// A move the server answers without new UIDs (no UIDPLUS): the local copy
// goes, and the target's fetch in the same run brings the server's copy.
TEST(ImapAbgleichSkript, AMoveWithoutNewUidsComesBackFromTheTarget)
{
    TempDir dir("zerant-skript");
    const auto konto = ImapKonto::Oeffne(dir.Pfad() / "konto.pst", "anna@example.org");
    bool verschoben = false;
    // A UID FETCH does not name its folder, so the script has to remember the last SELECT.
    std::string ausgewaehlt;
    const auto antwort = [&](const std::string& befehl) -> std::string {
        if (befehl.rfind("LIST", 0) == 0)
            return "* LIST () \"/\" \"INBOX\"\r\n* LIST () \"/\" \"Ziel\"\r\n";
        if (befehl.rfind("SELECT", 0) == 0) {
            // Cuts off "SELECT " (7 characters); the quotes around the name stay, hence the quoted
            // comparisons below.
            ausgewaehlt = befehl.substr(7);
            // True for the folder that holds the message. Before the copy, INBOX gives false ==
            // false and Ziel true == false; afterwards it is the other way round.
            const bool hat = (ausgewaehlt == "\"Ziel\"") == verschoben;
            return hat ? "* 1 EXISTS\r\n* OK [UIDVALIDITY 5] x\r\n" : "* 0 EXISTS\r\n* OK [UIDVALIDITY 5] x\r\n";
        }
        // Sets the flag and falls through to the plain OK at the end, which carries no new UID.
        if (befehl.rfind("UID COPY", 0) == 0)
            verschoben = true;
        if (befehl.rfind("UID FETCH", 0) == 0 && ausgewaehlt == "\"Ziel\"" && befehl.find("BODY.PEEK[]") == std::string::npos)
            return "* 1 FETCH (UID 3 FLAGS () RFC822.SIZE 70 INTERNALDATE \"01-Jul-2024 12:00:00 +0000\")\r\n";
        if (befehl.find("BODY.PEEK[]") != std::string::npos && ausgewaehlt == "\"Ziel\"")
            return "* 1 FETCH (UID 3 BODY[] {" + std::to_string(kMail.size()) + "}\r\n" + kMail + ")\r\n";
        // Serves the inbox with UID 7. The empty SELECT answer is not used, as SELECT has been
        // dealt with above.
        return Eingang("", kKopf)(befehl);
    };
    ASSERT_EQ(Laufe(konto, antwort).Neu, 1);
    const auto eingang = konto->OrdnerDerArt(Ordnerart::Posteingang, "Posteingang");
    std::shared_ptr<Mailordner> ziel;
    for (const auto& o : konto->Ordner()) {
        if (o->Name() == "Ziel")
            ziel = o;
    }
    ASSERT_NE(ziel, nullptr);
    ASSERT_EQ(eingang->Nachrichten().size(), 1U);
    // Kept to show afterwards that the state has dropped the old local message.
    const std::uint32_t alt = eingang->Nachrichten().front()->Kennung();

    konto->Verschiebe(eingang->Nachrichten().front(), ziel);
    std::vector<std::string> befehle;
    const auto ergebnis = Laufe(konto, antwort, &befehle);
    // The move counts as one executed change and the copy fetched from Ziel as one new message.
    // The local one that went with the move is not counted under Entfernt.
    EXPECT_EQ(ergebnis.Ausgefuehrt, 1);
    EXPECT_EQ(ergebnis.Neu, 1);
    EXPECT_EQ(ergebnis.Entfernt, 0);
    EXPECT_TRUE(eingang->Nachrichten().empty());
    ASSERT_EQ(ziel->Nachrichten().size(), 1U);
    const auto& zustand = Ablage(*konto).Zustand();
    EXPECT_TRUE(zustand.Ordner().Find("INBOX")->Uids.Empty());
    const auto* zielZustand = zustand.Ordner().Find("Ziel");
    ASSERT_EQ(zielZustand->Uids.Size(), 1U);
    // The target's UID 3 must point at the message now in the folder, or later changes to it would
    // not find their way to the server.
    EXPECT_EQ(zielZustand->Uids.begin()->first, 3U);
    EXPECT_EQ(zielZustand->Uids.begin()->second, ziel->Nachrichten().front()->Kennung());
    EXPECT_FALSE(zustand.Finde(alt).Gefunden);
    // Shows that the move really went out as a copy of UID 7, the way left without MOVE.
    EXPECT_TRUE(std::any_of(befehle.begin(), befehle.end(), [](const std::string& b) { return b.rfind("UID COPY 7", 0) == 0; }));
    konto->Schliesse();
}

}
}
