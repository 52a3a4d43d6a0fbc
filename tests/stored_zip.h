/*
 * Builds a whole ZIP archive in memory, one pass over the files in the order given. Each file's
 * header, name and bytes go straight to the output while its directory record gathers in a second
 * string, appended after the last file and closed by the end record.
 */
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tavrin::testing {

// A ZIP archive of uncompressed entries packed by hand, so that a test
// builds workbook parts exactly as another application would save them and
// can still read them in the bytes.
inline std::uint32_t storedZipCrc32(std::string_view data) {
    std::uint32_t crc = 0xFFFFFFFFu;
    for (unsigned char c : data) {
        crc ^= c;
        // The mask 0 - (crc & 1) is all ones when the low bit is set and zero otherwise, so the
        // polynomial is mixed in only when a one is shifted out.
        for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

inline std::string storedZip(const std::vector<std::pair<std::string, std::string>>& files) {
    std::string out, central;
    const auto put = [](std::string& s, std::uint32_t v, int bytes) {
        // Low byte first, as ZIP requires: 0x0102 over 2 bytes gives 02, then 01.
        for (int i = 0; i < bytes; ++i) s += static_cast<char>((v >> (8 * i)) & 0xFF);
    };
    for (const auto& [name, data] : files) {
        // Taken before the header is appended, since the directory record must point at it: after
        // a first file with a 5-byte name and 10 bytes of data, the second starts at 30 + 5 + 10 =
        // 45.
        const auto offset = static_cast<std::uint32_t>(out.size());
        const auto crc = storedZipCrc32(data);
        const auto size = static_cast<std::uint32_t>(data.size());
        const auto nameSize = static_cast<std::uint32_t>(name.size());
        put(out, 0x04034b50, 4), put(out, 20, 2), put(out, 0, 2), put(out, 0, 2), put(out, 0, 2);
        put(out, 0x21, 2), put(out, crc, 4), put(out, size, 4), put(out, size, 4);
        put(out, nameSize, 2), put(out, 0, 2);
        out += name + data;
        put(central, 0x02014b50, 4), put(central, 20, 2), put(central, 20, 2), put(central, 0, 2);
        put(central, 0, 2), put(central, 0, 2), put(central, 0x21, 2), put(central, crc, 4);
        put(central, size, 4), put(central, size, 4), put(central, nameSize, 2), put(central, 0, 2);
        put(central, 0, 2), put(central, 0, 2), put(central, 0, 2), put(central, 0, 4), put(central, offset, 4);
        central += name;
    }
    const auto centralOffset = static_cast<std::uint32_t>(out.size());
    out += central;
    put(out, 0x06054b50, 4), put(out, 0, 2), put(out, 0, 2);
    put(out, static_cast<std::uint32_t>(files.size()), 2), put(out, static_cast<std::uint32_t>(files.size()), 2);
    put(out, static_cast<std::uint32_t>(central.size()), 4), put(out, centralOffset, 4), put(out, 0, 2);
    return out;
}

}  // namespace tavrin::testing
