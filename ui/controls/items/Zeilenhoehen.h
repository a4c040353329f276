#pragma once
// Row heights of a list whose rows are only partly measured: the top of any
// row, the height of any row and the row at any position. Every row starts
// at the base height; a measured row that differs from it keeps its
// difference, and a row never measured counts with the average of the
// measured ones. Tops come from the sorted differences and running sums
// that are extended lazily. The store never holds more than kDifferenzen
// differences or kBereiche separate measured ranges: it clears itself
// instead of growing further.

#include <cstdint>
#include <vector>

namespace Zerant::UI {

class Zeilenhoehen {
public:
    static constexpr std::size_t kDifferenzen = 1000000;
    static constexpr std::size_t kBereiche = 4096;
    static constexpr double kGroessteLage = 1e15;

    Zeilenhoehen();

    std::int32_t Anzahl() const noexcept { return m_anzahl; }
    // Negative counts as 0; a different count drops every measurement.
    void SetAnzahl(std::int32_t anzahl);
    double Grundhoehe() const noexcept { return m_grund; }
    // Not finite or not above 0 counts as 1; a different value drops every
    // measurement.
    void SetGrundhoehe(double hoehe);
    // The height of a row not measured.
    double Schaetzung() const noexcept;

    void Leere();
    // Records a measured height; rows outside 0 .. Anzahl - 1 are ignored,
    // a height not finite or not above 0 counts as 0.
    void Setze(std::int32_t zeile, double hoehe);
    double Hoehe(std::int32_t zeile) const;
    // The top of a row; Anzahl gives the total height. At most kGroessteLage.
    double Oben(std::int32_t zeile);
    // The last row whose top is not below the position; -1 without rows.
    std::int32_t IndexBei(double y);

private:
    struct Bereich {
        std::int32_t start;
        std::int32_t ende;
    };

    std::int32_t BereichBei(std::int32_t zeile) const noexcept;
    std::int64_t GemesseneVor(std::int32_t zeile) const noexcept;
    void Gemessen(std::int32_t zeile);
    double SummeVor(std::size_t k);
    void Verwerfe(std::size_t k);
    std::size_t Position(std::int32_t zeile) const noexcept;

    std::vector<std::int32_t> m_indexe;
    std::vector<double> m_differenzen;
    std::vector<double> m_praefix;
    std::vector<Bereich> m_bereiche;
    double m_summe = 0;
    std::int64_t m_gemessen = 0;
    double m_grund = 1;
    std::size_t m_marke = 0;
    std::int32_t m_anzahl = 0;
};

}
