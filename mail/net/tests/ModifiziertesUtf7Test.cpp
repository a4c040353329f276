#include "mail/net/ModifiziertesUtf7.h"

#include <gtest/gtest.h>

using Zerant::Global::Mail::Base64Kodiere;
using Zerant::Global::Mail::ModifiziertesUtf7;

TEST(ModifiziertesUtf7, BothWays)
{
    const std::pair<std::string, std::string> faelle[] = {
        { "Entwürfe", "Entw&APw-rfe" },
        { "Gelöschte Elemente", "Gel&APY-schte Elemente" },
        { "A&B", "A&-B" },
        { "日本語", "&ZeVnLIqe-" },
        { "台北", "&U,BTFw-" },
        { "a\tb", "a&AAk-b" },
        { "Ä&Ö", "&AMQ-&-&ANY-" },
        { "😀~", "&2D3eAA-~" },
        { "", "" },
    };
    for (const auto& [name, kodiert] : faelle) {
        EXPECT_EQ(ModifiziertesUtf7::Kodiere(name), kodiert) << name;
        EXPECT_EQ(ModifiziertesUtf7::Dekodiere(kodiert), name) << kodiert;
    }
}

TEST(ModifiziertesUtf7, MalformedRunsStayAsTheyStand)
{
    const std::pair<std::string, std::string> faelle[] = {
        { "a&b", "a&b" },             // no "-" later
        { "&ab!c-x", "&ab!c-x" },     // not Base64
        { "&AP-", "&AP-" },           // an odd number of bytes
        { "&A-", "&A-" },             // a length Base64 cannot have
        { "&AGEAYgBj-", "abc" },      // printable ASCII in a shifted run is still decoded
        { "&2D0-", "\xEF\xBF\xBD" },  // an unpaired surrogate
        { "&&-", "&&" },              // the first "&" has no valid run, the second is "&-"
    };
    for (const auto& [kodiert, name] : faelle)
        EXPECT_EQ(ModifiziertesUtf7::Dekodiere(kodiert), name) << kodiert;
}

TEST(ModifiziertesUtf7, SaslBase64)
{
    EXPECT_EQ(Base64Kodiere(std::string("\0alice\0alicepw", 14)), "AGFsaWNlAGFsaWNlcHc=");
    EXPECT_EQ(Base64Kodiere("ab"), "YWI=");
    EXPECT_EQ(Base64Kodiere("\xff\xff\xff"), "////");
}
