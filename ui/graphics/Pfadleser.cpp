// The path mini-language: an optional fill-rule prefix (F0 even-odd, F1
// nonzero) followed by the SVG path commands M L H V C S Q T A Z in either
// case (lower case relative). Numbers are [+-]digits[.digits][e[+-]digits]
// with at least one digit; separators are whitespace with at most one comma;
// arc flags are single characters 0 or 1 that need no separator. The reader
// is strict and reports the first error with its position in UTF-16 units.

#include "ui/graphics/PathBuilder.h"
#include "ui/graphics/PathGeometry.h"

#include "base/Exception.h"
#include "base/Utf.h"

#include <charconv>
#include <cmath>
#include <numbers>
#include <optional>
#include <string>

namespace Zerant::UI::Graphics {

namespace {

// Counted in UTF-16 units; a text of exactly this length is still read.
constexpr std::size_t kMaxLaenge = 1'000'000;

bool IstLeerraum(char16_t c) noexcept
{
    return c == u' ' || c == u'\t' || c == u'\n' || c == u'\f' || c == u'\r';
}

bool IstZiffer(char16_t c) noexcept
{
    return c >= u'0' && c <= u'9';
}

bool IstBuchstabe(char16_t c) noexcept
{
    return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z');
}

bool Endlich(Point p) noexcept
{
    return std::isfinite(p.X) && std::isfinite(p.Y);
}

std::string ZeichenText(char16_t c)
{
    return Utf16ZuUtf8(std::u16string_view(&c, 1));
}

// A one-pass reader that feeds the builder while it scans. LiesAlles takes the prefix and loops
// over LiesBefehl, which reads one letter and hands each of its argument groups to LiesGruppe;
// that pulls numbers and flags from m_text and advances m_pos. The state is never reset, so an
// object serves for one text only.
class Pfadleser {
public:
    explicit Pfadleser(std::u16string_view text)
        : m_text(text)
    {
    }

    // The message is written only when the result is null; on success fehler keeps its old
    // content.
    std::shared_ptr<PathGeometry> Lies(std::string& fehler)
    {
        auto ergebnis = LiesAlles();
        if (!ergebnis)
            fehler = m_fehler.value_or("Ungültiger Pfad.");
        return ergebnis;
    }

private:
    std::shared_ptr<PathGeometry> LiesAlles()
    {
        if (m_text.size() > kMaxLaenge) {
            m_fehler = "Pfad zu lang (" + std::to_string(m_text.size()) + " Zeichen, erlaubt "
                + std::to_string(kMaxLaenge) + "); Stelle 0.";
            return nullptr;
        }
        UeberspringeLeer();
        if (Hier() == u'F' || Hier() == u'f') {
            ++m_pos;
            UeberspringeLeer();
            if (Hier() == u'0')
                m_fillRule = FillRule::EvenOdd;
            else if (Hier() == u'1')
                m_fillRule = FillRule::Nonzero;
            else {
                Fehler("Nach F muss 0 oder 1 stehen");
                return nullptr;
            }
            ++m_pos;
            UeberspringeLeer();
        }
        // LiesBefehl either fails or consumes at least its letter, so the loop ends.
        while (m_pos < m_text.size()) {
            if (!LiesBefehl())
                return nullptr;
        }
        auto geometrie = m_builder.Build(m_fillRule);
        // The check after each group sees only the end point and the remembered control point. The
        // first control point of a C and the inner points of an arc can still overflow, so all
        // built points are checked here; the reported position is then the end of the text.
        for (const Point& p : geometrie->Points()) {
            if (!Endlich(p)) {
                Fehler("Koordinate wird zu gross (nicht endlich)");
                return nullptr;
            }
        }
        return geometrie;
    }

    bool LiesBefehl()
    {
        const char16_t zeichen = m_text[m_pos];
        if (!IstBuchstabe(zeichen)) {
            Fehler("Befehl erwartet, nicht „" + ZeichenText(zeichen) + "“");
            return false;
        }
        ++m_pos;
        UeberspringeLeer();
        // Only letters get here, and the lower-case codes lie above the upper-case ones, so one
        // comparison is enough: c gives relativ and C.
        const bool relativ = zeichen >= u'a';
        const char16_t befehl = relativ ? static_cast<char16_t>(zeichen - u'a' + u'A') : zeichen;
        if (befehl == u'Z') {
            if (!m_offen) {
                Fehler("Z ohne offene Teilfigur");
                return false;
            }
            m_builder.Close();
            m_offen = false;
            // Closing returns to the start of the figure, so a relative command after Z counts
            // from there.
            m_p = m_start;
            m_vorigesZ = true;
            m_vorig = u'Z';
            UeberspringeLeer();
            return true;
        }
        if (std::u16string_view(u"MLHVCSQTA").find(befehl) == std::u16string_view::npos) {
            Fehler("Unbekannter Befehl „" + ZeichenText(zeichen) + "“");
            return false;
        }
        // After Z a drawing command may follow without M; a new figure then opens at the old
        // start. In M1 1 L5 1 Z L5 5 the last line runs from 1,1 to 5,5. Without a Z before it, no
        // start exists yet and the command is refused.
        if (befehl != u'M' && !m_offen) {
            if (!m_vorigesZ) {
                Fehler("Der Pfad muss mit M beginnen");
                return false;
            }
            m_builder.MoveTo(m_start.X, m_start.Y);
            m_offen = true;
        }
        bool ersteGruppe = true;
        // A command letter holds for further groups as long as another number follows. The base is
        // taken anew for each group, so l1 0 1 0 from the origin ends at 2,0.
        do {
            const std::size_t gruppe = m_pos;
            const Point basis = relativ ? m_p : Point {};
            if (!LiesGruppe(befehl, basis, ersteGruppe))
                return false;
            if (!Endlich(m_p) || !Endlich(m_kontrolle)) {
                // The group has been read already, so the position goes back to its start for the
                // message. The recorded error ends the loop and turns the result into false.
                m_pos = gruppe;
                Fehler("Koordinate wird zu gross (nicht endlich)");
            }
            m_vorig = befehl;
            m_vorigesZ = false;
            ersteGruppe = false;
        } while (!m_fehler && BeginntZahl());
        return !m_fehler;
    }

    // One argument group of a command; false when a number or flag failed.
    bool LiesGruppe(char16_t befehl, Point basis, bool ersteGruppe)
    {
        Point a, b, c;
        switch (befehl) {
        case u'M':
            if (!LiesPunkt(basis, a))
                return false;
            // Only the first pair after M moves; further pairs are lines, and m_start stays at the
            // first. M0 0 9 0 9 9 gives one move and two lines.
            if (ersteGruppe) {
                m_builder.MoveTo(a.X, a.Y);
                m_offen = true;
                m_start = a;
            } else {
                m_builder.LineTo(a.X, a.Y);
            }
            m_p = a;
            return true;
        case u'L':
            if (!LiesPunkt(basis, a))
                return false;
            m_builder.LineTo(a.X, a.Y);
            m_p = a;
            return true;
        case u'H': {
            double x;
            if (!LiesZahl(x))
                return false;
            // For an absolute H the base is the origin and x stands as read; Y comes from the
            // current point in both cases.
            m_p = { basis.X + x, m_p.Y };
            m_builder.LineTo(m_p.X, m_p.Y);
            return true;
        }
        case u'V': {
            double y;
            if (!LiesZahl(y))
                return false;
            m_p = { m_p.X, basis.Y + y };
            m_builder.LineTo(m_p.X, m_p.Y);
            return true;
        }
        case u'C':
            if (!LiesPunkt(basis, a) || !LiesPunkt(basis, b) || !LiesPunkt(basis, c))
                return false;
            m_builder.CubicTo(a.X, a.Y, b.X, b.Y, c.X, c.Y);
            // The second control point is kept because a following S mirrors it.
            m_kontrolle = b;
            m_p = c;
            return true;
        case u'S':
            if (!LiesPunkt(basis, b) || !LiesPunkt(basis, c))
                return false;
            // Only a preceding C or S leaves a cubic control point to mirror; after other commands
            // the first control point falls on the current point.
            a = m_vorig == u'C' || m_vorig == u'S' ? Spiegel() : m_p;
            m_builder.CubicTo(a.X, a.Y, b.X, b.Y, c.X, c.Y);
            m_kontrolle = b;
            m_p = c;
            return true;
        case u'Q':
            if (!LiesPunkt(basis, a) || !LiesPunkt(basis, b))
                return false;
            m_builder.QuadraticTo(a.X, a.Y, b.X, b.Y);
            m_kontrolle = a;
            m_p = b;
            return true;
        case u'T':
            if (!LiesPunkt(basis, b))
                return false;
            a = m_vorig == u'Q' || m_vorig == u'T' ? Spiegel() : m_p;
            m_builder.QuadraticTo(a.X, a.Y, b.X, b.Y);
            // The derived control point is stored as well, so in a chain of T each one mirrors the
            // point derived by the one before.
            m_kontrolle = a;
            m_p = b;
            return true;
        // Only A is left, since LiesBefehl has refused unknown letters. The || chain reads in text
        // order: A5 5 0 0110 10 gives the flags 0 and 1 and then the point 10,10.
        default: {
            double rx, ry, winkel;
            bool grosserBogen, positiv;
            if (!LiesZahl(rx) || !LiesZahl(ry) || !LiesZahl(winkel) || !LiesFlagge(grosserBogen)
                || !LiesFlagge(positiv) || !LiesPunkt(basis, b))
                return false;
            Bogen(m_p, b, std::abs(rx), std::abs(ry), winkel, grosserBogen, positiv);
            m_p = b;
            return true;
        }
        }
    }

    // Reflects the control point through the current point: with m_p 10,0 and m_kontrolle 8,3 it
    // gives 12,-3.
    Point Spiegel() const noexcept
    {
        return { 2 * m_p.X - m_kontrolle.X, 2 * m_p.Y - m_kontrolle.Y };
    }

    // An elliptical arc from p1 to p2 as cubic pieces of at most a quarter
    // turn (endpoint to centre parameterisation, SVG implementation notes B.2.4).
    void Bogen(Point p1, Point p2, double rx, double ry, double winkel, bool grosserBogen, bool positiv)
    {
        // With equal ends the half chord is zero, and the divisor of q below would be zero too.
        if (p1 == p2)
            return;
        // A zero radius would be divided by below; the arc becomes a straight line.
        if (rx == 0 || ry == 0) {
            m_builder.LineTo(p2.X, p2.Y);
            return;
        }
        const double phi = winkel * std::numbers::pi / 180;
        const double cosPhi = std::cos(phi), sinPhi = std::sin(phi);
        const double dx = (p1.X - p2.X) / 2, dy = (p1.Y - p2.Y) / 2;
        // Half the chord, turned into the axes of the ellipse. Seen from the chord's midpoint, p1
        // is at x1,y1 and p2 at -x1,-y1.
        const double x1 = cosPhi * dx + sinPhi * dy;
        const double y1 = -sinPhi * dx + cosPhi * dy;
        const double lambda = x1 * x1 / (rx * rx) + y1 * y1 / (ry * ry);
        // Above 1 the radii are too small to span the chord, and both grow by the same factor
        // until they just do. From 0,0 to 10,0 with radii 4, lambda is 25/16, so s is 1.25 and the
        // radii become 5.
        if (lambda > 1) {
            const double s = std::sqrt(lambda);
            rx *= s;
            ry *= s;
        }
        const double rx2 = rx * rx, ry2 = ry * ry;
        const double q = (rx2 * ry2 - rx2 * y1 * y1 - ry2 * x1 * x1) / (rx2 * y1 * y1 + ry2 * x1 * x1);
        // After scaling, q is zero in theory and rounding can push it just below; the clamp keeps
        // the root from becoming NaN.
        double coef = std::sqrt(q < 0 ? 0 : q);
        // Two centres fit the same ends and radii; the sign picks the one that suits both flags.
        if (grosserBogen == positiv)
            coef = -coef;
        const double cxs = coef * rx * y1 / ry;
        const double cys = -coef * ry * x1 / rx;
        const double theta1 = std::atan2((y1 - cys) / ry, (x1 - cxs) / rx);
        const double theta2 = std::atan2((-y1 - cys) / ry, (-x1 - cxs) / rx);
        const double cx = cosPhi * cxs - sinPhi * cys + (p1.X + p2.X) / 2;
        const double cy = sinPhi * cxs + cosPhi * cys + (p1.Y + p2.Y) / 2;
        double delta = theta2 - theta1;
        // Extreme radii or coordinates can overflow in the squares above and give infinity or NaN;
        // a line to the end point replaces the arc then.
        if (!std::isfinite(coef) || !std::isfinite(cx) || !std::isfinite(cy) || !std::isfinite(delta)) {
            m_builder.LineTo(p2.X, p2.Y);
            return;
        }
        // The difference of two atan2 results may run the wrong way round. A full turn is added or
        // taken off so that its sign matches the flag: -90 degrees becomes 270 when positiv is
        // set.
        if (positiv && delta < 0)
            delta += 2 * std::numbers::pi;
        else if (!positiv && delta > 0)
            delta -= 2 * std::numbers::pi;
        // The small deduction keeps rounding from adding a piece: a half turn that comes out a
        // hair above 2 still gives 2. As delta is at most a full turn, n lies between 1 and 4.
        const double stuecke = std::ceil(std::abs(delta) / (std::numbers::pi / 2) - 1e-9);
        const int n = stuecke < 1 ? 1 : static_cast<int>(stuecke);
        const double schritt = delta / n;
        // Length of the control arms on the unit circle, about 0.5523 for a quarter turn. It takes
        // the sign of schritt, so the arms also point the right way when the angle falls.
        const double k = 4.0 / 3.0 * std::tan(schritt / 4);
        auto punkt = [&](double u, double v) {
            return Point { cx + cosPhi * rx * u - sinPhi * ry * v, cy + sinPhi * rx * u + cosPhi * ry * v };
        };
        for (int i = 0; i < n; ++i) {
            const double a0 = theta1 + i * schritt;
            const double a1 = a0 + schritt;
            const Point c1 = punkt(std::cos(a0) - k * std::sin(a0), std::sin(a0) + k * std::cos(a0));
            const Point c2 = punkt(std::cos(a1) + k * std::sin(a1), std::sin(a1) - k * std::cos(a1));
            // The last piece ends on p2 itself, not on a computed point, so the outline meets the
            // current point without a rounding gap.
            const Point e = i == n - 1 ? p2 : punkt(std::cos(a1), std::sin(a1));
            m_builder.CubicTo(c1.X, c1.Y, c2.X, c2.Y, e.X, e.Y);
        }
    }

    bool LiesPunkt(Point basis, Point& punkt)
    {
        double x, y;
        if (!LiesZahl(x) || !LiesZahl(y))
            return false;
        punkt = { basis.X + x, basis.Y + y };
        return true;
    }

    // Scans the number by hand, copying its characters into an ASCII string for from_chars. The
    // scan stops at the first character that does not fit, so 1.5.5 reads as 1.5 and .5, and 10-5
    // as 10 and -5. On failure m_pos stays at the start of the number.
    bool LiesZahl(double& wert)
    {
        const std::size_t anfang = m_pos;
        std::size_t i = m_pos;
        std::string zeichen;
        // A plus sign is skipped but not copied, because from_chars does not accept one.
        if (i < m_text.size() && (m_text[i] == u'+' || m_text[i] == u'-')) {
            if (m_text[i] == u'-')
                zeichen += '-';
            ++i;
        }
        std::size_t ziffern = 0;
        // ganz counts integer digits from the first nonzero one, nullenNachPunkt the zeros between
        // the point and the first nonzero digit. Both serve only to estimate the magnitude when
        // from_chars reports a range error.
        std::size_t ganz = 0;
        bool fuehrend = true;
        int nullenNachPunkt = 0;
        while (i < m_text.size() && IstZiffer(m_text[i])) {
            fuehrend = fuehrend && m_text[i] == u'0';
            if (!fuehrend)
                ++ganz;
            zeichen += static_cast<char>(m_text[i++]);
            ++ziffern;
        }
        if (i < m_text.size() && m_text[i] == u'.') {
            zeichen += '.';
            ++i;
            while (i < m_text.size() && IstZiffer(m_text[i])) {
                if (fuehrend && m_text[i] == u'0')
                    ++nullenNachPunkt;
                else
                    fuehrend = false;
                zeichen += static_cast<char>(m_text[i++]);
                ++ziffern;
            }
        }
        if (ziffern == 0)
            return Fehler("Zahl erwartet", anfang);
        long long exponent = 0;
        if (i < m_text.size() && (m_text[i] == u'e' || m_text[i] == u'E')) {
            std::size_t j = i + 1;
            bool negativ = false;
            if (j < m_text.size() && (m_text[j] == u'+' || m_text[j] == u'-')) {
                negativ = m_text[j] == u'-';
                ++j;
            }
            // An e without digits after it is not part of the number; i stays in front of it, and
            // the letter is then read as a command.
            if (j < m_text.size() && IstZiffer(m_text[j])) {
                zeichen += negativ ? "e-" : "e";
                while (j < m_text.size() && IstZiffer(m_text[j])) {
                    // Stops accumulating so that a very long exponent cannot overflow; the digits
                    // are still copied for from_chars.
                    if (exponent < 1'000'000'000)
                        exponent = exponent * 10 + (m_text[j] - u'0');
                    zeichen += static_cast<char>(m_text[j++]);
                }
                if (negativ)
                    exponent = -exponent;
                i = j;
            }
        }
        const char* erstes = zeichen.data();
        const char* ende = zeichen.data() + zeichen.size();
        const auto [rest, fehler] = std::from_chars(erstes, ende, wert);
        if (fehler == std::errc::result_out_of_range) {
            // Too small a value reads as zero; only too large a one is refused.
            const long long groesse = exponent + static_cast<long long>(ganz) - (ganz == 0 ? nullenNachPunkt : 0);
            // The range error covers both directions and leaves wert unset. 1e400 gives 400 + 1 =
            // 401 and is refused; 0.001e-400 gives -400 - 2 = -402 and becomes zero.
            if (groesse > 0)
                return Fehler("Zahl ausserhalb des Bereichs", anfang);
            wert = zeichen[0] == '-' ? -0.0 : 0.0;
        } else if (fehler != std::errc() || rest != ende) {
            return Fehler("Zahl erwartet", anfang);
        }
        if (!std::isfinite(wert))
            return Fehler("Zahl ausserhalb des Bereichs", anfang);
        m_pos = i;
        // May record an error for a dangling comma although this method returns true; the loop in
        // LiesBefehl checks m_fehler for that reason.
        UeberspringeTrenner();
        return true;
    }

    bool LiesFlagge(bool& wert)
    {
        // Takes exactly one character, so 01 is two flags, where LiesZahl would read a single
        // number.
        if (Hier() != u'0' && Hier() != u'1')
            return Fehler("Bogenflagge 0 oder 1 erwartet");
        wert = Hier() == u'1';
        ++m_pos;
        UeberspringeTrenner();
        return true;
    }

    void UeberspringeTrenner()
    {
        UeberspringeLeer();
        if (Hier() != u',')
            return;
        ++m_pos;
        UeberspringeLeer();
        // A comma must be followed by a number, so 1,,2 and a comma before a letter or the end of
        // the text are errors.
        if (!BeginntZahl())
            Fehler("Nach dem Komma fehlt eine Zahl");
    }

    bool BeginntZahl() const noexcept
    {
        const char16_t c = Hier();
        return IstZiffer(c) || c == u'+' || c == u'-' || c == u'.';
    }

    void UeberspringeLeer() noexcept
    {
        while (m_pos < m_text.size() && IstLeerraum(m_text[m_pos]))
            ++m_pos;
    }

    // The zero returned at the end matches no accepted character, so callers can compare without a
    // bounds check.
    char16_t Hier() const noexcept { return m_pos < m_text.size() ? m_text[m_pos] : u'\0'; }

    // Records the first error only; answers false so that readers can
    // return it directly.
    bool Fehler(const std::string& text) { return Fehler(text, m_pos); }
    bool Fehler(const std::string& text, std::size_t stelle)
    {
        // Later failures are often consequences of the first, such as a missing number after a
        // dangling comma, so they must not replace its message.
        if (!m_fehler)
            m_fehler = text + "; Stelle " + std::to_string(stelle) + ".";
        return false;
    }

    std::u16string_view m_text;
    std::size_t m_pos = 0;
    std::optional<std::string> m_fehler;
    PathBuilder m_builder;
    FillRule m_fillRule = FillRule::Nonzero;
    Point m_p;
    // Start of the current figure; it outlives Z, because a figure opened without M begins here
    // again.
    Point m_start;
    bool m_offen = false;
    bool m_vorigesZ = false;
    // Only meaningful while m_vorig is C, S, Q or T; other commands leave an old value in it.
    Point m_kontrolle;
    char16_t m_vorig = 0;
};

}

std::shared_ptr<PathGeometry> PathGeometry::Parse(std::u16string_view daten)
{
    std::string fehler;
    auto geometrie = Pfadleser(daten).Lies(fehler);
    if (!geometrie)
        throw FormatException(fehler);
    return geometrie;
}

// Error positions count units of the converted text, not bytes of the UTF-8 input.
std::shared_ptr<PathGeometry> PathGeometry::Parse(std::string_view datenUtf8)
{
    return Parse(Utf8ZuUtf16(datenUtf8));
}

}
