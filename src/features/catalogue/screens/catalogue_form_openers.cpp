/*
 * Connects the catalogue's screens to one another by registering lambdas as static factories and
 * openers on CatalogueScreen and ArticleFormScreen. The two factories just build a widget and hand
 * it over, while the two form openers run a form to its end and return its outcome. The links are
 * held statically, so they must be installed before a screen tries to use them.
 */
#include "features/catalogue/screens/catalogue_form_openers.h"

#include <QEventLoop>

#include "features/catalogue/screens/article_detail_screen.h"
#include "features/catalogue/screens/article_form_screen.h"
#include "features/catalogue/screens/catalogue_screen.h"
#include "features/catalogue/screens/formules_screen.h"
#include "features/catalogue/screens/variante_form_screen.h"
#include "features/catalogue/widgets/categorie_form_dialog.h"

namespace tavrin::catalogue {

void installCatalogueFormOpeners() {
    // No parent is passed here or to FormulesScreen, so whoever receives the pointer has to take
    // ownership of the widget.
    CatalogueScreen::setArticleSheetFactory([](const Article& a) -> QWidget* { return new ArticleDetailScreen(a); });
    CatalogueScreen::setFormulesFactory([](bool arborescence) -> QWidget* { return new FormulesScreen(arborescence); });
    ArticleFormScreen::setVarianteFormOpener(
        [](QWidget* parent, const VarianteFormRequest& r) -> std::optional<ArticleVariante> {
            VarianteFormScreen form({.variante = r.variante,
                                     .articleVariante = r.articleVariante,
                                     .article = r.article,
                                     .prixAchatArticle = r.prixAchat,
                                     .prixVenteArticle = r.prixVente,
                                     .tvaArticle = r.tva,
                                     .typeArticle = r.typeArticle},
                                    {.ouvrirFicheArticle =
                                         [](QWidget* context, const Article& a) { openArticleDetail(context, a); }},
                                    parent);
            // The opener must return a value, so a local loop holds it here until the form emits
            // finished. The form lives on this stack frame, so its result is read before
            // returning.
            QEventLoop loop;
            QObject::connect(&form, &QDialog::finished, &loop, &QEventLoop::quit);
            form.ouvrir();
            loop.exec();
            if (form.result() != QDialog::Accepted) return std::nullopt;
            return form.resultat();
        });
    ArticleFormScreen::setCategorieFormOpener(
        [](QWidget* parent) { return CategorieFormDialog::run(parent).has_value(); });
}

}  // namespace tavrin::catalogue
