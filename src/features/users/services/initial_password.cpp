#include "features/users/services/initial_password.h"

#include <sodium.h>

#include <stdexcept>

namespace tavrin::users {

std::string generateInitialPassword() {
    if (sodium_init() < 0) throw std::runtime_error("Source aléatoire indisponible");
    static constexpr char kLettres[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZ";
    static constexpr char kChiffres[] = "0123456789";
    std::string out;
    out.reserve(7);
    // randombytes_uniform draws without the modulo bias of a plain remainder.
    for (int i = 0; i < 4; ++i) out.push_back(kLettres[randombytes_uniform(26)]);
    for (int i = 0; i < 3; ++i) out.push_back(kChiffres[randombytes_uniform(10)]);
    return out;
}

}  // namespace tavrin::users
