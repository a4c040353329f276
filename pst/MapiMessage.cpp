/*
 * Builds messages and attachments held in memory and prints them as nested text. Lists given by
 * value are wrapped into shared const lists and passed on to the constructors that take pointers,
 * where a null list becomes an empty one. Printing starts at a message, goes through its
 * attachments and on into each embedded message of the known class.
 */
#include "pst/MapiMessage.h"

#include "base/RecordText.h"

namespace Zerant::Global::Office {

namespace {

// Makes a new list object on each call, so records built by value from equal lists still compare
// unequal.
template <typename T>
std::shared_ptr<const T> Teile(T list)
{
    return std::make_shared<const T>(std::move(list));
}

template <typename List, typename Text>
std::string Klammern(const List& list, Text text)
{
    std::string result = "[";
    bool first = true;
    for (const auto& item : list) {
        if (!first)
            result += ", ";
        first = false;
        result += text(item);
    }
    return result + "]";
}

// A null entry fails the cast and ends as empty text; an attachment of another class shows its
// properties only.
std::string AnlageText(const std::shared_ptr<const IMapiAttachment>& attachment)
{
    if (const auto* known = dynamic_cast<const MapiAttachment*>(attachment.get()))
        return known->ToString();
    return attachment ? ListenText(attachment->Properties()) : std::string();
}

}

std::string ListenText(const MapiPropertyListe& properties)
{
    return Klammern(properties, [](const MapiProperty& p) { return p.ToString(); });
}

// The accessors dereference these pointers unchecked, so null has to be replaced here.
MapiMessage::MapiMessage(std::shared_ptr<const MapiPropertyListe> properties,
    std::shared_ptr<const MapiEmpfaengerListe> recipients, std::shared_ptr<const MapiAnlagenListe> attachments)
    : m_properties(properties ? std::move(properties) : Teile(MapiPropertyListe()))
    , m_recipients(recipients ? std::move(recipients) : Teile(MapiEmpfaengerListe()))
    , m_attachments(attachments ? std::move(attachments) : Teile(MapiAnlagenListe()))
{
}

MapiMessage::MapiMessage(MapiPropertyListe properties, MapiEmpfaengerListe recipients, MapiAnlagenListe attachments)
    : MapiMessage(Teile(std::move(properties)), Teile(std::move(recipients)), Teile(std::move(attachments)))
{
}

std::string MapiMessage::ToString() const
{
    return RecordText("MapiMessage")
        .FeldText("Properties", ListenText(*m_properties))
        .FeldText("Recipients", Klammern(*m_recipients, ListenText))
        .FeldText("Attachments", Klammern(*m_attachments, AnlageText))
        .Str();
}

MapiAttachment::MapiAttachment(
    std::shared_ptr<const MapiPropertyListe> properties, std::shared_ptr<const IMapiMessage> embeddedMessage)
    : m_properties(properties ? std::move(properties) : Teile(MapiPropertyListe()))
    , m_embeddedMessage(std::move(embeddedMessage))
{
}

MapiAttachment::MapiAttachment(MapiPropertyListe properties, std::shared_ptr<const IMapiMessage> embeddedMessage)
    : MapiAttachment(Teile(std::move(properties)), std::move(embeddedMessage))
{
}

std::string MapiAttachment::ToString() const
{
    std::string embedded;
    // The interface has no text form, so a message of another class appears by type name only;
    // null leaves the text empty.
    if (const auto* known = dynamic_cast<const MapiMessage*>(m_embeddedMessage.get()))
        embedded = known->ToString();
    else if (m_embeddedMessage)
        embedded = "IMapiMessage";
    return RecordText("MapiAttachment")
        .FeldText("Properties", ListenText(*m_properties))
        .FeldText("EmbeddedMessage", embedded)
        .Str();
}

}
