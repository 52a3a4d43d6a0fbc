#pragma once

#include <string>
#include <vector>

// Reads printed documents back with the poppler and zbar tools, as a user's
// viewer or scanner would.
namespace tavrin::testing {

struct PdfPageSize {
    double width = 0;
    double height = 0;
};

// The text of the document (every page) in its layout, so that a table row
// reads as one line, with runs of layout spaces and tabs collapsed to one
// space and none around line ends.
std::string pdfText(const std::string& pdf);
// The text of one page (from 1).
std::string pdfPageText(const std::string& pdf, int page);
// Every character the document's fonts map their drawn glyphs to (from the
// ToUnicode maps), as UTF-8. Text extraction turns every Unicode space into
// ' ', so this is how a test sees that a U+202F was really written.
std::string pdfMappedCharacters(const std::string& pdf);
// Page sizes in points, from pdfinfo.
std::vector<PdfPageSize> pdfPageSizes(const std::string& pdf);
// The pixel size of every picture the pages draw (soft masks left out), from pdfimages.
struct PdfImageSize {
    int width = 0;
    int height = 0;
    bool operator==(const PdfImageSize&) const = default;
};
std::vector<PdfImageSize> pdfImageSizes(const std::string& pdf);
// Every QR code and barcode zbarimg finds on the pages rendered at the
// given resolution, as "QR-Code:<text>" or "CODE-128:<text>".
std::vector<std::string> pdfDecodedCodes(const std::string& pdf, int dpi = 200);
// Renders page 1 to a PNG file (for looking at a layout by eye).
void pdfRenderPng(const std::string& pdf, const std::string& pngPath, int dpi = 110);

}  // namespace tavrin::testing
