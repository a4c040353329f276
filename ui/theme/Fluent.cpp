/*
 * Hands out immutable shared themes and builds them when they are first needed. A request for a
 * default theme is answered through an atomic pointer; until that is set, and for variants, the
 * work happens under one mutex, with the theme built while the lock is held. A thread-local mark
 * covers the build, so a nested request that reaches the slow path throws instead of locking the
 * mutex twice. The build writes the palette, then the resources copied from it, then the styles,
 * and freezes the result last.
 */
#include "ui/theme/Fluent.h"

#include "base/Exception.h"
#include "base/Unicode.h"
#include "ui/controls/text/TextBoxBase.h"
#include "ui/theme/FluentEingabe.h"
#include "ui/theme/FluentVorlagen.h"
#include "ui/theme/Gestalt.h"
#include "ui/theme/ThemeSchluessel.h"

#include <cmath>
#include <deque>
#include <mutex>
#include <utility>

namespace Zerant::UI {

std::atomic<void (*)(Theme&)> Fluent::s_bauprobe{nullptr};

namespace {

// The inputs a build depends on; two requests that agree in them share one theme.
struct Cacheschluessel {
    std::string Familie;
    bool Dunkel;
    std::optional<Graphics::Color> Akzent;

    // An absent accent equals only another absent one, so passing the default accent explicitly
    // makes an entry of its own.
    bool operator==(const Cacheschluessel&) const = default;
};

// Everything below the lock; the default themes are also published through
// the two atomic pointers, which point at the slots once they are filled.
struct Zustand {
    // Held during a build as well, so a second thread waits for the theme instead of building it
    // again.
    std::mutex Sperre;
    std::shared_ptr<const Theme> Hell;
    std::shared_ptr<const Theme> Dunkel;
    // Points at the slot, not at the theme, which lets Hell() return a reference without touching
    // a reference count.
    std::atomic<const std::shared_ptr<const Theme>*> HellFertig{nullptr};
    std::atomic<const std::shared_ptr<const Theme>*> DunkelFertig{nullptr};
    // In insertion order, oldest first: the eviction queue and the cache at once.
    std::deque<std::pair<Cacheschluessel, std::shared_ptr<const Theme>>> Cache;
};

// Never destroyed: threads may still ask for a theme while the process ends.
Zustand& Z()
{
    static Zustand* const z = new Zustand;
    return *z;
}

// Per thread: while one thread builds, a request from another waits at the lock and does not
// throw.
thread_local bool t_baut = false;

// Set for the whole build, cleared on every way out of it.
class Baumarke {
public:
    Baumarke() noexcept { t_baut = true; }
    // Clears the mark instead of restoring an earlier value, so marks must not nest;
    // PruefeWiedereintritt sees to that ahead of Baue.
    ~Baumarke() { t_baut = false; }
    Baumarke(const Baumarke&) = delete;
    Baumarke& operator=(const Baumarke&) = delete;
};

struct Palettenzeile {
    // A function rather than the key itself, so the table can be constexpr while the keys are made
    // at run time.
    const RessourcenSchluessel<Fluent::Farben::Pinsel>& (*Schluessel)();
    std::uint32_t Hell;
    std::uint32_t Dunkel;
    // 0 means the row uses its own two colours; another value is the alpha given to the accent
    // colour.
    std::uint8_t Akzent;
};

constexpr Palettenzeile kPalette[] = {
#define ZERANT_X(name, hell, dunkel, akzent) {&Fluent::Farben::name, hell, dunkel, akzent},
    ZERANT_FLUENT_FARBEN(ZERANT_X)
#undef ZERANT_X
};

// Moves a channel 60 % of the way to 255 or takes 20 % off it: 95 becomes 95 + 96 = 191 in a dark
// theme and 95 - 19 = 76 in a light one. The result stays within 0 to 255, so the cast cannot
// overflow.
std::uint8_t Kanal(std::uint8_t c, bool dunkel) noexcept
{
    const double v = dunkel ? c + (255 - c) * 0.6 : c - c * 0.2;
    return static_cast<std::uint8_t>(std::nearbyint(v));
}

}

namespace {

struct Palettenschluessel {
#define ZERANT_X(name, hell, dunkel, akzent) \
    const RessourcenSchluessel<Fluent::Farben::Pinsel> name{"Fluent." #name};
    ZERANT_FLUENT_FARBEN(ZERANT_X)
#undef ZERANT_X
};

// All palette keys together, once, the first time any is read.
const Palettenschluessel& Palette()
{
    static const Palettenschluessel s;
    return s;
}

}

#define ZERANT_X(name, hell, dunkel, akzent) \
    const RessourcenSchluessel<Fluent::Farben::Pinsel>& Fluent::Farben::name() { return Palette().name; }
ZERANT_FLUENT_FARBEN(ZERANT_X)
#undef ZERANT_X

const std::shared_ptr<const Theme>& Fluent::Hell()
{
    // The acquire pairs with the release in Standardtheme, so a reader that sees the pointer also
    // sees the filled slot.
    if (const auto* t = Z().HellFertig.load(std::memory_order_acquire))
        return *t;
    return Standardtheme(false);
}

const std::shared_ptr<const Theme>& Fluent::Dunkel()
{
    if (const auto* t = Z().DunkelFertig.load(std::memory_order_acquire))
        return *t;
    return Standardtheme(true);
}

bool Fluent::BautGerade() noexcept
{
    return t_baut;
}

std::shared_ptr<const Theme> Fluent::Erzeuge(bool dunkel, std::optional<Graphics::Color> akzent, std::string_view familie)
{
    PruefeWiedereintritt();
    // Trimming serves the blank test alone; a name with spaces around it is kept as given and
    // forms its own key.
    std::string f = Trimme(familie).empty() ? std::string(kStandardfamilie) : std::string(familie);
    // Must return before the lock below is taken, because Standardtheme locks the same mutex.
    if (!akzent && f == kStandardfamilie)
        return dunkel ? Dunkel() : Hell();
    Zustand& z = Z();
    Cacheschluessel schluessel{std::move(f), dunkel, akzent};
    std::scoped_lock sperre(z.Sperre);
    for (const auto& [k, theme] : z.Cache)
        if (k == schluessel)
            return theme;
    // If the build throws, nothing has been cached and the next request tries again.
    std::shared_ptr<const Theme> theme = Baue(dunkel, akzent, schluessel.Familie);
    // Makes room before inserting, so the cache stays at 16. A hit does not renew an entry, and an
    // evicted theme lives on while a caller holds it.
    if (z.Cache.size() >= kCachegroesse)
        z.Cache.pop_front();
    z.Cache.emplace_back(std::move(schluessel), theme);
    return theme;
}

const std::shared_ptr<const Theme>& Fluent::Standardtheme(bool dunkel)
{
    PruefeWiedereintritt();
    Zustand& z = Z();
    std::scoped_lock sperre(z.Sperre);
    std::shared_ptr<const Theme>& slot = dunkel ? z.Dunkel : z.Hell;
    // Checked again under the lock, since several threads may have found the pointer still null.
    if (!slot) {
        slot = Baue(dunkel, std::nullopt, std::string(kStandardfamilie));
        (dunkel ? z.DunkelFertig : z.HellFertig).store(&slot, std::memory_order_release);
    }
    // The reference stays valid after unlocking: the slot is not written again once filled, and
    // the state is not destroyed.
    return slot;
}

void Fluent::PruefeWiedereintritt()
{
    if (t_baut)
        throw InvalidOperationException("Fluent.Erzeuge wurde während des Aufbaus eines Fluent-Themes erneut aufgerufen.");
}

std::shared_ptr<const Theme> Fluent::Baue(bool dunkel, std::optional<Graphics::Color> akzent, const std::string& familie)
{
    Baumarke marke;
    auto theme = std::make_shared<Theme>(dunkel ? "Fluent dunkel" : "Fluent hell");
    theme->SetArt(1, dunkel);
    Befuelle(*theme->Resources(), dunkel, akzent, familie);
    FluentVorlagen::Trage(*theme);
    Gestalt::TrageFamilien(*theme);
    FluentEingabe::Trage(*theme);
    if (auto* probe = s_bauprobe.load(std::memory_order_acquire))
        probe(*theme);
    theme->Resources()->FriereEin();
    return theme;
}

void Fluent::Befuelle(ResourceDictionary& d, bool dunkel, std::optional<Graphics::Color> akzent, const std::string& familie)
{
    using P = Farben::Pinsel;
    for (const Palettenzeile& z : kPalette)
        if (z.Akzent == 0)
            d.Setze<P>(z.Schluessel(), Pinsel(dunkel ? z.Dunkel : z.Hell));
    // A given accent is adapted, the built-in ones are taken as they are. Passing 00 5F B8 for a
    // dark theme thus gives (153, 191, 227), not kAkzentDunkel.
    const Graphics::Color a = akzent ? Abgeleitet(*akzent, dunkel) : dunkel ? kAkzentDunkel : kAkzentHell;
    for (const Palettenzeile& z : kPalette)
        if (z.Akzent != 0)
            d.Setze<P>(z.Schluessel(), std::make_shared<const Graphics::SolidColorBrush>(
                                           Graphics::Color{z.Akzent, a.R, a.G, a.B}));

    // Reads back from the dictionary, so it has to run after both palette loops; farbe
    // dereferences the result.
    const auto palette = [&d](const RessourcenSchluessel<P>& k) {
        P p;
        d.TryGet(k, p);
        return p;
    };
    d.Setze(Theme::Textfarbe(), palette(Farben::TextPrimaer()));
    d.Setze(TextBoxBase::AuswahlPinsel(), palette(Farben::Akzent()));
    d.Setze(TextBoxBase::AuswahlTextPinsel(), palette(Farben::TextAufAkzent()));
    d.Setze(TextBoxBase::CaretPinsel(), palette(Farben::TextPrimaer()));
    d.Setze(Theme::Schriftfamilie(), familie);
    d.Setze(Theme::Schriftgroesse(), 14.0);
    // New brushes of palette colours, not the palette's objects.
    const auto farbe = [&palette](const RessourcenSchluessel<P>& k) -> P {
        // The cast is unchecked and relies on the loops above storing solid brushes for the
        // palette keys.
        return std::make_shared<const Graphics::SolidColorBrush>(
            static_cast<const Graphics::SolidColorBrush&>(*palette(k)).Color());
    };
    d.Setze(ThemeFarben::RandUeber(), farbe(Farben::Rand()));
    d.Setze(ThemeFarben::SchaltflaecheText(), farbe(Farben::TextPrimaer()));
    d.Setze(ThemeFarben::QuickInfoText(), farbe(Farben::TextPrimaer()));
    d.Setze(ThemeFarben::LeisteGriff(), farbe(Farben::RandStark()));
    Gestalt::TrageMasse(d, 1);
}

Graphics::Color Fluent::Abgeleitet(Graphics::Color akzent, bool dunkel) noexcept
{
    // The alpha of the given accent is dropped; translucency comes from the palette row.
    return {255, Kanal(akzent.R, dunkel), Kanal(akzent.G, dunkel), Kanal(akzent.B, dunkel)};
}

std::shared_ptr<const Graphics::SolidColorBrush> Fluent::Pinsel(std::uint32_t argb)
{
    return std::make_shared<const Graphics::SolidColorBrush>(Argb(argb));
}

}
