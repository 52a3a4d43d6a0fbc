/*
 * Puts the counter's questions to the user in modal dialogs and hands back plain values, with an
 * empty optional or false when the user backs out. Locations, warehouses, variants and providers
 * are turned into rows for one shared list dialog, whose answer is an index; each caller uses it
 * on its own vector, so rows must be built one for one and in the same order. Tables have a dialog
 * of their own, filtered by room chips, while client, payment and delivery type are passed on to
 * separate widgets. The dialogs built here live on the stack, so their handlers may refer to
 * locals until exec() returns.
 */
#include "features/ventes/screens/pos_dialogs.h"

#include "platform/log.h"

#include "features/ventes/widgets/acompte_dialog.h"
#include "features/ventes/widgets/paiement_dialog.h"
#include "features/ventes/widgets/type_livraison_dialog.h"

#include <algorithm>
#include <cmath>
#include <set>

#include <QApplication>
#include <QKeyEvent>
#include <QPainter>
#include <QDialog>
#include <QCoreApplication>
#include <QPointer>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include "core/currency/app_constants.h"
#include "core/theme/app_theme.h"
#include "core/widgets/synced_image_widget.h"
#include "core/widgets/message_bar.h"
#include "features/clients/screens/client_form_openers.h"
#include "features/ventes/widgets/client_selector.h"
#include "core/widgets/number_field.h"

namespace tavrin::ventes::pos {

namespace {

QString posQ(const std::string& s) { return QString::fromStdString(s); }
QString posArrondi(double v) { return QString::fromStdString(posQuantiteTexte(v)); }

QLabel* posTitre(const QString& t, QWidget* parent) {
    auto* l = new QLabel(t, parent);
    QFont f = l->font();
    f.setPixelSize(16);
    f.setBold(true);
    l->setFont(f);
    return l;
}

// Closes the dialog as rejected, which the callers read as no answer. Auto-default is turned off
// because Qt gives it to buttons in a dialog, and Enter could then cancel.
QPushButton* posAnnuler(QDialog* d) {
    auto* b = new QPushButton("Annuler", d);
    b->setObjectName("annuler");
    b->setAutoDefault(false);
    QObject::connect(b, &QPushButton::clicked, d, &QDialog::reject);
    return b;
}

}  // namespace

// A room chip of the table dialog: filled sky blue with white text when
// selected, light grey otherwise, the change eased over 120 ms. Tab reaches
// it; Space or Enter presses it.
PosSalleChip::PosSalleChip(const QString& label, QWidget* parent) : QAbstractButton(parent) {
    setObjectName("salleChip");
    setText(label);
    setCheckable(true);
    // The chips do not exclude one another by themselves; the table dialog sets every chip's
    // checked state from the chosen room.
    setAutoExclusive(false);
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    QFont f = font();
    f.setPixelSize(13);
    f.setBold(true);
    setFont(f);
    animation_.setDuration(120);
    animation_.setStartValue(0.0);
    animation_.setEndValue(1.0);
    QObject::connect(&animation_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
        // not typed: an animation's value
        mix_ = v.toDouble();
        update();
    });
    // Starts from the present mix_, not from an end value, so a change of mind midway does not
    // jump: a chip switched off at 0.4 runs from 0.4 down to 0.
    QObject::connect(this, &QAbstractButton::toggled, this, [this](bool on) {
        animation_.stop();
        animation_.setStartValue(mix_);
        animation_.setEndValue(on ? 1.0 : 0.0);
        // A chip not on screen yet takes its final colour at once. The first fill happens before
        // the dialog is shown, so the preselected chip appears already blue.
        if (isVisible())
            animation_.start();
        else
            mix_ = on ? 1.0 : 0.0;
    });
}

QSize PosSalleChip::sizeHint() const {
    // Leaves 16 pixels on each side of the centred text: a label 60 pixels wide asks for 92 by 34.
    return QSize(fontMetrics().horizontalAdvance(text()) + 32, 34);
}

void PosSalleChip::focusInEvent(QFocusEvent* e) {
    QAbstractButton::focusInEvent(e);
    // An optional hook, run after the base class has handled the focus. The table dialog uses it
    // to scroll the chip into view.
    if (focusIn) focusIn();
}

void PosSalleChip::keyPressEvent(QKeyEvent* e) {
    // The base class presses on Space; Enter is added here. Accepting the event keeps it from
    // going on to the dialog, where Enter would press a default button.
    if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) {
        click();
        e->accept();
        return;
    }
    QAbstractButton::keyPressEvent(e);
}

void PosSalleChip::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // Blends each colour channel in a straight line by mix_: a red going from 241 to 14 stands at
    // about 128 when mix_ is 0.5. The fill and the text use the same mix_, so they change
    // together.
    auto mix = [this](QColor a, QColor b) {
        return QColor::fromRgbF(a.redF() + (b.redF() - a.redF()) * mix_, a.greenF() + (b.greenF() - a.greenF()) * mix_,
                                a.blueF() + (b.blueF() - a.blueF()) * mix_);
    };
    // Drawn 1.5 pixels inside the widget, because the 2-pixel focus ring is centred on this edge
    // and reaches 1 pixel beyond it. Without the inset the ring would be cut off.
    const QRectF box = QRectF(rect()).adjusted(1.5, 1.5, -1.5, -1.5);
    p.setPen(Qt::NoPen);
    p.setBrush(mix(QColor(0xF1, 0xF5, 0xF9), QColor(0x0E, 0xA5, 0xE9)));
    p.drawRoundedRect(box, box.height() / 2, box.height() / 2);
    if (hasFocus()) {
        p.setPen(QPen(QColor(0x03, 0x69, 0xA1), 2));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(box, box.height() / 2, box.height() / 2);
    }
    p.setPen(mix(QColor(0x47, 0x55, 0x69), QColor(Qt::white)));
    p.drawText(rect(), Qt::AlignCenter, text());
}

// Null when no modal window is open, and also when the modal window is not a QDialog.
QDialog* PosDialogsQt::dialogueOuvert() { return qobject_cast<QDialog*>(QApplication::activeModalWidget()); }

void PosDialogsQt::message(const std::string& text, PosMessage kind) {
    // With no parent window the message is dropped. Of the kinds below, whatever is neither
    // warning nor error is shown as a success.
    if (!parent_) return;
    const MessageKind k = kind == PosMessage::warning ? MessageKind::warning
                          : kind == PosMessage::error ? MessageKind::failure
                                                      : MessageKind::success;
    showMessage(parent_, posQ(text), k, std::chrono::milliseconds(2000));
}

// Shows one button per row and returns the position of the pressed one in lignes, or nothing when
// the dialog is cancelled or closed. The rows' content decides their look; the choice works the
// same for all of them.
std::optional<int> PosDialogsQt::choisir(const QString& titre, const QString& sousTitre, const std::vector<Ligne>& lignes,
                                         const char* objectName) {
    QDialog d(parent_);
    d.setObjectName(objectName);
    d.setWindowTitle(titre);
    auto* v = new QVBoxLayout(&d);
    v->addWidget(posTitre(titre, &d));
    if (!sousTitre.isEmpty()) v->addWidget(new QLabel(sousTitre, &d));
    auto* zone = new QScrollArea(&d);
    zone->setWidgetResizable(true);
    auto* liste = new QWidget(zone);
    auto* lv = new QVBoxLayout(liste);
    lv->setSpacing(10);
    int choix = -1;
    for (std::size_t i = 0; i < lignes.size(); ++i) {
        const auto& l = lignes[i];
        auto* b = new QPushButton(liste);
        b->setObjectName(QString("choix_%1").arg(i));
        // A row that is not actif stays visible with its details but cannot be pressed, so its
        // index can never be the answer.
        b->setEnabled(l.actif);
        b->setAutoDefault(true);
        b->setMinimumHeight(44);
        // Rows with a picture carry their text in child labels and leave the button's own text
        // empty, so the title is given to screen readers here.
        b->setAccessibleName(l.titre);
        // A side of 0 makes a plain text button; a positive side makes a row with a picture of
        // that size.
        if (l.cote > 0) {
            // Picture, texts and arrow laid inside the button, which stays the one thing to press.
            auto* h = new QHBoxLayout(b);
            h->setContentsMargins(10, 8, 12, 8);
            h->setSpacing(12);
            auto* image = new SyncedImageWidget(SyncedImageWidget::Options{.service = images_}, b);
            image->setObjectName("choixImage");
            image->setCategory(l.categorie);
            image->setImageSize(l.cote, l.cote);
            image->setFit(SyncedImageWidget::Fit::cover);
            image->setBorderRadius(l.rond ? l.cote / 2.0 : 8.0);
            // Copied out of l so that the placeholder function holds its own values and no
            // reference into the row, whenever the image widget runs it.
            const int cote = l.cote;
            const bool rond = l.rond;
            const QString initiales = l.initiales;
            const std::string icone = l.icone;
            image->setPlaceholder([cote, rond, initiales, icone](QWidget* parent) {
                auto* p = new QLabel(parent);
                p->setAlignment(Qt::AlignCenter);
                // Must match the radius given to the picture above, so that placeholder and
                // picture have the same outline: a round row of side 44 gets 22, a square one 8.
                const int r = rond ? cote / 2 : 8;
                if (initiales.isEmpty()) {
                    p->setFont(AppTheme::iconFont(cote / 2));
                    p->setText(AppTheme::iconText(icone));
                } else {
                    p->setText(initiales);
                }
                p->setStyleSheet(QString("background: #E0F2FE; color: #006699; border-radius: %1px; font-weight: bold;").arg(r));
                return p;
            });
            image->setImage(l.image);
            // The labels and the picture cover the button, so each lets the mouse through;
            // otherwise a click on them would not reach it.
            image->setAttribute(Qt::WA_TransparentForMouseEvents);
            h->addWidget(image);
            auto* textes = new QLabel(b);
            textes->setObjectName("choixTextes");
            textes->setTextFormat(Qt::RichText);
            const QString couleur = l.couleurDetail.isEmpty() ? QString("#64748B") : l.couleurDetail;
            // Names are escaped because the label reads rich text. Line breaks are replaced after
            // the escaping, since a break tag put in earlier would be escaped too and shown as
            // text.
            textes->setText("<b>" + l.titre.toHtmlEscaped() + "</b>" +
                            (l.detail.isEmpty() ? QString()
                                                : "<br><span style=\"color:" + couleur + "\">" +
                                                      l.detail.toHtmlEscaped().replace("\n", "<br>") + "</span>"));
            textes->setAttribute(Qt::WA_TransparentForMouseEvents);
            textes->setStyleSheet("background: transparent;");
            h->addWidget(textes, 1);
            if (l.fleche) {
                auto* fleche = new QLabel(AppTheme::iconText("arrow_forward"), b);
                fleche->setFont(AppTheme::iconFont(20));
                fleche->setStyleSheet("color: #94A3B8; background: transparent;");
                fleche->setAttribute(Qt::WA_TransparentForMouseEvents);
                h->addWidget(fleche);
            }
            // The picture's side plus the layout's 8-pixel margins above and below: 52 gives 68.
            b->setMinimumHeight(l.cote + 16);
            b->setStyleSheet("QPushButton { text-align: left; border: 1px solid #E2E8F0; border-radius: 10px; background: " +
                             (l.fond.isEmpty() ? QString("white") : l.fond) + "; }");
        } else {
            b->setText(l.detail.isEmpty() ? l.titre : l.titre + "\n" + l.detail);
        }
        // The index is taken by value, as i moves on with the loop, while d and choix are taken by
        // reference and last until exec() returns.
        QObject::connect(b, &QPushButton::clicked, &d, [&d, &choix, i] {
            choix = static_cast<int>(i);
            d.accept();
        });
        lv->addWidget(b);
    }
    lv->addStretch();
    zone->setWidget(liste);
    v->addWidget(zone);
    auto* bas = new QHBoxLayout;
    bas->addStretch();
    bas->addWidget(posAnnuler(&d));
    v->addLayout(bas);
    // Grows with the rows up to a limit, after which the list scrolls: 3 rows give 322, and 8
    // would give 592 but are held to 560.
    d.resize(420, std::min(560, 160 + 54 * static_cast<int>(lignes.size())));
    if (d.exec() != QDialog::Accepted || choix < 0) return std::nullopt;
    return choix;
}

std::optional<EmplacementChoix> PosDialogsQt::selectEmplacement(const std::string& sousTitre,
                                                                const std::vector<stocks::Emplacement>& emplacements,
                                                                const std::map<std::string, double>& stock) {
    std::vector<Ligne> lignes;
    for (const auto& e : emplacements) {
        const auto it = stock.find(e.id);
        // A location missing from the stock map is shown with 0 and can still be chosen.
        lignes.push_back({posQ(e.nom), "Stock: " + posArrondi(it == stock.end() ? 0 : it->second)});
    }
    auto i = choisir("Choisir un emplacement", posQ(sousTitre), lignes, "selectEmplacementDialog");
    if (!i) return std::nullopt;
    return EmplacementChoix{emplacements[*i].id, emplacements[*i].nom};
}

std::optional<std::string> PosDialogsQt::selectEntrepot(
    const std::string& sousTitre, const std::vector<std::pair<std::string, std::vector<stocks::Emplacement>>>& parEntrepot,
    const std::map<std::string, double>& stock, const std::function<std::string(const std::string&)>& nom) {
    std::vector<Ligne> lignes;
    // The row shows the sum over the warehouse's locations: 3 and 4.5, with a third location
    // missing from the map, make 7.5. A sum of zero or less shows no stock text, yet the warehouse
    // stays selectable.
    for (const auto& [w, emps] : parEntrepot) {
        double total = 0;
        for (const auto& e : emps)
            if (auto it = stock.find(e.id); it != stock.end()) total += it->second;
        lignes.push_back({posQ(nom(w)), total > 0 ? "Stock: " + posArrondi(total) : QString()});
    }
    auto i = choisir("Choisir un entrepôt", posQ(sousTitre), lignes, "selectEntrepotDialog");
    if (!i) return std::nullopt;
    return parEntrepot[*i].first;
}

std::optional<catalogue::ArticleVariante> PosDialogsQt::selectVariante(const catalogue::Article& article,
                                                                       const std::vector<VarianteOffre>& offres) {
    std::vector<Ligne> lignes;
    const bool service = article.typeArticle == catalogue::TypeArticle::service;
    for (const auto& o : offres) {
        QString detail;
        if (o.variante.code) detail += posQ(*o.variante.code) + "  ";
        // Services skip this stock figure. For other articles the wording tells whether the
        // variant draws on the product's shared stock or has its own.
        if (!service)
            detail += (o.variante.stockLieAuProduit ? "Stock partagé: " : "Stock: ") + posArrondi(o.stock) + "  ";
        detail += posQ(AppConstants::formatCurrency(o.variante.prixVente)) + "  ";
        detail += o.disponible ? QString("Disponible") : o.choisissable ? "Stock: " + posArrondi(o.stock) : "Rupture";
        // The third value becomes the row's actif flag, so a variant that is not choisissable is
        // listed but cannot be pressed.
        Ligne l{posQ(o.variante.varianteNom.value_or("Variante")), detail, o.choisissable};
        // The variant's own picture, else its article's.
        l.image = o.variante.image && !o.variante.image->empty() ? o.variante.image : article.image;
        l.categorie = "articles";
        l.cote = 52;
        l.icone = "tune";
        // Available, chosen on negative stock, or out of reach.
        l.fond = o.disponible ? "white" : o.choisissable ? "#F1F5F9" : "#FEE2E2";
        l.couleurDetail = o.disponible ? "#15803D" : o.choisissable ? "#64748B" : "#B91C1C";
        lignes.push_back(std::move(l));
    }
    auto i = choisir("Sélectionner une variante", posQ(article.nom), lignes, "selectVarianteDialog");
    if (!i) return std::nullopt;
    return offres[*i].variante;
}

std::optional<personnel::Personnel> PosDialogsQt::selectPrestataire(const std::string& sousTitre,
                                                                    const std::vector<personnel::Personnel>& liste) {
    std::vector<Ligne> lignes;
    for (const auto& p : liste) {
        Ligne l{posQ(p.prenom + " " + p.nom), posQ(p.poste)};
        l.image = p.avatar;
        l.categorie = "prestataires";
        l.cote = 44;
        l.rond = true;
        // Takes the first letter of each name, so names starting with A and D give AD. If both are
        // empty the initials are empty too, and the placeholder falls back to the person icon.
        l.initiales = posQ(p.prenom).left(1) + posQ(p.nom).left(1);
        l.icone = "person";
        l.fleche = true;
        lignes.push_back(std::move(l));
    }
    auto i = choisir("Assigner un prestataire", posQ(sousTitre), lignes, "selectPrestataireDialog");
    if (!i) return std::nullopt;
    return liste[*i];
}

// Returns a price only if it passed the field's own check and is above 0. A refused entry keeps
// the dialog open, so the caller never receives zero or a negative price.
std::optional<double> PosDialogsQt::demanderPrix(const std::string& nom) {
    QDialog d(parent_);
    d.setObjectName("demanderPrixDialog");
    d.setWindowTitle("Prix");
    auto* v = new QVBoxLayout(&d);
    v->addWidget(posTitre("Prix de \"" + posQ(nom) + "\"", &d));
    auto* ligne = new QHBoxLayout;
    auto* champ = new NumberField(NumberField::money(), &d);
    champ->setRequired(QStringLiteral("Saisissez le prix de vente"));
    champ->setObjectName("prixDeVente");
    champ->setPlaceholderText("Prix de vente");
    ligne->addWidget(new QLabel("Prix de vente", &d));
    ligne->addWidget(champ, 1);
    ligne->addWidget(new QLabel("FCFA", &d));
    v->addLayout(ligne);
    auto* erreur = new QLabel(&d);
    erreur->setObjectName("prixDeVenteMessage");
    erreur->setStyleSheet(QStringLiteral("color: #D32F2F;"));
    // Hidden until there is something to say, so it takes no room in the layout. The field gets
    // the same label for its messages, which keeps both kinds of refusal in one place.
    erreur->hide();
    v->addWidget(erreur);
    champ->setMessageLabel(erreur);
    auto* bas = new QHBoxLayout;
    bas->addStretch();
    bas->addWidget(posAnnuler(&d));
    auto* ok = new QPushButton("Confirmer", &d);
    ok->setObjectName("confirmer");
    ok->setDefault(true);
    bas->addWidget(ok);
    v->addLayout(bas);
    std::optional<double> prix;
    auto valider = [&] {
        if (!champ->check()) return;
        // The field's check does not stand in for this rule: a value it lets through is still
        // refused here when it is 0 or less.
        if (champ->valueOr(0) <= 0) {
            erreur->setText(QStringLiteral("Le prix doit être supérieur à 0"));
            erreur->show();
            return;
        }
        // Set just before accepting, so prix is still empty on every path that ends in a
        // rejection.
        prix = champ->value();
        d.accept();
    };
    QObject::connect(ok, &QPushButton::clicked, &d, valider);
    champ->setFocus();
    if (d.exec() != QDialog::Accepted) return std::nullopt;
    return prix;
}

// True means the sale may go on with the articles' general stock; Cancel, Escape and closing the
// window all give false.
bool PosDialogsQt::stockAlloueEpuise(const catalogue::Formule& formule) {
    QDialog d(parent_);
    d.setObjectName("stockAlloueEpuiseDialog");
    auto* v = new QVBoxLayout(&d);
    v->addWidget(posTitre("Stock alloué épuisé", &d));
    // The label holds markup for the bold name, so the name itself is escaped; a "<" in it would
    // otherwise be read as a tag.
    auto* t = new QLabel("Le stock alloué pour la formule <b>\"" + posQ(formule.nom).toHtmlEscaped() + "\"</b> est épuisé.", &d);
    v->addWidget(t);
    v->addWidget(new QLabel("Voulez-vous continuer en puisant dans le stock général des articles ?", &d));
    auto* bas = new QHBoxLayout;
    bas->addStretch();
    bas->addWidget(posAnnuler(&d));
    auto* ok = new QPushButton("Puiser le stock général", &d);
    ok->setDefault(true);
    QObject::connect(ok, &QPushButton::clicked, &d, &QDialog::accept);
    bas->addWidget(ok);
    v->addLayout(bas);
    return d.exec() == QDialog::Accepted;
}

// Blocks until the user answers. Only the named button gives true, and it is the default one, so
// Enter confirms while Escape declines.
bool PosDialogsQt::confirmer(const std::string& titre, const std::string& message, const std::string& bouton) {
    QDialog d(parent_);
    d.setObjectName("confirmDialog");
    auto* v = new QVBoxLayout(&d);
    v->addWidget(posTitre(posQ(titre), &d));
    v->addWidget(new QLabel(posQ(message), &d));
    auto* bas = new QHBoxLayout;
    bas->addStretch();
    bas->addWidget(posAnnuler(&d));
    auto* ok = new QPushButton(posQ(bouton), &d);
    ok->setObjectName("confirmer");
    ok->setDefault(true);
    QObject::connect(ok, &QPushButton::clicked, &d, &QDialog::accept);
    bas->addWidget(ok);
    v->addLayout(bas);
    return d.exec() == QDialog::Accepted;
}

std::optional<ClientChoix> PosDialogsQt::selectClient(bool requis, bool creer, bool modifier,
                                                      const std::optional<clients::Client>& courant) {
    ClientSelector::Options o;
    o.requis = requis;
    o.courant = courant;
    // Works on its own copy of the source, so it does not depend on this object when the selector
    // runs it. A source function that is not set leaves its list empty.
    o.charger = [source = source_] {
        ClientSelector::Donnees d;
        if (source.clients) d.clients = source.clients();
        if (source.tiersPayants) d.tiersPayants = source.tiersPayants();
        return d;
    };
    o.worker = source_.worker;
    // Created: the counter applies the new client to the sale. Edited: the
    // form opens on the record just read and the counter goes on at once.
    std::optional<clients::Client> cree;
    QWidget* parent = parent_;
    // Writes into this call's local, so the selector may run it only while show() is in progress.
    // It is read right after show() returns.
    if (creer) o.creer = [parent, &cree] { cree = clients::execClientForm(parent, std::nullopt); };
    if (modifier)
        o.modifier = [parent, source = source_](const clients::Client& c) {
            // With no way to read the client again, the form opens at once on the record the
            // selector passed in.
            if (!source.clientParId) {
                clients::openClientForm(parent, c, {});
                return;
            }
            // The form edits the client as stored now, read off the main
            // thread; the counter goes on meanwhile.
            QPointer<QWidget> ou(parent);
            // Carries a guarded pointer to the window, since the window may be destroyed while the
            // read is running; the pointer then becomes null and no form is opened.
            auto lire = [ou, lecture = source.clientParId, c] {
                std::optional<clients::Client> lu;
                try {
                    lu = lecture(c.id);
                } catch (const std::exception& e) {
                    log::warning(std::string("Relecture du client impossible: ") + e.what());
                }
                // Widgets may only be used on the main thread, so the form is opened through the
                // application object, which lives there. If the read failed or found nothing, the
                // form falls back to the selector's record.
                QMetaObject::invokeMethod(
                    QCoreApplication::instance(),
                    [ou, lu, c] {
                        if (ou) clients::openClientForm(ou, lu ? *lu : c, {});
                    },
                    Qt::QueuedConnection);
            };
            // Without a worker the read runs right here, but opening the form is still queued and
            // happens after the present event is handled.
            if (source.worker) source.worker(std::move(lire));
            else lire();
        };
    auto r = ClientSelector::show(parent_, std::move(o));
    // A client created during the dialog comes first, even when the selector itself returned
    // nothing.
    if (cree) return ClientChoix{.client = *cree};
    if (!r) return std::nullopt;
    return ClientChoix{.passage = r->passage, .client = r->client};
}

// The outer optional tells whether the user chose, the inner one holds the table. Cancelling gives
// an empty outer value, and this dialog never returns a filled outer value around an empty inner
// one.
std::optional<std::optional<clients::TableSalle>> PosDialogsQt::selectTable(
    const std::vector<clients::TableSalle>& tables, const std::optional<std::string>& courante) {
    (void)courante;  // the counter clears a chosen table without opening the dialog
    QDialog d(parent_);
    d.setObjectName("tableSelectorDialog");
    d.setWindowTitle("Choisir une table");
    d.setMaximumSize(420, 520);
    auto* v = new QVBoxLayout(&d);
    v->setSpacing(10);
    auto* tete = new QHBoxLayout;
    auto* pictogramme = new QLabel(&d);
    pictogramme->setObjectName("tableDialogIcone");
    pictogramme->setPixmap(AppTheme::icon("table_restaurant", QColor(0x0E, 0xA5, 0xE9), 22).pixmap(22, 22));
    tete->addWidget(pictogramme);
    auto* titre = posTitre("Choisir une table", &d);
    titre->setStyleSheet("color: #0369A1;");
    tete->addWidget(titre, 1);
    auto* fermer = new QPushButton("✕", &d);
    fermer->setObjectName("fermer");
    fermer->setToolTip("Fermer");
    fermer->setFlat(true);
    fermer->setAutoDefault(false);
    fermer->setFixedSize(32, 32);
    fermer->setStyleSheet("QPushButton { background: transparent; color: #64748B; border: none; border-radius: 16px;"
                          " padding: 0; font-size: 16px; }"
                          " QPushButton:hover, QPushButton:focus { background: #F1F5F9; }");
    QObject::connect(fermer, &QPushButton::clicked, &d, &QDialog::reject);
    tete->addWidget(fermer);
    v->addLayout(tete);

    // Rooms: every named one once, in code-unit order.
    std::vector<QString> salles;
    for (const auto& t : tables) {
        // A table without a room adds no chip; it is listed only while no room is chosen.
        if (!t.salleNom) continue;
        const QString nom = posQ(*t.salleNom);
        if (std::find(salles.begin(), salles.end(), nom) == salles.end()) salles.push_back(nom);
    }
    std::sort(salles.begin(), salles.end(),
              [](const QString& a, const QString& b) { return QString::compare(a, b, Qt::CaseSensitive) < 0; });
    std::optional<QString> salle;  // none: every room
    std::vector<PosSalleChip*> chips;
    QScrollArea* chipsZone = nullptr;
    // When no table has a room, chips stays empty and chipsZone null. The loops over the chips
    // then do nothing, so the null pointer is never used.
    if (!salles.empty()) {
        auto* zone = chipsZone = new QScrollArea(&d);
        zone->setObjectName("sallesChips");
        zone->setFrameShape(QFrame::NoFrame);
        zone->setWidgetResizable(true);
        zone->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        zone->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        zone->setFixedHeight(42);
        auto* rangee = new QWidget(zone);
        auto* h = new QHBoxLayout(rangee);
        h->setContentsMargins(0, 2, 0, 2);
        h->setSpacing(8);
        auto ajouter = [&](const QString& label) {
            auto* c = new PosSalleChip(label, rangee);
            chips.push_back(c);
            h->addWidget(c);
        };
        // Added first, which shifts the rooms by one: chip 0 stands for every room and chip i for
        // salles[i - 1]. The fill and the click handler both count on this, so salles must not
        // change from here on.
        ajouter("Toutes");
        for (const auto& s : salles) ajouter(s);
        h->addStretch();
        zone->setWidget(rangee);
        v->addWidget(zone);
    }

    auto* liste = new QScrollArea(&d);
    liste->setObjectName("tablesListe");
    liste->setWidgetResizable(true);
    liste->setFrameShape(QFrame::NoFrame);
    liste->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    v->addWidget(liste, 1);
    std::optional<clients::TableSalle> choisie;
    auto remplir = [&] {
        // Sets all chips again from salle at every fill. This also repairs a click on the chosen
        // chip, which Qt has just unchecked because the chip is checkable.
        for (std::size_t i = 0; i < chips.size(); ++i)
            chips[i]->setChecked(i == 0 ? !salle : (salle && *salle == salles[i - 1]));
        auto* contenu = new QWidget;
        auto* lv = new QVBoxLayout(contenu);
        lv->setSpacing(4);
        lv->setContentsMargins(0, 0, 0, 0);
        int n = 0;
        for (const auto& t : tables) {
            if (salle && (!t.salleNom || posQ(*t.salleNom) != *salle)) continue;
            auto* b = new QPushButton(posQ(t.nom) + (t.salleNom ? "\n" + posQ(*t.salleNom) : QString()), contenu);
            // Numbered by what is shown, not by position in tables: after each filter the first
            // visible row is table_0 again.
            b->setObjectName(QString("table_%1").arg(n++));
            b->setAutoDefault(true);
            b->setIcon(AppTheme::icon("table_restaurant", QColor(0x64, 0x74, 0x8B), 18));
            b->setIconSize(QSize(18, 18));
            b->setMinimumHeight(t.salleNom ? 48 : 36);
            // The colour is the row's own: the application's buttons write white on their fill.
            b->setStyleSheet("QPushButton { text-align: left; padding: 4px 10px; border: 1px solid #E2E8F0;"
                             " border-radius: 8px; background: white; color: #0F172A; font-size: 14px;"
                             " font-weight: normal; }"
                             " QPushButton:focus, QPushButton:hover { border: 2px solid #0EA5E9; }");
            // The table is copied into the handler, so the answer does not depend on the row's
            // number or on the filter.
            QObject::connect(b, &QPushButton::clicked, &d, [&d, &choisie, t] {
                choisie = t;
                d.accept();
            });
            lv->addWidget(b);
        }
        lv->addStretch();
        liste->setWidget(contenu);  // the previous entries go with their widget
    };
    for (std::size_t i = 0; i < chips.size(); ++i) {
        // Sets the room first and fills afterwards, because the fill reads salle for both chips
        // and rows. Only chips trigger a refill, so a row is never deleted from within its own
        // click.
        QObject::connect(chips[i], &QAbstractButton::clicked, &d, [&, i] {
            if (i == 0)
                salle.reset();
            else
                salle = salles[i - 1];
            remplir();
            chips[i]->setFocus();
        });
        // The chip strip shows no scroll bar, so moving the focus is what brings a chip outside
        // the visible part into view.
        chips[i]->focusIn = [zone = chipsZone, c = chips[i]] { zone->ensureWidgetVisible(c); };
    }
    remplir();
    // Counts all tables, whatever the filter: 4 tables without chips give 358, while 10 with chips
    // would give 720 and are held to 520.
    d.resize(420, std::min(520, 150 + (chips.empty() ? 0 : 50) + 52 * static_cast<int>(tables.size())));
    if (!chips.empty()) chips[0]->setFocus();
    if (d.exec() != QDialog::Accepted || !choisie) return std::nullopt;
    return std::optional<std::optional<clients::TableSalle>>(choisie);
}

// Opens the deposit or the full payment dialog and returns the payments confirmed in it.
// avoirClient goes to the full payment dialog only; for a deposit it is ignored.
std::optional<std::vector<Paiement>> PosDialogsQt::encaisser(bool acompte,
                                                           const std::vector<parametres::ModePaiementConfig>& modes,
                                                           const std::vector<Paiement>& automatiques,
                                                           const Vente& vente, std::optional<double> avoirClient) {
    if (acompte) {
        AcompteDialog d(modes, automatiques, vente, parent_);
        d.exec();
        // The value of exec() is not used: the dialog's own result decides. A missing or
        // unconfirmed result counts as cancelled, while a confirmed list is returned as it is.
        if (!d.result() || !d.result()->confirme) return std::nullopt;
        return d.result()->paiements;
    }
    PaiementDialog d(modes, automatiques, vente, parent_, avoirClient);
    d.exec();
    if (!d.result() || !d.result()->confirme) return std::nullopt;
    return d.result()->paiements;
}

// The answer is a position in types, which the counter checks against its list of active types
// before using it.
std::optional<std::size_t> PosDialogsQt::typeLivraison(std::size_t lignesPanier,
                                                       const std::vector<parametres::TypeCommandeConfig>& types) {
    return TypeLivraisonDialog::choisir(parent_, lignesPanier, types);
}

}  // namespace tavrin::ventes::pos
