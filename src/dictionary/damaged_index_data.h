#pragma once

#include <stdexcept>

// An index over data kept elsewhere (a mapped cache) met bytes that are not as their writer wrote
// them, or an item number or a line that lies outside the pairs it was made for: the data is
// damaged, and none of its answers can be used.
class DamagedIndexData : public std::runtime_error
{
public:
    DamagedIndexData()
        : std::runtime_error("index data is not as written, or names an item or a line outside its pairs")
    {
    }
};
