#pragma once
// A binding path reads, writes and watches one value of a data item without
// knowing the item's type. The one kind is a single step: a name, a read
// function and an optional write function. Its subscription follows a list
// by its collection changes and any other item by its property changes (of
// the step's name, or of every property); a disposed one calls nothing,
// not even for a notification already under way.

#include "base/Exception.h"
#include "ui/core/Aenderungsmeldung.h"

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

namespace Zerant::UI {

template <typename Q, typename W>
class IBindingPath;

namespace BindingPath {

// One subscription of one source; detaches when disposed or destroyed.
class StufenAbo {
public:
    StufenAbo(std::string name, std::function<void()> handler)
        : m_zustand(std::make_shared<Zustand>(std::move(name), std::move(handler)))
    {
    }
    StufenAbo(StufenAbo&&) noexcept = default;
    StufenAbo& operator=(StufenAbo&& anderes) noexcept
    {
        if (this != &anderes) {
            Dispose();
            m_zustand = std::move(anderes.m_zustand);
        }
        return *this;
    }
    ~StufenAbo() { Dispose(); }

    const std::string& Name() const noexcept { return m_zustand->name; }
    bool Entsorgt() const noexcept { return !m_zustand || m_zustand->entsorgt; }

    // A list is followed by its collection changes, another item by its
    // property changes; anything else is not watched.
    template <typename Q>
    void Haenge(const std::shared_ptr<Q>& quelle)
    {
        if (Entsorgt())
            return;
        Loese();
        if constexpr (std::is_polymorphic_v<Q>) {
            if (auto liste = std::dynamic_pointer_cast<INotifyCollectionChanged>(quelle)) {
                m_zustand->liste = liste;
                m_zustand->listenToken = liste->CollectionChanged().Add(
                    [z = std::weak_ptr<Zustand>(m_zustand)](const Sammlungsaenderung&) { Melde(z); });
            } else if (auto objekt = std::dynamic_pointer_cast<INotifyPropertyChanged>(quelle)) {
                m_zustand->objekt = objekt;
                m_zustand->objektToken = objekt->PropertyChanged().Add(
                    [z = std::weak_ptr<Zustand>(m_zustand)](std::string_view name) {
                        const auto zustand = z.lock();
                        if (zustand && (name.empty() || name == zustand->name))
                            Melde(z);
                    });
            }
        }
    }

    void Loese()
    {
        if (!m_zustand)
            return;
        if (m_zustand->liste)
            m_zustand->liste->CollectionChanged().Remove(m_zustand->listenToken);
        if (m_zustand->objekt)
            m_zustand->objekt->PropertyChanged().Remove(m_zustand->objektToken);
        m_zustand->liste.reset();
        m_zustand->objekt.reset();
    }

    void Dispose()
    {
        if (!m_zustand)
            return;
        Loese();
        m_zustand->entsorgt = true;
    }

private:
    struct Zustand {
        Zustand(std::string n, std::function<void()> h)
            : name(std::move(n))
            , handler(std::move(h))
        {
        }
        std::string name;
        std::function<void()> handler;
        std::shared_ptr<INotifyCollectionChanged> liste;
        std::shared_ptr<INotifyPropertyChanged> objekt;
        EreignisToken listenToken = 0;
        EreignisToken objektToken = 0;
        bool entsorgt = false;
    };

    static void Melde(const std::weak_ptr<Zustand>& z)
    {
        const auto zustand = z.lock();
        if (zustand && !zustand->entsorgt && zustand->handler) {
            // A copy: the handler may dispose the subscription while it runs.
            const auto handler = zustand->handler;
            handler();
        }
    }

    std::shared_ptr<Zustand> m_zustand;
};

template <typename Q, typename W>
class EinzelStufe;

}

template <typename Q, typename W>
class IBindingPath {
public:
    virtual ~IBindingPath() = default;
    // False and the default value for no source.
    virtual bool TryGet(const std::shared_ptr<Q>& quelle, W& wert) const = 0;
    // False, writing nothing, for no source or a path that cannot write.
    virtual bool TrySet(const std::shared_ptr<Q>& quelle, const W& wert) const = 0;
    virtual BindingPath::StufenAbo Abonniere(const std::shared_ptr<Q>& quelle, std::function<void()> handler) const = 0;
};

namespace BindingPath {

template <typename Q, typename W>
class EinzelStufe final : public IBindingPath<Q, W> {
public:
    using Leser = std::function<W(Q&)>;
    using Schreiber = std::function<void(Q&, const W&)>;

    EinzelStufe(std::string name, Leser lesen, Schreiber schreiben)
        : m_name(std::move(name))
        , m_lesen(std::move(lesen))
        , m_schreiben(std::move(schreiben))
    {
    }

    const std::string& Name() const noexcept { return m_name; }

    bool TryGet(const std::shared_ptr<Q>& quelle, W& wert) const override
    {
        if (!quelle) {
            wert = W{};
            return false;
        }
        wert = m_lesen(*quelle);
        return true;
    }

    bool TrySet(const std::shared_ptr<Q>& quelle, const W& wert) const override
    {
        if (!quelle || !m_schreiben)
            return false;
        m_schreiben(*quelle, wert);
        return true;
    }

    StufenAbo Abonniere(const std::shared_ptr<Q>& quelle, std::function<void()> handler) const override
    {
        StufenAbo abo(m_name, std::move(handler));
        abo.Haenge(quelle);
        return abo;
    }

private:
    std::string m_name;
    Leser m_lesen;
    Schreiber m_schreiben;
};

// ArgumentNullException "name" or "lesen".
template <typename Q, typename W>
std::shared_ptr<EinzelStufe<Q, W>> Stufe(const char* name, typename EinzelStufe<Q, W>::Leser lesen,
    typename EinzelStufe<Q, W>::Schreiber schreiben = {})
{
    if (name == nullptr)
        throw ArgumentNullException("name");
    if (!lesen)
        throw ArgumentNullException("lesen");
    return std::make_shared<EinzelStufe<Q, W>>(name, std::move(lesen), std::move(schreiben));
}

}

}
