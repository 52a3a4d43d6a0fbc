#pragma once

#include "core/repository/list_channel.h"
#include "features/catalogue/models/article.h"
#include "features/catalogue/models/categorie.h"
#include "features/catalogue/models/famille.h"
#include "features/clients/models/champ_personnalise.h"
#include "features/clients/models/client.h"
#include "features/clients/models/contact.h"
#include "features/clients/models/groupe.h"
#include "features/comptabilite/models/ecriture.h"
#include "features/comptabilite/models/journal.h"
#include "features/fournisseurs/models/fournisseur.h"
#include "features/ventes/models/vente.h"

namespace tavrin {

// The repository's eleven list channels: the collection checks publish on
// them what they found changed, and so do the typed writes of these kinds.
struct DataRepositoryChannels {
    ListChannel<catalogue::Famille> familles;
    ListChannel<catalogue::Categorie> categories;
    ListChannel<catalogue::Article> articles;
    ListChannel<clients::Contact> contacts;
    ListChannel<ventes::Vente> ventes;
    ListChannel<clients::Client> clients;
    ListChannel<clients::Groupe> groupes;
    ListChannel<clients::ChampPersonnalise> champsPersonnalises;
    ListChannel<fournisseurs::Fournisseur> fournisseurs;
    ListChannel<comptabilite::Journal> journaux;
    ListChannel<comptabilite::Ecriture> ecritures;
};

}  // namespace tavrin
