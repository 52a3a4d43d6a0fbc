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
    QTimer::singleShot(0, [f] {
        TypeLivraisonDialog* d = nullptr;
        for (auto* w : QApplication::topLevelWidgets())
            if (auto* x = qobject_cast<TypeLivraisonDialog*>(w); x && x->isVisible()) d = x;
        ASSERT_NE(d, nullptr);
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
                            QTest::mouseClick(&d, Qt::LeftButton, {}, QPoint(-30, -30));
                        }),
              std::nullopt);
}

}  // namespace
}  // namespace tavrin::testing
