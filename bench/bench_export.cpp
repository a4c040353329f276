// Exports an account opened from a data file into a new data file and
// prints the time of the export alone (opening the account not counted).
//   bench_export <source.pst> <target.pst>

#include "mailmodel/PstAblage.h"
#include "mailmodel/PstExport.h"

#include <chrono>
#include <cstdio>
#include <filesystem>

using namespace Zerant::Mail::Modell;

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "Aufruf: bench_export <quelle.pst> <ziel.pst>\n");
        return 2;
    }
    const auto konto = PstAblage::Oeffne(argv[1], true);
    const auto anfang = std::chrono::steady_clock::now();
    const std::size_t anzahl = PstExport::Schreibe(konto, std::filesystem::path(argv[2]));
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - anfang);
    std::printf("messages %zu\nexport_ms %lld\n", anzahl, static_cast<long long>(ms.count()));
    konto->Schliesse();
    return 0;
}
