/*
 * Turns text into the dark and light modules of a QR code or a Code 128 barcode. The QR side
 * delegates to libqrencode and copies its result. The Code 128 side works in two stages:
 * code128Values chooses character sets and produces symbol values ending with the check value,
 * then code128Modules adds the stop symbol, expands each value into bars and spaces and puts a
 * quiet zone at both ends.
 */
#include "platform/pdf/pdf_codes.h"

#include <qrencode.h>

#include <array>
#include <memory>

namespace tavrin::pdf {

QrMatrix qrMatrix(const std::string& data) {
    QrMatrix m;
    if (data.empty()) return m;
    // Version 0 lets the library pick the smallest size that holds the data. It returns null on
    // failure, for instance when the data is too long, and the caller then gets the same default
    // matrix as for empty data.
    std::unique_ptr<QRcode, decltype(&QRcode_free)> code(
        QRcode_encodeData(static_cast<int>(data.size()), reinterpret_cast<const unsigned char*>(data.data()), 0,
                          QR_ECLEVEL_L),
        &QRcode_free);
    if (!code) return m;
    m.size = code->width;
    m.modules.resize(static_cast<std::size_t>(m.size * m.size));
    // Only the lowest bit of each byte is the colour; the higher bits describe the module's role
    // in the symbol.
    for (std::size_t i = 0; i < m.modules.size(); ++i) m.modules[i] = (code->data[i] & 1) != 0;
    return m;
}

namespace code128_detail {

// Bar and space widths of the 107 symbols, bar first.
constexpr std::array<const char*, 107> kPatterns = {
    "212222", "222122", "222221", "121223", "121322", "131222", "122213", "122312", "132212", "221213",
    "221312", "231212", "112232", "122132", "122231", "113222", "123122", "123221", "223211", "221132",
    "221231", "213212", "223112", "312131", "311222", "321122", "321221", "312212", "322112", "322211",
    "212123", "212321", "232121", "111323", "131123", "131321", "112313", "132113", "132311", "211313",
    "231113", "231311", "112133", "112331", "132131", "113123", "113321", "133121", "313121", "211331",
    "231131", "213113", "213311", "213131", "311123", "311321", "331121", "312113", "312311", "332111",
    "314111", "221411", "431111", "111224", "111422", "121124", "121421", "141122", "141221", "112214",
    "112412", "122114", "122411", "142112", "142211", "241211", "221114", "413111", "241112", "134111",
    "111242", "121142", "121241", "114212", "124112", "124211", "411212", "421112", "421211", "212141",
    "214121", "412121", "111143", "111341", "131141", "114113", "114311", "411113", "411311", "113141",
    "114131", "311141", "411131", "211412", "211214", "211232", "2331112"};

constexpr int kStartA = 103, kStartB = 104, kStartC = 105, kStop = 106;
// These values switch sets only outside the set they name: within set C, 99 is the digit pair
// "99".
constexpr int kCodeA = 101, kCodeB = 100, kCodeC = 99;

bool isDigit(char c) { return c >= '0' && c <= '9'; }

std::size_t digitRun(const std::string& s, std::size_t i) {
    std::size_t n = 0;
    while (i + n < s.size() && isDigit(s[i + n])) ++n;
    return n;
}

}  // namespace code128_detail

// "1234" gives 105, 12, 34 and the check value 82. "12345" starts in set B with 104, then 17 for
// the odd "1", 99 to enter set C, 23, 45 and the check value 53.
std::vector<int> code128Values(const std::string& raw) {
    using namespace code128_detail;
    std::string s;
    s.reserve(raw.size());
    for (const char ch : raw) {
        const auto u = static_cast<unsigned char>(ch);
        // Replacement is per byte, so a two-byte UTF-8 letter becomes two question marks.
        s.push_back(u < 128 ? ch : '?');
    }
    enum class Set { a, b, c } set;
    std::vector<int> v;
    auto needsA = [](char c) { return static_cast<unsigned char>(c) < 32; };
    auto needsB = [](char c) { return static_cast<unsigned char>(c) >= 96; };
    // Set A or B for what follows i: the first character that only one of
    // them holds decides.
    auto letterSet = [&](std::size_t i) {
        for (; i < s.size(); ++i) {
            if (needsA(s[i])) return Set::a;
            if (needsB(s[i])) return Set::b;
        }
        // Characters 32 to 95 exist in both sets, so a text made only of those settles on B.
        return Set::b;
    };
    const std::size_t lead = digitRun(s, 0);
    if (s.empty()) {
        set = Set::b;
        v.push_back(kStartB);
    } else if ((lead >= 4 && lead % 2 == 0) || (lead >= 2 && lead == s.size() && lead % 2 == 0)) {
        set = Set::c;
        v.push_back(kStartC);
    } else {
        set = letterSet(0);
        v.push_back(set == Set::a ? kStartA : kStartB);
    }
    std::size_t i = 0;
    while (i < s.size()) {
        const std::size_t run = digitRun(s, i);
        if (set == Set::c) {
            if (run >= 2) {
                v.push_back((s[i] - '0') * 10 + (s[i + 1] - '0'));
                i += 2;
                continue;
            }
            // Nothing is consumed here; the next turn encodes the character in the new set. Fewer
            // than two digits remain at this point, so the loop cannot bounce straight back to set
            // C.
            set = letterSet(i);
            v.push_back(set == Set::a ? kCodeA : kCodeB);
            continue;
        }
        // Four digits or more pack into set C; an odd run leaves its first
        // digit in the current set.
        if (run >= 4) {
            if (run % 2 == 1) {
                v.push_back(s[i] - ' ');
                ++i;
            }
            set = Set::c;
            v.push_back(kCodeC);
            continue;
        }
        const char c = s[i];
        if (set == Set::a && needsB(c)) {
            set = Set::b;
            v.push_back(kCodeB);
        } else if (set == Set::b && needsA(c)) {
            set = Set::a;
            v.push_back(kCodeA);
        }
        const auto u = static_cast<unsigned char>(c);
        // Control characters sit at 64 to 95 in set A, where set B has its lowercase letters: a
        // tab gives 73, which in B would be "i". The set switch above must therefore come first.
        v.push_back(u < 32 ? static_cast<int>(u) + 64 : static_cast<int>(u) - 32);
        ++i;
    }
    // The start symbol counts once and each later value is multiplied by its position. For "1234":
    // 105 + 12 + 2 * 34 = 185, and 185 mod 103 is 82.
    long sum = v.front();
    for (std::size_t k = 1; k < v.size(); ++k) sum += static_cast<long>(v[k]) * static_cast<long>(k);
    v.push_back(static_cast<int>(sum % 103));
    return v;
}

std::vector<bool> code128Modules(const std::string& data) {
    using namespace code128_detail;
    std::vector<int> values = code128Values(data);
    // The stop symbol is added after the check value because it takes no part in the sum.
    values.push_back(kStop);
    constexpr int quiet = 10;
    std::vector<bool> m(quiet, false);
    for (const int value : values) {
        bool bar = true;
        // Six widths end on a space, so the next symbol can begin with a bar. The stop pattern has
        // a seventh width, which closes the code with a bar: 13 modules instead of 11. "1234" thus
        // takes 4 * 11 + 13 + 20 = 77 modules.
        for (const char* p = kPatterns[static_cast<std::size_t>(value)]; *p; ++p) {
            m.insert(m.end(), static_cast<std::size_t>(*p - '0'), bar);
            bar = !bar;
        }
    }
    m.insert(m.end(), quiet, false);
    return m;
}

}  // namespace tavrin::pdf
