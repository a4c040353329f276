/*
 * Keeps a vector taken over at construction and shows it through the list interface; no member
 * changes it afterwards.
 */
#pragma once
// A fixed list of items that list controls read in place.
#include "ui/core/Elementquellen.h"
#include "ui/core/Objekt.h"

#include <cstdint>
#include <vector>

namespace Zerant::Mail::Client {

class Objektliste final : public UI::IListe {
public:
    explicit Objektliste(std::vector<UI::Objekt> elemente)
        : m_elemente(std::move(elemente))
    {
    }

    std::int32_t Count() const override { return static_cast<std::int32_t>(m_elemente.size()); }
    // ArgumentOutOfRangeException "index".
    UI::Objekt Element(std::int32_t index) const override;
    std::int32_t IndexOf(const UI::Objekt& element) const override;
    // The reference points into this object, so it must not be used after the list is gone.
    const std::vector<UI::Objekt>& Elemente() const noexcept { return m_elemente; }

private:
    std::vector<UI::Objekt> m_elemente;
};

}
