#pragma once

// The counter resolves its prices with the same rules as the server machine
// that checks them at validation.
#include "features/ventes/services/tarifs_vente.h"
