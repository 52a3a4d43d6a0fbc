/*
 * Makes and checks password hashes with libsodium, starting the library on first need. A stored
 * hash is sorted by its form: 64 hexadecimal digits go to a plain SHA-256 comparison, and other
 * texts go to the library if they fit its limits. One process-wide cost setting governs new hashes
 * and the decision to replace old ones, but not verification, which uses the cost written in the
 * hash.
 */
#include "platform/password_hash.h"

#include <sodium.h>

#include <array>
#include <atomic>
#include <cstddef>

namespace tavrin {

namespace {

// Atomic so that the cost can be changed while other threads are hashing; each operation loads it
// once.
std::atomic<PasswordHashCost> passwordHashCurrentCost{PasswordHashCost::interactive};

void passwordHashEnsureSodium() {
    // sodium_init is safe to call from several threads; the static makes it run once.
    static const int status = sodium_init();
    // sodium_init returns 1 when the library was already started, so only negative values are
    // failures. The status is kept, so after a failure every later call throws too.
    if (status < 0) throw PasswordHashError("Bibliothèque de hachage des mots de passe indisponible");
}

struct PasswordHashLimits {
    unsigned long long opslimit;
    std::size_t memlimit;
};

PasswordHashLimits passwordHashLimits() {
    if (passwordHashCurrentCost.load() == PasswordHashCost::minimalForTests)
        return {crypto_pwhash_OPSLIMIT_MIN, crypto_pwhash_MEMLIMIT_MIN};
    return {crypto_pwhash_OPSLIMIT_INTERACTIVE, crypto_pwhash_MEMLIMIT_INTERACTIVE};
}

// The library reads a stored hash as a NUL-terminated text of bounded size:
// anything else cannot be one of its hashes.
bool passwordHashFitsLibrary(std::string_view storedHash) {
    // crypto_pwhash_STRBYTES counts the terminating NUL, hence the strict comparison. An embedded
    // NUL would make the library see only the start of the text.
    return !storedHash.empty() && storedHash.size() < crypto_pwhash_STRBYTES &&
           storedHash.find('\0') == std::string_view::npos;
}

bool passwordHashIsHexDigit(char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

bool verifyLegacyPassword(std::string_view password, std::string_view storedHash) {
    std::array<unsigned char, crypto_hash_sha256_BYTES> stored{};
    std::size_t decoded = 0;
    // With no characters to ignore and no end pointer, sodium_hex2bin fails on any character that
    // is not a hexadecimal digit.
    if (sodium_hex2bin(stored.data(), stored.size(), storedHash.data(), storedHash.size(), nullptr, &decoded,
                       nullptr) != 0 ||
        decoded != stored.size())
        return false;
    std::array<unsigned char, crypto_hash_sha256_BYTES> digest{};
    crypto_hash_sha256(digest.data(), reinterpret_cast<const unsigned char*>(password.data()), password.size());
    return sodium_memcmp(digest.data(), stored.data(), digest.size()) == 0;
}

}  // namespace

void setPasswordHashCost(PasswordHashCost cost) { passwordHashCurrentCost.store(cost); }

PasswordHashCost passwordHashCost() { return passwordHashCurrentCost.load(); }

bool isLegacyPasswordHash(std::string_view storedHash) {
    if (storedHash.size() != 2 * crypto_hash_sha256_BYTES) return false;
    for (char c : storedHash)
        if (!passwordHashIsHexDigit(c)) return false;
    return true;
}

std::string hashPassword(std::string_view password) {
    passwordHashEnsureSodium();
    const PasswordHashLimits limits = passwordHashLimits();
    std::array<char, crypto_pwhash_STRBYTES> out{};
    if (crypto_pwhash_str(out.data(), password.data(), password.size(), limits.opslimit, limits.memlimit) != 0)
        throw PasswordHashError("Mémoire insuffisante pour hacher le mot de passe");
    // The library ends its text with a NUL inside the buffer, so the string stops there and leaves
    // out the padding.
    return std::string(out.data());
}

bool verifyPassword(std::string_view password, std::string_view storedHash) {
    if (storedHash.empty()) return false;
    passwordHashEnsureSodium();
    // The legacy form is tested first because 64 characters also fit the library's limits, and the
    // library would reject them.
    if (isLegacyPasswordHash(storedHash)) return verifyLegacyPassword(password, storedHash);
    if (!passwordHashFitsLibrary(storedHash)) return false;
    // A string_view need not end in a NUL, which the C function requires; the copy supplies it.
    const std::string text(storedHash);
    return crypto_pwhash_str_verify(text.c_str(), password.data(), password.size()) == 0;
}

bool passwordNeedsRehash(std::string_view storedHash) {
    if (!passwordHashFitsLibrary(storedHash) || isLegacyPasswordHash(storedHash)) return true;
    // Another algorithm of the family (argon2i) is checked fine but replaced.
    if (!storedHash.starts_with(crypto_pwhash_argon2id_STRPREFIX)) return true;
    passwordHashEnsureSodium();
    const PasswordHashLimits limits = passwordHashLimits();
    const std::string text(storedHash);
    // The library answers 1 for other parameters and -1 for a text it cannot read; both mean
    // replace.
    return crypto_pwhash_str_needs_rehash(text.c_str(), limits.opslimit, limits.memlimit) != 0;
}

}  // namespace tavrin
