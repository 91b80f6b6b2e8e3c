// The protocol object for each scale model.
#pragma once

#include <memory>

#include "scale/PerifBALClass.h"
#include "scale/PerifBALModelo.h"

namespace perif {

// A value outside the enumeration gets the generic protocol.
std::unique_ptr<TPerifBALClass> CriarProtocoloBAL(TPerifBALModelo modelo, TPerifBAL* AOwner);

}  // namespace perif
