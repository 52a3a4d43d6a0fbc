#pragma once

#include <memory>
#include <string>

#include "features/stocks/models/bon_stock.h"
#include "platform/pdf/pdf_resources.h"
#include "platform/pdf_page_format.h"

namespace tavrin::stocks {

// A4 with 40-point margins, the page of both stock documents.
constexpr PdfPageFormat kBonPageFormat{595.2755905511812, 841.8897637795277, 40, 40, 40, 40};

// The printable entry, exit or transfer voucher of a stock voucher: its
// header and footer on every page, the warehouses, the articles, the stored
// total, the reason, the notes and the signatures. Lays out only; the
// caller prints or keeps the bytes.
class BonStockPdfService {
public:
    static BonStockPdfService& instance();
    BonStockPdfService();

    std::string genererBonPdf(const BonStock& bon);
    void setFontSource(std::shared_ptr<pdf::FontSource> source);

private:
    pdf::FontProvider fonts_;
};

}  // namespace tavrin::stocks
