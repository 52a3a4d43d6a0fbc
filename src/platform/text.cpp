/*
 * Changes case, folds, compares, trims and counts UTF-8 text, and sorts names in natural order.
 * Folding and folded comparison share one decoder, which hands back malformed bytes one at a time,
 * so both keep such bytes unchanged and agree on the order. Upper and lower case go through
 * QString instead. Natural comparison cuts each text into digit and non-digit runs and compares
 * them pairwise, by number or by UTF-16 units.
 */
#include "platform/text.h"

#include <QChar>
#include <QString>

#include <charconv>
#include <cstdint>
#include <optional>
#include <vector>

namespace tavrin::text {

namespace {

// One step of UTF-8 decoding. A malformed or truncated sequence yields its
// first byte as-is (valid = false) so that any input can be walked safely.
struct TextCodePoint {
    char32_t value;
    std::size_t size;
    bool valid;
};

// Needs i < s.size(). The lead byte gives the length and the first bits, and each continuation
// byte adds six more: C3 A9 starts with 3, then (3 << 6) | 0x29 = 0xE9, "é". A failure reports
// size 1, so a caller's walk moves on and tries the next byte as a new start.
TextCodePoint textDecodeAt(std::string_view s, std::size_t i) {
    const auto b0 = static_cast<unsigned char>(s[i]);
    if (b0 < 0x80) return {b0, 1, true};
    std::size_t n = 0;
    char32_t cp = 0;
    char32_t min = 0;
    if ((b0 & 0xE0) == 0xC0) {
        n = 2, cp = b0 & 0x1F, min = 0x80;
    } else if ((b0 & 0xF0) == 0xE0) {
        n = 3, cp = b0 & 0x0F, min = 0x800;
    } else if ((b0 & 0xF8) == 0xF0) {
        n = 4, cp = b0 & 0x07, min = 0x10000;
    } else {
        return {b0, 1, false};
    }
    if (i + n > s.size()) return {b0, 1, false};
    for (std::size_t k = 1; k < n; ++k) {
        const auto b = static_cast<unsigned char>(s[i + k]);
        if ((b & 0xC0) != 0x80) return {b0, 1, false};
        cp = (cp << 6) | (b & 0x3F);
    }
    // min rejects overlong forms: C0 80 decodes to 0, below the 0x80 that a two-byte sequence must
    // reach. Surrogates and values past U+10FFFF are refused too.
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return {b0, 1, false};
    return {cp, n, true};
}

// Writes up to four bytes, so out must have room for four, and adds no terminator. U+20AC gives E2
// 82 AC.
std::size_t textEncode(char32_t cp, char* out) {
    if (cp < 0x80) {
        out[0] = static_cast<char>(cp);
        return 1;
    }
    if (cp < 0x800) {
        out[0] = static_cast<char>(0xC0 | (cp >> 6));
        out[1] = static_cast<char>(0x80 | (cp & 0x3F));
        return 2;
    }
    if (cp < 0x10000) {
        out[0] = static_cast<char>(0xE0 | (cp >> 12));
        out[1] = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out[2] = static_cast<char>(0x80 | (cp & 0x3F));
        return 3;
    }
    out[0] = static_cast<char>(0xF0 | (cp >> 18));
    out[1] = static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out[2] = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out[3] = static_cast<char>(0x80 | (cp & 0x3F));
    return 4;
}

inline char textFoldAscii(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

// The bytes of the case-folded form of a text, produced one by one without
// building it, so that a comparison stops at the first difference and
// allocates nothing.
class TextFoldedBytes {
public:
    explicit TextFoldedBytes(std::string_view s) : s_(s) {}

    // Next byte (0..255) or -1 at the end.
    int next() {
        if (bufPos_ < bufLen_) return static_cast<unsigned char>(buf_[bufPos_++]);
        if (pos_ >= s_.size()) return -1;
        const char c = s_[pos_];
        if (static_cast<unsigned char>(c) < 0x80) {
            ++pos_;
            return static_cast<unsigned char>(textFoldAscii(c));
        }
        const TextCodePoint cp = textDecodeAt(s_, pos_);
        pos_ += cp.size;
        // The buffer is already used up here, so a malformed byte can be returned directly and the
        // next call decodes from the byte after it.
        if (!cp.valid) return static_cast<unsigned char>(c);
        // The folded form can differ in length from the source: U+212A takes three bytes and folds
        // to the single byte "k". bufPos_ starts at 1 because byte 0 is returned right away.
        bufLen_ = textEncode(QChar::toCaseFolded(cp.value), buf_);
        bufPos_ = 1;
        return static_cast<unsigned char>(buf_[0]);
    }

private:
    std::string_view s_;
    std::size_t pos_ = 0;
    char buf_[4] = {};
    std::size_t bufLen_ = 0;
    std::size_t bufPos_ = 0;
};

std::string textFromQString(const QString& q) {
    const QByteArray utf8 = q.toUtf8();
    return std::string(utf8.constData(), static_cast<std::size_t>(utf8.size()));
}

QString textToQString(std::string_view s) {
    return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size()));
}

}  // namespace

// Uses full case mapping, so the result can be longer than the input: "ß" becomes "SS". Malformed
// bytes come out as U+FFFD, because the text passes through QString.
std::string toUpper(std::string_view s) {
    return textFromQString(textToQString(s).toUpper());
}

std::string toLower(std::string_view s) {
    return textFromQString(textToQString(s).toLower());
}

std::string foldCase(std::string_view s) {
    std::string out;
    out.reserve(s.size());
    std::size_t i = 0;
    while (i < s.size()) {
        const char c = s[i];
        if (static_cast<unsigned char>(c) < 0x80) {
            out += textFoldAscii(c);
            ++i;
            continue;
        }
        const TextCodePoint cp = textDecodeAt(s, i);
        if (cp.valid) {
            char buf[4];
            out.append(buf, textEncode(QChar::toCaseFolded(cp.value), buf));
        } else {
            out += c;
        }
        i += cp.size;
    }
    return out;
}

int compareFolded(std::string_view a, std::string_view b) {
    // ASCII fast path: walk the common ASCII prefix byte by byte.
    std::size_t i = 0;
    const std::size_t n = a.size() < b.size() ? a.size() : b.size();
    for (; i < n; ++i) {
        const auto ca = static_cast<unsigned char>(a[i]);
        const auto cb = static_cast<unsigned char>(b[i]);
        // Stops at the first non-ASCII byte on either side. All bytes before i are ASCII, so i is
        // a code point boundary in both texts and the slow path can start there.
        if ((ca | cb) >= 0x80) break;
        const auto fa = static_cast<unsigned char>(textFoldAscii(static_cast<char>(ca)));
        const auto fb = static_cast<unsigned char>(textFoldAscii(static_cast<char>(cb)));
        if (fa != fb) return fa < fb ? -1 : 1;
    }
    // One text ran out with everything equal so far, so the shorter one sorts first.
    if (i == n && (i == a.size() || i == b.size()))
        return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
    // Order of the folded UTF-8 bytes, which is the order of the folded code points.
    TextFoldedBytes fa(a.substr(i));
    TextFoldedBytes fb(b.substr(i));
    for (;;) {
        const int x = fa.next();
        const int y = fb.next();
        // The end marker -1 is below any byte, so a text that is a prefix of the other sorts
        // first; two equal negatives mean both ended together.
        if (x != y) return x < y ? -1 : 1;
        if (x < 0) return 0;
    }
}

bool equalsFolded(std::string_view a, std::string_view b) {
    return compareFolded(a, b) == 0;
}

std::string firstCharUpper(std::string_view s) {
    if (s.empty()) return {};
    const TextCodePoint cp = textDecodeAt(s, 0);
    // A malformed first byte is returned raw; toUpper() would turn it into U+FFFD.
    if (!cp.valid) return std::string(1, s[0]);
    return toUpper(s.substr(0, cp.size));
}

std::string trim(std::string_view s) {
    // Walks code points so that the kept middle stays byte for byte as given,
    // malformed sequences included.
    std::size_t begin = 0;
    std::size_t end = 0;
    bool seen = false;
    for (std::size_t i = 0; i < s.size();) {
        const TextCodePoint cp = textDecodeAt(s, i);
        if (!cp.valid || !QChar::isSpace(cp.value)) {
            if (!seen) begin = i;
            seen = true;
            // end moves past each non-space character, so inner spaces are kept and trailing ones
            // are left out. For "  a b ", begin is 2 and end is 5, giving "a b". A malformed byte
            // counts as non-space.
            end = i + cp.size;
        }
        i += cp.size;
    }
    return seen ? std::string(s.substr(begin, end - begin)) : std::string();
}

std::size_t length(std::string_view s) {
    std::size_t count = 0;
    // Each malformed byte counts as one.
    for (std::size_t i = 0; i < s.size(); ++count) i += textDecodeAt(s, i).size;
    return count;
}

namespace {

bool textEstChiffre(char c) { return c >= '0' && c <= '9'; }

// The UTF-16 code units of a UTF-8 run, so that texts compare as the
// reference platform's strings do (a character beyond U+FFFF sorts by its
// surrogates, before U+E000).
std::u16string textUtf16(std::string_view s) {
    std::u16string out;
    out.reserve(s.size());
    for (std::size_t i = 0; i < s.size();) {
        const auto c = static_cast<unsigned char>(s[i]);
        // Default for a byte that starts no sequence, or whose sequence runs past the end of the
        // text: one U+FFFD, then on to the next byte.
        char32_t cp = 0xFFFD;
        std::size_t n = 1;
        if (c < 0x80) {
            cp = c;
        } else if ((c >> 5) == 6 && i + 1 < s.size()) {
            cp = ((c & 0x1F) << 6) | (s[i + 1] & 0x3F);
            n = 2;
        } else if ((c >> 4) == 14 && i + 2 < s.size()) {
            cp = ((c & 0x0F) << 12) | ((s[i + 1] & 0x3F) << 6) | (s[i + 2] & 0x3F);
            n = 3;
        } else if ((c >> 3) == 30 && i + 3 < s.size()) {
            cp = ((c & 0x07) << 18) | ((s[i + 1] & 0x3F) << 12) | ((s[i + 2] & 0x3F) << 6) | (s[i + 3] & 0x3F);
            n = 4;
        }
        i += n;
        if (cp >= 0x10000) {
            // Splits into a surrogate pair: U+1F600 leaves 0xF600, whose top bits 0x3D give D83D
            // and low bits 0x200 give DE00.
            cp -= 0x10000;
            out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
            out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
        } else {
            out.push_back(static_cast<char16_t>(cp));
        }
    }
    return out;
}

// Cuts between digits and non-digits: "Table 10" gives "Table " and "10". Bytes of a multi-byte
// character are never ASCII digits, so no character is split. The views point into s, which must
// outlive them.
std::vector<std::string_view> textRuns(std::string_view s) {
    std::vector<std::string_view> runs;
    std::size_t i = 0;
    while (i < s.size()) {
        const bool d = textEstChiffre(s[i]);
        std::size_t j = i + 1;
        while (j < s.size() && textEstChiffre(s[j]) == d) ++j;
        runs.push_back(s.substr(i, j - i));
        i = j;
    }
    return runs;
}

std::optional<std::int64_t> textEntier(std::string_view run) {
    if (run.empty() || !textEstChiffre(run[0])) return std::nullopt;
    std::int64_t v = 0;
    // not typed: digits compared in a natural sort
    auto [p, ec] = std::from_chars(run.data(), run.data() + run.size(), v);
    // A digit run too large for 64 bits gives no value, and naturalCompare() then compares that
    // pair as text.
    if (ec != std::errc() || p != run.data() + run.size()) return std::nullopt;
    return v;
}

}  // namespace

int naturalCompare(std::string_view a, std::string_view b) {
    const auto ra = textRuns(a), rb = textRuns(b);
    const std::size_t n = std::min(ra.size(), rb.size());
    for (std::size_t i = 0; i < n; ++i) {
        const auto na = textEntier(ra[i]), nb = textEntier(rb[i]);
        int c = 0;
        if (na && nb) {
            c = *na < *nb ? -1 : (*na > *nb ? 1 : 0);
        } else {
            // Also reached when just one side is a number: "1" sorts before "A" because its code
            // unit is lower.
            const auto ua = textUtf16(ra[i]), ub = textUtf16(rb[i]);
            c = ua.compare(ub);
            c = c < 0 ? -1 : (c > 0 ? 1 : 0);
        }
        if (c != 0) return c;
    }
    // All shared runs were equal, so the text with fewer runs comes first: "A" before "A1".
    if (ra.size() == rb.size()) return 0;
    return ra.size() < rb.size() ? -1 : 1;
}

// Takes a double so that fractions work: 1.5 stays singular. Negative counts mirror positive ones,
// so -1 is singular and -2 plural.
bool takesPlural(double n) { return n >= 2 || n <= -2; }

std::string countNoun(long long n, std::string_view singular, std::string_view plural) {
    std::string out = std::to_string(n) + " ";
    if (!takesPlural(static_cast<double>(n)))
        out += singular;
    else if (plural.empty())
        out.append(singular).append("s");
    else
        out += plural;
    return out;
}

}  // namespace tavrin::text
