// Errors of the scale drivers. A scale that fails to answer never raises (a read records a status
// code instead); these are misuse of the component and features a model lacks.
#pragma once

#include <stdexcept>

namespace perif {

class EPerifBAL : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

}  // namespace perif
