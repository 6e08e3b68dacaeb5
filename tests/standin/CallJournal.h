#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "tests/standin/JsonObject.h"

// Everything one stand-in browser was asked (entries with "call"), everything it told or
// asked its host (entries with "event") and what a test made its page do (entries with
// "driver"), in the order it happened. The browser, its documents,
// their bodies and styles all write into the same journal, so a test reads one timeline:
// "SetUIHandler came after NavigateComplete2", "the title was read after the frame loaded".
class CallJournal {
public:
    // Each returns the entry's sequence number.
    unsigned Call(std::string_view name, JsonObject details = {});
    unsigned Event(std::string_view name, JsonObject details = {});
    unsigned Driver(std::string_view name, JsonObject details = {});
    // Adds what became known later to an entry: an event is written down before it goes to
    // the host, so the calls the host makes while it handles the event come after it, and
    // the host's answer is added once it is back.
    void AddTo(unsigned sequence, JsonObject details);

    // The entries as a JSON array.
    std::string Json() const;
    // How many of the oldest entries made room for newer ones.
    size_t Dropped() const { return m_dropped; }

    // Documents are numbered across the browser's life, so a test can tell a fresh page
    // from an old one.
    unsigned NextDocumentNumber() { return ++m_documents; }

private:
    unsigned Append(std::string_view kind, std::string_view name, JsonObject details);
    static void Splice(std::string& entry, const JsonObject& details);

    // A browser kept for hours by a person at a demo must not eat the process's memory;
    // tests stay far below this.
    static constexpr size_t kMaximumEntries = 20000;
    std::vector<std::string> m_entries;
    size_t m_dropped = 0;
    unsigned m_sequence = 0;
    unsigned m_documents = 0;
};

using SharedJournal = std::shared_ptr<CallJournal>;
