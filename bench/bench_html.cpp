// Reading HTML into flow documents against libxml2's HTML parser building
// its tree (htmlReadMemory) on the same bytes: the given files are joined and
// repeated to 1, 5 and 20 MB per set (a set is one argument group between
// "--set <name>" markers), each size read three times by both, best time
// counted. Prints MB/s per side and size, the heap bytes one paragraph with
// one run costs, the heap per block of the largest document, and last
// "ratio <our time / libxml2's>", the geometric mean over all inputs.
#include "ui/controls/text/codecs/DokumentHtml.h"
#include "ui/controls/text/Inline.h"

#include <libxml/HTMLparser.h>
#include <malloc.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

namespace {

using namespace Zerant::UI;
using Uhr = std::chrono::steady_clock;

std::string Lies(const char* pfad)
{
    std::ifstream ein(pfad, std::ios::binary);
    return { std::istreambuf_iterator<char>(ein), std::istreambuf_iterator<char>() };
}

// The best of three runs of lies; freeing what it made is not timed.
double Bestzeit(const std::function<void()>& lies, const std::function<void()>& frei)
{
    double beste = 1e300;
    for (int i = 0; i < 3; ++i) {
        const auto t0 = Uhr::now();
        lies();
        beste = std::min(beste, std::chrono::duration<double>(Uhr::now() - t0).count());
        frei();
        // glibc would merge the freed chunks inside the next timed run.
        malloc_trim(0);
    }
    return beste;
}

std::size_t Heap()
{
    return mallinfo2().uordblks;
}

std::size_t Bloecke(const BlockCollection& blocks)
{
    std::size_t n = 0;
    for (const auto& b : blocks) {
        ++n;
        if (const auto* list = dynamic_cast<const List*>(b.get())) {
            for (const auto& item : list->ListItems())
                n += 1 + Bloecke(item->Blocks());
        } else if (const auto* table = dynamic_cast<const Table*>(b.get())) {
            for (const auto& gruppe : table->RowGroups()) {
                for (const auto& row : gruppe->Rows()) {
                    ++n;
                    for (const auto& cell : row->Cells())
                        n += 1 + Bloecke(cell->Blocks());
                }
            }
        }
    }
    return n;
}

// The heap one paragraph costs inside a document, with one short run or
// without; and one run alone.
void AbsatzBytes()
{
    constexpr int kAnzahl = 10'000;
    double bytes[2];
    for (const bool mitLauf : { false, true }) {
        malloc_trim(0);
        const std::size_t vorher = Heap();
        auto doc = Neu<FlowDocument>();
        for (int i = 0; i < kAnzahl; ++i) {
            auto p = Neu<Paragraph>();
            if (mitLauf) {
                auto run = Neu<Run>();
                run->SetText("Wort");
                p->Inlines().Add(std::move(run));
            }
            doc->Blocks().Add(std::move(p));
        }
        bytes[mitLauf] = static_cast<double>(Heap() - vorher) / kAnzahl;
    }
    std::printf("one paragraph with one run: %.0f bytes (the paragraph %.0f, the run %.0f)\n", bytes[1], bytes[0],
        bytes[1] - bytes[0]);
}

}

int main(int argc, char** argv)
{
    struct Satz {
        std::string Name;
        std::string Text;
    };
    std::vector<Satz> saetze;
    for (int i = 1; i < argc; ++i) {
        if (std::string(argv[i]) == "--set" && i + 1 < argc)
            saetze.push_back({ argv[++i], {} });
        else if (!saetze.empty())
            saetze.back().Text += Lies(argv[i]);
    }
    xmlInitParser();
    double logSumme = 0;
    int anzahl = 0;
    std::size_t groessterBloecke = 0;
    double groessterHeap = 0;
    for (const Satz& s : saetze) {
        if (s.Text.empty())
            continue;
        for (const std::size_t mb : { 1, 5, 20 }) {
            std::string eingabe;
            // Just below the reader's cut, so both sides read the same bytes.
            const std::size_t ziel = mb == 20 ? 19'900'000 : mb * 1'000'000;
            while (eingabe.size() < ziel)
                eingabe += s.Text;
            eingabe.resize(ziel);
            std::shared_ptr<FlowDocument> doc;
            const double unsere = Bestzeit([&] { doc = DokumentHtml::Lies(eingabe); }, [&] { doc.reset(); });
            htmlDocPtr baum = nullptr;
            const double libxml = Bestzeit(
                [&] {
                    baum = htmlReadMemory(eingabe.data(), static_cast<int>(eingabe.size()), nullptr, "UTF-8",
                        HTML_PARSE_RECOVER | HTML_PARSE_NOERROR | HTML_PARSE_NOWARNING | HTML_PARSE_NONET);
                },
                [&] { xmlFreeDoc(baum); });
            if (mb == 20) {
                const std::size_t vorher = Heap();
                doc = DokumentHtml::Lies(eingabe);
                groessterBloecke = Bloecke(doc->Blocks());
                groessterHeap = static_cast<double>(Heap() - vorher);
                doc.reset();
            }
            const double megabyte = static_cast<double>(eingabe.size()) / 1e6;
            std::printf("%s %zu MB: zerant %.1f MB/s, libxml2 %.1f MB/s, ratio %.2f\n", s.Name.c_str(), mb,
                megabyte / unsere, megabyte / libxml, unsere / libxml);
            logSumme += std::log(unsere / libxml);
            ++anzahl;
        }
    }
    AbsatzBytes();
    if (groessterBloecke > 0)
        std::printf("20 MB document: %zu blocks, %.0f bytes per block\n", groessterBloecke,
            groessterHeap / static_cast<double>(groessterBloecke));
    xmlCleanupParser();
    if (anzahl == 0)
        return 1;
    std::printf("ratio %.2f\n", std::exp(logSumme / anzahl));
    return 0;
}
