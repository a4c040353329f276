/*
 * Pins down the text forms and the equality rules of the property model that messages are built
 * from. Properties compare by value, except that byte arrays, and the lists a message holds,
 * compare by whether they are the same shared object. A name attached to a property takes part in
 * its equality as well.
 */
#include "pst/MapiMessage.h"

#include <gtest/gtest.h>

using namespace Zerant;
using namespace Zerant::Global::Office;

TEST(MapiModel, property_text_form_and_tag)
{
    // The tag joins id and type as id << 16 | type: 55 * 65536 + 31 = 3604511.
    MapiProperty subject { 0x0037, 0x001F, std::string("Betreff"), std::nullopt };
    EXPECT_EQ(subject.Tag(), 0x0037001Fu);
    EXPECT_EQ(subject.ToString(),
        "MapiProperty { PropertyId = 55, PropertyType = 31, Value = Betreff, Name = , Tag = 3604511 }");
}

TEST(MapiModel, named_property_text_forms)
{
    const std::string set = "00020329-0000-0000-c000-000000000046";
    EXPECT_EQ((NamedPropertyName { NamedPropertyName::PsPublicStrings, 0x8001, std::nullopt }).ToString(), set + "/0x8001");
    // Numeric names are padded to four hex digits, so 0x12 prints as 0x0012.
    EXPECT_EQ((NamedPropertyName { NamedPropertyName::PsPublicStrings, 0x12, std::nullopt }).ToString(), set + "/0x0012");
    EXPECT_EQ((NamedPropertyName { NamedPropertyName::PsPublicStrings, std::nullopt, "Keywords" }).ToString(),
        set + "/Keywords");
    EXPECT_EQ(NamedPropertyName::PsMapi.ToString(), "00020328-0000-0000-c000-000000000046");
}

TEST(MapiModel, values_compare_by_content_but_arrays_by_identity)
{
    auto a = AlsBytes({ 1, 2, 3 });
    auto b = AlsBytes({ 1, 2, 3 });
    // Both arrays hold 1, 2, 3 but come from separate AlsBytes calls, so only the pair sharing one
    // array is equal.
    EXPECT_NE((MapiProperty { 0x0102, 0x0102, a, std::nullopt }), (MapiProperty { 0x0102, 0x0102, b, std::nullopt }));
    EXPECT_EQ((MapiProperty { 0x0102, 0x0102, a, std::nullopt }), (MapiProperty { 0x0102, 0x0102, a, std::nullopt }));
    EXPECT_EQ((MapiProperty { 0x0037, 0x001F, std::string("x"), std::nullopt }),
        (MapiProperty { 0x0037, 0x001F, std::string("x"), std::nullopt }));

    NamedPropertyName name { NamedPropertyName::PsMapi, 7, std::nullopt };
    MapiProperty named = MapiProperty { 0x8000, 0x0003, std::int32_t { 1 }, std::nullopt }.MitName(name);
    EXPECT_NE(named, (MapiProperty { 0x8000, 0x0003, std::int32_t { 1 }, std::nullopt }));
    EXPECT_EQ(named.Name, name);
}

TEST(MapiModel, message_equality_compares_list_references)
{
    auto props = std::make_shared<const MapiPropertyListe>();
    auto recips = std::make_shared<const MapiEmpfaengerListe>();
    auto atts = std::make_shared<const MapiAnlagenListe>();
    EXPECT_EQ(MapiMessage(props, recips, atts), MapiMessage(props, recips, atts));
    // Both messages have empty lists; they differ because the lists are separate objects.
    EXPECT_NE(MapiMessage(props, recips, atts), MapiMessage(MapiPropertyListe {}, {}, {}));
    EXPECT_EQ(MapiMessage(MapiPropertyListe {}, {}, {}).ToString(),
        "MapiMessage { Properties = [], Recipients = [], Attachments = [] }");
}
