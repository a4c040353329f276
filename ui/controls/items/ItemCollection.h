#pragma once
// The items of an items control. Without a source it is a local list that
// code fills; with ItemsSource set it is a read-only view of the source: an
// indexed list is read in place, any other enumerable is copied (at most
// kKopieDeckel items). Every change is announced once, to the owning control
// first, then through CollectionChanged.
//
// A source that announces its changes is followed through a forwarder that
// holds the collection weakly. An announcement from a thread other than the
// owner's is never applied there: that thread only posts a re-read to the
// owner's dispatcher, held weakly too, so no control dies off its thread.

#include "base/GeteiltesEreignis.h"
#include "base/Indexfolge.h"
#include "ui/core/Aenderungsmeldung.h"
#include "ui/core/Elementquellen.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace Zerant::UI {

class ItemsControl;

class ItemCollection final : public IAenderbareListe,
                             public INotifyCollectionChanged,
                             public std::enable_shared_from_this<ItemCollection> {
public:
    static constexpr std::int32_t kKopieDeckel = 10000000;

    // Made only by ItemsControl, which owns it.
    explicit ItemCollection(ItemsControl& besitzer);
    ~ItemCollection() override;
    ItemCollection(const ItemCollection&) = delete;
    ItemCollection& operator=(const ItemCollection&) = delete;

    // A failing indexed source is reported; taken, it counts 0 items, reads
    // none and finds -1.
    std::int32_t Count() const override;
    // ArgumentOutOfRangeException "index" outside Count.
    Objekt Element(std::int32_t index) const override;
    Objekt operator[](std::int32_t index) const { return Element(index); }
    std::int32_t IndexOf(const Objekt& element) const override;
    // ArgumentNullException "ziel"; the target grows to hold start + Count.
    void CopyTo(std::vector<Objekt>* ziel, std::int32_t start) const;
    bool IsReadOnly() const noexcept override { return m_quelle != nullptr; }
    bool IsFixedSize() const noexcept override { return m_quelle != nullptr; }

    // Walks the indexes; a step that still has an item after a change fails
    // with InvalidOperationException.
    class Aufzaehler final : public IAufzaehler {
    public:
        explicit Aufzaehler(const ItemCollection& sammlung) noexcept;
        bool MoveNext() override;
        const Objekt& Current() const override { return m_aktuell; }

    private:
        const ItemCollection& m_sammlung;
        std::uint32_t m_version;
        std::int32_t m_position = -1;
        Objekt m_aktuell;
    };
    Aufzaehler GetEnumerator() const noexcept { return Aufzaehler(*this); }
    std::unique_ptr<IAufzaehler> Aufzaehlen() const override;

    // The local list: owner thread only, InvalidOperationException while a
    // source is set; ArgumentOutOfRangeException "index" outside the list.
    std::int32_t Add(Objekt element);
    void Insert(std::int32_t index, Objekt element) override;
    void RemoveAt(std::int32_t index) override;
    void Set(std::int32_t index, Objekt element);
    void Clear();

    GeteiltesEreignis<const Sammlungsaenderung&>& CollectionChanged() override { return m_geaendert; }
    // Counts the announced changes; already counted when the owner hears of one.
    std::uint32_t Version() const noexcept { return m_version; }

    // ItemsSource changed: none returns to the local list.
    // InvalidOperationException when a first source meets a non-empty list.
    void SetzeQuelle(std::shared_ptr<IAufzaehlbar> quelle);
    const std::shared_ptr<IAufzaehlbar>& Quelle() const noexcept { return m_quelle; }
    // Re-reads the source and announces a reset.
    void Neuaufbau();
    // Whether a record can be applied position by position.
    static bool Passt(const Sammlungsaenderung& e) noexcept;

private:
    struct Geteilt;
    class Weiterleitung;

    void PruefeLokal() const;
    void Melde(const Sammlungsaenderung& e);
    void Kopiere();
    bool Uebernimm(const Sammlungsaenderung& e);
    void QuelleGeaendert(const void* quelle, const Sammlungsaenderung& e);
    void MerkeKontext();
    std::int32_t ListenAnzahl() const;

    // Lists of any length take a change at any place in logarithmic time.
    using Folge = Indexfolge<Objekt>;

    const Folge& Liste() const noexcept { return m_kopie ? *m_kopie : m_lokal; }

    ItemsControl& m_besitzer;
    Folge m_lokal;
    std::shared_ptr<IAufzaehlbar> m_quelle;
    const IListe* m_listenQuelle = nullptr;
    std::unique_ptr<Folge> m_kopie;
    std::shared_ptr<Weiterleitung> m_weiterleitung;
    // What a foreign thread may read: shared with the forwarder.
    std::shared_ptr<Geteilt> m_geteilt;
    GeteiltesEreignis<const Sammlungsaenderung&> m_geaendert;
    std::uint32_t m_version = 0;
};

}
