/*
 * Runs the screen that creates or edits one requisition, made either of article lines or of
 * free-text charge lines. The lines and the loading, permission and saving flags live in members;
 * rebuild draws the page, the lines and the summary from them, so code that changes one of these
 * must then ask for a redraw. Loads, the stock read before the article picker and the save follow
 * one pattern: a function does the slow work without touching the screen, then hands back a
 * closure that does, provided the screen still exists. Charge rows outlive the redraws: their
 * widgets are kept in chargeFields_ by line id.
 */
#include "features/expression_besoin/screens/expression_besoin_form_screen.h"

#include "core/database/record_patch.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QResizeEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTextEdit>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

#include "core/database/isar_database_service_native.h"
#include "core/repository/posted_value_notifier.h"
#include "core/responsive/device_type.h"
#include "core/services/app_terminology_service.h"
#include "core/services/mongo_sync_service.h"
#include "core/theme/app_theme.h"
#include "core/widgets/message_bar.h"
#include "core/widgets/screen_load.h"
#include "features/expression_besoin/screens/expression_besoin_article_picker.h"
#include "features/expression_besoin/services/expression_besoin_service.h"
#include "features/stocks/services/emplacement_session_service.h"
#include "features/ventes/screens/cash_screen_support.h"
#include "platform/timed_id.h"
#include "core/widgets/number_field.h"

namespace tavrin::expression_besoin {

namespace {

QString ebfQ(const std::string& s) { return QString::fromStdString(s); }
const QString kEbfSection = QStringLiteral("QFrame#ebfSection { background: white; border: 1px solid #E3E6EC; border-radius: 10px; }");

// Builds a titled card and hands back through corps the layout the caller fills. That layout is
// the card's own outer one, already holding the title row, so added widgets land below the title.
// corps must not be null. The frame has no parent until the caller puts it in a layout.
QFrame* ebfSection(const QString& titre, QVBoxLayout** corps, QWidget* droite = nullptr) {
    auto* f = new QFrame;
    f->setObjectName("ebfSection");
    f->setStyleSheet(kEbfSection);
    // With a Maximum height the card stays at the size of its content; spare height goes to the
    // stretch at the end of the column.
    f->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
    auto* v = new QVBoxLayout(f);
    v->setContentsMargins(16, 14, 16, 14);
    auto* h = new QHBoxLayout;
    auto* t = new QLabel(titre);
    t->setStyleSheet("font-size: 15px; font-weight: 700; color: #1A1A1A;");
    h->addWidget(t);
    h->addStretch();
    if (droite) h->addWidget(droite);
    v->addLayout(h);
    *corps = v;
    return f;
}

// Empties a layout down through its nested layouts. takeAt passes ownership to the caller, so each
// item is deleted here. For a nested layout the item is that layout itself, which is why it is
// emptied before the final delete.
void ebfVider(QLayout* l) {
    while (QLayoutItem* it = l->takeAt(0)) {
        if (QWidget* w = it->widget()) {
            // The mark spares a widget held directly by a layout being emptied. It does not reach
            // into a frame that is deleted: the children go with it, so rebuildLignes has to
            // detach the charge rows before it calls this.
            if (w->property("ebfKeep").toBool())
                w->setParent(nullptr);
            else
                delete w;
        } else if (QLayout* sub = it->layout()) {
            ebfVider(sub);
        }
        delete it;
    }
}

// Returns whether the text reads as a number and leaves out untouched when it does not, so callers
// can keep a fallback in it. It uses the same quantity rules that fieldsFor gives the input field,
// so typing and checking agree.
bool ebfLireNombre(QString texte, double& out) {
    const auto v = readTypedNumber(texte.toStdString(), NumberField::quantity()).value;
    if (v) out = *v;
    return v.has_value();
}

QPushButton* ebfBoutonEnregistrer() {
    auto* b = new QPushButton(QStringLiteral("Enregistrer"));
    b->setObjectName("saveButton");
    b->setStyleSheet("QPushButton { background: #006699; color: white; border-radius: 8px; padding: 10px; font-weight: 700; }");
    return b;
}

}  // namespace

// Builds the widgets once, then subscribes to the outside changes, then loads. The two loaders
// keep the article reload and the stock read for the picker apart, each with its own start.
ExpressionBesoinFormScreen::ExpressionBesoinFormScreen(std::optional<std::string> expressionId,
                                                       TypeExpressionBesoin kind, ExpressionBesoinScreenServices services,
                                                       QWidget* parent)
    : QWidget(parent),
      expressionId_(std::move(expressionId)),
      services_(services.resolved()),
      kind_(kind),
      load_(new ventes::LatestLoad(this)),
      stocksLoad_(new ventes::LatestLoad(this)) {
    // One session serves the form for its whole life. Each save passes this same object to the
    // service's update, and the shared pointer keeps it alive if the screen closes while a save is
    // running.
    patchSession_ = std::make_shared<RecordPatchSession>();
    // Loading first.
    pages_ = ebPages(this, "expressionBesoinFormScreen");

    // Refused.
    auto* refus = new QWidget;
    refus->setObjectName("accessDenied");
    auto* rv = new QVBoxLayout(refus);
    rv->addStretch();
    auto* cadenas = new QLabel(AppTheme::iconText("lock"));
    cadenas->setFont(AppTheme::iconFont(56));
    cadenas->setStyleSheet("color: #B0B6C3;");
    rv->addWidget(cadenas, 0, Qt::AlignHCenter);
    auto* r1 = new QLabel(QStringLiteral("Accès refusé"));
    r1->setObjectName("accessDeniedTitle");
    r1->setStyleSheet("font-size: 18px; font-weight: 700;");
    rv->addWidget(r1, 0, Qt::AlignHCenter);
    rv->addWidget(new QLabel(QStringLiteral("Vous n'avez pas la permission d'effectuer cette action")), 0, Qt::AlignHCenter);
    auto* retourRefus = new QPushButton(QStringLiteral("Retour"));
    connect(retourRefus, &QPushButton::clicked, this, [this] { ebFermer(this); });
    rv->addWidget(retourRefus, 0, Qt::AlignHCenter);
    rv->addStretch();
    // The order in which pages are added fixes the numbers rebuild relies on: 0 for loading, 1 for
    // this refusal, 2 for the form. A page inserted between them would shift those numbers.
    pages_->addWidget(refus);

    // The form.
    auto* form = new QWidget;
    auto* fv = new QVBoxLayout(form);
    fv->setContentsMargins(0, 0, 0, 0);
    fv->setSpacing(0);
    auto* barre = new QFrame;
    barre->setObjectName("ebfAppBar");
    barre->setStyleSheet("QFrame#ebfAppBar { background: white; border-bottom: 1px solid #E3E6EC; }");
    auto* bh = new QHBoxLayout(barre);
    back_ = ebRetour(this, "backButton");
    bh->addWidget(back_);
    title_ = new QLabel;
    title_->setObjectName("title");
    title_->setStyleSheet("font-size: 18px; font-weight: 700;");
    bh->addWidget(title_, 1);
    fv->addWidget(barre);
    auto* corps = new QHBoxLayout;
    corps->setContentsMargins(16, 16, 16, 16);
    corps->setSpacing(16);
    auto* scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto* gauche = new QWidget;
    gauche->setObjectName("ebfLeft");
    gauche->setStyleSheet("QWidget#ebfLeft { background: #F4F6FA; }");
    auto* gv = new QVBoxLayout(gauche);
    gv->setContentsMargins(0, 0, 0, 0);
    gv->setSpacing(16);
    // rebuildLignes clears and refills this box alone. The observation card sits beside it and is
    // built a single time, so redrawing the lines does not disturb the text typed there.
    lignesBox_ = new QWidget;
    lignesLayout_ = new QVBoxLayout(lignesBox_);
    lignesLayout_->setContentsMargins(0, 0, 0, 0);
    gv->addWidget(lignesBox_);
    QVBoxLayout* obsCorps = nullptr;
    gv->addWidget(ebfSection(QStringLiteral("Observation"), &obsCorps));
    observation_ = new QTextEdit;
    observation_->setObjectName("observation");
    observation_->setPlaceholderText(QStringLiteral("Observation ou commentaire (optionnel)..."));
    // Pasted text loses its formatting on entry, which matches save, where the field is read back
    // as plain text.
    observation_->setAcceptRichText(false);
    // Room for four lines of the current font plus 16 pixels: with a line spacing of 17 the field
    // is 84 pixels high.
    observation_->setFixedHeight(observation_->fontMetrics().lineSpacing() * 4 + 16);
    obsCorps->addWidget(observation_);
    gv->addStretch();
    scroll->setWidget(gauche);
    corps->addWidget(scroll, 1);
    sidePanel_ = new QFrame;
    sidePanel_->setObjectName("resumePanel");
    sidePanel_->setStyleSheet("QFrame#resumePanel { background: white; border: 1px solid #E3E6EC; border-radius: 10px; }");
    sidePanel_->setFixedWidth(320);
    auto* sv = new QVBoxLayout(sidePanel_);
    auto* rt = new QLabel(QStringLiteral("Résumé"));
    rt->setStyleSheet("font-size: 15px; font-weight: 700;");
    sv->addWidget(rt);
    resumeBox_ = new QWidget;
    resumeLayout_ = new QVBoxLayout(resumeBox_);
    resumeLayout_->setContentsMargins(0, 0, 0, 0);
    sv->addWidget(resumeBox_);
    sv->addStretch();
    // Page 0 is the button and page 1 a busy bar, whose 0 to 0 range makes it run without a
    // percentage. rebuild picks the page from saving_, and the fixed height keeps the panel from
    // jumping when they swap.
    saveSide_ = new QStackedWidget;
    auto* bs = ebfBoutonEnregistrer();
    connect(bs, &QPushButton::clicked, this, [this] { save(); });
    saveSide_->addWidget(bs);
    auto* ps = new QProgressBar;
    ps->setRange(0, 0);
    saveSide_->addWidget(ps);
    saveSide_->setFixedHeight(44);
    sv->addWidget(saveSide_);
    corps->addWidget(sidePanel_);
    fv->addLayout(corps, 1);
    bottomBar_ = new QFrame;
    bottomBar_->setObjectName("bottomBar");
    auto* bb = new QHBoxLayout(bottomBar_);
    saveBottom_ = new QStackedWidget;
    auto* bm = ebfBoutonEnregistrer();
    // The helper names its button saveButton; this second one is renamed so that the two can be
    // told apart by object name.
    bm->setObjectName("saveButtonMobile");
    connect(bm, &QPushButton::clicked, this, [this] { save(); });
    saveBottom_->addWidget(bm);
    auto* pm = new QProgressBar;
    pm->setRange(0, 0);
    saveBottom_->addWidget(pm);
    saveBottom_->setFixedHeight(44);
    bb->addWidget(saveBottom_);
    fv->addWidget(bottomBar_);
    pages_->addWidget(form);

    QPointer<ExpressionBesoinFormScreen> moi(this);
    // The reload is silent, so the loading page does not replace a form in use. A hidden form
    // skips the refresh. The guarded pointer turns null when the screen is destroyed, which makes
    // a late notification harmless to it.
    refresh_ = services_.refreshCounter->listen([moi](const int&) {
        if (moi && moi->isVisible()) moi->loadData(true);
    });
    // The title contains a word taken from the terminology service, so it is written again when
    // the terms change. The rest of the form need not be redrawn for that.
    terms_ = AppTerminologyService::instance().changeCounter().addListener([moi](const int&) {
        if (moi) moi->rebuildTitle();
    });
    // Permissions come before the first draw because rebuild chooses between the refusal and the
    // form from allowed_.
    loadPermissions();
    rebuild();
    loadData(false);
}

// A charge row detached from its section has no parent, so Qt would not delete it with the screen.
// Rows still inside a section are deleted here too; a widget leaves its parent as it dies, so the
// base destructor does not meet it again.
ExpressionBesoinFormScreen::~ExpressionBesoinFormScreen() {
    for (auto& [id, f] : chargeFields_) {
        delete f.rang;
    }
}

// The right needed depends on the use: "modifier" when an id was given, "creer" for a new
// requisition. An administrator passes without either, and with no user the form is refused.
void ExpressionBesoinFormScreen::loadPermissions() {
    user_ = services_.utilisateur();
    allowed_ = user_ && (user_->isAdmin ||
                         user_->hasFeaturePermission("expression_besoin", expressionId_ ? "modifier" : "creer"));
}

// Reads the articles and, on the first successful pass of an edit, the requisition. A silent call
// leaves the present page up while it works; otherwise the loading page shows until the result or
// the error arrives.
void ExpressionBesoinFormScreen::loadData(bool silent) {
    if (!silent) {
        loading_ = true;
        rebuild();
    }
    // The requisition is read once: a refresh while typing reloads the
    // articles only, so unsaved lines and observation stay.
    const bool lireExpression = expressionId_ && !lignesChargees_;
    IsarDatabaseService* db = services_.db;
    ExpressionBesoinService* service = services_.service;
    // An empty id tells the worker to leave the requisition alone. This happens for a new form and
    // for a refresh after the lines have been loaded.
    const std::optional<std::string> id = lireExpression ? expressionId_ : std::nullopt;
    QPointer<ExpressionBesoinFormScreen> moi(this);
    load_->start(
        [db, service, id, moi]() -> std::function<void()> {
            auto articles = db->getArticlesActifs();
            // Only articles of type bien can be requested, so the picker is never offered the
            // others.
            std::erase_if(articles, [](const catalogue::Article& a) { return a.typeArticle != catalogue::TypeArticle::bien; });
            std::sort(articles.begin(), articles.end(), [](const catalogue::Article& a, const catalogue::Article& b) {
                return QString::fromStdString(a.nom).toLower() < QString::fromStdString(b.nom).toLower();
            });
            std::optional<ExpressionBesoin> e;
            if (id) e = service->getById(*id);
            // lu separates "not asked for" from "asked for and not found", since e is empty in
            // both cases. Without it, an articles-only refresh would wipe edited_ and the next
            // save would report the requisition as missing.
            return [moi, articles = std::move(articles), e = std::move(e), lu = id.has_value()]() mutable {
                if (!moi) return;
                moi->articles_ = std::move(articles);
                if (lu) {
                    // Set once the read has come back, even if it found nothing. A read that fails
                    // leaves it false, so the next refresh tries the requisition again.
                    moi->lignesChargees_ = true;
                    moi->edited_ = e;
                    if (e) {
                        // The stored type replaces the kind passed to the constructor, so an edit
                        // shows the sort of lines the requisition really has.
                        moi->kind_ = e->type;
                        moi->lignes_ = e->lignes;
                        moi->lignesCharges_ = e->lignesCharges;
                        moi->observation_->setPlainText(QString::fromStdString(e->observation.value_or("")));
                    }
                }
                moi->loading_ = false;
                moi->rebuild();
            };
        },
        [moi](const QString& erreur) {
            // After a failed load the form still leaves the loading page, with whatever articles
            // and lines it held before.
            if (!moi) return;
            ebErreur(moi, erreur);
            moi->loading_ = false;
            moi->rebuild();
        });
}

void ExpressionBesoinFormScreen::rebuildTitle() {
    auto& t = AppTerminologyService::instance();
    title_->setText(expressionId_
                        ? QStringLiteral("Modifier l'") + ebfQ(t.singularLower("expression_besoin", "expression"))
                        : QStringLiteral("Nouvelle ") + ebfQ(t.singularLower("expression_besoin", "expression de besoin")));
}

// Brings the whole screen in line with the members. It can be called at any moment after
// construction: charge fields are reused and the observation is not rewritten, so typed text
// survives.
void ExpressionBesoinFormScreen::rebuild() {
    // Loading wins over refusal: while loading_ is true the page is 0 whatever allowed_ says; once
    // it is false, a user without the right gets 1 and the others get 2.
    pages_->setCurrentIndex(loading_ ? 0 : (!allowed_ ? 1 : 2));
    back_->setVisible(ebPeutRevenir(this));
    rebuildTitle();
    const bool mobile = isMobile(this);
    sidePanel_->setVisible(!mobile);
    bottomBar_->setVisible(mobile);
    saveSide_->setCurrentIndex(saving_ ? 1 : 0);
    saveBottom_->setCurrentIndex(saving_ ? 1 : 0);
    rebuildLignes();
    rebuildResume();
}

// Returns the row of widgets for a charge line, creating it on the first call and finding it by
// line id afterwards. An existing row is not refilled from the line, because its fields may hold
// text the line has not taken, such as an unreadable quantity.
ExpressionBesoinFormScreen::ChargeFields& ExpressionBesoinFormScreen::fieldsFor(const LigneCharge& l) {
    auto it = chargeFields_.find(l.id);
    if (it != chargeFields_.end()) return it->second;
    auto* row = new QWidget;
    row->setProperty("ebfKeep", true);
    row->setObjectName(QStringLiteral("chargeRow_") + ebfQ(l.id));
    auto* h = new QGridLayout(row);
    h->setContentsMargins(0, 2, 0, 2);
    // The delete button's slot starts null and is filled just below. placerChamps needs all four
    // widgets, so it must come after that; adding them to the grid is also what gives them the row
    // as parent.
    ChargeFields f{new QLineEdit(ebfQ(l.libelle)), new NumberField(l.quantite, NumberField::quantity()),
                   new QLineEdit(ebfQ(l.unite)), nullptr, row};
    f.libelle->setObjectName("chargeLibelle");
    f.libelle->setPlaceholderText(QStringLiteral("Libellé de la charge"));
    f.quantite->setObjectName("chargeQuantite");
    f.quantite->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    f.quantite->setFixedWidth(90);
    f.unite->setObjectName("chargeUnite");
    f.unite->setPlaceholderText(QStringLiteral("unité"));
    f.unite->setFixedWidth(110);
    auto* suppr = new QToolButton;
    suppr->setObjectName("chargeDelete");
    suppr->setToolTip(QStringLiteral("Supprimer"));
    suppr->setFont(AppTheme::iconFont(20));
    suppr->setText(AppTheme::iconText("delete"));
    suppr->setAutoRaise(true);
    f.supprimer = suppr;
    placerChamps(f, isMobile(this));
    const std::string id = l.id;
    // The line is looked up by id at each edit. A pointer or reference kept from the vector would
    // go stale as soon as a line is added or removed.
    auto ligne = [this, id]() -> LigneCharge* {
        for (auto& c : lignesCharges_)
            if (c.id == id) return &c;
        return nullptr;
    };
    connect(f.libelle, &QLineEdit::textChanged, this, [this, ligne](const QString& t) {
        if (auto* c = ligne()) c->libelle = t.toStdString();
        rebuildResume();
    });
    connect(f.unite, &QLineEdit::textChanged, this, [this, ligne](const QString& t) {
        if (auto* c = ligne()) c->unite = t.toStdString();
        rebuildResume();
    });
    connect(f.quantite, &QLineEdit::textChanged, this, [this, ligne](const QString& t) {
        double q = 0;
        // The line takes a quantity only when it can be read and is above zero. Erasing "12"
        // passes through "1", which is stored, then through an empty text, which is not, so the
        // line stays at 1. save judges the text itself, not this leftover value.
        if (auto* c = ligne(); c && ebfLireNombre(t, q) && q > 0) c->quantite = q;
        rebuildResume();
    });
    // The position is searched at the moment of the click, since earlier removals shift it. The
    // return leaves the loop at once because the vector has just been changed under it.
    connect(suppr, &QToolButton::clicked, this, [this, id] {
        for (std::size_t i = 0; i < lignesCharges_.size(); ++i)
            if (lignesCharges_[i].id == id) return removeLigneCharge(static_cast<int>(i));
    });
    return chargeFields_.emplace(l.id, f).first->second;
}

// Redraws the card of lines for the current kind. The summary is separate, so a caller that
// changes the lines must also call rebuildResume.
void ExpressionBesoinFormScreen::rebuildLignes() {
    // The charge rows live as long as their lines: out of the old section
    // before it goes, so their fields and what is typed in them stay.
    for (auto& [id, f] : chargeFields_) f.rang->setParent(nullptr);
    ebfVider(lignesLayout_);
    QVBoxLayout* corps = nullptr;
    if (kind_ == TypeExpressionBesoin::articles) {
        auto* choisir = new QPushButton(QStringLiteral("Sélectionner"));
        choisir->setObjectName("selectButton");
        connect(choisir, &QPushButton::clicked, this, [this] { showSelectArticlesDialog(); });
        lignesLayout_->addWidget(ebfSection(QStringLiteral("Articles demandés"), &corps, choisir));
        if (lignes_.empty()) {
            auto* v1 = new QLabel(QStringLiteral("Aucun article ajouté"));
            v1->setObjectName("emptyLines");
            v1->setStyleSheet("font-weight: 600;");
            corps->addWidget(v1, 0, Qt::AlignHCenter);
            corps->addWidget(new QLabel(QStringLiteral("Cliquez sur \"Sélectionner\" pour ajouter des articles")), 0,
                             Qt::AlignHCenter);
            auto* b = new QPushButton(QStringLiteral("Sélectionner les articles"));
            b->setObjectName("selectArticlesButton");
            connect(b, &QPushButton::clicked, this, [this] { showSelectArticlesDialog(); });
            corps->addWidget(b, 0, Qt::AlignHCenter);
            return;
        }
        auto* tete = new QHBoxLayout;
        // The second value is a stretch factor: the article column takes the free width, and those
        // with 0 get the fixed 80 pixels also used for the cells below. The spacing after the loop
        // stands over the delete buttons.
        for (auto [t, s] : {std::pair{"ARTICLE", 1}, {"QTÉ", 0}, {"UNITÉ", 0}}) {
            auto* l = new QLabel(QString::fromUtf8(t));
            l->setStyleSheet("color: #8A8F99; font-size: 11px; font-weight: 700;");
            if (!s) l->setFixedWidth(80);
            tete->addWidget(l, s);
        }
        tete->addSpacing(30);
        corps->addLayout(tete);
        double total = 0;
        for (std::size_t i = 0; i < lignes_.size(); ++i) {
            const auto& l = lignes_[i];
            total += l.quantite;
            auto* h = new QHBoxLayout;
            // The label shows rich text, so the name and code are escaped; a name such as "A<B"
            // would otherwise be read as markup.
            auto* nom = new QLabel(QStringLiteral("<b>") + ebfQ(l.articleNom).toHtmlEscaped() +
                                   QStringLiteral("</b><br><span style='color:#8A8F99'>") +
                                   ebfQ(l.articleCode).toHtmlEscaped() + QStringLiteral("</span>"));
            nom->setObjectName("ligneArticle");
            h->addWidget(nom, 1);
            auto* q = new QLabel(ebFormatQuantite(l.quantite));
            q->setFixedWidth(80);
            h->addWidget(q);
            auto* u = new QLabel(ebfQ(l.unite));
            u->setFixedWidth(80);
            h->addWidget(u);
            auto* suppr = new QToolButton;
            suppr->setObjectName("ligneDelete");
            suppr->setToolTip(QStringLiteral("Supprimer"));
            suppr->setFont(AppTheme::iconFont(20));
            suppr->setText(AppTheme::iconText("delete"));
            suppr->setAutoRaise(true);
            // A fixed position is enough here, unlike for charges, because each change to lignes_
            // in this screen is followed by a redraw that makes new buttons with new positions.
            const int index = static_cast<int>(i);
            connect(suppr, &QToolButton::clicked, this, [this, index] { removeLigne(index); });
            h->addWidget(suppr);
            corps->addLayout(h);
        }
        const std::size_t n = lignes_.size();
        // The French plural starts at two: "1 article", then "2 articles".
        auto* pied = new QLabel(QString::number(n) + QStringLiteral(" article") + (n >= 2 ? "s" : "") +
                                QStringLiteral("    Total : ") + ebFormatQuantite(total));
        pied->setObjectName("linesFooter");
        pied->setStyleSheet("font-weight: 600; color: #006699;");
        corps->addWidget(pied);
        return;
    }
    auto* ajouter = new QPushButton(QStringLiteral("Ajouter une ligne"));
    ajouter->setObjectName("addChargeButton");
    connect(ajouter, &QPushButton::clicked, this, [this] { addLigneCharge(); });
    lignesLayout_->addWidget(ebfSection(QStringLiteral("Charges demandées"), &corps, ajouter));
    if (lignesCharges_.empty()) {
        auto* v1 = new QLabel(QStringLiteral("Aucune charge ajoutée"));
        v1->setObjectName("emptyLines");
        v1->setStyleSheet("font-weight: 600;");
        corps->addWidget(v1, 0, Qt::AlignHCenter);
        corps->addWidget(new QLabel(QStringLiteral("Cliquez sur \"Ajouter une ligne\" pour saisir des charges")), 0,
                         Qt::AlignHCenter);
        return;
    }
    auto* tete = new QHBoxLayout;
    // Here the second value is a width, where 0 means the column stretches. 90 and 110 repeat the
    // field widths set in fieldsFor and have to change with them.
    for (auto [t, w] : {std::pair{"LIBELLÉ", 0}, {"QUANTITÉ", 90}, {"UNITÉ", 110}}) {
        auto* l = new QLabel(QString::fromUtf8(t));
        l->setStyleSheet("color: #8A8F99; font-size: 11px; font-weight: 700;");
        if (w) l->setFixedWidth(w);
        tete->addWidget(l, w ? 0 : 1);
    }
    tete->addSpacing(30);
    corps->addLayout(tete);
    double total = 0;
    for (const auto& l : lignesCharges_) {
        ChargeFields& champs = fieldsFor(l);
        QWidget* rang = champs.rang;
        placerChamps(champs, isMobile(this));
        corps->addWidget(rang);
        // Detaching the row at the start of this method hid it, so it is shown again once it is in
        // its new section.
        rang->show();
        total += l.quantite;
    }
    const std::size_t n = lignesCharges_.size();
    auto* pied = new QLabel(QString::number(n) + QStringLiteral(" charge") + (n >= 2 ? "s" : "") +
                            QStringLiteral("    Total : ") + ebFormatQuantite(total));
    pied->setObjectName("linesFooter");
    pied->setStyleSheet("font-weight: 600; color: #00897B;");
    corps->addWidget(pied);
}

// On a phone the label stands above the quantity, the unit and the bin.
void ExpressionBesoinFormScreen::placerChamps(ChargeFields& f, bool mobile) {
    // The cast relies on fieldsFor giving each row a grid layout.
    auto* g = static_cast<QGridLayout*>(f.rang->layout());
    // The widgets leave their old cells before being placed again, as the two arrangements use
    // different ones. removeWidget does not delete them, so text and connections stay.
    for (QWidget* w : {static_cast<QWidget*>(f.libelle), static_cast<QWidget*>(f.quantite),
                       static_cast<QWidget*>(f.unite), static_cast<QWidget*>(f.supprimer)})
        g->removeWidget(w);
    if (mobile) {
        g->addWidget(f.libelle, 0, 0, 1, 3);
        g->addWidget(f.quantite, 1, 0);
        g->addWidget(f.unite, 1, 1);
        g->addWidget(f.supprimer, 1, 2);
        f.quantite->setPlaceholderText(QStringLiteral("Qté"));
        f.unite->setPlaceholderText(QStringLiteral("Unité"));
    } else {
        g->addWidget(f.libelle, 0, 0);
        g->addWidget(f.quantite, 0, 1);
        g->addWidget(f.unite, 0, 2);
        g->addWidget(f.supprimer, 0, 3);
        g->setColumnStretch(0, 1);
        f.quantite->setPlaceholderText(QString());
        f.unite->setPlaceholderText(QStringLiteral("unité"));
    }
}

// Gives a copy of the line with what its fields show now, without changing the stored line. save
// asks for trimmed text; the summary takes it as typed. A line that has no row yet comes back as
// it is.
LigneCharge ExpressionBesoinFormScreen::lue(const LigneCharge& l, bool trim, bool) const {
    LigneCharge r = l;
    const auto it = chargeFields_.find(l.id);
    if (it == chargeFields_.end()) return r;
    r.libelle = (trim ? it->second.libelle->text().trimmed() : it->second.libelle->text()).toStdString();
    r.unite = (trim ? it->second.unite->text().trimmed() : it->second.unite->text()).toStdString();
    double q = 0;
    // Unreadable text keeps the line's own quantity, but a readable number is taken even if it is
    // not above zero. That is why save makes its own check on the text.
    if (ebfLireNombre(it->second.quantite->text(), q)) r.quantite = q;
    return r;
}

// Redraws the summary from the lines of the current kind. It runs at each keystroke in a charge
// row, and rebuilds none of the input widgets, so the field being typed in keeps its focus and
// cursor.
void ExpressionBesoinFormScreen::rebuildResume() {
    ebfVider(resumeLayout_);
    const bool articles = kind_ == TypeExpressionBesoin::articles;
    const QColor c = articles ? QColor(0x006699) : QColor(0x00897B);
    std::size_t n = 0;
    double total = 0;
    std::vector<std::pair<QString, QString>> rangs;
    if (articles) {
        n = lignes_.size();
        for (const auto& l : lignes_) {
            total += l.quantite;
            rangs.push_back({ebfQ(l.articleNom), ebFormatQuantite(l.quantite) + " " + ebfQ(l.unite)});
        }
    } else {
        n = lignesCharges_.size();
        for (const auto& brute : lignesCharges_) {
            const LigneCharge l = lue(brute, false, true);
            total += l.quantite;
            rangs.push_back({l.libelle.empty() ? QStringLiteral("(sans libellé)") : ebfQ(l.libelle),
                             ebFormatQuantite(l.quantite) + (l.unite.empty() ? QString() : " " + ebfQ(l.unite))});
        }
    }
    auto* boites = new QHBoxLayout;
    const QString mot = articles ? QStringLiteral("Article") : QStringLiteral("Charge");
    for (auto [valeur, label] : {std::pair{QString::number(n), mot + (n >= 2 ? "s" : "")},
                                 std::pair{ebFormatQuantite(total), QStringLiteral("Quantité")}}) {
        auto* b = new QLabel(QStringLiteral("<div style='font-size:20px;font-weight:700'>") + valeur +
                             QStringLiteral("</div><div>") + label + QStringLiteral("</div>"));
        b->setObjectName(label == QStringLiteral("Quantité") ? "resumeQuantite" : "resumeCount");
        b->setAlignment(Qt::AlignCenter);
        QColor t = c;
        t.setAlpha(25);
        // For articles, 0x006699 gives the text colour #006699 and the background
        // rgba(0,102,153,25), the same hue at about a tenth of full opacity.
        b->setStyleSheet(QString("QLabel { color: %1; background: rgba(%2,%3,%4,25); border-radius: 8px; padding: 8px; }")
                             .arg(c.name())
                             .arg(t.red())
                             .arg(t.green())
                             .arg(t.blue()));
        boites->addWidget(b, 1);
    }
    resumeLayout_->addLayout(boites);
    if (rangs.empty()) {
        resumeLayout_->addWidget(new QLabel(articles ? QStringLiteral("Aucun article") : QStringLiteral("Aucune charge")));
        return;
    }
    auto* tete = new QLabel(articles ? QStringLiteral("Articles") : QStringLiteral("Charges"));
    tete->setStyleSheet("font-weight: 700; margin-top: 8px;");
    resumeLayout_->addWidget(tete);
    for (const auto& [gauche, droite] : rangs) {
        auto* h = new QHBoxLayout;
        auto* g = new QLabel(gauche);
        g->setObjectName("resumeRow");
        h->addWidget(g, 1);
        h->addWidget(new QLabel(droite));
        resumeLayout_->addLayout(h);
    }
}

// Adds an empty charge with a quantity of 1, which already meets the rule that quantities be above
// zero. The id joins the time in milliseconds and the number of lines, so two lines added in a row
// within one millisecond still differ, as in a suffix of _0 then _1.
void ExpressionBesoinFormScreen::addLigneCharge() {
    const LigneCharge l{.id = "lc_" + std::to_string(DateTime::now().millisecondsSinceEpoch()) + "_" +
                              std::to_string(lignesCharges_.size()),
                        .libelle = "",
                        .quantite = 1,
                        .unite = ""};
    lignesCharges_.push_back(l);
    fieldsFor(l);
    rebuildLignes();
    rebuildResume();
}

void ExpressionBesoinFormScreen::removeLigne(int index) {
    if (index < 0 || index >= static_cast<int>(lignes_.size())) return;
    lignes_.erase(lignes_.begin() + index);
    rebuildLignes();
    rebuildResume();
}

void ExpressionBesoinFormScreen::removeLigneCharge(int index) {
    if (index < 0 || index >= static_cast<int>(lignesCharges_.size())) return;
    // The id is copied before the erase, since the line that holds it is about to go.
    const std::string id = lignesCharges_[static_cast<std::size_t>(index)].id;
    lignesCharges_.erase(lignesCharges_.begin() + index);
    if (auto it = chargeFields_.find(id); it != chargeFields_.end()) {
        // Once out of chargeFields_ the row is no longer detached by rebuildLignes and would die
        // with the old section. It is detached here and deleted later, because the click being
        // handled comes from a button inside it.
        it->second.rang->setParent(nullptr);
        it->second.rang->deleteLater();
        chargeFields_.erase(it);
    }
    rebuildLignes();
    rebuildResume();
}

// Answers from the stock read for the latest picker; an article without a stock row counts as 0.
double ExpressionBesoinFormScreen::stockForActiveEmplacement(const std::string& articleId) const {
    const auto it = stockParArticle_.find(articleId);
    return it == stockParArticle_.end() ? 0 : it->second;
}

// Reads the stock of the active warehouse, then opens the picker from the result. It needs the
// articles already loaded, and does nothing while a picker is open.
void ExpressionBesoinFormScreen::showSelectArticlesDialog() {
    if (articles_.empty()) {
        showMessage(this, QStringLiteral("Aucun article de type bien actif n'est disponible"), MessageKind::warning);
        return;
    }
    if (picker_) return;
    // The warehouse's rows come from the server on a client machine: read on
    // the worker, the picker opens with them.
    std::optional<std::string> entrepotId;
    if (const auto& actif = services_.session->emplacementActif()) entrepotId = actif->entrepotId;
    IsarDatabaseService* db = services_.db;
    QPointer<ExpressionBesoinFormScreen> moi(this);
    stocksLoad_->start(
        [db, entrepotId, moi]() -> std::function<void()> {
            std::map<std::string, double> stocks;
            // Quantities add up over the warehouse's locations: 4 in one and 6 in another make 10
            // for the article. Without an active location the map stays empty and the picker still
            // opens.
            if (entrepotId)
                for (const auto& emp : db->getEmplacementsByEntrepot(*entrepotId))
                    for (const auto& row : db->getStocksEmplacementByEmplacement(emp.id))
                        stocks[row.articleId] += row.quantite;
            return [moi, stocks = std::move(stocks)]() mutable {
                // Tested again because a picker may have opened while the stock was being read.
                if (!moi || moi->picker_) return;
                moi->stockParArticle_ = std::move(stocks);
                moi->ouvrirPicker();
            };
        },
        [moi](const QString& e) {
            if (moi) ebErreur(moi, e);
        });
}

// Shows the picker without blocking: open returns at once and the outcome arrives through the
// finished signal.
void ExpressionBesoinFormScreen::ouvrirPicker() {
    picker_ = new ExpressionBesoinArticlePicker(articles_, lignes_, stockParArticle_, this);
    QPointer<ExpressionBesoinFormScreen> moi(this);
    connect(picker_, &QDialog::finished, this, [moi](int code) {
        if (!moi || !moi->picker_) return;
        if (code == QDialog::Accepted) {
            // On acceptance the lines are replaced as a whole, those from keptAside first and then
            // the chosen ones. Both are read before the dialog is released; on cancel lignes_ is
            // left as it was.
            auto lignes = moi->picker_->keptAside();
            const auto& choisies = moi->picker_->result();
            lignes.insert(lignes.end(), choisies.begin(), choisies.end());
            moi->lignes_ = std::move(lignes);
            moi->rebuildLignes();
            moi->rebuildResume();
        }
        // The dialog is the sender of this signal, so its deletion waits for the event loop.
        // Clearing picker_ lets the next press open another.
        moi->picker_->deleteLater();
        moi->picker_ = nullptr;
    });
    picker_->open();
}

// Checks the input, builds the full record, then stores it on a worker. A failed check shows a
// message and returns before saving_ is set, so the form stays usable. A press during a running
// save is ignored.
void ExpressionBesoinFormScreen::save() {
    if (saving_) return;
    std::vector<LigneCharge> gardees;
    for (const auto& brute : lignesCharges_) {
        LigneCharge l = lue(brute, true, false);
        // Lines with a blank label are dropped before their quantity is looked at, so an unused
        // row cannot block the save.
        if (l.libelle.empty()) continue;
        if (const auto it = chargeFields_.find(l.id); it != chargeFields_.end()) {
            double q = 0;
            // The text is checked rather than l.quantite, because lue falls back on the stored
            // value. With 5 stored and "abc" typed, l.quantite is 5, yet the line is refused.
            // Writing the test as !(q > 0) refuses zero, negatives and NaN alike.
            if (!ebfLireNombre(it->second.quantite->text().trimmed(), q) || !(q > 0)) {
                showMessage(this, QStringLiteral("Quantité invalide pour ") + ebfQ(l.libelle), MessageKind::failure);
                return;
            }
        }
        gardees.push_back(std::move(l));
    }
    if (kind_ == TypeExpressionBesoin::charges && gardees.empty()) {
        showMessage(this, QStringLiteral("Ajoutez au moins une charge avec un libellé"), MessageKind::warning,
                    std::chrono::seconds(4));
        return;
    }
    if (kind_ == TypeExpressionBesoin::articles && lignes_.empty()) {
        showMessage(this, QStringLiteral("Ajoutez au moins un article"), MessageKind::warning, std::chrono::seconds(4));
        return;
    }
    const bool articles = kind_ == TypeExpressionBesoin::articles;
    const bool creation = !expressionId_;
    // For an edit, ouverte keeps the requisition as it was opened while e receives the changes;
    // update gets both in order to compare them.
    ExpressionBesoin e, ouverte;
    if (creation) {
        const DateTime now = DateTime::now();
        // The form's presses make one requisition: pressed again after a lost
        // answer, the one the server stored under this id is the answer.
        if (nouvelle_->id.empty()) nouvelle_->id = timedId("eb", now);
        e.id = nouvelle_->id;
        e.dateCreation = e.createdAt = e.updatedAt = now;
        e.statut = StatutExpressionBesoin::brouillon;
        e.type = kind_;
        e.demandeurId = user_ ? user_->id : "";
        e.demandeurNom = user_ ? user_->fullName() : "";
        const QString obs = observation_->toPlainText();
        if (!obs.isEmpty()) e.observation = obs.toStdString();
    } else {
        // edited_ is empty when the requisition was not found or could not be read, so there is
        // nothing to compare with and the save stops here.
        if (!edited_) return ebErreur(this, QString::fromUtf8(kExpressionIntrouvable));
        // Assigned, not copied with changes: an emptied observation is cleared.
        e = ouverte = *edited_;
        e.updatedAt = MongoSyncService::now();
        const QString obs = observation_->toPlainText();
        e.observation = obs.isEmpty() ? std::nullopt : std::optional(obs.toStdString());
    }
    // Only the list of the current kind is replaced. For charges it is the filtered one, so
    // clearing the label of an existing charge removes it on saving.
    if (articles)
        e.lignes = lignes_;
    else
        e.lignesCharges = gardees;
    // The number draw and the write are round trips on a client machine: on
    // a worker, the save buttons showing that it runs (saving_).
    saving_ = true;
    rebuild();
    ExpressionBesoinService* service = services_.service;
    QPointer<ExpressionBesoinFormScreen> moi(this);
    // The worker holds its own copies of the records and a share in the session, and does not read
    // the screen's members, which may change or disappear meanwhile.
    BusyPress::of(this)->run(
        [service, e, ouverte, creation, session = patchSession_, moi]() mutable -> std::function<void()> {
            if (creation) {
                // Numbered where it is stored; a press again after a lost
                // answer meets the draft the first one made.
                service->create(e);
            } else {
                // Only what the user changed since the form opened goes.
                service->update(ouverte, e, *session);
            }
            return [moi, creation] {
                if (!moi) return;
                moi->saving_ = false;
                // The window for the message is chosen before closing, since the form may be gone
                // afterwards. A form that is its own window with a parent uses the parent's
                // window; otherwise it is the window containing the form.
                QWidget* dessous = moi->isWindow() && moi->parentWidget() ? moi->parentWidget()->window() : moi->window();
                const QString texte = creation ? QStringLiteral("Expression de besoin créée")
                                               : QStringLiteral("Expression de besoin modifiée");
                ebFermer(moi);
                showMessage(dessous, texte, MessageKind::success);
            };
        },
        [moi](const QString& erreur) {
            if (!moi) return;
            // The flag is cleared before the redraw so that the buttons replace the busy bars. The
            // lines and text are still there, and another press reuses the same new id or edit
            // session.
            moi->saving_ = false;
            moi->rebuild();
            ebErreur(moi, erreur);
        });
}

void ExpressionBesoinFormScreen::resizeEvent(QResizeEvent* event) {
    // Works out from the old width whether the form was narrow: 580 counts, 600 does not. On the
    // first resize the old width is -1, which counts as wide.
    const bool avant = event->oldSize().width() >= 0 && event->oldSize().width() < 600;
    QWidget::resizeEvent(event);
    const bool mobile = isMobile(this);
    // The lines are redrawn when the layout switches, not at each step of a drag. Only charge rows
    // have two arrangements, so without charges there is nothing to move.
    if (avant != mobile && !lignesCharges_.empty()) rebuildLignes();
    sidePanel_->setVisible(!mobile);
    bottomBar_->setVisible(mobile);
}

}  // namespace tavrin::expression_besoin
