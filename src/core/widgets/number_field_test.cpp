// The one number field: what it reads, shows and refuses, and where it says so.
#include "core/widgets/number_field.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>
#include <QWidget>

#include <gtest/gtest.h>

#include "core/theme/lumo_text_field.h"

namespace tavrin {
namespace {

// The narrow no-break space that groups thousands in what the field shows; the typed cases use a
// plain space, so both must read.
const QString kGroup = QString::fromUtf8("\u202F");

TEST(NumberField, ReadsShowsAndRefusesWithItsMessageUnderTheField) {
    struct Case {
        const char* typed;
        NumberRule rule;
        std::optional<double> read;
        QString shownBack;  // the value set back into the field
    };
    // Money with decimals gets its cents in full: a text ending in ",5" is padded to ",50", while
    // a rate or a quantity keeps "2,5" or "7,5". The last three are refused, and "2,5" shows that
    // the rule decides: it reads as a rate but not as a count.
    const Case cases[] = {
        {"1 250 000", NumberField::money(), 1250000, "1" + kGroup + "250" + kGroup + "000"},
        {"1 250 000,50", NumberField::money(), 1250000.5, "1" + kGroup + "250" + kGroup + "000,50"},
        {"2,5", NumberField::percent(), 2.5, "2,5"},
        {"7,5", NumberField::quantity(), 7.5, "7,5"},
        {"1250000", NumberField::money(), 1250000, "1" + kGroup + "250" + kGroup + "000"},
        {"abc", NumberField::money(), std::nullopt, {}},
        {"132.000", NumberField::money(), std::nullopt, {}},
        {"2,5", NumberField::count(), std::nullopt, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        // The form is never shown. The field therefore counts as not yet created rather than as
        // being hidden, and may still add its message label; visibility is checked with isHidden()
        // for the same reason.
        QWidget form;
        auto* column = new QVBoxLayout(&form);
        // The field shares a row with its unit, so the message has to climb out of the row into
        // the column.
        auto* row = new QHBoxLayout;
        column->addLayout(row);
        auto* field = new NumberField(c.rule);
        field->setObjectName("montant");
        row->addWidget(field);
        row->addWidget(new QLabel("FCFA"));
        column->addWidget(new QLabel("suivant"));
        field->setText(QString::fromUtf8(c.typed));
        EXPECT_EQ(field->value(), c.read);
        EXPECT_EQ(field->check(), c.read.has_value());
        // The label is named after the field and made at the first refusal, so for a text that
        // reads there may be none.
        auto* message = form.findChild<QLabel*>("montantMessage");
        if (c.read) {
            EXPECT_TRUE(field->error().isEmpty());
            EXPECT_TRUE(!message || message->isHidden());
            field->setValue(*c.read);
            EXPECT_EQ(field->text(), c.shownBack);
            EXPECT_EQ(field->value(), c.read) << "what the field shows reads back";
            continue;
        }
        ASSERT_NE(message, nullptr);
        EXPECT_FALSE(message->isHidden());
        EXPECT_EQ(message->text(), field->error());
        EXPECT_FALSE(message->text().isEmpty());
        // The row is item 0, the message item 1, and "suivant" is pushed to item 2.
        EXPECT_EQ(column->indexOf(message), 1) << "under the field's row, above what follows";
        EXPECT_TRUE(field->property("numberRefused").toBool());
        // setText() emits textChanged but not editingFinished, so the message clears on the change
        // itself, without a new check().
        field->setText("12");
        EXPECT_TRUE(message->isHidden()) << "the message goes once the text reads";
        EXPECT_FALSE(field->property("numberRefused").toBool());
    }
}

TEST(NumberField, AnEmptyFieldIsNoValueUnlessRequired) {
    NumberField field(NumberField::money());
    EXPECT_EQ(field.value(), std::nullopt);
    // Empty is not an error here, so value() being none does not tell an empty field from a
    // refused one; check() does.
    EXPECT_TRUE(field.check());
    EXPECT_EQ(field.valueOr(0), 0);
    field.setRequired("Saisissez le montant");
    EXPECT_FALSE(field.check());
    EXPECT_EQ(field.error(), "Saisissez le montant");
    QLabel own;
    field.setMessageLabel(&own);
    // Giving the field a label does not copy the current message into it; the next check() fills
    // it.
    field.check();
    EXPECT_EQ(own.text(), "Saisissez le montant") << "the form's own label takes the message";
}

// A long refusal at a narrow field is read whole: wrapped under it, in the
// field's own label, a form's label or the theme's field alike.
TEST(NumberField, ARefusalIsShownWholeAtANarrowField) {
    const QString ambigu = QString::fromUtf8(
        "« 1 250.000 » est ambigu : écrivez 1 250 000 pour des milliers, ou une virgule pour des décimales (1 250,000)");
    // A label given less height than its wrapped text needs at its actual width would cut lines
    // off, so the two are compared.
    const auto whole = [](QLabel* label) {
        ASSERT_TRUE(label);
        EXPECT_TRUE(label->wordWrap());
        const int width = label->width();
        EXPECT_GE(label->height(), label->heightForWidth(width)) << "every wrapped line has its room";
    };
    QWidget form;
    // Narrow enough that the long sentence has to wrap.
    form.setFixedWidth(160);
    auto* column = new QVBoxLayout(&form);
    auto* own = new NumberField(NumberField::money());
    own->setObjectName("prix");
    column->addWidget(own);
    auto* given = new QLabel;
    auto* other = new NumberField(NumberField::money());
    column->addWidget(other);
    column->addWidget(given);
    other->setMessageLabel(given);
    // The validator accepts any text, so the error shown comes from the number reading.
    auto* theme = new LumoTextField({.keyboardType = LumoKeyboardType::number, .validator = [](const QString&) {
                                         return std::optional<QString>();
                                     }});
    column->addWidget(theme);
    // Shown before the checks, since the labels need real sizes to be measured.
    form.show();
    for (NumberField* f : {own, other, theme->numberEditor()}) {
        f->setText("1 250.000");
        f->check();
    }
    theme->setText("1 250.000");
    // The refusals have just added or filled labels, so the layout is refreshed first. The form
    // then takes the height those wrapped texts need at 160 wide, and the second pass shares that
    // height out before the labels are measured.
    form.layout()->activate();
    form.resize(160, form.layout()->totalHeightForWidth(160));
    form.layout()->activate();
    QApplication::processEvents();
    EXPECT_EQ(own->shownMessage(), ambigu);
    whole(form.findChild<QLabel*>("prixMessage"));
    EXPECT_EQ(given->text(), ambigu);
    whole(given);
    EXPECT_EQ(theme->errorText(), ambigu);
    EXPECT_TRUE(theme->findChild<QLabel*>("errorText")->wordWrap()) << "wrapped, not cut at the field's width";
}

}  // namespace
}  // namespace tavrin
