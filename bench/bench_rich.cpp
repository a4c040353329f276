// Reading RTF into flow documents against unrtf's text conversion
// ("unrtf --text") of the same 10 MB file: the file is made by our writer
// from a document of formatted paragraphs with umlauts, Cyrillic and emoji
// (\u escapes), bullet lists and tables. Each side runs three times, best
// time counted; ours includes reading the file. Prints MB/s per side and
// last "ratio <our time / unrtf's>".
#include "ui/controls/text/codecs/DokumentRtf.h"
#include "ui/controls/text/TextElement.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>

namespace {

using namespace Zerant::UI;
using Uhr = std::chrono::steady_clock;

double Bestzeit(const std::function<void()>& lauf)
{
    double beste = 1e300;
    for (int i = 0; i < 3; ++i) {
        const auto t0 = Uhr::now();
        lauf();
        beste = std::min(beste, std::chrono::duration<double>(Uhr::now() - t0).count());
    }
    return beste;
}

std::shared_ptr<Paragraph> Absatz(int i)
{
    static const char* const kTexte[] = { "Grüße aus Köln, die Straße ist überfüllt. ",
        "Привет из Москвы, погода хорошая. ", "Viel Spaß 😀 beim Lesen der Nachricht! ",
        "Plain ASCII text of a longer kind that fills most of a line in a mail. " };
    auto p = Neu<Paragraph>();
    for (int k = 0; k < 4; ++k) {
        auto run = Neu<Run>();
        run->SetText(kTexte[(i + k) % 4]);
        if (k == 1)
            run->SetValue(TextElement::FontWeightProperty(), 700);
        if (k == 2)
            run->SetValue(TextElement::FontStyleProperty(), FontStyle::Italic);
        p->Inlines().Add(std::move(run));
    }
    return p;
}

// Our writer's RTF of one block of body text, a list and a table.
std::string Stueck()
{
    const auto doc = Neu<FlowDocument>();
    for (int i = 0; i < 40; ++i)
        doc->Blocks().Add(Absatz(i));
    auto list = Neu<List>();
    for (int i = 0; i < 5; ++i) {
        auto item = Neu<ListItem>();
        item->Blocks().Add(Absatz(i));
        list->ListItems().Add(std::move(item));
    }
    doc->Blocks().Add(std::move(list));
    auto table = Neu<Table>();
    auto gruppe = Neu<TableRowGroup>();
    for (int r = 0; r < 4; ++r) {
        auto row = Neu<TableRow>();
        for (int c = 0; c < 3; ++c) {
            auto cell = Neu<TableCell>();
            cell->Blocks().Add(Absatz(r + c));
            row->Cells().Add(std::move(cell));
        }
        gruppe->Rows().Add(std::move(row));
    }
    table->RowGroups().Add(std::move(gruppe));
    doc->Blocks().Add(std::move(table));
    const std::string rtf = DokumentRtf::Schreibe(doc.get());
    // The body without the header and the closing brace.
    const std::size_t anfang = rtf.find("\r\n") + 2;
    return rtf.substr(anfang, rtf.size() - 1 - anfang);
}

}

int main()
{
    const std::string stueck = Stueck();
    std::string rtf = "{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl{\\f0 Segoe UI;}}\r\n";
    while (rtf.size() < 10'000'000)
        rtf += stueck;
    rtf += "}";
    const std::filesystem::path datei = std::filesystem::temp_directory_path() / "zerant-bench-rich.rtf";
    {
        std::ofstream aus(datei, std::ios::binary);
        aus << rtf;
    }
    const double mb = static_cast<double>(rtf.size()) / 1e6;
    std::size_t bloecke = 0;
    const double unsere = Bestzeit([&] {
        std::ifstream ein(datei, std::ios::binary);
        const std::string text { std::istreambuf_iterator<char>(ein), std::istreambuf_iterator<char>() };
        bloecke = static_cast<std::size_t>(DokumentRtf::Lies(text)->Blocks().Count());
    });
    const std::string befehl = "unrtf --text '" + datei.string() + "' >/dev/null 2>&1";
    int rc = 0;
    const double peer = Bestzeit([&] { rc = std::system(befehl.c_str()); });
    std::filesystem::remove(datei);
    if (rc != 0) {
        std::fprintf(stderr, "unrtf fehlt oder scheitert (%d)\n", rc);
        return 1;
    }
    std::printf("RTF %.1f MB, %zu Blöcke\n", mb, bloecke);
    std::printf("zerant: %.3f s, %.1f MB/s\n", unsere, mb / unsere);
    std::printf("unrtf --text: %.3f s, %.1f MB/s\n", peer, mb / peer);
    std::printf("ratio %.3f\n", unsere / peer);
    return 0;
}
