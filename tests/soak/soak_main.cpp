// SPDX-License-Identifier: GPL-3.0-or-later
// The soak: runs the poll cycle over a faulty simulated line for as many
// transactions (VANTREL_SOAK_TRANSACTIONS) or seconds (VANTREL_SOAK_SECONDS)
// as asked, prints what the link made of the replies, and fails when a bad
// reply was decoded, a good one lost, or a transaction hung.
#include <QCoreApplication>
#include <cstdlib>
#include <iostream>
#include <string>

#include "soak_run.h"

namespace {

uint64_t FromEnvironment(const char* name, uint64_t fallback) {
    const char* text = std::getenv(name);
    if (text == nullptr || *text == '\0') return fallback;
    try {
        return std::stoull(text);
    } catch (const std::exception&) {
        std::cerr << name << " is not a number: " << text << '\n';
        std::exit(2);
    }
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);  // the poll cycle's timer lives on its thread
    SoakOptions options;
    options.transactions = FromEnvironment("VANTREL_SOAK_TRANSACTIONS", options.transactions);
    options.wallLimit = std::chrono::seconds(FromEnvironment("VANTREL_SOAK_SECONDS", 0));
    options.seed = static_cast<uint32_t>(FromEnvironment("VANTREL_SOAK_SEED", options.seed));

    const SoakFigures figures = RunSoak(options);
    std::cout << "seed                    " << options.seed << '\n' << SoakReport(figures);
    if (figures.goodDecoded == 0) {
        std::cout << "FAILED: nothing was decoded\n";
        return 1;
    }
    if (!figures.Clean()) {
        std::cout << "FAILED\n";
        return 1;
    }
    std::cout << "PASSED\n";
    return 0;
}
