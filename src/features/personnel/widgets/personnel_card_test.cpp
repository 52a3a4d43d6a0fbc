// The staff avatar and card as they draw a member.
#include "features/personnel/widgets/personnel_card.h"

#include <QLabel>
#include <QToolButton>

#include <gtest/gtest.h>

#include "core/theme/lumo_badge.h"
#include "core/widgets/synced_image_widget.h"
#include "features/personnel/widgets/personnel_avatar.h"
#include "features/personnel/widgets/personnel_palette.h"

namespace tavrin::personnel {
namespace {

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
    EXPECT_EQ(PersonnelAvatar::initials(persCardMember("", "", "Actif")), "?");
    EXPECT_EQ(PersonnelAvatar::initials(persCardMember("Éloïse", "", "Actif")), QStringLiteral("É"));

    PersonnelAvatar avatar(persCardMember("jean", "Dupont", "Actif"), {.size = 20, .square = true});
    EXPECT_EQ(avatar.size(), QSize(40, 40));
    EXPECT_EQ(avatar.fontPixelSize(), 14.0);
    avatar.show();
    EXPECT_TRUE(avatar.photo()->showsPlaceholder()) << "a missing photo file shows the initials";
    auto* initials = avatar.findChild<QLabel*>("placeholder");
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
    PersonnelCard full(persCardMember("Ana", "Martin", "Actif", "0600"), 1,
                       {.onView = [] {}, .onEdit = [&] { ++edits; }, .onDelete = [] {}});
    full.findChild<QToolButton*>("cardEdit")->click();
    EXPECT_EQ(edits, 1);
    EXPECT_TRUE(full.findChild<QToolButton*>("cardDelete"));
    EXPECT_EQ(full.findChild<QLabel*>("cardPhone")->text(), "0600");
    EXPECT_EQ(full.findChild<LumoBadge*>("cardStatus")->color(), QColor::fromRgba(palette::actif));
}

}  // namespace
}  // namespace tavrin::personnel
