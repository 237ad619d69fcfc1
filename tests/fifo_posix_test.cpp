// A FIFO named PelorinLib.DAT: opening it for reading would wait for a
// writer, with the rule store's lock held, so the first scan would never end.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <future>

#include "PelorinLib.h"
#include "module_host.h"

namespace {

using pelorin_test::ModuleHost;

TEST(Fifo, IsRefusedWithoutWaitingForAWriter)
{
    ModuleHost host;
    ASSERT_EQ(mkfifo(host.RulesPath().c_str(), 0600), 0);
    IPelorin* scanner = host.Create();
    ASSERT_NE(scanner, nullptr);
    std::future<int> first =
        std::async(std::launch::async, [scanner] { return scanner->Scan("http://a.test/"); });
    if (first.wait_for(std::chrono::seconds(20)) != std::future_status::ready) {
        // Release the blocked open so that the test can end, then fail.
        const int writer = open(host.RulesPath().c_str(), O_WRONLY);
        close(writer);
        first.wait();
        ADD_FAILURE() << "the first scan waited on the FIFO";
    }
    EXPECT_EQ(first.get(), SCAN_NO_RULES);
    EXPECT_EQ(scanner->Scan("http://a.test/"), SCAN_SAFE);
    scanner->Release();
}

} // namespace
