#include "core/theme/app_theme.h"

#include <QApplication>
#include <QFile>
#include <QFontDatabase>
#include <QPainter>
#include <QPalette>
#include <QPixmap>
#include <QTemporaryDir>

#include "core/theme/material_icons.h"

namespace tavrin {

namespace {

// Debian's packages put the fonts here; fontconfig knows them too, but
// registering the files makes the families certain wherever the process runs.
constexpr const char* kAppThemeTextFontFiles[] = {
    "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
    "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf",
};
constexpr const char* kAppThemeTextFamily = "DejaVu Sans";
constexpr const char* kAppThemeIconFontFile =
    "/usr/share/fonts/truetype/material-design-icons-iconfont/MaterialIcons-Regular.ttf";

QString appThemeColor(QRgb rgb) { return QColor::fromRgba(rgb).name(QColor::HexRgb).toUpper(); }

struct AppThemeFonts {
    QString text;
    QString icon;
};

const AppThemeFonts& appThemeFonts() {
    static const AppThemeFonts fonts = [] {
        AppThemeFonts f;
        for (const char* file : kAppThemeTextFontFiles)
            if (QFile::exists(file)) QFontDatabase::addApplicationFont(file);
        f.text = kAppThemeTextFamily;
        if (QFile::exists(kAppThemeIconFontFile)) {
            int id = QFontDatabase::addApplicationFont(kAppThemeIconFontFile);
            const auto families = QFontDatabase::applicationFontFamilies(id);
            if (!families.isEmpty()) f.icon = families.front();
        }
        return f;
    }();
    return fonts;
}

}  // namespace

QString AppTheme::styleSheet() {
    const QString primaryC = appThemeColor(primary);
    const QString onSurfaceC = appThemeColor(onSurface);
    const QString fieldBorderC = appThemeColor(fieldBorder);
    QString css;
    // The text family comes from the application font (apply): a family in
    // the style sheet would override every widget's own font, the icon
    // font's glyphs included.
    css += QStringLiteral("QWidget { color: %1; }\n").arg(onSurfaceC);
    css += QStringLiteral("QMainWindow, QStackedWidget[page=\"true\"], QWidget[page=\"true\"] { background: %1; }\n")
               .arg(appThemeColor(pageBackground));
    css += QStringLiteral("QWidget[appBar=\"true\"] { background: %1; color: white; }\n").arg(primaryC);
    css += QStringLiteral("QLabel[appBarTitle=\"true\"] { color: white; font-size: 20px; font-weight: 600; }\n");
    css += QStringLiteral("QFrame[card=\"true\"] { background: white; border: 1px solid %1; border-radius: 12px; }\n")
               .arg(appThemeColor(cardBorder));
    // A focused field trades one pixel of padding for its wider border, so
    // that the text does not move when the focus arrives.
    css += QStringLiteral(
               // not typed: style sheet selectors
               "QLineEdit, QTextEdit, QPlainTextEdit, QSpinBox, QDoubleSpinBox, QDateEdit, QComboBox {"
               " background: white; border: 1px solid %1; border-radius: 8px; padding: 14px 16px; }\n"
               // not typed: style sheet selectors
               "QLineEdit:focus, QTextEdit:focus, QPlainTextEdit:focus, QSpinBox:focus, QDoubleSpinBox:focus,"
               " QDateEdit:focus, QComboBox:focus { border: 2px solid %2; padding: 13px 15px; }\n")
               .arg(fieldBorderC, primaryC);
    // A number field whose text is refused, until it reads.
    css += QStringLiteral("QLineEdit[numberRefused=\"true\"] { border: 2px solid #D32F2F; padding: 13px 15px; }\n");
    // A drop-down keeps the fields' height by its content, not by padding:
    // squeezed into a compact row, padding would leave its current item no
    // room at all and it would draw blank.
    css += QStringLiteral(
               "QComboBox { padding: 0px 16px; min-height: 47px; }\n"
               "QComboBox:focus { padding: 0px 15px; }\n"
               // Left to the base style, the arrow's box drew its own frame
               // over the rounded border's right end: the field looked cut.
               "QComboBox::drop-down { border: none; width: 28px; }\n"
               "QComboBox::down-arrow { image: url(%1); width: 18px; height: 18px; }\n")
               .arg(dropDownArrowFile());
    css += QStringLiteral(
               "QPushButton { background: %1; color: white; border: none; border-radius: 8px;"
               " padding: 14px 24px; font-size: 14px; font-weight: 600; }\n"
               "QPushButton:disabled { background: #F0F0F0; color: %2; }\n"
               "QPushButton[variant=\"outlined\"] { background: transparent; color: %3; border: 1px solid %4; }\n"
               "QPushButton[variant=\"text\"] { background: transparent; color: %1; padding: 10px 16px; }\n")
               .arg(primaryC, appThemeColor(mutedText), onSurfaceC, fieldBorderC);
    css += QStringLiteral(
               "QCheckBox::indicator { width: 18px; height: 18px; background: white; border: 1.5px solid %1;"
               " border-radius: 4px; }\n"
               "QCheckBox::indicator:checked { background: %2; border-color: %2; }\n")
               .arg(fieldBorderC, primaryC);
    css += QStringLiteral("QDialog { background: white; }\n");
    css += QStringLiteral(
               "QFrame[divider=\"true\"] { background: %1; border: none; min-height: 1px; max-height: 1px; }\n")
               .arg(appThemeColor(divider));
    css += QStringLiteral(
               "QToolTip { background: %1; color: white; border: none; border-radius: 4px; font-size: 12px; }\n")
               .arg(appThemeColor(messageBarBackground));
    return css;
}

QString AppTheme::textFontFamily() { return appThemeFonts().text; }

QString AppTheme::iconFontFamily() { return appThemeFonts().icon; }

QFont AppTheme::textFont(int pixelSize, QFont::Weight weight) {
    QFont f(textFontFamily());
    f.setPixelSize(pixelSize);
    f.setWeight(weight);
    return f;
}

QFont AppTheme::iconFont(int pixelSize) {
    QFont f(iconFontFamily());
    f.setPixelSize(pixelSize);
    f.setStyleStrategy(QFont::NoFontMerging);
    return f;
}

QString AppTheme::iconText(std::string_view name) {
    auto point = materialIconCodePoint(name);
    if (point == 0) {
        if (!name.empty()) noteUnresolvedIconName(name);
        return {};
    }
    char32_t c = point;
    return QString::fromUcs4(&c, 1);
}

QString AppTheme::dropDownArrowFile() {
    // Style sheets take an arrow only as an image file: drawn once per
    // process into a folder of its own, removed when the process ends.
    static QTemporaryDir folder;
    static const QString path = [] {
        if (!folder.isValid()) return QString();
        const QString file = folder.filePath(QStringLiteral("expand-more.png"));
        icon("expand_more", QColor::fromRgba(mutedText), 20).pixmap(20, 20).save(file);
        return file;
    }();
    return path;
}

QIcon AppTheme::icon(std::string_view name, QColor color, int pixelSize) {
    const QString glyph = iconText(name);
    if (glyph.isEmpty()) return {};
    QPixmap pm(pixelSize * 2, pixelSize * 2);  // sharp on scaled screens too
    pm.setDevicePixelRatio(2.0);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::TextAntialiasing);
    p.setFont(iconFont(pixelSize));
    p.setPen(color);
    p.drawText(QRect(0, 0, pixelSize, pixelSize), Qt::AlignCenter, glyph);
    p.end();
    return QIcon(pm);
}

void AppTheme::apply(QApplication& app) {
    app.setFont(textFont(14));
    QPalette pal = app.palette();
    pal.setColor(QPalette::Window, QColor::fromRgba(pageBackground));
    pal.setColor(QPalette::Base, QColor::fromRgba(surface));
    pal.setColor(QPalette::Text, QColor::fromRgba(onSurface));
    pal.setColor(QPalette::WindowText, QColor::fromRgba(onSurface));
    pal.setColor(QPalette::Highlight, QColor::fromRgba(primary));
    pal.setColor(QPalette::HighlightedText, QColor::fromRgba(onPrimary));
    pal.setColor(QPalette::PlaceholderText, QColor::fromRgba(hint));
    pal.setColor(QPalette::ToolTipBase, QColor::fromRgba(messageBarBackground));
    pal.setColor(QPalette::ToolTipText, Qt::white);
    app.setPalette(pal);
    app.setStyleSheet(styleSheet());
}

}  // namespace tavrin
