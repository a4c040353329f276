#pragma once
// How a message is read, whether it lives in memory or in an open data file.

#include "pst/MapiProperty.h"

#include <memory>
#include <vector>

namespace Zerant::Global::Office {

class IMapiMessage;

class IMapiAttachment {
public:
    virtual ~IMapiAttachment() = default;
    virtual const MapiPropertyListe& Properties() const = 0;
    // The message of an attachment of the embedded-message kind, or null.
    virtual std::shared_ptr<const IMapiMessage> EmbeddedMessage() const = 0;
};

using MapiEmpfaengerListe = std::vector<MapiPropertyListe>;
using MapiAnlagenListe = std::vector<std::shared_ptr<const IMapiAttachment>>;

class IMapiMessage {
public:
    virtual ~IMapiMessage() = default;
    virtual const MapiPropertyListe& Properties() const = 0;
    virtual const MapiEmpfaengerListe& Recipients() const = 0;
    virtual const MapiAnlagenListe& Attachments() const = 0;
};

}
