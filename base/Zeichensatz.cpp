#include "base/Zeichensatz.h"

#include "base/Exception.h"
#include "base/Utf.h"

#include <array>
#include <cerrno>
#include <iconv.h>
#include <map>
#include <mutex>
#include <utility>

namespace Zerant {

namespace {

struct Eintrag {
    int codepage;
    const char* iconvName;
    // Bytes one replacement stands for when iconv rejects a sequence: a code
    // unit of the encoding (byte-oriented encodings resynchronise byte by byte).
    std::size_t einheit;
    // The charset names and aliases, lower case, separated by blanks.
    std::string_view namen;
    // UTF-16 and UTF-32 without a byte order in the name: a byte-order mark
    // decides and is dropped, big-endian without one (RFC 2781 4.3).
    bool mitBom = false;
};

// The one table of names and code pages.
constexpr Eintrag kTabelle[] = {
    { 65001, "UTF-8", 1, "utf-8 utf8 unicode-1-1-utf-8 unicode-2-0-utf-8 x-unicode20utf8" },
    { 1200, "UTF-16LE", 2, "utf-16le unicode ucs-2 iso-10646-ucs-2 csunicode" },
    { 1201, "UTF-16BE", 2, "utf-16be unicodefffe" },
    { 12000, "UTF-32LE", 4, "utf-32le" },
    { 12001, "UTF-32BE", 4, "utf-32be" },
    // After the entries with a byte order, so their code pages find those.
    { 1200, "UTF-16", 2, "utf-16", true },
    { 12000, "UTF-32", 4, "utf-32", true },
    { 20127, "ASCII", 1,
        "us-ascii ascii us ansi_x3.4-1968 ansi_x3.4-1986 iso646-us iso-ir-6 iso_646.irv:1991 cp367 ibm367 csascii" },
    { 1250, "CP1250", 1, "windows-1250 cp1250 x-cp1250" },
    { 1251, "CP1251", 1, "windows-1251 cp1251 x-cp1251" },
    { 1252, "CP1252", 1, "windows-1252 cp1252 x-ansi" },
    { 1253, "CP1253", 1, "windows-1253 cp1253" },
    { 1254, "CP1254", 1, "windows-1254 cp1254" },
    { 1255, "CP1255", 1, "windows-1255 cp1255" },
    { 1256, "CP1256", 1, "windows-1256 cp1256" },
    { 1257, "CP1257", 1, "windows-1257 cp1257" },
    { 1258, "CP1258", 1, "windows-1258 cp1258" },
    { 874, "CP874", 1, "windows-874 cp874 dos-874 tis-620 iso-8859-11" },
    { 28591, "ISO-8859-1", 1,
        "iso-8859-1 iso8859-1 iso_8859-1 iso_8859-1:1987 latin1 l1 iso-ir-100 cp819 ibm819 csisolatin1" },
    { 28592, "ISO-8859-2", 1, "iso-8859-2 iso8859-2 iso_8859-2 iso_8859-2:1987 latin2 l2 iso-ir-101 csisolatin2" },
    { 28593, "ISO-8859-3", 1, "iso-8859-3 iso8859-3 iso_8859-3 iso_8859-3:1988 latin3 l3 iso-ir-109 csisolatin3" },
    { 28594, "ISO-8859-4", 1, "iso-8859-4 iso8859-4 iso_8859-4 iso_8859-4:1988 latin4 l4 iso-ir-110 csisolatin4" },
    { 28595, "ISO-8859-5", 1, "iso-8859-5 iso8859-5 iso_8859-5 iso_8859-5:1988 cyrillic iso-ir-144 csisolatincyrillic" },
    { 28596, "ISO-8859-6", 1,
        "iso-8859-6 iso8859-6 iso_8859-6 iso_8859-6:1987 arabic iso-ir-127 ecma-114 csisolatinarabic" },
    { 28597, "ISO-8859-7", 1,
        "iso-8859-7 iso8859-7 iso_8859-7 iso_8859-7:1987 greek greek8 iso-ir-126 ecma-118 elot_928 csisolatingreek" },
    { 28598, "ISO-8859-8", 1,
        "iso-8859-8 iso8859-8 iso_8859-8 iso_8859-8:1988 iso-8859-8-i hebrew iso-ir-138 csisolatinhebrew" },
    { 28599, "ISO-8859-9", 1, "iso-8859-9 iso8859-9 iso_8859-9 iso_8859-9:1989 latin5 l5 iso-ir-148 csisolatin5" },
    { 28603, "ISO-8859-13", 1, "iso-8859-13 iso8859-13 iso_8859-13 latin7 l7" },
    { 28605, "ISO-8859-15", 1, "iso-8859-15 iso8859-15 iso_8859-15 latin-9 latin9 l9 csisolatin9" },
    { 20866, "KOI8-R", 1, "koi8-r koi8 koi cskoi8r" },
    { 21866, "KOI8-U", 1, "koi8-u koi8-ru" },
    { 932, "CP932", 1, "shift_jis shift-jis sjis cp932 windows-31j ms_kanji csshiftjis x-sjis x-ms-cp932" },
    { 936, "CP936", 1, "gb2312 gbk cp936 windows-936 ms936 x-gbk gb2312-80 csgb2312 chinese" },
    { 949, "CP949", 1,
        "ks_c_5601-1987 ks_c_5601-1989 ks_c_5601 ksc5601 ksc_5601 euc-kr cp949 windows-949 uhc korean "
        "iso-ir-149 csksc56011987 cseuckr" },
    { 950, "CP950", 1, "big5 cp950 windows-950 csbig5 x-x-big5" },
    { 50220, "ISO-2022-JP", 1, "iso-2022-jp csiso2022jp" },
    { 51932, "EUC-JP", 1, "euc-jp x-euc-jp x-euc cseucpkdfmtjapanese" },
    { 54936, "GB18030", 1, "gb18030" },
    { 437, "CP437", 1, "ibm437 cp437 437 cspc8codepage437" },
    { 850, "CP850", 1, "ibm850 cp850 850 cspc850multilingual" },
    { 852, "CP852", 1, "ibm852 cp852 852 cspcp852" },
    { 866, "CP866", 1, "ibm866 cp866 866 csibm866" },
};

bool HatNamen(const Eintrag& eintrag, std::string_view name) noexcept
{
    std::string_view rest = eintrag.namen;
    while (!rest.empty()) {
        std::size_t ende = rest.find(' ');
        if (GleichOhneAsciiFall(rest.substr(0, ende), name))
            return true;
        if (ende == std::string_view::npos)
            break;
        rest.remove_prefix(ende + 1);
    }
    return false;
}

const Eintrag* FindeName(std::string_view name) noexcept
{
    if (name.empty())
        return nullptr;
    for (const Eintrag& eintrag : kTabelle)
        if (HatNamen(eintrag, name))
            return &eintrag;
    return nullptr;
}

const Eintrag* FindeCodepage(int codePage) noexcept
{
    for (const Eintrag& eintrag : kTabelle)
        if (eintrag.codepage == codePage)
            return &eintrag;
    return nullptr;
}

const Eintrag& BekannterName(std::string_view name)
{
    if (const Eintrag* eintrag = FindeName(name))
        return *eintrag;
    throw ArgumentException("Der Zeichensatz „" + std::string(name.substr(0, 64)) + "“ ist unbekannt.", "name");
}

const Eintrag& BekannteCodepage(int codePage)
{
    if (const Eintrag* eintrag = FindeCodepage(codePage))
        return *eintrag;
    throw ArgumentException("Die Codepage " + std::to_string(codePage) + " ist unbekannt.", "codePage");
}

// Opening an iconv descriptor takes a lock inside the C library, and a pool
// shared behind a mutex contends as well. Each thread therefore keeps its
// finished descriptors, reset, for its next call. Measured on one thread with
// a 31-byte text: 1.1-1.4 us per call when opening each time, 0.5-0.9 us with
// a kept descriptor (on a busy machine; the open dominates short texts such as
// encoded words).
class Wandlerablage {
public:
    static inline const iconv_t kKeiner = reinterpret_cast<iconv_t>(-1);

    Wandlerablage() { m_frei.fill(kKeiner); }
    ~Wandlerablage()
    {
        for (iconv_t cd : m_frei)
            if (cd != kKeiner)
                iconv_close(cd);
    }
    Wandlerablage(const Wandlerablage&) = delete;
    Wandlerablage& operator=(const Wandlerablage&) = delete;

    static Wandlerablage& DesThreads()
    {
        thread_local Wandlerablage ablage;
        return ablage;
    }

    // Takes the kept descriptor out, so a nested use opens its own.
    iconv_t Hole(std::size_t schluessel) noexcept { return std::exchange(m_frei[schluessel], kKeiner); }

    void GibZurueck(std::size_t schluessel, iconv_t cd) noexcept
    {
        iconv(cd, nullptr, nullptr, nullptr, nullptr); // back to the initial state
        if (m_frei[schluessel] == kKeiner)
            m_frei[schluessel] = cd;
        else
            iconv_close(cd);
    }

private:
    // Two per table entry: decoding to UTF-8 and encoding from UTF-16LE.
    std::array<iconv_t, 2 * std::size(kTabelle)> m_frei;
};

enum class Richtung { Dekodieren, Kodieren };

// A charset outside the table, by the name iconv knows it under. Its
// descriptors are not kept: such names are rare.
struct Fremd {
    std::string iconvName;
};

constexpr std::size_t kOhneAblage = static_cast<std::size_t>(-1);

class Wandler {
public:
    Wandler(const Eintrag& eintrag, Richtung richtung)
        : Wandler(eintrag.iconvName,
              static_cast<std::size_t>(&eintrag - kTabelle) * 2 + (richtung == Richtung::Kodieren ? 1 : 0), richtung)
    {
    }
    Wandler(const char* iconvName, std::size_t schluessel, Richtung richtung)
        : m_schluessel(schluessel)
        , m_cd(schluessel == kOhneAblage ? Wandlerablage::kKeiner : Wandlerablage::DesThreads().Hole(schluessel))
    {
        const char* nach = richtung == Richtung::Dekodieren ? "UTF-8" : iconvName;
        const char* von = richtung == Richtung::Dekodieren ? iconvName : "UTF-16LE";
        if (m_cd == Wandlerablage::kKeiner)
            m_cd = iconv_open(nach, von);
        if (m_cd == Wandlerablage::kKeiner)
            throw NotSupportedException(std::string("Das System kann nicht von ") + von + " nach " + nach
                + " umwandeln.");
    }
    ~Wandler()
    {
        if (m_schluessel == kOhneAblage)
            iconv_close(m_cd);
        else
            Wandlerablage::DesThreads().GibZurueck(m_schluessel, m_cd);
    }
    Wandler(const Wandler&) = delete;
    Wandler& operator=(const Wandler&) = delete;

    // One iconv step over [ein, ein + einLaenge) into the free tail of aus,
    // which grows as needed. Returns 0 when the input is used up, else the
    // errno (EILSEQ or EINVAL) that stopped it, with ein left at the bad spot.
    int Schritt(const char*& ein, std::size_t& einLaenge, std::string& aus, std::size_t& ausLaenge)
    {
        for (;;) {
            if (aus.size() - ausLaenge < 16)
                aus.resize(aus.size() * 2 + 16);
            char* ziel = aus.data() + ausLaenge;
            std::size_t frei = aus.size() - ausLaenge;
            char* zielVorher = ziel;
            std::size_t r = iconv(m_cd, ein != nullptr ? const_cast<char**>(&ein) : nullptr, &einLaenge, &ziel, &frei);
            ausLaenge += static_cast<std::size_t>(ziel - zielVorher);
            if (r != static_cast<std::size_t>(-1))
                return 0;
            if (errno != E2BIG)
                return errno;
        }
    }

    // Ends a stateful encoding (the return to ASCII of ISO-2022-JP).
    void Beende(std::string& aus, std::size_t& ausLaenge)
    {
        const char* keine = nullptr;
        std::size_t null = 0;
        Schritt(keine, null, aus, ausLaenge);
    }

private:
    std::size_t m_schluessel;
    iconv_t m_cd;
};

constexpr std::string_view kErsatzUtf8 = "\xEF\xBF\xBD";

const Eintrag& MitReihenfolge(int codePage) noexcept
{
    for (const Eintrag& eintrag : kTabelle)
        if (eintrag.codepage == codePage && !eintrag.mitBom)
            return eintrag;
    return kTabelle[0];
}

std::string DekodiereMit(Wandler& wandler, std::size_t einheit, std::span<const std::uint8_t> bytes);

std::string DekodiereMit(const Eintrag& eintrag, std::span<const std::uint8_t> bytes)
{
    std::string_view ein(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    // UTF-8 goes through the project's converter, so that malformed input is
    // replaced the same way everywhere (one U+FFFD per maximal bad sequence).
    if (eintrag.codepage == 65001)
        return Utf8Repariert(ein);
    if (eintrag.mitBom) {
        const auto beginnt = [&](std::string_view marke) { return ein.starts_with(marke); };
        const bool utf16 = eintrag.einheit == 2;
        const std::string_view le = utf16 ? std::string_view("\xFF\xFE", 2) : std::string_view("\xFF\xFE\0\0", 4);
        const std::string_view be = utf16 ? std::string_view("\xFE\xFF", 2) : std::string_view("\0\0\xFE\xFF", 4);
        const int codePageBe = utf16 ? 1201 : 12001;
        if (beginnt(le))
            return DekodiereMit(MitReihenfolge(codePageBe - 1), bytes.subspan(le.size()));
        return DekodiereMit(MitReihenfolge(codePageBe), beginnt(be) ? bytes.subspan(be.size()) : bytes);
    }
    Wandler wandler(eintrag, Richtung::Dekodieren);
    return DekodiereMit(wandler, eintrag.einheit, bytes);
}

std::string DekodiereMit(Wandler& wandler, std::size_t einheit, std::span<const std::uint8_t> bytes)
{
    std::string_view ein(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    std::string aus(bytes.size() + bytes.size() / 2 + 16, '\0');
    std::size_t ausLaenge = 0;
    const char* zeiger = ein.data();
    std::size_t rest = ein.size();
    while (rest > 0) {
        int fehler = wandler.Schritt(zeiger, rest, aus, ausLaenge);
        if (fehler == 0)
            break;
        // EILSEQ: a bad sequence, skipped one unit at a time. EINVAL: the
        // input ends inside a sequence.
        std::size_t ueberspringe = fehler == EILSEQ ? std::min(einheit, rest) : rest;
        zeiger += ueberspringe;
        rest -= ueberspringe;
        if (aus.size() - ausLaenge < kErsatzUtf8.size())
            aus.resize(aus.size() * 2 + 16);
        aus.replace(ausLaenge, kErsatzUtf8.size(), kErsatzUtf8);
        ausLaenge += kErsatzUtf8.size();
    }
    wandler.Beende(aus, ausLaenge);
    aus.resize(ausLaenge);
    return aus;
}

std::vector<std::uint8_t> KodiereMit(Wandler& wandler, std::string_view utf8);

std::vector<std::uint8_t> KodiereMit(const Eintrag& eintrag, std::string_view utf8)
{
    if (eintrag.mitBom) {
        // Big-endian behind its mark, which every reader understands.
        const bool utf16 = eintrag.einheit == 2;
        std::vector<std::uint8_t> aus = utf16 ? std::vector<std::uint8_t> { 0xFE, 0xFF }
                                              : std::vector<std::uint8_t> { 0, 0, 0xFE, 0xFF };
        const auto rest = KodiereMit(MitReihenfolge(utf16 ? 1201 : 12001), utf8);
        aus.insert(aus.end(), rest.begin(), rest.end());
        return aus;
    }
    Wandler wandler(eintrag, Richtung::Kodieren);
    return KodiereMit(wandler, utf8);
}

std::vector<std::uint8_t> KodiereMit(Wandler& wandler, std::string_view utf8)
{
    // Through UTF-16 so that malformed UTF-8 has already become U+FFFD and
    // every rejected character is a known number of units long.
    std::u16string utf16 = Utf8ZuUtf16(utf8);
    std::string le;
    le.reserve(utf16.size() * 2);
    for (char16_t einheit : utf16) {
        le += static_cast<char>(einheit & 0xFF);
        le += static_cast<char>(einheit >> 8);
    }

    std::string aus(utf16.size() * 2 + 16, '\0');
    std::size_t ausLaenge = 0;
    const char* zeiger = le.data();
    std::size_t rest = le.size();
    while (rest > 0) {
        if (wandler.Schritt(zeiger, rest, aus, ausLaenge) == 0)
            break;
        // A character the charset lacks: a surrogate pair or one unit.
        char16_t erste = static_cast<char16_t>(static_cast<unsigned char>(zeiger[0])
            | static_cast<unsigned char>(zeiger[1]) << 8);
        std::size_t ueberspringe = IstHochSurrogat(erste) && rest >= 4 ? 4 : 2;
        zeiger += ueberspringe;
        rest -= ueberspringe;
        const char* frage = "?\0";
        std::size_t frageLaenge = 2;
        wandler.Schritt(frage, frageLaenge, aus, ausLaenge);
    }
    wandler.Beende(aus, ausLaenge);
    return std::vector<std::uint8_t>(aus.begin(), aus.begin() + static_cast<std::ptrdiff_t>(ausLaenge));
}

// Whether iconv can decode from this name.
bool IconvKennt(const std::string& name)
{
    const iconv_t cd = iconv_open("UTF-8", name.c_str());
    if (cd == reinterpret_cast<iconv_t>(-1))
        return false;
    iconv_close(cd);
    return true;
}

// A name outside the table that this machine's iconv knows, after the usual
// normalisation (upper case, "_" as "-", an "x-" prefix dropped). Only
// letters, digits and "-_.:" reach iconv: a "/" would ask it for
// transliteration or other conversions than decoding.
std::optional<Fremd> FindeFremd(std::string_view name)
{
    constexpr std::size_t kLaenge = 40;
    if (name.empty() || name.size() > kLaenge)
        return std::nullopt;
    std::string gross;
    for (const char c : name) {
        const bool erlaubt = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-'
            || c == '_' || c == '.' || c == ':';
        if (!erlaubt)
            return std::nullopt;
        gross.push_back(c == '_' ? '-' : (c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c));
    }
    // Names already looked up, found or not; bounded, since every mail may
    // bring new ones.
    static std::mutex sperre;
    static std::map<std::string, std::optional<std::string>> gesehen;
    {
        const std::lock_guard halter(sperre);
        if (const auto it = gesehen.find(gross); it != gesehen.end())
            return it->second ? std::optional<Fremd>(Fremd { *it->second }) : std::nullopt;
    }
    std::optional<std::string> gefunden;
    for (const std::string& versuch : { gross, gross.starts_with("X-") ? gross.substr(2) : std::string() }) {
        if (!versuch.empty() && IconvKennt(versuch)) {
            gefunden = versuch;
            break;
        }
    }
    {
        const std::lock_guard halter(sperre);
        if (gesehen.size() < 512)
            gesehen.emplace(gross, gefunden);
    }
    return gefunden ? std::optional<Fremd>(Fremd { *gefunden }) : std::nullopt;
}

}

std::optional<std::string> Zeichensatz::IconvName(std::string_view name)
{
    if (const Eintrag* eintrag = FindeName(name))
        return std::string(eintrag->iconvName);
    if (auto fremd = FindeFremd(name))
        return std::move(fremd->iconvName);
    return std::nullopt;
}

std::optional<std::string> Zeichensatz::IconvNameAusCodepage(int codePage)
{
    if (const Eintrag* eintrag = FindeCodepage(codePage))
        return std::string(eintrag->iconvName);
    return std::nullopt;
}

std::optional<int> Zeichensatz::CodepageAusName(std::string_view name)
{
    if (const Eintrag* eintrag = FindeName(name))
        return eintrag->codepage;
    return std::nullopt;
}

bool Zeichensatz::Bekannt(std::string_view name)
{
    return FindeName(name) != nullptr || FindeFremd(name).has_value();
}

std::string Zeichensatz::Dekodiere(std::string_view name, std::span<const std::uint8_t> bytes)
{
    if (FindeName(name) == nullptr) {
        if (const auto fremd = FindeFremd(name)) {
            Wandler wandler(fremd->iconvName.c_str(), kOhneAblage, Richtung::Dekodieren);
            return DekodiereMit(wandler, 1, bytes);
        }
    }
    return DekodiereMit(BekannterName(name), bytes);
}

std::string Zeichensatz::DekodiereCodepage(int codePage, std::span<const std::uint8_t> bytes)
{
    return DekodiereMit(BekannteCodepage(codePage), bytes);
}

std::vector<std::uint8_t> Zeichensatz::Kodiere(std::string_view name, std::string_view utf8)
{
    if (FindeName(name) == nullptr) {
        if (const auto fremd = FindeFremd(name)) {
            Wandler wandler(fremd->iconvName.c_str(), kOhneAblage, Richtung::Kodieren);
            return KodiereMit(wandler, utf8);
        }
    }
    return KodiereMit(BekannterName(name), utf8);
}

std::vector<std::uint8_t> Zeichensatz::KodiereCodepage(int codePage, std::string_view utf8)
{
    return KodiereMit(BekannteCodepage(codePage), utf8);
}

}
