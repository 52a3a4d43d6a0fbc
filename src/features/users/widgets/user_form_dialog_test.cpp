// The staff picker of a new account: the empty field offers everyone, with
// their initials, name and "poste - email"; a text narrows the offers by
// name, first name, e-mail or job; a choice fills the field.
#include <gtest/gtest.h>

#include <QLineEdit>
#include <QListWidget>

#include "features/users/widgets/user_form_dialog.h"

namespace tavrin::users {
namespace {

personnel::Personnel udfMembre(std::int64_t id, std::string prenom, std::string nom, std::string poste,
                               std::string email) {
    personnel::Personnel p;
    p.id = id;
    p.prenom = std::move(prenom);
    p.nom = std::move(nom);
    p.poste = std::move(poste);
    p.email = std::move(email);
    return p;
}

QStringList udfOffres(const UserFormDialog& d) {
    QStringList out;
    auto* l = d.findChild<QListWidget*>("personnelOffers");
    for (int i = 0; l && i < l->count(); ++i)
        out << l->item(i)->data(Qt::UserRole + 1).toString() + " | " + l->item(i)->text();
    return out;
}

TEST(UserFormDialogPicker, TheEmptyFieldOffersEveryoneAndATextNarrowsTheOffers) {
    UserFormDialog d({udfMembre(1, "Awa", "Koné", "Caissière", "awa@quincaillerie.cg"),
                      udfMembre(2, "Bako", "Diallo", "Magasinier", "bako@quincaillerie.cg"),
                      udfMembre(3, "", "Mensah", "Comptable", "mensah@quincaillerie.cg")},
                     {}, {}, [](const Json&) {});
    EXPECT_EQ(udfOffres(d), (QStringList{QString::fromUtf8("AK | Awa Koné\nCaissière - awa@quincaillerie.cg"),
                                         "BD | Bako Diallo\nMagasinier - bako@quincaillerie.cg",
                                         "M | Mensah\nComptable - mensah@quincaillerie.cg"}));
    auto* champ = d.findChild<QLineEdit*>("personnelSearch");
    auto* liste = d.findChild<QListWidget*>("personnelOffers");
    struct Cas {
        const char* texte;
        int offres;
    };
    // By job, by e-mail, by first name in another case, and a text nobody matches.
    for (const Cas c : {Cas{"magas", 1}, Cas{"quincaillerie", 3}, Cas{"AWA", 1}, Cas{"zz", 0}, Cas{"", 3}}) {
        champ->setText(c.texte);
        emit champ->textEdited(c.texte);
        EXPECT_EQ(liste->count(), c.offres) << c.texte;
    }
    emit liste->itemClicked(liste->item(1));
    ASSERT_TRUE(d.selectedPersonnel());
    EXPECT_EQ(d.selectedPersonnel()->id, 2);
    EXPECT_EQ(champ->text(), "Bako Diallo");
    EXPECT_FALSE(liste->isVisibleTo(&d)) << "the offers close on a choice";
}

}  // namespace
}  // namespace tavrin::users
