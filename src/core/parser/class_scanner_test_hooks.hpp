// The class scanner at a chosen width, for the tests that hold the narrower scans to the same
// matches as the widest one. The engine always scans at the widest width.
#pragma once

#include <string_view>

#include "core/parser/class_scanner.hpp"

namespace quorvane {

// How many bytes the scan tests at a time: the widest vectors the processor has (the engine's
// choice), sixteen, or one. All give the same matches.
enum class ScanWidth { Widest, Sixteen, Bytes };

// scan_class_matches at the given width.
void scan_class_matches(std::string_view text, ClassMatches& out, ScanWidth width);

}  // namespace quorvane
