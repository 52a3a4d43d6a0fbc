// Every number a person types or a file brings is read by the number kit
// (readTypedNumber, NumberField, readFileNumber), and every field where a
// user types an amount, a price, a rate or a quantity is the kit's field.
// Both are found in the sources themselves, so that code added tomorrow is
// walked too.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace tavrin::testing {
namespace {

namespace fs = std::filesystem;

fs::path sourceRoot() { return fs::path(__FILE__).parent_path().parent_path(); }

std::string readWhole(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

bool isTestSource(const std::string& name) {
    return name.ends_with("_test.cpp") || name.ends_with("_bench.cpp") || name.ends_with("_test.h") ||
           name.find("test_support") != std::string::npos;
}

// Every production source under src/, by its path from src/.
std::vector<std::pair<std::string, std::string>> allProductionSources() {
    std::vector<std::pair<std::string, std::string>> out;
    for (const auto& e : fs::recursive_directory_iterator(sourceRoot())) {
        if (!e.is_regular_file()) continue;
        const auto ext = e.path().extension();
        if (ext != ".cpp" && ext != ".h") continue;
        if (isTestSource(e.path().filename().string())) continue;
        out.emplace_back(fs::relative(e.path(), sourceRoot()).generic_string(), readWhole(e.path()));
    }
    return out;
}

// The screens and widgets, where fields are built.
std::vector<std::pair<std::string, std::string>> productionSources() {
    std::vector<std::pair<std::string, std::string>> out;
    for (const char* area : {"core", "features"}) {
        for (const auto& e : fs::recursive_directory_iterator(sourceRoot() / area)) {
            if (!e.is_regular_file() || e.path().extension() != ".cpp" || isTestSource(e.path().filename().string())) continue;
            const std::string where = e.path().generic_string();
            if (where.find("/screens/") == std::string::npos && where.find("/widgets/") == std::string::npos) continue;
            out.emplace_back(fs::relative(e.path(), sourceRoot()).generic_string(), readWhole(e.path()));
        }
    }
    return out;
}

// The kit itself: the one place a text becomes a number for a person's
// field or a file's cell.
bool isTheKit(const std::string& path) { return path == "platform/number_format.cpp" || path == "platform/number_format.h"; }

// What says that a line reads no typed number, and why: "// not typed: a
// stored colour". It stands on the line, or above it, or above a run of
// such lines it covers.
const std::regex& notTypedMarker() {
    static const std::regex m(R"(//\s*not typed:\s*\S)");
    return m;
}

// Every way code has turned a text into a number: Qt's and the C and C++
// libraries' parses, a validator or a spin box that reads the field itself,
// a comma swapped for a point, a regular expression over digits.
bool parsesANumber(const std::string& line) {
    static const std::regex road(
        R"(\.to(Double|Float|Int|UInt|Long|ULong|LongLong|ULongLong|Short|UShort)\s*\()"
        R"(|\bsto(d|f|i|l|ll|ul|ull|ld)\s*\(|\bstrto(d|f|l|ll|ul|ull|ld|imax|umax)\s*\(|\bato(f|i|l|ll)\s*\()"
        R"(|\bfrom_chars\s*\(|\bs?scanf\s*\(|\bparseDouble\s*\(|\bparseInt\s*\(|\bistringstream\b)"
        R"(|\bQ(Int|Double|RegularExpression)Validator\b|\bQ(Double)?SpinBox\b)"
        R"(|replace\(\s*(QLatin1Char\(|QChar\()?','|std::replace\([^;]*,\s*','\s*,)");
    static const std::regex digitsPattern(R"((QRegularExpression|std::regex)\b.*(\\\\d|0-9))");
    // A cheap look first: most lines name none of these.
    static const char* const hints[] = {".toDouble", ".toFloat", ".toInt", ".toUInt", ".toLong", ".toULong", ".toShort",
                                        ".toUShort", "stod", "stoi", "stol", "stof", "stou", "strto", "atof", "atoi", "atol", "from_chars", "scanf",
                                        "parseDouble", "parseInt", "istringstream", "Validator", "SpinBox", "replace(",
                                        "QRegularExpression", "std::regex"};
    bool maybe = false;
    for (const char* h : hints) maybe = maybe || line.find(h) != std::string::npos;
    if (!maybe) return false;
    const auto first = line.find_first_not_of(" \t");
    if (first != std::string::npos && line.compare(first, 8, "#include") == 0) return false;
    return std::regex_search(line, road) || std::regex_search(line, digitsPattern);
}

TEST(NumberFields, NoSourceReadsATypedNumberOutsideTheKit) {
    std::vector<std::string> found;
    int marked = 0;
    for (const auto& [path, text] : allProductionSources()) {
        if (isTheKit(path)) continue;
        std::istringstream lines(text);
        bool covered = false;  // the line above is a marker, or a hit it covers
        bool aboveIsMarker = false;
        std::string line;
        for (int n = 1; std::getline(lines, line); ++n) {
            const bool marker = line.find("not typed:") != std::string::npos && std::regex_search(line, notTypedMarker());
            const bool hit = parsesANumber(line);
            if (hit) {
                if (marker || aboveIsMarker || covered) {
                    ++marked;
                    covered = true;
                } else {
                    found.push_back(path + ":" + std::to_string(n) + ": " + line);
                    covered = false;
                }
            } else {
                covered = false;
            }
            aboveIsMarker = marker && !hit;
        }
    }
    std::string list;
    for (const auto& f : found) list += "\n  " + f;
    EXPECT_TRUE(found.empty()) << "a text read as a number outside readTypedNumber / readFileNumber / NumberField; "
                                  "read it with the kit and its kind, or say above it why it is no typed number "
                                  "(// not typed: <reason>):"
                               << list;
    EXPECT_GT(marked, 50) << "the walk reads the whole of src/";
}

TEST(NumberFields, TheWalkFindsEveryRoad) {
    // Each way a number was once read by hand is still recognised, and a
    // marker without its reason, or a plain comment, says nothing.
    for (const char* road :
         {"const double d = t.toDouble(&ok);", "x = QLocale().toInt(s);", "v = std::stod(s);", "n = strtol(p, &e, 10);",
          "n = atoi(p);", "std::from_chars(b, e, v);", "e->setValidator(new QRegularExpressionValidator(re, e));",
          "t.replace(',', '.');", "std::replace(t.begin(), t.end(), ',', '.');",
          "static const QRegularExpression motif(QStringLiteral(\"^\\\\d+\\\\.?\\\\d{0,2}\"));",
          "auto* s = new QDoubleSpinBox;", "return parseDouble(t);"})
        EXPECT_TRUE(parsesANumber(road)) << road;
    for (const char* plain : {"label->setText(QString::number(v));", "#include <QIntValidator>", "const auto s = v.toString();"})
        EXPECT_FALSE(parsesANumber(plain)) << plain;
    EXPECT_TRUE(std::regex_search(std::string("    // not typed: a stored colour"), notTypedMarker()));
    EXPECT_FALSE(std::regex_search(std::string("    // not typed:"), notTypedMarker()));
}

TEST(NumberFields, EveryAmountOrQuantityFieldIsTheKit) {
    // A plain line edit named for a number: by its variable or its object name.
    const std::regex plainEdit(R"((\w+)\s*=\s*new\s+QLineEdit\b)");
    const std::regex numberWord(
        R"(montant|prix|price|quantit|qty|qte|taux|remise|salaire|solde|fond|cout|budget|duree|poids|tarif|seuil|capacit|pourcent|acompte|verse|amount|cash|valeur|tva|delai|nombre)",
        std::regex::icase);
    std::vector<std::string> found;
    int kitFields = 0;
    for (const auto& [path, text] : productionSources()) {
        std::istringstream lines(text);
        std::vector<std::string> all;
        for (std::string l; std::getline(lines, l);) all.push_back(l);
        for (std::size_t i = 0; i < all.size(); ++i) {
            if (all[i].find("new NumberField") != std::string::npos) ++kitFields;
            std::smatch m;
            if (!std::regex_search(all[i], m, plainEdit)) continue;
            const std::string var = m[1];
            std::string named = var;
            // The object name given on the next lines names the field too.
            for (std::size_t j = i; j < std::min(all.size(), i + 4); ++j)
                if (const auto at = all[j].find(var + "->setObjectName("); at != std::string::npos) named += " " + all[j];
            if (std::regex_search(named, numberWord)) found.push_back(path + ":" + std::to_string(i + 1) + ": " + all[i]);
        }
    }
    std::string list;
    for (const auto& f : found) list += "\n  " + f;
    EXPECT_TRUE(found.empty()) << "amount or quantity fields that are not NumberField:" << list;
    EXPECT_GT(kitFields, 30) << "the walk found the kit's fields";
}

}  // namespace
}  // namespace tavrin::testing
