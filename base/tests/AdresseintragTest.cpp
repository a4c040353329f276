/*
 * Pins down that equality of Adresseintrag compares name and mail separately and by exact case,
 * and that the text form prints empty fields as nothing between the separators.
 */
#include "base/Adresseintrag.h"

#include <gtest/gtest.h>

namespace Zerant {
namespace {

TEST(Adresseintrag, equal_only_when_both_fields_match_ordinally)
{
    const Adresseintrag anna{"Anna Berg", "anna@example.org"};
    EXPECT_EQ(anna, (Adresseintrag{"Anna Berg", "anna@example.org"}));
    EXPECT_NE(anna, (Adresseintrag{"Anna Berg", "Anna@example.org"}));
    EXPECT_NE(anna, (Adresseintrag{"", "anna@example.org"}));
    // Both sides join to "a", so comparing concatenated fields would fail here.
    EXPECT_NE((Adresseintrag{"a", ""}), (Adresseintrag{"", "a"}));
}

TEST(Adresseintrag, text_form_lists_name_then_mail)
{
    EXPECT_EQ((Adresseintrag{"Jürgen Maß", "j@example.org"}).ToString(),
        "Adresseintrag { Name = Jürgen Maß, Mail = j@example.org }");
    EXPECT_EQ(Adresseintrag{}.ToString(), "Adresseintrag { Name = , Mail =  }");
}

}
}
