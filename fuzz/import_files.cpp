// The readers of the files users import: CSV, the import preview's own CSV
// reading and XLSX workbooks. Findings: a CSV text whose reading does not
// survive being written and read again, a lossy UTF-8 decoding that is not
// valid UTF-8 itself, a preview with more sample rows than allowed, an
// exception other than the documented one, or a sanitizer report.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <string_view>

#include "core/widgets/import_file_reader.h"
#include "platform/csv.h"
#include "platform/spreadsheet.h"

namespace {

[[noreturn]] void importFuzzFinding(const char* what) {
    std::fprintf(stderr, "import fuzz finding: %s\n", what);
    std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);

    const std::string text = tavrin::csv::decodeUtf8Lossy(bytes);
    if (tavrin::csv::decodeUtf8Lossy(text) != text) importFuzzFinding("lossy decoding is not valid UTF-8");

    for (char sep : {';', ','}) {
        const auto rows = tavrin::csv::read(bytes, sep);
        if (tavrin::csv::read(tavrin::csv::write(rows, sep), sep) != rows)
            importFuzzFinding("CSV rows change through write and read");
    }

    if (tavrin::ImportFileReader::readCsvText(bytes).sampleRows.size() > tavrin::ImportFileReader::maxSampleRows)
        importFuzzFinding("too many sample rows");

    // The workbook is read in a child process, so coverage guides this part
    // little; it still proves that no input brings this process down.
    try {
        (void)tavrin::xlsx::readBytes(bytes);
    } catch (const std::runtime_error&) {
        // Not a workbook: the documented refusal.
    }
    return 0;
}
