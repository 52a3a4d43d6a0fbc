/*
 * Traces a TCP port to the process that listens on it, then decides what a forced restart may do
 * with that process. The kernel's socket tables turn the port into an inode and a user id, and the
 * inode is then searched for among the open file links under /proc. The planning functions compare
 * the process found with a given program path and user id. Nothing is kept between calls, so an
 * answer describes only the moment of the lookup.
 */
#include "features/parametres/services/port_holder.h"

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <system_error>

namespace tavrin::parametres {

namespace {

constexpr const char* kPortHolderListenState = "0A";

// The inode and owner of the listening socket on port in one table file.
std::optional<std::pair<std::string, unsigned>> portHolderListeningInode(const char* table, int port) {
    std::ifstream in(table);
    std::string line;
    std::getline(in, line);  // the header
    while (std::getline(in, line)) {
        // not typed: the system's socket table
        std::istringstream fields(line);
        // The order of these names is the order of the columns. Paired values such as the two
        // queue sizes are joined by a colon and read as one word, which makes the user id the
        // eighth word and the inode the tenth.
        std::string slot, local, remote, state, queues, timer, retransmits, uid, timeout, inode;
        if (!(fields >> slot >> local >> remote >> state >> queues >> timer >> retransmits >> uid >> timeout >> inode))
            continue;
        if (state != kPortHolderListenState) continue;
        // The port is the hexadecimal number after the last colon: 0100007F:1F90 gives 1F90, which
        // is 8080.
        const auto colon = local.rfind(':');
        if (colon == std::string::npos) continue;
        // not typed: the system's socket table
        if (std::stoi(local.substr(colon + 1), nullptr, 16) != port) continue;
        if (inode == "0") continue;
        // not typed: the system's socket table
        return std::make_pair(inode, static_cast<unsigned>(std::stoul(uid)));
    }
    // Also reached when the table cannot be opened, since the first read then fails.
    return std::nullopt;
}

}  // namespace

std::optional<PortHolder> findPortHolder(int port) {
    std::optional<std::pair<std::string, unsigned>> socket = portHolderListeningInode("/proc/net/tcp", port);
    if (!socket) socket = portHolderListeningInode("/proc/net/tcp6", port);
    if (!socket) return std::nullopt;
    // This is the text the kernel gives as the link target of a socket's descriptor, so a plain
    // string comparison is enough below.
    const std::string target = "socket:[" + socket->first + "]";
    namespace fs = std::filesystem;
    std::error_code ec;
    for (const auto& proc : fs::directory_iterator("/proc", ec)) {
        const std::string pid = proc.path().filename().string();
        if (pid.empty() || pid.find_first_not_of("0123456789") != std::string::npos) continue;
        // With an error code, a descriptor directory that cannot be opened gives an empty loop
        // instead of an exception, and the search moves on to the next process.
        std::error_code fdError;
        for (const auto& fd : fs::directory_iterator(proc.path() / "fd", fdError)) {
            std::error_code linkError;
            if (fs::read_symlink(fd.path(), linkError).string() != target || linkError) continue;
            // not typed: a process id from the system
            PortHolder holder{.pid = std::stoi(pid), .uid = socket->second};
            std::error_code exeError;
            holder.exePath = fs::read_symlink(proc.path() / "exe", exeError).string();
            std::ifstream comm(proc.path() / "comm");
            std::getline(comm, holder.name);
            // The path gives the full file name, while the kernel cuts comm to 15 characters. The
            // comm name stays when the exe link cannot be read.
            if (!holder.exePath.empty()) holder.name = fs::path(holder.exePath).filename().string();
            return holder;
        }
    }
    // Held by a process whose files we may not read (another user's).
    return PortHolder{.pid = 0, .name = "un programme d'un autre utilisateur", .uid = socket->second};
}

PortRestartPlan planForcedRestart(int port, const std::string& ownExePath, unsigned ownUid) {
    PortRestartPlan plan;
    plan.holder = findPortHolder(port);
    if (!plan.holder) return plan;
    // A holder with pid 0 was not identified and must not count as our own. The check for an empty
    // path matters because two unreadable paths would otherwise compare equal.
    if (plan.holder->pid > 0 && plan.holder->uid == ownUid && !ownExePath.empty() &&
        plan.holder->exePath == ownExePath) {
        plan.kind = PortRestartPlan::Kind::ownInstance;
        return plan;
    }
    plan.kind = PortRestartPlan::Kind::foreign;
    plan.status = "le port " + std::to_string(port) + " est utilisé par " + plan.holder->name;
    return plan;
}

PortRestartPlan planForcedRestart(int port) {
    std::error_code ec;
    // If the link cannot be read, self is empty and a holder of the port is classed as foreign.
    const std::string self = std::filesystem::read_symlink("/proc/self/exe", ec).string();
    return planForcedRestart(port, self, static_cast<unsigned>(getuid()));
}

}  // namespace tavrin::parametres
