/*
 * Stores row heights as a base value plus sorted differences, next to merged ranges that tell
 * which rows were measured at all. Recording a row updates both and marks the running sums from
 * its position on as stale. Queries for a top rebuild those sums just as far as they need, which
 * is why Oben and IndexBei are not const. Changing the base or the count clears the measurements,
 * since the differences are relative to that base.
 */
#include "ui/controls/items/Zeilenhoehen.h"

#include <algorithm>
#include <cmath>

namespace Zerant::UI {

// The leading 0 is the sum before the first difference; SummeVor reads it without a check, so the
// vector must not become empty.
Zeilenhoehen::Zeilenhoehen()
    : m_praefix(1, 0.0)
{
}

void Zeilenhoehen::SetAnzahl(std::int32_t anzahl)
{
    anzahl = std::max(anzahl, 0);
    if (anzahl == m_anzahl)
        return;
    m_anzahl = anzahl;
    Leere();
}

void Zeilenhoehen::SetGrundhoehe(double hoehe)
{
    // A finite base above 0 is what lets IndexBei divide by it.
    if (!std::isfinite(hoehe) || hoehe <= 0)
        hoehe = 1;
    if (hoehe == m_grund)
        return;
    m_grund = hoehe;
    Leere();
}

double Zeilenhoehen::Schaetzung() const noexcept
{
    // With base 20 and three measured rows differing by 4, 0 and 2, the sum 6 over 3 rows gives
    // 22.
    if (m_gemessen > 0 && m_summe != 0)
        return m_grund + m_summe / static_cast<double>(m_gemessen);
    return m_grund;
}

void Zeilenhoehen::Leere()
{
    m_indexe.clear();
    m_differenzen.clear();
    m_bereiche.clear();
    m_praefix.assign(1, 0.0);
    m_summe = 0;
    m_marke = 0;
    m_gemessen = 0;
}

std::size_t Zeilenhoehen::Position(std::int32_t zeile) const noexcept
{
    // The result is also the number of differences that lie before the row, which is how Oben uses
    // it.
    return static_cast<std::size_t>(std::lower_bound(m_indexe.begin(), m_indexe.end(), zeile) - m_indexe.begin());
}

void Zeilenhoehen::Setze(std::int32_t zeile, double hoehe)
{
    if (zeile < 0 || zeile >= m_anzahl)
        return;
    if (!std::isfinite(hoehe) || hoehe <= 0)
        hoehe = 0;
    // Must run before Position: at the range limit it clears the differences too, and an index
    // found earlier would be stale.
    Gemessen(zeile);
    const double d = hoehe - m_grund;
    std::size_t k = Position(zeile);
    if (k == m_indexe.size() || m_indexe[k] != zeile) {
        // A row at the base height needs no difference; its range alone marks it as measured.
        if (d == 0)
            return;
        if (m_indexe.size() >= kDifferenzen) {
            // Clearing also drops the range just recorded, so the row is entered again and goes to
            // the front of the empty list.
            Leere();
            Gemessen(zeile);
            k = 0;
        }
        m_indexe.insert(m_indexe.begin() + static_cast<std::ptrdiff_t>(k), zeile);
        m_differenzen.insert(m_differenzen.begin() + static_cast<std::ptrdiff_t>(k), d);
        m_summe += d;
    } else {
        if (m_differenzen[k] == d)
            return;
        m_summe -= m_differenzen[k];
        if (d == 0) {
            m_indexe.erase(m_indexe.begin() + static_cast<std::ptrdiff_t>(k));
            m_differenzen.erase(m_differenzen.begin() + static_cast<std::ptrdiff_t>(k));
            // Setting an exact 0 removes rounding residue, which Schaetzung would otherwise take
            // for a real deviation.
            if (m_indexe.empty())
                m_summe = 0;
        } else {
            m_differenzen[k] = d;
            m_summe += d;
        }
    }
    Verwerfe(k);
}

void Zeilenhoehen::Verwerfe(std::size_t k)
{
    // The sum at k covers the differences before k, so it survives a change at k; only later ones
    // become stale.
    m_marke = std::min(m_marke, k);
    if (m_praefix.size() > m_indexe.size() + 1)
        m_praefix.resize(m_indexe.size() + 1);
}

std::int32_t Zeilenhoehen::BereichBei(std::int32_t zeile) const noexcept
{
    // Finds the first range that starts after the row, so just its predecessor can contain it;
    // ende is exclusive.
    const auto it = std::upper_bound(
        m_bereiche.begin(), m_bereiche.end(), zeile, [](std::int32_t z, const Bereich& b) { return z < b.start; });
    if (it == m_bereiche.begin() || std::prev(it)->ende <= zeile)
        return -1;
    return static_cast<std::int32_t>(std::prev(it) - m_bereiche.begin());
}

void Zeilenhoehen::Gemessen(std::int32_t zeile)
{
    const auto it = std::upper_bound(
        m_bereiche.begin(), m_bereiche.end(), zeile, [](std::int32_t z, const Bereich& b) { return z < b.start; });
    const auto p = static_cast<std::size_t>(it - m_bereiche.begin());
    if (p > 0 && m_bereiche[p - 1].ende > zeile)
        return;
    const bool links = p > 0 && m_bereiche[p - 1].ende == zeile;
    const bool rechts = p < m_bereiche.size() && static_cast<std::int64_t>(m_bereiche[p].start) == zeile + std::int64_t{1};
    ++m_gemessen;
    // The row closes a gap of one: with 2..4 and 5..7, ends exclusive, row 4 leaves the single
    // range 2..7.
    if (links && rechts) {
        m_bereiche[p - 1].ende = m_bereiche[p].ende;
        m_bereiche.erase(m_bereiche.begin() + static_cast<std::ptrdiff_t>(p));
    } else if (links) {
        m_bereiche[p - 1].ende = zeile + 1;
    } else if (rechts) {
        m_bereiche[p].start = zeile;
    } else if (m_bereiche.size() < kBereiche) {
        m_bereiche.insert(m_bereiche.begin() + static_cast<std::ptrdiff_t>(p), {zeile, zeile + 1});
    } else {
        Leere();
        m_gemessen = 1;
        m_bereiche.push_back({zeile, zeile + 1});
    }
}

std::int64_t Zeilenhoehen::GemesseneVor(std::int32_t zeile) const noexcept
{
    std::int64_t n = 0;
    for (const Bereich& b : m_bereiche) {
        if (b.start >= zeile)
            break;
        // The minimum cuts off the range that contains the row: for ranges 0..3 and 5..9, row 7
        // has 3 + 2 = 5 measured rows before it.
        n += std::min(zeile, b.ende) - b.start;
    }
    return n;
}

double Zeilenhoehen::SummeVor(std::size_t k)
{
    // Sums up to m_marke are valid; slots beyond it may hold old values and are overwritten before
    // they are read.
    while (m_marke < k) {
        const double wert = m_praefix[m_marke] + m_differenzen[m_marke];
        if (m_praefix.size() > m_marke + 1)
            m_praefix[m_marke + 1] = wert;
        else
            m_praefix.push_back(wert);
        ++m_marke;
    }
    return m_praefix[k];
}

double Zeilenhoehen::Hoehe(std::int32_t zeile) const
{
    const std::size_t k = Position(zeile);
    if (k < m_indexe.size() && m_indexe[k] == zeile)
        return m_grund + m_differenzen[k];
    if (BereichBei(zeile) >= 0)
        return m_grund;
    return Schaetzung();
}

double Zeilenhoehen::Oben(std::int32_t zeile)
{
    zeile = std::clamp(zeile, 0, m_anzahl);
    double y = zeile * m_grund;
    // With base 20 and rows 0 and 1 measured as 24 and 20, the estimate is 22, and the top of row
    // 5 is 100 + 3 * 2 + 4 = 110.
    if (m_gemessen > 0 && m_summe != 0)
        y += static_cast<double>(zeile - GemesseneVor(zeile)) * (Schaetzung() - m_grund);
    if (!m_indexe.empty())
        y += SummeVor(Position(zeile));
    return std::min(y, kGroessteLage);
}

std::int32_t Zeilenhoehen::IndexBei(double y)
{
    const std::int32_t n = m_anzahl;
    if (n == 0)
        return -1;
    if (!m_indexe.empty()) {
        std::int32_t lo = 0;
        std::int32_t hi = n - 1;
        // Relies on tops that do not decrease, as heights are not negative. Rounding the middle up
        // makes lo advance when two rows remain.
        while (lo < hi) {
            // In 64 bits: lo + hi + 1 passes 2^31 once the list has 2^30 rows.
            const auto mitte = static_cast<std::int32_t>((std::int64_t{lo} + hi + 1) / 2);
            if (Oben(mitte) > y)
                hi = mitte - 1;
            else
                lo = mitte;
        }
        return lo;
    }
    // Without differences the rows all have the base height, so a division replaces the search.
    const double zeile = std::floor(y / m_grund);
    if (!(zeile > 0))
        return 0;
    if (zeile >= n - 1)
        return n - 1;
    return static_cast<std::int32_t>(zeile);
}

}
