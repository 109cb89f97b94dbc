// SPDX-License-Identifier: GPL-3.0-or-later
// The long run of the configuration soak: random configuration sessions
// against two simulated units under every fault, until a million requests
// (or VANTREL_CONFIG_SOAK_TRANSACTIONS) have reached the units. Prints the
// figures of bench/README; a broken promise prints the seed and the fewest
// steps that still break it, and fails.
#include <QApplication>
#include <cstdlib>
#include <iostream>
#include <string>

#include "config_soak.h"

namespace {

uint64_t FromEnvironment(const char* name, uint64_t fallback) {
    const char* text = std::getenv(name);
    if (text == nullptr || *text == '\0') return fallback;
    return std::stoull(text);
}

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);  // the configuration tab's widgets
    ConfigSoakOptions options;
    options.seed = static_cast<uint32_t>(FromEnvironment("VANTREL_CONFIG_SOAK_SEED", 2024));
    options.transactions = FromEnvironment("VANTREL_CONFIG_SOAK_TRANSACTIONS", 1'000'000);
    const ConfigSoakResult result = RunConfigSoak(options);
    std::cout << "seed                " << options.seed << '\n' << FiguresText(result.figures);
    if (result.failure) {
        std::cout << "FAILED\n" << FailureText(Shrink(*result.failure, options.stepsPerSession), options.stepsPerSession);
        return 1;
    }
    std::cout << "PASSED\n";
    return 0;
}
