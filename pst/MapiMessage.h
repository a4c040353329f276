/*
 * Keeps a message's property, recipient and attachment lists behind shared pointers to const and
 * serves them through the reading interfaces. An attachment may in turn hold a message, which is
 * how nested mails form a tree. No method changes a list once it is built, so several records can
 * point at the same one.
 */
#pragma once
// A message and an attachment held in memory. The lists are owned by the
// record and shared, never copied; equality compares the list references.

#include "pst/IMapiMessage.h"

#include <memory>
#include <string>

namespace Zerant::Global::Office {

class MapiMessage final : public IMapiMessage {
public:
    MapiMessage(std::shared_ptr<const MapiPropertyListe> properties,
        std::shared_ptr<const MapiEmpfaengerListe> recipients,
        std::shared_ptr<const MapiAnlagenListe> attachments);
    MapiMessage(MapiPropertyListe properties, MapiEmpfaengerListe recipients, MapiAnlagenListe attachments);

    const MapiPropertyListe& Properties() const override { return *m_properties; }
    const MapiEmpfaengerListe& Recipients() const override { return *m_recipients; }
    const MapiAnlagenListe& Attachments() const override { return *m_attachments; }

    // Two messages made from the same three pointers are equal; two made by value from the same
    // contents are not, since each gets lists of its own.
    bool operator==(const MapiMessage& other) const noexcept
    {
        return m_properties == other.m_properties && m_recipients == other.m_recipients
            && m_attachments == other.m_attachments;
    }
    std::string ToString() const;

private:
    // The constructors leave none of the three null, which the accessors rely on.
    std::shared_ptr<const MapiPropertyListe> m_properties;
    std::shared_ptr<const MapiEmpfaengerListe> m_recipients;
    std::shared_ptr<const MapiAnlagenListe> m_attachments;
};

class MapiAttachment final : public IMapiAttachment {
public:
    MapiAttachment(std::shared_ptr<const MapiPropertyListe> properties,
        std::shared_ptr<const IMapiMessage> embeddedMessage = nullptr);
    // Explicit, so a bare property list does not turn into an attachment unnoticed.
    explicit MapiAttachment(MapiPropertyListe properties, std::shared_ptr<const IMapiMessage> embeddedMessage = nullptr);

    const MapiPropertyListe& Properties() const override { return *m_properties; }
    std::shared_ptr<const IMapiMessage> EmbeddedMessage() const override { return m_embeddedMessage; }

    bool operator==(const MapiAttachment& other) const noexcept
    {
        return m_properties == other.m_properties && m_embeddedMessage == other.m_embeddedMessage;
    }
    std::string ToString() const;

private:
    std::shared_ptr<const MapiPropertyListe> m_properties;
    // Stays null for an attachment without an embedded message; it is not replaced as a null
    // property list is.
    std::shared_ptr<const IMapiMessage> m_embeddedMessage;
};

// Text forms of the lists inside the records' text form: "[a, b, ...]".
std::string ListenText(const MapiPropertyListe& properties);

}
