// mosaic-server [--folder DIR] [--port N] [--host H] [--time T] [--fault PATH=FAULT]...: the
// development server of the remote configuration, the connection check, the world clock and the
// share files (see tools/server/dev_server.h for its paths, faults and control paths).
#include <pthread.h>
#include <CLI/CLI.hpp>

#include <csignal>
#include <iostream>
#include <thread>

#include "tools/server/dev_server.h"

#ifndef MR_SERVER_SITE
#define MR_SERVER_SITE "site"
#endif

int main(int argc, char** argv) {
    CLI::App cli{
        "Serves the configuration, the connection check, the world clock and the share files for "
        "development"};
    mosaic_server::Options options;
    options.folder = MR_SERVER_SITE;
    std::string time;
    std::vector<std::string> faults;
    cli.add_option("--folder", options.folder,
                   "the folder served: config.json, check_connection.html, share/")
        ->option_text("DIR")
        ->check(CLI::ExistingDirectory);
    cli.add_option("--port", options.port, "the port (0: a free one; default 8787)")->option_text("N");
    cli.add_option("--host", options.host, "the address bound (default 127.0.0.1: this machine only)")
        ->option_text("H");
    cli.add_option("--time", time,
                   "answer the world clock with this currentDateTime, e.g. 2019-03-01T10:00-05:00")
        ->option_text("T");
    cli.add_option("--fault", faults,
                   "make PATH misbehave (repeatable): delay:S, hang, status:N, notjson, cut, huge[:N], "
                   "joined by commas, e.g. /api/v1/get-config=delay:3,status:500")
        ->option_text("PATH=FAULT");
    CLI11_PARSE(cli, argc, argv);

    if (!time.empty()) {
        if (!mosaic_server::time_json(time)) {
            std::cerr << "mosaic-server: --time " << time
                      << " is not a date and time like 2019-03-01T10:00-05:00\n";
            return 2;
        }
        options.fixed_time = time;
    }
    for (const auto& f : faults) {
        const auto eq = f.find('=');
        std::string error;
        const auto fault =
            eq == std::string::npos ? std::nullopt : mosaic_server::Fault::parse(f.substr(eq + 1), error);
        if (!fault || f[0] != '/') {
            std::cerr << "mosaic-server: --fault " << f << ": "
                      << (eq == std::string::npos || f[0] != '/' ? "give /PATH=FAULT" : error) << "\n";
            return 2;
        }
        options.faults[f.substr(0, eq)] = *fault;
    }

    std::signal(SIGPIPE, SIG_IGN);
    // SIGINT and SIGTERM reach one thread of ours, which stops the server outside any signal
    // handler; every other thread (the server's workers too) is started with them blocked.
    sigset_t stop_signals;
    sigemptyset(&stop_signals);
    sigaddset(&stop_signals, SIGINT);
    sigaddset(&stop_signals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stop_signals, nullptr);
    mosaic_server::DevServer server(options);
    const int port = server.bind();
    if (port < 0) {
        std::cerr << "mosaic-server: cannot listen on " << options.host << ":" << options.port << "\n";
        return 1;
    }
    std::cout << "listening on http://" << options.host << ":" << port << std::endl;
    std::thread stopper([&] {
        int signal = 0;
        sigwait(&stop_signals, &signal);
        server.stop();
    });
    server.run();
    // run() also ends when listening fails; the stopper is then let go by a signal of our own
    pthread_kill(stopper.native_handle(), SIGTERM);
    stopper.join();
    return 0;
}
