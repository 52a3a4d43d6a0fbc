#pragma once
// A strict, allocation-light reader of one stored list (a JSON array of
// objects) that keeps only the members asked for. It stops at the first
// thing it does not accept; the caller then reads the text the store's way,
// so a figure read this way is always the full read's.

#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <string_view>
#include <system_error>

namespace tavrin {

// One JSON value the scan kept, with the kind it had in the text.
struct WindowScalar {
    enum class Kind { null, boolean, integer, real, text } kind = Kind::null;
    bool boolean = false;
    std::int64_t integer = 0;
    double real = 0;
    std::string text;

    // As the store reads a JSON value into a number member: a text or null
    // is the member's default (absent), NaN for an optional one.
    double asDouble(double absent = std::numeric_limits<double>::quiet_NaN()) const {
        switch (kind) {
            case Kind::boolean: return boolean ? 1.0 : 0.0;
            case Kind::integer: return static_cast<double>(integer);
            case Kind::real: return real;
            default: return absent;
        }
    }
    // ... into a text member: numbers without a fraction become their digits.
    std::string asText() const {
        switch (kind) {
            case Kind::text: return text;
            case Kind::integer: return std::to_string(integer);
            case Kind::boolean: return boolean ? "1" : "0";
            default: return {};
        }
    }
};

// A strict reader of one stored list (a JSON array of objects). It stops at
// the first thing it does not accept; the caller then reads the text the
// store's way.
class WindowListScanner {
public:
    // Each scan starts over on a new text; the scanner's buffers stay.
    void reset(std::string_view text) {
        p_ = text.data();
        end_ = text.data() + text.size();
    }

    // Calls element(true) before the members of each object element and
    // element(false) for an element that is not an object; member(key, value)
    // for each member whose key wanted(key) accepts. Values of other members
    // are checked and passed over.
    template <class Element, class Wanted, class Member>
    bool scan(Element&& element, Wanted&& wanted, Member&& member) {
        skipSpace();
        if (!take('[')) return false;
        skipSpace();
        if (take(']')) return finish();
        for (;;) {
            skipSpace();
            if (p_ < end_ && *p_ == '{') {
                ++p_;
                element(true);
                if (!scanObject(wanted, member)) return false;
            } else {
                element(false);
                if (!skipValue(0)) return false;
            }
            skipSpace();
            if (take(',')) continue;
            if (take(']')) return finish();
            return false;
        }
    }

private:
    template <class Wanted, class Member>
    bool scanObject(Wanted& wanted, Member& member) {
        skipSpace();
        if (take('}')) return true;
        std::string& key = key_;
        for (;;) {
            skipSpace();
            if (!readString(key)) return false;
            skipSpace();
            if (!take(':')) return false;
            skipSpace();
            if (wanted(key)) {
                WindowScalar v;
                if (!readScalar(v)) return false;
                member(key, v);
            } else if (!skipValue(0)) {
                return false;
            }
            skipSpace();
            if (take(',')) continue;
            return take('}');
        }
    }

    bool finish() {
        skipSpace();
        return p_ == end_;
    }
    bool take(char c) {
        if (p_ < end_ && *p_ == c) {
            ++p_;
            return true;
        }
        return false;
    }
    void skipSpace() {
        while (p_ < end_ && (*p_ == ' ' || *p_ == '\n' || *p_ == '\r' || *p_ == '\t')) ++p_;
    }
    bool literal(std::string_view word) {
        if (static_cast<std::size_t>(end_ - p_) < word.size() || std::string_view(p_, word.size()) != word) return false;
        p_ += word.size();
        return true;
    }

    // A kept value must be a scalar: anything else goes to the store's reading.
    bool readScalar(WindowScalar& v) {
        if (p_ >= end_) return false;
        switch (*p_) {
            case '"': v.kind = WindowScalar::Kind::text; return readString(v.text);
            case 't': v.kind = WindowScalar::Kind::boolean; v.boolean = true; return literal("true");
            case 'f': v.kind = WindowScalar::Kind::boolean; v.boolean = false; return literal("false");
            case 'n': v.kind = WindowScalar::Kind::null; return literal("null");
            default: return readNumber(&v);
        }
    }

    bool skipValue(int depth) {
        if (p_ >= end_ || depth > 64) return false;
        switch (*p_) {
            case '"': return readString(skipped_);
            case 't': return literal("true");
            case 'f': return literal("false");
            case 'n': return literal("null");
            case '[': {
                ++p_;
                skipSpace();
                if (take(']')) return true;
                for (;;) {
                    skipSpace();
                    if (!skipValue(depth + 1)) return false;
                    skipSpace();
                    if (take(',')) continue;
                    return take(']');
                }
            }
            case '{': {
                ++p_;
                skipSpace();
                if (take('}')) return true;
                for (;;) {
                    skipSpace();
                    if (!readString(skipped_)) return false;
                    skipSpace();
                    if (!take(':')) return false;
                    skipSpace();
                    if (!skipValue(depth + 1)) return false;
                    skipSpace();
                    if (take(',')) continue;
                    return take('}');
                }
            }
            default: return readNumber(nullptr);
        }
    }

    // JSON number grammar; an integer must fit 64 bits, a fraction a finite double.
    bool readNumber(WindowScalar* v) {
        const char* start = p_;
        if (p_ < end_ && *p_ == '-') ++p_;
        if (p_ >= end_) return false;
        if (*p_ == '0') {
            ++p_;
        } else if (*p_ >= '1' && *p_ <= '9') {
            while (p_ < end_ && *p_ >= '0' && *p_ <= '9') ++p_;
        } else {
            return false;
        }
        bool real = false;
        if (p_ < end_ && *p_ == '.') {
            real = true;
            ++p_;
            if (p_ >= end_ || *p_ < '0' || *p_ > '9') return false;
            while (p_ < end_ && *p_ >= '0' && *p_ <= '9') ++p_;
        }
        if (p_ < end_ && (*p_ == 'e' || *p_ == 'E')) {
            real = true;
            ++p_;
            if (p_ < end_ && (*p_ == '+' || *p_ == '-')) ++p_;
            if (p_ >= end_ || *p_ < '0' || *p_ > '9') return false;
            while (p_ < end_ && *p_ >= '0' && *p_ <= '9') ++p_;
        }
        if (!v) return true;
        if (real) {
            double d = 0;
            // not typed: a number in stored JSON
            const auto r = std::from_chars(start, p_, d);
            if (r.ec != std::errc() || r.ptr != p_ || !std::isfinite(d)) return false;
            v->kind = WindowScalar::Kind::real;
            v->real = d;
        } else {
            std::int64_t i = 0;
            // not typed: a number in stored JSON
            const auto r = std::from_chars(start, p_, i);
            if (r.ec != std::errc() || r.ptr != p_) return false;
            v->kind = WindowScalar::Kind::integer;
            v->integer = i;
        }
        return true;
    }

    static void appendUtf8(std::string& out, std::uint32_t cp) {
        if (cp < 0x80) {
            out += static_cast<char>(cp);
        } else if (cp < 0x800) {
            out += static_cast<char>(0xC0 | (cp >> 6));
            out += static_cast<char>(0x80 | (cp & 0x3F));
        } else if (cp < 0x10000) {
            out += static_cast<char>(0xE0 | (cp >> 12));
            out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (cp & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | (cp >> 18));
            out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (cp & 0x3F));
        }
    }
    bool hex4(std::uint32_t& cp) {
        if (end_ - p_ < 4) return false;
        cp = 0;
        for (int i = 0; i < 4; ++i, ++p_) {
            const char c = *p_;
            cp <<= 4;
            if (c >= '0' && c <= '9') cp |= static_cast<std::uint32_t>(c - '0');
            else if (c >= 'a' && c <= 'f') cp |= static_cast<std::uint32_t>(c - 'a' + 10);
            else if (c >= 'A' && c <= 'F') cp |= static_cast<std::uint32_t>(c - 'A' + 10);
            else return false;
        }
        return true;
    }
    // One well-formed UTF-8 sequence (no overlong form, no surrogate, at most U+10FFFF).
    bool copyUtf8(std::string& out) {
        const auto b0 = static_cast<unsigned char>(*p_);
        int n = 0;
        unsigned char lo = 0x80, hi = 0xBF;
        if (b0 >= 0xC2 && b0 <= 0xDF) n = 1;
        else if (b0 == 0xE0) n = 2, lo = 0xA0;
        else if (b0 >= 0xE1 && b0 <= 0xEC) n = 2;
        else if (b0 == 0xED) n = 2, hi = 0x9F;
        else if (b0 >= 0xEE && b0 <= 0xEF) n = 2;
        else if (b0 == 0xF0) n = 3, lo = 0x90;
        else if (b0 >= 0xF1 && b0 <= 0xF3) n = 3;
        else if (b0 == 0xF4) n = 3, hi = 0x8F;
        else return false;
        if (end_ - p_ <= n) return false;
        for (int i = 1; i <= n; ++i) {
            const auto b = static_cast<unsigned char>(p_[i]);
            if (b < (i == 1 ? lo : 0x80) || b > (i == 1 ? hi : 0xBF)) return false;
        }
        out.append(p_, static_cast<std::size_t>(n + 1));
        p_ += n + 1;
        return true;
    }
    bool readString(std::string& out) {
        out.clear();
        if (!take('"')) return false;
        for (;;) {
            const char* run = p_;
            while (p_ < end_ && *p_ != '"' && *p_ != '\\' && static_cast<unsigned char>(*p_) >= 0x20 &&
                   static_cast<unsigned char>(*p_) < 0x80)
                ++p_;
            out.append(run, static_cast<std::size_t>(p_ - run));
            if (p_ >= end_) return false;
            const auto c = static_cast<unsigned char>(*p_);
            if (c == '"') {
                ++p_;
                return true;
            }
            if (c < 0x20) return false;
            if (c >= 0x80) {
                if (!copyUtf8(out)) return false;
                continue;
            }
            ++p_;  // the backslash
            if (p_ >= end_) return false;
            const char e = *p_++;
            switch (e) {
                case '"': out += '"'; break;
                case '\\': out += '\\'; break;
                case '/': out += '/'; break;
                case 'b': out += '\b'; break;
                case 'f': out += '\f'; break;
                case 'n': out += '\n'; break;
                case 'r': out += '\r'; break;
                case 't': out += '\t'; break;
                case 'u': {
                    std::uint32_t cp = 0;
                    if (!hex4(cp)) return false;
                    if (cp >= 0xDC00 && cp <= 0xDFFF) return false;
                    if (cp >= 0xD800 && cp <= 0xDBFF) {
                        std::uint32_t low = 0;
                        if (!literal("\\u") || !hex4(low) || low < 0xDC00 || low > 0xDFFF) return false;
                        cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
                    }
                    appendUtf8(out, cp);
                    break;
                }
                default: return false;
            }
        }
    }

    const char* p_ = nullptr;
    const char* end_ = nullptr;
    // Buffers kept across members, so that a scan allocates once, not per string.
    std::string key_;
    std::string skipped_;
};

}  // namespace tavrin
