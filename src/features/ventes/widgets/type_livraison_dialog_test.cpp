/*
 * Checks the order type popup through its blocking entry point and, for its shape, directly.
 * choisirEn queues a callback before calling choisir; the callback runs inside the dialog's own
 * event loop, finds the dialog among the top-level widgets and acts as the user would. The index
 * that choisir returns is then compared with the expected row. The last test needs no choice, so
 * it shows a dialog without exec and reads its mask and pixels.
 */
#include "features/ventes/widgets/type_livraison_dialog.h"

#include <gtest/gtest.h>

#include <functional>

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTimer>

namespace tavrin::testing {
namespace {

using parametres::TypeCommandeConfig;
using ventes::TypeLivraisonDialog;

// Keeps the built-in order, so a position in this vector is the index the dialog returns.
std::vector<TypeCommandeConfig> actifs() {
    std::vector<TypeCommandeConfig> out;
    for (const auto& t : TypeCommandeConfig::builtins())
        if (t.actif) out.push_back(t);
    return out;
}

// Runs the dialog as the counter does, doing f inside its loop.
std::optional<std::size_t> choisirEn(std::size_t lignes, const std::vector<TypeCommandeConfig>& types,
                                     std::function<void(TypeLivraisonDialog&)> f) {
    QWidget fenetre;
    fenetre.resize(1024, 700);
    fenetre.show();
    // Queued before choisir because that call blocks until the dialog closes. The callback runs
    // once the nested loop turns.
    QTimer::singleShot(0, [f] {
        // The dialog is a local variable of choisir, out of the test's reach, hence the search
        // among the visible top-level widgets.
        TypeLivraisonDialog* d = nullptr;
        for (auto* w : QApplication::topLevelWidgets())
            if (auto* x = qobject_cast<TypeLivraisonDialog*>(w); x && x->isVisible()) d = x;
        ASSERT_NE(d, nullptr);
        // f has to end with an action that closes the dialog, otherwise choisir keeps waiting.
        f(*d);
    });
    return TypeLivraisonDialog::choisir(&fenetre, lignes, types);
}

TEST(TypeLivraisonDialog, RowsOfTheActiveTypesAndTheCartNote) {
    const auto types = actifs();
    ASSERT_EQ(types.size(), 2u);  // "Sur place" and "À emporter" out of the box
    const auto choix = choisirEn(3, types, [](TypeLivraisonDialog& d) {
        auto* note = d.findChild<QLabel*>("notePanier");
        ASSERT_NE(note, nullptr);
        EXPECT_TRUE(note->text().contains("3 article(s) du panier seront ajoutés")) << note->text().toStdString();
        EXPECT_LE(d.width(), 380);
        auto* surPlace = d.findChild<QPushButton*>("type_surPlace");
        ASSERT_NE(surPlace, nullptr);
        EXPECT_EQ(surPlace->text(), "Sur place");
        d.findChild<QPushButton*>("type_aEmporter")->click();
    });
    // "À emporter" is the second row, so its index is 1.
    EXPECT_EQ(choix, std::optional<std::size_t>(1));

    // An empty cart shows no note; "Annuler" chooses nothing.
    EXPECT_EQ(choisirEn(0, types,
                        [](TypeLivraisonDialog& d) {
                            EXPECT_EQ(d.findChild<QLabel*>("notePanier"), nullptr);
                            d.findChild<QPushButton*>("annuler")->click();
                        }),
              std::nullopt);
}

TEST(TypeLivraisonDialog, KeyboardAndATapOutside) {
    const auto types = actifs();
    // Enter chooses the focused row; Tab moves to the next.
    EXPECT_EQ(choisirEn(0, types,
                        [](TypeLivraisonDialog& d) {
                            auto* premier = d.findChild<QPushButton*>("type_surPlace");
                            // Focus is set explicitly so that the Tab step starts from a known
                            // row.
                            premier->setFocus();
                            QTest::keyClick(premier, Qt::Key_Tab);
                            QWidget* f = QApplication::focusWidget();
                            ASSERT_EQ(f, d.findChild<QPushButton*>("type_aEmporter"));
                            QTest::keyClick(f, Qt::Key_Return);
                        }),
              std::optional<std::size_t>(1));
    EXPECT_EQ(choisirEn(0, types, [](TypeLivraisonDialog& d) { QTest::keyClick(&d, Qt::Key_Escape); }),
              std::nullopt);
    EXPECT_EQ(choisirEn(2, types,
                        [](TypeLivraisonDialog& d) {
                            // The point is in the dialog's coordinates, 30 px above and to the
                            // left of its corner. A Qt::Popup closes on a press outside its
                            // rectangle, and a dialog closed that way counts as rejected.
                            QTest::mouseClick(&d, Qt::LeftButton, {}, QPoint(-30, -30));
                        }),
              std::nullopt);
}

}  // namespace
}  // namespace tavrin::testing

namespace tavrin::testing {
namespace {

// The popup's corners are cut from its shape rather than left see-through
// (black on a display without a compositor), and the cut follows its size;
// inside the shape the white card is drawn to the rounded edge.
TEST(TypeLivraisonDialog, RoundedCornersAreCutNotTransparent) {
    // show() does not block, unlike exec(), so the test can inspect and resize the dialog.
    // processEvents lets the pending show and resize work finish first.
    ventes::TypeLivraisonDialog d(0, actifs(), nullptr);
    d.show();
    QApplication::processEvents();
    EXPECT_FALSE(d.testAttribute(Qt::WA_TranslucentBackground));
    // Reads the mask and the size afresh on each call, so the same points serve for both heights.
    auto check = [&](const char* when) {
        const QRegion shape = d.mask();
        const int w = d.width(), h = d.height();
        // The last pixel is at w - 1 and h - 1; a point at w or h would be outside any mask and
        // prove nothing.
        for (const QPoint corner : {QPoint(0, 0), QPoint(w - 1, 0), QPoint(0, h - 1), QPoint(w - 1, h - 1)})
            EXPECT_FALSE(shape.contains(corner)) << when << " " << corner.x() << "," << corner.y();
        // (8, 8) tests the curve itself. With a radius of 20 the arc's centre is (20, 20): (8, 8)
        // is about 17 px from it and stays, while (0, 0) is about 28 px away and is cut.
        for (const QPoint inside : {QPoint(w / 2, 0), QPoint(0, h / 2), QPoint(w / 2, h / 2), QPoint(8, 8)})
            EXPECT_TRUE(shape.contains(inside)) << when << " " << inside.x() << "," << inside.y();
    };
    check("shown");
    const QImage image = d.grab().toImage();
    // Column 10 lies between the card's border and the rows, which start at least 16 px in, so the
    // pixel shows the card's own background.
    const QColor inside = QColor::fromRgba(image.pixel(10, image.height() / 2));
    EXPECT_EQ(inside.alpha(), 255);
    EXPECT_GT(qGray(inside.rgb()), 200) << "the card's white, not black";
    // Only the height can grow, as the dialog's width is fixed.
    d.resize(d.width(), d.height() + 80);
    QApplication::processEvents();
    check("taller");
}

}  // namespace
}  // namespace tavrin::testing
