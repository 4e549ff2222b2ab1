// Handlers installed for many signals at once: a signal the parent ignored
// stays ignored, even one that came while they were installed, and the
// signal mask is as it was.
#include "platform/host/process/signal_install.h"

#include <gtest/gtest.h>
#include <signal.h>

#include <string>

#include "support/child_process.h"

namespace noctivor::platform::host::process {
namespace {

void Handler(int, siginfo_t*, void*) {}

TEST(SignalInstallTest, ManyAtOnceLeaveWhatWasIgnoredIgnoredAndDropItsPendingSignal) {
    // In a child: signal actions and masks are the whole process's.
    const auto report = testing::RunInChild([] { return true; },
                                            [] {
                                                std::string problems;
                                                signal(SIGUSR1, SIG_IGN);
                                                signal(SIGUSR2, SIG_DFL);
                                                // SIGUSR1 ignored yet pending: blocked as it was raised.
                                                sigset_t usr1, before, after, pending;
                                                sigemptyset(&usr1);
                                                sigaddset(&usr1, SIGUSR1);
                                                sigprocmask(SIG_BLOCK, &usr1, &before);
                                                raise(SIGUSR1);
                                                struct sigaction previous[NSIG] {};
                                                InstallEachUnlessIgnored({SIGUSR1, SIGUSR2}, Handler, 0, previous);
                                                struct sigaction now {};
                                                sigaction(SIGUSR1, nullptr, &now);
                                                if (now.sa_handler != SIG_IGN) problems += "SIGUSR1 not ignored;";
                                                sigaction(SIGUSR2, nullptr, &now);
                                                if (now.sa_sigaction != Handler) problems += "SIGUSR2 not ours;";
                                                if ((now.sa_flags & SA_RESTART) != 0) problems += "SA_RESTART;";
                                                if (previous[SIGUSR1].sa_handler != SIG_IGN) problems += "old 1;";
                                                if (previous[SIGUSR2].sa_handler != SIG_DFL) problems += "old 2;";
                                                sigprocmask(SIG_SETMASK, nullptr, &after);
                                                if (!sigismember(&after, SIGUSR1) || sigismember(&after, SIGUSR2))
                                                    problems += "mask changed;";
                                                sigpending(&pending);
                                                if (sigismember(&pending, SIGUSR1)) problems += "still pending;";
                                                return problems.empty() ? std::string("ok") : problems;
                                            });
    ASSERT_TRUE(report.has_value());
    EXPECT_EQ(*report, "ok");
}

}  // namespace
}  // namespace noctivor::platform::host::process
