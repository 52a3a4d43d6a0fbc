#pragma once

#include <stdexcept>

namespace tavrin {

// Changes that send this machine's data elsewhere or change which machine
// serves the others (the cloud connection and its start and stop, the LAN
// server mode, the LAN client connection, the forced restart of the server)
// belong to an administrator. The user service says who is signed in; while
// nobody is (before the first sign-in, on the sign-in page, or in a program
// without users) the machine's own set-up stays open, as a client machine
// reaches the users only through the server it connects to.
class AdministratorChanges {
public:
    static constexpr const char* kRefusal =
        "Seul un administrateur peut modifier ce réglage : il envoie les données hors de ce poste ou change le "
        "poste qui sert les autres.";

    static void signedIn(bool administrator);
    static void signedOut();
    // False only while a user who is not an administrator is signed in.
    static bool allowed();
    // Throws AdministratorRequired (with kRefusal) when not allowed.
    static void require();
};

class AdministratorRequired : public std::runtime_error {
public:
    AdministratorRequired() : std::runtime_error(AdministratorChanges::kRefusal) {}
};

}  // namespace tavrin
