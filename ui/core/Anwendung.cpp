/*
 * Reports exceptions through one process-wide event, derives the text direction from the locale
 * environment, and holds the function that opens links. The event and that function are shared by
 * all threads, while the report count belongs to the calling thread. For the direction, an
 * environment value is cut down to a language tag and its parts are looked up in two tables.
 */
#include "ui/core/Anwendung.h"

#include "base/Exception.h"
#include "base/Utf.h"
#include "ui/core/SignalArgs.h"

#include <array>
#include <cstdlib>
#include <mutex>

namespace Zerant::UI {

namespace {

thread_local std::int32_t t_meldungen = 0;

constexpr std::array<std::string_view, 19> kRtlSprachen = {"ar", "arc", "ckb", "dv", "fa", "glk", "he", "iw", "khw",
    "ks", "lrc", "mzn", "nqo", "ps", "sd", "syr", "ug", "ur", "yi"};
constexpr std::array<std::string_view, 9> kRtlSchriften = {
    "arab", "hebr", "thaa", "syrc", "nkoo", "adlm", "rohg", "mand", "samr"};
constexpr std::size_t kLaengsterKulturname = 85;

template <std::size_t N>
bool Enthaelt(const std::array<std::string_view, N>& tabelle, std::string_view teil) noexcept
{
    for (std::string_view eintrag : tabelle) {
        if (GleichOhneAsciiFall(eintrag, teil))
            return true;
    }
    return false;
}

struct LinkZustand {
    std::mutex sperre;
    std::function<void(const std::string&)> oeffner;
};

LinkZustand& Link()
{
    // Allocated once and not deleted, so code running during static destruction can still lock the
    // mutex.
    static LinkZustand* zustand = new LinkZustand;
    return *zustand;
}

}

GeteiltesEreignis<UnbehandelteAusnahmeEventArgs&>& Anwendung::UnhandledException()
{
    static auto* ereignis = new GeteiltesEreignis<UnbehandelteAusnahmeEventArgs&>;
    return *ereignis;
}

bool Anwendung::Melde(const std::exception_ptr& ausnahme)
{
    // Counted before raising, so a handler that throws still leaves the report counted.
    ++t_meldungen;
    UnbehandelteAusnahmeEventArgs args(ausnahme);
    if (!UnhandledException().Raise(args))
        return false;
    return args.Handled();
}

bool Anwendung::MeldeAusnahme(const std::exception_ptr& ausnahme)
{
    if (!ausnahme)
        throw ArgumentNullException("ausnahme");
    SignalArgs::Bereich bereich;
    return SignalArgs::MeldeEinmal(ausnahme);
}

std::int32_t Anwendung::Meldungen() noexcept
{
    return t_meldungen;
}

FlowDirection Anwendung::WirksameFlowDirection()
{
    return RichtungDerSprache(UiKultur()) ? FlowDirection::RightToLeft : FlowDirection::LeftToRight;
}

bool Anwendung::RichtungDerSprache(std::string_view kultur) noexcept
{
    if (kultur.empty() || kultur.size() > kLaengsterKulturname)
        return false;
    bool rechtsNachLinks = false;
    bool erstes = true;
    std::size_t anfang = 0;
    while (true) {
        const std::size_t ende = kultur.find_first_of("-_", anfang);
        const std::string_view teil = kultur.substr(anfang, ende == std::string_view::npos ? ende : ende - anfang);
        // The first part sets the result from the language; a later part of four characters
        // replaces it. "ur-Latn" turns true, then false, while the region in "ar-EG" changes
        // nothing.
        if (erstes)
            rechtsNachLinks = Enthaelt(kRtlSprachen, teil);
        else if (teil.size() == 4)
            rechtsNachLinks = Enthaelt(kRtlSchriften, teil);
        erstes = false;
        if (ende == std::string_view::npos)
            return rechtsNachLinks;
        // After a trailing separator anfang equals the length, which substr accepts as an empty
        // part, so nothing throws here.
        anfang = ende + 1;
    }
}

std::string Anwendung::UiKultur()
{
    // The first variable with a value decides alone: LC_ALL=C gives an empty result even if LANG
    // is ar_EG. "de_DE.UTF-8" becomes "de-DE".
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* wert = std::getenv(name);
        if (wert == nullptr || *wert == '\0')
            continue;
        std::string kultur(wert);
        kultur = kultur.substr(0, kultur.find_first_of(".@"));
        if (kultur == "C" || kultur == "POSIX")
            return {};
        for (char& c : kultur) {
            if (c == '_')
                c = '-';
        }
        return kultur;
    }
    return {};
}

std::function<void(const std::string&)> Anwendung::LinkOeffner()
{
    // Returns a copy, so the caller runs the function without holding the lock.
    std::scoped_lock sperre(Link().sperre);
    return Link().oeffner;
}

void Anwendung::SetLinkOeffner(std::function<void(const std::string&)> oeffner)
{
    std::scoped_lock sperre(Link().sperre);
    Link().oeffner = std::move(oeffner);
}

}
