// The JSON readers of the records and settings documents: the first byte
// chooses the reader, the rest is the JSON text. A reader may refuse with a
// JsonReadError; findings are any other exception escaping it, a sanitizer
// report, a hang, or a record whose written form does not read back to the
// same text.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>
#include <string_view>

#include "features/catalogue/models/article.h"
#include "features/catalogue/models/article_variante.h"
#include "features/clients/models/client.h"
#include "features/crm/leads/models/lead.h"
#include "features/facturation/models/facture.h"
#include "features/parametres/models/parametres_commandes_rdv.h"
#include "features/parametres/models/parametres_generaux.h"
#include "features/parametres/models/parametres_impression.h"
#include "features/parametres/models/parametres_modules.h"
#include "features/parametres/models/parametres_pointage.h"
#include "features/parametres/models/parametres_ventes.h"
#include "features/personnel/models/personnel.h"
#include "features/stocks/models/mouvement_stock.h"
#include "features/users/models/user.h"
#include "features/ventes/models/commande.h"
#include "features/ventes/models/vente.h"
#include "platform/json.h"

namespace {

using tavrin::Json;

// Reads the document, writes it, and checks that the written text reads back
// to the same text. Returns quietly when the reader refuses the document.
template <class Record>
void recordFuzzRoundTrip(const char* name, const Json& doc) {
    std::string written;
    try {
        written = Record::fromJson(doc).toJson().dump();
    } catch (const tavrin::JsonReadError&) {
        return;
    }
    std::string rewritten;
    try {
        rewritten = Record::fromJson(Json::parse(written)).toJson().dump();
    } catch (const tavrin::JsonReadError& e) {
        std::fprintf(stderr, "records fuzz finding: %s refuses its own text (%s): %s\n", name,
                     e.what(), written.c_str());
        std::abort();
    }
    if (rewritten != written) {
        std::fprintf(stderr, "records fuzz finding: %s does not read back\n  %s\n  %s\n", name,
                     written.c_str(), rewritten.c_str());
        std::abort();
    }
}

struct RecordReader {
    const char* name;
    void (*run)(const char* name, const Json& doc);
};

// The order is the meaning of the first byte in the seed corpus: append only.
constexpr RecordReader kRecordReaders[] = {
    {"Vente", &recordFuzzRoundTrip<tavrin::ventes::Vente>},
    {"Commande", &recordFuzzRoundTrip<tavrin::ventes::Commande>},
    {"Facture", &recordFuzzRoundTrip<tavrin::facturation::Facture>},
    {"Article", &recordFuzzRoundTrip<tavrin::catalogue::Article>},
    {"ArticleVariante", &recordFuzzRoundTrip<tavrin::catalogue::ArticleVariante>},
    {"Client", &recordFuzzRoundTrip<tavrin::clients::Client>},
    {"Personnel", &recordFuzzRoundTrip<tavrin::personnel::Personnel>},
    {"MouvementStock", &recordFuzzRoundTrip<tavrin::stocks::MouvementStock>},
    {"Lead", &recordFuzzRoundTrip<tavrin::crm::Lead>},
    {"User", &recordFuzzRoundTrip<tavrin::users::User>},
    {"ParametresGeneraux", &recordFuzzRoundTrip<tavrin::parametres::ParametresGeneraux>},
    {"ParametresVentes", &recordFuzzRoundTrip<tavrin::parametres::ParametresVentes>},
    {"ParametresImpression", &recordFuzzRoundTrip<tavrin::parametres::ParametresImpression>},
    {"ParametresModules", &recordFuzzRoundTrip<tavrin::parametres::ParametresModules>},
    {"ParametresPointage", &recordFuzzRoundTrip<tavrin::parametres::ParametresPointage>},
    {"ParametresCommandesRDV", &recordFuzzRoundTrip<tavrin::parametres::ParametresCommandesRDV>},
};
constexpr std::size_t kRecordReaderCount = sizeof kRecordReaders / sizeof kRecordReaders[0];

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // Local dates go through a zone with summer time, as on the shops' machines.
    setenv("TZ", "Europe/Paris", 1);
    tzset();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const RecordReader& reader = kRecordReaders[data[0] % kRecordReaderCount];
    const std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);
    // Text that is no JSON never reaches a record reader.
    const Json doc = Json::parse(text.begin(), text.end(), nullptr, false);
    if (doc.is_discarded()) return 0;
    reader.run(reader.name, doc);
    return 0;
}
