/*
 * Saves a small PNG in an image store under a temporary directory, points the shared document
 * settings and picture lookups at it, then generates three PDFs and looks for a picture of that
 * size in each. The shared values are replaced before the PDFs are generated, because the services
 * read them at that moment, and are put back when the test ends.
 */
#include <gtest/gtest.h>

#include <QBuffer>
#include <QImage>

#include "core/services/image_sync_service.h"
#include "features/clients/services/tiers_payant_echeances_pdf_service.h"
#include "features/ventes/services/document_settings.h"
#include "features/ventes/services/journal_caisse_pdf_service.h"
#include "features/ventes/services/pass_entree_pdf_service.h"
#include "pdf_read_back.h"
#include "platform/preferences.h"
#include <algorithm>
#include "temp_dir.h"

namespace tavrin::ventes {
namespace {

// The settings keep the logo by its name in the picture store (that is what
// the company section saves): the cash journal, the entry pass and the
// payer's statement print it, as the ticket and the invoices do.
TEST(DocumentsManagedLogo, TheStoredLogoHeadsTheJournalThePassAndThePayersStatement) {
    testing::TempDir dir;
    Preferences prefs{dir.file("preferences.json")};
    ImageSyncService images({.preferences = &prefs, .documentsDirectory = dir.path() / "docs"});
    // The check recognises the logo by its size alone, so these two numbers must match the ones
    // searched for below.
    QImage picture(40, 20, QImage::Format_RGB32);
    picture.fill(Qt::darkGreen);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    ASSERT_TRUE(picture.save(&buffer, "PNG"));
    // The length is passed explicitly because PNG data contains zero bytes, at which a plain C
    // string would stop.
    const std::string nom = images.saveImage(std::string(png.constData(), static_cast<std::size_t>(png.size())), "logos",
                                             "logo_entreprise_test");
    ASSERT_TRUE(ImageSyncService::isManagedFilename(nom)) << nom;

    // The member initialiser saves the current lookups, so this object must exist before the
    // setters below run. It is declared after the store and destroyed before it, so the shared
    // lookups no longer hold a reference to the store when that goes away. The settings source is
    // reset to none, not to an earlier one.
    struct Restore {
        pdf::ManagedImages before = documentManagedImages();
        ~Restore() {
            setDocumentManagedImages(before);
            setDocumentSettingsSource({});
        }
    } restore;
    pdf::ManagedImages managed;
    managed.isManagedFilename = [](const std::string& s) { return ImageSyncService::isManagedFilename(s); };
    managed.isWebUrl = [](const std::string& s) { return ImageSyncService::isWebUrl(s); };
    // Uses the test's own store, captured by reference, where the default lookups go to the
    // application's instance.
    managed.resolveImage = [&images](const std::string& name, const std::string& category) -> std::optional<std::string> {
        const auto p = images.resolveImage(category, name);
        return p ? std::optional(p->string()) : std::nullopt;
    };
    setDocumentManagedImages(managed);
    setDocumentSettingsSource([nom] {
        auto g = parametres::ParametresGeneraux::defaut();
        g.identite.raisonSociale = "Bar du Port";
        g.identite.logoPath = nom;
        return std::optional(g);
    });

    Vente v{.id = "v1", .reference = "VT26000001-PC0", .createdAt = DateTime::local(2026, 12, 14, 20, 0, 0)};
    SessionCaisse s{.id = "s1", .reference = "POS-1", .dateOuverture = DateTime::local(2026, 12, 14, 8), .caissierNom = "Awa"};
    clients::TiersPayant tp{.id = "tp1", .nom = "Mutuelle", .couvertureDefaut = 1};
    const std::pair<const char*, std::string> documents[] = {
        {"journal", JournalCaissePdfService::instance().genererJournal(std::nullopt, std::nullopt, std::nullopt, s, {})},
        {"pass", PassEntreePdfService::instance().genererPass(v, {{"Concert", 1, 5000}})},
        {"relevé", clients::TiersPayantEcheancesPdfService().generate({}, {}, tp, {})},
    };
    for (const auto& [name, bytes] : documents) {
        const auto sizes = testing::pdfImageSizes(bytes);
        EXPECT_NE(std::find(sizes.begin(), sizes.end(), testing::PdfImageSize{40, 20}), sizes.end()) << name;
    }
    // Waits while the store, its preferences and the temporary directory still exist.
    images.waitForUploads();
}

}  // namespace
}  // namespace tavrin::ventes
