// Starting, refusing to start, and stopping.

#include "support.h"

#include <gtest/gtest.h>

using namespace pelumo;
using namespace pelumo::test;

// Checks the service program from the outside: its exit codes, its help text, its reaction to a
// port in use and a header on its answers. Tests that need a running service use ServiceProcess,
// while those for flags run the program to its end and read the exit code.
TEST(Lifecycle, StopsCleanlyOnSigterm)
{
    ServiceProcess service;
    EXPECT_EQ(service.stop(), 0);
}

TEST(Lifecycle, HelpNamesEveryFlag)
{
    const auto out
        = std::filesystem::temp_directory_path() / ("pelumo-help-" + std::to_string(::getpid()));
    EXPECT_EQ(runProgram({ PELUMO_SERVICE_BINARY, "--help" }, out), 0);
    const std::string help = readFile(out);
    std::filesystem::remove(out);
    for (const char* flag : { "--data", "--service-port", "--media-port", "--bind", "--max-upload",
             "--service-workers", "--media-workers", "--transcode-workers" })
        EXPECT_NE(help.find(flag), std::string::npos) << flag;
}

TEST(Lifecycle, RefusesBadFlags)
{
    // In turn: no data folder, a port above 65535, a negative size and an unknown flag. Each must
    // end with exit code 2.
    for (const std::vector<std::string>& args : std::vector<std::vector<std::string>> {
             { "--service-port", "8080" },
             { "--data", "/tmp/x", "--service-port", "70000" },
             { "--data", "/tmp/x", "--max-upload", "-1" },
             { "--data", "/tmp/x", "--no-such-flag", "1" },
         }) {
        std::vector<std::string> argv = { PELUMO_SERVICE_BINARY };
        argv.insert(argv.end(), args.begin(), args.end());
        EXPECT_EQ(runProgram(argv), 2) << args.back();
    }
}

TEST(Lifecycle, BusyPortIsAnErrorNotAHang)
{
    ServiceProcess first;
    ServiceProcess::Options options;
    // The first service still holds this port, so the second cannot bind it and its constructor
    // must throw.
    options.extraArgs = { "--service-port", std::to_string(first.servicePort()) };
    options.startTimeout = std::chrono::seconds(10);
    EXPECT_THROW(ServiceProcess second(options), std::runtime_error);
}

TEST(Lifecycle, AnswersCarryNosniff)
{
    ServiceProcess service;
    httplib::Client site(service.serviceUrl());
    const auto home = site.Get("/");
    ASSERT_TRUE(home);
    EXPECT_EQ(home->get_header_value("X-Content-Type-Options"), "nosniff");
    const auto form = site.Post("/chk2/", "uid=1", "application/x-www-form-urlencoded");
    ASSERT_TRUE(form);
    EXPECT_EQ(form->get_header_value("X-Content-Type-Options"), "nosniff");
    EXPECT_EQ(form->get_header_value("Content-Type"), "application/x-www-form-urlencoded");
}
