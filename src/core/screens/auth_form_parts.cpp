/*
 * Builds the styled pieces of a form: a header card, a message box and a text field. Each function
 * returns its piece without a parent, so the caller must put it in a layout or give it one. Labels
 * that change later are handed back as plain pointers; they belong to the returned frame's widget
 * tree and must not be used after it is gone. Object names serve as style selectors as well as
 * lookup keys.
 */
#include "core/screens/auth_form_parts.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

#include "core/theme/app_theme.h"
#include "core/widgets/synced_image_widget.h"

namespace tavrin {

namespace {
// Gives "#rrggbb" for use in style sheets. Alpha is dropped: 0x80112233 becomes "#112233".
QString authHex(QRgb c) { return QColor(c).name(); }
}  // namespace

AuthHeaderCard authHeaderCard(const QString& subtitle, std::string_view placeholderIcon) {
    auto* header = new QFrame;
    header->setObjectName(QStringLiteral("headerCard"));
    header->setStyleSheet(QStringLiteral("QFrame#headerCard { background: %1; border: 1px solid %2; border-radius: 12px; }")
                              .arg(authHex(AppTheme::surface), authHex(AppTheme::cardBorder)));
    auto* row = new QHBoxLayout(header);
    row->setContentsMargins(16, 12, 16, 12);
    auto* logo = new SyncedImageWidget;
    logo->setObjectName(QStringLiteral("companyLogo"));
    logo->setCategory("logos");
    logo->setImageSize(48, 48);
    logo->setFit(SyncedImageWidget::Fit::cover);
    logo->setBorderRadius(8);
    logo->setFixedSize(48, 48);
    // The closure keeps its own copy of the icon name, so it does not depend on the caller's
    // string_view still being valid when the placeholder is made.
    logo->setPlaceholder([iconName = std::string(placeholderIcon)](QWidget* p) {
        auto* icon = new QLabel(AppTheme::iconText(iconName), p);
        icon->setFont(AppTheme::iconFont(28));
        icon->setAlignment(Qt::AlignCenter);
        icon->setStyleSheet(QStringLiteral("font-family: \"%1\"; ").arg(AppTheme::iconFontFamily()) +
                            QStringLiteral("color: %1;").arg(authHex(AppTheme::primary)));
        return icon;
    });
    auto* texts = new QVBoxLayout;
    auto* company = new QLabel;
    company->setObjectName(QStringLiteral("companyName"));
    company->setFont(AppTheme::textFont(16, QFont::Bold));
    // A shop with no name yet shows no empty line above the subtitle: the
    // name appears when its settings give one (authShowCompanyName).
    company->setVisible(false);
    auto* sub = new QLabel(subtitle);
    sub->setFont(AppTheme::textFont(13));
    sub->setStyleSheet(QStringLiteral("color: %1;").arg(authHex(AppTheme::mutedText)));
    texts->addWidget(company);
    texts->addWidget(sub);
    row->addWidget(logo);
    // Adding the layout to the row is what gives the two labels the header as their parent; until
    // then they have none.
    row->addLayout(texts, 1);
    return {header, logo, company};
}

void authShowCompanyName(QLabel* label, const std::string& name) {
    label->setText(QString::fromStdString(name).toUpper());
    // Trimming counts only for the test: a name of blanks hides the label, while " acme " is shown
    // as " ACME " with its spaces.
    label->setVisible(!label->text().trimmed().isEmpty());
}

// text must not be null, as it is written without a check. The caller fills that label and shows
// the box.
QFrame* authMessageBox(const char* objectName, QRgb colour, std::string_view icon, QLabel** text) {
    auto* box = new QFrame;
    box->setObjectName(QString::fromLatin1(objectName));
    const QColor c(colour);
    // The selector carries the object name because QLabel is itself a QFrame: a plain QFrame rule
    // would also frame the icon and the text. The one colour gives both tints, with alpha 20 of
    // 255 (about 8%) for the fill and 80 (about 31%) for the border.
    box->setStyleSheet(QStringLiteral("QFrame#%1 { background: rgba(%2,%3,%4,20); border: 1px solid rgba(%2,%3,%4,80); border-radius: 8px; }")
                           .arg(QString::fromLatin1(objectName))
                           .arg(c.red())
                           .arg(c.green())
                           .arg(c.blue()));
    auto* row = new QHBoxLayout(box);
    auto* i = new QLabel(AppTheme::iconText(icon));
    i->setFont(AppTheme::iconFont(20));
    i->setStyleSheet(QStringLiteral("font-family: \"%1\"; ").arg(AppTheme::iconFontFamily()) +
                     QStringLiteral("color: %1; border: none; background: transparent;").arg(authHex(colour)));
    *text = new QLabel;
    (*text)->setWordWrap(true);
    (*text)->setStyleSheet(QStringLiteral("color: %1; border: none; background: transparent;").arg(authHex(colour)));
    row->addWidget(i, 0, Qt::AlignTop);
    row->addWidget(*text, 1);
    // An explicit hide holds when the surrounding form is shown, so an empty box does not appear
    // with it.
    box->hide();
    return box;
}

QLineEdit* authTextField(const char* objectName, const QString& hint, std::string_view icon, bool greyWhenDisabled) {
    auto* e = new QLineEdit;
    e->setObjectName(QString::fromLatin1(objectName));
    e->setPlaceholderText(hint);
    e->setMinimumHeight(48);
    e->setFont(AppTheme::textFont(15));
    e->addAction(AppTheme::icon(icon, QColor(AppTheme::mutedText), 20), QLineEdit::LeadingPosition);
    QString style = QStringLiteral("QLineEdit { border: 1px solid %1; border-radius: 8px; padding: 0 8px; background: %2; }"
                                   "QLineEdit:focus { border: 2px solid %3; }")
                        .arg(authHex(AppTheme::fieldBorder), authHex(AppTheme::surface), authHex(AppTheme::primary));
    // The extra rule applies only in the disabled state, so a field built with it looks like the
    // others while enabled.
    if (greyWhenDisabled)
        style += QStringLiteral("QLineEdit:disabled { background: %1; color: %2; }")
                     .arg(authHex(AppTheme::pageBackground), authHex(AppTheme::mutedText));
    e->setStyleSheet(style);
    return e;
}

}  // namespace tavrin
