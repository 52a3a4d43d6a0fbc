/*
 * Exercises hashing, verification and the replacement check together, on fresh Argon2id texts,
 * legacy SHA-256 texts and damaged ones. Most cases use whatever cost the test executable has set;
 * a scope object switches to the interactive cost where the difference matters and restores the
 * earlier one.
 */
#include "platform/password_hash.h"

#include <gtest/gtest.h>

#include <cctype>
#include <string>

namespace tavrin {
namespace {

using namespace std::string_literals;

// The test executables hash at the minimal cost; a few cases need the real one.
class PasswordHashCostScope {
public:
    // The current cost is saved in the initializer list, before the body replaces it; the
    // destructor depends on that order.
    explicit PasswordHashCostScope(PasswordHashCost cost) : previous_(passwordHashCost()) { setPasswordHashCost(cost); }
    ~PasswordHashCostScope() { setPasswordHashCost(previous_); }

private:
    PasswordHashCost previous_;
};

// SHA-256 of "abc", the form older installations stored.
constexpr const char* kLegacyAbc = "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad";

TEST(PasswordHash, NewHashesAreSaltedArgon2idThatVerifyOnlyTheirPassword) {
    const std::string h1 = hashPassword("quill580");
    const std::string h2 = hashPassword("quill580");
    EXPECT_TRUE(h1.starts_with("$argon2id$")) << h1;
    EXPECT_NE(h1, h2);  // each hash has its own salt
    EXPECT_TRUE(verifyPassword("quill580", h1));
    EXPECT_TRUE(verifyPassword("quill580", h2));
    EXPECT_FALSE(verifyPassword("quill581", h1));
    EXPECT_FALSE(verifyPassword("Quill580", h1));
    EXPECT_FALSE(verifyPassword("", h1));
    EXPECT_FALSE(isLegacyPasswordHash(h1));
}

TEST(PasswordHash, PasswordsAreComparedByAllTheirBytes) {
    // Neither a NUL byte nor a multi-byte character may shorten what is hashed.
    const std::string withNul = "ab\0cd"s;
    // The s suffix keeps all five bytes of the literal. Built from a plain char pointer, the
    // string would stop at "ab" and the check below would prove nothing.
    const std::string h = hashPassword(withNul);
    EXPECT_TRUE(verifyPassword(withNul, h));
    EXPECT_FALSE(verifyPassword("ab", h));
    const std::string accented = hashPassword("mot-de-passe-é");
    EXPECT_TRUE(verifyPassword("mot-de-passe-é", accented));
    EXPECT_FALSE(verifyPassword("mot-de-passe-e", accented));
    EXPECT_TRUE(verifyPassword("", hashPassword("")));
}

TEST(PasswordHash, StoredTextsThatMatchNothing) {
    const std::string valid = hashPassword("abc");
    // The damaged texts derive from a real hash of the password being tried, so only the damage
    // can make them fail. "$argon2id$" is ten characters long, so the NUL replaces the character
    // at index 10, just after the prefix, and the length is unchanged.
    const struct {
        const char* label;
        std::string stored;
        bool readableCost;  // the text still names the current cost
    } cases[] = {
        {"empty", "", false},
        {"garbage", "not a hash", false},
        {"truncated argon2id", valid.substr(0, valid.size() - 5), true},
        {"argon2id with a NUL inside", valid.substr(0, 10) + "\0"s + valid.substr(11), false},
        {"63 hex digits", std::string(kLegacyAbc).substr(1), false},
        {"65 hex digits", std::string(kLegacyAbc) + "0", false},
        {"64 characters, one not hex", "g" + std::string(kLegacyAbc).substr(1), false},
        {"far too long", std::string(4096, '$'), false},
    };
    for (const auto& c : cases) {
        EXPECT_FALSE(verifyPassword("abc", c.stored)) << c.label;
        EXPECT_FALSE(verifyPassword("", c.stored)) << c.label;
        // The truncated hash lost only its tail, so its parameters can still be read; no answer
        // about rehashing is asserted for it.
        if (!c.readableCost) {
            EXPECT_TRUE(passwordNeedsRehash(c.stored)) << c.label;
        }
    }
}

TEST(PasswordHash, LegacySha256TextsStillVerifyAndAskForReplacement) {
    std::string upper = kLegacyAbc;
    // std::toupper is undefined for negative values other than EOF, hence the cast to unsigned
    // char.
    for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    for (const std::string& stored : {std::string(kLegacyAbc), upper}) {
        EXPECT_TRUE(isLegacyPasswordHash(stored));
        EXPECT_TRUE(verifyPassword("abc", stored)) << stored;
        EXPECT_FALSE(verifyPassword("abd", stored));
        EXPECT_FALSE(verifyPassword("abc ", stored));
        EXPECT_TRUE(passwordNeedsRehash(stored));
    }
}

TEST(PasswordHash, RehashIsAskedWhenTheCostDiffersFromTheCurrentOne) {
    // Made at the cost in effect when the test starts, which must differ from the interactive one
    // for the checks below to hold.
    const std::string cheap = hashPassword("abc");
    EXPECT_FALSE(passwordNeedsRehash(cheap));
    std::string interactive;
    {
        PasswordHashCostScope real(PasswordHashCost::interactive);
        EXPECT_TRUE(passwordNeedsRehash(cheap));
        interactive = hashPassword("abc");
        EXPECT_FALSE(passwordNeedsRehash(interactive));
        // m counts kibibytes: 65536 is 64 MiB, with two passes.
        EXPECT_NE(interactive.find("m=65536,t=2"), std::string::npos) << interactive;
    }
    // A hash made at any cost verifies at any other.
    EXPECT_TRUE(verifyPassword("abc", interactive));
    // The scope has ended, so the earlier cost is current again and the costlier hash is now the
    // one to replace.
    EXPECT_TRUE(passwordNeedsRehash(interactive));
}

}  // namespace
}  // namespace tavrin
