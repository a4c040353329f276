/*
 * Checks the text built by chaining Feld calls and finishing with Str: the name, then the members
 * in call order between braces.
 */
#include "base/RecordText.h"

#include <gtest/gtest.h>

namespace Zerant {
namespace {

struct Inner {
    int X = 0;
    std::string ToString() const { return RecordText("Inner").Feld("X", X).Str(); }
};

TEST(RecordText, formats_members_in_order)
{
    // An empty optional keeps its name and leaves the value blank.
    std::optional<std::string> absent;
    EXPECT_EQ(RecordText("MapiProperty")
                  .Feld("PropertyId", 55)
                  .Feld("PropertyType", 31)
                  .Feld("Value", std::string("Betreff"))
                  .Feld("Name", absent)
                  .Feld("Tag", 3604511u)
                  .Str(),
        "MapiProperty { PropertyId = 55, PropertyType = 31, Value = Betreff, Name = , Tag = 3604511 }");
}

TEST(RecordText, formats_booleans_doubles_and_nested_records)
{
    // Booleans are capitalised, and a nested record contributes the text of its own ToString.
    EXPECT_EQ(RecordText("R").Feld("A", true).Feld("B", false).Feld("C", 0.5).Feld("D", Inner{7}).Str(),
        "R { A = True, B = False, C = 0.5, D = Inner { X = 7 } }");
    // Without members a single space remains between the braces.
    EXPECT_EQ(RecordText("Leer").Str(), "Leer { }");
}

}
}
