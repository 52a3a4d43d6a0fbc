#pragma once

namespace tavrin {

// A PDF page size and its margins, in points (1/72 inch).
struct PdfPageFormat {
    double width = 0;
    double height = 0;
    double marginLeft = 0;
    double marginTop = 0;
    double marginRight = 0;
    double marginBottom = 0;

    // 210 × 297 mm with 2 cm margins.
    static constexpr PdfPageFormat a4() {
        return {595.2755905511812, 841.8897637795277, 56.69291338582677, 56.69291338582677, 56.69291338582677,
                56.69291338582677};
    }
    // A ticket roll of the given length with 5-point margins.
    static constexpr PdfPageFormat ticket(double height) { return {200, height, 5, 5, 5, 5}; }

    bool operator==(const PdfPageFormat&) const = default;
};

}  // namespace tavrin
