#pragma once
// Typed resource keys. Keys compare by identity: each carries a number drawn
// once from a process-wide counter, so two keys of the same name are two
// keys, and a dictionary never refers to a key object that may be gone.

#include <atomic>
#include <cstdint>
#include <string>

namespace Zerant::UI {

class RessourcenSchluesselBasis {
public:
    RessourcenSchluesselBasis(const RessourcenSchluesselBasis&) = delete;
    RessourcenSchluesselBasis& operator=(const RessourcenSchluesselBasis&) = delete;

    const std::string& Name() const noexcept { return m_name; }
    std::uint64_t Nummer() const noexcept { return m_nummer; }
    const std::string& ToString() const noexcept { return m_name; }

protected:
    // ArgumentException "name" for an empty or blank name.
    explicit RessourcenSchluesselBasis(std::string name);
    ~RessourcenSchluesselBasis() = default;

private:
    std::string m_name;
    std::uint64_t m_nummer;
};

template <typename T>
class RessourcenSchluessel final : public RessourcenSchluesselBasis {
public:
    using Wert = T;
    explicit RessourcenSchluessel(std::string name)
        : RessourcenSchluesselBasis(std::move(name))
    {
    }
};

}
