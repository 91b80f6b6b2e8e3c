// How each scale model frames a reading on the wire, as the drivers in scale/ read it. Shared by the
// scale simulator, the scale tests and the station's end-to-end tests.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "scale/PerifBALModelo.h"

namespace scalesim {

enum class Estado { Peso, Instavel, Sobrecarga, Silencio };

// A reading: a weight in kilograms (below zero for a negative weight) or a status.
struct Leitura {
    Estado estado = Estado::Peso;
    double kg = 0;
};

// "1.234", "-0.5" (also with a comma), "unstable", "overload" or "silent"; nullopt for anything else.
std::optional<Leitura> LerLeitura(std::string_view texto);

// The bytes a model's driver sends to ask for a weight; empty for models that send on their own
// (Lider, Libratek).
std::string Pedido(perif::TPerifBALModelo modelo);

// One reading in the model's framing. Empty for a silent scale. A status the model cannot express
// gets the nearest frame it has (see the simulator's --help).
std::string Quadro(perif::TPerifBALModelo modelo, const Leitura& leitura);

// Models read with the generic cut find the weight here.
inline constexpr int kPosIniGenerica = 2;
inline constexpr int kPosFimGenerica = 6;

}  // namespace scalesim
