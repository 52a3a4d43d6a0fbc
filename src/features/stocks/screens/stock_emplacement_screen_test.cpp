/*
 * Drives the location tree and its dialogs through their own widgets, then compares what the
 * screen shows with what the database holds. Tests seed warehouses, locations and rows through the
 * fixture, open a dialog, find its fields by object name and press its confirm button. Work
 * started by a press is waited for with settle() before stored rows are read, while refusals made
 * by the press itself are read at once. The screen keeps the rows of its last load, so data seeded
 * behind its back stays unseen until a reload, and several tests rely on that gap.
 */
#include "features/stocks/screens/stock_emplacement_screen.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QRadioButton>
#include <QTest>
#include <QTimer>

#include <set>
#include <utility>

#include "features/stocks/screens/entrepots_screens_test_fixture.h"

namespace tavrin::stocks::entrepots_testing {
namespace {

using Kind = EmplacementTreeLine::Kind;

// Seeds one warehouse and two articles, Riz (a1) and Huile (a2), but no screen: each test first
// adds its locations and rows, then calls open(), so that the first load already holds them.
class StockEmplacementScreenTest : public EntrepotsScreensTest {
protected:
    void SetUp() override {
        EntrepotsScreensTest::SetUp();
        entrepot("e1", "Dépôt", "ENT-001");
        service->addArticle(catalogue::Article{.id = "a1", .code = "RIZ", .nom = "Riz"});
        service->addArticle(catalogue::Article{.id = "a2", .code = "HUI", .nom = "Huile"});
    }
    // Returns once the first load has settled. Rows written through the service after this call
    // are not in the tree until loadDataForEntrepot() runs or the screen reloads after a write of
    // its own.
    std::unique_ptr<StockEmplacementScreen> open(std::optional<std::string> id = "e1") {
        auto s = std::make_unique<StockEmplacementScreen>(std::move(id), treeServices());
        s->resize(900, 600);
        s->show();
        settle();
        return s;
    }
    // Flattens the drawn lines into text so that a whole tree can be compared at once. Depth gives
    // two spaces per level: a low row of 2.5 at depth 2 reads "    Riz x 2,5 !", and the button
    // that adds an article reads "    +". A location without a total shows its name alone, with no
    // trailing space.
    static QStringList shown(const StockEmplacementScreen& s) {
        QStringList out;
        for (const auto& l : s.lines()) {
            const QString pad(l.depth * 2, ' ');
            if (l.kind == Kind::emplacement)
                out << pad + QString::fromStdString(l.emplacement.nom) + (l.total.isEmpty() ? "" : " " + l.total);
            else if (l.kind == Kind::row)
                out << pad + l.label + " " + quantiteTag(l.row.quantite) + (l.alert ? " !" : "");
            else
                out << pad + "+";
        }
        return out;
    }
    // Carries the full quantity of the row, as a drag of that row would; the drop dialog takes it
    // as its starting value and as its upper limit.
    StockDragData payloadOf(const StockEmplacement& r) {
        return {.articleId = r.articleId, .varianteId = r.varianteId, .sourceEmplacementId = r.emplacementId,
                .quantite = r.quantite};
    }
};

TEST_F(StockEmplacementScreenTest, NoActiveWarehouseAndInactiveIdFallBack) {
    Entrepot e = *storedEntrepot("e1");
    e.actif = false;
    service->updateEntrepot(e);
    {
        // The default point of sale is made when missing: it is the one shown.
        auto s = open("e1");
        ASSERT_TRUE(s->selectedEntrepot());
        EXPECT_EQ(s->selectedEntrepot()->code, "PDV-001");
    }
    // The first screen left an active default point of sale behind, so it has to be switched off
    // along with the others. Once it exists, even inactive, no new one is made, and the screen has
    // nothing left to select.
    for (const auto& w : service->getEntrepots()) {
        Entrepot x = w;
        x.actif = false;
        service->updateEntrepot(x);
    }
    auto s = open("e1");
    EXPECT_FALSE(s->findChild<QWidget*>("searchController")->isVisible());
    EXPECT_EQ(textOf<QLabel>(s.get(), "emptyTitle"), "Aucun point de vente actif.");
}

TEST_F(StockEmplacementScreenTest, TreeTotalsAlertsSearchAndLabels) {
    lieu("A", "e1", "Allée A");
    lieu("B", "e1", "Allée B");
    lieu("A1", "e1", "Bac 1", "A");
    lieu("A2", "e1", "Bac 2", "A");
    lieu("A3", "e1", "Bac 3", "A", false);  // inactive: still counted in its parent's total
    // The rows sit on each side of the alert limit for a threshold of 5: 2.5 is below and alerts,
    // 5 is equal and alerts too (the limit is inclusive), and 5.5 does not. A row without a
    // threshold, such as the 1.4 of Huile, does not alert.
    ligne("a1", "A1", 2.5, 5);
    ligne("a2", "A1", 1.4);
    ligne("a1", "A2", 5, 5);
    ligne("a2", "A2", 5.5, 5);
    ligne("a1", "A3", 2);
    service->addArticleVariante(catalogue::ArticleVariante{.id = "v1", .articleId = "a1"});
    ligne("a1", "B", 12, std::nullopt, "v1");
    ligne("inconnu", "B", 4);  // an article that does not exist is not drawn
    // Rice is sold by the kilogram: a branch's total never adds it to pieces.
    auto riz = *service->getArticleById("a1");
    riz.unite = "kg";
    service->updateArticle(riz);
    auto s = open();
    // Only the roots at first, closed; the default location of the warehouse is one of them.
    const QString dot = QString::fromUtf8(" · ");
    // Allée A sums its whole branch by unit: 2.5 + 5 + 2 = 9.5 kg of rice, the 2 coming from the
    // inactive Bac 3, and 1.4 + 5.5 = 6.9 pieces of oil. In Allée B the variant counts in its
    // article's unit, and the row of the unknown article still adds its 4 as pieces although it
    // gets no line.
    const QString a = "Allée A 9,5 kg" + dot + "6,9 pcs", b = "Allée B 12 kg" + dot + "4 pcs";
    const QString bac1 = "  Bac 1 2,5 kg" + dot + "1,4 pcs", bac2 = "  Bac 2 5 kg" + dot + "5,5 pcs";
    EXPECT_EQ(shown(*s), (QStringList{a, b, "EMP 1"}));
    s->toggle("A");
    s->toggle("A1");
    s->toggle("A2");
    // The add button follows the rows of an open location without children; Allée A, which has
    // children, shows none. Bac 3 is missing because it is inactive, even though its stock is in
    // the total above.
    EXPECT_EQ(shown(*s), (QStringList{a, bac1, "    Riz x 2,5 !", "    Huile x 1,4", "    +", bac2, "    Riz x 5 !",
                                      "    Huile x 5,5", "    +", b, "EMP 1"}));
    s->toggle("B");
    EXPECT_TRUE(shown(*s).contains(QString::fromUtf8("  Riz — v1 x 12")));

    // The search ignores the surrounding spaces and the case. It drops the rice rows, the add
    // buttons and the branches without a match, yet the totals keep counting the whole branch, so
    // Allée A still reads 9,5 kg.
    s->findChild<QLineEdit*>("searchController")->setText("  HUI ");
    EXPECT_EQ(shown(*s), (QStringList{a, bac1, "    Huile x 1,4", bac2, "    Huile x 5,5"}));
    s->findChild<QLineEdit*>("searchController")->setText("riz");
    EXPECT_TRUE(shown(*s).contains(QString::fromUtf8("  Riz — v1 x 12")));  // a nameless variant matches by its article
    s->findChild<QLineEdit*>("searchController")->setText("zzz");
    EXPECT_EQ(textOf<QLabel>(s.get(), "emptyTitle"), QString::fromUtf8("Aucun emplacement dans cet entrepôt."));
    s->findChild<QLineEdit*>("searchController")->clear();
    EXPECT_EQ(s->expandedIds(), (std::set<std::string>{"A", "A1", "A2", "B"}));  // chosen opens come back
}

TEST_F(StockEmplacementScreenTest, DragOverRefusesOwnAndParentsAndOpensAClosedParent) {
    lieu("A", "e1", "Allée A");
    lieu("A1", "e1", "Bac 1", "A");
    lieu("B", "e1", "Allée B");
    const auto r = ligne("a1", "B", 10);
    auto s = open();
    s->toggle("B");
    EXPECT_FALSE(s->dragOver("B", payloadOf(r)));  // its own location
    // Refusing the drop and opening the location are separate: a closed parent answers false but
    // is remembered as hovered and starts the timer, so that the user can go on to one of its
    // children.
    EXPECT_FALSE(s->dragOver("A", payloadOf(r)));  // shows children
    EXPECT_EQ(s->dragHoverId(), "A");
    ASSERT_TRUE(s->hoverExpandTimer()->isActive());
    EXPECT_EQ(s->hoverExpandTimer()->interval(), 600);
    // Called directly so that the test does not wait 600 ms. Once A is open, its child A1 can be
    // hovered and accepts the row.
    s->hoverExpandElapsed();  // as the timer does when it fires
    EXPECT_TRUE(s->expandedIds().count("A"));
    EXPECT_TRUE(s->dragOver("A1", payloadOf(r)));
    s->onStockDropped(payloadOf(r), "A1");
    EXPECT_FALSE(s->dragHoverId());
    QDialog* d = lastDialog("dropTransferDialog");
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->findChild<QLineEdit*>("quantite")->text(), "10");
    d->findChild<QLineEdit*>("quantite")->setText("11");  // above the dragged quantity: nothing happens
    d->findChild<QPushButton*>("confirmButton")->click();
    settle();
    EXPECT_TRUE(d->isVisible());
    EXPECT_EQ(stored(r.id)->quantite, 10);
    // A quantity within the dragged 10 goes through: 10 - 4 leaves 6 in B, and the new row in A1
    // holds 4.
    d->findChild<QLineEdit*>("quantite")->setText("4");
    d->findChild<QPushButton*>("confirmButton")->click();
    settle();
    EXPECT_FALSE(d && d->isVisible());
    EXPECT_EQ(stored(r.id)->quantite, 6);
    EXPECT_EQ(stored(StockEmplacement::buildId("a1", "A1"))->quantite, 4);
    EXPECT_EQ(messageText(s.get()), QString::fromUtf8("4 × Riz → Bac 1"));

    // The payload travels as the drag's MIME data.
    std::unique_ptr<QMimeData> mime(payloadOf(r).toMime());
    // r is the copy taken when the row was seeded, so the payload still says 10 although the
    // stored row is down to 6. The round trip has to give back the source and quantity it was
    // built with.
    const auto back = StockDragData::fromMime(mime.get());
    ASSERT_TRUE(back);
    EXPECT_EQ(back->sourceEmplacementId, "B");
    EXPECT_EQ(back->quantite, 10);
}

TEST_F(StockEmplacementScreenTest, ClicksOnTheTreeOpenLocationsAndRowActions) {
    lieu("A", "e1", "Allée A");
    lieu("B", "e1", "Allée B");
    ligne("a1", "A", 4);
    auto s = open();
    auto* view = s->treeView();
    auto click = [&](int row, EmplacementTreeView::Hit hit) {
        // Mouse events of a scrolling view go to its viewport, and the hit rectangles are used in
        // that widget's coordinates. Aiming at the centre keeps the click off the borders shared
        // with a neighbouring hit area.
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->hitRect(row, hit).center());
    };
    click(view->treeModel()->rowOf("A"), EmplacementTreeView::Hit::line);
    EXPECT_TRUE(s->expandedIds().count("A"));
    ASSERT_EQ(s->lines()[1].kind, Kind::row);
    EXPECT_EQ(EmplacementTreeView::tooltipOf(EmplacementTreeView::Hit::transfer),
              QString::fromUtf8("Transférer vers un autre emplacement"));
    click(1, EmplacementTreeView::Hit::transfer);
    ASSERT_NE(lastDialog("transferDialog"), nullptr);
    lastDialog("transferDialog")->close();
    // The row number is looked up again because opening A shifted the lines: its stock row and add
    // button now stand between A and B, which moves B from row 1 to row 3.
    click(view->treeModel()->rowOf("B"), EmplacementTreeView::Hit::edit);
    ASSERT_NE(lastDialog("editEmplacementDialog"), nullptr);
    EXPECT_EQ(textOf<QLabel>(lastDialog("editEmplacementDialog"), "subtitle"), QString::fromUtf8("Allée B"));
}

TEST_F(StockEmplacementScreenTest, TransfersAreOneWriteOnFreshRows) {
    lieu("A", "e1", "Allée A");
    lieu("B", "e1", "Allée B");
    lieu("C", "e1", "Allée C");
    const auto src = ligne("a1", "A", 10, 3);
    ligne("a1", "B", 1, 8);
    auto s = open();
    s->toggle("A");
    // Takes the row as the caller holds it, possibly out of date, since the dialog starts from
    // that copy. The dialog is returned so that the caller can check whether it stayed open and
    // what it says.
    auto transfer = [&](const StockEmplacement& row, const char* dest, const QString& q) {
        s->showTransferDialog(row);
        QDialog* d = lastDialog("transferDialog");
        auto* combo = d->findChild<QComboBox*>("destination");
        combo->setCurrentIndex(combo->findText(dest));
        d->findChild<QLineEdit*>("quantite")->setText(q);
        d->findChild<QPushButton*>("confirmButton")->click();
        settle();
        return d;
    };
    // An existing destination is raised and keeps its threshold.
    transfer(src, "Allée B", "3");
    // 3 of 10 leave 7 at the source and raise B from 1 to 4. B keeps its own threshold of 8; the
    // source's 3 is not copied over it.
    EXPECT_EQ(stored(src.id)->quantite, 7);
    EXPECT_EQ(stored(StockEmplacement::buildId("a1", "B"))->quantite, 4);
    EXPECT_EQ(stored(StockEmplacement::buildId("a1", "B"))->seuilAlerte, 8);
    // A sale made elsewhere since the last reload is kept: the source is read where the write runs.
    StockEmplacement sold = *stored(src.id);
    sold.quantite = 5;
    // Written through the service, so the screen is not told: the store now holds 5 while the tree
    // still shows 7.
    service->addStockEmplacement(sold);
    StockEmplacement stale = s->stocksByEmplacement().at("A").front();
    EXPECT_EQ(stale.quantite, 7);
    // 6 fits the 7 on screen but not the 5 in the store. The refusal therefore shows that the
    // limit comes from the stored row, and that nothing is taken when it is exceeded.
    QDialog* d = transfer(stale, "Allée C", "6");
    EXPECT_TRUE(d->isVisible());
    EXPECT_EQ(messageText(d), QString::fromUtf8("Quantité invalide"));
    EXPECT_EQ(stored(src.id)->quantite, 5);
    d->close();
    settle();
    // The whole row: the source goes, a created destination takes its threshold.
    transfer(s->stocksByEmplacement().at("A").front(), "Allée C", "5");
    // Moving the last 5 deletes the source row instead of leaving it at 0. C had no row for this
    // article, so one is created and inherits the threshold of 3.
    EXPECT_FALSE(stored(src.id));
    EXPECT_EQ(stored(StockEmplacement::buildId("a1", "C"))->quantite, 5);
    EXPECT_EQ(stored(StockEmplacement::buildId("a1", "C"))->seuilAlerte, 3);

    // 2,5 is offered as it is; above the row, nothing or a text that does
    // not read is refused.
    const auto half = ligne("a2", "B", 2.5);
    // The row was added after open(), so the screen has to reload before the dialog is opened on
    // it.
    s->loadDataForEntrepot();
    settle();
    s->showTransferDialog(half);
    d = lastDialog("transferDialog");
    EXPECT_EQ(d->findChild<QLineEdit*>("quantite")->text(), "2,5");
    // Both texts read as numbers but fall outside the allowed range: 3 is more than the 2.5 held,
    // and 0 moves nothing. A destination is chosen in each pass so that only the quantity can
    // cause the refusal.
    for (const QString& q : {QString("3"), QString("0")}) {
        d->findChild<QLineEdit*>("quantite")->setText(q);
        auto* combo = d->findChild<QComboBox*>("destination");
        combo->setCurrentIndex(1);
        d->findChild<QPushButton*>("confirmButton")->click();
        EXPECT_EQ(messageText(d), QString::fromUtf8("Quantité invalide")) << q.toStdString();
    }
    d->findChild<QLineEdit*>("quantite")->setText("-1");
    d->findChild<QPushButton*>("confirmButton")->click();
    EXPECT_FALSE(d->findChild<QLineEdit*>("quantite")->toolTip().isEmpty()) << "the field says why";
    EXPECT_EQ(stored(half.id)->quantite, 2.5);
}

TEST_F(StockEmplacementScreenTest, AddDialogOffersAndStoresRows) {
    lieu("A", "e1", "Allée A");
    service->addArticle(catalogue::Article{.id = "a3", .code = "OFF", .nom = "Ancien", .actif = false});
    ligne("a2", "A", 1);
    // Three articles exist but only two are offered, the inactive one being left out even when
    // nothing is placed yet.
    EXPECT_EQ(articlesOfferts(service->getArticles(), {}, {}).size(), 2u);
    auto s = open();
    s->toggle("A");
    const auto add = std::find_if(s->lines().begin(), s->lines().end(),
                                  [](const EmplacementTreeLine& l) { return l.kind == Kind::addButton; });
    ASSERT_NE(add, s->lines().end());
    // Copied out of the line because the screen rebuilds its lines when it reloads after a write,
    // which would leave the iterator pointing at nothing valid.
    const Emplacement allee = add->emplacement;
    EXPECT_EQ(allee.id, "A");
    s->showAddArticleDialog(allee);
    QDialog* d = lastDialog("addArticleDialog");
    ASSERT_NE(d, nullptr);
    auto* article = d->findChild<QComboBox*>("article");
    EXPECT_EQ(article->count(), 2);  // blank, Riz (Huile is placed, Ancien inactive)
    d->findChild<QPushButton*>("confirmButton")->click();  // nothing chosen: nothing happens
    settle();
    EXPECT_TRUE(d->isVisible());
    article->setCurrentIndex(1);
    d->findChild<QLineEdit*>("quantite")->setText("abc");
    d->findChild<QPushButton*>("confirmButton")->click();
    settle();
    EXPECT_FALSE(stored(StockEmplacement::buildId("a1", "A"))) << "a quantity that does not read stores nothing";
    EXPECT_TRUE(d->isVisible());
    d->findChild<QLineEdit*>("quantite")->setText("12,5");
    d->findChild<QPushButton*>("confirmButton")->click();
    settle();
    const auto row = stored(StockEmplacement::buildId("a1", "A"));
    ASSERT_TRUE(row);
    EXPECT_EQ(row->quantite, 12.5);
    // The threshold field was left empty, which is stored as no threshold at all and not as a
    // threshold of 0.
    EXPECT_EQ(row->seuilAlerte, std::nullopt);
    EXPECT_EQ(messageText(s.get()), QString::fromUtf8("Riz ajouté dans Allée A"));

    // Riz has now joined Huile in the location and Ancien is inactive, so no article is left and
    // the dialog shows a label saying so.
    s->showAddArticleDialog(allee);
    EXPECT_NE(lastDialog("addArticleDialog")->findChild<QLabel*>("aucunArticle"), nullptr);

    // Removal names the article and drops the row.
    s->showRemoveArticleDialog(*row);
    d = lastDialog("removeArticleDialog");
    EXPECT_TRUE(textOf<QLabel>(d, "message").startsWith(QString::fromUtf8("Retirer \"Riz\" de l'emplacement \"Allée A\"")));
    d->findChild<QPushButton*>("confirmButton")->click();
    settle();
    EXPECT_FALSE(stored(row->id));
    EXPECT_EQ(messageText(s.get()), QString::fromUtf8("Riz retiré de Allée A"));
}

// Needs no screen or database: articlesOfferts works only from the articles, the variants and the
// rows already placed that it is given.
TEST(StockEmplacementOffers, VariantRules) {
    using catalogue::Article;
    using catalogue::ArticleVariante;
    // One variant draws on its article's stock and the other keeps its own. That flag decides
    // whether a row of the article is enough to cover the variant.
    const ArticleVariante lie{.id = "vl", .articleId = "lie", .stockLieAuProduit = true};
    const ArticleVariante propre{.id = "vp", .articleId = "propre"};
    const std::vector<Article> articles{Article{.id = "lie", .nom = "Lié", .variantes = {lie}},
                                        Article{.id = "propre", .nom = "Propre", .variantes = {propre}}};
    const std::vector<ArticleVariante> variantes{lie, propre};
    auto ids = [&](const std::vector<StockEmplacement>& rows) {
        std::vector<std::string> out;
        for (const auto& a : articlesOfferts(articles, variantes, rows)) out.push_back(a.id);
        return out;
    };
    EXPECT_EQ(ids({}), (std::vector<std::string>{"lie", "propre"}));
    // The article row stands for variants drawing on its stock; own-stock variants go one by one.
    EXPECT_EQ(ids({StockEmplacement{.articleId = "lie"}, StockEmplacement{.articleId = "propre", .varianteId = "vp"}}),
              std::vector<std::string>{});
    // A row of the article itself does not cover a variant with its own stock: vp can still be
    // placed, so the article stays on offer.
    EXPECT_EQ(ids({StockEmplacement{.articleId = "propre"}}), (std::vector<std::string>{"lie", "propre"}));
}

}  // namespace
}  // namespace tavrin::stocks::entrepots_testing

namespace tavrin::stocks::entrepots_testing {
namespace {

// Unlike the tree tests, the screen is opened here in SetUp, on a warehouse without seeded
// locations. Tests therefore add theirs afterwards and call emplacements->initialize() before they
// open a dialog on them.
class EmplacementDialogsTest : public EntrepotsScreensTest {
protected:
    void SetUp() override {
        EntrepotsScreensTest::SetUp();
        entrepot("e1", "Dépôt", "ENT-001");
        service->addArticle(catalogue::Article{.id = "a1", .code = "TSH", .nom = "T-shirt"});
        screen = std::make_unique<StockEmplacementScreen>("e1", treeServices());
        screen->show();
        settle();
    }
    // Presses the dialog's confirm button and waits for the work to end. The button is checked
    // between the click and settle(), because that is the moment when a second press could still
    // overlap the first. Refused entries that leave the dialog ready for another try are pressed
    // directly in the tests instead.
    QDialog* confirm(const char* name) {
        QDialog* d = lastDialog(name);
        EXPECT_NE(d, nullptr) << name;
        auto* ok = d->findChild<QPushButton*>("confirmButton");
        ok->click();
        EXPECT_FALSE(ok->isEnabled() && d->isVisible()) << "a second press would run the writes again";
        settle();
        return d;
    }
    // Reads the stored rows and not the screen's, so rows in an inactive location, which the tree
    // does not draw, are found as well.
    std::vector<StockEmplacement> rowsAt(const std::string& id) {
        std::vector<StockEmplacement> out;
        for (const auto& r : service->getAllStocksEmplacement())
            if (r.emplacementId == id) out.push_back(r);
        return out;
    }
    std::unique_ptr<StockEmplacementScreen> screen;
};

TEST_F(EmplacementDialogsTest, ChildUnderALeafTakesItsRowsWhole) {
    const Emplacement leaf = lieu("L", "e1", "Rayon");
    // Two variants of one article stand as separate rows, so the move has to carry each over by
    // itself, with its own quantity and threshold, and not merge them into 6.5.
    ligne("a1", "L", 4, 2, "v_rouge");
    ligne("a1", "L", 2.5, std::nullopt, "v_bleu");
    emplacements->initialize();
    screen->showAddEmplacementDialog(leaf);
    QDialog* d = lastDialog("addEmplacementDialog");
    EXPECT_EQ(textOf<QLabel>(d, "parentBanner"), "Parent : Rayon");
    // Spaces alone count as an empty name and are refused by the press itself, before any write.
    // The next name is stored without its outer spaces, which is why the search below looks for
    // exactly "Bac 1".
    d->findChild<QLineEdit*>("nom")->setText("   ");
    d->findChild<QPushButton*>("confirmButton")->click();
    EXPECT_EQ(messageText(d), "Le nom est obligatoire");
    d->findChild<QLineEdit*>("nom")->setText(" Bac 1 ");
    confirm("addEmplacementDialog");
    const auto kids = service->getEmplacementsByEntrepot("e1");
    const auto child = std::find_if(kids.begin(), kids.end(), [](const Emplacement& e) { return e.nom == "Bac 1"; });
    ASSERT_NE(child, kids.end());
    EXPECT_EQ(child->parentEmplacementId, "L");
    EXPECT_TRUE(rowsAt("L").empty());
    auto moved = rowsAt(child->id);
    ASSERT_EQ(moved.size(), 2u);
    // The stored order is not part of the rule, so the rows are sorted by id. The variant id leads
    // in the row id, which puts v_bleu (2.5) before v_rouge (4) although it was seeded second.
    std::sort(moved.begin(), moved.end(), [](auto& a, auto& b) { return a.id < b.id; });
    EXPECT_EQ(moved[0].id, StockEmplacement::buildVarianteId("v_bleu", child->id));
    EXPECT_EQ(moved[0].quantite, 2.5);
    EXPECT_EQ(moved[1].quantite, 4);
    EXPECT_EQ(moved[1].seuilAlerte, 2);
    EXPECT_TRUE(screen->expandedIds().count("L"));
    EXPECT_EQ(messageText(screen.get()), QString::fromUtf8("Emplacement \"Bac 1\" créé"));

    // An inactive child takes the rows too and is not shown.
    ligne("a1", child->id, 1);
    emplacements->initialize();
    // The child is now itself a leaf holding a row, so the same rule applies one level down. Being
    // inactive only keeps the new location out of the drawn tree; it still receives the stock.
    screen->showAddEmplacementDialog(*child);
    d = lastDialog("addEmplacementDialog");
    d->findChild<QLineEdit*>("nom")->setText("Caché");
    d->findChild<QCheckBox*>("actif")->setChecked(false);
    confirm("addEmplacementDialog");
    EXPECT_TRUE(rowsAt(child->id).empty());
    for (const auto& l : screen->lines()) EXPECT_NE(l.emplacement.nom, QString::fromUtf8("Caché").toStdString());
}

// Another machine edits the location while the dialog is open: its type stays
// beside the name typed here; the name changed on both sides is refused with
// the stored name, nothing written, and the next press applies.
TEST_F(EmplacementDialogsTest, AnEditKeepsWhatAnotherMachineChangedAndRefusesANameChangedOnBothSides) {
    lieu("A", "e1", "Allée");
    emplacements->initialize();
    screen->showEditEmplacementDialog(*emplacements->getEmplacementById("A"));
    QDialog* d = lastDialog("editEmplacementDialog");
    // Made after the dialog opened, so three names are in play: the dialog started from "Allée",
    // the store now says "Allée Nord" and the user is about to type "Allée Sud".
    auto autre = *emplacements->getEmplacementById("A");
    autre.nom = "Allée Nord";
    autre.type = "rayon";
    service->updateEmplacement(autre);

    d->findChild<QLineEdit*>("nom")->setText("Allée Sud");
    d->findChild<QPushButton*>("confirmButton")->click();
    settle();
    EXPECT_TRUE(messageText(d).contains(QString::fromUtf8("Allée Nord"))) << messageText(d).toStdString();
    EXPECT_EQ(service->getEmplacementsByEntrepot("e1").size(), 2u);
    for (const auto& e : service->getEmplacementsByEntrepot("e1"))
        if (e.id == "A") EXPECT_EQ(e.nom, "Allée Nord") << "nothing written";

    // The refusal showed the stored name, so pressing again with the same text is taken as a
    // decision and overwrites it. The type was not touched in the dialog, so the other machine's
    // "rayon" survives.
    confirm("editEmplacementDialog");
    for (const auto& e : service->getEmplacementsByEntrepot("e1"))
        if (e.id == "A") {
            EXPECT_EQ(e.nom, "Allée Sud");
            EXPECT_EQ(e.type, "rayon");
        }
}

TEST_F(EmplacementDialogsTest, EditClearsTheTypeAndDeleteTakesTheBranch) {
    Emplacement a = lieu("A", "e1", "Allée");
    a.type = "allée";
    service->updateEmplacement(a);
    // The branch has three children and two grandchildren, one of them inactive, with stock at two
    // different depths. That is enough to tell a count of direct children from a count of the
    // whole branch.
    for (const char* c : {"A1", "A2", "A3"}) lieu(c, "e1", c, "A");
    lieu("A11", "e1", "A11", "A1");
    lieu("A12", "e1", "A12", "A1", false);
    ligne("a1", "A11", 3);
    ligne("a1", "A2", 1);
    // A row below zero, kept from a time the shop allowed negative stocks.
    permettreStocksNegatifs();
    ligne("a2", "A2", -2);
    emplacements->initialize();
    screen->showEditEmplacementDialog(*emplacements->getEmplacementById("A"));
    QDialog* d = lastDialog("editEmplacementDialog");
    EXPECT_EQ(d->findChild<QComboBox*>("type")->currentText(), QString::fromUtf8("allée"));
    // The first entry of the list stands for no type and is stored as an absent value. The empty
    // name is accepted here, whereas the dialog that adds a location refuses it.
    d->findChild<QComboBox*>("type")->setCurrentIndex(0);
    d->findChild<QLineEdit*>("nom")->setText("");
    confirm("editEmplacementDialog");
    const auto edited = emplacements->getEmplacementById("A");
    EXPECT_EQ(edited->type, std::nullopt);
    EXPECT_EQ(edited->nom, "");

    const auto before = service->getEmplacementsByEntrepot("e1").size();
    screen->showDeleteEmplacementDialog(*edited);
    d = lastDialog("deleteEmplacementDialog");
    // The warning counts only the direct children, A1 to A3. The deletion goes further: A, its
    // three children and both grandchildren make the 6 locations that disappear, the inactive one
    // included.
    EXPECT_EQ(textOf<QLabel>(d, "warning"),
              QString::fromUtf8("3 sous-emplacement(s) et tous leurs stocks seront également supprimés."));
    confirm("deleteEmplacementDialog");
    EXPECT_EQ(service->getEmplacementsByEntrepot("e1").size(), before - 6);
    EXPECT_TRUE(rowsAt("A11").empty());
    EXPECT_TRUE(rowsAt("A2").empty());
    // Each row's movement runs from what it held to nothing, one below zero as well.
    std::multiset<std::pair<double, double>> avantApres;
    // A multiset keeps equal pairs and ignores the order in which the movements were written.
    // Exactly three are expected, so seeding the rows must not have left any movement of its own.
    for (const auto& m : service->getMouvementsStock())
        avantApres.emplace(m.lignes.at(0).stockAvant, m.lignes.at(0).stockApres);
    EXPECT_EQ(avantApres, (std::multiset<std::pair<double, double>>{{-2, 0}, {1, 0}, {3, 0}}));
    EXPECT_EQ(messageText(screen.get()), QString::fromUtf8("\"\" supprimé"));
}

}  // namespace
}  // namespace tavrin::stocks::entrepots_testing

namespace tavrin::stocks::entrepots_testing {
namespace {

// Numbering starts at 1 and letters have no zero, so 26 is Z and 27 starts again with two letters,
// AA. A name trims its prefix and puts one space after it; a prefix of spaces alone gives just the
// label, without a leading space.
TEST(QuickCreateLevelLabels, LettersRunOnPastZ) {
    EXPECT_EQ(QuickCreateLevel::label(1, true), "A");
    EXPECT_EQ(QuickCreateLevel::label(26, true), "Z");
    EXPECT_EQ(QuickCreateLevel::label(27, true), "AA");
    EXPECT_EQ(QuickCreateLevel::label(28, true), "AB");
    EXPECT_EQ(QuickCreateLevel::label(12, false), "12");
    EXPECT_EQ((QuickCreateLevel{.prefix = "   "}.name(2)), "2");
    EXPECT_EQ((QuickCreateLevel{.prefix = " Allée ", .alphabetic = true}.name(3)), QString::fromUtf8("Allée C"));
}

// Adds nothing to the setup; it gives these tests a suite name of their own on top of the same
// open screen.
class QuickCreateTest : public EmplacementDialogsTest {};

TEST_F(QuickCreateTest, AisleByLevelUnderAParentMovesItsStockToTheLastLevel) {
    const Emplacement p = lieu("P", "e1", "Zone");
    ligne("a1", "P", 7, 2);
    ligne("a1", "P", 3, std::nullopt, "v1");
    emplacements->initialize();
    screen->showQuickCreateDialog(p);
    QDialog* d = lastDialog("quickCreateDialog");
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(textOf<QLabel>(d, "title"), QString::fromUtf8("Créer en masse dans \"Zone\""));
    auto* root = d->findChild<QWidget*>("niveau_0");
    root->findChild<QLineEdit*>("nombre")->setText("3");
    root->findChild<QLineEdit*>("prefixe")->setText(QString::fromUtf8("Allée"));
    root->findChild<QRadioButton*>("alphabetique")->setChecked(true);
    EXPECT_EQ(root->findChild<QLabel*>("apercu")->text(), QString::fromUtf8("Aperçu :\nAllée A\nAllée B\nAllée C"));
    root->findChild<QPushButton*>("ajouterNiveau")->click();
    settle();
    auto* niveau = d->findChild<QWidget*>("niveau_1");
    ASSERT_NE(niveau, nullptr);
    // Unreadable text leaves the last valid count in place. A level of 5 is more than the preview
    // lists, hence the dots at the end, while the 3 aisles above were listed in full.
    niveau->findChild<QLineEdit*>("nombre")->setText("x");  // not a number: the count stays 5
    EXPECT_TRUE(niveau->findChild<QLabel*>("apercu")->text().endsWith("..."));
    niveau->findChild<QLineEdit*>("nombre")->setText("2");
    niveau->findChild<QLineEdit*>("prefixe")->setText("Niveau");
    confirm("quickCreateDialog");
    const auto all = service->getEmplacementsByEntrepot("e1");
    std::map<std::string, Emplacement> byId;
    for (const auto& e : all) byId[e.id] = e;
    int made = 0;
    std::string target;
    // Each aisle has its own "Niveau 2", so the name alone does not identify the target; the
    // parent must be the last aisle, Allée C. Locations without a parent, such as the zone itself,
    // are skipped, which leaves 3 aisles + 3 × 2 levels = 9.
    for (const auto& e : all) {
        if (!e.parentEmplacementId) continue;
        const auto& parent = byId[*e.parentEmplacementId];
        ++made;
        if (e.nom == "Niveau 2" && parent.nom == QString::fromUtf8("Allée C").toStdString()) target = e.id;
    }
    EXPECT_EQ(made, 9);
    ASSERT_FALSE(target.empty());
    EXPECT_TRUE(rowsAt("P").empty());
    EXPECT_EQ(rowsAt(target).size(), 2u);
    EXPECT_TRUE(stored(StockEmplacement::buildVarianteId("v1", target)));
    EXPECT_EQ(stored(StockEmplacement::buildId("a1", target))->seuilAlerte, 2);
    EXPECT_EQ(messageText(screen.get()), QString::fromUtf8("Hiérarchie créée avec succès"));
}

// A sold-out article keeps its row of 0 at its location: a child made under
// that location, one by one or as a branch, takes that row like any other,
// and the branch made again under the same key makes nothing twice.
TEST_F(QuickCreateTest, ARowOfZeroMovesToTheChildLikeAnyRow) {
    screen->resize(1280, 800);
    service->addArticle(catalogue::Article{.id = "a2", .code = "VIS", .nom = "Vis"});
    const Emplacement rayon = lieu("R", "e1", "Rayon");
    ligne("a1", "R", 0, 2);  // sold out, its alert threshold kept
    ligne("a2", "R", 3);
    emplacements->initialize();
    screen->showAddEmplacementDialog(rayon);
    lastDialog("addEmplacementDialog")->findChild<QLineEdit*>("nom")->setText("Bac 1");
    QDialog* d = confirm("addEmplacementDialog");
    EXPECT_FALSE(d->isVisible()) << messageText(d).toStdString();
    const auto enfants = emplacements->getEmplacementsByParent("R");
    ASSERT_EQ(enfants.size(), 1u);
    const std::string bac = enfants[0].id;
    EXPECT_TRUE(rowsAt("R").empty());
    // The row of 0 is moved and not dropped, because it still carries the alert threshold of 2
    // that the shop set for the article.
    ASSERT_TRUE(stored(StockEmplacement::buildId("a1", bac)));
    EXPECT_EQ(stored(StockEmplacement::buildId("a1", bac))->quantite, 0);
    EXPECT_EQ(stored(StockEmplacement::buildId("a1", bac))->seuilAlerte, 2);
    EXPECT_EQ(stored(StockEmplacement::buildId("a2", bac))->quantite, 3);

    // The branch under the sold-out location: made once, the rows on its last place.
    screen->showQuickCreateDialog(*emplacements->getEmplacementById(bac));
    d = lastDialog("quickCreateDialog");
    d->findChild<QWidget*>("niveau_0")->findChild<QLineEdit*>("nombre")->setText("2");
    confirm("quickCreateDialog");
    EXPECT_FALSE(d->isVisible()) << messageText(d).toStdString();
    EXPECT_EQ(messageText(screen.get()), QString::fromUtf8("Hiérarchie créée avec succès"));
    const auto niveaux = emplacements->getEmplacementsByParent(bac);
    ASSERT_EQ(niveaux.size(), 2u);
    EXPECT_TRUE(rowsAt(bac).empty());
    // Both rows go to the second and last place, the one at 0 included; the first place gets
    // nothing.
    EXPECT_EQ(rowsAt(niveaux[1].id).size(), 2u);
    EXPECT_EQ(stored(StockEmplacement::buildId("a1", niveaux[1].id))->quantite, 0);

    const QuickCreateLevel level{.count = 2};
    const auto premier = createHierarchy(*emplacements, "e1", level, std::string("R"), std::string("cle-1"));
    const auto second = createHierarchy(*emplacements, "e1", level, std::string("R"), std::string("cle-1"));
    EXPECT_EQ(premier, second);
    EXPECT_EQ(emplacements->getEmplacementsByParent("R").size(), 3u) << "Bac 1 and the two places, once";
}

TEST_F(QuickCreateTest, AChildLevelOfZeroLeavesTheStockOnTheParent) {
    const Emplacement p = lieu("P", "e1", "Zone");
    ligne("a1", "P", 7);
    emplacements->initialize();
    // Two places are made under the zone, but each is asked for 0 children, so the deepest level
    // has no location to receive the stock. The function then returns no target, and the row of 7
    // stays on the parent although it now has children.
    QuickCreateLevel level{.count = 2, .children = {QuickCreateLevel{.count = 0}}};
    EXPECT_EQ(createHierarchy(*emplacements, "e1", level, p.id), std::nullopt);
    EXPECT_EQ(emplacements->getEmplacementsByParent("P").size(), 2u);
    EXPECT_EQ(rowsAt("P").size(), 1u);
}

}  // namespace
}  // namespace tavrin::stocks::entrepots_testing
