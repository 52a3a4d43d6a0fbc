/*
 * Exercises the restart plan against real listening sockets on this machine, once held by a child
 * Python process and once by the test process itself. Both tests let the system choose the port,
 * so they do not depend on a fixed number being free. They need Linux's /proc, and the first also
 * needs /usr/bin/python3.
 */
#include "features/parametres/services/port_holder.h"

#include <signal.h>
#include <unistd.h>

#include <QProcess>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <gtest/gtest.h>

namespace tavrin::parametres {
namespace {

// A program other than this one holds a port: it is named and left running.
TEST(PortHolder, AForeignHolderIsNamedAndLeftAlive) {
    QProcess holder;
    // The script prints its port after listen and flushes at once, so a line received here means
    // the socket is already in the listening state.
    holder.start("/usr/bin/python3",
                 {"-c", "import socket,time\ns=socket.socket()\ns.bind(('127.0.0.1',0))\ns.listen()\n"
                        "print(s.getsockname()[1],flush=True)\ntime.sleep(20)"});
    ASSERT_TRUE(holder.waitForStarted(5000));
    ASSERT_TRUE(holder.waitForReadyRead(5000));
    const int port = holder.readLine().trimmed().toInt();
    ASSERT_GT(port, 0);

    const PortRestartPlan plan = planForcedRestart(port);
    EXPECT_EQ(plan.kind, PortRestartPlan::Kind::foreign);
    ASSERT_TRUE(plan.holder);
    EXPECT_EQ(plan.holder->pid, holder.processId());
    EXPECT_EQ(plan.status, "le port " + std::to_string(port) + " est utilisé par " + plan.holder->name);
    // Only the start is compared, because python3 is often a link to a file whose name carries a
    // version, and the exe link gives the resolved file.
    EXPECT_TRUE(plan.holder->name.starts_with("python3")) << plan.holder->name;
    // Signal 0 delivers nothing and only checks that the process exists.
    EXPECT_EQ(::kill(static_cast<pid_t>(holder.processId()), 0), 0) << "still running";
    holder.kill();
    holder.waitForFinished(5000);
}

TEST(PortHolder, ThisProgramOnThePortIsAnInstanceOfItsOwnAndAFreePortHasNoHolder) {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    ASSERT_GE(fd, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    ASSERT_EQ(::listen(fd, 1), 0);
    socklen_t len = sizeof addr;
    // The address was bound with port 0, so the number the system picked has to be read back.
    ASSERT_EQ(::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len), 0);
    const int port = ntohs(addr.sin_port);
    const PortRestartPlan own = planForcedRestart(port);
    EXPECT_EQ(own.kind, PortRestartPlan::Kind::ownInstance);
    ASSERT_TRUE(own.holder);
    EXPECT_EQ(own.holder->pid, ::getpid());
    // Same process and user, but another program path: the path alone is enough to make the holder
    // foreign.
    EXPECT_EQ(planForcedRestart(port, "/usr/bin/autre", static_cast<unsigned>(getuid())).kind,
              PortRestartPlan::Kind::foreign);
    ::close(fd);
    // Closing the socket removes it from the listening entries, so the plan keeps its default
    // kind.
    EXPECT_EQ(planForcedRestart(port).kind, PortRestartPlan::Kind::free);
}

}  // namespace
}  // namespace tavrin::parametres
