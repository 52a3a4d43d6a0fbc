#include "platform/ids.h"

#include <openssl/evp.h>
#include <openssl/rand.h>

#include <stdexcept>

namespace tavrin {

namespace {

constexpr char kIdsHex[] = "0123456789abcdef";

bool idsIsBase64Char(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
           c == '+' || c == '/';
}

}  // namespace

std::string uuidV4() {
    unsigned char b[16];
    // An identifier from a weak source could collide across machines: refuse
    // rather than fall back.
    if (RAND_bytes(b, sizeof b) != 1)
        throw std::runtime_error("Source aléatoire sécurisée indisponible");
    b[6] = static_cast<unsigned char>((b[6] & 0x0F) | 0x40);  // version 4
    b[8] = static_cast<unsigned char>((b[8] & 0x3F) | 0x80);  // RFC 4122 variant
    std::string out;
    out.reserve(36);
    for (int i = 0; i < 16; ++i) {
        if (i == 4 || i == 6 || i == 8 || i == 10) out += '-';
        out += kIdsHex[b[i] >> 4];
        out += kIdsHex[b[i] & 0x0F];
    }
    return out;
}

std::string generateId(std::string_view prefix) {
    std::string out(prefix);
    out += '-';
    out += uuidV4();
    return out;
}

std::string sha256Hex(std::string_view data) {
    unsigned char md[EVP_MAX_MD_SIZE];
    unsigned int len = 0;
    // Fetched once: given EVP_sha256(), each digest looks the algorithm up
    // in the providers again, which costs several times the hash of a
    // credential, and every request of a till hashes its credential.
#if OPENSSL_VERSION_NUMBER >= 0x30000000L
    static EVP_MD* const sha256 = EVP_MD_fetch(nullptr, "SHA256", nullptr);
    const EVP_MD* const type = sha256 ? sha256 : EVP_sha256();
#else
    const EVP_MD* const type = EVP_sha256();
#endif
    if (EVP_Digest(data.data(), data.size(), md, &len, type, nullptr) != 1)
        throw std::runtime_error("Calcul SHA-256 impossible");
    std::string out;
    out.reserve(len * 2);
    for (unsigned int i = 0; i < len; ++i) {
        out += kIdsHex[md[i] >> 4];
        out += kIdsHex[md[i] & 0x0F];
    }
    return out;
}

std::string base64Encode(std::string_view data) {
    std::string out(4 * ((data.size() + 2) / 3), '\0');
    if (data.empty()) return out;
    const int n = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()),
                                  reinterpret_cast<const unsigned char*>(data.data()),
                                  static_cast<int>(data.size()));
    out.resize(static_cast<std::size_t>(n));
    return out;
}

std::optional<std::string> base64Decode(std::string_view text) {
    if (text.size() % 4 != 0) return std::nullopt;
    if (text.empty()) return std::string();
    // EVP_DecodeBlock skips surrounding blanks and ignores where padding sits,
    // so the alphabet and the padding are checked here first.
    std::size_t pad = 0;
    while (pad < 2 && text[text.size() - 1 - pad] == '=') ++pad;
    for (std::size_t i = 0; i < text.size() - pad; ++i)
        if (!idsIsBase64Char(text[i])) return std::nullopt;
    std::string out(text.size() / 4 * 3, '\0');
    const int n = EVP_DecodeBlock(reinterpret_cast<unsigned char*>(out.data()),
                                  reinterpret_cast<const unsigned char*>(text.data()),
                                  static_cast<int>(text.size()));
    if (n < 0) return std::nullopt;
    // The decoder counts the padding as zero bytes.
    out.resize(static_cast<std::size_t>(n) - pad);
    return out;
}

}  // namespace tavrin
