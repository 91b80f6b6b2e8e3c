// A cheque layout file (PerifPosCheque.ini) read and searched as the component does before printing
// a cheque. The first two bytes are the bank looked up.
#include <cstddef>
#include <cstdint>
#include <exception>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/tests/support/TestSupport.h"
#include "posprinter/PerifPosCheque.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const testsupport::TempDir pasta;  // the layout file's, for the whole run
    if (size < 2) return 0;
    const int banco = data[0] << 8 | data[1];
    const auto arquivo = pasta / "PerifPosCheque.ini";
    std::ofstream(arquivo, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(data) + 2, static_cast<std::streamsize>(size - 2));
    try {
        perif::TPerifPosCheques cheques(arquivo.string());
        cheques.FindPosCheque(banco, true);
        for (int i = 0; i < cheques.Count(); ++i) cheques.FindPosCheque(cheques[i].CodBanco, false);
    } catch (const std::exception&) {
        // A layout that cannot be read: the caller shows the message.
    }
    return 0;
}
