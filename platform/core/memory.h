#pragma once
// Memory hints for long arrays of samples.
#include <cstddef>

// Asks the system to back the whole 2 MiB pages that lie inside [data, data + bytes) with huge pages:
// filling a long array is otherwise dominated by one page fault per 4 KiB. Only a hint; nothing
// happens where the system has no such pages or the range holds no whole one.
void AdviseHugePages(const void* data, std::size_t bytes);
