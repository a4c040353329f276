#pragma once
// What the tests of the mail, folder and data-file commands share: a main
// window on the headless host over a given mailbox, its flows run on the
// dispatcher to their end, the message box it asks, and a data file as
// each independent reader sees it (folder path, subject, read state).

#include "app/Hauptfenster.h"

#include "mail/mime/Kopfzeilen.h"
#include "mail/mime/MimeLeser.h"
#include "mailmodel/Konto.h"
#include "mailmodel/Mailordner.h"
#include "mailmodel/Nachricht.h"
#include "mailmodel/Postfach.h"
#include "mailmodel/tests/ModellPeer.h"
#include "mailmodel/tests/PffSicht.h"
#include "ui/controls/basic/Meldungsfenster.h"
#include "ui/controls/basic/Meldungskarte.h"
#include "ui/controls/text/TextBlock.h"
#include "ui/core/Anwendung.h"
#include "ui/core/Dispatcher.h"
#include "ui/core/DispatcherExecutor.h"
#include "ui/hosts/Headless.h"

#include <asio/co_spawn.hpp>
#include <fmt/format.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <thread>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace Zerant::Mail::Client::BefehlsTest {

namespace fs = std::filesystem;
using Modell::Konto;
using Modell::Mailordner;
using Modell::Nachricht;

inline fs::path Fixture(const std::string& name)
{
    return fs::path(ZERANT_FIXTURES_DIR) / "pst" / name;
}

// A writable copy of a fixture in the folder.
inline fs::path Kopie(const std::string& fixture, const fs::path& ordner, const std::string& name = "postfach.pst")
{
    const fs::path ziel = ordner / name;
    fs::copy_file(Fixture(fixture), ziel, fs::copy_options::overwrite_existing);
    fs::permissions(ziel, fs::perms::owner_read | fs::perms::owner_write);
    return ziel;
}

inline std::shared_ptr<Mailordner> OrdnerNamens(const Konto& konto, const std::string& name)
{
    for (const auto& o : konto.AlleOrdner())
        if (o->Name() == name)
            return o;
    return nullptr;
}

inline std::shared_ptr<Nachricht> In(const std::shared_ptr<Mailordner>& ordner, const std::string& betreff)
{
    for (const auto& n : ordner->Nachrichten())
        if (n->Betreff() == betreff)
            return n;
    return nullptr;
}

class Probe {
public:
    // Fenster: the window's type, Hauptfenster or a test's subclass of it.
    template <typename Fenster = Hauptfenster>
    explicit Probe(std::shared_ptr<Modell::Postfach> postfach, Fenster* = nullptr)
    {
        m_fenster = UI::Neu<Fenster>(std::move(postfach), std::nullopt,
            [] { return DateTime(2026, 12, 17, 12, 0, 0); }, nullptr, nullptr);
        m_fenster->Show(m_host);
        Turns();
    }
    ~Probe()
    {
        if (m_fenster && m_fenster->IstGezeigt())
            m_fenster->Close();
        m_fenster.reset();
        Turns();
        m_dispatcher->Dispose();
    }
    Probe(const Probe&) = delete;
    Probe& operator=(const Probe&) = delete;

    Hauptfenster& F() { return *m_fenster; }
    std::shared_ptr<Hauptfenster>& Fenster() { return m_fenster; }
    UI::HeadlessFenster& Host() { return *m_host.Fenster().front(); }
    UI::Dispatcher& Verteiler() { return *m_dispatcher; }

    // Runs the dispatcher until it is idle.
    void Turns()
    {
        for (int i = 0; i < 100000 && m_dispatcher->Abarbeiten() > 0; ++i) {
        }
    }

    // Starts a flow on the dispatcher; its result lands in ziel once it ends.
    template <typename T>
    void Starte(asio::awaitable<T> ablauf, std::optional<T>& ziel)
    {
        asio::co_spawn(UI::DispatcherExecutor(*m_dispatcher), std::move(ablauf),
            [&ziel](std::exception_ptr fehler, T wert) {
                if (fehler)
                    std::rethrow_exception(fehler);
                ziel = std::move(wert);
            });
    }
    void Starte(asio::awaitable<void> ablauf, bool& fertig)
    {
        asio::co_spawn(UI::DispatcherExecutor(*m_dispatcher), std::move(ablauf), [&fertig](std::exception_ptr fehler) {
            if (fehler)
                std::rethrow_exception(fehler);
            fertig = true;
        });
    }
    // Turns the dispatcher until the condition holds, also while work on
    // the thread pool is still under way; at most 60 seconds.
    template <typename Bedingung>
    bool WarteBis(Bedingung bedingung)
    {
        const auto bis = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (!bedingung()) {
            if (std::chrono::steady_clock::now() > bis)
                return false;
            if (m_dispatcher->Abarbeiten() == 0)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        Turns();
        return true;
    }

    // Runs a flow to its end.
    template <typename T>
    T Laufe(asio::awaitable<T> ablauf)
    {
        std::optional<T> ziel;
        Starte(std::move(ablauf), ziel);
        EXPECT_TRUE(WarteBis([&] { return ziel.has_value(); }));
        return ziel.value_or(T {});
    }
    void Laufe(asio::awaitable<void> ablauf)
    {
        bool fertig = false;
        Starte(std::move(ablauf), fertig);
        EXPECT_TRUE(WarteBis([&] { return fertig; }));
    }

    // The message box the window shows, or none.
    std::shared_ptr<UI::Meldungsfenster> Meldung() const
    {
        for (const auto& w : m_fenster->OwnedWindows())
            if (w->LaufzeitTyp().IstGleichOderAbgeleitet(UI::Meldungsfenster::kTyp) && w->IstGezeigt())
                return std::static_pointer_cast<UI::Meldungsfenster>(w);
        return nullptr;
    }

private:
    std::shared_ptr<UI::Dispatcher> m_dispatcher = UI::Dispatcher::Erzeuge();
    UI::HeadlessHost m_host;
    std::shared_ptr<Hauptfenster> m_fenster;
};

// Whether the three independent readers are installed (tools/deps.sh).
inline bool HatLeser()
{
    return Modell::ModellTest::HatPypff() && Global::Office::PstTest::HatProgramm("readpst")
        && Global::Office::PstTest::HatProgramm("pffexport");
}

// "folder/path | subject | read" per message, sorted: the common ground of
// the model and the two exporting readers.
using Sicht = std::vector<std::string>;

inline std::string Zeile(const std::string& ordner, const std::string& betreff, bool gelesen)
{
    return fmt::format("{} | {} | {}", ordner, betreff, gelesen ? "gelesen" : "ungelesen");
}

inline void SammleSicht(const Mailordner& o, const std::string& pfad, Sicht& sicht)
{
    const std::string hier = pfad + "/" + o.Name();
    for (const auto& n : o.Nachrichten())
        sicht.push_back(Zeile(hier, n->Betreff(), n->Gelesen()));
    for (const auto& u : o.Unterordner())
        SammleSicht(*u, hier, sicht);
}

inline Sicht ModellSicht(const Konto& konto)
{
    Sicht sicht;
    for (const auto& o : konto.Ordner())
        SammleSicht(*o, "", sicht);
    std::sort(sicht.begin(), sicht.end());
    return sicht;
}

// Only the folders the model shows: the readers also export calendars and contacts.
inline Sicht Nur(const Sicht& sicht, const Sicht& vorbild)
{
    std::vector<std::string> ordner;
    for (const auto& z : vorbild)
        ordner.push_back(z.substr(0, z.find(" | ")));
    Sicht aus;
    for (const auto& z : sicht)
        if (std::find(ordner.begin(), ordner.end(), z.substr(0, z.find(" | "))) != ordner.end())
            aus.push_back(z);
    return aus;
}

// readpst's messages: one .eml file each below a folder per mail folder,
// read when it carries "Status: RO".
inline Sicht ReadpstSicht(const fs::path& pst)
{
    Global::Office::PstTest::TempDir arbeit("zt-readpst");
    Modell::ModellTest::Ausgabe(fmt::format("cd {} && readpst -j 0 -e -D -b -o . {} 2>&1 >/dev/null",
        Global::Office::PstTest::Quote(arbeit.Pfad()), Global::Office::PstTest::Quote(pst)));
    Sicht sicht;
    for (const auto& e : fs::recursive_directory_iterator(arbeit.Pfad())) {
        if (!e.is_regular_file() || e.path().extension() != ".eml")
            continue;
        const std::string bytes = Modell::ModellTest::DateiText(e.path());
        const auto teil = Global::Mail::MimeLeser::Teil(
            std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
        std::string ordner;
        const fs::path relativ = fs::relative(e.path().parent_path(), arbeit.Pfad());
        for (auto t = std::next(relativ.begin()); t != relativ.end(); ++t)
            ordner += "/" + t->string();
        sicht.push_back(Zeile(ordner, Global::Mail::Kopfzeilen::Dekodiere(teil.Kopfwert("Subject").value_or("")),
            teil.Kopfwert("Status").value_or("").find('R') != std::string::npos));
    }
    std::sort(sicht.begin(), sicht.end());
    return sicht;
}

// pffexport's messages, from the item files of its text export.
inline Sicht PffSicht(const fs::path& pst)
{
    Sicht sicht;
    for (const std::string& z : Modell::ModellTest::PffSicht(pst)) {
        std::vector<std::string> teile;
        std::size_t ab = 0;
        for (int i = 0; i < 4; ++i) {
            const std::size_t bis = z.find(" | ", ab);
            teile.push_back(z.substr(ab, bis == std::string::npos ? std::string::npos : bis - ab));
            ab = bis == std::string::npos ? z.size() : bis + 3;
        }
        sicht.push_back(Zeile(teile[0], teile[1], teile[3].find("Read") != std::string::npos));
    }
    std::sort(sicht.begin(), sicht.end());
    return sicht;
}

}
