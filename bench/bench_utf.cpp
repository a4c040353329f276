// UTF-8 -> UTF-16 throughput of Utf8ZuUtf16 against glibc's iconv on the
// same inputs (ASCII, German with umlauts, CJK), both producing a fresh
// std::u16string. Prints last one line "ratio <ours / iconv>", the geometric
// mean over the inputs: lower is better.
#include "base/Utf.h"
#include "bench/Zeitsammler.h"

#include <benchmark/benchmark.h>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <iconv.h>
#include <map>
#include <stdexcept>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// Times two UTF-8 to UTF-16 converters on three repeated sentences, each filled up to at most this
// many bytes. main first sends every text through Utf8ZuUtf16 and back, and exits with 1 on a
// difference before any benchmark runs. Afterwards it pairs the times by input name, so the
// prefixes used for registering and for looking up must stay the same.
constexpr std::size_t kGroesse = 256 * 1024;

std::string Wiederhole(std::string_view satz)
{
    std::string text;
    // Appends whole sentences only, so the text never ends inside a multi-byte character. A
    // 10-byte sentence would give 26,214 copies or 262,140 bytes. satz must not be empty, or the
    // loop would not end.
    while (text.size() + satz.size() <= kGroesse) {
        text += satz;
    }
    return text;
}

struct Eingabe {
    const char* name;
    std::string text;
};

const std::vector<Eingabe>& Eingaben()
{
    static const std::vector<Eingabe> eingaben{
        {"ascii", Wiederhole("The quick brown fox jumps over the lazy dog; Subject: Re: meeting at 10:30.\r\n")},
        {"deutsch", Wiederhole("Grüße aus München: Die Größe der Übergänge ändert sich täglich, schöne Bücher. ")},
        {"cjk", Wiederhole("日本語の文章と中文的句子，漢字とかなを混ぜたテキストです。")},
    };
    return eingaben;
}

void Unser(benchmark::State& state, const std::string& text)
{
    for (auto _ : state) {
        std::u16string utf16 = Zerant::Utf8ZuUtf16(text);
        benchmark::DoNotOptimize(utf16.data());
    }
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(text.size()));
}

void Iconv(benchmark::State& state, const std::string& text)
{
    // Naming the byte order keeps iconv from writing a byte order mark in front of the text.
    const iconv_t cd = iconv_open("UTF-16LE", "UTF-8");
    if (cd == iconv_t(-1)) {
        state.SkipWithError("iconv_open");
        return;
    }
    for (auto _ : state) {
        // One unit per input byte is always enough: sequences of 1 to 3 bytes become one unit, and
        // 4 bytes become two.
        std::u16string utf16(text.size(), u'\0');
        char* ein = const_cast<char*>(text.data());
        std::size_t einRest = text.size();
        char* aus = reinterpret_cast<char*>(utf16.data());
        std::size_t ausRest = utf16.size() * sizeof(char16_t);
        // Puts the descriptor back into its initial state, since it is reused across iterations.
        iconv(cd, nullptr, nullptr, nullptr, nullptr);
        if (iconv(cd, &ein, &einRest, &aus, &ausRest) == std::size_t(-1)) {
            state.SkipWithError("iconv");
            break;
        }
        // ausRest is in bytes. Four CJK characters of 3 bytes give 12 units or 24 bytes of room; 8
        // are written, 16 remain, and 12 - 8 leaves 4 units.
        utf16.resize(utf16.size() - ausRest / sizeof(char16_t));
        benchmark::DoNotOptimize(utf16.data());
    }
    iconv_close(cd);
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(text.size()));
}


}

int main(int argc, char** argv)
{
    for (const auto& eingabe : Eingaben()) {
        // Both sides must agree before their speed means anything.
        if (Zerant::Utf16ZuUtf8(Zerant::Utf8ZuUtf16(eingabe.text)) != eingabe.text) {
            std::fprintf(stderr, "%s: Rundreise falsch\n", eingabe.name);
            return 1;
        }
        benchmark::RegisterBenchmark((std::string("Utf8ZuUtf16/") + eingabe.name).c_str(), Unser, eingabe.text);
        benchmark::RegisterBenchmark((std::string("iconv/") + eingabe.name).c_str(), Iconv, eingabe.text);
    }
    benchmark::Initialize(&argc, argv);
    Zerant::Bench::Zeitsammler sammler;
    benchmark::RunSpecifiedBenchmarks(&sammler);
    benchmark::Shutdown();

    Zerant::Bench::Gesamtverhaeltnis gesamt;
    for (const auto& eingabe : Eingaben()) {
        const auto v = sammler.Verhaeltnis(std::string("Utf8ZuUtf16/") + eingabe.name, std::string("iconv/") + eingabe.name);
        if (!v) {
            continue;
        }
        std::printf("%s: ratio %.3f\n", eingabe.name, *v);
        gesamt.Dazu(*v);
    }
    gesamt.Drucke();
    return 0;
}
