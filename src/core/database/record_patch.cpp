/*
 * Turns an edited form into a patch of the fields that changed and merges it into the stored
 * record by a three-way rule. A patch is built by comparing the record as opened with the record
 * as edited; RecordPatchSession sends a batch, and appliquerModifications either applies it to the
 * local database or runs it as a keyed operation on the server. Both roads use the per-collection
 * spec and hooks registered in RecordPatchKinds. The batch is checked and merged in full before
 * its first write, so one conflict anywhere leaves the store untouched. A conflict's stored value
 * then becomes the base of its field, which lets the next save replace it.
 */
#include "core/database/record_patch.h"

#include <algorithm>

#include "core/database/isar_database_service_native.h"
#include "core/database/record_patch_collections.h"
#include "core/repository/data_repository_interface.h"
#include "core/repository/lan_operation_key.h"
#include "core/services/lan_operation_declarations.h"
#include "core/services/lan_operations.h"
#include "core/services/mongo_sync_service.h"
#include "features/users/models/user.h"
#include "platform/number_format.h"

namespace tavrin {

namespace {

// rpChamp returns references, so its "no value" answer must outlive every call; this shared null
// is that answer.
const Json kRpNull = Json();

// The fields that say who did something: operations write them from the
// account asking, never a form.
const std::set<std::string>& rpActeurs() {
    // These names are met at both ends: entre drops them from a patch silently, while
    // rpVerifierModification refuses a patch that still carries one, even nested inside a value. A
    // new actor field has to be added here for both to know it.
    static const std::set<std::string> acteurs{"createdBy",  "createdByName", "validatedBy", "validatedByName",
                                               "validatedAt", "userId",        "userName",    "caissierId",
                                               "caissierNom", "auteurId",      "auteurNom"};
    return acteurs;
}

// An absent key, a null value and an obj that is not an object all read as null, so a diff sees no
// change between a missing field and one set to null. The reference points into obj or to kRpNull:
// obj must outlive it and keep that field in place.
const Json& rpChamp(const Json& obj, const std::string& key) {
    if (!obj.is_object()) return kRpNull;
    const Json* v = json::find(obj, key);
    return v ? *v : kRpNull;
}

// Integer and text identifiers meet as text: 12 and "12" both give "12". Any other type, or a
// missing key, gives an empty string, which entre treats as an item without identity and so as a
// new one.
std::string rpIdDe(const Json& item, const std::string& cle) {
    // A list of identifiers (article ids, team ids): each item is its own id.
    const Json& v = item.is_object() ? rpChamp(item, cle) : item;
    if (v.is_string()) return v.get<std::string>();
    if (v.is_number_integer()) return std::to_string(v.get<std::int64_t>());
    return {};
}

// These words travel in the patch's JSON and are read back by RecordPatch::fromJson, so the two
// must change together. modifier is the fallback on both sides.
const char* rpModeTexte(RecordPatch::Element::Mode m) {
    switch (m) {
        case RecordPatch::Element::Mode::ajouter: return "ajouter";
        case RecordPatch::Element::Mode::retirer: return "retirer";
        case RecordPatch::Element::Mode::modifier: break;
    }
    return "modifier";
}

// The fields of one object that differ from base to edited, the guarded ones left out.
Json rpChampsChanges(const Json& base, const Json& edite, const std::set<std::string>& gardes,
                     const std::map<std::string, RecordPatchSpec::Liste>* listes,
                     const std::set<std::string>* dictionnaires = nullptr) {
    Json out = Json::object();
    std::set<std::string> vus;
    // vus lets both passes below call this for a key they share without comparing it twice. Lists
    // and maps are left out because the caller compares them item by item or key by key.
    auto voir = [&](const std::string& k) {
        if (!vus.insert(k).second || gardes.contains(k) || (listes && listes->contains(k)) ||
            (dictionnaires && dictionnaires->contains(k)))
            return;
        const Json& a = rpChamp(base, k);
        const Json& b = rpChamp(edite, k);
        if (!memeValeurJson(a, b)) out[k] = Json{{"avant", a}, {"apres", b}};
    };
    if (edite.is_object())
        for (const auto& [k, v] : edite.items()) voir(k);
    // The second pass finds the keys the edit removed. Base {a:1, b:2} against edited {a:1, c:3}
    // gives c from null to 3 in the first pass, then b from 2 to null here.
    if (base.is_object())
        for (const auto& [k, v] : base.items()) voir(k);
    return out;
}

// Builds the wording of a value for a conflict message. Null, an empty string and a container with
// nothing to show all read "vide", and such parts are skipped inside a container: ["A", "", "B"]
// reads "A, B". Object keys are not shown.
std::string rpValeurTexte(const Json& v) {
    if (v.is_null()) return "vide";
    if (v.is_string()) return v.get<std::string>().empty() ? "vide" : v.get<std::string>();
    if (v.is_boolean()) return v.get<bool>() ? "oui" : "non";
    if (v.is_number()) return formatDouble(v.get<double>());
    // An address or a list reads as its parts, never as the record's JSON.
    std::string out;
    auto ajouter = [&](const Json& part) {
        const std::string t = rpValeurTexte(part);
        if (t == "vide") return;
        if (!out.empty()) out += ", ";
        out += t;
    };
    if (v.is_object())
        for (const auto& [k, part] : v.items()) ajouter(part);
    else if (v.is_array())
        for (const auto& part : v) ajouter(part);
    return out.empty() ? "vide" : out;
}

// Applies one field's change to target as the three-way rule says: the form's
// value where the store still holds the base (or already holds the form's
// value), a conflict where the store moved elsewhere.
void rpFusionnerChamp(Json& target, const std::string& champ, const Json& change, bool sansConflit,
                      const std::function<void(const Json& stocke)>& conflit) {
    const Json& avant = rpChamp(change, "avant");
    const Json& apres = rpChamp(change, "apres");
    const Json& stocke = rpChamp(target, champ);
    // This test comes first so that a change already in the store passes in silence, as when the
    // same save is applied twice. With avant 5 and apres 7: a stored 7 stops here, a stored 5
    // becomes 7, and a stored 6 is reported as a conflict.
    if (memeValeurJson(stocke, apres)) return;
    if (sansConflit || memeValeurJson(stocke, avant)) {
        // Clearing a field writes null under its key and does not remove the key.
        // fusionnerRecordPatch erases such nulls itself for map entries, where an absent key is
        // what means "gone".
        target[champ] = apres;
        return;
    }
    conflit(stocke);
}

// The map field, the inner map (empty for none) and the key a patch's field
// names ("clientOverrides.cli1", "champsPersonnalises.telephones.Portable"),
// if it names one. Keys are users' labels and may hold dots: only the declared
// inner maps are split off.
struct RpCle {
    std::string dictionnaire;
    std::string groupe;
    std::string cle;
};
std::optional<RpCle> rpDictionnaireDe(const RecordPatchSpec& spec, const std::string& champ) {
    // The split is at the first dot only, so a label may hold dots: "clientOverrides.a.b" names
    // the key "a.b" of clientOverrides. A field without a dot, or whose prefix is not a declared
    // map, is not a map entry.
    const auto point = champ.find('.');
    if (point == std::string::npos) return std::nullopt;
    std::string nom = champ.substr(0, point);
    if (!spec.dictionnaires.contains(nom)) return std::nullopt;
    std::string reste = champ.substr(point + 1);
    // An inner map is recognised only when a dot and at least one more character follow its name.
    // With "telephones" declared, "telephones.Portable" is split into group and key, while
    // "telephones" or "telephones." stays a plain key of the outer map.
    if (const auto it = spec.sousDictionnaires.find(nom); it != spec.sousDictionnaires.end())
        for (const auto& g : it->second)
            if (reste.size() > g.size() + 1 && reste.starts_with(g) && reste[g.size()] == '.')
                return RpCle{std::move(nom), g, reste.substr(g.size() + 1)};
    return RpCle{std::move(nom), {}, std::move(reste)};
}

}  // namespace

bool RecordPatchSpec::modifiable(const std::string& champ) const {
    // A guarded name is refused before any other set is looked at, so listing it elsewhere in the
    // spec as well does not open it.
    if (gardes.contains(champ)) return false;
    if (horodatage.contains(champ) || listes.contains(champ) || dictionnaires.contains(champ)) return true;
    if (rpDictionnaireDe(*this, champ)) return true;
    // A plain field is editable only if it has a label. The dot test is needed because libelles
    // also holds labels of list items under "liste.champ", and those must not pass for fields of
    // the record itself.
    return champ.find('.') == std::string::npos && libelles.contains(champ);
}

bool memeValeurJson(const Json& a, const Json& b) {
    if (a.is_number() && b.is_number()) {
        // A whole number may come back from one side as a float: 5 and 5.0 must count as equal, or
        // an untouched field would look edited. Numbers are settled before the type test below,
        // which would tell them apart.
        if (a.is_number_float() || b.is_number_float()) return a.get<double>() == b.get<double>();
        return a == b;
    }
    if (a.type() != b.type()) return false;
    if (a.is_object()) {
        // With equal sizes, finding each key of a in b with the same value is enough: b has no
        // room for a key that a lacks.
        if (a.size() != b.size()) return false;
        for (const auto& [k, v] : a.items()) {
            // A key held as null is held: json::find would take it for absent.
            const auto w = b.find(k);
            if (w == b.end() || !memeValeurJson(v, *w)) return false;
        }
        return true;
    }
    if (a.is_array()) {
        // Order counts in an array: [1, 2] and [2, 1] differ.
        if (a.size() != b.size()) return false;
        for (std::size_t i = 0; i < a.size(); ++i)
            if (!memeValeurJson(a[i], b[i])) return false;
        return true;
    }
    return a == b;
}

// --- the patch ---------------------------------------------------------------------------------

RecordPatch RecordPatch::creation(const std::string& collection, const std::string& id, Json document) {
    RecordPatch p;
    p.collection = collection;
    p.id = id;
    p.mode = Mode::creer;
    p.document = std::move(document);
    return p;
}

RecordPatch RecordPatch::suppression(const std::string& collection, const std::string& id) {
    RecordPatch p;
    p.collection = collection;
    p.id = id;
    p.mode = Mode::supprimer;
    return p;
}

// Only a modification can be empty. A creation or a deletion carries its meaning in its mode, so
// it is not empty even though champs and listes hold nothing.
bool RecordPatch::vide() const { return mode == Mode::modifier && champs.empty() && listes.empty(); }

// Gives plain names for the record's fields, "lignes[12].prix" for a changed field of a list item,
// and "lignes[12]:ajouter" or "lignes[12]:retirer" for a whole item. The form with a dot is the
// one conflict paths use too.
std::vector<std::string> RecordPatch::nomsDesChamps() const {
    std::vector<std::string> out;
    for (const auto& [k, v] : champs.items()) out.push_back(k);
    for (const auto& [liste, elements] : listes)
        for (const auto& e : elements) {
            if (e.mode != Element::Mode::modifier) {
                out.push_back(liste + "[" + e.id + "]:" + rpModeTexte(e.mode));
                continue;
            }
            for (const auto& [k, v] : e.champs.items()) out.push_back(liste + "[" + e.id + "]." + k);
        }
    return out;
}

RecordPatch RecordPatch::entre(const std::string& collection, const std::string& id, const Json& base,
                               const Json& edite, const RecordPatchSpec& spec) {
    RecordPatch p;
    p.collection = collection;
    p.id = id;
    p.champs = rpChampsChanges(base, edite, spec.gardes, &spec.listes, &spec.dictionnaires);
    // A map inside the record changes key by key ("champ.cle"), a key gone being null.
    for (const auto& dict : spec.dictionnaires) {
        if (spec.gardes.contains(dict)) continue;
        // A map that is missing or is not an object counts as empty below, so its first entries
        // come out as changes from null.
        const Json& a = rpChamp(base, dict);
        const Json& b = rpChamp(edite, dict);
        std::set<std::string> groupes;
        if (const auto it = spec.sousDictionnaires.find(dict); it != spec.sousDictionnaires.end()) groupes = it->second;
        // The inner maps are kept out of this comparison and compared on their own just after.
        // Otherwise one edited phone number would send the whole inner map as a single value and
        // collide with another machine's edit of a different key.
        Json changes = rpChampsChanges(a.is_object() ? a : Json::object(), b.is_object() ? b : Json::object(), {},
                                       nullptr, &groupes);
        for (const auto& [cle, change] : changes.items()) p.champs[dict + "." + cle] = change;
        for (const auto& g : groupes) {
            const Json& ga = rpChamp(a, g);
            const Json& gb = rpChamp(b, g);
            Json sous = rpChampsChanges(ga.is_object() ? ga : Json::object(), gb.is_object() ? gb : Json::object(),
                                        {}, nullptr);
            for (const auto& [cle, change] : sous.items()) p.champs[dict + "." + g + "." + cle] = change;
        }
    }
    for (const auto& [nom, liste] : spec.listes) {
        if (spec.gardes.contains(nom)) continue;
        const Json& avant = rpChamp(base, nom);
        const Json& apres = rpChamp(edite, nom);
        // Items are paired by identifier, not by position. With ids 1 and 2 before, then an
        // altered 2 and a new 3, the patch holds modifier 2, ajouter 3 and retirer 1; a mere
        // change of order gives nothing. The pointers refer into base, which outlives the loop.
        std::map<std::string, const Json*> parId;
        if (avant.is_array())
            for (const auto& item : avant) parId[rpIdDe(item, liste.cle)] = &item;
        // The identifiers seen in the edited list; those of the old list missing from it become
        // removals. It has nothing to do with the guarded fields in liste.gardes.
        std::set<std::string> gardesIds;
        std::vector<Element> elements;
        if (apres.is_array())
            for (const auto& item : apres) {
                const std::string itemId = rpIdDe(item, liste.cle);
                gardesIds.insert(itemId);
                const auto it = parId.find(itemId);
                if (itemId.empty() || it == parId.end()) {
                    elements.push_back(Element{.id = itemId, .mode = Element::Mode::ajouter, .element = item});
                    continue;
                }
                // An item that is a bare identifier on both sides has no fields, so this comes out
                // empty: such items can be added or removed but not modified.
                Json champs = rpChampsChanges(*it->second, item, liste.gardes, nullptr);
                for (const auto& a : rpActeurs()) champs.erase(a);
                if (!champs.empty())
                    elements.push_back(Element{.id = itemId, .mode = Element::Mode::modifier, .champs = std::move(champs)});
            }
        if (avant.is_array())
            for (const auto& item : avant) {
                const std::string itemId = rpIdDe(item, liste.cle);
                if (!gardesIds.contains(itemId)) elements.push_back(Element{.id = itemId, .mode = Element::Mode::retirer});
            }
        if (!elements.empty()) p.listes[nom] = std::move(elements);
    }
    // Who made or validated the record, and when it was made, are the
    // operations' to write: a form carries them, never changes them.
    for (const auto& a : rpActeurs()) p.champs.erase(a);
    for (const char* quand : {"createdAt", "dateCreation"}) p.champs.erase(quand);
    // A save that changed nothing but its stamps changes nothing.
    bool queDesStamps = p.listes.empty();
    for (const auto& [k, v] : p.champs.items())
        if (!spec.horodatage.contains(k)) queDesStamps = false;
    // Emptying champs makes vide() true, and appliquerModificationsIci then answers the stored
    // record without writing it. When a real change is present, the stamps stay in the patch
    // beside it.
    if (queDesStamps) p.champs = Json::object();
    return p;
}

Json RecordPatch::toJson() const {
    Json l = Json::object();
    for (const auto& [nom, elements] : listes) {
        Json a = Json::array();
        for (const auto& e : elements) {
            Json je{{"id", e.id}, {"mode", rpModeTexte(e.mode)}};
            if (e.mode == Element::Mode::modifier) je["champs"] = e.champs;
            if (e.mode == Element::Mode::ajouter) je["element"] = e.element;
            a.push_back(std::move(je));
        }
        l[nom] = std::move(a);
    }
    // The mode is written only for a creation or a deletion, and fromJson reads its absence as a
    // modification. rpEmpreinte uses this same text to tell one press from another, so two patches
    // that differ must also differ here.
    Json j{{"collection", collection}, {"id", id}, {"champs", champs}, {"listes", std::move(l)}};
    if (mode == Mode::creer) {
        j["mode"] = "creer";
        j["document"] = document;
    } else if (mode == Mode::supprimer) {
        j["mode"] = "supprimer";
    }
    return j;
}

RecordPatch RecordPatch::fromJson(const Json& j) {
    json::requireObject(j);
    RecordPatch p;
    p.collection = json::requireString(j, "collection");
    p.id = json::requireString(j, "id");
    const std::string mode = json::stringOr(j, "mode", "modifier");
    // An unknown mode falls back to modifier, the mode whose fields rpVerifierModification checks
    // one by one. The collection and the identifier have no fallback: they are required.
    p.mode = mode == "creer" ? Mode::creer : mode == "supprimer" ? Mode::supprimer : Mode::modifier;
    if (const Json* d = json::find(j, "document")) p.document = *d;
    if (const Json* c = json::detail::objectAt(j, "champs")) p.champs = *c;
    if (const Json* l = json::detail::objectAt(j, "listes"))
        for (const auto& [nom, a] : l->items()) {
            if (!a.is_array()) continue;
            std::vector<Element> elements;
            for (const auto& je : a) {
                Element e;
                e.id = json::stringOr(je, "id", "");
                const std::string mode = json::stringOr(je, "mode", "modifier");
                e.mode = mode == "ajouter" ? Element::Mode::ajouter
                         : mode == "retirer" ? Element::Mode::retirer
                                             : Element::Mode::modifier;
                if (const Json* c = json::detail::objectAt(je, "champs")) e.champs = *c;
                if (const Json* x = json::find(je, "element")) e.element = *x;
                elements.push_back(std::move(e));
            }
            p.listes[nom] = std::move(elements);
        }
    return p;
}

// --- conflicts -----------------------------------------------------------------------------------

std::string RecordPatchConflit::message() const {
    if (valeurSaisie)
        return "Le champ « " + libelle + " » a été modifié entre-temps sur un autre poste (enregistré : " +
               rpValeurTexte(valeurEnregistree) + ", votre saisie : " + rpValeurTexte(*valeurSaisie) +
               "). Enregistrer à nouveau remplace cette valeur par la vôtre.";
    return "Ce champ a été modifié entre-temps (" + libelle + " : " + rpValeurTexte(valeurEnregistree) +
           "). Enregistrer à nouveau remplace cette valeur par la vôtre.";
}

Json RecordPatchConflit::toJson() const {
    Json j{{"collection", collection},
           {"id", id},
           {"chemin", chemin},
           {"libelle", libelle},
           {"valeur", valeurEnregistree}};
    // The key is written only when a typed value was recorded, even if that value is null.
    // fromJson relies on its presence to choose between the two wordings of message().
    if (valeurSaisie) j["saisie"] = *valeurSaisie;
    return j;
}

// The typed value is looked up with contains because json::find takes null for absent. An entry
// the user cleared travels as "saisie": null and must come back as a recorded null, so that the
// message still says "votre saisie : vide".
RecordPatchConflit RecordPatchConflit::fromJson(const Json& j) {
    return RecordPatchConflit{.collection = json::stringOr(j, "collection", ""),
                              .id = json::stringOr(j, "id", ""),
                              .chemin = json::stringOr(j, "chemin", ""),
                              .libelle = json::stringOr(j, "libelle", ""),
                              .valeurEnregistree = rpChamp(j, "valeur"),
                              .valeurSaisie = j.is_object() && j.contains("saisie")
                                                  ? std::optional<Json>(rpChamp(j, "saisie"))
                                                  : std::nullopt};
}

namespace {
std::string rpMessages(const std::vector<RecordPatchConflit>& conflits) {
    std::string out;
    for (const auto& c : conflits) {
        if (!out.empty()) out += "\n";
        out += c.message();
    }
    return out;
}
}  // namespace

// The base class is initialised before conflits_, so the text is built from the list before the
// list is moved away.
RecordPatchConflict::RecordPatchConflict(std::vector<RecordPatchConflit> conflits)
    : std::runtime_error(rpMessages(conflits)), conflits_(std::move(conflits)) {}

Json RecordPatchConflict::toJson() const {
    Json a = Json::array();
    for (const auto& c : conflits_) a.push_back(c.toJson());
    return Json{{"conflits", std::move(a)}};
}

// No list, or an empty one, gives nullopt. appliquerModifications uses that to tell a server
// refusal caused by conflicts from any other refusal.
std::optional<RecordPatchConflict> RecordPatchConflict::fromJson(const Json& j) {
    const Json* a = j.is_object() ? json::detail::listAt(j, "conflits") : nullptr;
    if (!a || a->empty()) return std::nullopt;
    std::vector<RecordPatchConflit> out;
    for (const auto& c : *a) out.push_back(RecordPatchConflit::fromJson(c));
    return RecordPatchConflict(std::move(out));
}

// --- the merge -----------------------------------------------------------------------------------

Json fusionnerRecordPatch(const Json& stocke, const RecordPatch& patch, const RecordPatchSpec& spec,
                          std::vector<RecordPatchConflit>& conflits) {
    // The merge works on a copy and carries on after a conflict, so that one attempt reports them
    // all. A field in conflict keeps its stored value in the result; the caller has to look at
    // conflits before writing it.
    Json out = stocke;
    auto libelle = [&](const std::string& champ) {
        const auto it = spec.libelles.find(champ);
        return it == spec.libelles.end() ? champ : it->second;
    };
    for (const auto& [champ, change] : patch.champs.items()) {
        // Lists change only through patch.listes, item by item: a list name found among the plain
        // fields is skipped, so it cannot replace the whole list.
        if (spec.gardes.contains(champ) || spec.listes.contains(champ)) continue;
        const std::string& leChamp = champ;  // a lambda may not capture a structured binding (clang 14)
        const Json& leChange = change;
        if (const auto dict = rpDictionnaireDe(spec, leChamp)) {
            const std::string& nomDict = dict->dictionnaire;
            const std::string& cle = dict->cle;
            const bool nomme = spec.dictionnairesNommes.contains(nomDict);
            // The map, and the inner map if there is one, are copied, changed and put back into
            // out, so the next change to the same map starts from this one's result. A stored
            // value that is not an object counts as an empty map.
            Json entrees = rpChamp(out, nomDict).is_object() ? rpChamp(out, nomDict) : Json::object();
            Json groupe;
            if (!dict->groupe.empty())
                groupe = rpChamp(entrees, dict->groupe).is_object() ? rpChamp(entrees, dict->groupe) : Json::object();
            Json& cible = dict->groupe.empty() ? entrees : groupe;
            rpFusionnerChamp(cible, cle, leChange, false, [&](const Json& valeur) {
                RecordPatchConflit c{patch.collection, patch.id, leChamp,
                                     nomme ? cle : libelle(nomDict) + " " + cle, valeur, std::nullopt};
                // For maps in dictionnairesNommes the key is shown alone as the label, and the
                // conflict also records what the user typed, which gives the longer message with
                // both values.
                if (nomme) c.valeurSaisie = rpChamp(leChange, "apres");
                conflits.push_back(std::move(c));
            });
            // A removed entry must leave no null behind, nor an empty inner map. From telephones
            // {Portable: "06"}, a change of Portable to null is merged as null, erased here, and
            // then telephones itself is erased because it is empty.
            if (const auto it = cible.find(cle); it != cible.end() && it->is_null()) cible.erase(it);
            if (!dict->groupe.empty()) {
                if (groupe.empty())
                    entrees.erase(dict->groupe);
                else
                    entrees[dict->groupe] = std::move(groupe);
            }
            out[nomDict] = std::move(entrees);
            continue;
        }
        // The fields in horodatage skip the conflict test. They differ between any two saves, so
        // comparing them would turn edits of unrelated fields into conflicts; the latest save's
        // value is taken.
        rpFusionnerChamp(out, champ, change, spec.horodatage.contains(champ), [&](const Json& valeur) {
            conflits.push_back({patch.collection, patch.id, leChamp, libelle(leChamp), valeur, std::nullopt});
        });
    }
    for (const auto& [nomListe, elements] : patch.listes) {
        const std::string& nom = nomListe;  // a lambda may not capture a structured binding (clang 14)
        const auto specIt = spec.listes.find(nom);
        if (specIt == spec.listes.end() || spec.gardes.contains(nom)) continue;
        const auto& liste = specIt->second;
        Json items = rpChamp(out, nom).is_array() ? rpChamp(out, nom) : Json::array();
        // The pointer refers into items and no longer holds once an item is added or removed,
        // which is why each element of the patch searches again.
        auto trouver = [&](const std::string& itemId) -> Json* {
            for (auto& item : items)
                if (rpIdDe(item, liste.cle) == itemId) return &item;
            return nullptr;
        };
        for (const auto& e : elements) {
            if (e.mode == RecordPatch::Element::Mode::retirer) {
                // Removing an item that is already gone is not a conflict. The loop stops at the
                // first match, since the erase shifts the indexes after it.
                for (std::size_t i = 0; i < items.size(); ++i)
                    if (rpIdDe(items[i], liste.cle) == e.id) {
                        items.erase(i);
                        break;
                    }
                continue;
            }
            if (e.mode == RecordPatch::Element::Mode::ajouter) {
                // Already there: a retry of this very save, or an item of that id made meanwhile.
                if (e.id.empty() || !trouver(e.id)) items.push_back(e.element);
                continue;
            }
            Json* item = trouver(e.id);
            if (!item) continue;  // removed meanwhile: it stays removed
            const std::string nomItem = liste.champNom.empty() ? e.id : rpValeurTexte(rpChamp(*item, liste.champNom));
            for (const auto& [champItem, change] : e.champs.items()) {
                const std::string& champ = champItem;  // captured by the lambda below (clang 14)
                if (liste.gardes.contains(champ)) continue;
                // One field of one item is merged by the same rule as a field of the record, so
                // two machines may edit different fields of the same line. The path recorded, such
                // as "lignes[12].prix", is taken apart again by rpRebaser.
                rpFusionnerChamp(*item, champ, change, false, [&](const Json& valeur) {
                    const auto it = spec.libelles.find(nom + "." + champ);
                    const std::string lib = (liste.libelle.empty() ? nom : liste.libelle) + " " + nomItem + ", " +
                                            (it == spec.libelles.end() ? champ : it->second);
                    conflits.push_back({patch.collection, patch.id, nom + "[" + e.id + "]." + champ, lib, valeur, std::nullopt});
                });
            }
        }
        out[nom] = std::move(items);
    }
    return out;
}

// --- the base a form keeps ------------------------------------------------------------------------

RecordPatch RecordPatchBase::vers(const Json& edite) const {
    return RecordPatch::entre(collection_, id_, base_, edite, RecordPatchKinds::instance().spec(collection_));
}

namespace {
// The stored value of a conflict taken as the base of its field.
void rpRebaser(Json& base, const RecordPatchSpec& spec, const RecordPatchConflit& c) {
    // This is what makes a second save win. Opened at 5, typed 7, stored 6 gives a conflict; with
    // the base moved to 6, the next patch says "from 6 to 7" and is accepted, unless the store has
    // moved again in the meantime.
    if (!base.is_object()) return;
    // Maps are tried before the bracket form, because their keys are users' labels and may
    // themselves hold a "[".
    if (const auto dict = rpDictionnaireDe(spec, c.chemin)) {
        Json* entrees = &base[dict->dictionnaire];
        if (!entrees->is_object()) *entrees = Json::object();
        if (!dict->groupe.empty()) {
            entrees = &(*entrees)[dict->groupe];
            if (!entrees->is_object()) *entrees = Json::object();
        }
        // A null stored value means the entry is gone, so the key is erased from the base too, as
        // it is in the store.
        if (c.valeurEnregistree.is_null())
            entrees->erase(dict->cle);
        else
            (*entrees)[dict->cle] = c.valeurEnregistree;
        return;
    }
    const auto crochet = c.chemin.find('[');
    if (crochet == std::string::npos) {
        base[c.chemin] = c.valeurEnregistree;
        return;
    }
    const std::string nom = c.chemin.substr(0, crochet);
    const auto fin = c.chemin.find("].", crochet);
    if (fin == std::string::npos) return;
    // For "lignes[12].prix" the bracket is at 6 and "]." at 9, so the identifier is the 2
    // characters from 7, "12", and the field starts at 11, "prix".
    const std::string itemId = c.chemin.substr(crochet + 1, fin - crochet - 1);
    const std::string champ = c.chemin.substr(fin + 2);
    const auto specIt = spec.listes.find(nom);
    // contains is asked first because reading base[nom] for a missing key would add that key to
    // the base.
    if (specIt == spec.listes.end() || !base.contains(nom) || !base[nom].is_array()) return;
    for (auto& item : base[nom])
        if (rpIdDe(item, specIt->second.cle) == itemId) item[champ] = c.valeurEnregistree;
}
}  // namespace

void RecordPatchBase::reprendre(const RecordPatchConflict& conflit) {
    const auto& spec = RecordPatchKinds::instance().spec(collection_);
    // A conflict may cover several records of one batch; only those of this form's own record
    // touch its base.
    for (const auto& c : conflit.conflits())
        if (c.collection == collection_ && c.id == id_) rpRebaser(base_, spec, c);
}

RecordPatch RecordPatchSession::vers(const std::string& collection, const std::string& id, const Json& base,
                                     const Json& edite) const {
    return vers(RecordPatchKinds::instance().spec(collection), collection, id, base, edite);
}

void RecordPatchSession::retenir(const RecordPatchConflict& conflit) {
    // Conflicts are kept in the order they came, and vers replays them in that order, so for a
    // field met twice the latest stored value ends up as its base.
    for (const auto& c : conflit.conflits()) repris_.push_back(c);
}

RecordPatch RecordPatchSession::vers(const RecordPatchSpec& spec, const std::string& collection, const std::string& id,
                                     const Json& base, const Json& edite) const {
    // The opened record is left as it is: the retained conflicts are applied to a copy at each
    // call. RecordPatchBase, by contrast, changes its own base for good.
    Json b = base;
    for (const auto& c : repris_)
        if (c.collection == collection && c.id == id) rpRebaser(b, spec, c);
    return RecordPatch::entre(collection, id, b, edite, spec);
}

namespace {
// Two presses with the same text are taken for the same press. The order of the patches counts, so
// a form must list its records in a stable order for a retry to be recognised.
std::string rpEmpreinte(const std::vector<RecordPatch>& patches) {
    std::string empreinte;
    for (const auto& p : patches) empreinte += json::dumpCompact(p.toJson());
    return empreinte;
}

// The correction made after an unheard press, as it stands once that press
// is applied: a field the press wrote has the press's value as its base (and
// leaves the patch when corrected back to it); a field the press wrote and
// the correction set back to the opened value goes back to it.
RecordPatch rpApresEnvoi(RecordPatch correction, const std::vector<RecordPatch>& envoyes) {
    // A record the press made: the correction changes what its form edits
    // of it (its creation stamps stay the press's).
    if (correction.mode == RecordPatch::Mode::creer) {
        for (const auto& e : envoyes) {
            if (e.mode != RecordPatch::Mode::creer || e.collection != correction.collection || e.id != correction.id)
                continue;
            const auto& spec = RecordPatchKinds::instance().spec(correction.collection);
            // The record may now exist as first sent, and a second creation of that id would be
            // refused. The correction therefore becomes a modification whose base is the document
            // the first press sent.
            RecordPatch p = RecordPatch::entre(correction.collection, correction.id, e.document, correction.document, spec);
            // A field outside the editable ones would have the whole batch refused by
            // rpVerifierModification, so it is dropped. The names are gathered first because
            // erasing during the loop would break the iteration.
            std::vector<std::string> autres;
            for (const auto& [champ, change] : p.champs.items())
                if (!spec.modifiable(champ)) autres.push_back(champ);
            for (const auto& champ : autres) p.champs.erase(champ);
            return p;
        }
        return correction;
    }
    if (correction.mode != RecordPatch::Mode::modifier) return correction;
    for (const auto& e : envoyes) {
        if (e.mode != RecordPatch::Mode::modifier || e.collection != correction.collection || e.id != correction.id)
            continue;
        for (const auto& [chemin, valeurs] : e.champs.items()) {
            const Json& ecrit = valeurs["apres"];
            // Opened at 5, the press wrote 7. A correction to 8, first noted "from 5 to 8",
            // becomes "from 7 to 8"; a correction to 7 leaves the patch, as the press already did
            // it.
            if (correction.champs.contains(chemin)) {
                Json& champ = correction.champs[chemin];
                champ["avant"] = ecrit;
                if (memeValeurJson(champ["avant"], champ["apres"])) correction.champs.erase(chemin);
            } else {
                // The correction shows no change for this field because the user put the opened
                // value back. With 5 opened and 7 written by the press, "from 7 to 5" has to be
                // added, or the 7 would stay.
                correction.champs[chemin] = Json{{"avant", ecrit}, {"apres", valeurs["avant"]}};
            }
        }
        // An item the press already added, removed or changed the same way is not sent again.
        for (auto& [liste, elements] : correction.listes) {
            const auto deja = e.listes.find(liste);
            if (deja == e.listes.end()) continue;
            std::erase_if(elements, [&](const RecordPatch::Element& el) {
                return std::any_of(deja->second.begin(), deja->second.end(), [&](const RecordPatch::Element& d) {
                    return d.id == el.id && d.mode == el.mode && memeValeurJson(d.champs, el.champs) &&
                           memeValeurJson(d.element, el.element);
                });
            });
        }
    }
    return correction;
}
}  // namespace

std::vector<Json> RecordPatchSession::appliquer(IsarDatabaseService& db, const std::vector<RecordPatch>& patches) {
    std::vector<RecordPatch> aEnvoyer = patches;
    // A repeat of the very same press skips this block and goes out again unchanged, with the same
    // fingerprint. Only a different press has to settle the pending one first.
    if (enAttente_ && rpEmpreinte(*enAttente_) != rpEmpreinte(patches)) {
        // The unheard press is ended first, under its own key: the server
        // answers its first result if it went through, or applies it now.
        // Refused now (a conflict, a record gone), it wrote nothing: the
        // correction goes as the user made it.
        bool applique = true;
        // Any exception other than the two caught here leaves enAttente_ set and the correction
        // unsent, so the next call starts again with the pending press.
        try {
            action_.executer({rpEmpreinte(*enAttente_)}, [&] { appliquerModifications(db, *enAttente_); });
        } catch (const RecordPatchConflict&) {
            applique = false;
        } catch (const RecordPatchRefused&) {
            applique = false;
        }
        // Moving the content out does not empty the optional, so it is reset explicitly.
        const auto envoyes = std::move(*enAttente_);
        enAttente_.reset();
        if (applique)
            for (auto& p : aEnvoyer) p = rpApresEnvoi(std::move(p), envoyes);
    }
    std::vector<Json> out;
    try {
        action_.executer({rpEmpreinte(aEnvoyer)}, [&] { out = appliquerModifications(db, aEnvoyer); });
    } catch (const RecordPatchConflict& e) {
        // The stored values are retained before the exception goes on to the form. The next patch
        // built with vers then starts from them, which is how saving again replaces the value, as
        // the message tells the user.
        for (const auto& c : e.conflits()) repris_.push_back(c);
        throw;
    } catch (const RecordPatchRefused&) {
        throw;
    } catch (const LanOperationAppliedOtherwise&) {
        throw;  // heard: applied with the first values, nothing left in doubt
    } catch (...) {
        // Only a server's answer lost on the way leaves the press in doubt.
        if (!db.hasDatabase()) enAttente_ = aEnvoyer;
        throw;
    }
    // Reached only after a success: until then the retained conflicts must go on correcting the
    // base, since the form still holds the record as it was opened.
    repris_.clear();
    return out;
}

// --- applying -----------------------------------------------------------------------------------

namespace {

// The path of the first actor field inside a value, if it holds one.
std::optional<std::string> rpActeurDans(const Json& v, const std::string& chemin) {
    // The search goes down through objects and lists. A userId inside contact inside adresse is
    // reported as "adresse.contact.userId"; positions in a list are left out of the path.
    if (v.is_object()) {
        for (const auto& [k, x] : v.items()) {
            if (rpActeurs().contains(k)) return chemin + "." + k;
            if (auto r = rpActeurDans(x, chemin + "." + k)) return r;
        }
    } else if (v.is_array()) {
        for (const auto& x : v)
            if (auto r = rpActeurDans(x, chemin)) return r;
    }
    return std::nullopt;
}

[[noreturn]] void rpRefuserChamp(const std::string& chemin) {
    throw RecordPatchRefused("Le champ « " + chemin +
                             " » ne se modifie pas par un formulaire : rien n'a été enregistré");
}

// A change of a stored record writes only what its forms edit.
void rpVerifierModification(const RecordPatch& p, const RecordPatchSpec& spec) {
    for (const auto& [champ, change] : p.champs.items()) {
        if (!spec.modifiable(champ) || rpActeurs().contains(champ)) rpRefuserChamp(champ);
        if (spec.dictionnairesNommes.contains(champ.substr(0, champ.find('.')))) continue;  // users' own labels
        if (const auto acteur = rpActeurDans(rpChamp(change, "apres"), champ)) rpRefuserChamp(*acteur);
    }
    for (const auto& [nom, elements] : p.listes) {
        const auto liste = spec.listes.find(nom);
        if (liste == spec.listes.end() || spec.gardes.contains(nom)) rpRefuserChamp(nom);
        // Only changes of fields are checked here. A whole added item carries none; when an
        // account is asking, its author fields were already rewritten by rpPoserAuteur in
        // appliquerModificationsIci.
        for (const auto& e : elements) {
            for (const auto& [champ, change] : e.champs.items()) {
                const std::string chemin = nom + "." + champ;
                if (liste->second.gardes.contains(champ) || rpActeurs().contains(champ)) rpRefuserChamp(chemin);
                if (const auto acteur = rpActeurDans(rpChamp(change, "apres"), chemin)) rpRefuserChamp(*acteur);
            }
        }
    }
}

// Who did what in a whole new item or record is the account asking.
void rpPoserAuteur(Json& v, const users::User& auteur) {
    // Only keys already present are rewritten, at whatever depth; none is added to an item that
    // has no author field. A matched key takes the account's value whatever it held.
    if (v.is_object()) {
        for (auto& [k, x] : v.items()) {
            if (k == "createdBy" || k == "userId" || k == "auteurId")
                x = auteur.id;
            else if (k == "createdByName" || k == "userName" || k == "auteurNom")
                x = auteur.fullName();
            else
                rpPoserAuteur(x, auteur);
        }
    } else if (v.is_array()) {
        for (auto& x : v) rpPoserAuteur(x, auteur);
    }
}

// A new record as its form makes it: the figures operations keep at their
// start (the model's own), nobody validating it, its creator the account
// asking when a client machine asks.
Json rpNouveau(const RecordPatch& p, const RecordPatchSpec& spec, const users::User* auteur) {
    if (!p.document.is_object()) throw RecordPatchRefused("Enregistrement illisible : rien n'a été enregistré");
    Json nouveau = p.document;
    // Guarded figures are removed, not refused, because a form sends its whole model on creation.
    // The same is done below for the guarded fields of each list item.
    for (const auto& g : spec.gardes) nouveau.erase(g);
    for (const auto& [nom, liste] : spec.listes) {
        const auto it = nouveau.find(nom);
        if (it == nouveau.end() || !it->is_array()) continue;
        for (auto& item : *it)
            if (item.is_object())
                for (const auto& g : liste.gardes) item.erase(g);
    }
    for (const char* v : {"validatedBy", "validatedByName", "validatedAt"}) nouveau.erase(v);
    if (auteur) rpPoserAuteur(nouveau, *auteur);
    return nouveau;
}

// The server's fields of the record's type, stamped for a client machine's
// patch: made now by the asking account, or as stored for an edit. The
// form's own stamps (when and by whom it was last saved) are the server's
// clock and the asking account, whatever the form wrote in them.
void rpTamponsDuServeur(const std::string& collection, const RecordPatchSpec& spec, Json& record,
                        const Json* stocke, const users::User& auteur) {
    // The clock is read once, so all the stamps set for this record carry the same instant.
    const DateTime now = MongoSyncService::now();
    if (const auto champs = lanRecordServerFieldsOf(recordPatchRecordType(collection)))
        champs->stamp(record, stocke, auteur.id, auteur.fullName(), now);
    if (!record.is_object()) return;
    for (const auto& champ : spec.horodatage) {
        // Only a stamp the record's type keeps: a key it does not hold stays out.
        if (!record.contains(champ)) continue;
        // The end of the name decides the value: one ending in "ByName" takes the account's full
        // name, one ending in "By" its identifier, and the rest the time. A new stamp field has to
        // follow this naming.
        if (champ.ends_with("ByName"))
            record[champ] = auteur.fullName();
        else if (champ.ends_with("By"))
            record[champ] = auteur.id;
        else
            record[champ] = json::value(now);
    }
}

}  // namespace

std::vector<Json> appliquerModificationsIci(IsarDatabaseService& db, const std::vector<RecordPatch>& recus,
                                            const users::User* auteur) {
    const auto& kinds = RecordPatchKinds::instance();
    // A copy is needed because added items get their author rewritten. aEcrire later points into
    // this vector, so it must not grow or shrink after this point.
    std::vector<RecordPatch> patches = recus;
    if (auteur)
        for (auto& p : patches)
            for (auto& [nom, elements] : p.listes)
                for (auto& e : elements)
                    if (e.mode == RecordPatch::Element::Mode::ajouter) rpPoserAuteur(e.element, *auteur);
    std::vector<Json> out;
    std::vector<RecordPatchConflit> conflits;
    struct AEcrire {
        const RecordPatch* patch;
        const RecordPatchKind* kind;
        // The position of the record in out. An index is kept because out still grows during the
        // checks, which could move its elements and break a pointer.
        std::size_t index;
        bool supprimer = false;
    };
    std::vector<AEcrire> aEcrire;
    // Every patch is checked before anything is written: a conflict anywhere writes nothing.
    for (const auto& p : patches) {
        const auto& kind = kinds.get(p.collection);
        auto stocke = kind.lire(db, p.id);
        if (p.mode == RecordPatch::Mode::supprimer) {
            // out gets one entry per patch, in the order of the patches. For a deletion it holds
            // the stored record until the followers have been told, then null. A record already
            // gone gives null at once and is no error.
            out.push_back(stocke ? *stocke : Json());
            if (stocke && kind.supprimer) aEcrire.push_back({&p, &kind, out.size() - 1, true});
            continue;
        }
        if (p.mode == RecordPatch::Mode::creer) {
            if (!kind.creation)
                throw RecordPatchRefused("Cet enregistrement se crée par son propre formulaire : rien n'a été "
                                         "enregistré");
            // A press again after a lost answer is answered by the keyed
            // operation: a record of that id stored is another one.
            if (stocke) throw RecordPatchRefused("Un enregistrement de l'identifiant « " + p.id + " » existe déjà");
            // A document without an id passes; one naming another id is refused, because the check
            // for an existing record was made on p.id alone.
            if (json::stringOr(p.document, "id", p.id) != p.id)
                throw RecordPatchRefused("Enregistrement illisible : rien n'a été enregistré");
            out.push_back(rpNouveau(p, kind.spec, auteur));
            // A client machine's names are derived; the server's own forms name them.
            if (auteur && kind.deriver) kind.deriver(db, out.back(), nullptr, p);
            if (auteur) rpTamponsDuServeur(p.collection, kind.spec, out.back(), nullptr, *auteur);
            aEcrire.push_back({&p, &kind, out.size() - 1});
            continue;
        }
        // A record deleted in the meantime is refused and not created again from the few fields
        // the patch holds.
        if (!stocke) throw RecordPatchRefused(kRecordPatchSupprime);
        if (kind.verifier) kind.verifier(*stocke);
        rpVerifierModification(p, kind.spec);
        // An empty patch answers the record as stored: no write, no new stamps and no signal to
        // the followers.
        if (p.vide()) {
            out.push_back(std::move(*stocke));
            continue;
        }
        out.push_back(fusionnerRecordPatch(*stocke, p, kind.spec, conflits));
        // These steps run only when an account is asking through the server. The order matters:
        // limits first, then derived fields computed from the limited values, then the stamps,
        // which stand over whatever the earlier steps or the form wrote.
        if (auteur && kind.borner) kind.borner(out.back(), p);
        if (auteur && kind.deriver) kind.deriver(db, out.back(), &*stocke, p);
        if (auteur) rpTamponsDuServeur(p.collection, kind.spec, out.back(), &*stocke, *auteur);
        aEcrire.push_back({&p, &kind, out.size() - 1});
    }
    // All records are checked by now, so the user sees every conflict of the batch at once.
    // Nothing has been written yet, and the merged records in out are dropped.
    if (!conflits.empty()) throw RecordPatchConflict(std::move(conflits));
    for (const auto& e : aEcrire) {
        if (e.supprimer) {
            e.kind->supprimer(db, e.patch->id);
            // Followers are told after the write, with the record as it was before its deletion;
            // out is set to null only afterwards.
            kinds.signaler(e.patch->collection, out[e.index], true);
            out[e.index] = Json();
        } else {
            e.kind->ecrire(db, out[e.index]);
            kinds.signaler(e.patch->collection, out[e.index], false);
        }
    }
    return out;
}

std::vector<Json> appliquerModifications(IsarDatabaseService& db, const std::vector<RecordPatch>& patches) {
    // With a local database no account is passed on, so the names and stamps the form wrote are
    // kept. Without one, the patches go to the server.
    if (db.hasDatabase())
        return db.runBatchedSyncEvents([&] { return appliquerModificationsIci(db, patches); });
    Json liste = Json::array();
    for (const auto& p : patches) liste.push_back(p.toJson());
    Json r;
    try {
        r = db.repository().runOperation(kOpAppliquerModifications, lanOperationKey(kOpAppliquerModifications),
                                         Json{{"patches", std::move(liste)}});
    } catch (const LanOperationAppliedOtherwise&) {
        // The action went through with its first values: the caller hears it
        // as such (its key is spent, the record stands as first written).
        throw;
    } catch (const LanOperationRefused& e) {
        // The refusal's detail is turned back into the exception a local save would throw, so
        // forms handle a conflict the same way on both kinds of machine.
        if (auto conflit = RecordPatchConflict::fromJson(e.detail())) throw *conflit;
        throw RecordPatchRefused(e.what());
    }
    std::vector<Json> out;
    if (const Json* a = r.is_object() ? json::detail::listAt(r, "enregistres") : nullptr)
        for (const auto& d : *a) out.push_back(d);
    return out;
}

// --- the kinds --------------------------------------------------------------------------------

RecordPatchKinds& RecordPatchKinds::instance() {
    static RecordPatchKinds kinds;
    return kinds;
}

void RecordPatchKinds::suivre(const std::string& collection, Suivi suivi) {
    std::lock_guard lock(mutex_);
    suivis_[collection].push_back(std::move(suivi));
}

void RecordPatchKinds::signaler(const std::string& collection, const Json& document, bool supprime) const {
    std::vector<Suivi> suivis;
    {
        // The list is copied under the lock and the followers are called after it is released. A
        // follower may thus take its time, or register another one, without blocking on this
        // mutex; one added meanwhile is heard from the next signal on.
        std::lock_guard lock(mutex_);
        const auto it = suivis_.find(collection);
        if (it == suivis_.end()) return;
        suivis = it->second;
    }
    for (const auto& s : suivis) s(document, supprime);
}

std::vector<std::string> RecordPatchKinds::collections() const {
    std::vector<std::string> out;
    for (const auto& [collection, kind] : kinds_) out.push_back(collection);
    return out;
}

const RecordPatchKind& RecordPatchKinds::get(const std::string& collection) const {
    const auto it = kinds_.find(collection);
    // The collection name may come from a client's patch, so an unknown one is a refusal.
    // appliquerModificationsIci asks for the kind during its checks, before anything is written.
    if (it == kinds_.end()) throw RecordPatchRefused("Enregistrement non modifiable: " + collection);
    return it->second;
}

}  // namespace tavrin
