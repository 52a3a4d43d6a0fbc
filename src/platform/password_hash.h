#pragma once

#include <stdexcept>
#include <string>
#include <string_view>

namespace tavrin {

// Password hashing for every account of the system: the user service, the
// first-start administrator seed and the LAN server's credential check all
// go through these functions, so that one form is made and checked everywhere.
//
// New hashes are Argon2id, as self-describing text ("$argon2id$v=19$m=...")
// that carries its own salt and cost. Older installations stored the plain
// SHA-256 of the password as 64 hexadecimal characters; such a hash is still
// accepted by the check, and passwordNeedsRehash tells the caller to replace
// it by a new one at the next successful sign-in.

// The hashing library could not be started, or ran out of memory.
class PasswordHashError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The cost of new hashes. Interactive is the only one for real use; the
// minimal cost exists so that test suites, which seed an administrator for
// every fresh database, do not spend most of their time hashing.
enum class PasswordHashCost { interactive, minimalForTests };
void setPasswordHashCost(PasswordHashCost cost);
PasswordHashCost passwordHashCost();

// A new salted hash of the password at the current cost. Two calls with the
// same password give different texts. Throws PasswordHashError.
std::string hashPassword(std::string_view password);

// Whether the password matches the stored hash: an Argon2id text, or a
// legacy 64-hex SHA-256 text (either letter case), compared in constant
// time. An empty or unrecognised hash matches no password.
bool verifyPassword(std::string_view password, std::string_view storedHash);

// Whether a stored hash should be replaced by hashPassword's form: true for
// a legacy SHA-256 text, an unrecognised text, or an Argon2id text made at
// another cost than the current one.
bool passwordNeedsRehash(std::string_view storedHash);

// Whether the text is the legacy unsalted SHA-256 form (64 hexadecimal digits).
bool isLegacyPasswordHash(std::string_view storedHash);

}  // namespace tavrin
