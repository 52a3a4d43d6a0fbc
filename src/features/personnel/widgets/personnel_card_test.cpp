// The staff avatar and card as they draw a member.
#include "features/personnel/widgets/personnel_card.h"

#include <QApplication>
#include <QLabel>
#include <QToolButton>

#include <gtest/gtest.h>

#include "core/theme/lumo_badge.h"
#include "core/widgets/elided_label.h"
#include "core/widgets/synced_image_widget.h"
#include "features/personnel/widgets/personnel_avatar.h"
#include "features/personnel/widgets/personnel_palette.h"

namespace tavrin::personnel {
namespace {

// Builds a member holding just the fields these cases read. The avatar path is meant to name no
// file, so the avatar has to fall back on the initials, and the telephone is empty unless given,
// which is how a case asks for a card without a phone line.
Personnel persCardMember(const std::string& prenom, const std::string& nom, const std::string& statut,
                         const std::string& telephone = "") {
    Personnel p;
    p.prenom = prenom;
    p.nom = nom;
    p.statut = statut;
    p.telephone = telephone;
    p.avatar = "/nulle/part/photo.jpg";
    return p;
}

TEST(PersonnelAvatarTest, InitialsKeepTheirCaseAndTheBoxFollowsTheSize) {
    EXPECT_EQ(PersonnelAvatar::initials(persCardMember("jean", "Dupont", "Actif")), "jD");
    EXPECT_EQ(PersonnelAvatar::initials(std::nullopt), "?");
    // A member whose two names are empty must look the same as no member at all.
    EXPECT_EQ(PersonnelAvatar::initials(persCardMember("", "", "Actif")), "?");
    // "É" takes two bytes in UTF-8, so this fails if the initial is cut by byte instead of by
    // character.
    EXPECT_EQ(PersonnelAvatar::initials(persCardMember("Éloïse", "", "Actif")), QStringLiteral("É"));

    // The size is half the side of the box: 20 gives 40 by 40, with a 14 px font.
    PersonnelAvatar avatar(persCardMember("jean", "Dupont", "Actif"), {.size = 20, .square = true});
    EXPECT_EQ(avatar.size(), QSize(40, 40));
    EXPECT_EQ(avatar.fontPixelSize(), 14.0);
    avatar.show();
    EXPECT_TRUE(avatar.photo()->showsPlaceholder()) << "a missing photo file shows the initials";
    auto* initials = avatar.findChild<QLabel*>("placeholder");
    // Stops the case here, since the lines below dereference the label.
    ASSERT_TRUE(initials);
    EXPECT_EQ(initials->text(), "jD");
    EXPECT_EQ(initials->font().pixelSize(), 14);
}

TEST(PersonnelCardTest, ActionsPhoneAndStatusColour) {
    PersonnelCard bare(persCardMember("Ana", "Martin", "actif"), 3, {.onView = [] {}});
    EXPECT_TRUE(bare.findChild<QToolButton*>("cardView"));
    EXPECT_FALSE(bare.findChild<QToolButton*>("cardEdit"));
    EXPECT_FALSE(bare.findChild<QToolButton*>("cardDelete"));
    EXPECT_FALSE(bare.findChild<QLabel*>("cardPhone")) << "no telephone, no phone line";
    EXPECT_EQ(bare.findChild<QLabel*>("cardPosition")->text(), "#3");
    EXPECT_EQ(bare.findChild<LumoBadge*>("cardStatus")->color(), QColor::fromRgba(palette::gris)) << "'actif' is grey";

    int edits = 0;
    // click() runs the handler before it returns, so the counter captured by reference can be
    // checked on the next line.
    PersonnelCard full(persCardMember("Ana", "Martin", "Actif", "0600"), 1,
                       {.onView = [] {}, .onEdit = [&] { ++edits; }, .onDelete = [] {}});
    full.findChild<QToolButton*>("cardEdit")->click();
    EXPECT_EQ(edits, 1);
    EXPECT_TRUE(full.findChild<QToolButton*>("cardDelete"));
    EXPECT_EQ(full.findChild<QLabel*>("cardPhone")->text(), "0600");
    EXPECT_EQ(full.findChild<LumoBadge*>("cardStatus")->color(), QColor::fromRgba(palette::actif));
}

// A name and an e-mail longer than the card are cut with an ellipsis, whole
// in their tooltips; short ones show whole.
TEST(PersonnelCardTest, LongNameAndEmailAreCutWithAnEllipsis) {
    // The name and the e-mail are far wider than the 260 px card below, while the short position
    // serves as the uncut control.
    Personnel longue = persCardMember("Marie-Christine Adjoua", "Kouassi-N'Guessan de la Fontaine", "Actif");
    longue.email = "marie-christine.kouassi-nguessan@pharmacie-du-plateau-abidjan.example.com";
    longue.poste = "Pharmacienne";
    PersonnelCard card(longue, 1, {.onView = [] {}});
    card.resize(260, 320);
    card.show();
    // The cut depends on the width the layout gives each label, so the card is resized, shown and
    // its pending events handled before any text is read.
    QApplication::processEvents();
    for (const char* nom : {"cardName", "cardEmail"}) {
        auto* l = card.findChild<ElidedLabel*>(nom);
        ASSERT_TRUE(l) << nom;
        EXPECT_TRUE(l->text().endsWith(QChar(0x2026))) << nom << ": " << l->text().toStdString();
        // Measured with the label's own font: the text, ellipsis included, must fit the room it
        // really has.
        EXPECT_LE(l->fontMetrics().horizontalAdvance(l->text()), l->contentsRect().width()) << nom;
        EXPECT_EQ(l->toolTip(), l->fullText()) << nom;
    }
    EXPECT_EQ(card.findChild<ElidedLabel*>("cardName")->fullText(),
              QString::fromStdString(longue.fullName()));
    EXPECT_EQ(card.findChild<ElidedLabel*>("cardPoste")->text(), "Pharmacienne");
    // The tooltip is for cut text; a position that fits must leave it empty.
    EXPECT_TRUE(card.findChild<ElidedLabel*>("cardPoste")->toolTip().isEmpty());
}

}  // namespace
}  // namespace tavrin::personnel
