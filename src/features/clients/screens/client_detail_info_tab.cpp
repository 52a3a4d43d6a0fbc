/*
 * Turns a client's record into readable rows and lays them out as a page of cards: overview,
 * contact, addresses, discount, comments and timeline. The formatting functions at the top keep no
 * state; they reduce loosely typed field values to text, and an empty text generally means that
 * there is nothing to show. The tab keeps its own copy of the client and of the data, and rebuild
 * draws the whole page again from them whenever setData is called. Choosing an overview chip
 * replaces only the rows under the chips. The comment thread is created once and moved from page
 * to page, so it has to exist before the first rebuild.
 */
#include "features/clients/screens/client_detail_info_tab.h"

#include <QFrame>
#include <QGraphicsOpacityEffect>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

#include "core/currency/app_constants.h"
#include "core/theme/app_theme.h"
#include "core/theme/lumo_badge.h"
#include "features/clients/screens/client_detail_sections.h"
#include "features/clients/screens/compte_client_screen.h"
#include "features/ventes/screens/cash_screen_support.h"
#include "platform/number_format.h"

namespace tavrin::clients {

namespace {

constexpr QRgb cdiAccent = 0xFF006699;

QString cdiQs(const std::string& s) { return QString::fromStdString(s); }

// A number as its own text: integers plainly, reals in their shortest form.
QString cdiNombre(double d) {
    // Below 1e15 a whole double is held exactly and fits a 64-bit integer, so 12.0 gives "12".
    // Larger, fractional or non-finite values take the next line, where 2.50 gives "2.5".
    if (std::isfinite(d) && d == std::trunc(d) && std::fabs(d) < 1e15) return QString::number(static_cast<qlonglong>(d));
    return QString::number(d, 'g', 15);
}

// The value's text form, as a list or a map joins its items.
QString cdiTexte(const ValeurChamp& v) {
    // Recursive: a list or map joins the texts of its items, leaving out null and empty ones, and
    // a map gives its values without their keys. For example ["a", null, ["b", "c"]] becomes "a,
    // b, c".
    if (v.isNull()) return {};
    if (auto b = v.asBool()) return *b ? "true" : "false";
    if (const auto* s = v.asString()) return cdiQs(*s);
    if (const auto* d = v.asDateTime()) return cdiQs(d->toIso8601String());
    if (v.asNumber()) {
        const Json j = v.toJson();
        // Integers are read from the JSON form, since a double can't hold every 64-bit integer
        // exactly and large identifiers would lose digits.
        if (j.is_number_integer()) return QString::number(j.get<std::int64_t>());
        return cdiNombre(*v.asNumber());
    }
    QStringList parts;
    auto add = [&parts](const ValeurChamp& item) {
        if (item.isNull()) return;
        const QString t = cdiTexte(item);
        if (!t.isEmpty()) parts << t;
    };
    if (const auto* l = v.asListe())
        for (const auto& item : *l) add(item);
    if (const auto* m = v.asMap())
        for (const auto& [k, item] : *m) add(item);
    return parts.join(", ");
}

// Whole numbers plainly, others with two decimals.
QString cdiEntierOuDeux(double d) { return d == std::trunc(d) ? cdiNombre(d) : QString::fromStdString(MontantFormat{.decimals = 2}.format(d)); }

// Null when the key is absent or its value is not a map, so callers test it before looping. The
// pointer leads into the client's own fields and is valid only while they are unchanged.
const MapChamps* cdiGroupe(const Client& c, const char* cle) {
    const ValeurChamp* v = c.champsPersonnalises.find(cle);
    return v ? v->asMap() : nullptr;
}

// Entries that are not strings, or are empty strings, are dropped. Nothing is trimmed here, so a
// value of spaces still makes a row.
ClientDetailPaires cdiTextes(const Client& c, const char* cle) {
    ClientDetailPaires out;
    if (const MapChamps* m = cdiGroupe(c, cle))
        for (const auto& [label, v] : *m)
            if (const auto* s = v.asString(); s && !s->empty()) out.emplace_back(cdiQs(label), cdiQs(*s));
    return out;
}

QWidget* cdiInfoRow(const QString& label, const QString& value) {
    auto* row = new QWidget;
    row->setObjectName("infoRow");
    auto* h = new QHBoxLayout(row);
    h->setContentsMargins(0, 4, 0, 4);
    auto* l = new QLabel(label, row);
    l->setObjectName("infoLabel");
    l->setStyleSheet("color: #8A8A8A;");
    l->setWordWrap(true);
    auto* v = new QLabel(value, row);
    v->setObjectName("infoValeur");
    v->setWordWrap(true);
    v->setTextInteractionFlags(Qt::TextSelectableByMouse);
    h->addWidget(l, 2);
    h->addWidget(v, 3);
    return row;
}

QLabel* cdiVide(const QString& text) {
    auto* l = new QLabel(text);
    l->setObjectName("sectionVide");
    l->setStyleSheet("color: #8A8A8A; font-style: italic;");
    return l;
}

// Accepted and refused preferences differ by colour, and the state is also stored as the "accepte"
// property on the text label.
QWidget* cdiChip(const char* icon, const QString& label, bool accepte) {
    const QColor c = QColor::fromRgba(accepte ? cdiAccent : AppTheme::failure);
    auto* chip = clientDetailIconText(icon, label, QString("preference") + label, c, false, 16);
    // Looks the label up by the name passed to clientDetailIconText just above; the two
    // expressions must stay identical, as the result is used at once.
    auto* texte = chip->findChild<QLabel*>(QString("preference") + label);
    texte->setProperty("accepte", accepte);
    chip->setToolTip(label);
    chip->setAttribute(Qt::WA_StyledBackground);
    chip->layout()->setContentsMargins(10, 4, 10, 4);
    chip->setStyleSheet(QString("QWidget#%1 { background: rgba(%2,%3,%4,24); border-radius: 12px; }")
                            .arg(chip->objectName())
                            .arg(c.red())
                            .arg(c.green())
                            .arg(c.blue()));
    return chip;
}

QWidget* cdiMouvement(const MouvementCompteClient& m) {
    const auto t = CompteClientScreen::tuile(m);
    const bool credit = t.credit;
    const QColor c = QColor::fromRgba(credit ? AppTheme::success : AppTheme::failure);
    static const char* icones[] = {"point_of_sale", "savings", "undo", "tune"};
    static const char* labels[] = {"Vente", "Dépôt", "Remboursement", "Ajustement"};
    // The origin is used directly as an index into both tables, so their order must follow the
    // enumerators, and a new origin needs an entry in each.
    const auto o = static_cast<std::size_t>(m.origine);
    const QString origine = QString::fromUtf8(labels[o]);
    auto* w = new QWidget;
    w->setObjectName("timelineMouvement");
    auto* h = new QHBoxLayout(w);
    h->setContentsMargins(0, 6, 0, 6);
    auto* icone = new QLabel(AppTheme::iconText(icones[o]), w);
    icone->setFont(AppTheme::iconFont(20));
    icone->setStyleSheet(QString("color: %1;").arg(c.name()));
    h->addWidget(icone);
    auto* v = new QVBoxLayout;
    auto* titre = new QLabel(m.referenceLabel ? cdiQs(*m.referenceLabel) : origine, w);
    titre->setObjectName("titre");
    titre->setFont(AppTheme::textFont(14, QFont::DemiBold));
    v->addWidget(titre);
    // Trimming only decides whether there is a note: one made of spaces falls back to the origin,
    // while a real note is shown as stored.
    const QString note = m.note ? cdiQs(*m.note).trimmed() : QString();
    auto* sous = new QLabel(note.isEmpty() ? origine : cdiQs(*m.note), w);
    sous->setObjectName("sousTitre");
    sous->setStyleSheet("color: #8A8A8A;");
    v->addWidget(sous);
    auto* badges = new QHBoxLayout;
    badges->addWidget(new LumoBadge(QString(credit ? "+" : "-") + QString::fromStdString(AppConstants::formatCurrency(m.montant, 0)),
                                    {.color = c}, w));
    badges->addWidget(new LumoBadge("Solde: " + QString::fromStdString(AppConstants::formatCurrency(m.soldeApres, 0)),
                                    {.color = QColor(0x75, 0x75, 0x75)}, w));
    badges->addStretch(1);
    v->addLayout(badges);
    h->addLayout(v, 1);
    // The date stands at the right of the title row, so a phone's width holds the whole entry.
    auto* date = new QLabel(ventes::cashDayTimeText(m.createdAt), w);
    date->setObjectName("date");
    date->setStyleSheet("color: #8A8A8A;");
    date->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    auto* ligneTitre = new QHBoxLayout;
    // The title was first added to the column; it leaves it here to share a row with the date, and
    // that row goes back in at index 0, above the subtitle. The ignored width lets a long title be
    // cut short instead of pushing the date out.
    v->removeWidget(titre);
    titre->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    ligneTitre->addWidget(titre, 1);
    ligneTitre->addWidget(date);
    v->insertLayout(0, ligneTitre);
    return w;
}

QFrame* cdiCarte(const QString& name) {
    auto* card = new QFrame;
    card->setObjectName(name);
    // The selector names this one card because QLabel derives from QFrame: a plain QFrame rule
    // would draw the border around every label inside. The name must therefore be usable as a
    // style sheet identifier, without spaces.
    card->setStyleSheet(QString("QFrame#%1 { background: white; border: 1px solid #E6E6E6; border-radius: 12px; }").arg(name));
    return card;
}

}  // namespace

// --- formatting -------------------------------------------------------------------------------

std::optional<DateTime> clientDetailParseDateValue(const ValeurChamp& v) {
    // Tries the forms in turn: a real date, a text to parse, then a number taken as milliseconds
    // since the epoch, with its fraction cut off. Thus 86400000.9 is one day after the epoch.
    // Booleans and nulls are turned away before the number is read.
    if (const auto* d = v.asDateTime()) return *d;
    if (const auto* s = v.asString()) return DateTime::tryParse(*s);
    if (v.asBool() || v.isNull()) return std::nullopt;
    if (auto n = v.asNumber()) {
        if (!std::isfinite(*n)) return std::nullopt;
        return DateTime::fromMillisecondsSinceEpoch(static_cast<std::int64_t>(std::trunc(*n)));
    }
    return std::nullopt;
}

// The number 15 gives "15 %" and 12.5 is written with two decimals. A text loses its "%" before
// parsing, so the sign isn't doubled. Whatever can't be read as a finite number is returned as its
// own trimmed text, with no sign added.
QString clientDetailFormatPercentValue(const ValeurChamp& v) {
    std::optional<double> n;
    // asBool is tested for presence, not for its value, so false is kept away from the numeric
    // reading just as true is.
    if (!v.asBool()) n = v.asNumber();
    if (const auto* s = v.asString()) {
        QString t = cdiQs(*s);
        t.remove('%');
        if (const auto d = parseInput(t.toStdString())) n = d;
    }
    if (!n || !std::isfinite(*n)) return cdiTexte(v).trimmed();
    return cdiEntierOuDeux(*n) + " %";
}

QString clientDetailFormatMontantValue(const ValeurChamp& v) {
    std::optional<double> n;
    if (!v.asBool()) n = v.asNumber();
    if (const auto* s = v.asString()) {
        QString t = cdiQs(*s);
        t.remove("FCFA").remove("fcfa");
        if (const auto d = parseInput(t.toStdString())) n = d;
    }
    QString out;
    if (n && std::isfinite(*n))
        out = cdiQs(AppConstants::montantFormat().format(*n));
    else
        out = cdiTexte(v).trimmed();
    // An empty text stays empty instead of becoming a lone currency name, which lets
    // clientDetailChampsVisibles leave the field out.
    return out.isEmpty() ? out : out + " FCFA";
}

// The field's declared type decides before the value's own: a date field whose value can't be read
// as a date gives an empty text, and a boolean gets its tick or cross only when the field is not a
// date, percentage or amount. Without a definition the value alone decides.
QString clientDetailFormatCustomValue(const ValeurChamp& v, const ChampPersonnalise* def) {
    if (v.isNull()) return {};
    if (def && def->type == TypeChamp::date) {
        const auto d = clientDetailParseDateValue(v);
        return d ? ventes::cashDayText(*d) : QString();
    }
    if (def && def->type == TypeChamp::pourcentage) return clientDetailFormatPercentValue(v);
    if (def && def->type == TypeChamp::montant) return clientDetailFormatMontantValue(v);
    if (auto b = v.asBool()) return QString::fromUtf8(*b ? "✓ Oui" : "✗ Non");
    return cdiTexte(v);
}

ClientDetailPaires clientDetailChampsVisibles(const Client& c, const std::vector<ChampPersonnalise>& champs) {
    struct Ligne {
        QString label, texte;
    };
    std::vector<Ligne> lignes;
    for (const auto& [cle, v] : c.champsPersonnalises) {
        // These three groups have their own rows in the contact and address cards, so listing them
        // here would show them twice.
        if (cle == "telephones" || cle == "emails" || cle == "adresses" || v.isNull()) continue;
        // A stored key may be either the id or the label of a definition, and the first definition
        // that matches wins. The capture renames cle because not every compiler accepts a
        // structured binding captured directly.
        const auto it =
            std::find_if(champs.begin(), champs.end(), [&, &k = cle](const ChampPersonnalise& d) { return d.id == k || d.label == k; });
        const ChampPersonnalise* def = it == champs.end() ? nullptr : &*it;
        const QString texte = clientDetailFormatCustomValue(v, def);
        if (texte.isEmpty()) continue;
        // A field with no definition is still shown, under its raw key.
        lignes.push_back({def ? cdiQs(def->label) : cdiQs(cle), texte});
    }
    // Finds the rank again from the displayed label. Labels without a definition rank 999, so they
    // normally come last: ranks 2, none and 1 are shown as 1, 2, none.
    auto ordre = [&champs](const QString& label) -> std::int64_t {
        for (const auto& d : champs)
            if (cdiQs(d.label) == label) return d.ordre;
        return 999;
    };
    // The stable sort keeps fields of equal rank, such as all those without a definition, in the
    // order the client's map gave them.
    std::stable_sort(lignes.begin(), lignes.end(), [&](const Ligne& a, const Ligne& b) { return ordre(a.label) < ordre(b.label); });
    ClientDetailPaires out;
    for (auto& l : lignes) out.emplace_back(l.label, l.texte);
    return out;
}

ClientDetailPaires clientDetailEmails(const Client& c) { return cdiTextes(c, "emails"); }
ClientDetailPaires clientDetailTelephones(const Client& c) { return cdiTextes(c, "telephones"); }

ClientDetailPaires clientDetailAdresses(const Client& c) {
    ClientDetailPaires out;
    const MapChamps* m = cdiGroupe(c, "adresses");
    if (!m) return out;
    for (const auto& [label, v] : *m) {
        const MapChamps* a = v.asMap();
        if (!a) continue;
        QStringList parts;
        // The parts follow this fixed order whatever the map's own. Missing, blank or non-text
        // parts are skipped, so with no "ville" the line is "complete, pays" without a stray
        // comma; an address with no usable part gives no row.
        for (const char* k : {"complete", "ville", "pays"}) {
            const ValeurChamp* p = a->find(k);
            const QString t = p && p->asString() ? cdiQs(*p->asString()).trimmed() : QString();
            if (!t.isEmpty()) parts << t;
        }
        if (!parts.isEmpty()) out.emplace_back(cdiQs(label), parts.join(", "));
    }
    return out;
}

// Both the type and the value must be set, otherwise there is no discount card. Every type other
// than "montant" is read as a percentage: 10 gives "10 %".
std::optional<QString> clientDetailRemiseIndividuelle(const Client& c) {
    if (!c.remiseIndividuelleType || !c.remiseIndividuelleValeur) return std::nullopt;
    const double v = *c.remiseIndividuelleValeur;
    if (*c.remiseIndividuelleType == "montant") return cdiQs(AppConstants::montantFormat().format(v)) + " FCFA";
    return cdiEntierOuDeux(v) + " %";
}

// --- the tab ----------------------------------------------------------------------------------

ClientDetailInfoTab::ClientDetailInfoTab(Client client, std::vector<ChampPersonnalise> champs,
                                         CommentaireThreadServices comments, QWidget* parent)
    : QWidget(parent), client_(std::move(client)), champs_(std::move(champs)) {
    setObjectName("infoTab");
    auto* v = new QVBoxLayout(this);
    v->setContentsMargins(0, 0, 0, 0);
    scroll_ = new QScrollArea(this);
    scroll_->setWidgetResizable(true);
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    v->addWidget(scroll_);
    // Uses client_.id, since the parameter was emptied by the move above. The thread has no parent
    // yet; rebuild places it in the page.
    thread_ = new CommentaireThread(comments, "client", client_.id, "Aucun commentaire pour l'instant.");
    thread_->setPublishText(QStringLiteral("Publier"));
    thread_->setDateFormat(QString::fromUtf8("dd/MM/yy · HH:mm"));
    thread_->loadCommentaires();
    // rebuild reads through data_, so it must point at something before the first call; the
    // default data stands for an empty file.
    data_ = &empty_;
    rebuild();
}

void ClientDetailInfoTab::setData(const ClientDetailData& data, DeviceType device) {
    // The data is copied and data_ points to that copy, so the caller's object may disappear after
    // the call. The client itself stays the one given to the constructor.
    empty_ = data;
    data_ = &empty_;
    device_ = device;
    rebuild();
}

// The index runs from 0 to 3 and must match both the chip names in buildOverview and the cases in
// buildOverviewRows; others are ignored. The choice is stored, so a later rebuild opens on the
// same chip.
void ClientDetailInfoTab::selectOverview(int index) {
    if (index < 0 || index > 3) return;
    selectedOverview_ = index;
    if (!overviewLayout_) return;
    // The chips follow the selection; the rows below cross-fade.
    for (auto* b : findChildren<QPushButton*>("overviewChip")) {
        // not typed: a button's own index
        const bool on = b->property("index").toInt() == index;
        b->setChecked(on);
    }
    auto* old = overviewRows_;
    overviewRows_ = buildOverviewRows();
    overviewLayout_->replaceWidget(old, overviewRows_);
    delete old;
    auto* effect = new QGraphicsOpacityEffect(overviewRows_);
    overviewRows_->setGraphicsEffect(effect);
    // The animation belongs to the rows it fades, so a second choice made during the fade deletes
    // it together with them.
    auto* anim = new QPropertyAnimation(effect, "opacity", overviewRows_);
    anim->setDuration(180);
    anim->setStartValue(0.0);
    anim->setEndValue(1.0);
    QPointer<QWidget> rows(overviewRows_);
    connect(anim, &QPropertyAnimation::finished, overviewRows_, [rows] {
        // Removing the effect once the fade is over lets the rows be painted directly again
        // instead of through an offscreen image.
        if (rows) rows->setGraphicsEffect(nullptr);
    });
    anim->start(QAbstractAnimation::DeleteWhenStopped);
}

QWidget* ClientDetailInfoTab::buildOverviewRows() {
    auto* w = new QWidget;
    w->setObjectName("overviewRows");
    auto* v = new QVBoxLayout(w);
    v->setContentsMargins(0, 0, 0, 0);
    const auto& d = *data_;
    switch (selectedOverview_) {
    case 0:
        v->addWidget(cdiInfoRow("Statut", QString::fromUtf8(client_.actif ? "✓ Actif" : "✗ Inactif")));
        // The group's name comes with the loaded data; until it is there, the stored id is shown,
        // and with neither the row is left out.
        if (d.groupeNom)
            v->addWidget(cdiInfoRow("Groupe", cdiQs(*d.groupeNom)));
        else if (client_.groupeId)
            v->addWidget(cdiInfoRow("Groupe", cdiQs(*client_.groupeId)));
        break;
    case 1: {
        const auto champs = clientDetailChampsVisibles(client_, champs_);
        if (champs.empty()) v->addWidget(cdiVide("Aucune autre information disponible"));
        for (const auto& [l, t] : champs) v->addWidget(cdiInfoRow(l, t));
        break;
    }
    case 2:
        v->addWidget(clientDetailBuildStatRow("Points", QString::number(client_.pointsFidelite)));
        v->addWidget(clientDetailBuildStatRow(
            "Carte", client_.numeroCarteFidelite ? cdiQs(*client_.numeroCarteFidelite) : QString::fromUtf8("Non renseignée")));
        break;
    default: {
        // Records whether a row was added, so that the empty notice appears only when none of the
        // three facts is known.
        bool any = false;
        if (client_.estTiersPayant) {
            v->addWidget(cdiInfoRow(QString::fromUtf8("Rôle"), "Organisme tiers payant"));
            any = true;
        }
        if (client_.tiersPayantId) {
            v->addWidget(cdiInfoRow("Organisme", cdiQs(d.tiersPayantNom ? *d.tiersPayantNom : *client_.tiersPayantId)));
            any = true;
        }
        if (client_.couvertureTiers) {
            // Shown without decimals: 66.7 reads "67 %".
            v->addWidget(cdiInfoRow("Couverture", QString::number(*client_.couvertureTiers, 'f', 0) + " %"));
            any = true;
        }
        if (!any) v->addWidget(cdiVide("Aucune information de tiers payant"));
    }
    }
    return w;
}

QWidget* ClientDetailInfoTab::buildOverview() {
    auto* card = cdiCarte("overviewCard");
    // overviewLayout_ and overviewRows_ point into the current page and are set again on each
    // rebuild; selectOverview depends on both to swap the rows.
    overviewLayout_ = new QVBoxLayout(card);
    overviewLayout_->setContentsMargins(16, 12, 16, 12);
    // Two rows of two on a phone, so the chips never widen the page.
    auto* chips = new QGridLayout;
    chips->setSpacing(6);
    const int parLigne = device_ == DeviceType::mobile ? 2 : 4;
    const char* noms[] = {"Général", "Autres informations", "Programme de fidélité", "Tiers payant"};
    const QColor accent = QColor::fromRgba(cdiAccent);
    for (int i = 0; i < 4; ++i) {
        auto* b = new QPushButton(QString::fromUtf8(noms[i]), card);
        b->setObjectName("overviewChip");
        b->setProperty("index", i);
        b->setCheckable(true);
        b->setChecked(i == selectedOverview_);
        b->setCursor(Qt::PointingHandCursor);
        if (parLigne == 2) {
            // With its text width ignored, a chip takes half of the row however long its name is.
            b->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
            b->setFont(AppTheme::textFont(12, QFont::DemiBold));
        }
        // The second argument closes the padding rule and, on a phone, adds a font size behind it,
        // giving "padding: 5px 2px; font-size: 11px;".
        b->setStyleSheet(QString("QPushButton { border: 1px solid #E0E0E0; border-radius: 14px; padding: 5px %2; "
                                 "background: white; color: #424242; } QPushButton:checked { background: %1; color: white; "
                                 "border-color: %1; }")
                             .arg(accent.name(), parLigne == 2 ? "2px; font-size: 11px" : "10px"));
        connect(b, &QPushButton::clicked, this, [this, i] { selectOverview(i); });
        // With two per row, chip 2 lands in row 1, column 0; with four per row all stay in row 0.
        chips->addWidget(b, i / parLigne, i % parLigne);
    }
    if (parLigne == 2) {
        chips->setColumnStretch(0, 1);
        chips->setColumnStretch(1, 1);
    } else {
        // Column 4 holds no chip; it takes the spare width so that the chips stay together on the
        // left.
        chips->setColumnStretch(parLigne, 1);
    }
    overviewLayout_->addLayout(chips);
    auto* rule = new QFrame(card);
    rule->setFrameShape(QFrame::HLine);
    rule->setStyleSheet("color: #EBEBEB;");
    overviewLayout_->addWidget(rule);
    overviewRows_ = buildOverviewRows();
    overviewLayout_->addWidget(overviewRows_);
    return card;
}

QWidget* ClientDetailInfoTab::buildTimeline() {
    auto* card = cdiCarte("timelineCard");
    auto* v = new QVBoxLayout(card);
    v->setContentsMargins(16, 12, 16, 12);
    auto* head = new QHBoxLayout;
    auto* titre = new QLabel("Tavrin Timeline", card);
    titre->setFont(AppTheme::textFont(15, QFont::Bold));
    head->addWidget(titre);
    const auto& mv = data_->mouvements;
    if (!mv.empty()) {
        auto* n = new LumoBadge(QString::number(mv.size()), {}, card);
        n->setObjectName("timelineCount");
        head->addWidget(n);
    }
    head->addStretch(1);
    v->addLayout(head);
    if (client_.createdByName && !client_.createdByName->empty()) {
        v->addWidget(cdiInfoRow(QString::fromUtf8("Créé par"), cdiQs(*client_.createdByName)));
        auto* rule = new QFrame(card);
        rule->setFrameShape(QFrame::HLine);
        rule->setStyleSheet("color: #EBEBEB;");
        v->addWidget(rule);
    }
    v->addWidget(cdiInfoRow(QString::fromUtf8("Créé le"), ventes::cashDayAtTimeText(client_.createdAt)));
    if (mv.empty()) v->addWidget(cdiVide(QString::fromUtf8("Aucun mouvement enregistré")));
    // Movements keep the order in which the data lists them. The rule goes before each one but the
    // first, so three movements have two rules.
    for (std::size_t i = 0; i < mv.size(); ++i) {
        if (i > 0) {
            auto* rule = new QFrame(card);
            rule->setFrameShape(QFrame::HLine);
            rule->setStyleSheet("color: #F0F0F0;");
            v->addWidget(rule);
        }
        v->addWidget(cdiMouvement(mv[i]));
    }
    return card;
}

void ClientDetailInfoTab::rebuild() {
    // The comment thread keeps its typed text across redraws.
    thread_->setParent(nullptr);
    auto* page = new QWidget;
    page->setObjectName("infoPage");
    auto* v = new QVBoxLayout(page);
    v->setContentsMargins(16, 16, 16, 16);
    v->setSpacing(16);
    v->addWidget(buildOverview());

    QList<QWidget*> cartes;
    const auto emails = clientDetailEmails(client_);
    const auto telephones = clientDetailTelephones(client_);
    // The preference chips live inside this card, so a client with neither an email nor a
    // telephone shows none of them.
    if (!emails.empty() || !telephones.empty()) {
        QList<QWidget*> rows;
        for (const auto& [l, t] : emails) rows << cdiInfoRow(l, t);
        for (const auto& [l, t] : telephones) rows << cdiInfoRow(l, t);
        auto* prefs = new QWidget;
        prefs->setObjectName("preferences");
        auto* h = new QHBoxLayout(prefs);
        h->setContentsMargins(0, 6, 0, 0);
        h->addWidget(cdiChip("email", "Email", client_.accepteMail));
        h->addWidget(cdiChip("chat", "WhatsApp", client_.accepteWhatsApp));
        h->addWidget(cdiChip("sms", "SMS", client_.accepteSMS));
        h->addStretch(1);
        rows << prefs;
        auto* s = clientDetailBuildSection(rows, "contact_phone", "Contact", {}, device_);
        s->setProperty("section", "Contact");
        cartes << s;
    }
    const auto adresses = clientDetailAdresses(client_);
    if (!adresses.empty()) {
        QList<QWidget*> rows;
        for (const auto& [l, t] : adresses) rows << cdiInfoRow(l, t);
        auto* s = clientDetailBuildSection(rows, "location_on", "Adresses", {}, device_);
        s->setProperty("section", "Adresses");
        cartes << s;
    }
    if (const auto remise = clientDetailRemiseIndividuelle(client_)) {
        auto* s = clientDetailBuildSection({cdiInfoRow("Remise", *remise)}, "percent", "Remise individuelle", {}, device_);
        s->setProperty("section", "Remise individuelle");
        cartes << s;
    }
    cartes << thread_;
    auto* grid = new QGridLayout;
    grid->setHorizontalSpacing(16);
    grid->setVerticalSpacing(16);
    const int cols = device_ == DeviceType::mobile ? 1 : 2;
    // Cards fill the grid row by row, and absent ones leave no gap. With two columns and all four
    // cards, the thread has index 3 and sits in row 1, column 1; on a phone each card has its own
    // row.
    for (int i = 0; i < cartes.size(); ++i) grid->addWidget(cartes[i], i / cols, i % cols, Qt::AlignTop);
    for (int c = 0; c < cols; ++c) grid->setColumnStretch(c, 1);
    v->addLayout(grid);
    v->addWidget(buildTimeline());
    v->addStretch(1);
    // The first call has no old page; takeWidget then returns null, which delete accepts.
    auto* old = scroll_->takeWidget();
    scroll_->setWidget(page);
    delete old;
}

}  // namespace tavrin::clients
