// peers --port 0 [--tls-port 0] --data DIR [--keycode K] [--account N] [--fault TARGET=KIND[:MS]]... [--quiet]
// Prints the port it listens on as the first line of stdout (then "tls PORT CA-FILE"), serves on 127.0.0.1 until SIGINT
// or SIGTERM, and logs one line per request on stderr.

#include "peers/PeersServer.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <string>

namespace {

void usage()
{
    std::cerr << "usage: peers --port N [--tls-port N] --data DIR [--keycode K] [--account N] [--demo-password P]\n"
                 "             [--fault TARGET=KIND[:MS]]... [--quiet]\n"
                 "  the access key also comes from TRADEPORTAL_KEYCODE, the demo password from\n"
                 "  PEERS_DEMO_PASSWORD; fault kinds: delay stall soap_fault empty no_markers flag0\n"
                 "  bad_json wrong_type drop html not_image\n";
}

}  // namespace

int main(int argc, char** argv)
{
    peers::PeersOptions options;
    if (const char* k = std::getenv("TRADEPORTAL_KEYCODE"); k && *k)
        options.keycode = k;
    if (const char* p = std::getenv("PEERS_DEMO_PASSWORD"); p && *p)
        options.demoPassword = p;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        auto value = [&]() -> std::string {
            if (i + 1 >= argc) {
                usage();
                std::exit(2);
            }
            return argv[++i];
        };
        if (a == "--port") {
            try {
                options.port = std::stoi(value());
            } catch (const std::exception&) {
                usage();
                return 2;
            }
        } else if (a == "--data") {
            options.dataDir = value();
        } else if (a == "--keycode") {
            options.keycode = value();
        } else if (a == "--account") {
            options.accountId = value();
        } else if (a == "--demo-password") {
            options.demoPassword = value();
        } else if (a == "--fault") {
            std::string error;
            auto fault = peers::faultFromSpec(value(), error);
            if (!fault) {
                std::cerr << "peers: " << error << "\n";
                return 2;
            }
            options.faults.push_back(*fault);
        } else if (a == "--tls-port") {
            try {
                options.tlsPort = std::stoi(value());
            } catch (const std::exception&) {
                usage();
                return 2;
            }
        } else if (a == "--quiet") {
            options.logRequests = false;
        } else {
            usage();
            return 2;
        }
    }
    if (options.dataDir.empty()) {
        usage();
        return 2;
    }

    // Signals are taken by this thread only (sigwait below); the server's threads inherit the mask.
    std::signal(SIGPIPE, SIG_IGN);
    sigset_t wanted;
    sigemptyset(&wanted);
    sigaddset(&wanted, SIGINT);
    sigaddset(&wanted, SIGTERM);
    sigaddset(&wanted, SIGHUP);
    pthread_sigmask(SIG_BLOCK, &wanted, nullptr);

    peers::PeersServer server(options);
    try {
        int port = server.start();
        // First line: the plain port; second: "tls" and the TLS port (with its authority's file).
        std::printf("%d\ntls %d %s\n", port, server.tlsPort(), server.caFile().c_str());
        std::fflush(stdout);
        std::cerr << "peers: listening on " << server.baseUrl() << " (data in " << options.dataDir << ")" << std::endl;
    } catch (const std::exception& e) {
        std::cerr << e.what() << "\n";
        return 1;
    }
    int sig = 0;
    sigwait(&wanted, &sig);
    server.stop();
    return 0;
}
