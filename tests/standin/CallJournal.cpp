#include "tests/standin/CallJournal.h"

#include <string>

unsigned CallJournal::Call(std::string_view name, JsonObject details) {
    return Append("call", name, std::move(details));
}

unsigned CallJournal::Event(std::string_view name, JsonObject details) {
    return Append("event", name, std::move(details));
}

unsigned CallJournal::Driver(std::string_view name, JsonObject details) {
    return Append("driver", name, std::move(details));
}

void CallJournal::Splice(std::string& entry, const JsonObject& details) {
    const std::string members = details.Text();
    if (members.size() <= 2) return;  // "{}"
    entry.pop_back();
    entry += ',';
    entry += members.substr(1);
}

unsigned CallJournal::Append(std::string_view kind, std::string_view name, JsonObject details) {
    if (m_entries.size() >= kMaximumEntries) {
        m_entries.erase(m_entries.begin());
        ++m_dropped;
    }
    // The name and the sequence number lead; the details follow in the order given.
    JsonObject entry;
    entry.Add(kind, name).Add("seq", ++m_sequence);
    std::string text = entry.Text();
    Splice(text, details);
    m_entries.push_back(std::move(text));
    return m_sequence;
}

void CallJournal::AddTo(unsigned sequence, JsonObject details) {
    // The entry is one of the last few (one dropped for room is simply gone). Its sequence
    // number is its first number: only its name, which holds no quote, comes before it.
    const std::string key = "\"seq\":";
    for (auto entry = m_entries.rbegin(); entry != m_entries.rend(); ++entry) {
        const size_t at = entry->find(key);
        if (at != std::string::npos && std::stoul(entry->substr(at + key.size(), 10)) == sequence) {
            Splice(*entry, details);
            return;
        }
    }
}

std::string CallJournal::Json() const {
    std::string json = "[";
    for (const std::string& entry : m_entries) {
        if (json.size() > 1) json += ',';
        json += entry;
    }
    return json + "]";
}
