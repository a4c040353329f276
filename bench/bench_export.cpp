// Exports an account opened read-only from a data file into a new data file
// and prints the time of the export alone (opening the account not counted).
//   bench_export <source.pst> <target.pst>

#include "mailmodel/PstAblage.h"
#include "mailmodel/PstExport.h"

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

using namespace Zerant::Mail::Modell;

namespace {

// The peak resident size so far, in KiB.
long Spitze()
{
    std::ifstream status("/proc/self/status");
    for (std::string zeile; std::getline(status, zeile);)
        if (zeile.rfind("VmHWM:", 0) == 0)
            return std::stol(zeile.substr(6));
    return 0;
}

}

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "Aufruf: bench_export <quelle.pst> <ziel.pst>\n");
        return 2;
    }
    const auto konto = PstAblage::Oeffne(argv[1], true);
    // The opened account itself holds a model object per message.
    const long offen = Spitze();
    const auto anfang = std::chrono::steady_clock::now();
    const std::size_t anzahl = PstExport::Schreibe(konto, std::filesystem::path(argv[2]));
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - anfang);
    std::printf("messages %zu\nexport_ms %lld\nkonto_kb %ld\nexport_kb %ld\n", anzahl, static_cast<long long>(ms.count()),
        offen, Spitze() - offen);
    konto->Schliesse();
    return 0;
}
