/*
 * Splits a channel's time span among labelled spans by sweeping their start and end edges in time
 * order, and formats nanosecond counts as seconds.
 */
#include "operator_timeline.h"

#include <algorithm>
#include <cstdio>

namespace trelon::bench {

const char* LabelName(TLabel label) {
    // The order of these names must follow the enumerators of TLabel, since the label's value is
    // the index.
    static const char* const names[kLabels] = {
        "prescribed windows", "clock sleeps (asked)", "clock sleeps (beyond asked)", "exchanges",
        "report making",      "procedures' own work", "page switches, messages"};
    return names[size_t(label)];
}

TChannelTime Account(int64_t from, int64_t to, const std::vector<TSpan>& spans) {
    TChannelTime channel;
    channel.From = from;
    channel.To = to;
    struct TEdge {
        int64_t At;
        TLabel Label;
        int Step;
    };
    std::vector<TEdge> edges;
    for (const TSpan& span : spans) {
        // Each span is clipped to [from, to), and a span that ends up empty or wholly outside is
        // dropped.
        const int64_t a = std::max(span.From, from), b = std::min(span.To, to);
        if (a >= b) continue;
        edges.push_back({a, span.Label, +1});
        edges.push_back({b, span.Label, -1});
    }
    // Only the time is compared: edges at the same instant are charged zero length between them,
    // so their order has no effect.
    std::sort(edges.begin(), edges.end(),
              [](const TEdge& x, const TEdge& y) { return x.At < y.At; });
    std::array<int, kLabels> open{};
    int64_t at = from;
    // Charges the time since the last edge to the lowest-numbered open label, or Between when none
    // is open. For example, with from 0, to 10, Sleep [2,8) and Window [4,6), Window gets 2, Sleep
    // 4 and Between 4.
    const auto charge = [&](int64_t until) {
        size_t label = size_t(TLabel::Between);
        for (size_t k = 0; k < size_t(TLabel::Between); ++k)
            if (open[k] > 0) {
                label = k;
                break;
            }
        channel.Ns[label] += until - at;
        at = until;
    };
    for (const TEdge& edge : edges) {
        charge(edge.At);
        open[size_t(edge.Label)] += edge.Step;
    }
    // Charges the time from the last edge to the end of the range.
    charge(to);
    return channel;
}

std::string Seconds(int64_t ns, int decimals) {
    char text[32];
    // For example, Seconds(1500000000, 1) gives "1.5".
    std::snprintf(text, sizeof text, "%.*f", decimals, double(ns) / 1e9);
    return text;
}

}  // namespace trelon::bench
