/*
 * Checks the form's rules first on the plain functions, then through real button clicks. The first
 * test covers the port bounds, blank fields and trimming; the second shows that an invalid form
 * reaches neither callback and that no label reveals the password.
 */
#include "features/parametres/widgets/mongodb_config_form.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

namespace tavrin::parametres {
namespace {

TEST(MongodbConfigForm, PortsAndRequiredFields) {
    struct Case {
        const char* port;
        bool valid;
    };
    // Takes both sides of each bound, then text, padded digits and an empty port.
    for (const Case& c : {Case{"0", false}, Case{"1", true}, Case{"65535", true}, Case{"65536", false},
                          Case{"abc", false}, Case{" 27017 ", true}, Case{"", false}}) {
        const auto e = validateMongodbForm({.host = "h", .port = c.port, .database = "d"});
        EXPECT_EQ(e.port.isEmpty(), c.valid) << c.port;
        if (!c.valid) {
            EXPECT_EQ(e.port, "Port invalide");
        }
    }
    const auto blank = validateMongodbForm({.host = "  ", .port = "27017", .database = "\t"});
    EXPECT_EQ(blank.host, "Champ requis");
    EXPECT_EQ(blank.database, "Champ requis");

    // "x" is no number, so the build falls back to port 27017 instead of failing.
    const auto v = buildMongodbConfig({.host = " h ", .port = "x", .database = " d ", .user = " u ", .password = " p "});
    EXPECT_EQ(v.host, "h");
    EXPECT_EQ(v.port, 27017);
    EXPECT_EQ(v.user, "u");
    EXPECT_EQ(v.password, " p ") << "the password stays as typed";
}

TEST(MongodbConfigForm, AnInvalidFormNeitherTestsNorSavesAndNoTextShowsThePassword) {
    int tests = 0, saves = 0;
    MongodbConfigForm form({.onTest = [&](const MongodbFormValues&) { ++tests; },
                            .onSave = [&](const MongodbFormValues&) { ++saves; }});
    // setValues accepts the bad port, which leaves the refusal to the clicks below.
    form.setValues({.host = "mongo.local", .port = 65536, .database = "tavrin_erp", .password = "s3cret!"});
    QTest::mouseClick(form.saveButton(), Qt::LeftButton);
    QTest::mouseClick(form.testButton(), Qt::LeftButton);
    EXPECT_EQ(tests + saves, 0);
    EXPECT_EQ(form.findChild<QLabel*>("mongoPortError")->text(), "Port invalide");

    form.findChild<QLineEdit*>("mongoPort")->setText("65535");
    QTest::mouseClick(form.saveButton(), Qt::LeftButton);
    EXPECT_EQ(saves, 1);
    // isHidden reads the label's own state; isVisible would be false anyway, as the form is never
    // shown.
    EXPECT_TRUE(form.findChild<QLabel*>("mongoPortError")->isHidden());

    EXPECT_EQ(form.passwordField()->echoMode(), QLineEdit::Password);
    // Looks at labels only: the password field itself does hold the text.
    for (const QLabel* l : form.findChildren<QLabel*>()) EXPECT_FALSE(l->text().contains("s3cret")) << l->objectName().toStdString();
    form.setBusy(true);
    EXPECT_FALSE(form.saveButton()->isEnabled());
    EXPECT_EQ(form.saveButton()->text(), "Sauvegarde...");
}

}  // namespace
}  // namespace tavrin::parametres
