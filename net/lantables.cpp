/*
 * Keeps a finder's list of tables, groups it into rows for display, and limits how often questions
 * are answered. TableList::heard adds or updates an entry keyed by sender address and port. It
 * refuses that pair for kClosedMs after closed recorded it, and it makes room first within the
 * sender's own cap, then within the overall one. expire drops entries not heard for kForgetMs.
 * rowsOf merges entries that share a nonzero identifier and port.
 */
#include "net/lantables.h"

#include <algorithm>

namespace lan {

bool TableList::heard(const std::string& address, const Table& table, std::int64_t nowMs) {
    // Close records older than kClosedMs are pruned first, so the check below sees only recent
    // closes.
    std::erase_if(closed_, [&](const Closed& c) { return nowMs - c.closedMs >= kClosedMs; });
    for (const Closed& c : closed_)
        if (c.address == address && c.port == table.port) return false;
    for (FoundTable& f : tables_) {
        if (f.address != address || f.table.port != table.port) continue;
        f.heardMs = nowMs;
        // An unchanged announcement only refreshes the time, and reports no change.
        if (f.table == table) return false;
        f.table = table;
        return true;
    }
    auto byAge = [](const FoundTable& a, const FoundTable& b) { return a.heardMs < b.heardMs; };
    const auto own = [&](const FoundTable& f) { return f.address == address; };
    // A sender with 8 tables announcing a ninth port loses its least recently heard one, so its
    // count stays at 8.
    if (std::size_t(std::count_if(tables_.begin(), tables_.end(), own)) >= kMaxPerSender) {
        // Its own oldest goes: other senders' tables are never pushed off by it.
        auto oldest = tables_.end();
        for (auto it = tables_.begin(); it != tables_.end(); ++it)
            if (own(*it) && (oldest == tables_.end() || byAge(*it, *oldest))) oldest = it;
        tables_.erase(oldest);
    } else if (tables_.size() == kMaxTables) {
        tables_.erase(std::min_element(tables_.begin(), tables_.end(), byAge));
    }
    tables_.push_back({address, table, nowMs});
    return true;
}

bool TableList::closed(const std::string& address, std::uint16_t port, std::int64_t nowMs) {
    // Records are appended in time order, so the first one is the oldest.
    if (closed_.size() == kMaxTables) closed_.erase(closed_.begin());
    closed_.push_back({address, port, nowMs});
    return std::erase_if(tables_, [&](const FoundTable& f) {
               return f.address == address && f.table.port == port;
           }) > 0;
}

bool TableList::expire(std::int64_t nowMs) {
    return std::erase_if(tables_,
                         [&](const FoundTable& f) { return nowMs - f.heardMs >= kForgetMs; }) > 0;
}

bool TableList::clear() {
    const bool had = !tables_.empty();
    tables_.clear();
    return had;
}

std::vector<TableRow> rowsOf(const std::vector<FoundTable>& found) {
    std::vector<TableRow> rows;
    for (const FoundTable& f : found) {
        // The start iterator is only a placeholder: a table without an identifier takes the
        // push_back branch and never uses it.
        auto row = rows.begin();
        if (f.table.id != 0)
            row = std::find_if(rows.begin(), rows.end(), [&](const TableRow& r) {
                return r.table.id == f.table.id && r.table.port == f.table.port;
            });
        if (f.table.id == 0 || row == rows.end()) {
            rows.push_back({f.table, {f.address}});
        } else if (row->addresses.size() < TableRow::kMaxAddresses) {
            row->addresses.push_back(f.address);
        }
    }
    // The first address keeps its place: anybody may copy an identifier, but only
    // after hearing it, so a copier comes later. IPv4 before IPv6 among the rest.
    for (TableRow& r : rows)
        std::stable_partition(r.addresses.begin() + 1, r.addresses.end(), [](const std::string& a) {
            return a.find(':') == std::string::npos;
        });
    return rows;
}

bool AnswerGate::admit(const std::string& sender, std::int64_t nowMs) {
    Sender* free = nullptr;
    for (Sender& s : senders_) {
        if (s.address == sender) {
            // Answered at 5000 and asking again at 5600, a sender is refused; at 6000 it is
            // answered.
            if (nowMs - s.answeredMs < kIntervalMs) return false;
            s.answeredMs = nowMs;
            return true;
        }
        // The first slot whose sender has waited out its second is kept for reuse if this sender
        // is new and the memory is full.
        if (!free && nowMs - s.answeredMs >= kIntervalMs) free = &s;
    }
    if (senders_.size() < kMaxSenders) {
        senders_.push_back({sender, nowMs});
        return true;
    }
    if (!free) return false;
    *free = {sender, nowMs};
    return true;
}

}  // namespace lan
