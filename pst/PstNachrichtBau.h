#pragma once
// Writes one message (property context, recipient table, attachments with
// embedded messages, attachment table) as the blocks of a message node.

#include "pst/IMapiMessage.h"

#include <cstdint>

namespace Zerant::Global::Office {

class MsgNamen;
class PstBlockZiel;
class PstKnotenBau;

struct PstGebauteNachricht {
    MapiPropertyListe Eigenschaften;
    std::uint64_t BidDaten = 0;
    std::uint64_t BidUnter = 0;
};

class PstNachrichtBau {
public:
    PstNachrichtBau(PstBlockZiel& ziel, MsgNamen& namen) noexcept : m_ziel(&ziel), m_namen(&namen) {}

    PstGebauteNachricht Baue(const IMapiMessage& message);
    MapiPropertyListe Objekt(const IMapiMessage& message, PstKnotenBau& knotenBau);
    // codePage: used for 8-bit strings when the list names none itself (the
    // message's code page, for its recipients and attachments).
    MapiPropertyListe Vorbereite(const MapiPropertyListe& properties, std::int32_t codePage = 0);

    static const std::vector<std::uint32_t>& EmpfaengerSpalten();
    static const std::vector<std::uint32_t>& AnlagenSpalten();

private:
    PstBlockZiel* m_ziel;
    MsgNamen* m_namen;
    std::uint32_t m_naechsterEmpfaenger = 1;
};

}
