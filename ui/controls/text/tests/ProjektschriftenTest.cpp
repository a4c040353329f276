#include "ui/controls/text/Projektschriften.h"
#include "ui/controls/text/TextElement.h"
#include "testsupport/Systemschriften.h"


#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <map>

namespace Zerant::UI::Test {
namespace {

std::vector<std::uint8_t> Datei(const char* pfad)
{
    std::ifstream f(pfad, std::ios::binary);
    return {std::istreambuf_iterator<char>(f), {}};
}

const std::vector<std::uint8_t>& DejaVuSans()
{
    static const auto bytes = Datei(Zerant::Test::Schriften::kDejaVuSans);
    return bytes;
}

// A stream over bytes, seekable or not, that may fail after some bytes.
class Strom : public Ressourcenstrom {
public:
    Strom(std::shared_ptr<const std::vector<std::uint8_t>> bytes, bool suchbar, std::int64_t fehlerAb)
        : m_bytes(std::move(bytes)), m_suchbar(suchbar), m_fehlerAb(fehlerAb)
    {
    }
    std::optional<std::int64_t> Laenge() override
    {
        if (!m_suchbar)
            return std::nullopt;
        return static_cast<std::int64_t>(m_bytes->size());
    }
    std::size_t Lies(std::span<std::uint8_t> puffer) override
    {
        if (m_fehlerAb >= 0 && static_cast<std::int64_t>(m_pos) >= m_fehlerAb)
            throw IOException("Lesefehler");
        const std::size_t n = std::min(puffer.size(), m_bytes->size() - m_pos);
        std::memcpy(puffer.data(), m_bytes->data() + m_pos, n);
        m_pos += n;
        return n;
    }

private:
    std::shared_ptr<const std::vector<std::uint8_t>> m_bytes;
    bool m_suchbar;
    std::int64_t m_fehlerAb;
    std::size_t m_pos = 0;
};

// A module over named byte arrays.
class Modul : public Schriftmodul {
public:
    struct Ressource {
        std::shared_ptr<const std::vector<std::uint8_t>> Bytes;
        bool Suchbar = true;
        std::int64_t FehlerAb = -1;
    };
    std::string Name = "Test.Modul";
    std::map<std::string, Ressource> Ressourcen;
    bool Unlesbar = false;

    std::string VollerName() const override { return Name; }
    std::vector<std::string> Ressourcennamen() const override
    {
        if (Unlesbar)
            throw NotSupportedException("Keine Ressourcen");
        std::vector<std::string> namen;
        // Reverse order: the loader sorts them itself.
        for (auto it = Ressourcen.rbegin(); it != Ressourcen.rend(); ++it)
            namen.push_back(it->first);
        return namen;
    }
    std::unique_ptr<Ressourcenstrom> Oeffne(const std::string& name) const override
    {
        const auto it = Ressourcen.find(name);
        if (it == Ressourcen.end())
            return nullptr;
        return std::make_unique<Strom>(it->second.Bytes, it->second.Suchbar, it->second.FehlerAb);
    }
};

std::shared_ptr<Text::Schriftbibliothek> Leer()
{
    return std::make_shared<Text::Schriftbibliothek>(Text::Schriftbibliothek::kStandardDateigroesse, 10'000, 20'000);
}

std::vector<std::string> Texte(const Text::Schriftbibliothek& b)
{
    std::vector<std::string> t;
    for (const auto& m : b.Meldungen())
        t.push_back(m.Quelle + ": " + m.Text);
    return t;
}

TEST(Projektschriften, names_select_fonts_and_non_fonts_are_taken_but_not_counted)
{
    const auto font = std::make_shared<const std::vector<std::uint8_t>>(DejaVuSans());
    const auto kein = std::make_shared<const std::vector<std::uint8_t>>(100, std::uint8_t{7});
    auto m = std::make_shared<Modul>();
    m->Ressourcen["ZerantUI.Schrift/"] = {font};
    m->Ressourcen["ZerantUI.Schrift/b.ttf"] = {font, false};
    m->Ressourcen["zerantui.schrift/c.ttf"] = {font};
    m->Ressourcen["Andere/d.ttf"] = {font};
    m->Ressourcen["ZerantUI.Schrift/kaputt.ttf"] = {kein};
    const auto b = Leer();
    EXPECT_EQ(Projektschriften::LadeIn(m, b), 2);
    std::vector<std::string> quellen;
    for (const auto& e : b->Eintraege())
        quellen.push_back(e.Quelle);
    EXPECT_EQ(quellen, (std::vector<std::string>{"ZerantUI.Schrift/", "ZerantUI.Schrift/b.ttf"}));
    ASSERT_EQ(b->Meldungen().size(), 1u);
    EXPECT_EQ(b->Meldungen()[0].Quelle, "ZerantUI.Schrift/kaputt.ttf");
    EXPECT_NE(b->Finde("DejaVu Sans", 400, 5, false), nullptr);

    EXPECT_THROW(Projektschriften::LadeIn(nullptr, b), ArgumentNullException);
    EXPECT_THROW(Projektschriften::LadeIn(m, nullptr), ArgumentNullException);
}

TEST(Projektschriften, at_most_256_resources_per_module_in_name_order)
{
    const auto kein = std::make_shared<const std::vector<std::uint8_t>>(4, std::uint8_t{0});
    const auto font = std::make_shared<const std::vector<std::uint8_t>>(DejaVuSans());
    auto m = std::make_shared<Modul>();
    for (int i = 0; i < 300; ++i)
        m->Ressourcen[fmt::format("ZerantUI.Schrift/{:03}", i)] = {i == 255 || i == 256 ? font : kein};
    const auto b = Leer();
    EXPECT_EQ(Projektschriften::LadeIn(m, b), 1);
    ASSERT_EQ(b->Eintraege().size(), 1u);
    EXPECT_EQ(b->Eintraege()[0].Quelle, "ZerantUI.Schrift/255");
    const auto texte = Texte(*b);
    EXPECT_EQ(std::count(texte.begin(), texte.end(),
                  "Test.Modul: Mehr als 256 Schriften im Projekt; die weiteren werden übergangen."),
        1);
    // Every taken resource that is no font has its own message.
    EXPECT_EQ(texte.size(), 256u);
}

TEST(Projektschriften, resources_above_64_mib_are_skipped)
{
    constexpr std::size_t kGrenze = 67'108'864;
    auto genau = std::make_shared<std::vector<std::uint8_t>>(DejaVuSans());
    genau->resize(kGrenze);
    auto mehr = std::make_shared<std::vector<std::uint8_t>>(*genau);
    mehr->push_back(0);
    auto m = std::make_shared<Modul>();
    m->Ressourcen["a"] = {genau};
    m->Ressourcen["b"] = {mehr, true};
    m->Ressourcen["c"] = {mehr, false};
    const auto b = Leer();
    const auto gelesen = Projektschriften::Lies(*m, "a", *b);
    ASSERT_TRUE(gelesen);
    EXPECT_EQ(gelesen->size(), kGrenze);
    EXPECT_FALSE(Projektschriften::Lies(*m, "b", *b));
    EXPECT_FALSE(Projektschriften::Lies(*m, "c", *b));
    EXPECT_FALSE(Projektschriften::Lies(*m, "fehlt", *b));
    EXPECT_EQ(Texte(*b), (std::vector<std::string>{"b: Grösser als 64 MB; übergangen.", "c: Grösser als 64 MB; übergangen."}));
}

TEST(Projektschriften, read_and_list_failures_become_messages)
{
    const auto font = std::make_shared<const std::vector<std::uint8_t>>(DejaVuSans());
    auto m = std::make_shared<Modul>();
    m->Name = "";
    m->Ressourcen["ZerantUI.Schrift/a.ttf"] = {font, false, 100'000};
    m->Ressourcen["ZerantUI.Schrift/b.ttf"] = {font};
    const auto b = Leer();
    EXPECT_EQ(Projektschriften::LadeIn(m, b), 1);
    EXPECT_EQ(Texte(*b), (std::vector<std::string>{"ZerantUI.Schrift/a.ttf: Nicht lesbar: Lesefehler"}));
    m->Unlesbar = true;
    EXPECT_EQ(Projektschriften::LadeIn(m, b), 0);
    EXPECT_EQ(Texte(*b).back(), "?: Die Ressourcen der Assembly sind nicht lesbar: Keine Ressourcen");
}

TEST(Projektschriften, connect_loads_the_listed_modules)
{
    // The program lists none: the default library holds no project font.
    for (const auto& e : TextElement::Standardbibliothek()->Eintraege())
        EXPECT_FALSE(e.Quelle.starts_with(Projektschriften::kPraefix)) << e.Quelle;
    EXPECT_EQ(Projektschriften::Verbundene(), TextElement::Standardbibliothek());

    auto m = std::make_shared<Modul>();
    m->Ressourcen["ZerantUI.Schrift/s.ttf"] = {std::make_shared<const std::vector<std::uint8_t>>(DejaVuSans())};
    Projektschriften::NimmAuf(m);
    const auto b = Leer();
    Projektschriften::Verbinde(b);
    EXPECT_TRUE(Projektschriften::Entferne(m));
    EXPECT_FALSE(Projektschriften::Entferne(m));
    EXPECT_EQ(Projektschriften::Verbundene(), b);
    ASSERT_EQ(b->Eintraege().size(), 1u);
    EXPECT_EQ(b->Eintraege()[0].Quelle, "ZerantUI.Schrift/s.ttf");
    EXPECT_THROW(Projektschriften::NimmAuf(nullptr), ArgumentNullException);
}

}
}
