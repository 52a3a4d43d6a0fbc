/*
 * Turns sheets into XLSX bytes and XLSX bytes back into sheets of text. Writing lets libxlsxwriter
 * build a file in a private temporary folder, then returns its bytes. Reading checks the ZIP
 * headers, then forks a child that feeds the workbook to orcus; orcus fills a set of import
 * objects, whose cells become text and go back to the parent through a pipe. A further path, for
 * decoders that fail over number formats, rewrites the styles part with libzip and decodes a
 * second time.
 */
#include "platform/spreadsheet.h"

#include <orcus/exception.hpp>
#include <orcus/orcus_xlsx.hpp>
#include <orcus/spreadsheet/import_interface.hpp>
#include <xlsxwriter.h>
#include <zip.h>

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cerrno>
#include <map>
#include <memory>
#include <stdexcept>

#include "platform/csv.h"

namespace tavrin::xlsx {

namespace iface = orcus::spreadsheet::iface;
using orcus::spreadsheet::col_t;
using orcus::spreadsheet::row_t;

std::string numberText(double value) {
    if (value == 0) return "0";  // also for -0
    // Fixed notation is longest for tiny values: a sign, "0." and some 324 decimals, about 327
    // characters. The largest doubles need 309 digits, so both fit.
    char buf[400];
    auto res = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed);
    if (res.ec != std::errc{}) return std::to_string(value);
    return std::string(buf, res.ptr);
}

// Without withDate the result is the time alone, whatever hasTime says. With it, hasTime decides
// between "2024-03-05" and "2024-03-05T14:07:09".
std::string dateText(const DateTime& v, bool withDate) {
    char buf[64];
    if (!withDate) {
        std::snprintf(buf, sizeof buf, "%02d:%02d:%02d", v.hour, v.minute, v.second);
    } else if (v.hasTime) {
        std::snprintf(buf, sizeof buf, "%04d-%02d-%02dT%02d:%02d:%02d", v.year, v.month, v.day,
                      v.hour, v.minute, v.second);
    } else {
        std::snprintf(buf, sizeof buf, "%04d-%02d-%02d", v.year, v.month, v.day);
    }
    return buf;
}

namespace {

// ---------------------------------------------------------------- writing

struct XlsxWriterTempDir {
    std::filesystem::path path;
    XlsxWriterTempDir() {
        // mkdtemp replaces the six X in place with a unique suffix, so it needs a writable string
        // rather than a literal.
        std::string tmpl = (std::filesystem::temp_directory_path() / "tavrin-xlsx-XXXXXX").string();
        if (!::mkdtemp(tmpl.data())) throw std::runtime_error("Impossible de créer un dossier temporaire");
        path = tmpl;  // mkdtemp makes it 0700
    }
    ~XlsxWriterTempDir() {
        // The error_code overload reports a failed removal without throwing; an exception leaving
        // a destructor would end the process.
        std::error_code ec;
        std::filesystem::remove_all(path, ec);
    }
};

[[noreturn]] void xlsxWriterFail(lxw_error err) {
    throw std::runtime_error(std::string("Échec de l'écriture du classeur : ") + lxw_strerror(err));
}

// Wraps calls that return a libxlsxwriter code, so that the first failure leaves as an exception
// and write can close the workbook.
void xlsxWriterCheck(lxw_error err) {
    if (err != LXW_NO_ERROR) xlsxWriterFail(err);
}

// Adds one sheet to wb. The formats belong to the workbook, which frees them when it is closed, so
// nothing is released here, even on a throw.
void xlsxWriteSheet(lxw_workbook* wb, const SheetToWrite& sheet, lxw_format* bold,
                    lxw_format* date, lxw_format* dateTime, lxw_format* boldDate,
                    lxw_format* boldDateTime) {
    // Validating first gives the reason for a refusal, which a null worksheet would not tell. An
    // empty name skips this and lets the library choose one.
    if (!sheet.name.empty()) {
        const lxw_error err = workbook_validate_sheet_name(wb, sheet.name.c_str());
        if (err != LXW_NO_ERROR)
            throw std::runtime_error("Nom de feuille invalide : " + sheet.name + " (" + lxw_strerror(err) + ")");
    }
    lxw_worksheet* ws = workbook_add_worksheet(wb, sheet.name.empty() ? nullptr : sheet.name.c_str());
    if (!ws) throw std::runtime_error("Nom de feuille invalide : " + sheet.name);
    for (std::size_t c = 0; c < sheet.columnWidths.size(); ++c) {
        // A width of zero or less leaves the column at its default, so a caller can set column 2
        // without deciding on columns 0 and 1.
        if (sheet.columnWidths[c] > 0) {
            const auto col = static_cast<lxw_col_t>(c);
            xlsxWriterCheck(worksheet_set_column(ws, col, col, sheet.columnWidths[c], nullptr));
        }
    }
    // The local pointer is replaced and the shared format left alone. Colours set on the shared
    // one would show in the headers of the other sheets as well, because the library writes
    // formats out at closing.
    if (sheet.boldFirstRow && (sheet.headerFontColor || sheet.headerFill)) {
        bold = workbook_add_format(wb);
        format_set_bold(bold);
        if (sheet.headerFontColor) format_set_font_color(bold, static_cast<lxw_color_t>(*sheet.headerFontColor));
        if (sheet.headerFill) {
            format_set_pattern(bold, LXW_PATTERN_SOLID);
            format_set_bg_color(bold, static_cast<lxw_color_t>(*sheet.headerFill));
        }
    }
    // One format per distinct code of the sheet, made once.
    std::map<std::string, lxw_format*> formatsNombre;
    const auto formatNombre = [&](std::size_t r, std::size_t c) -> lxw_format* {
        const auto it = sheet.numberFormats.find({r, c});
        if (it == sheet.numberFormats.end()) return nullptr;
        // operator[] inserts a null pointer for a code not met yet, and that null is the signal to
        // create the format. Two cells with "0.00" thus share one format.
        auto& f = formatsNombre[it->second];
        if (!f) {
            f = workbook_add_format(wb);
            format_set_num_format(f, it->second.c_str());
        }
        return f;
    };
    for (std::size_t r = 0; r < sheet.rows.size(); ++r) {
        // Row 0 counts as a header just when the sheet asks for it; otherwise it is written like
        // the others.
        const bool header = r == 0 && sheet.boldFirstRow;
        const auto row = static_cast<lxw_row_t>(r);
        for (std::size_t c = 0; c < sheet.rows[r].size(); ++c) {
            const auto col = static_cast<lxw_col_t>(c);
            const Cell& cell = sheet.rows[r][c];
            lxw_error err = LXW_NO_ERROR;
            if (const auto* s = std::get_if<std::string>(&cell)) {
                // An empty text writes no cell. That loses nothing on the way back, since
                // xlsxParse drops empty texts too.
                if (!s->empty()) err = worksheet_write_string(ws, row, col, s->c_str(), header ? bold : nullptr);
            } else if (const auto* d = std::get_if<double>(&cell)) {
                // The file format has no text for these; the writer would make
                // a workbook that spreadsheet applications refuse to open.
                if (!std::isfinite(*d)) throw std::runtime_error("Valeur numérique invalide dans la feuille " + sheet.name);
                // A number in the header takes the bold format, and its entry in numberFormats is
                // not consulted.
                err = worksheet_write_number(ws, row, col, *d, header ? bold : formatNombre(r, c));
            } else if (const auto* b = std::get_if<bool>(&cell)) {
                err = worksheet_write_boolean(ws, row, col, *b ? 1 : 0, header ? bold : nullptr);
            } else if (const auto* t = std::get_if<DateTime>(&cell)) {
                lxw_datetime dt{t->year, t->month, t->day, t->hour, t->minute, double(t->second)};
                // A workbook stores a date as a plain serial number. Without a date format the
                // cell would show that number, and the reader below could not tell it from one.
                lxw_format* f = t->hasTime ? (header ? boldDateTime : dateTime) : (header ? boldDate : date);
                err = worksheet_write_datetime(ws, row, col, &dt, f);
            }
            xlsxWriterCheck(err);
        }
    }
}

// ---------------------------------------------------------------- reading

// One cell as the workbook reader hands it over, before it becomes text.
struct XlsxRawCell {
    // Tells which member holds the value; the others keep their defaults. A date stored as a
    // serial stays a number here, as its cell format is looked up later.
    enum class Kind { empty, text, number, boolean, dateTime } kind = Kind::empty;
    std::string text;
    double number = 0;
    bool boolean = false;
    DateTime dateTime;
};

using XlsxCellKey = std::pair<row_t, col_t>;

// Holds the workbook's string table. Cells refer to a string by position, so entries are kept in
// order of arrival and repeated texts are not merged. Rich text arrives in segments, which
// commit_segments joins into a single entry while the styling is dropped.
class XlsxSharedStrings final : public iface::import_shared_strings {
public:
    std::vector<std::string> strings;

    size_t append(std::string_view s) override {
        strings.emplace_back(s);
        return strings.size() - 1;
    }
    size_t add(std::string_view s) override { return append(s); }
    void set_segment_font(size_t) override {}
    void set_segment_bold(bool) override {}
    void set_segment_italic(bool) override {}
    void set_segment_font_name(std::string_view) override {}
    void set_segment_font_size(double) override {}
    void set_segment_font_color(orcus::spreadsheet::color_elem_t, orcus::spreadsheet::color_elem_t,
                                orcus::spreadsheet::color_elem_t, orcus::spreadsheet::color_elem_t) override {}
    void append_segment(std::string_view s) override { segments_ += s; }
    size_t commit_segments() override {
        strings.push_back(std::move(segments_));
        // A moved-from string has an unspecified value, so it is cleared before the next rich text
        // adds to it.
        segments_.clear();
        return strings.size() - 1;
    }

private:
    std::string segments_;
};

// Only what decides how a number reads: the number format of each cell format.
class XlsxStyles final : public iface::import_styles {
public:
    std::map<std::size_t, std::string> formatCodes;  // number format id -> code
    std::vector<std::size_t> xfNumberFormats;        // cell format index -> number format id

    void set_font_count(size_t) override {}
    void set_font_bold(bool) override {}
    void set_font_italic(bool) override {}
    void set_font_name(std::string_view) override {}
    void set_font_size(double) override {}
    void set_font_underline(orcus::spreadsheet::underline_t) override {}
    void set_font_underline_width(orcus::spreadsheet::underline_width_t) override {}
    void set_font_underline_mode(orcus::spreadsheet::underline_mode_t) override {}
    void set_font_underline_type(orcus::spreadsheet::underline_type_t) override {}
    void set_font_underline_color(orcus::spreadsheet::color_elem_t, orcus::spreadsheet::color_elem_t,
                                  orcus::spreadsheet::color_elem_t, orcus::spreadsheet::color_elem_t) override {}
    void set_font_color(orcus::spreadsheet::color_elem_t, orcus::spreadsheet::color_elem_t,
                        orcus::spreadsheet::color_elem_t, orcus::spreadsheet::color_elem_t) override {}
    void set_strikethrough_style(orcus::spreadsheet::strikethrough_style_t) override {}
    void set_strikethrough_type(orcus::spreadsheet::strikethrough_type_t) override {}
    void set_strikethrough_width(orcus::spreadsheet::strikethrough_width_t) override {}
    void set_strikethrough_text(orcus::spreadsheet::strikethrough_text_t) override {}
    size_t commit_font() override { return 0; }
    void set_fill_count(size_t) override {}
    void set_fill_pattern_type(orcus::spreadsheet::fill_pattern_t) override {}
    void set_fill_fg_color(orcus::spreadsheet::color_elem_t, orcus::spreadsheet::color_elem_t,
                           orcus::spreadsheet::color_elem_t, orcus::spreadsheet::color_elem_t) override {}
    void set_fill_bg_color(orcus::spreadsheet::color_elem_t, orcus::spreadsheet::color_elem_t,
                           orcus::spreadsheet::color_elem_t, orcus::spreadsheet::color_elem_t) override {}
    size_t commit_fill() override { return 0; }
    void set_border_count(size_t) override {}
    void set_border_style(orcus::spreadsheet::border_direction_t, orcus::spreadsheet::border_style_t) override {}
    void set_border_color(orcus::spreadsheet::border_direction_t, orcus::spreadsheet::color_elem_t,
                          orcus::spreadsheet::color_elem_t, orcus::spreadsheet::color_elem_t,
                          orcus::spreadsheet::color_elem_t) override {}
    void set_border_width(orcus::spreadsheet::border_direction_t, double, orcus::length_unit_t) override {}
    size_t commit_border() override { return 0; }
    void set_cell_hidden(bool) override {}
    void set_cell_locked(bool) override {}
    void set_cell_print_content(bool) override {}
    void set_cell_formula_hidden(bool) override {}
    size_t commit_cell_protection() override { return 0; }
    void set_number_format_count(size_t) override {}
    // The identifier and the code arrive in separate calls and wait here until
    // commit_number_format stores them as a pair.
    void set_number_format_identifier(size_t id) override { pendingId_ = id; }
    void set_number_format_code(std::string_view s) override { pendingCode_ = s; }
    size_t commit_number_format() override {
        // Keyed by the file's own identifier, not by position, because cell formats refer to that
        // identifier.
        formatCodes[pendingId_] = pendingCode_;
        pendingId_ = 0;
        pendingCode_.clear();
        return formatCodes.size() - 1;
    }
    void set_cell_xf_count(size_t) override {}
    void set_cell_style_xf_count(size_t) override {}
    void set_dxf_count(size_t) override {}
    void set_xf_font(size_t) override {}
    void set_xf_fill(size_t) override {}
    void set_xf_border(size_t) override {}
    void set_xf_protection(size_t) override {}
    // What arrives is used as a number format identifier: xlsxParse later looks it up as a key of
    // formatCodes.
    void set_xf_number_format(size_t index) override { pendingXfFormat_ = index; }
    void set_xf_style_xf(size_t) override {}
    void set_xf_apply_alignment(bool) override {}
    void set_xf_horizontal_alignment(orcus::spreadsheet::hor_alignment_t) override {}
    void set_xf_vertical_alignment(orcus::spreadsheet::ver_alignment_t) override {}
    // Cells name their format by its position in this list, so each cell format has to add an
    // entry, even one that set no number format; that one gets 0, the general format. The reset
    // keeps an identifier from passing to the next format.
    size_t commit_cell_xf() override {
        xfNumberFormats.push_back(pendingXfFormat_);
        pendingXfFormat_ = 0;
        return xfNumberFormats.size() - 1;
    }
    // Style formats go through the same set_xf_number_format. They must clear the pending
    // identifier but add nothing to xfNumberFormats, or the indexes held by cells would shift.
    size_t commit_cell_style_xf() override {
        pendingXfFormat_ = 0;
        return 0;
    }
    // Like the style formats, a differential format leaves the list alone and just clears what it
    // may have set.
    size_t commit_dxf() override {
        pendingXfFormat_ = 0;
        return 0;
    }
    void set_cell_style_count(size_t) override {}
    void set_cell_style_name(std::string_view) override {}
    void set_cell_style_xf(size_t) override {}
    void set_cell_style_builtin(size_t) override {}
    void set_cell_style_parent_name(std::string_view) override {}
    size_t commit_cell_style() override { return 0; }

private:
    std::size_t pendingId_ = 0;
    std::string pendingCode_;
    std::size_t pendingXfFormat_ = 0;
};

class XlsxGlobalSettings final : public iface::import_global_settings {
public:
    // Day zero of serial dates. Counting from 30 December 1899 puts serial 61 on 1 March 1900,
    // where spreadsheet applications show it. A workbook with another date system replaces it
    // through set_origin_date.
    std::chrono::sys_days origin = std::chrono::year{1899} / 12 / 30;

    void set_origin_date(int year, int month, int day) override {
        origin = std::chrono::year{year} / month / day;
    }
    void set_default_formula_grammar(orcus::spreadsheet::formula_grammar_t g) override { grammar_ = g; }
    orcus::spreadsheet::formula_grammar_t get_default_formula_grammar() const override { return grammar_; }
    void set_character_set(orcus::character_set_t) override {}

private:
    orcus::spreadsheet::formula_grammar_t grammar_ = orcus::spreadsheet::formula_grammar_t::xlsx;
};

// Cell references of the workbook ("B12", "$A$1", "A1:C3") in A1 style.
class XlsxA1Resolver final : public iface::import_reference_resolver {
public:
    // Parses one cell, with or without dollar signs, into zero-based indexes: "B12" gives row 11,
    // column 1. The letters count in base 26 with A as 1, so "AA" is 26 + 1 = 27 and "XFD" is
    // 16384, the last column allowed.
    orcus::spreadsheet::src_address_t resolve_address(std::string_view s) override {
        orcus::spreadsheet::src_address_t a{0, 0, 0};
        std::size_t i = 0;
        if (i < s.size() && s[i] == '$') ++i;
        long col = 0;
        std::size_t letters = 0;
        for (; i < s.size() && ((s[i] >= 'A' && s[i] <= 'Z') || (s[i] >= 'a' && s[i] <= 'z')); ++i, ++letters) {
            col = col * 26 + ((s[i] | 0x20) - 'a' + 1);
            // Leaving early keeps a long run of letters from overflowing. The value stays above
            // the limit, so the check at the end refuses it; the row loop works the same way.
            if (col > 16384) break;
        }
        if (i < s.size() && s[i] == '$') ++i;
        long row = 0;
        std::size_t digits = 0;
        for (; i < s.size() && s[i] >= '0' && s[i] <= '9'; ++i, ++digits) {
            row = row * 10 + (s[i] - '0');
            if (row > 1048576) break;
        }
        // Both parts are required and nothing may follow them. Whole columns such as "A:C" are
        // refused as well, because each half lacks a row.
        if (letters == 0 || digits == 0 || i != s.size() || col > 16384 || row < 1 || row > 1048576)
            throw orcus::invalid_arg_error("adresse de cellule invalide : " + std::string(s));
        a.row = static_cast<row_t>(row - 1);
        a.column = static_cast<col_t>(col - 1);
        return a;
    }
    orcus::spreadsheet::src_range_t resolve_range(std::string_view s) override {
        const auto colon = s.find(':');
        if (colon == std::string_view::npos) {
            // A single cell is a range whose two corners are equal.
            const auto a = resolve_address(s);
            return {a, a};
        }
        return {resolve_address(s.substr(0, colon)), resolve_address(s.substr(colon + 1))};
    }
};

// A sheet contains its formula object and the formula refers back to its sheet, so one name has to
// be declared ahead. XlsxFormula::commit is defined after XlsxSheet for the same reason.
class XlsxSheet;

// Takes the result stored with a formula as the cell's value and ignores the formula text, so
// nothing is calculated. The expected order is set_position, then a result, then commit.
class XlsxFormula final : public iface::import_formula {
public:
    explicit XlsxFormula(XlsxSheet& sheet) : sheet_(sheet) {}
    void set_position(row_t row, col_t col) override {
        pos_ = {row, col};
        // One object serves all formulas of a sheet. Without this reset, a formula that has no
        // stored result would take over the value of the one before.
        result_ = {};
    }
    void set_formula(orcus::spreadsheet::formula_grammar_t, std::string_view) override {}
    void set_shared_formula_index(size_t) override {}
    void set_result_string(std::string_view v) override {
        result_.kind = XlsxRawCell::Kind::text;
        result_.text = v;
    }
    void set_result_value(double v) override {
        result_.kind = XlsxRawCell::Kind::number;
        result_.number = v;
    }
    void set_result_bool(bool v) override {
        result_.kind = XlsxRawCell::Kind::boolean;
        result_.boolean = v;
    }
    void set_result_empty() override { result_ = {}; }
    void commit() override;

private:
    XlsxSheet& sheet_;
    XlsxCellKey pos_{0, 0};
    XlsxRawCell result_;
};

// Collects one sheet as sparse maps keyed by row, then column, so that iteration runs in reading
// order and a far-off cell costs one entry. It refers to the factory's string table, which must
// outlive it.
class XlsxSheet final : public iface::import_sheet {
public:
    // formula_ keeps a reference to this very object, so a sheet must stay at its address once
    // built.
    XlsxSheet(std::string name, const XlsxSharedStrings& strings)
        : name(std::move(name)), strings_(strings), formula_(*this) {}

    std::string name;
    std::map<XlsxCellKey, XlsxRawCell> cells;
    // Kept apart from the values, so a cell's format may arrive before or after its content.
    std::map<XlsxCellKey, std::size_t> formats;

    iface::import_formula* get_formula() override { return &formula_; }

    // The text is kept as it is, with no attempt to recognise a number or a date in it.
    void set_auto(row_t row, col_t col, std::string_view s) override {
        cells[{row, col}] = XlsxRawCell{.kind = XlsxRawCell::Kind::text, .text = std::string(s)};
    }
    void set_string(row_t row, col_t col, orcus::spreadsheet::string_id_t id) override {
        XlsxRawCell c{.kind = XlsxRawCell::Kind::text};
        // The text is copied at this moment, so the string table has to be filled before the cells
        // are read. An index outside the table gives an empty text.
        if (id < strings_.strings.size()) c.text = strings_.strings[id];
        cells[{row, col}] = std::move(c);
    }
    void set_value(row_t row, col_t col, double value) override {
        cells[{row, col}] = XlsxRawCell{.kind = XlsxRawCell::Kind::number, .number = value};
    }
    void set_bool(row_t row, col_t col, bool value) override {
        cells[{row, col}] = XlsxRawCell{.kind = XlsxRawCell::Kind::boolean, .boolean = value};
    }
    void set_date_time(row_t row, col_t col, int year, int month, int day, int hour, int minute,
                       double second) override {
        // Seconds are rounded to whole ones. A date whose time comes out as exactly midnight then
        // counts as having no time and reads as "2024-03-05".
        const int s = static_cast<int>(std::lround(second));
        cells[{row, col}] = XlsxRawCell{
            .kind = XlsxRawCell::Kind::dateTime,
            .dateTime = {year, month, day, hour, minute, s, hour != 0 || minute != 0 || s != 0}};
    }
    void set_format(row_t row, col_t col, size_t xf) override { formats[{row, col}] = xf; }
    void set_format(row_t, col_t, row_t, col_t, size_t) override {}
    // Repeats a cell into the size rows below it: from row 4 with size 3, rows 5, 6 and 7 are
    // filled. When the source cell does not exist, nothing is written.
    void fill_down_cells(row_t row, col_t col, row_t size) override {
        const auto it = cells.find({row, col});
        if (it == cells.end()) return;
        const XlsxRawCell c = it->second;
        for (row_t r = 1; r <= size; ++r) cells[{row + r, col}] = c;
    }
    orcus::spreadsheet::range_size_t get_sheet_size() const override { return {1048576, 16384}; }

private:
    const XlsxSharedStrings& strings_;
    XlsxFormula formula_;
};

// A formula without a result stores an empty cell, which later gives no text and does not extend
// its row.
void XlsxFormula::commit() { sheet_.cells[pos_] = result_; }

// The object orcus asks for each part of the import. It hands out pointers to its own members, so
// it must outlive the filter that uses it. Declaring strings ahead of sheets makes the sheets,
// which refer to it, go first on destruction.
class XlsxImportFactory final : public iface::import_factory {
public:
    XlsxSharedStrings strings;
    XlsxStyles styles;
    XlsxGlobalSettings settings;
    std::vector<std::unique_ptr<XlsxSheet>> sheets;

    iface::import_global_settings* get_global_settings() override { return &settings; }
    iface::import_shared_strings* get_shared_strings() override { return &strings; }
    iface::import_styles* get_styles() override { return &styles; }
    iface::import_reference_resolver* get_reference_resolver(orcus::spreadsheet::formula_ref_context_t) override {
        return &resolver_;
    }
    iface::import_sheet* append_sheet(orcus::spreadsheet::sheet_t, std::string_view name) override {
        // Each sheet has its own allocation, so the returned pointer stays good when the vector
        // grows.
        sheets.push_back(std::make_unique<XlsxSheet>(std::string(name), strings));
        return sheets.back().get();
    }
    iface::import_sheet* get_sheet(std::string_view name) override {
        for (auto& s : sheets)
            if (s->name == name) return s.get();
        return nullptr;
    }
    iface::import_sheet* get_sheet(orcus::spreadsheet::sheet_t index) override {
        // An unknown index gives null, as an unknown name does above.
        if (index < 0 || static_cast<std::size_t>(index) >= sheets.size()) return nullptr;
        return sheets[static_cast<std::size_t>(index)].get();
    }
    void finalize() override {}

private:
    XlsxA1Resolver resolver_;
};

// What a number format shows of a date: its date part, its time part, or
// neither (a plain number).
struct XlsxDateParts {
    bool date = false;
    bool time = false;
};

// Scans a format code for date and time letters. "dd/mm/yyyy" shows a date, "mm:ss" a time,
// "yyyy-mm-dd hh:mm" both, and "[Red]0.00" neither.
XlsxDateParts xlsxDatePartsOfCode(std::string_view code) {
    // Only the first section (positive numbers) matters; quoted text, escaped
    // characters and bracketed parts such as [Red] or [$-40C] show no date.
    XlsxDateParts p;
    bool month = false;
    for (std::size_t i = 0; i < code.size(); ++i) {
        // Setting this bit lowercases letters but changes punctuation: '[' would become '{'. The
        // tests for special characters therefore look at code[i], and just the letter tests use c.
        const char c = static_cast<char>(code[i] | 0x20);
        if (code[i] == ';') break;
        if (code[i] == '"') {
            const auto end = code.find('"', i + 1);
            if (end == std::string_view::npos) break;
            // Stops on the closing quote, and the loop's own step moves past it. The "d" in 0
            // "days" is skipped this way.
            i = end;
        } else if (code[i] == '\\' || code[i] == '_' || code[i] == '*') {
            // The character after one of these is shown, used as a width or repeated as filling,
            // so it is no format letter.
            ++i;
        } else if (code[i] == '[') {
            const auto end = code.find(']', i + 1);
            if (end == std::string_view::npos) break;
            const auto inner = code.substr(i + 1, end - i - 1);
            // [h], [mm] and [ss] are elapsed times.
            if (!inner.empty() && inner.find_first_not_of("hHmMsS") == std::string_view::npos) p.time = true;
            i = end;
        } else if (c == 'y' || c == 'd') {
            p.date = true;
        } else if (c == 'h' || c == 's') {
            p.time = true;
        } else if (c == 'm') {
            // Merely noted, because what settles its meaning may come later: in "mm:ss" the
            // seconds follow it.
            month = true;
        }
    }
    // "m" is the month in a date and the minutes next to hours or seconds.
    if (month && !p.time) p.date = true;
    return p;
}

// A code given by the file wins, even for an identifier in the ranges below. The remaining
// identifiers, 0 among them, mean a plain number.
XlsxDateParts xlsxDatePartsOfFormat(std::size_t id, const std::map<std::size_t, std::string>& codes) {
    if (const auto it = codes.find(id); it != codes.end()) return xlsxDatePartsOfCode(it->second);
    // Built-in formats have no code in the file.
    if ((id >= 14 && id <= 17) || (id >= 27 && id <= 36) || (id >= 50 && id <= 58)) return {true, false};
    if ((id >= 18 && id <= 21) || (id >= 45 && id <= 47)) return {false, true};
    if (id == 22) return {true, true};
    return {};
}

// Converts a day count into text. With the 1899 origin, 45000.75 is day 45000, 15 March 2023, plus
// 0.75 × 86400 = 64800 seconds: "2023-03-15T18:00:00" when the format shows both parts.
std::string xlsxSerialText(double serial, XlsxDateParts parts, std::chrono::sys_days origin) {
    using namespace std::chrono;
    // floor, not a cast, keeps the remainder positive for negative serials: -0.25 becomes day -1
    // and 64800 seconds.
    auto days = static_cast<long long>(std::floor(serial));
    auto secs = std::llround((serial - static_cast<double>(days)) * 86400.0);
    // Rounding can reach a full day: 1.999999 leaves 86399.9 seconds, rounded to 86400, which has
    // to become day 2 at midnight rather than hour 24.
    if (secs >= 86400) {
        ++days;
        secs -= 86400;
    }
    // The 1900 date system counts a 29 February 1900 that never was: serials
    // before it are one day later than their distance from the origin says.
    if (origin == sys_days{year{1899} / 12 / 30} && serial < 61) ++days;
    const year_month_day ymd{origin + std::chrono::days{days}};
    DateTime dt{static_cast<int>(ymd.year()), static_cast<int>(static_cast<unsigned>(ymd.month())),
                static_cast<int>(static_cast<unsigned>(ymd.day())), static_cast<int>(secs / 3600),
                static_cast<int>(secs / 60 % 60), static_cast<int>(secs % 60), parts.time};
    // The format, not the value, decides what appears: a date-only format drops the hours, and a
    // time-only format drops the day.
    return dateText(dt, parts.date);
}

// numberFormat matters for numbers alone; the other kinds already know what they are.
std::string xlsxCellText(const XlsxRawCell& c, std::size_t numberFormat, const XlsxImportFactory& f) {
    switch (c.kind) {
        case XlsxRawCell::Kind::empty: return "";
        case XlsxRawCell::Kind::text: return c.text;
        case XlsxRawCell::Kind::boolean: return c.boolean ? "true" : "false";
        case XlsxRawCell::Kind::dateTime: return dateText(c.dateTime);
        case XlsxRawCell::Kind::number: {
            const auto parts = xlsxDatePartsOfFormat(numberFormat, f.styles.formatCodes);
            // A number that is not finite cannot be cast to a day count. Three million days are a
            // little over 8,200 years, which keeps the calendar conversion within its range;
            // larger values are written as plain numbers.
            if ((parts.date || parts.time) && std::isfinite(c.number) && std::fabs(c.number) < 3e6)
                return xlsxSerialText(c.number, parts, f.settings.origin);
            return numberText(c.number);
        }
    }
    return "";
}

// The ZIP reader underneath allocates what an entry's header declares before
// reading or inflating it, so a few kilobytes claiming gigabytes would take
// the memory of the machine. Entries are checked against limits far above any real import
// before the workbook is read.
constexpr std::uint64_t xlsxMaxEntryBytes = 256ull << 20;
// Limits the sum, since many entries could each stay under the limit for one: three of 200 MiB
// pass that test but add up to 600 MiB.
constexpr std::uint64_t xlsxMaxTotalBytes = 512ull << 20;

// Reads up to four bytes, lowest first: 34 12 in hexadecimal gives 0x1234. The caller must have
// checked that they lie within b. The cast to unsigned char stops bytes from 0x80 up from being
// extended as negative numbers.
std::uint32_t xlsxLe(std::string_view b, std::size_t at, int bytes) {
    std::uint32_t v = 0;
    for (int i = bytes - 1; i >= 0; --i) v = (v << 8) | static_cast<unsigned char>(b[at + static_cast<std::size_t>(i)]);
    return v;
}

// Walks the ZIP central directory and compares it with each entry's local header, without
// inflating anything. refuse throws, so the code after a failed test does not run.
void xlsxCheckContainer(std::string_view b) {
    const auto refuse = [](const char* why) { throw std::runtime_error(std::string("Classeur XLSX illisible : ") + why); };
    if (b.size() < 22) refuse("ce n'est pas un fichier ZIP");
    std::size_t eocd = std::string_view::npos;
    // The end record takes 22 bytes and may be followed by a comment of up to 65535, so its
    // signature is searched for in that last stretch.
    const std::size_t lowest = b.size() > 22 + 65535 ? b.size() - 22 - 65535 : 0;
    // The condition decrements before the body runs, so the first position tried is size - 22 and
    // the last is lowest. Going backwards finds the record nearest the end.
    for (std::size_t i = b.size() - 22 + 1; i-- > lowest;) {
        if (b.compare(i, 4, "PK\x05\x06") == 0) {
            eocd = i;
            break;
        }
    }
    if (eocd == std::string_view::npos) refuse("ce n'est pas un fichier ZIP");
    const std::uint32_t entries = xlsxLe(b, eocd + 10, 2);
    std::size_t p = xlsxLe(b, eocd + 16, 4);
    std::uint64_t total = 0;
    for (std::uint32_t e = 0; e < entries; ++e) {
        // The 46 fixed bytes of a directory record must be present before its fields are read.
        if (p + 46 > b.size() || b.compare(p, 4, "PK\x01\x02") != 0) refuse("répertoire ZIP invalide");
        const std::uint32_t size = xlsxLe(b, p + 24, 4);
        const std::uint32_t local = xlsxLe(b, p + 42, 4);
        // This value means that the real one sits in a ZIP64 extra field. The size checks below
        // would then judge a placeholder, so such files are turned away.
        if (size == 0xFFFFFFFFu || local == 0xFFFFFFFFu) refuse("format ZIP64 non pris en charge");
        // The ull suffix makes the sum 64-bit; in 32 bits an offset near the maximum would wrap
        // round and pass.
        if (local + 30ull > b.size() || b.compare(local, 4, "PK\x03\x04") != 0) refuse("entrée ZIP invalide");
        // The size is declared in both headers and the two may differ. The larger counts,
        // whichever one a reader relies on.
        const std::uint32_t localSize = xlsxLe(b, local + 22, 4);
        // Compressed data never runs past the end of the file.
        const std::uint64_t packed = std::max(xlsxLe(b, p + 20, 4), xlsxLe(b, local + 18, 4));
        if (local + 30ull + packed > b.size()) refuse("entrée ZIP tronquée");
        total += std::max(size, localSize);
        if (size > xlsxMaxEntryBytes || localSize > xlsxMaxEntryBytes || total > xlsxMaxTotalBytes)
            refuse("contenu trop volumineux");
        // The name, extra field and comment follow the fixed part, each with its own length. For
        // "xl/workbook.xml" with neither of the others, the next record is 46 + 15 = 61 bytes on.
        p += 46 + xlsxLe(b, p + 28, 2) + xlsxLe(b, p + 30, 2) + xlsxLe(b, p + 32, 2);
    }
}

}  // namespace

// Builds the workbook on disk and returns its bytes. The folder object comes first so that it is
// destroyed last, after the workbook is closed and the file read.
std::string write(const std::vector<SheetToWrite>& sheets) {
    XlsxWriterTempDir dir;
    const std::string file = (dir.path / "classeur.xlsx").string();
    // The library takes a writable char pointer and uses it up to the closing, so the string must
    // live that long. It also puts the library's own temporary files in the private folder.
    std::string tmp = dir.path.string();
    lxw_workbook_options options{};
    options.tmpdir = tmp.data();
    lxw_workbook* wb = workbook_new_opt(file.c_str(), &options);
    if (!wb) throw std::runtime_error("Impossible de créer le classeur");
    try {
        lxw_format* bold = workbook_add_format(wb);
        format_set_bold(bold);
        lxw_format* date = workbook_add_format(wb);
        format_set_num_format(date, "yyyy-mm-dd");
        lxw_format* dateTime = workbook_add_format(wb);
        format_set_num_format(dateTime, "yyyy-mm-dd hh:mm:ss");
        lxw_format* boldDate = workbook_add_format(wb);
        format_set_num_format(boldDate, "yyyy-mm-dd");
        format_set_bold(boldDate);
        lxw_format* boldDateTime = workbook_add_format(wb);
        format_set_num_format(boldDateTime, "yyyy-mm-dd hh:mm:ss");
        format_set_bold(boldDateTime);
        // A workbook needs at least one sheet, so an empty list gives one blank sheet.
        if (sheets.empty()) {
            if (!workbook_add_worksheet(wb, nullptr)) throw std::runtime_error("Impossible de créer la feuille");
        }
        for (const auto& s : sheets) xlsxWriteSheet(wb, s, bold, date, dateTime, boldDate, boldDateTime);
    } catch (...) {
        // Closing frees the workbook; its file is removed with the folder.
        workbook_close(wb);
        throw;
    }
    // Closing is what assembles the file, so errors such as a full disk appear here. It must come
    // before the bytes are read, and outside the try block, because a second close would touch
    // freed memory.
    xlsxWriterCheck(workbook_close(wb));
    return csv::readFileBytes(file);
}

void writeFile(const std::filesystem::path& path, const std::vector<SheetToWrite>& sheets) {
    // The whole workbook is built before the target path is touched, so a failure in write leaves
    // an existing file as it was.
    csv::writeFileBytes(path, write(sheets));
}

namespace {

// Runs orcus over the bytes, then turns its sparse cells into rows of text. The factory stands
// outside the try block because its sheets are still needed once the filter is gone.
std::vector<Sheet> xlsxParse(std::string_view bytes) {
    XlsxImportFactory factory;
    try {
        orcus::orcus_xlsx filter(&factory);
        filter.read_stream(bytes);
    } catch (const std::exception& e) {
        throw std::runtime_error(std::string("Classeur XLSX illisible : ") + e.what());
    }
    std::vector<Sheet> out;
    for (const auto& s : factory.sheets) {
        Sheet sheet{.name = s->name};
        // Empty cells do not count as used; each row stops at its last used
        // cell, so that one stray value far to the right costs one long row,
        // not a whole grid.
        for (const auto& [key, cell] : s->cells) {
            const auto fmt = s->formats.find(key);
            std::size_t numberFormat = 0;
            // A cell leads to a position in the cell formats, and that to a number format
            // identifier. A cell without a format, or with a position outside the list, falls back
            // to 0 and reads as a plain number.
            if (fmt != s->formats.end() && fmt->second < factory.styles.xfNumberFormats.size())
                numberFormat = factory.styles.xfNumberFormats[fmt->second];
            std::string t = xlsxCellText(cell, numberFormat, factory);
            if (t.empty() || key.first < 0 || key.second < 0) continue;
            const auto r = static_cast<std::size_t>(key.first), c = static_cast<std::size_t>(key.second);
            // Skipped positions are filled with empty rows and texts. A lone "x" in B3 has key (2,
            // 1) and gives two empty rows, then a row of "" and "x".
            if (sheet.rows.size() <= r) sheet.rows.resize(r + 1);
            if (sheet.rows[r].size() <= c) sheet.rows[r].resize(c + 1);
            sheet.rows[r][c] = std::move(t);
        }
        out.push_back(std::move(sheet));
    }
    return out;
}


// The sheets as they cross the pipe from the reading process: counts and
// texts as 64-bit lengths followed by their bytes.
void xlsxPutSize(std::string& out, std::uint64_t n) { out.append(reinterpret_cast<const char*>(&n), sizeof n); }

void xlsxPutText(std::string& out, const std::string& t) {
    xlsxPutSize(out, t.size());
    out += t;
}

// One sheet "A" with one row holding "hi" takes 8 + (8 + 1) + 8 + 8 + (8 + 2) = 43 bytes. Sizes
// use the machine's own byte order, which is enough because both ends are the same program on the
// same machine.
std::string xlsxEncode(const std::vector<Sheet>& sheets) {
    std::string out;
    xlsxPutSize(out, sheets.size());
    for (const auto& s : sheets) {
        xlsxPutText(out, s.name);
        xlsxPutSize(out, s.rows.size());
        for (const auto& r : s.rows) {
            xlsxPutSize(out, r.size());
            for (const auto& c : r) xlsxPutText(out, c);
        }
    }
    return out;
}

// Takes values from the front of in, shortening the view with each read, so the calls must follow
// the order in which xlsxEncode wrote them.
struct XlsxDecoder {
    std::string_view in;
    std::uint64_t size() {
        std::uint64_t n = 0;
        if (in.size() < sizeof n) throw std::runtime_error("Classeur XLSX illisible : lecture interrompue");
        // A size may start at an odd address after a text, so it is copied out rather than read
        // through a pointer.
        std::memcpy(&n, in.data(), sizeof n);
        in.remove_prefix(sizeof n);
        // Every item takes at least one byte of what is left.
        if (n > in.size() + 1) throw std::runtime_error("Classeur XLSX illisible : lecture interrompue");
        return n;
    }
    std::string text() {
        const auto n = size();
        // size lets through one more than what is left, so a text needs this stricter test of its
        // own.
        if (n > in.size()) throw std::runtime_error("Classeur XLSX illisible : lecture interrompue");
        std::string t(in.substr(0, n));
        in.remove_prefix(n);
        return t;
    }
};

// Mirrors xlsxEncode step by step. Each count is checked by size against the remaining data before
// it sets a vector's length, so a damaged count throws instead of asking for huge memory.
std::vector<Sheet> xlsxDecode(std::string_view data) {
    XlsxDecoder d{data};
    std::vector<Sheet> sheets(d.size());
    for (auto& s : sheets) {
        s.name = d.text();
        s.rows.resize(d.size());
        for (auto& r : s.rows) {
            r.resize(d.size());
            for (auto& c : r) c = d.text();
        }
    }
    return sheets;
}

}  // namespace

// Checks the container in the calling process, then has a child parse the workbook and send back
// either the encoded sheets or an error message. The exit code tells which: 0 for sheets, 1 for a
// message.
std::vector<Sheet> readBytes(std::string_view bytes) {
    xlsxCheckContainer(bytes);
    // The workbook reader aborts the whole process on some malformed XML, so
    // it runs in a child process: a damaged file then fails this call alone.
    int fds[2];
    if (::pipe(fds) != 0) throw std::runtime_error("Classeur XLSX illisible : lecture impossible");
    // The child starts with a copy of this process's memory, so it can read bytes directly and the
    // pipe carries just the answer.
    const pid_t pid = ::fork();
    if (pid < 0) {
        ::close(fds[0]);
        ::close(fds[1]);
        throw std::runtime_error("Classeur XLSX illisible : lecture impossible");
    }
    if (pid == 0) {
        ::close(fds[0]);
        std::string out;
        int code = 0;
        try {
            out = xlsxEncode(xlsxParse(bytes));
        } catch (const std::exception& e) {
            // An exception must not travel past this block, or the child would return into the
            // caller's code as a second copy of the program.
            out = e.what();
            code = 1;
        }
        for (std::size_t done = 0; done < out.size();) {
            // A pipe may accept part of the data, so writing resumes at done until everything is
            // sent.
            const auto n = ::write(fds[1], out.data() + done, out.size() - done);
            if (n < 0 && errno == EINTR) continue;
            // _exit skips the exit handlers and buffered output inherited from the parent, which
            // would otherwise run or be written twice. Code 2 marks an answer that could not be
            // delivered whole.
            if (n <= 0) ::_exit(2);
            done += static_cast<std::size_t>(n);
        }
        ::_exit(code);
    }
    ::close(fds[1]);
    // The parent's copy of the write end has just been closed; while it was open, the loop below
    // would wait forever for the end of the data.
    std::string data;
    char buf[65536];
    // The pipe is emptied before waitpid. An answer larger than its buffer would otherwise leave
    // the child blocked in write and the parent blocked waiting for it.
    for (;;) {
        const auto n = ::read(fds[0], buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        data.append(buf, static_cast<std::size_t>(n));
    }
    ::close(fds[0]);
    int status = 0;
    // A signal may interrupt the wait, so it is repeated. Collecting the status also frees the
    // finished child's process entry.
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    if (WIFEXITED(status) && WEXITSTATUS(status) == 0) return xlsxDecode(data);
    if (WIFEXITED(status) && WEXITSTATUS(status) == 1) throw std::runtime_error(data);
    // Reached when the child was killed, for instance by an abort in the reader, or left with
    // another code. Whatever arrived may be cut short, so it is dropped.
    throw std::runtime_error("Classeur XLSX illisible : contenu invalide");
}

std::vector<Sheet> read(const std::filesystem::path& path) { return readBytes(csv::readFileBytes(path)); }


// ---------------------------------------------------------------- style repair

namespace {

// Owns a libzip handle. Discarding gives up without writing changes, which suits an early exit;
// code that closes the archive itself must set z to null first.
struct ZipArchive {
    zip_t* z = nullptr;
    ~ZipArchive() {
        if (z) zip_discard(z);
    }
};

[[noreturn]] void refuseArchive(const std::string& why) {
    throw std::runtime_error("Classeur XLSX illisible : " + why);
}

std::string zipEntryText(zip_t* z, zip_uint64_t index) {
    zip_stat_t st;
    zip_stat_init(&st);
    if (zip_stat_index(z, index, 0, &st) != 0) refuseArchive(zip_strerror(z));
    zip_file_t* f = zip_fopen_index(z, index, 0);
    if (!f) refuseArchive(zip_strerror(z));
    std::string out;
    char buf[65536];
    zip_int64_t n;
    while ((n = zip_fread(f, buf, sizeof buf)) > 0) out.append(buf, static_cast<std::size_t>(n));
    // The entry is closed before the result of the last read is judged, so that a read error does
    // not leave it open.
    zip_fclose(f);
    if (n < 0) refuseArchive("entrée illisible");
    return out;
}

// The definitions of built-in number formats (identifiers up to 163) removed;
// the others, and anything that is not a readable identifier, kept.
std::string withoutBuiltInNumFmts(const std::string& xml) {
    std::string out;
    out.reserve(xml.size());
    std::size_t pos = 0;
    while (true) {
        std::size_t start = xml.find("<numFmt", pos);
        // "<numFmts" starts with the same characters. A letter, digit or underscore after the
        // seven matched ones means a longer tag name, so the search moves on.
        while (start != std::string::npos && start + 7 < xml.size()) {
            const unsigned char next = static_cast<unsigned char>(xml[start + 7]);
            if (!(std::isalnum(next) || next == '_')) break;
            start = xml.find("<numFmt", start + 7);
        }
        if (start == std::string::npos || start + 7 >= xml.size()) break;
        const std::size_t selfClose = xml.find("/>", start);
        const std::size_t closeTag = xml.find("</numFmt>", start);
        std::size_t end = std::string::npos;
        // Whichever ending comes first belongs to this element: "/>" adds 2 characters,
        // "</numFmt>" adds 9. With neither, the loop stops and the rest is copied unchanged.
        if (selfClose != std::string::npos && (closeTag == std::string::npos || selfClose < closeTag))
            end = selfClose + 2;
        else if (closeTag != std::string::npos)
            end = closeTag + 9;
        if (end == std::string::npos) break;
        const std::string element = xml.substr(start, end - start);
        bool drop = false;
        const std::size_t attr = element.find("numFmtId");
        if (attr != std::string::npos) {
            // Steps over the eight letters of the name, then accepts spaces around the equals sign
            // and either kind of quote. A form that does not fit leaves drop false.
            std::size_t i = attr + 8;
            while (i < element.size() && std::isspace(static_cast<unsigned char>(element[i]))) ++i;
            if (i < element.size() && element[i] == '=') {
                ++i;
                while (i < element.size() && std::isspace(static_cast<unsigned char>(element[i]))) ++i;
                if (i < element.size() && (element[i] == '"' || element[i] == '\'')) {
                    const char q = element[i++];
                    const std::size_t close = element.find(q, i);
                    if (close != std::string::npos) {
                        const std::string v = element.substr(i, close - i);
                        long long id = 0;
                        // not typed: a workbook's own index
                        const auto r = std::from_chars(v.data(), v.data() + v.size(), id);
                        // The whole value has to be an integer in range: "14" is dropped, while
                        // "164", "14a" and a number too long for long long are kept.
                        drop = !v.empty() && r.ec == std::errc{} && r.ptr == v.data() + v.size() && id <= 163;
                    }
                }
            }
        }
        // Copies what lies between the previous element and this one, so that the surrounding text
        // stays byte for byte the same.
        out.append(xml, pos, start - pos);
        if (!drop) out += element;
        pos = end;
    }
    out.append(xml, pos, std::string::npos);
    return out;
}

}  // namespace

// Returns a copy of the archive in which just the styles part is rewritten; the other entries are
// carried over in the same order. An archive without "xl/styles.xml" comes back unchanged.
std::string patchNumFmt(std::string_view bytes) {
    zip_error_t err;
    zip_error_init(&err);
    // The 0 tells libzip not to free the buffer. It reads the caller's bytes in place, so they
    // must stay valid while the archive is open.
    zip_source_t* src = zip_source_buffer_create(bytes.data(), bytes.size(), 0, &err);
    if (!src) refuseArchive(zip_error_strerror(&err));
    ZipArchive in;
    in.z = zip_open_from_source(src, ZIP_RDONLY, &err);
    if (!in.z) {
        // The archive takes over the source when opening succeeds; after a failure it still has to
        // be freed here.
        zip_source_free(src);
        // The message belongs to err, so it is copied before zip_error_fini releases it.
        const std::string why = zip_error_strerror(&err);
        zip_error_fini(&err);
        refuseArchive(why);
    }
    const zip_int64_t styles = zip_name_locate(in.z, "xl/styles.xml", 0);
    if (styles < 0) return std::string(bytes);
    // libzip does not copy this text and reads it when the new archive is closed. Standing ahead
    // of out, it lives long enough on every path.
    const std::string repaired =
        withoutBuiltInNumFmts(csv::decodeUtf8Lossy(zipEntryText(in.z, static_cast<zip_uint64_t>(styles))));

    // A null buffer of length 0 is an empty in-memory file that grows as the new archive is
    // written.
    zip_source_t* outSrc = zip_source_buffer_create(nullptr, 0, 0, &err);
    if (!outSrc) refuseArchive(zip_error_strerror(&err));
    // Closing the archive gives up its reference to the source. This extra one keeps the written
    // bytes within reach afterwards, and SourceRef releases it at the end or on a throw.
    zip_source_keep(outSrc);
    struct SourceRef {
        zip_source_t* s;
        ~SourceRef() { zip_source_free(s); }
    } outRef{outSrc};
    ZipArchive out;
    out.z = zip_open_from_source(outSrc, ZIP_TRUNCATE, &err);
    if (!out.z) refuseArchive(zip_error_strerror(&err));
    const zip_int64_t n = zip_get_num_entries(in.z, 0);
    for (zip_int64_t i = 0; i < n; ++i) {
        const char* name = zip_get_name(in.z, static_cast<zip_uint64_t>(i), 0);
        if (!name) refuseArchive(zip_strerror(in.z));
        zip_source_t* entry =
            i == styles ? zip_source_buffer(out.z, repaired.data(), repaired.size(), 0)
                        : zip_source_zip(out.z, in.z, static_cast<zip_uint64_t>(i), 0, 0, -1);
        if (!entry) refuseArchive(zip_strerror(out.z));
        const zip_int64_t added = zip_file_add(out.z, name, entry, ZIP_FL_ENC_UTF_8);
        // An added entry belongs to the archive; a refused one is still ours to free.
        if (added < 0) {
            zip_source_free(entry);
            refuseArchive(zip_strerror(out.z));
        }
        // The repaired part is small; stored as it is, it stays readable in the bytes.
        if (i == styles) zip_set_file_compression(out.z, static_cast<zip_uint64_t>(added), ZIP_CM_STORE, 0);
    }
    // libzip writes the new archive at this point, reading both the repaired text and the entries
    // of in, so in has to be open still.
    if (zip_close(out.z) != 0) refuseArchive(zip_strerror(out.z));
    // A successful close has freed the handle, so the destructor must not discard it. After a
    // failed one it remains valid, which lets the line above read its error and the destructor
    // clean up.
    out.z = nullptr;
    std::string result;
    if (zip_source_open(outSrc) != 0) refuseArchive("archive non relue");
    char buf[65536];
    zip_int64_t r;
    while ((r = zip_source_read(outSrc, buf, sizeof buf)) > 0) result.append(buf, static_cast<std::size_t>(r));
    // r keeps the result of the last read, so the source can be closed first and a failure raised
    // afterwards.
    zip_source_close(outSrc);
    if (r < 0) refuseArchive("archive non relue");
    return result;
}

// Tries the bytes as they are and pays for a repair just when the decoder's message mentions
// "numFmt". Any other standard exception passes on unchanged, and so does a failure of the second
// attempt, which is not repeated.
std::vector<Sheet> readBytesRepairingNumFmt(std::string_view bytes,
                                            const std::function<std::vector<Sheet>(std::string_view)>& decode) {
    try {
        return decode(bytes);
    } catch (const std::exception& e) {
        if (std::string_view(e.what()).find("numFmt") == std::string_view::npos) throw;
    }
    // decode receives a view, so the repaired bytes need a named string that lives through the
    // call.
    const std::string repaired = patchNumFmt(bytes);
    return decode(repaired);
}

}  // namespace tavrin::xlsx
