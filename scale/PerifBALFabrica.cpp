/*
 * Maps each model of the enumeration to its protocol object, built on the heap and handed to the
 * caller as a unique_ptr to the base class. The switch has one case per enumerator. balNenhum and
 * balGenerica both get the generic base class, and a value that no case matches reaches the return
 * after the switch, which also builds the generic class. Each constructor is given the owner
 * pointer and passes it on to TPerifBALClass, which raises when there is none.
 */
#include "scale/PerifBALFabrica.h"

#include "scale/PerifBALAFTS.h"
#include "scale/PerifBALAlfa.h"
#include "scale/PerifBALCapital.h"
#include "scale/PerifBALDigitron.h"
#include "scale/PerifBALDigitron_UL.h"
#include "scale/PerifBALFilizola.h"
#include "scale/PerifBALLenkeLK2500.h"
#include "scale/PerifBALLibratek.h"
#include "scale/PerifBALLibratekWT3000IR.h"
#include "scale/PerifBALLider.h"
#include "scale/PerifBALLucasTec.h"
#include "scale/PerifBALMagellan.h"
#include "scale/PerifBALMagna.h"
#include "scale/PerifBALMarelCG62XL.h"
#include "scale/PerifBALMarte.h"
#include "scale/PerifBALMicheletti.h"
#include "scale/PerifBALMuller.h"
#include "scale/PerifBALPrecision.h"
#include "scale/PerifBALRinnert.h"
#include "scale/PerifBALSaturno.h"
#include "scale/PerifBALSiciliano.h"
#include "scale/PerifBALToledo.h"
#include "scale/PerifBALToledo2090.h"
#include "scale/PerifBALToledo2090N.h"
#include "scale/PerifBALToledo2180.h"
#include "scale/PerifBALToledo9091_8530_8540.h"
#include "scale/PerifBALToledoBCS21.h"
#include "scale/PerifBALToledoTi420.h"
#include "scale/PerifBALUrano.h"
#include "scale/PerifBALUranoPOP.h"
#include "scale/PerifBALUranoUDC.h"
#include "scale/PerifBALWeighTRUTest.h"
#include "scale/PerifBALWeightechWT1000.h"
#include "scale/PerifBALWeightechWT3000_ABS.h"
#include "scale/PerifbalWeightechWT27R_ETH.h"

namespace perif {

namespace {

// One helper lets each case build its concrete type and still return the common base pointer. The
// unique_ptr converts from derived to base, and the virtual destructor of TPerifBALClass frees the
// right type.
template <class T>
std::unique_ptr<TPerifBALClass> Criar(TPerifBAL* AOwner) {
    return std::make_unique<T>(AOwner);
}

}  // namespace

// A new model needs an enumerator, its name at the same position in kNomes, and a case here. A
// missing case still compiles, and that model then gets the generic protocol.
std::unique_ptr<TPerifBALClass> CriarProtocoloBAL(TPerifBALModelo modelo, TPerifBAL* AOwner) {
    switch (modelo) {
    // Every path returns a freshly made object, so this function never returns a null protocol,
    // even when no model is chosen.
    case balNenhum: return Criar<TPerifBALClass>(AOwner);
    case balFilizola: return Criar<TPerifBALFilizola>(AOwner);
    case balToledo: return Criar<TPerifBALToledo>(AOwner);
    case balToledo2090: return Criar<TPerifBALToledo2090>(AOwner);
    case balToledo2180: return Criar<TPerifBALToledo2180>(AOwner);
    case balUrano: return Criar<TPerifBALUrano>(AOwner);
    case balLucasTec: return Criar<TPerifBALLucasTec>(AOwner);
    case balMagna: return Criar<TPerifBALMagna>(AOwner);
    case balDigitron: return Criar<TPerifBALDigitron>(AOwner);
    case balMagellan: return Criar<TPerifBALMagellan>(AOwner);
    case balUranoPOP: return Criar<TPerifBALUranoPOP>(AOwner);
    case balLider: return Criar<TPerifBALLider>(AOwner);
    case balRinnert: return Criar<TPerifBALRinnert>(AOwner);
    case balMuller: return Criar<TPerifBALMuller>(AOwner);
    case balSaturno: return Criar<TPerifBALSaturno>(AOwner);
    case balAFTS: return Criar<TPerifBALAFTS>(AOwner);
    // The same class as balNenhum, so ModeloStr keeps the base default "Generica" for both values.
    case balGenerica: return Criar<TPerifBALClass>(AOwner);
    case balLibratek: return Criar<TPerifBALLibratek>(AOwner);
    case balMicheletti: return Criar<TPerifBALMicheletti>(AOwner);
    case balAlfa: return Criar<TPerifBALAlfa>(AOwner);
    case balToledo9091_8530_8540: return Criar<TPerifBALToledo9091_8530_8540>(AOwner);
    case balWeightechWT1000: return Criar<TPerifBALWeightechWT1000>(AOwner);
    case balMarelCG62XL: return Criar<TPerifBALMarelCG62XL>(AOwner);
    case balWeightechWT3000_ABS: return Criar<TPerifBALWeightechWT3000_ABS>(AOwner);
    case balToledo2090N: return Criar<TPerifBALToledo2090N>(AOwner);
    case balToledoBCS21: return Criar<TPerifBALToledoBCS21>(AOwner);
    case balPrecision: return Criar<TPerifBALPrecision>(AOwner);
    // Digitron_UL has its own class and uses the generic cut at PosIni/PosFim, not Digitron's
    // ten-byte parser.
    case balDigitron_UL: return Criar<TPerifBALDigitron_UL>(AOwner);
    case balLibratekWT3000IR: return Criar<TPerifBALLibratekWT3000IR>(AOwner);
    case balToledoTi420: return Criar<TPerifBALToledoTi420>(AOwner);
    // The class name is spelled with "Perifbal" here, matching its header.
    case balWeightechWT27R_ETH: return Criar<TPerifbalWeightechWT27R_ETH>(AOwner);
    case balCapital: return Criar<TPerifBALCapital>(AOwner);
    case balMarte: return Criar<TPerifBALMarte>(AOwner);
    case balLenkeLK2500: return Criar<TPerifBALLenkeLK2500>(AOwner);
    case balWeighTRUTest: return Criar<TPerifBALWeighTRUTest>(AOwner);
    case balUranoUDC: return Criar<TPerifBALUranoUDC>(AOwner);
    case balSiciliano: return Criar<TPerifBALSiciliano>(AOwner);
    }
    // Reached by an int cast to TPerifBALModelo that names no enumerator, for example 40, which
    // matches no case.
    return Criar<TPerifBALClass>(AOwner);
}

}  // namespace perif
