// Readers on several threads: the messages of open files read on several
// threads at once, each thread switching between more readers than it
// remembers B-tree descents for, read exactly what one thread alone reads.

#include "base/Exception.h"
#include "pst/PstDatei.h"
#include "pst/PstKnoten.h"
#include "pst/PstLtp.h"
#include "pst/PstStrom.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <unordered_set>
#include <vector>

using namespace Zerant;
using namespace Zerant::Global::Office;

namespace {

std::filesystem::path Fixture(const std::string& name)
{
    return std::filesystem::path(ZERANT_FIXTURES_DIR) / "pst" / name;
}

void Anhaengen(std::string& text, const MapiPropertyListe& liste)
{
    for (const MapiProperty& p : liste)
        text += p.ToString() + "\n";
}

std::string Text(const IMapiMessage& n)
{
    std::string text;
    Anhaengen(text, n.Properties());
    for (const auto& zeile : n.Recipients())
        Anhaengen(text, zeile);
    for (const auto& anlage : n.Attachments()) {
        Anhaengen(text, anlage->Properties());
        if (const auto eingebettet = anlage->EmbeddedMessage())
            text += "eingebettet\n" + Text(*eingebettet);
    }
    return text;
}

void Sammle(const PstDatei& datei, const PstOrdner& ordner, std::unordered_set<std::uint32_t>& besucht,
    std::vector<std::uint32_t>& nids)
{
    if (!besucht.insert(ordner.Nid()).second)
        return;
    if (const auto inhalt = datei.KnotenOderNull((ordner.Nid() & ~0x1Fu) | 0x0E))
        for (const PstZeile& zeile : PstLtp::Tabelle(*inhalt))
            nids.push_back(zeile.Kennung);
    for (const PstOrdner& kind : ordner.Unterordner())
        Sammle(datei, kind, besucht, nids);
}

struct Leser {
    std::shared_ptr<PstDatei> datei;
    std::vector<std::uint32_t> nids;
    std::vector<std::string> erwartet;
};

}

TEST(PstGleichzeitig, readers_on_several_threads_read_what_one_thread_reads)
{
    // Six readers, more than a thread remembers descents for; the same file
    // twice, as two readers of one file share nothing either.
    std::vector<Leser> leser;
    for (const char* name : { "ex-sample.ost", "ex-mailbox-unicode.pst", "ex-mailbox2-unicode.pst", "ex-small.ost",
             "ex-sample.ost", "jl-dist-list-unicode.pst" }) {
        // The expected texts from a reader of their own, so the threads
        // below start on readers with nothing read yet.
        const auto allein = PstDatei::Oeffne(Fixture(name));
        Leser l { PstDatei::Oeffne(Fixture(name)), {}, {} };
        std::unordered_set<std::uint32_t> besucht;
        Sammle(*allein, PstOrdner(*allein, PstNid::kWurzelordner), besucht, l.nids);
        for (const std::uint32_t nid : l.nids)
            l.erwartet.push_back(Text(*allein->Nachricht(nid)));
        leser.push_back(std::move(l));
    }
    ASSERT_GT(leser[0].nids.size(), 10u);

    // Each thread reads message i of every reader in turn, starting at a
    // reader of its own, so the threads meet in the same files at once.
    constexpr std::size_t kFaeden = 4;
    std::size_t meiste = 0;
    for (const Leser& l : leser)
        meiste = std::max(meiste, l.nids.size());
    std::atomic<std::size_t> falsch { 0 };
    std::vector<std::thread> faeden;
    for (std::size_t t = 0; t < kFaeden; ++t)
        faeden.emplace_back([&, t] {
            for (std::size_t i = 0; i < meiste; ++i)
                for (std::size_t k = 0; k < leser.size(); ++k) {
                    const Leser& l = leser[(t + k) % leser.size()];
                    if (i < l.nids.size() && Text(*l.datei->Nachricht(l.nids[i])) != l.erwartet[i])
                        ++falsch;
                }
        });
    for (std::thread& f : faeden)
        f.join();
    EXPECT_EQ(falsch.load(), 0u);
}

TEST(PstGleichzeitig, a_file_let_go_as_its_thread_ends_is_closed_cleanly)
{
    // A file held by an object of the thread's own is let go after what the
    // thread remembered of its lookups is gone (objects of a thread end in
    // the reverse order of their making); disposing it must not touch that.
    std::thread([] {
        thread_local std::shared_ptr<PstDatei> halter;
        halter = PstDatei::Oeffne(Fixture("ex-small.ost"));
        std::unordered_set<std::uint32_t> besucht;
        std::vector<std::uint32_t> nids;
        Sammle(*halter, PstOrdner(*halter, PstNid::kWurzelordner), besucht, nids);
        EXPECT_FALSE(nids.empty());
    }).join();
}

TEST(PstGleichzeitig, closing_while_others_read_never_reads_another_file)
{
    // Reads on other threads run outside any reader lock; a close in between
    // must not free the descriptor under a read, or the number, given at
    // once to the next file opened, would read that file's bytes.
    const auto pfad = Fixture("ex-small.ost");
    const auto andere = Fixture("ex-sample.ost");
    for (int runde = 0; runde < 20; ++runde) {
        const auto strom = PstDateiStrom::ZumLesen(pfad);
        std::vector<std::uint8_t> erwartet(4096);
        strom->LiesAn(0, erwartet);
        std::atomic<bool> los { false };
        std::atomic<int> falsch { 0 };
        std::vector<std::thread> faeden;
        for (int f = 0; f < 3; ++f)
            faeden.emplace_back([&] {
                while (!los)
                    std::this_thread::yield();
                std::vector<std::uint8_t> gelesen(erwartet.size());
                for (;;) {
                    try {
                        strom->LiesAn(0, gelesen);
                    } catch (const ObjectDisposedException&) {
                        return;
                    }
                    if (gelesen != erwartet)
                        ++falsch;
                }
            });
        los = true;
        std::this_thread::sleep_for(std::chrono::microseconds(200));
        strom->Schliesse();
        const auto neu = PstDateiStrom::ZumLesen(andere);
        for (std::thread& f : faeden)
            f.join();
        EXPECT_EQ(falsch.load(), 0) << "Runde " << runde;
    }
}
