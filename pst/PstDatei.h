#pragma once
// An opened PST or OST file with its folders and messages, read on demand.
// A file, its folders and its messages may be read on several threads at
// once (what is read lazily is read once); disposing it waits for no reader.
// A file is always held by a shared_ptr, and its folders and messages keep it
// alive, so a reader may go on with them after the file's owner has let it go.

#include "pst/IMapiMessage.h"
#include "pst/MsgNamen.h"
#include "pst/PstEinmal.h"
#include "pst/PstNdb.h"
#include "pst/PstVokabular.h"

#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace Zerant::Global::Office {

class PstDatei;
class PstKnoten;

class PstOrdner {
public:
    PstOrdner(const PstDatei& datei, std::uint32_t nid);

    std::uint32_t Nid() const noexcept { return m_nid; }
    const MapiPropertyListe& Eigenschaften() const;
    std::string Name() const;
    std::string Klasse() const;
    // Read anew on every call.
    std::vector<PstOrdner> Unterordner() const;

private:
    struct Zwischenspeicher {
        PstEinmal gelesen;
        MapiPropertyListe eigenschaften;
    };
    std::shared_ptr<const PstDatei> m_datei;
    std::uint32_t m_nid;
    std::shared_ptr<Zwischenspeicher> m_speicher;
};

class PstNachricht final : public IMapiMessage {
public:
    // halter: what keeps the node's reader and the names alive.
    PstNachricht(std::shared_ptr<const PstKnoten> knoten, const MsgNamen& namen,
        std::shared_ptr<const void> halter = nullptr);

    const MapiPropertyListe& Properties() const override;
    const MapiEmpfaengerListe& Recipients() const override;
    const MapiAnlagenListe& Attachments() const override;
    std::string Text() const;
    const PstKnoten& Knoten() const noexcept { return *m_knoten; }

private:
    MapiPropertyListe MitNamen(MapiPropertyListe properties) const;
    MapiAnlagenListe LiesAnlagen() const;

    std::shared_ptr<const void> m_halter;
    std::shared_ptr<const PstKnoten> m_knoten;
    const MsgNamen* m_namen;
    mutable PstEinmal m_eigenschaftenGelesen;
    mutable MapiPropertyListe m_eigenschaften;
    mutable PstEinmal m_empfaengerGelesen;
    mutable MapiEmpfaengerListe m_empfaenger;
    mutable PstEinmal m_anlagenGelesen;
    mutable MapiAnlagenListe m_anlagen;
};

class PstDatei : public std::enable_shared_from_this<PstDatei> {
    // Only the file makes itself, so that every file is held by a shared_ptr.
    struct Schluessel {
        explicit Schluessel() = default;
    };

public:
    // Read-only, letting other programs read and write the file meanwhile.
    static std::shared_ptr<PstDatei> Oeffne(const std::filesystem::path& path);
    // Over a reader made elsewhere (such as an editor's view of its
    // uncommitted state); disposing the file disposes that reader, which
    // closes the stream only when it owns it.
    static std::shared_ptr<PstDatei> Oeffne(std::shared_ptr<PstNdb> ndb);
    PstDatei(Schluessel, std::shared_ptr<PstNdb> ndb);
    PstDatei(const PstDatei&) = delete;
    PstDatei& operator=(const PstDatei&) = delete;
    ~PstDatei();

    const PstNdb& Ndb() const noexcept { return *m_ndb; }
    const MapiPropertyListe& Speicher() const;
    std::string Name() const;
    PstOrdner Postfach() const;
    std::optional<PstOrdner> GeloeschteElemente() const;
    const MsgNamen& Namen() const;
    // InvalidDataException when the file has no such node.
    std::shared_ptr<PstKnoten> Knoten(std::uint32_t nid) const;
    std::shared_ptr<PstKnoten> KnotenOderNull(std::uint32_t nid) const;
    std::optional<std::uint32_t> Eltern(std::uint32_t nid) const;
    std::shared_ptr<PstNachricht> Nachricht(std::uint32_t nid) const;
    void Dispose() noexcept;

private:
    std::optional<std::uint32_t> OrdnerAusEintrag(std::uint16_t id) const;

    std::shared_ptr<PstNdb> m_ndb;
    mutable PstEinmal m_speicherGelesen;
    mutable MapiPropertyListe m_speicher;
    mutable PstEinmal m_namenGelesen;
    mutable MsgNamen m_namen;
};

}
