// A scale's reply to every model's parser. The first byte picks the model, the next two the generic
// model's cut (PosIni, PosFim, as signed bytes); the rest is the reply, fed twice to the same protocol
// object because some models remember the previous reply.
#include <cstddef>
#include <cstdint>
#include <exception>
#include <string_view>

#include "scale/PerifBAL.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 3) return 0;
    perif::TPerifBAL bal;
    bal.SetModelo(static_cast<perif::TPerifBALModelo>(data[0] % (perif::kPerifBALModeloMax + 1)));
    bal.SetPosIni(static_cast<int8_t>(data[1]));
    bal.SetPosFim(static_cast<int8_t>(data[2]));
    const std::string_view resposta(reinterpret_cast<const char*>(data) + 3, size - 3);
    for (int i = 0; i < 2; ++i) {
        try {
            bal.InterpretarRepostaPeso(resposta);
        } catch (const std::exception&) {
            // A reply the parser rejects: the read turns it into -9.
        }
    }
    return 0;
}
