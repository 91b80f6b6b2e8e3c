// Libratek: sends on its own (no request); replies open with a two-letter status ("ST", "US", "OL")
// and carry the value at `PosIni`/`PosFim`, 7 and 9 unless configured otherwise. A weighing reads
// until a weight above 0 arrives or the time runs out.
#pragma once

#include "scale/PerifBALClass.h"

namespace perif {

class TPerifBALLibratek : public TPerifBALClass {
public:
    explicit TPerifBALLibratek(TPerifBAL* AOwner);
    void LeSerial(int MillisecTimeOut) override;
    double LePeso(int MillisecTimeOut) override;
};

}  // namespace perif
