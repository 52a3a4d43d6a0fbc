#pragma once

#include <optional>
#include <string>

namespace tavrin::parametres {

// The process listening on a TCP port of this machine, found through the
// kernel's socket tables (IPv4 and IPv6) and the open files of processes.
struct PortHolder {
    int pid = 0;
    std::string exePath;  // empty when the process belongs to another user
    std::string name;     // the program's file name
    unsigned uid = 0;
};

std::optional<PortHolder> findPortHolder(int port);

// What a forced restart of the LAN server may do with the holder of its port:
// only another instance of this very program, run by the same user, is ended
// (after the user confirms); any other program is named and left running.
struct PortRestartPlan {
    enum class Kind { free, ownInstance, foreign };
    Kind kind = Kind::free;
    std::optional<PortHolder> holder;
    std::string status;  // for a foreign holder: "le port N est utilisé par <programme>"
};

PortRestartPlan planForcedRestart(int port);
// The same against a given program and user (tests).
PortRestartPlan planForcedRestart(int port, const std::string& ownExePath, unsigned ownUid);

}  // namespace tavrin::parametres
