#pragma once

#include <string>
#include <vector>

namespace tavrin::pdf {

// The modules of a QR code, row by row; size 0 when the text cannot be
// encoded.
struct QrMatrix {
    int size = 0;
    std::vector<bool> modules;
    bool dark(int row, int col) const { return modules[static_cast<std::size_t>(row * size + col)]; }
};

// QR code of the text's bytes at error correction level L.
QrMatrix qrMatrix(const std::string& data);

// Code 128 symbol of the text: one entry per module (true = bar), with the
// quiet zones on both sides. Code sets A, B and C are chosen so that runs of
// digits pack two to a symbol. Characters outside ASCII become '?'.
std::vector<bool> code128Modules(const std::string& data);
// The symbol values (start, data, check, without the stop), for tests.
std::vector<int> code128Values(const std::string& data);

}  // namespace tavrin::pdf
