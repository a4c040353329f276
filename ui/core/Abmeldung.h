#pragma once
// The token of one change subscription. Dispose (or destruction on the owner
// thread) ends it; destroyed on another thread, or after the object is gone,
// it ends nothing and the observer stays for the life of the object.

#include "ui/core/Vorwaerts.h"

#include <cstdint>
#include <memory>

namespace Zerant::UI {

class Abmeldung {
public:
    Abmeldung() noexcept = default;
    Abmeldung(Abmeldung&& andere) noexcept;
    Abmeldung& operator=(Abmeldung&& andere) noexcept;
    Abmeldung(const Abmeldung&) = delete;
    Abmeldung& operator=(const Abmeldung&) = delete;
    ~Abmeldung();

    // Ends the subscription: the owner-thread failure on another thread while
    // it is active (it stays active then); nothing once it has ended.
    void Dispose();
    bool Aktiv() const noexcept { return m_speicher != nullptr; }

private:
    friend class ZerantObject;
    Abmeldung(std::weak_ptr<ZerantObject> besitzer, Wertspeicher<>* speicher, std::uint64_t nummer) noexcept;
    void BeendeStill() noexcept;

    std::weak_ptr<ZerantObject> m_besitzer;
    Wertspeicher<>* m_speicher = nullptr;
    std::uint64_t m_nummer = 0;
};

}
