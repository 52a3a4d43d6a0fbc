/*
 * Drives the set-menu selector in two ways: through a live dialog, reached by row index and widget
 * object name, and through FormuleSelection alone. The fixture owns the article and variant
 * vectors that the dialog only refers to, and open() fills them before it builds the dialog. Rows
 * shift with the filter, so tests look them up by title just before using them. The picture test
 * builds its own dialog, because it has to wait for the worker threads before it looks at the
 * painted pixels.
 */
#include "features/catalogue/screens/formule_article_selector.h"

#include <QCoreApplication>
#include <QImage>
#include <QListView>
#include <QTemporaryDir>
#include <QThreadPool>

#include "features/catalogue/screens/formule_screens_test_fixture.h"

namespace tavrin::formules_testing {

namespace {

// The dialogs made here are locals of a test body, so they are gone before the fixture members
// they refer to.
class FormuleSelectorTest : public FormuleScreensTest {
protected:
    std::unique_ptr<FormuleArticleSelectorDialog> open(std::vector<std::string> existing = {}) {
        // a1 and a2 have no variants and give plain rows. Soda and Frites have active ones and
        // give a header with its group, and Glace tests the inactive case.
        articles = {article("a1", "Burger"), article("a2", "Livraison", TypeArticle::service),
                                      article("a3", "Soda"), article("a4", "Glace"), article("a5", "Frites")};
        // Variants in list order v3, v1, v2 for Soda; Glace only inactive ones.
        vars = {variante("a3", "v3", "Zeste"), variante("a3", "v1", "Cola"), variante("a3", "v2", "Orange"),
                variante("a4", "v9", "Vanille", false), variante("a5", "v5", "Grandes")};
        // articles and vars must not be reassigned while a dialog from here is alive. existing
        // ends with this call, which works because the model keeps its own flag per article.
        auto d = std::make_unique<FormuleArticleSelectorDialog>(articles, existing, vars);
        d->show();
        return d;
    }
    // First row from `from` on with exactly this title, or -1. Titles can repeat: "Sans variante
    // spécifique" stands once under each header. Callers use the result as an index unchecked, so
    // the title must pass the current filter.
    static int rowOf(FormuleArticleSelectorDialog& d, const QString& title, int from = 0) {
        for (int r = from; r < d.model()->rowCount(); ++r)
            if (d.model()->index(r).data().toString() == title) return r;
        return -1;
    }
    static QStringList rows(FormuleArticleSelectorDialog& d) {
        QStringList out;
        for (int r = 0; r < d.model()->rowCount(); ++r) out << d.model()->index(r).data().toString();
        return out;
    }
    static QString label(QWidget* d, const char* name) { return d->findChild<QAbstractButton*>(name)->text(); }
    std::vector<Article> articles;
    std::vector<ArticleVariante> vars;
};

TEST_F(FormuleSelectorTest, RowsOfferOnlyArticlesNotYetInTheSetMenuAndTheirActiveVariants) {
    auto d = open({"a1"});
    // Burger is missing because a1 is already in the set menu. Soda's variants follow the vector
    // (Zeste, Cola, Orange), not the alphabet, after the row without a specific variant.
    EXPECT_EQ(rows(*d), (QStringList{"Livraison", "Soda", q("Sans variante spécifique"), "Zeste", "Cola", "Orange", "Glace",
                                     "Frites", q("Sans variante spécifique"), "Grandes"}));
    using K = FormuleSelectorModel::Kind;
    EXPECT_EQ(d->model()->row(rowOf(*d, "Glace")).kind, K::plain) << "only inactive variants: a plain row";
    EXPECT_EQ(d->model()->row(rowOf(*d, "Soda")).kind, K::header);
    // An invalid QVariant means the row has no check state at all, which differs from
    // Qt::Unchecked.
    EXPECT_EQ(d->model()->index(rowOf(*d, "Soda")).data(Qt::CheckStateRole), QVariant()) << "a header cannot be ticked";

    // Name or code, anywhere, in any case; the article already there never comes back.
    d->setSearch("ca");
    EXPECT_EQ(rows(*d), (QStringList{"Livraison", "Soda", q("Sans variante spécifique"), "Zeste", "Cola", "Orange", "Glace",
                                     "Frites", q("Sans variante spécifique"), "Grandes"}))
        << "every code holds C";
    d->setSearch("burg");
    // "burg" matches Burger alone, and Burger is excluded through existing, so the list is empty
    // and the label takes its place.
    EXPECT_TRUE(rows(*d).isEmpty());
    EXPECT_TRUE(d->findChild<QLabel*>("emptyLabel")->isVisibleTo(d.get()));
    d->setSearch("ODA");
    EXPECT_EQ(rows(*d).first(), "Soda");
}

TEST_F(FormuleSelectorTest, TheCountTheButtonAndTheResultFollowTheTicks) {
    auto d = open();
    EXPECT_EQ(label(d.get(), "confirmButton"), q("Sélectionner"));
    EXPECT_FALSE(d->findChild<QPushButton*>("confirmButton")->isEnabled());
    EXPECT_FALSE(d->findChild<QLabel*>("selectionBadge")->isVisibleTo(d.get()));

    d->toggleRow(rowOf(*d, "Burger"));
    EXPECT_EQ(d->findChild<QLabel*>("selectionBadge")->text(), "1 ligne");
    // Two variants, then "Sans variante spécifique": one selection for Soda.
    const int soda = rowOf(*d, "Soda");
    d->toggleRow(rowOf(*d, "Orange"));
    d->toggleRow(rowOf(*d, "Zeste"));
    EXPECT_EQ(d->model()->index(soda).data(FormuleSelectorModel::BadgeRole).toString(), q("2 sél."));
    EXPECT_EQ(d->findChild<QLabel*>("selectionBadge")->text(), "3 lignes");
    EXPECT_EQ(label(d.get(), "confirmButton"), "Ajouter (3)");
    // The row right after the header, reached by offset because Frites has a row with the same
    // title. Ticking it drops Orange and Zeste: Soda goes from 2 to 1 and the total from 3 to 2.
    d->toggleRow(soda + 1);
    EXPECT_EQ(d->model()->index(soda).data(FormuleSelectorModel::BadgeRole).toString(), q("1 sél."));
    const int orange = rowOf(*d, "Orange");
    EXPECT_TRUE(d->model()->index(orange).data(FormuleSelectorModel::GreyRole).toBool());
    EXPECT_EQ(d->model()->index(orange).data(Qt::CheckStateRole).toInt(), Qt::Unchecked);
    d->toggleRow(orange);
    EXPECT_EQ(d->totalSelections(), 2) << "a greyed variant cannot be ticked";

    // Frites: variants ticked out of list order; then Burger hidden by the search.
    d->toggleRow(rowOf(*d, "Grandes"));
    // Only the Frites group still shows, yet the total counts Burger and Soda too: ticks live in
    // the selection, not in the rows.
    d->setSearch("fri");
    EXPECT_EQ(d->totalSelections(), 3);
    d->findChild<QPushButton*>("confirmButton")->click();
    const auto& r = d->result();
    ASSERT_EQ(r.size(), 3u);
    EXPECT_EQ(r[0].article.id, "a1");
    EXPECT_TRUE(r[0].variantes.empty());
    EXPECT_EQ(r[1].article.id, "a3");
    EXPECT_TRUE(r[1].variantes.empty()) << "taken without a specific variant";
    EXPECT_EQ(r[2].article.id, "a5");
    ASSERT_EQ(r[2].variantes.size(), 1u);
}

TEST_F(FormuleSelectorTest, VariantsComeBackInTheOrderOfTheVariantList) {
    FormuleSelection s;
    // After these five calls v1 has been ticked, unticked and ticked again, so the order of
    // ticking is v2, v3, v1. The expected v3, v1, v2 can only come from vars.
    s.toggleVariante("a3", "v2");
    s.toggleVariante("a3", "v1");
    s.toggleVariante("a3", "v3");
    s.toggleVariante("a3", "v1");
    s.toggleVariante("a3", "v1");
    const std::vector<Article> articles{article("a3", "Soda")};
    const std::vector<ArticleVariante> vars{variante("a3", "v3", "Zeste"), variante("a3", "v1", "Cola"),
                                            variante("a3", "v2", "Orange")};
    const auto r = s.result(articles, vars);
    ASSERT_EQ(r.size(), 1u);
    std::vector<std::string> ids;
    for (const auto& v : r[0].variantes) ids.push_back(v.varianteId);
    EXPECT_EQ(ids, (std::vector<std::string>{"v3", "v1", "v2"}));
}

TEST_F(FormuleSelectorTest, Screenshot) {
    // Writes a picture to look at and checks nothing, so it runs only on request.
    if (qEnvironmentVariableIsEmpty("TAVRIN_SCREENSHOT_DIR")) GTEST_SKIP() << "TAVRIN_SCREENSHOT_DIR not set";
    auto d = open();
    d->toggleRow(rowOf(*d, "Burger"));
    d->toggleRow(rowOf(*d, "Cola"));
    snap(d.get(), "formule_selector");
}

// An article with a picture shows it in its row's tile; one whose picture
// cannot be read, or none, keeps the type tile.
TEST_F(FormuleSelectorTest, ARowShowsItsArticlesPictureElseItsTypeTile) {
    // Declared before the dialog so that the folder is removed after it.
    QTemporaryDir dossier;
    const QString rouge = dossier.filePath("burger.png");
    // RGB32 has no alpha and PNG loses nothing, so the colour can be compared exactly after the
    // round trip.
    QImage image(40, 40, QImage::Format_RGB32);
    image.fill(QColor(220, 20, 20));
    ASSERT_TRUE(image.save(rouge));
    articles = {article("a1", "Burger"), article("a3", "Soda"), article("a5", "Frites")};
    articles[0].image = rouge.toStdString();
    articles[1].image = dossier.filePath("absente.png").toStdString();
    vars = {};
    FormuleArticleSelectorDialog d(articles, {}, vars);
    d.resize(500, 400);
    d.show();
    // The first pass handles the show and its events, waitForDone() lets the pool finish, and the
    // second pass delivers what the workers queued for this thread.
    QCoreApplication::processEvents();
    QThreadPool::globalInstance()->waitForDone();
    QCoreApplication::processEvents();
    // ASSERT rather than EXPECT, as the next line dereferences the pointer.
    ASSERT_TRUE(d.picture(rouge));
    EXPECT_EQ(d.picture(rouge)->pixelColor(5, 5), QColor(220, 20, 20));
    EXPECT_FALSE(d.picture(QString::fromStdString(*articles[1].image))) << "an unreadable picture: the tile stays";
    // Painted: the first row's tile is the picture's red; the others are not.
    QCoreApplication::processEvents();
    const QImage vue = d.view()->viewport()->grab().toImage();
    const auto centreTuile = [&](int rang) {
        const QRect r = d.view()->visualRect(d.model()->index(rang));
        // Samples 30 pixels from the row's left edge, halfway down; visualRect() and the grabbed
        // image share the viewport's coordinates.
        return vue.pixelColor(r.left() + 12 + 18, r.top() + r.height() / 2);
    };
    EXPECT_EQ(centreTuile(rowOf(d, "Burger")), QColor(220, 20, 20));
    // Soda names a file that does not exist and Frites has no image, so both must differ from the
    // red without fixing the tile's own colour.
    EXPECT_NE(centreTuile(rowOf(d, "Soda")), QColor(220, 20, 20));
    EXPECT_NE(centreTuile(rowOf(d, "Frites")), QColor(220, 20, 20));
}

}  // namespace

}  // namespace tavrin::formules_testing
