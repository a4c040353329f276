// The hand-written patterns against two real regex engines given the same
// expressions, over every short string of a small alphabet and many random
// longer ones.

#include "ui/framework/shell/Dateimuster.h"

// pcre2.h picks its 8-bit functions by this macro, so it has to stand before the include.
#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <unistd.h>
#include <vector>

namespace Zerant::UI {
namespace {

// Both engines get these strings unchanged. PythonAntworten puts them inside double quotes within
// a single-quoted shell argument, so a quote character in either would break the command.
constexpr const char* kMuster = R"(^\*\.([A-Za-z0-9_+\-]{1,32}|\*)$)";
constexpr const char* kEndung = R"(^[a-z0-9_+\-]{1,32}$)";

TEST(Dateimuster, Faelle)
{
    struct Fall {
        const char* text;
        bool muster;
        bool endung;
    };
    // "$" also matches before one final newline, so "*.txt\n" and "pdf\n" pass while two newlines
    // fail. Upper case is allowed in a pattern but not in an extension.
    const Fall faelle[] = {
        { "*.*", true, false },
        { "*.txt", true, false },
        { "*.TXT", true, false },
        { "*.tar+gz", true, false },
        { "*.tar.gz", false, false },
        { "*", false, false },
        { "*.", false, false },
        { "*.txt\n", true, false },
        { "*.txt\n\n", false, false },
        { "*.*\n", true, false },
        { " *.txt", false, false },
        { "*.txt ", false, false },
        { "pdf", false, true },
        { "x_y+z", false, true },
        { "PDF", false, false },
        { ".pdf", false, false },
        { "", false, false },
        { "\n", false, false },
        { "pdf\n", false, true },
        { "p\xC3\xA4", false, false },
    };
    for (const Fall& fall : faelle) {
        EXPECT_EQ(MusterRegel::Passt(fall.text), fall.muster) << fall.text;
        EXPECT_EQ(EndungRegel::Passt(fall.text), fall.endung) << fall.text;
    }
    // 32 characters after "*." are the most a pattern takes, and the extension has the same limit.
    EXPECT_TRUE(MusterRegel::Passt("*." + std::string(32, 'a')));
    EXPECT_FALSE(MusterRegel::Passt("*." + std::string(33, 'a')));
    EXPECT_TRUE(EndungRegel::Passt(std::string(32, '9')));
    EXPECT_FALSE(EndungRegel::Passt(std::string(33, '9')));
}

// Owns a compiled expression and one match block that Passt overwrites on each call, even though
// it is const; one object therefore must not be used by two threads at once.
class Pcre2Ausdruck {
public:
    explicit Pcre2Ausdruck(const char* muster)
    {
        int fehler = 0;
        PCRE2_SIZE stelle = 0;
        // PCRE2_UTF makes the engine read code points instead of bytes, so "ä" counts as one
        // character, as it does in Python.
        m_code = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(muster), PCRE2_ZERO_TERMINATED, PCRE2_UTF, &fehler,
            &stelle, nullptr);
        m_daten = pcre2_match_data_create_from_pattern(m_code, nullptr);
    }
    ~Pcre2Ausdruck()
    {
        pcre2_match_data_free(m_daten);
        pcre2_code_free(m_code);
    }
    // A copy would free the same two handles twice.
    Pcre2Ausdruck(const Pcre2Ausdruck&) = delete;
    Pcre2Ausdruck& operator=(const Pcre2Ausdruck&) = delete;

    bool Passt(const std::string& text) const
    {
        // A negative result means no match or an error; both count as not matching.
        return pcre2_match(m_code, reinterpret_cast<PCRE2_SPTR>(text.data()), text.size(), 0, 0, m_daten, nullptr) >= 0;
    }

private:
    pcre2_code* m_code = nullptr;
    pcre2_match_data* m_daten = nullptr;
};

// Yields 1 + 12 + 144 + 1728 + 20736 = 22621 short strings, then 100000 random ones.
std::vector<std::string> Proben()
{
    const std::vector<std::string> alphabet = { "*", ".", "\n", " ", "a", "Z", "0", "+", "-", "_", "/", "\xC3\xA4" };
    std::vector<std::string> proben = { "" };
    std::size_t anfang = 0;
    for (int laenge = 1; laenge <= 4; ++laenge) {
        // The strings from anfang to ende are those of the previous length. ende is taken before
        // the loop appends, so a round extends just these.
        std::size_t ende = proben.size();
        for (std::size_t i = anfang; i < ende; ++i) {
            for (const std::string& zeichen : alphabet)
                proben.push_back(proben[i] + zeichen);
        }
        anfang = ende;
    }
    // Random strings, half of them starting like a pattern, so the length
    // limit and the tail are reached often.
    std::mt19937 zufall(37);
    // The generator has a fixed seed, so a failing sample turns up again in the next run with the
    // same standard library.
    for (int i = 0; i < 100000; ++i) {
        std::string text = i % 2 == 0 ? "*." : "";
        // At most 40 symbols with the prefix, enough to go past the limit of 32.
        std::size_t laenge = std::uniform_int_distribution<std::size_t>(0, 40 - text.size())(zufall);
        for (std::size_t j = 0; j < laenge; ++j) {
            // Mostly letters, so that long matching runs occur.
            int wahl = std::uniform_int_distribution<int>(0, 15)(zufall);
            // Values 0 to 11 pick from the alphabet and 12 to 15 give another "a", so "a" comes up
            // 5 times in 16.
            text += wahl < 12 ? alphabet[static_cast<std::size_t>(wahl)] : "a";
        }
        proben.push_back(std::move(text));
    }
    return proben;
}

// Keeps a sample with a newline on one line of the file: "*\n" becomes "2a0a". The bytes are
// unsigned because a negative one would index before the table.
std::string Hex(const std::string& text)
{
    static const char ziffern[] = "0123456789abcdef";
    std::string hex;
    for (unsigned char c : text) {
        hex += ziffern[c >> 4];
        hex += ziffern[c & 15];
    }
    return hex;
}

// Python's re, given the strings hex-encoded one per line, answers one line
// of two digits per string.
std::vector<std::string> PythonAntworten(const std::vector<std::string>& proben)
{
    auto ordner = std::filesystem::temp_directory_path();
    // The process id keeps test processes running side by side from sharing a file.
    auto eingabe = ordner / ("dateimuster-" + std::to_string(::getpid()) + ".txt");
    {
        // The block closes the stream, so the file is complete before Python opens it.
        std::ofstream out(eingabe);
        for (const std::string& probe : proben)
            out << Hex(probe) << '\n';
    }
    std::string befehl = std::string("/usr/bin/python3 -c '") + "import re,sys\n"
        + "m=re.compile(r\"" + kMuster + "\")\n" + "e=re.compile(r\"" + kEndung + "\")\n"
        + "for z in open(sys.argv[1]):\n"
        + " s=bytes.fromhex(z.strip()).decode(\"utf-8\")\n"
        + " print(\"%d%d\" % (bool(m.search(s)), bool(e.search(s))))\n"
        + "' " + eingabe.string();
    std::vector<std::string> antworten;
    if (FILE* rohr = ::popen(befehl.c_str(), "r")) {
        // An answer such as "10" with its newline fits whole; the newline is cut off below.
        char zeile[16];
        while (std::fgets(zeile, sizeof zeile, rohr))
            antworten.emplace_back(zeile, 2);
        ::pclose(rohr);
    }
    std::filesystem::remove(eingabe);
    return antworten;
}

TEST(Dateimuster, GleichWiePythonUndPcre2)
{
    if (!std::filesystem::exists("/usr/bin/python3"))
        GTEST_SKIP() << "python3 fehlt (tools/deps.sh)";
    const std::vector<std::string> proben = Proben();
    const std::vector<std::string> python = PythonAntworten(proben);
    // If Python does not start or stops early there are fewer answers than samples, and the loop
    // below would index past the end.
    ASSERT_EQ(python.size(), proben.size());
    Pcre2Ausdruck muster(kMuster);
    Pcre2Ausdruck endung(kEndung);
    std::size_t treffer = 0;
    for (std::size_t i = 0; i < proben.size(); ++i) {
        const std::string& probe = proben[i];
        bool m = MusterRegel::Passt(probe);
        bool e = EndungRegel::Passt(probe);
        treffer += m || e;
        // Stops at the first mismatch; the sample is printed in hex because it may hold newlines.
        ASSERT_EQ(muster.Passt(probe), m) << "PCRE2 Muster: " << Hex(probe);
        ASSERT_EQ(endung.Passt(probe), e) << "PCRE2 Endung: " << Hex(probe);
        ASSERT_EQ(python[i][0] == '1', m) << "Python Muster: " << Hex(probe);
        ASSERT_EQ(python[i][1] == '1', e) << "Python Endung: " << Hex(probe);
    }
    // The samples must reach both sides of each pattern.
    EXPECT_GT(treffer, 1000u);
}

}
}
