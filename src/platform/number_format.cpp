#include "platform/number_format.h"

#include <charconv>
#include <cmath>
#include <system_error>

namespace tavrin {

std::string formatDouble(double v) {
    if (std::isnan(v)) return "nan";
    if (std::isinf(v)) return v < 0 ? "-inf" : "inf";
    // Decimal notation from 1e-6 up to 1e21 (100000 is "100000.0", never
    // the shorter "1e+05"), exponent notation outside.
    const double a = std::fabs(v);
    const bool decimal = a == 0 || (a >= 1e-6 && a < 1e21);
    char buf[400];
    const auto res = std::to_chars(buf, buf + sizeof buf, v,
                                   decimal ? std::chars_format::fixed : std::chars_format::scientific);
    std::string out(buf, res.ptr);
    if (decimal) {
        if (out.find('.') == std::string::npos) out += ".0";
        return out;
    }
    // "1e+21", "1.5e-7": no padded exponent digits.
    const auto e = out.find('e');
    if (e != std::string::npos && e + 2 < out.size() && out[e + 2] == '0') out.erase(e + 2, 1);
    return out;
}

std::string formatFixed(double v, int decimals) {
    if (!std::isfinite(v)) return formatDouble(v);
    if (decimals < 0) decimals = 0;
    char buf[400];  // the largest double in fixed form plus the decimals asked
    if (decimals > 60) decimals = 60;
    const auto res = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, decimals);
    std::string out(buf, res.ptr);
    if (!out.empty() && out.front() == '-' &&
        out.find_first_not_of("-0.") == std::string::npos)
        out.erase(0, 1);
    return out;
}

std::string formatRate(double rate) {
    std::string out = formatFixed(rate, 4);
    if (const auto point = out.find('.'); point != std::string::npos) {
        while (out.back() == '0') out.pop_back();
        if (out.back() == '.') out.pop_back();
        else out[point] = ',';
    }
    return out + " %";
}

std::optional<double> parseDouble(std::string_view text) {
    if (!text.empty() && text.front() == '+') {
        text.remove_prefix(1);
        if (!text.empty() && text.front() == '-') return std::nullopt;  // "+-1"
    }
    if (text.empty()) return std::nullopt;
    double v = 0;
    const auto res = std::from_chars(text.data(), text.data() + text.size(), v);
    if (res.ec != std::errc() || res.ptr != text.data() + text.size()) return std::nullopt;
    return v;
}

std::optional<std::int64_t> parseInt(std::string_view text) {
    if (!text.empty() && text.front() == '+') {
        text.remove_prefix(1);
        if (!text.empty() && text.front() == '-') return std::nullopt;
    }
    if (text.empty()) return std::nullopt;
    std::int64_t v = 0;
    const auto res = std::from_chars(text.data(), text.data() + text.size(), v);
    if (res.ec != std::errc() || res.ptr != text.data() + text.size()) return std::nullopt;
    return v;
}

std::string formatInput(double v) {
    if (!std::isfinite(v)) return formatDouble(v);
    std::string t = formatDouble(v == 0 ? 0.0 : v);
    if (t.find_first_of("eE") != std::string::npos) t = formatFixed(v, 0);
    std::string sign;
    if (!t.empty() && t[0] == '-') {
        sign = "-";
        t.erase(0, 1);
    }
    std::string entiers = t, decimales;
    if (const auto point = t.find('.'); point != std::string::npos) {
        entiers = t.substr(0, point);
        decimales = t.substr(point + 1);
    }
    while (!decimales.empty() && decimales.back() == '0') decimales.pop_back();
    std::string out;
    for (std::size_t i = 0; i < entiers.size(); ++i) {
        if (i > 0 && (entiers.size() - i) % 3 == 0) out += "\u202F";
        out += entiers[i];
    }
    if (!decimales.empty()) out += "," + decimales;
    return sign + out;
}

std::optional<double> parseInput(std::string_view text) {
    std::string t;
    t.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        const std::string_view rest = text.substr(i);
        if (rest.starts_with("\u202F") || rest.starts_with("\u00A0")) {
            i += rest.starts_with("\u202F") ? 3 : 2;
            continue;
        }
        const char c = text[i++];
        if (c == ' ' || c == '\t') continue;
        t += c == ',' ? '.' : c;
    }
    return parseDouble(t);
}

double readAmount(std::string_view text) {
    const auto v = parseInput(text);
    return v && std::isfinite(*v) ? *v : 0.0;
}

namespace {

// The length of the thousands separator an amount may hold at the start of
// text (a space, a no-break or a narrow no-break space), 0 when none.
std::size_t groupSeparatorAt(std::string_view text) {
    if (text.starts_with(" ")) return 1;
    if (text.starts_with("\u00A0")) return 2;
    if (text.starts_with("\u202F")) return 3;
    return 0;
}

}  // namespace

std::string keepAmountPrefix(std::string_view text) {
    const auto isDigit = [](char c) { return c >= '0' && c <= '9'; };
    std::size_t i = 0;
    // Digits, grouped by thousands as the fields write them ("4 500").
    while (i < text.size()) {
        if (isDigit(text[i])) {
            ++i;
        } else if (const std::size_t sep = groupSeparatorAt(text.substr(i)); sep > 0 && i > 0) {
            i += sep;
        } else {
            break;
        }
    }
    if (i == 0) return {};
    if (i < text.size() && (text[i] == ',' || text[i] == '.')) {
        ++i;
        for (int decimals = 0; decimals < 2 && i < text.size() && isDigit(text[i]); ++decimals) ++i;
    }
    return std::string(text.substr(0, i));
}

bool isAmountInputText(std::string_view text) { return keepAmountPrefix(text).size() == text.size(); }

}  // namespace tavrin
