// The printer data module: the receipt printer component and the station's side of receipt
// printing. It is created at start-up right after the data module.
#pragma once

namespace station {

class Tdmperif {
public:
    Tdmperif() = default;
    Tdmperif(const Tdmperif&) = delete;
    Tdmperif& operator=(const Tdmperif&) = delete;

    // Creation handler; runs once, after the global `dmperif` points here.
    void DataModuleCreate() {}
};

}  // namespace station
