// SPDX-License-Identifier: GPL-3.0-or-later
#include "comms/link_summary.h"

#include <algorithm>
#include <utility>

namespace {

// Lays out the link's described state as plain text, one "caption: value" row at a time.
// LinkSummaryText prints a finished LinkViewTexts with its causes, while AdapterFactsText has
// DescribeLink word the port and then looks the port up among those present.
std::string Row(const char* caption, const std::string& text) {
    return std::string(caption) + ": " + text + "\n";
}

}  // namespace

std::string LinkSummaryText(const LinkViewTexts& texts) {
    // The rows point into texts, so no string is copied, and their order here is the order
    // printed.
    const std::pair<const char*, const std::string*> rows[] = {
        {"Adapter", &texts.adapter},
        {"Latency timer", &texts.latencyTimer},
        {"Control lines", &texts.controlLines},
        {"Line", &texts.line},
        {"First byte", &texts.firstByte},
        {"Last byte", &texts.lastByte},
        {"Between bytes", &texts.gaps},
        {"Echo", &texts.echo},
        {"Stray bytes", &texts.stray},
        {"Damaged", &texts.damaged},
        {"Exceptions", &texts.exceptions},
    };
    std::string text;
    for (const auto& [caption, value] : rows) text += Row(caption, *value);
    text += "\nLikely causes:\n";
    if (texts.causes.empty()) text += "  none found\n";
    for (const LikelyCause& cause : texts.causes)
        text += "  " + cause.cause + "\n    " + cause.fix + "\n";
    return text;
}

std::string AdapterFactsText(const PortFacts& port, const std::vector<PresentPort>& present) {
    // Empty tallies suffice, because only rows drawn from the port's facts are used below.
    const LinkViewTexts view = DescribeLink(port, {});
    std::string text = Row("Port", port.port) + Row("Open", port.open ? "yes" : "no") +
                       Row("Line", view.line) + Row("Control lines", view.controlLines) +
                       Row("Adapter", view.adapter) + Row("Latency timer", view.latencyTimer);
    // The port may have been chosen by any of its three names. The adapter's device is compared
    // only when known, or two unknown ones would count as a match.
    const auto listed = std::find_if(present.begin(), present.end(), [&port](const PresentPort& p) {
        return p.name == port.port || p.byId == port.port || p.byPath == port.port ||
               (!port.adapter.device.empty() && p.adapter.device == port.adapter.device);
    });
    if (listed != present.end()) {
        text += Row("As the system lists it", AdapterLine(*listed));
        text += Row("Name that survives a replug", LastingName(*listed));
    } else {
        text += Row("As the system lists it", "not among the ports present");
    }
    return text + "\n" + PresentPortsText(present);
}
