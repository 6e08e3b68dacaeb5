#pragma once

#include <cstdint>
#include <string>

#include "tools/kit/ResourceTree.h"

// The resource section holding `tree`, for the address `rva`, laid out as the GNU linker lays
// out the sections it links: the tables depth first (each table, then the table of each of its
// entries in turn), the names in the order their entries come, the data entries and then the
// data, each on an 8-byte boundary, the whole padded to one. Every table lists its entries in
// the loader's order (LoaderOrder), whatever order the tree holds them in, since the loader
// finds them by binary search. Fails with a KitFailure (bad input) when the resources would
// not fit the 31-bit offsets of the format or would end beyond the 32-bit address space.
std::string WriteResourceSection(const ResourceTree& tree, std::uint32_t rva);
