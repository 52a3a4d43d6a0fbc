/*
 * Turns a catalogue article or free typing into one or more invoice lines. Choosing a suggestion
 * leads to selectArticle, which fills in the description, the rate and the net price; ticking
 * variants then adjusts the price. The number fields feed quantite_, prix_ and remise_ as they
 * change, and ajouter checks these values and fills lignes_ before accepting. The variant boxes
 * and the rate list are drawn from article_, variantes_, sansVariante_ and tauxTva_, so that state
 * is changed first and the widgets are rebuilt after it.
 */
#include "features/facturation/widgets/ligne_facture_dialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCompleter>
#include <QDateTime>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QStringListModel>
#include <QVBoxLayout>

#include <algorithm>
#include <map>

#include "core/currency/app_constants.h"
#include "core/theme/app_theme.h"
#include "features/facturation/widgets/ligne_saisie_checks.h"
#include "platform/number_format.h"
#include "core/widgets/number_field.h"

namespace tavrin::facturation {

namespace {
QString lfQs(const std::string& s) { return QString::fromStdString(s); }
// A French decimal comma, which the fields read back (lireNombre).
QString lfPriceText(double v) { return lfQs(formatFixed(v, AppConstants::showDecimals ? 2 : 0)).replace('.', ','); }
// Also serves as the key that leads from a chosen suggestion back to its article, so the
// suggestions and the search field must both use it.
QString lfLabel(const catalogue::Article& a) { return lfQs(a.code) + " - " + lfQs(a.nom); }
// A variant without a name is shown by its id.
QString lfVariantName(const catalogue::ArticleVariante& v) { return lfQs(v.varianteNom.value_or(v.varianteId)); }
}  // namespace

// Empty when the text gives no number; each caller picks its own fallback. Negative values are let
// through here, as judging the range is left to the checks in ajouter.
std::optional<double> LigneFactureDialog::lireNombre(const QString& text) {
    return readTypedNumber(text.toStdString(), NumberRule{.decimals = 15, .negative = true}).value;
}

// The rate is a percentage: 120 with tax at 20 gives 120 / 1.2 = 100 net. A rate of 0 leaves the
// price as it is.
double LigneFactureDialog::prixHorsTaxe(double prixTTC, double tva) { return prixTTC / (1 + tva / 100); }

// tauxTva_ starts at the default rate, and rebuildTva runs last because it needs both that rate
// and the combo box.
LigneFactureDialog::LigneFactureDialog(std::vector<catalogue::Article> articles, std::vector<Taxe> taxes,
                                       double tauxTvaParDefaut, QWidget* parent)
    : QDialog(parent), articles_(std::move(articles)), taxes_(std::move(taxes)), tauxDefaut_(tauxTvaParDefaut),
      tauxTva_(tauxTvaParDefaut) {
    setObjectName("ligneFactureDialog");
    setWindowTitle("Ajouter une ligne");
    setMinimumWidth(500);
    auto* outer = new QVBoxLayout(this);
    auto* title = new QLabel("Ajouter une ligne");
    title->setStyleSheet("font-size: 17px; font-weight: bold;");
    outer->addWidget(title);
    auto* scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto* content = new QWidget;
    auto* v = new QVBoxLayout(content);
    v->addWidget(new QLabel("Article"));
    articleField_ = new QLineEdit;
    articleField_->setObjectName("articleField");
    articleField_->addAction(AppTheme::icon("search", QColor(0x9E, 0x9E, 0x9E), 18), QLineEdit::LeadingPosition);
    auto* completer = new QCompleter(this);
    auto* model = new QStringListModel(this);
    completer->setModel(model);
    completer->setCaseSensitivity(Qt::CaseInsensitive);
    completer->setFilterMode(Qt::MatchContains);
    // The completer shows its model as it stands. The filtering is done beforehand by
    // articleSuggestions, which also searches names and codes separately.
    completer->setCompletionMode(QCompleter::UnfilteredPopupCompletion);
    articleField_->setCompleter(completer);
    // textEdited reports typing only, so the label written by selectArticle does not open the list
    // again. Emptying the field drops the article; other edits leave the selection alone.
    connect(articleField_, &QLineEdit::textEdited, this, [this, model, completer](const QString& t) {
        if (t.isEmpty()) selectArticle(std::nullopt);
        model->setStringList(articleSuggestions(t));
        completer->complete();
    });
    // The completer hands back only the text, so the article is found by its label; if two labels
    // are equal, the first in the catalogue is taken.
    connect(completer, qOverload<const QString&>(&QCompleter::activated), this, [this](const QString& text) {
        for (const auto& a : articles_)
            if (lfLabel(a) == text) {
                selectArticle(a);
                return;
            }
    });
    v->addWidget(articleField_);
    variantsBox_ = new QGroupBox("Variantes");
    variantsBox_->setObjectName("variantsBox");
    variantsLayout_ = new QVBoxLayout(variantsBox_);
    variantsBox_->hide();
    v->addWidget(variantsBox_);
    v->addWidget(new QLabel("Description"));
    description_ = new QLineEdit;
    description_->setObjectName("descriptionField");
    v->addWidget(description_);
    descriptionErreur_ = FieldErrorLabel::sous(description_, v);
    auto* row1 = new QHBoxLayout;
    auto* qv = new QVBoxLayout;
    qv->addWidget(new QLabel(QString::fromUtf8("Quantité")));
    quantiteField_ = new NumberField(NumberRule{.decimals = 15, .negative = true});
    // Set before textChanged is connected further down, so quantite_ keeps its initial value until
    // the field changes.
    quantiteField_->setText("1");
    quantiteField_->setObjectName("quantiteField");
    quantiteField_->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    qv->addWidget(quantiteField_);
    quantiteErreur_ = FieldErrorLabel::sous(quantiteField_, qv);
    qv->addStretch();
    row1->addLayout(qv);
    auto* pv = new QVBoxLayout;
    pv->addWidget(new QLabel("Prix HT"));
    prixField_ = new NumberField(NumberRule{.decimals = 15, .negative = true});
    prixField_->setText("0");
    prixField_->setObjectName("prixField");
    prixField_->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    pv->addWidget(prixField_);
    prixErreur_ = FieldErrorLabel::sous(prixField_, pv);
    pv->addStretch();
    row1->addLayout(pv);
    v->addLayout(row1);
    auto* row2 = new QHBoxLayout;
    auto* rv = new QVBoxLayout;
    rv->addWidget(new QLabel("Remise (%)"));
    remiseField_ = new NumberField(NumberRule{.decimals = 15, .negative = true});
    remiseField_->setText("0");
    remiseField_->setObjectName("remiseField");
    rv->addWidget(remiseField_);
    remiseErreur_ = FieldErrorLabel::sous(remiseField_, rv);
    rv->addStretch();
    row2->addLayout(rv, 1);
    auto* tv = new QVBoxLayout;
    tv->addWidget(new QLabel("TVA"));
    tva_ = new QComboBox;
    tva_->setObjectName("tvaCombo");
    tv->addWidget(tva_);
    tv->addStretch();
    row2->addLayout(tv, 2);
    v->addLayout(row2);
    v->addStretch();
    scroll->setWidget(content);
    outer->addWidget(scroll, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    auto* cancel = new QPushButton("Annuler");
    cancel->setObjectName("cancelButton");
    auto* add = new QPushButton("Ajouter");
    add->setObjectName("addButton");
    add->setDefault(true);
    buttons->addWidget(cancel);
    buttons->addWidget(add);
    outer->addLayout(buttons);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(add, &QPushButton::clicked, this, [this] { ajouter(); });
    // Text that gives no number counts as 1 for the quantity, and as 0 for the price and the
    // discount.
    connect(quantiteField_, &QLineEdit::textChanged, this, [this](const QString& t) { quantite_ = lireNombre(t).value_or(1); });
    connect(prixField_, &QLineEdit::textChanged, this, [this](const QString& t) { prix_ = lireNombre(t).value_or(0); });
    connect(remiseField_, &QLineEdit::textChanged, this, [this](const QString& t) { remise_ = lireNombre(t).value_or(0); });
    // activated comes from the user's choice only; the selection made by rebuildTva does not pass
    // through here.
    connect(tva_, qOverload<int>(&QComboBox::activated), this, [this](int i) {
        // not typed: a list item's own rate
        if (i >= 0) tauxTva_ = tva_->itemData(i).toDouble();
    });
    rebuildTva();
}

// With nothing typed, the first ten articles are offered. Otherwise each article whose name or
// code contains the text is listed, in catalogue order and without a limit: "vis" finds the code
// VIS-01 as well as the name Tournevis.
QStringList LigneFactureDialog::articleSuggestions(const QString& typed) const {
    QStringList out;
    const QString q = typed.toLower();
    for (const auto& a : articles_) {
        if (q.isEmpty()) {
            if (out.size() == 10) break;
            out << lfLabel(a);
        } else if (lfQs(a.nom).toLower().contains(q) || lfQs(a.code).toLower().contains(q)) {
            out << lfLabel(a);
        }
    }
    return out;
}

// Keeps the exact price and shows a rounded one. With decimals shown, 100 at 20 % is stored as
// 83.3333... and displayed as "83,33". Without the blocker, textChanged would read the rounded
// text back into prix_.
void LigneFactureDialog::setPrix(double prix) {
    prix_ = prix;
    const QSignalBlocker block(prixField_);
    prixField_->setText(lfPriceText(prix));
}

// Starts afresh for the new article: ticks made for the previous one are dropped. Without an
// article, the description is emptied and the default rate comes back.
void LigneFactureDialog::selectArticle(const std::optional<catalogue::Article>& article) {
    article_ = article;
    variantes_.clear();
    sansVariante_ = false;
    if (article) {
        {
            const QSignalBlocker block(articleField_);
            articleField_->setText(lfLabel(*article));
        }
        description_->setText(lfQs(article->nom));
        tauxTva_ = article->tva;
        setPrix(prixHorsTaxe(article->prixVente, article->tva));
    } else {
        description_->clear();
        tauxTva_ = tauxDefaut_;
        setPrix(0);
        // setPrix may have written "0,00"; this puts back the plain "0" the dialog opens with. The
        // change signal only stores 0 again.
        prixField_->setText("0");
    }
    // The price and the rate of a catalogue article come from the catalogue, so both are locked
    // until the article is cleared.
    prixField_->setEnabled(!article_);
    tva_->setEnabled(!article_);
    rebuildVariants();
    rebuildTva();
}

// The pointer leads into article_ and holds only until another article is selected. Null without
// an article or a matching id.
const catalogue::ArticleVariante* LigneFactureDialog::variante(const std::string& id) const {
    if (!article_) return nullptr;
    for (const auto& v : article_->variantes)
        if (v.varianteId == id) return &v;
    return nullptr;
}

// In catalogue order; the pointers live no longer than the current article_.
std::vector<const catalogue::ArticleVariante*> LigneFactureDialog::variantesActives() const {
    std::vector<const catalogue::ArticleVariante*> out;
    if (article_)
        for (const auto& v : article_->variantes)
            if (v.actif) out.push_back(&v);
    return out;
}

// Excludes the single variants: turning it on unticks them and returns to the article's own price.
// Turning it off brings no earlier tick back.
void LigneFactureDialog::setSansVariante(bool on) {
    sansVariante_ = on;
    if (on && article_) {
        variantes_.clear();
        setPrix(prixHorsTaxe(article_->prixVente, article_->tva));
    }
    rebuildVariants();
}

// Ignored while "Sans variante spécifique" is on. The id must belong to the current article, since
// the price of the variant found is read directly.
void LigneFactureDialog::setVarianteCochee(const std::string& id, bool on) {
    if (!article_ || sansVariante_) return;
    if (on) variantes_.insert(id);
    else variantes_.erase(id);
    // One tick shows that variant's price; none or several show the article's. Ticking A shows A's
    // price, adding B the article's, and unticking B shows A's again. Going from three ticks to
    // two needs no change, as the article's price is already there.
    if (variantes_.size() == 1) {
        setPrix(prixHorsTaxe(variante(*variantes_.begin())->prixVente, article_->tva));
    } else if (variantes_.empty() || (on && variantes_.size() >= 2)) {
        setPrix(prixHorsTaxe(article_->prixVente, article_->tva));
    }
    rebuildVariants();
}

// takeAt hands over the item but not its widget, so both are deleted here; the layout itself is
// kept and filled again.
void LigneFactureDialog::rebuildVariants() {
    while (QLayoutItem* item = variantsLayout_->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    const auto actives = variantesActives();
    variantsBox_->setVisible(!actives.empty());
    if (actives.empty()) return;
    auto* none = new QCheckBox("Sans variante spécifique");
    none->setObjectName("sansVariante");
    // Set before the connection is made, so restoring the state does not count as a click.
    none->setChecked(sansVariante_);
    // Queued because setSansVariante rebuilds this box: run directly, it would delete the checkbox
    // while that is still sending its signal. The variant boxes below do the same.
    connect(none, &QCheckBox::toggled, this, [this](bool on) { QMetaObject::invokeMethod(this, [this, on] { setSansVariante(on); }, Qt::QueuedConnection); });
    variantsLayout_->addWidget(none);
    for (const auto* v : actives) {
        QString text = lfVariantName(*v);
        // A price that is zero or negative is left out, and the box carries the name alone.
        if (v->prixVente > 0) text += "\n" + lfPriceText(prixHorsTaxe(v->prixVente, article_->tva)) + " HT";
        auto* box = new QCheckBox(text);
        box->setObjectName("variante_" + lfQs(v->varianteId));
        box->setChecked(variantes_.count(v->varianteId) > 0);
        box->setEnabled(!sansVariante_);
        connect(box, &QCheckBox::toggled, this, [this, id = v->varianteId](bool on) {
            QMetaObject::invokeMethod(this, [this, id, on] { setVarianteCochee(id, on); }, Qt::QueuedConnection);
        });
        variantsLayout_->addWidget(box);
    }
}

// One entry per rate; of two taxes with the same rate, the first gives the label. The order of
// taxes_ is kept unless the current rate is missing: it is then added and the list sorted, so 20
// and 10 with a current 5.5 become 5.5, 10, 20.
void LigneFactureDialog::rebuildTva() {
    std::vector<std::pair<double, QString>> entries;
    for (const auto& t : taxes_)
        if (std::none_of(entries.begin(), entries.end(), [&t](const auto& e) { return e.first == t.taux; }))
            entries.emplace_back(t.taux, lfQs(t.libelleFormate()));
    if (std::none_of(entries.begin(), entries.end(), [this](const auto& e) { return e.first == tauxTva_; })) {
        entries.emplace_back(tauxTva_, lfQs(formatRate(tauxTva_)));
        std::stable_sort(entries.begin(), entries.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    }
    const QSignalBlocker block(tva_);
    tva_->clear();
    for (const auto& [taux, label] : entries) tva_->addItem(label, taux);
    // Comparing doubles exactly works here: the current rate was found in the entries by the same
    // comparison, or was added to them just above.
    for (int i = 0; i < tva_->count(); ++i)
        // not typed: a list item's own rate
        if (tva_->itemData(i).toDouble() == tauxTva_) tva_->setCurrentIndex(i);
}

void LigneFactureDialog::ajouter() {
    const QString description = description_->text();
    // Each field says why it is refused; nothing is added while one does.
    bool valide = descriptionErreur_->afficher(saisie::erreurDescription(description));
    // afficher stands before && so that it runs even when an earlier field has failed. The other
    // way round, only the first error would appear.
    valide = quantiteErreur_->afficher(saisie::erreurQuantite(quantite_)) && valide;
    // With an article the price is locked and not checked. Otherwise the text is read again,
    // because prix_ would hold the fallback 0 and hide that no number was typed.
    valide = prixErreur_->afficher(article_ ? QString() : saisie::erreurPrix(lireNombre(prixField_->text()))) && valide;
    valide = remiseErreur_->afficher(saisie::erreurRemisePourcentage(remise_)) && valide;
    if (!valide) return;
    // One stamp serves all lines of this call; the variant id tells them apart. Stamp 123 with
    // variants a and b gives lf_123_a and lf_123_b.
    const std::string stamp = std::to_string(QDateTime::currentMSecsSinceEpoch());
    lignes_.clear();
    const auto actives = variantesActives();
    // Each ticked variant becomes a line of its own with the full quantity: 3 with two ticks gives
    // two lines of 3. The price is worked out per variant, since prix_ holds the article's price
    // when several are ticked.
    if (!actives.empty() && !sansVariante_ && !variantes_.empty()) {
        for (const auto* v : actives) {
            if (!variantes_.count(v->varianteId)) continue;
            lignes_.push_back(LigneFacture{.id = "lf_" + stamp + "_" + v->varianteId,
                                           .articleId = article_->id,
                                           .varianteId = v->varianteId,
                                           .code = article_->code,
                                           .description = description.toStdString() + " — " + lfVariantName(*v).toStdString(),
                                           .quantite = quantite_,
                                           .prixUnitaireHT = prixHorsTaxe(v->prixVente, article_->tva),
                                           .remise = remise_,
                                           .remiseType = "pourcentage",
                                           .tauxTva = tauxTva_});
        }
    } else {
        // Free typing, or an article with no variant chosen. Without an article the id stays unset
        // and the code empty. prix_ is used rather than the field's text, so a catalogue price
        // keeps its full precision.
        lignes_.push_back(LigneFacture{.id = "lf_" + stamp,
                                       .articleId = article_ ? std::optional<std::string>(article_->id) : std::optional<std::string>(),
                                       .code = article_ ? article_->code : std::string(),
                                       .description = description.toStdString(),
                                       .quantite = quantite_,
                                       .prixUnitaireHT = prix_,
                                       .remise = remise_,
                                       .remiseType = "pourcentage",
                                       .tauxTva = tauxTva_});
    }
    // Comes last, so that lignes_ is complete when the accepted signal goes out.
    accept();
}

}  // namespace tavrin::facturation
