/*
 * Lets the user check and correct which file column fills each field before an import. The
 * constructor builds the widgets from a model that has already detected a first mapping, and
 * refresh() then derives states, texts and preview from that model. A combo change goes through
 * chooseColumn() into the model and back out through refresh(), so the widgets hold no mapping of
 * their own. The import button stores the mapping before it accepts the dialog, and show() returns
 * it, or none when the dialog is closed otherwise.
 */
#include "core/widgets/import_column_mapping_dialog.h"

#include <QComboBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QStyle>
#include <QTableWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace tavrin {

namespace {

QString importDialogQ(const std::string& s) { return QString::fromStdString(s); }

// First entry of each combo, at index 0, standing for no column. File columns therefore start at
// index 1.
const char* const importDialogIgnore = "— Ignorer —";

// The frame and combo rules select on the dynamic properties mapState and placeholder, which
// refresh() sets. The names and values here must match those used there.
const char* const importDialogStyle = R"(
QDialog#importColumnMappingDialog, QScrollArea#importBody, QWidget#importBodyContent { background: #FFFFFF; }
QLabel#importTitle { font-size: 17px; font-weight: 600; color: #1F2937; }
QLabel#importFileName { color: #6B7280; }
QToolButton#importCloseButton { border: none; font-size: 16px; color: #6B7280; padding: 4px 8px; }
QToolButton#importCloseButton:hover { background: #F3F4F6; border-radius: 6px; }
QLabel#importBanner { background: #E8F1FB; color: #0B4F8A; border: 1px solid #BFD8F2;
                      border-radius: 8px; padding: 10px; }
QLabel#importTableHeading { color: #6B7280; font-weight: 600; }
QFrame[mapState="missing"] { background: #FEF2F2; border: 1px solid #EF4444; border-radius: 8px; }
QFrame[mapState="mapped"] { background: #F0FDF4; border: 1px solid #22C55E; border-radius: 8px; }
QFrame[mapState="optional"] { background: #FFFFFF; border: 1px solid #E5E7EB; border-radius: 8px; }
QFrame[mapState] QLabel { border: none; background: transparent; }
QComboBox[placeholder="true"] { color: #9CA3AF; }
QLabel#importPreviewHeading { font-weight: 600; color: #1F2937; }
QPushButton#importButton { background: #006699; color: white; border: none; border-radius: 6px;
                           padding: 8px 18px; font-weight: 600; }
QPushButton#importButton:disabled { background: #C7D2DC; color: #F8FAFC; }
)";

}  // namespace

// The model is built in the initialiser list, so the detected choices are ready when the body
// creates the combos.
ImportColumnMappingDialog::ImportColumnMappingDialog(QWidget* parent, std::vector<ImportFieldDef> fields,
                                                     const std::vector<std::string>& headers,
                                                     const std::string& fileName,
                                                     std::vector<std::vector<std::string>> previewRows,
                                                     const std::string& title)
    : QDialog(parent), model_(std::move(fields), headers), previewRows_(std::move(previewRows)) {
    setObjectName("importColumnMappingDialog");
    setModal(true);
    setWindowTitle(importDialogQ(title));
    setFixedWidth(740);
    setMaximumHeight(700);
    setStyleSheet(importDialogStyle);

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(20, 16, 20, 16);
    outer->setSpacing(12);

    // Header: icon, title over the file name, close button.
    auto* header = new QHBoxLayout;
    auto* icon = new QLabel;
    icon->setPixmap(style()->standardIcon(QStyle::SP_FileDialogDetailedView).pixmap(28, 28));
    header->addWidget(icon);
    auto* titles = new QVBoxLayout;
    titles->setSpacing(2);
    auto* titleLabel = new QLabel(importDialogQ(title));
    titleLabel->setObjectName("importTitle");
    titles->addWidget(titleLabel);
    auto* fileLabel = new QLabel;
    fileLabel->setObjectName("importFileName");
    // The visible name is cut to 600 pixels, so the tooltip carries it whole.
    fileLabel->setToolTip(importDialogQ(fileName));
    fileLabel->setText(fileLabel->fontMetrics().elidedText(importDialogQ(fileName), Qt::ElideRight, 600));
    titles->addWidget(fileLabel);
    header->addLayout(titles, 1);
    auto* close = new QToolButton;
    close->setObjectName("importCloseButton");
    close->setText("✕");
    close->setToolTip("Fermer");
    connect(close, &QToolButton::clicked, this, &QDialog::reject);
    header->addWidget(close, 0, Qt::AlignTop);
    outer->addLayout(header);

    // Body: banner, one row per field, preview; it scrolls between header and footer.
    auto* body = new QWidget;
    body->setObjectName("importBodyContent");
    auto* bodyLayout = new QVBoxLayout(body);
    bodyLayout->setContentsMargins(0, 0, 6, 0);
    bodyLayout->setSpacing(8);
    banner_ = new QLabel;
    banner_->setObjectName("importBanner");
    banner_->setWordWrap(true);
    bodyLayout->addWidget(banner_);

    auto* headings = new QHBoxLayout;
    auto* h1 = new QLabel("Champ de l'application");
    auto* h2 = new QLabel("Colonne dans votre fichier");
    h1->setObjectName("importTableHeading");
    h2->setObjectName("importTableHeading");
    headings->addSpacing(26);
    headings->addWidget(h1, 1);
    headings->addSpacing(30);
    headings->addWidget(h2, 1);
    bodyLayout->addLayout(headings);

    const auto& fieldDefs = model_.fields();
    // One row per field, in the model's order. rows_[i] belongs to field i, which refresh() relies
    // on when it uses one index for both.
    for (std::size_t i = 0; i < fieldDefs.size(); ++i) {
        const auto& f = fieldDefs[i];
        FieldRow row;
        row.frame = new QFrame;
        // The key in the object name gives each row, and the combo below, a name of its own to be
        // found by.
        row.frame->setObjectName(importDialogQ("importRow_" + f.key));
        auto* line = new QHBoxLayout(row.frame);
        line->setContentsMargins(10, 6, 10, 6);
        // An optional field gets an empty label of the same width, so the field names stay
        // aligned.
        auto* star = new QLabel(f.required ? "*" : "");
        star->setFixedWidth(12);
        if (f.required) {
            star->setStyleSheet("color: #DC2626; font-weight: 700;");
            star->setToolTip("Champ obligatoire");
        }
        line->addWidget(star);
        auto* label = new QLabel(importDialogQ(f.label));
        if (f.required) label->setStyleSheet("font-weight: 600;");
        line->addWidget(label, 1);
        row.arrow = new QLabel;
        row.arrow->setFixedWidth(24);
        row.arrow->setAlignment(Qt::AlignCenter);
        line->addWidget(row.arrow);
        row.combo = new QComboBox;
        row.combo->setObjectName(importDialogQ("importCombo_" + f.key));
        row.combo->addItem(importDialogIgnore);
        for (const auto& c : model_.columns()) row.combo->addItem(importDialogQ(c));
        // A detected choice was copied from columns(), so the search finds it. The + 1 skips the
        // ignore entry: the column at position 2 is combo index 3.
        if (const auto& chosen = model_.choice(i)) {
            const auto& cols = model_.columns();
            const auto at = std::find(cols.begin(), cols.end(), *chosen);
            row.combo->setCurrentIndex(static_cast<int>(at - cols.begin()) + 1);
        }
        // Connected only after the entries and the first index are set. Filling the combo changes
        // its index too, and chooseColumn() would then call refresh() before the preview and
        // footer widgets exist. The field index is captured by value because the loop variable is
        // gone when the signal fires.
        connect(row.combo, &QComboBox::currentIndexChanged, this,
                [this, i](int index) { chooseColumn(i, index); });
        line->addWidget(row.combo, 1);
        bodyLayout->addWidget(row.frame);
        // FieldRow is copied, but it holds pointers to the same widgets, which belong to their Qt
        // parents.
        rows_.push_back(row);
    }

    previewHeading_ = new QLabel;
    previewHeading_->setObjectName("importPreviewHeading");
    bodyLayout->addSpacing(6);
    bodyLayout->addWidget(previewHeading_);
    previewTable_ = new QTableWidget;
    previewTable_->setObjectName("importPreviewTable");
    previewTable_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    previewTable_->verticalHeader()->hide();
    previewTable_->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    previewTable_->horizontalHeader()->setMinimumSectionSize(110);
    bodyLayout->addWidget(previewTable_);
    bodyLayout->addStretch(1);

    auto* scroll = new QScrollArea;
    scroll->setObjectName("importBody");
    scroll->setWidget(body);
    // The body follows the width of the scroll area, which suits the horizontal bar being off;
    // only its height scrolls.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    outer->addWidget(scroll, 1);

    // Footer: what is still missing, and the import button.
    auto* footer = new QHBoxLayout;
    footerIcon_ = new QLabel;
    footer->addWidget(footerIcon_);
    footerText_ = new QLabel;
    footerText_->setObjectName("importFooterText");
    footerText_->setWordWrap(true);
    footer->addWidget(footerText_, 1);
    importButton_ = new QPushButton("Importer");
    importButton_->setObjectName("importButton");
    importButton_->setIcon(style()->standardIcon(QStyle::SP_ArrowDown));
    // The rule is tested again at the click, so a mapping without a required field is not accepted
    // even if the button were left enabled. The result is stored before accept(), which ends
    // exec() in show().
    connect(importButton_, &QPushButton::clicked, this, [this] {
        if (!model_.canImport()) return;
        result_ = model_.mapping();
        accept();
    });
    footer->addWidget(importButton_);
    outer->addLayout(footer);

    // Must run before the size is computed, since it sets the banner text and shows or hides the
    // preview, and both change the body's height hint. A hint of 400 opens the dialog at 570, and
    // one of 600 stops at 700.
    refresh();
    // Open as tall as the content needs, up to the maximum; the body scrolls beyond.
    resize(740, std::min(700, body->sizeHint().height() + 170));
}

std::optional<ImportColumnMapping> ImportColumnMappingDialog::show(QWidget* context, std::vector<ImportFieldDef> fields,
                                                                   const std::vector<std::string>& headers,
                                                                   const std::string& fileName,
                                                                   std::vector<std::vector<std::string>> previewRows,
                                                                   const std::string& title) {
    // The dialog lives on the stack and is destroyed on return, so the mapping is handed back by
    // value.
    ImportColumnMappingDialog dialog(context, std::move(fields), headers, fileName, std::move(previewRows), title);
    if (dialog.exec() != QDialog::Accepted) return std::nullopt;
    return dialog.result();
}

void ImportColumnMappingDialog::chooseColumn(std::size_t field, int comboIndex) {
    const auto& cols = model_.columns();
    // Index 0 is the ignore entry, and Qt reports -1 when a combo has no current entry; both clear
    // the choice. Index 3 takes cols[2], and the upper check keeps that access within the list.
    if (comboIndex <= 0 || static_cast<std::size_t>(comboIndex) > cols.size())
        model_.choose(field, std::nullopt);
    else
        model_.choose(field, cols[static_cast<std::size_t>(comboIndex - 1)]);
    // One choice can change the counts, the missing fields, the button and the preview, so the
    // whole view is refreshed and not just this row.
    refresh();
}

// Reads the model and writes to the widgets. It leaves the combos' current index alone, so it does
// not trigger chooseColumn() again.
void ImportColumnMappingDialog::refresh() {
    const auto mapped = model_.mappedCount();
    banner_->setText(QString("Associez chaque champ de l'application à la colonne correspondante de votre fichier. ") +
                     QString::number(mapped) +
                     " champ(s) auto-détecté(s). Les champs marqués * sont obligatoires.");

    for (std::size_t i = 0; i < rows_.size(); ++i) {
        const bool has = model_.choice(i).has_value();
        const bool required = model_.fields()[i].required;
        auto& row = rows_[i];
        // A chosen column wins over the required flag, so a required field turns from "missing" to
        // "mapped" as soon as it has one, while an unmatched optional field stays neutral.
        row.frame->setProperty("mapState", has ? "mapped" : (required ? "missing" : "optional"));
        // Qt does not apply property selectors again when a property changes. Without unpolish and
        // polish the frame would keep the colours of its former state; the combo below needs the
        // same.
        row.frame->style()->unpolish(row.frame);
        row.frame->style()->polish(row.frame);
        row.arrow->setText(has ? "→" : "—");
        row.arrow->setStyleSheet(has ? "color: #16A34A; font-size: 16px;" : "color: #9CA3AF;");
        row.combo->setProperty("placeholder", !has);
        row.combo->style()->unpolish(row.combo);
        row.combo->style()->polish(row.combo);
    }

    const auto missing = model_.missingRequiredLabels();
    // The footer names the missing fields by label, so the user can see why the button is
    // disabled. Once none is missing it shows the number of mapped fields.
    if (!missing.empty()) {
        QStringList labels;
        for (const auto& l : missing) labels << importDialogQ(l);
        footerIcon_->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxWarning).pixmap(18, 18));
        footerText_->setText("Champs obligatoires non associés : " + labels.join(", "));
        footerText_->setStyleSheet("color: #DC2626;");
    } else {
        footerIcon_->setPixmap(style()->standardIcon(QStyle::SP_DialogApplyButton).pixmap(18, 18));
        footerText_->setText(QString::number(mapped) + " champ(s) associé(s)");
        footerText_->setStyleSheet("color: #16A34A;");
    }
    // canImport() is the same test the click handler makes, so the button and the handler agree.
    importButton_->setEnabled(model_.canImport());
    refreshPreview();
}

// Rebuilds the preview with one column per mapped field, in field order rather than file order,
// under the application's labels.
void ImportColumnMappingDialog::refreshPreview() {
    std::vector<std::size_t> mappedFields;
    // Table columns and fields have different numbers once a field is left out. With fields 0 and
    // 2 mapped, the list is {0, 2} and table column 1 shows field 2.
    for (std::size_t i = 0; i < model_.fields().size(); ++i)
        if (model_.choice(i)) mappedFields.push_back(i);
    // Without rows or mapped fields there is nothing to show. The early return also means that row
    // 0 exists when its height is read below.
    const bool visible = !previewRows_.empty() && !mappedFields.empty();
    previewHeading_->setVisible(visible);
    previewTable_->setVisible(visible);
    if (!visible) return;

    previewHeading_->setText("Aperçu (" + QString::number(previewRows_.size()) + " première(s) ligne(s))");
    // clear() drops the former cells and header texts but keeps the dimensions, so both counts are
    // set again. The column count comes before the labels, which need existing columns.
    previewTable_->clear();
    previewTable_->setColumnCount(static_cast<int>(mappedFields.size()));
    previewTable_->setRowCount(static_cast<int>(previewRows_.size()));
    QStringList labels;
    for (auto i : mappedFields) labels << importDialogQ(model_.fields()[i].label);
    previewTable_->setHorizontalHeaderLabels(labels);
    for (std::size_t r = 0; r < previewRows_.size(); ++r) {
        for (std::size_t c = 0; c < mappedFields.size(); ++c) {
            // The dereference holds because mappedFields lists only fields that have a choice. A
            // short row or an empty cell gives none and shows as a grey dash.
            const auto value = model_.previewCell(previewRows_[r], *model_.choice(mappedFields[c]));
            auto* item = new QTableWidgetItem(value ? importDialogQ(*value) : QString("—"));
            if (!value) item->setForeground(QColor("#9CA3AF"));
            // setItem() passes ownership to the table, which deletes the item at the next clear()
            // or with itself.
            previewTable_->setItem(static_cast<int>(r), static_cast<int>(c), item);
        }
    }
    previewTable_->resizeColumnsToContents();
    // The fixed height makes the rows fit, so that the dialog body scrolls rather than the table.
    // With a header of 25, a frame of 1 and five rows of 30 it is 25 + 2 + 150 + 18 = 195. The
    // first row's height stands for the others.
    const int height = previewTable_->horizontalHeader()->height() + previewTable_->frameWidth() * 2 +
                       previewTable_->rowHeight(0) * static_cast<int>(previewRows_.size()) + 18;
    previewTable_->setFixedHeight(height);
}

}  // namespace tavrin
