#include "features/pointage/services/pointage_import_service.h"

#include <array>
#include <cstdint>
#include <stdexcept>

#include "platform/csv.h"
#include "platform/spreadsheet.h"
#include "platform/text.h"

namespace tavrin::pointage {

namespace {

// Throws unless the bytes are well-formed UTF-8: a badge file in another
// encoding would otherwise give badge codes that match nobody.
void pointageImportRequireUtf8(std::string_view s) {
    std::size_t i = 0;
    while (i < s.size()) {
        const auto c = static_cast<unsigned char>(s[i]);
        std::size_t n = 0;
        std::uint32_t cp = 0;
        if (c < 0x80) {
            ++i;
            continue;
        } else if ((c & 0xE0) == 0xC0) {
            n = 1;
            cp = c & 0x1F;
        } else if ((c & 0xF0) == 0xE0) {
            n = 2;
            cp = c & 0x0F;
        } else if ((c & 0xF8) == 0xF0) {
            n = 3;
            cp = c & 0x07;
        } else {
            throw std::runtime_error("octet UTF-8 invalide à la position " + std::to_string(i));
        }
        for (std::size_t k = 1; k <= n; ++k) {
            if (i + k >= s.size()) throw std::runtime_error("séquence UTF-8 tronquée à la position " + std::to_string(i));
            const auto b = static_cast<unsigned char>(s[i + k]);
            if ((b & 0xC0) != 0x80) throw std::runtime_error("octet UTF-8 invalide à la position " + std::to_string(i + k));
            cp = (cp << 6) | (b & 0x3F);
        }
        const std::uint32_t minimum = n == 1 ? 0x80 : n == 2 ? 0x800 : 0x10000;
        if (cp < minimum || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
            throw std::runtime_error("séquence UTF-8 invalide à la position " + std::to_string(i));
        i += n + 1;
    }
}

std::string pointageImportTrimLine(std::string_view line) {
    std::string t = text::trim(line);
    static constexpr std::string_view bom = "\xEF\xBB\xBF";
    while (t.starts_with(bom)) t = text::trim(std::string_view(t).substr(bom.size()));
    while (t.ends_with(bom)) t = text::trim(std::string_view(t).substr(0, t.size() - bom.size()));
    return t;
}

struct PointageImportAliases {
    std::optional<int> ColumnMapping::*field;
    std::vector<std::string> words;
};

const std::array<PointageImportAliases, 8>& pointageImportAliases() {
    static const std::array<PointageImportAliases, 8> lists{{
        {&ColumnMapping::codeBarre, {"code", "badge", "codebarre", "code_barre", "id_badge", "idbadge", "matricule"}},
        {&ColumnMapping::date, {"date", "jour"}},
        {&ColumnMapping::heureArrivee,
         {"heurearrivee", "heure_arrivee", "arrivee", "entree", "heure_entree", "heureentree", "checkin", "check_in"}},
        {&ColumnMapping::sortiePause,
         {"sortiepause", "sortie_pause", "heure_sortie_pause", "heuresortiepause", "debutpause", "debut_pause"}},
        {&ColumnMapping::retourPause,
         {"retourpause", "retour_pause", "heure_retour_pause", "heureretourpause", "finpause", "fin_pause"}},
        {&ColumnMapping::heureDepart,
         {"heuredepart", "heure_depart", "depart", "sortie", "heure_sortie", "heuresortie", "checkout", "check_out"}},
        {&ColumnMapping::horodatage, {"heure", "time", "horodatage", "datetime", "timestamp"}},
        {&ColumnMapping::type, {"type", "direction", "sens", "evenement", "event"}},
    }};
    return lists;
}

ImportAnalyseResult pointageImportFailure(std::string fileName, std::string error) {
    ImportAnalyseResult r;
    r.fileName = std::move(fileName);
    r.error = std::move(error);
    return r;
}

}  // namespace

std::vector<std::string> PointageImportService::parseCsvLine(std::string_view line) {
    const char delimiter = line.find(';') != std::string_view::npos ? ';' : ',';
    std::vector<std::string> fields;
    std::string field;
    bool quoted = false;
    for (std::size_t i = 0; i < line.size(); ++i) {
        const char c = line[i];
        if (c == '"') {
            if (quoted && i + 1 < line.size() && line[i + 1] == '"') {
                field += '"';
                ++i;
            } else {
                quoted = !quoted;
            }
        } else if (c == delimiter && !quoted) {
            fields.push_back(text::trim(field));
            field.clear();
        } else {
            field += c;
        }
    }
    fields.push_back(text::trim(field));
    return fields;
}

std::vector<std::vector<std::string>> PointageImportService::parseCsvText(std::string_view bytes) {
    pointageImportRequireUtf8(bytes);
    std::vector<std::vector<std::string>> rows;
    std::size_t start = 0;
    while (start <= bytes.size()) {
        const std::size_t end = bytes.find('\n', start);
        const std::string line =
            pointageImportTrimLine(bytes.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
        if (!line.empty()) rows.push_back(parseCsvLine(line));
        if (end == std::string_view::npos) break;
        start = end + 1;
    }
    return rows;
}

std::vector<std::vector<std::string>> PointageImportService::parseCsv(const std::string& path) {
    return parseCsvText(csv::readFileBytes(path));
}

std::vector<std::vector<std::string>> PointageImportService::parseXlsx(const std::string& path) {
    const auto sheets = xlsx::readBytesRepairingNumFmt(csv::readFileBytes(path));
    std::vector<std::vector<std::string>> rows;
    if (sheets.empty()) return rows;
    for (const auto& row : sheets.front().rows) {
        bool blank = true;
        for (const auto& cell : row)
            if (!cell.empty()) blank = false;
        if (!blank) rows.push_back(row);
    }
    return rows;
}

std::string PointageImportService::normalize(std::string_view header) {
    std::string s = text::toLower(header);
    static const std::pair<std::string_view, char> accents[] = {
        {"é", 'e'}, {"è", 'e'}, {"ê", 'e'}, {"ë", 'e'}, {"à", 'a'}, {"â", 'a'}, {"ä", 'a'}, {"ù", 'u'},
        {"û", 'u'}, {"ü", 'u'}, {"î", 'i'}, {"ï", 'i'}, {"ô", 'o'}, {"ö", 'o'}};
    for (const auto& [from, to] : accents)
        for (std::size_t at = s.find(from); at != std::string::npos; at = s.find(from, at + 1))
            s.replace(at, from.size(), 1, to);
    std::string out;
    for (const char c : s)
        if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_') out += c;
    return out;
}

bool PointageImportService::matchesAny(std::string_view textValue, const std::vector<std::string>& words) {
    for (const auto& w : words)
        if (textValue == w || textValue.find(w) != std::string_view::npos) return true;
    return false;
}

ColumnMapping PointageImportService::detectColumns(const std::vector<std::string>& headers) {
    ColumnMapping m;
    for (std::size_t i = 0; i < headers.size(); ++i) {
        const std::string h = normalize(headers[i]);
        for (const auto& list : pointageImportAliases())
            if (matchesAny(h, list.words)) {
                m.*(list.field) = static_cast<int>(i);  // a later column of the same kind wins
                break;
            }
    }
    return m;
}

ImportAnalyseResult PointageImportService::analyserFichier(const std::string& path) const {
    const std::size_t slash = path.find_last_of("/\\");
    const std::string fileName = slash == std::string::npos ? path : path.substr(slash + 1);
    const std::size_t dot = fileName.rfind('.');
    const std::string extension = text::toLower(dot == std::string::npos ? fileName : fileName.substr(dot + 1));
    try {
        std::vector<std::vector<std::string>> rows;
        if (extension == "csv" || extension == "txt")
            rows = parseCsv(path);
        else if (extension == "xlsx" || extension == "xls")
            rows = parseXlsx(path);
        else
            return pointageImportFailure(fileName, "Format de fichier non supporté: ." + extension);
        if (rows.empty()) return pointageImportFailure(fileName, "Le fichier est vide");
        ImportAnalyseResult r;
        r.fileName = fileName;
        r.headers = rows.front();
        r.mapping = detectColumns(r.headers);
        r.isValid = r.mapping.isValid();
        r.rows = std::move(rows);
        if (!r.isValid) r.error = "Impossible de détecter les colonnes nécessaires";
        return r;
    } catch (const std::exception& e) {
        return pointageImportFailure(fileName, std::string("Erreur lors de la lecture du fichier: ") + e.what());
    }
}

}  // namespace tavrin::pointage
