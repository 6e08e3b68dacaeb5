#pragma once

#include "toolkit/core/archive/EntryNameEncoding.h"

// Every character up to U+00FF as the one byte of the same value, nothing beyond: what the
// portable core does when no platform gives it a code page (the host's tests, benchmarks and
// fuzzers). ASCII names, the only ones the shipped skin has, read the same in every code page.
class Latin1EntryNameEncoding final : public IEntryNameEncoding {
public:
    std::optional<std::string> Encode(std::u16string_view name) const override;
};

// The one instance, for defaults that must outlive any archive.
const IEntryNameEncoding& Latin1EntryNames();
