/*
 * Checks the shape of generated identifiers, then hashing and Base64 against known values,
 * including encoded texts that must be refused.
 */
#include "platform/ids.h"

#include <gtest/gtest.h>

#include <string>

namespace tavrin {
namespace {

TEST(IdsTest, GenerateIdIsPrefixAndUuidV4) {
    const std::string id = generateId("vente");
    ASSERT_EQ(id.size(), 6u + 36u);
    EXPECT_EQ(id.substr(0, 6), "vente-");
    const std::string uuid = id.substr(6);
    for (std::size_t i = 0; i < uuid.size(); ++i) {
        if (i == 8 || i == 13 || i == 18 || i == 23) {
            EXPECT_EQ(uuid[i], '-') << i;
        } else {
            EXPECT_NE(std::string("0123456789abcdef").find(uuid[i]), std::string::npos) << uuid;
        }
    }
    EXPECT_EQ(uuid[14], '4');
    // Position 19 is the high digit of byte 8, whose top bits are fixed to 10, which leaves only
    // 8, 9, a or b.
    EXPECT_NE(std::string("89ab").find(uuid[19]), std::string::npos) << uuid;
    EXPECT_NE(generateId("vente"), generateId("vente"));
    EXPECT_EQ(uuidV4().size(), 36u);
}

TEST(IdsTest, HashAndBase64) {
    EXPECT_EQ(sha256Hex(""), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
    EXPECT_EQ(sha256Hex("abc"), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");

    struct Case {
        std::string plain;
        const char* encoded;
    };
    const Case cases[] = {{"", ""}, {"f", "Zg=="}, {"fo", "Zm8="}, {"foo", "Zm9v"},
                          {std::string("\0\xff\x10", 3), "AP8Q"}, {"Café", "Q2Fmw6k="}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.encoded);
        EXPECT_EQ(base64Encode(c.plain), c.encoded);
        EXPECT_EQ(base64Decode(c.encoded), c.plain);
    }
    // Three texts have a valid length: "Zm9v!A==" fails on the alphabet, "Z=g=" on an inner '=',
    // and "====" because at most two '=' count as padding. The others are not a multiple of four
    // long.
    for (const char* bad : {"Zg=", "Zm9", "Zm9v!A==", "Z=g=", " Zm9v", "Zm9v\n", "===="})
        EXPECT_FALSE(base64Decode(bad)) << bad;
}

}  // namespace
}  // namespace tavrin
